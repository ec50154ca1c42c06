#ifndef RDFILECHOOSER_H
#define RDFILECHOOSER_H

#include <QString>

#include <functional>

class QWidget;

// Where the reader asks the user for a file. The program uses the desktop's file dialog; tests put an
// answerer in its place.
class RdFileChooser
{
public:
    using OpenFunction = std::function<QString(QWidget* parent, const QString& caption, const QString& dir,
                                               const QString& filter)>;
    using SaveFunction = std::function<QString(QWidget* parent, const QString& caption, const QString& filter,
                                               const QString& defaultSuffix)>;

    // The chosen file, or an empty string when the user cancelled.
    static QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter);
    // A modal save dialog in detail view; a name typed without suffix gets defaultSuffix. The chosen
    // file, or an empty string when the user cancelled.
    static QString getSaveFileName(QWidget* parent, const QString& caption, const QString& filter,
                                   const QString& defaultSuffix);
    // An empty function brings the real dialog back.
    static void setOpenFunction(const OpenFunction& function);
    static void setSaveFunction(const SaveFunction& function);
};

#endif

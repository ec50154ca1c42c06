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

    // The chosen file, or an empty string when the user cancelled.
    static QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter);
    // An empty function brings the real dialog back.
    static void setOpenFunction(const OpenFunction& function);
};

#endif

/*
 * Passes each request for a file name to an installed function if there is one, otherwise to
 * QFileDialog. The functions are held for the whole process, so one that is set answers later
 * calls until it is replaced, and opening and saving are switched separately.
 */
#include "rdfilechooser.h"

#include <QFileDialog>

namespace {
// A static inside the function is built on first use, so it is ready whatever the order of static
// initialization.
RdFileChooser::OpenFunction& openFunction()
{
    static RdFileChooser::OpenFunction function;
    return function;
}

RdFileChooser::SaveFunction& saveFunction()
{
    static RdFileChooser::SaveFunction function;
    return function;
}
}

QString RdFileChooser::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                       const QString& filter)
{
    if (openFunction())
        return openFunction()(parent, caption, dir, filter);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString RdFileChooser::getSaveFileName(QWidget* parent, const QString& caption, const QString& filter,
                                       const QString& defaultSuffix)
{
    if (saveFunction())
        return saveFunction()(parent, caption, filter, defaultSuffix);
    // Built by hand because the static QFileDialog::getSaveFileName takes no default suffix.
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Lets the user name a file that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

void RdFileChooser::setOpenFunction(const OpenFunction& function)
{
    openFunction() = function;
}

void RdFileChooser::setSaveFunction(const SaveFunction& function)
{
    saveFunction() = function;
}

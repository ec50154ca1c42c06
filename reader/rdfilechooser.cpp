/*
 * Sends each file question to the installed function if there is one, and to Qt's own dialog
 * otherwise.
 */
#include "rdfilechooser.h"

#include <QFileDialog>

namespace {
RdFileChooser::OpenFunction& openFunction()
{
    // Built on first use, so a call made during static initialization still finds it constructed.
    static RdFileChooser::OpenFunction function;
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

void RdFileChooser::setOpenFunction(const OpenFunction& function)
{
    openFunction() = function;
}

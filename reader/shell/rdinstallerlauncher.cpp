#include "rdinstallerlauncher.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

namespace {
RdInstallerLauncher::StartFunction& startFunction()
{
    static RdInstallerLauncher::StartFunction function;
    return function;
}

bool startDetached(const QString& installer)
{
    // A downloaded file is not executable yet; only the owner gets the right.
    QFile::setPermissions(installer, QFile::permissions(installer) | QFile::ExeOwner);
    // The program with no arguments: no command line to split, whatever the path holds.
    return QProcess::startDetached(installer, QStringList());
}
}

bool RdInstallerLauncher::start(const QString& installer)
{
    if (startFunction())
        return startFunction()(installer);
    return startDetached(installer);
}

void RdInstallerLauncher::setStartFunction(const StartFunction& function)
{
    startFunction() = function;
}

#ifndef RDINSTALLERLAUNCHER_H
#define RDINSTALLERLAUNCHER_H

#include <QString>

#include <functional>

// Where the reader starts a checked installer as a detached process. Tests put a recorder in its place.
class RdInstallerLauncher
{
public:
    using StartFunction = std::function<bool(const QString& installer)>;

    // True when the installer was started.
    static bool start(const QString& installer);
    // An empty function brings the real start back.
    static void setStartFunction(const StartFunction& function);
};

#endif

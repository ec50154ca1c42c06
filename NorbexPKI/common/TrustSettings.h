#ifndef TRUSTSETTINGS_H
#define TRUSTSETTINGS_H

#include <memory>
#include <string>
#include <vector>

class QSettings;

// Where the trusted root certificates are: the folder installed with the program and a folder of
// the user's own. Both are keys of the user's settings file (INI, "Fennick/settings.ini" in the
// user configuration folder, which QSettings::setPath moves); the installed folder defaults to
// "TrustCertList" beside the program, the user's folder to none.
class TrustSettings
{
public:
    TrustSettings() = delete;

    static const char installedRootsKey[];
    static const char userRootsKey[];

    // The settings file that holds both keys.
    static std::unique_ptr<QSettings> open();
    // The folders that are set, as local file names, installed folder first.
    static std::vector<std::string> rootFolders();
};

#endif

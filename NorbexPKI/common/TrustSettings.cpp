/*
 * Turns two keys of the user's settings file into the list of root folders, opening the settings
 * anew on each call.
 */
#include "TrustSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

const char TrustSettings::installedRootsKey[] = "Trust/installedRoots";
const char TrustSettings::userRootsKey[] = "Trust/userRoots";

namespace {

// The program's folder without a QCoreApplication: the reader's loader thread may ask first. Found
// once: every verification asks for the folders.
QString installedDefault()
{
    // /proc/self/exe is Linux's link to the running program; canonicalPath resolves it and gives
    // the folder without the file name.
    static const QString folder =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/TrustCertList");
    return folder;
}

} // namespace

std::unique_ptr<QSettings> TrustSettings::open()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Fennick"),
                                       QStringLiteral("settings"));
}

std::vector<std::string> TrustSettings::rootFolders()
{
    const std::unique_ptr<QSettings> settings = open();
    std::vector<std::string> folders;
    for (const QString &folder : { settings->value(installedRootsKey, installedDefault()).toString(),
                                   settings->value(userRootsKey).toString() }) {
        // The user's key has no default, so unset gives an empty text and no entry. An installed
        // key stored as empty likewise drops that folder.
        if (!folder.isEmpty())
            folders.push_back(QFile::encodeName(folder).toStdString());
    }
    return folders;
}

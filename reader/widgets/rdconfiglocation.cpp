/*
 * Chooses between two places for an INI file by testing write permission on each call, so the
 * choice can change while the program runs. Reading and writing share that test: writableFile
 * picks the target, readFiles puts it first and adds the other place, and value walks that list
 * until a file holds the key. A value stored in the configuration folder therefore hides one
 * beside the program, while keys missing there still come through.
 */
#include "rdconfiglocation.h"

#include "rdlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

namespace {
QString& overridingFolder()
{
    static QString folder;
    return folder;
}

bool isWritable(const QString& path)
{
    // AT_EACCESS asks for the effective user; without the flag the real user would be tested.
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
}

// The effective user may write the file and its folder: QSettings replaces the file through a new
// one beside it.
bool canWrite(const QString& file)
{
    // A file that does not exist yet needs only the folder's permission.
    return isWritable(QFileInfo(file).absolutePath()) && (!QFileInfo::exists(file) || isWritable(file));
}
}

QString RdConfigLocation::programFolder()
{
    return overridingFolder().isEmpty() ? QCoreApplication::applicationDirPath() : overridingFolder();
}

void RdConfigLocation::setProgramFolder(const QString& folder)
{
    overridingFolder() = folder;
}

QString RdConfigLocation::writableFile(const QString& name)
{
    const QString beside = programFolder() + QLatin1Char('/') + name;
    return canWrite(beside) ? beside : configFile(name);
}

QStringList RdConfigLocation::readFiles(const QString& name)
{
    const QString beside = programFolder() + QLatin1Char('/') + name;
    const QString writable = writableFile(name);
    return {writable, writable == beside ? configFile(name) : beside};
}

QVariant RdConfigLocation::value(const QString& name, const QString& key, const QVariant& fallback)
{
    for (const QString& file : readFiles(name)) {
        if (!QFileInfo::exists(file))
            continue;
        const QSettings settings(file, QSettings::IniFormat);
        // Presence decides, not content: a key stored with an empty value still ends the search.
        if (settings.contains(key))
            return settings.value(key);
    }
    return fallback;
}

bool RdConfigLocation::setValue(const QString& name, const QString& key, const QVariant& value)
{
    const QString file = writableFile(name);
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        qCWarning(lcReader) << "Cannot make the folder of" << file;
        return false;
    }
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(key, value);
    // Forces the write now; before it, the status could not yet tell whether the file was written.
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    qCWarning(lcReader) << "Cannot write" << file;
    return false;
}

QString RdConfigLocation::configFile(const QString& name)
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QLatin1Char('/') + name;
}

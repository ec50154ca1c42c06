/*
 * Reads and writes a few keys of one INI file. Each access looks at the overriding path first:
 * when it is set, that file alone is used; when it is empty, RdConfigLocation searches its places
 * for reads and picks the writable one for writes.
 */
#include "rdservicesettings.h"

#include "rdconfiglocation.h"

#include <QSettings>

namespace {
const char kUsageKey[] = "Info/buserStat";
const char kFileName[] = "setting.ini";

QString& overridingFile()
{
    static QString file;
    return file;
}
}

QString RdServiceSettings::file()
{
    if (!overridingFile().isEmpty())
        return overridingFile();
    return RdConfigLocation::writableFile(QLatin1String(kFileName));
}

void RdServiceSettings::setFile(const QString& path)
{
    overridingFile() = path;
}

QString RdServiceSettings::monitorAddress()
{
    return address("Server/monitor");
}

QString RdServiceSettings::updateAddress()
{
    return address("Server/update");
}

QString RdServiceSettings::forumAddress()
{
    return address("Server/forum");
}

QString RdServiceSettings::timestampAddress()
{
    return address("Server/timestamp");
}

bool RdServiceSettings::isUsageRecordDue()
{
    // A missing key reads as an empty string, which differs from "0", so nothing is due by
    // default.
    return read(kUsageKey).toString() == QLatin1String("0");
}

void RdServiceSettings::setUsageRecorded()
{
    if (overridingFile().isEmpty()) {
        // This goes to the file that is read first, so it outranks a "0" left in the other place.
        RdConfigLocation::setValue(QLatin1String(kFileName), QLatin1String(kUsageKey), QStringLiteral("1"));
        return;
    }
    QSettings settings(overridingFile(), QSettings::IniFormat);
    settings.setValue(QLatin1String(kUsageKey), QStringLiteral("1"));
    settings.sync();
}

QString RdServiceSettings::address(const char* key)
{
    // Trimmed before the loop, since a blank at the end would hide the slashes: "host// " becomes
    // "host". A missing key gives an empty address.
    QString value = read(key).toString().trimmed();
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}

QVariant RdServiceSettings::read(const char* key)
{
    if (overridingFile().isEmpty())
        return RdConfigLocation::value(QLatin1String(kFileName), QLatin1String(key));
    return QSettings(overridingFile(), QSettings::IniFormat).value(QLatin1String(key));
}

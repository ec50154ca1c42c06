#include "rdservicesettings.h"

#include <QCoreApplication>
#include <QSettings>

namespace {
const char kUsageKey[] = "Info/buserStat";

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
    return QCoreApplication::applicationDirPath() + QStringLiteral("/setting.ini");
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
    return QSettings(file(), QSettings::IniFormat).value(QLatin1String(kUsageKey)).toString() == QLatin1String("0");
}

void RdServiceSettings::setUsageRecorded()
{
    QSettings settings(file(), QSettings::IniFormat);
    settings.setValue(QLatin1String(kUsageKey), QStringLiteral("1"));
    settings.sync();
}

QString RdServiceSettings::address(const char* key)
{
    QString value = QSettings(file(), QSettings::IniFormat).value(QLatin1String(key)).toString().trimmed();
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}

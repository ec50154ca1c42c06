/*
 * Keeps the acceptance flag in an INI file, reached through RdConfigLocation when m_file is empty
 * and through QSettings on the named file otherwise. isAccepted and setAccepted must choose the
 * branch alike, or a stored acceptance would not be found again.
 */
#include "rdagreementrecord.h"

#include "rdconfiglocation.h"

#include <QSettings>

namespace {
const char kUseKey[] = "use";
const char kFileName[] = "settings.ini";
}

RdAgreementRecord::RdAgreementRecord(const QString& file)
    : m_file(file)
{
}

QString RdAgreementRecord::file() const
{
    return m_file.isEmpty() ? RdConfigLocation::writableFile(QLatin1String(kFileName)) : m_file;
}

bool RdAgreementRecord::isAccepted() const
{
    const QVariant use = m_file.isEmpty()
        ? RdConfigLocation::value(QLatin1String(kFileName), QLatin1String(kUseKey), 0)
        : QSettings(m_file, QSettings::IniFormat).value(QLatin1String(kUseKey), 0);
    // Text that is no integer, such as "true", converts to 0.
    return use.toInt() != 0;
}

void RdAgreementRecord::setAccepted()
{
    if (m_file.isEmpty()) {
        RdConfigLocation::setValue(QLatin1String(kFileName), QLatin1String(kUseKey), 1);
        return;
    }
    QSettings settings(m_file, QSettings::IniFormat);
    settings.setValue(QLatin1String(kUseKey), 1);
    settings.sync();
}

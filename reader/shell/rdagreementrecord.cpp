#include "rdagreementrecord.h"

#include "rdutility.h"

#include <QSettings>

namespace {
const char kUseKey[] = "use";
}

RdAgreementRecord::RdAgreementRecord(const QString& file)
    : m_file(file.isEmpty() ? RdUtility::getInstance()->path(ProfilesPath) + QStringLiteral("/settings.ini") : file)
{
}

QString RdAgreementRecord::file() const
{
    return m_file;
}

bool RdAgreementRecord::isAccepted() const
{
    return QSettings(m_file, QSettings::IniFormat).value(QLatin1String(kUseKey), 0).toInt() != 0;
}

void RdAgreementRecord::setAccepted()
{
    QSettings settings(m_file, QSettings::IniFormat);
    settings.setValue(QLatin1String(kUseKey), 1);
    settings.sync();
}

#include "TestTrust.h"

#include "FixtureFile.h"
#include "TestCertificate.h"
#include "common/TrustSettings.h"

#include <QDir>
#include <QSettings>

#include <memory>

bool trustOnly(const TestCertificate &root, const QString &folder)
{
    const QString roots = QDir(folder).filePath(QStringLiteral("roots"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QDir(folder).filePath(QStringLiteral("settings")));
    if (!QDir().mkpath(roots) || !writeFixture(QDir(roots).filePath(QStringLiteral("root.pem")), root.pem()))
        return false;
    const std::unique_ptr<QSettings> settings = TrustSettings::open();
    settings->setValue(TrustSettings::installedRootsKey, roots);
    settings->setValue(TrustSettings::userRootsKey, QString());
    settings->sync();
    return settings->status() == QSettings::NoError;
}

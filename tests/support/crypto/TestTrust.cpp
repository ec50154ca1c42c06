/*
 * Replaces the process's trust setup by writing the given roots as numbered PEM files and pointing
 * the settings at their folder.
 */
#include "TestTrust.h"

#include "FixtureFile.h"
#include "TestCertificate.h"
#include "common/TrustSettings.h"

#include <QDir>
#include <QSettings>

#include <memory>

bool trustOnly(const QList<TestCertificate> &roots, const QString &folder)
{
    QDir rootsDir(QDir(folder).filePath(QStringLiteral("roots")));
    // The path affects only QSettings objects created later, so it must be set before
    // TrustSettings::open().
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QDir(folder).filePath(QStringLiteral("settings")));
    if (!rootsDir.removeRecursively() || !QDir().mkpath(rootsDir.path()))
        return false;
    for (int i = 0; i < roots.size(); ++i) {
        if (!writeFixture(rootsDir.filePath(QStringLiteral("root%1.pem").arg(i)), roots[i].pem()))
            return false;
    }
    const std::unique_ptr<QSettings> settings = TrustSettings::open();
    settings->setValue(TrustSettings::installedRootsKey, rootsDir.path());
    settings->setValue(TrustSettings::userRootsKey, QString());
    // Values may still be cached until sync(), so the status means something only after it.
    settings->sync();
    return settings->status() == QSettings::NoError;
}

bool trustOnly(const TestCertificate &root, const QString &folder)
{
    return trustOnly(QList<TestCertificate>{root}, folder);
}

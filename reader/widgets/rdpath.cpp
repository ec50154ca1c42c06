#include "rdpath.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {
RdPath* g_instance = nullptr;
}

RdPath::RdPath()
{
    init();
}

RdPath* RdPath::getInstance()
{
    if (!g_instance)
        g_instance = new RdPath;
    return g_instance;
}

void RdPath::releaseResource()
{
    delete g_instance;
    g_instance = nullptr;
}

void RdPath::init()
{
    const QString app = QStringLiteral("/") + QCoreApplication::applicationName();
    m_paths.insert(HomePath, QDir::homePath() + app);
    // Relative on purpose: profiles and cache live in the current working directory.
    m_paths.insert(ProfilesPath, QStringLiteral("profiles"));
    m_paths.insert(CachePath, QStringLiteral("cache"));
    m_paths.insert(TempPath, QDir::tempPath() + app);
    m_paths.insert(DocumentsPath, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + app);
    m_paths.insert(AppDirPath, QCoreApplication::applicationDirPath());
    m_paths.insert(DesktopPath, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString RdPath::path(PathType type) const
{
    const QString folder = m_paths.value(type);
    // An empty path names the current folder: never create anything for it.
    if (!folder.isEmpty() && !QDir(folder).exists())
        QDir().mkpath(folder);
    return folder;
}

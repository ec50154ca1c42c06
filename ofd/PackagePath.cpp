#include "PackagePath.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QLatin1Char kSlash('/');

QString withSlash(const QString &folder)
{
    return folder.endsWith(kSlash) ? folder : folder + kSlash;
}
}

QString PackagePath::cleaned(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool PackagePath::contains(const QString &root, const QString &path)
{
    if (root.isEmpty() || path.isEmpty())
        return false;
    const QString clean = cleaned(path);
    return clean == root || clean.startsWith(withSlash(root));
}

QString PackagePath::findRoot(const QString &folder)
{
    if (folder.isEmpty())
        return QString();
    for (QDir dir(cleaned(folder));; ) {
        if (QFileInfo(dir.filePath(QStringLiteral("OFD.xml"))).isFile())
            return dir.path();
        if (!dir.cdUp())
            return QString();
    }
}

QString PackagePath::rootRelative(const QString &root, const QString &path)
{
    if (!contains(root, path))
        return QString();
    return kSlash + cleaned(path).mid(withSlash(root).size());
}

/*
 * Lists all paths under a folder at construction, keeps the bytes of the bookkeeping files, and on
 * restore deletes the paths that are new and rewrites kept files whose bytes differ. Both listings
 * come from currentPaths, so a path is spelled alike in each. Changes to any other file that
 * existed before are not undone.
 */
#include "packagesnapshot.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {
bool isBookkeeping(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return name == QLatin1String("OFD.xml") || name == QLatin1String("Signatures.xml");
}

bool rewrite(const QString &path, const QByteArray &bytes)
{
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
        return true;
    // The bytes go to a temporary file that commit moves into place, so a failed write leaves the
    // old file as it was.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool removeEntry(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir().rmdir(path);
    return QFile::remove(path);
}
}

PackageSnapshot::PackageSnapshot(const QString &root) : root(root)
{
    for (const QString &path : currentPaths()) {
        paths.insert(path);
        QFile file(path);
        if (isBookkeeping(path) && !QFileInfo(path).isSymLink() && file.open(QIODevice::ReadOnly))
            kept.insert(path, file.readAll());
    }
}

bool PackageSnapshot::restore() const
{
    QStringList added;
    for (const QString &path : currentPaths()) {
        if (!paths.contains(path))
            added << path;
    }
    // Deepest first, so that new folders are empty when their turn comes.
    std::sort(added.begin(), added.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    bool restored = true;
    // A path is longer than its parent folder's, so "a/b" goes before "a". removeEntry stands left
    // of && to run even after an earlier failure.
    for (const QString &path : qAsConst(added))
        restored = removeEntry(path) && restored;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        restored = rewrite(it.key(), it.value()) && restored;
    return restored;
}

QStringList PackageSnapshot::currentPaths() const
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

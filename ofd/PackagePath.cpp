/*
 * Decides by text where a path stands relative to a package root and finds the files named inside
 * it. Paths are made absolute and cleaned before comparison, so the root passed in must already
 * have that form, as findRoot returns it. locate drops candidates outside the root before it looks
 * for any file, then falls back to a search that ignores letter case.
 */
#include "PackagePath.h"

#include "OfdLog.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QLatin1Char kSlash('/');

QString withSlash(const QString &folder)
{
    // The root "/" already ends in a slash; a second one would match no cleaned path.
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
    // The added slash keeps siblings out: "/a/pkg2" does not start with "/a/pkg/".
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
    // With root "/a/pkg", "/a/pkg/Doc_0/x.xml" loses 7 characters and gives "/Doc_0/x.xml"; the
    // root itself gives "/".
    return kSlash + cleaned(path).mid(withSlash(root).size());
}

QString PackagePath::locate(const QString &root, const QStringList &candidates)
{
    QStringList inside;
    for (const QString &candidate : candidates) {
        if (contains(root, candidate))
            inside.append(candidate);
    }
    // An exact name wins, even from a later candidate, before letter case is ignored for any.
    for (const QString &path : qAsConst(inside)) {
        if (QFileInfo(path).isFile())
            return path;
    }
    for (const QString &path : qAsConst(inside)) {
        const QStringList parts = cleaned(path).mid(withSlash(root).size()).split(kSlash, Qt::SkipEmptyParts);
        const QStringList matches = parts.isEmpty() ? QStringList() : caseBlindMatches(root, parts);
        if (matches.size() == 1)
            return matches.first();
        if (matches.size() > 1)
            qCWarning(lcOfd).noquote() << "Several files match" << path << "when letter case is ignored; none is opened";
    }
    return inside.value(0);
}

QStringList PackagePath::caseBlindMatches(const QString &folder, const QStringList &parts)
{
    const bool last = parts.size() == 1;
    const QDir::Filters kinds = (last ? QDir::Files : QDir::Dirs) | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QStringList matches;
    for (const QString &name : QDir(folder).entryList(kinds)) {
        if (name.compare(parts.first(), Qt::CaseInsensitive) != 0)
            continue;
        const QString path = withSlash(folder) + name;
        // Folders differing only in case are each searched, so both can add matches.
        matches += last ? QStringList(path) : caseBlindMatches(path, parts.mid(1));
        if (matches.size() > 1)
            break;
    }
    return matches;
}

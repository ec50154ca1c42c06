#include "ST_Loc.h"

namespace {
const QLatin1Char kSlash('/');
const QLatin1Char kBackslash('\\');

// The path up to and including its levels-th "/" counted from the end; empty when it has fewer.
QString folderPrefix(const QString &path, int levels)
{
    int cut = path.size();
    for (int i = 0; i < levels; ++i) {
        cut = cut > 0 ? path.lastIndexOf(kSlash, cut - 1) : -1;
        if (cut < 0)
            return QString("");
    }
    return path.left(cut + 1);
}
}

ST_Loc::ST_Loc() = default;

ST_Loc::ST_Loc(const QString &title, const QString &absolutePath)
    : title(title), absolutePath(QString(absolutePath).replace(kBackslash, kSlash))
{
}

ST_Loc::ST_Loc(const QString &title, const QString &relativePath, const QString &referringPath)
    : title(title), relativePath(relativePath)
{
    const QString referring = QString(referringPath).replace(kBackslash, kSlash);
    // Only one leading "../" is consumed; a leading "/" stays relative to the referring file's folder.
    if (relativePath.startsWith(QLatin1String("../"))) {
        absolutePath = folderPrefix(referring, 2) + relativePath.mid(3);
        return;
    }
    QString rest = relativePath;
    if (rest.startsWith(QLatin1String("./")))
        rest.remove(0, 2);
    else if (rest.startsWith(kSlash))
        rest.remove(0, 1);
    absolutePath = folderPrefix(referring, 1) + rest;
}

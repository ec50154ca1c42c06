#ifndef PACKAGEPATH_H
#define PACKAGEPATH_H

#include <QString>
#include <QStringList>

// Where a path stands relative to an unpacked package, whose root is the folder holding its
// "OFD.xml". Paths are judged by their cleaned text; unpacking never makes links.
class PackagePath
{
public:
    PackagePath() = delete;

    // The cleaned absolute form of a path (relative ones count from the current folder).
    static QString cleaned(const QString &path);
    // True when `path` is the root itself or lies below it; `root` must be cleaned.
    static bool contains(const QString &root, const QString &path);
    // The nearest folder at or above `folder` that holds "OFD.xml", cleaned; empty when none does.
    static QString findRoot(const QString &folder);
    // "/" + the path of `path` relative to `root`; empty when it does not lie below the root.
    static QString rootRelative(const QString &root, const QString &path);
    // The file that the first fitting candidate names below `root`: the first that exists as it
    // is written, else the first that matches exactly one file when letter case is ignored (a
    // candidate matching several names none, with a log line), else the first candidate. Candidates
    // outside the root are passed over; empty when none is inside.
    static QString locate(const QString &root, const QStringList &candidates);

private:
    // Every file below `folder` whose path matches `parts` when letter case is ignored; stops at two.
    static QStringList caseBlindMatches(const QString &folder, const QStringList &parts);
};

#endif

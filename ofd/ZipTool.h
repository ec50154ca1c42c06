#ifndef ZIPTOOL_H
#define ZIPTOOL_H

#include <QString>
#include <QStringList>

// The zip container of an OFD package: unpacks it into a private working folder, packs the
// folder back and deletes it. Archives are outside input: nothing is written outside the
// working folder and no link is ever made or followed.
class ZipTool
{
public:
    // Generous caps on what one archive may unpack to, so that a zip bomb fails instead of filling the disk.
    static constexpr int kMaxEntries = 100000;
    static constexpr qint64 kMaxUnpackedBytes = qint64(2) << 30;
    // What an extraction leaves free in the working folder's file system at the least.
    static constexpr qint64 kFreeSpaceMargin = qint64(512) << 20;
    // The bytes free to a folder's file system.
    using FreeSpaceProbe = qint64 (*)(const QString &folder);

    ZipTool();

    // A new working folder for the file below the private working root, named after the file
    // name with every "." replaced by "_" and a unique ending. Empty when it cannot be made.
    QString FilePathToFloderPath(const QString &filePath) const;

    // Unpacks the archive into `folder` entry by entry and answers the files written. Unsafe
    // entries are skipped; an unreadable archive or one beyond the caps gives an empty list and
    // leaves none of its files behind. So does one whose declared total does not fit the free
    // space of the folder's file system less kFreeSpaceMargin: the working data of documents
    // already open is on that disk, and extractions still running count with their declared
    // totals. Then `refusal`, when given, receives the user's message.
    static QStringList extractDir(const QString &zipPath, const QString &folder, QString *refusal = nullptr);
    // Replaces how the free space is measured (null restores it); lets tests set the figure.
    static void setFreeSpaceProbe(FreeSpaceProbe probe);
    // Packs every file below `folder` (hidden ones included, links left out) into `zipPath`. The
    // target is replaced only when the new archive is complete; on failure it stays as it was.
    static bool compressDir(const QString &zipPath, const QString &folder, bool deleteSource);
    // Deletes a folder below the private working root; refuses anything else.
    static void deleteFolder(const QString &folder);
    // The entry names of the archive; empty when it cannot be read.
    static QStringList getFileList(const QString &zipPath);
};

#endif

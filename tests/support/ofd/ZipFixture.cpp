/*
 * Builds zip archives from a list of entries or from a folder on disk. zipFolder() hands what
 * folderEntries() collects to zipEntries(), which adds the entries in list order and skips the
 * rest once one fails. The archive is closed either way, and its error state is read after that.
 */
#include "ZipFixture.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
// Unix mode bits live in the high half of the external attributes.
const quint32 kLinkAttributes = quint32(0120777) << 16;
// The cast comes before the shift to keep the arithmetic unsigned: 0100644 is 0x81A4, so the value
// is 0x81A40000.
const quint32 kFileAttributes = quint32(0100644) << 16;

bool addEntry(QuaZip &zip, const ZipFixture::Entry &entry)
{
    QuaZipNewInfo info(entry.name);
    info.externalAttr = entry.symlink ? kLinkAttributes : kFileAttributes;
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::WriteOnly, info))
        return false;
    const bool written = file.write(entry.data) == entry.data.size();
    file.close();
    // Closing finishes the entry, so its error is read after close().
    return written && file.getZipError() == ZIP_OK;
}
}

bool ZipFixture::zipEntries(const QString &zipPath, const QVector<Entry> &entries)
{
    QuaZip zip(zipPath);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    bool ok = true;
    for (const Entry &entry : entries)
        ok = ok && addEntry(zip, entry);
    zip.close();
    return ok && zip.getZipError() == ZIP_OK;
}

QVector<ZipFixture::Entry> ZipFixture::folderEntries(const QString &folder)
{
    const QDir base(folder);
    QVector<Entry> entries;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        Entry entry;
        entry.name = base.relativeFilePath(info.filePath());
        // Links are tested first because isFile() follows them: a link to a file would otherwise
        // be stored with that file's content.
        if (info.isSymLink()) {
            entry.symlink = true;
            entry.data = QFile::encodeName(info.symLinkTarget());
        } else if (info.isFile()) {
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly))
                return {};
            entry.data = file.readAll();
        } else {
            continue;
        }
        entries << entry;
    }
    // QDirIterator promises no order; sorting by name gives the same entry order on each run.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return entries;
}

bool ZipFixture::zipFolder(const QString &zipPath, const QString &folder)
{
    return zipEntries(zipPath, folderEntries(folder));
}

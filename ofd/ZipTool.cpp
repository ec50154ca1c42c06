/*
 * Unpacks zip archives into a folder, packs folders into archives and removes folders. Extraction
 * first checks the declared entry count and sizes, prepares the folder and reserves disk space,
 * then walks the entries once, vetting each by name and kind before copying its data. An
 * Extraction carries the state of that walk between the helpers, while the reserved byte count and
 * the free space probe are shared by the process. Packing lists the whole folder first, then
 * writes through a save file that replaces the target only on commit.
 */
#include "ZipTool.h"

#include "OfdLog.h"
#include "WorkRoot.h"

#include <JlCompress.h>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>
#include <quazipnewinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QStorageInfo>
#include <QVector>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <zlib.h>

namespace {
const int kCopyChunk = 256 * 1024;

// What one extraction has done so far.
struct Extraction
{
    QString root;          // the cleaned absolute working folder
    QSet<QString> folders; // folders below root, relative, known to be real folders
    QSet<QString> linkNames; // skipped link entries: nothing is written below them
    QHash<QString, int> written; // absolute path -> archive position of the entry that wrote it
    int position = 0;
    QByteArray buffer;
};

// The buffer must not be empty: a read of zero bytes counts as the end and would report success
// with nothing copied. A read error or a short write gives false and leaves a partial copy to the
// caller.
bool copyData(QIODevice &from, QIODevice &to, QByteArray &buffer)
{
    for (;;) {
        const qint64 n = from.read(buffer.data(), buffer.size());
        if (n <= 0)
            return n == 0;
        if (to.write(buffer.constData(), n) != n)
            return false;
    }
}

bool isDrivePrefix(const QString &name)
{
    return name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).unicode() < 128 && name.at(0).isLetter();
}

// Why an entry name ("/" separated, without a trailing "/") must not be written; empty when it may.
QString unsafeReason(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')))
        return QStringLiteral("absolute name");
    if (isDrivePrefix(name))
        return QStringLiteral("drive prefix");
    // Splitting keeps empty parts, so "a//b" gives "a", "" and "b" and is refused, as is an empty
    // name. "a..b" passes, since only whole components are compared.
    const QVector<QStringRef> parts = name.splitRef(QLatin1Char('/'));
    for (const QStringRef &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return QStringLiteral("empty, \".\" or \"..\" component");
    }
    return QString();
}

// Tests each leading folder and then the name itself: for "a/b/c" that is "a", "a/b" and "a/b/c".
// Only links met earlier in the archive are known here; makeFolders and writeEntry check what
// already lies on the disk.
bool belowLink(const Extraction &job, const QString &name)
{
    if (job.linkNames.isEmpty())
        return false;
    for (int slash = name.indexOf(QLatin1Char('/')); slash > 0; slash = name.indexOf(QLatin1Char('/'), slash + 1)) {
        if (job.linkNames.contains(name.left(slash)))
            return true;
    }
    return job.linkNames.contains(name);
}

void skip(const QString &entry, const QString &reason)
{
    qCWarning(lcOfd) << "Skipped archive entry" << entry << ":" << reason;
}

// The cleaned target of a relative name, or empty when it would not lie below the working folder.
QString targetPath(const Extraction &job, const QString &name)
{
    const QString target = QDir::cleanPath(job.root + QLatin1Char('/') + name);
    // The slash belongs to the comparison: with the root "/w/a", the path "/w/ab/x" is refused,
    // and so is the root itself.
    return target.startsWith(job.root + QLatin1Char('/')) ? target : QString();
}

// Makes the folders of `relative` one by one; an existing link or file on the way refuses it.
bool makeFolders(Extraction &job, const QString &relative)
{
    int end = 0;
    while (end < relative.size()) {
        // Searching from end + 1 finds the next slash, so "a/b/c" yields "a", "a/b" and "a/b/c",
        // parents before children.
        end = relative.indexOf(QLatin1Char('/'), end + 1);
        if (end < 0)
            end = relative.size();
        const QString part = relative.left(end);
        if (job.folders.contains(part))
            continue;
        const QString path = targetPath(job, part);
        if (path.isEmpty())
            return false;
        // The result is ignored because mkdir also fails for a folder that already exists. The
        // check afterwards decides, and it refuses a link even when that leads to a folder.
        QDir().mkdir(path);
        const QFileInfo made(path);
        if (made.isSymLink() || !made.isDir())
            return false;
        job.folders.insert(part);
    }
    return true;
}

// The record goes with the file because a failed entry may repeat an earlier name: the earlier
// content was truncated, so its path must not be reported either.
void forget(Extraction &job, const QString &path)
{
    QFile::remove(path);
    job.written.remove(path);
}

// A hash has no order, so the paths are sorted by the position of the entry that wrote them.
QStringList inArchiveOrder(const QHash<QString, int> &written)
{
    QStringList paths = written.keys();
    std::sort(paths.begin(), paths.end(),
              [&written](const QString &a, const QString &b) { return written.value(a) < written.value(b); });
    return paths;
}

void writeEntry(QuaZip &zip, Extraction &job, const QString &entry, const QString &name)
{
    const QString target = targetPath(job, name);
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    if (target.isEmpty() || (slash > 0 && !makeFolders(job, name.left(slash)))) {
        skip(entry, QStringLiteral("its folder cannot be made inside the working folder"));
        return;
    }
    // Checked before opening, since opening for writing would follow a link. A regular file passes
    // and is truncated, so the later of two entries with one name wins.
    const QFileInfo existing(target);
    if (existing.isSymLink() || existing.isDir()) {
        skip(entry, QStringLiteral("a folder or link stands in its place"));
        return;
    }
    QuaZipFile in(&zip);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        skip(entry, QStringLiteral("cannot be opened"));
        return;
    }
    bool ok = copyData(in, out, job.buffer) && out.flush();
    in.close();
    out.close();
    // The errors are read after closing because the zip library checks the entry's CRC on close.
    ok = ok && in.getZipError() == UNZ_OK && out.error() == QFileDevice::NoError;
    if (!ok) {
        forget(job, target);
        skip(entry, QStringLiteral("damaged data or write error"));
        return;
    }
    // A repeated name takes the later position: entries a, b, a are listed as b, a.
    job.written.insert(target, job.position);
}

void extractEntry(QuaZip &zip, Extraction &job)
{
    QuaZipFileInfo64 info;
    if (!zip.getCurrentFileInfo(&info)) {
        skip(QString(), QStringLiteral("unreadable entry header"));
        return;
    }
    QString name = info.name;
    // Done before the checks, so that "..\x" is vetted as "../x".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool isFolder = name.endsWith(QLatin1Char('/'));
    if (isFolder)
        name.chop(1);
    const QString reason = unsafeReason(name);
    if (!reason.isEmpty())
        skip(info.name, reason);
    else if (info.isSymbolicLink()) {
        // Kept under the normalised name, so that a link entry "l" also blocks a later "l/x".
        job.linkNames.insert(name);
        skip(info.name, QStringLiteral("symbolic link"));
    } else if (belowLink(job, name))
        skip(info.name, QStringLiteral("lies below a link entry"));
    else if (info.flags & 1)
        skip(info.name, QStringLiteral("encrypted"));
    else if (isFolder) {
        if (!makeFolders(job, name))
            skip(info.name, QStringLiteral("cannot be made inside the working folder"));
    } else
        writeEntry(zip, job, info.name, name);
}

// The archive's own size claims bound what is unpacked: the zip reader never inflates past
// the size an entry declares in the central directory.
// The total the archive declares, or -1 when it is beyond the caps or unreadable.
qint64 declaredTotal(QuaZip &zip, const QString &zipPath)
{
    if (zip.getEntriesCount() > ZipTool::kMaxEntries) {
        qCWarning(lcOfd) << "Refused" << zipPath << ": more than" << ZipTool::kMaxEntries << "entries";
        return -1;
    }
    const QList<QuaZipFileInfo64> infos = zip.getFileInfoList64();
    if (zip.getZipError() != UNZ_OK) {
        qCWarning(lcOfd) << "Cannot read the entry list of" << zipPath;
        return -1;
    }
    quint64 total = 0;
    for (const QuaZipFileInfo64 &info : infos) {
        total += info.uncompressedSize;
        // The single size is tested too because the sum can wrap: 10 plus 2^64 - 5 gives 5, which
        // only the single test refuses. Accepted sums stay within 2 GiB, so the final cast is
        // exact.
        if (info.uncompressedSize > quint64(ZipTool::kMaxUnpackedBytes) || total > quint64(ZipTool::kMaxUnpackedBytes)) {
            qCWarning(lcOfd) << "Refused" << zipPath << ": unpacks to more than" << ZipTool::kMaxUnpackedBytes << "bytes";
            return -1;
        }
    }
    return qint64(total);
}

qint64 storageFree(const QString &folder)
{
    return QStorageInfo(folder).bytesAvailable();
}

std::atomic<ZipTool::FreeSpaceProbe> freeSpaceProbe{&storageFree};

// What extractions still running have declared: their files are not on the disk yet.
std::mutex reservedLock;
qint64 reservedBytes = 0;

// Holds an extraction's declared total against the free space until the extraction has ended.
class SpaceReservation
{
public:
    // With 3 GiB free and 1 GiB reserved, the 512 MiB margin leaves room for 1.5 GiB. The test and
    // the addition share one lock, otherwise two extractions could both claim the same space.
    SpaceReservation(const QString &folder, qint64 bytes)
        : m_bytes(bytes)
    {
        const qint64 free = freeSpaceProbe.load()(folder);
        const std::lock_guard<std::mutex> hold(reservedLock);
        // A file system that tells nothing (-1) is not held against the archive.
        m_held = free < 0 || bytes <= free - ZipTool::kFreeSpaceMargin - reservedBytes;
        if (m_held)
            reservedBytes += bytes;
    }
    ~SpaceReservation()
    {
        // A refused reservation added nothing, so it must subtract nothing.
        if (!m_held)
            return;
        const std::lock_guard<std::mutex> hold(reservedLock);
        reservedBytes -= m_bytes;
    }
    bool held() const { return m_held; }

    Q_DISABLE_COPY(SpaceReservation)

private:
    qint64 m_bytes;
    bool m_held = false;
};



bool openWorkingFolder(Extraction &job, const QString &folder)
{
    const QFileInfo info(folder);
    // The link test is needed because mkpath would accept a link that leads to a folder.
    if (folder.isEmpty() || info.isSymLink() || (info.exists() && !info.isDir()) || !QDir().mkpath(folder)) {
        qCWarning(lcOfd) << "Cannot unpack into" << folder;
        return false;
    }
    job.root = QDir::cleanPath(info.absoluteFilePath());
    job.buffer.resize(kCopyChunk);
    return true;
}

// One entry to pack: a file, or an empty folder when the name ends in "/".
struct PackEntry
{
    QString path;
    QString name;
};

// Lists everything below `path` under the entry prefix `prefix`, before anything is written. Links
// are left out, an empty subfolder becomes a folder entry so that repacking loses nothing, and
// the target archive itself is not packed.
bool listFolder(const QString &path, const QString &prefix, const QString &target, QVector<PackEntry> &entries)
{
    const QDir dir(path);
    if (!dir.isReadable()) {
        qCWarning(lcOfd) << "Cannot read the folder" << path;
        return false;
    }
    const int before = entries.size();
    const QFileInfoList infos = dir.entryInfoList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &info : infos) {
        const QString name = prefix + info.fileName();
        if (info.isDir()) {
            if (!listFolder(info.filePath(), name + QLatin1Char('/'), target, entries))
                return false;
        } else if (QDir::cleanPath(info.absoluteFilePath()) != target) {
            entries.append({info.filePath(), name});
        }
    }
    // No growth means the folder is empty or holds only items left out, such as links; its prefix,
    // for instance "Res/", then becomes the entry. The top folder has an empty prefix and gets
    // none.
    if (entries.size() == before && !prefix.isEmpty())
        entries.append({path, prefix});
    return true;
}

bool addEntry(QuaZip &zip, const PackEntry &entry, QByteArray &buffer)
{
    const bool isFolder = entry.name.endsWith(QLatin1Char('/'));
    QFile in(entry.path);
    if (!isFolder && !in.open(QIODevice::ReadOnly)) {
        qCWarning(lcOfd) << "Cannot read" << entry.path << ":" << in.errorString();
        return false;
    }
    QuaZipFile out(&zip);
    const int method = isFolder ? 0 : Z_DEFLATED;
    if (!out.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.name, entry.path), nullptr, 0, method))
        return false;
    const bool ok = isFolder || copyData(in, out, buffer);
    out.close();
    return ok && out.getZipError() == ZIP_OK;
}

// Writes the archive beside the target and puts it in place only once it is complete.
bool packFolder(const QString &zipPath, const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        qCWarning(lcOfd) << "No folder to pack at" << folder;
        return false;
    }
    if (QFileInfo(zipPath).isDir()) {
        qCWarning(lcOfd) << "Refused to replace the folder" << zipPath << "by an archive";
        return false;
    }
    // Listed before the save file opens, so that its temporary file is not packed when the target
    // lies inside the folder.
    QVector<PackEntry> entries;
    if (!listFolder(folder, QString(), QDir::cleanPath(QFileInfo(zipPath).absoluteFilePath()), entries))
        return false;
    QSaveFile file(zipPath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcOfd) << "Cannot write" << zipPath << ":" << file.errorString();
        return false;
    }
    QuaZip zip(&file);
    zip.setUtf8Enabled(true);
    // Keeps the zip writer from closing the save file, which only commit may finish. Leaving
    // without a commit discards the temporary file.
    zip.setAutoClose(false);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    QByteArray buffer(kCopyChunk, Qt::Uninitialized);
    bool ok = true;
    for (const PackEntry &entry : qAsConst(entries))
        ok = ok && addEntry(zip, entry, buffer);
    // Writes the central directory, so it must come before the error check and the commit.
    zip.close();
    return ok && zip.getZipError() == ZIP_OK && file.commit();
}
}

ZipTool::ZipTool() = default;

// "/tmp/a.b.ofd" gives a folder name starting with "a_b_ofd"; a path without a slash is used
// whole.
QString ZipTool::FilePathToFloderPath(const QString &filePath) const
{
    QString name = filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1);
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString folder = WorkRoot::createFolder(name);
    return folder;
}

// The folder is prepared before the reservation, so that it exists when its free space is
// measured. The reservation lasts until the return, covering the whole unpacking. Single bad
// entries are skipped and do not empty the result.
QStringList ZipTool::extractDir(const QString &zipPath, const QString &folder, QString *refusal)
{
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip)) {
        qCWarning(lcOfd) << "Cannot read the archive" << zipPath << ": not a readable zip archive";
        return QStringList();
    }
    const qint64 total = declaredTotal(zip, zipPath);
    Extraction job;
    if (total < 0 || !openWorkingFolder(job, folder))
        return QStringList();
    const SpaceReservation space(folder, total);
    if (!space.held()) {
        qCWarning(lcOfd) << "Refused" << zipPath << ": its" << total << "bytes do not fit the free space of" << folder;
        if (refusal)
            *refusal = QStringLiteral("临时文件夹的可用空间不足，无法解压该文件");
        return QStringList();
    }
    // Skipped entries advance the position too, so it stays the place in the archive.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile(), ++job.position)
        extractEntry(zip, job);
    if (zip.getZipError() != UNZ_OK && zip.getZipError() != UNZ_END_OF_LIST_OF_FILE) {
        qCWarning(lcOfd) << "Cannot read the archive" << zipPath << ": its entry list is damaged";
        for (auto it = job.written.cbegin(); it != job.written.cend(); ++it)
            QFile::remove(it.key());
        return QStringList();
    }
    return inArchiveOrder(job.written);
}

void ZipTool::setFreeSpaceProbe(FreeSpaceProbe probe)
{
    freeSpaceProbe = probe ? probe : &storageFree;
}

// The source is touched only after the archive is in place, so a failed pack loses nothing. With
// deleteSource, a false result can also mean that the folder had gone after packing; a failed
// removal is only logged.
bool ZipTool::compressDir(const QString &zipPath, const QString &folder, bool deleteSource)
{
    if (!packFolder(zipPath, folder)) {
        qCWarning(lcOfd) << "Cannot pack" << folder << "into" << zipPath;
        return false;
    }
    if (!deleteSource)
        return true;
    if (!QFileInfo(folder).isDir()) {
        qCWarning(lcOfd) << "No folder to remove after packing:" << folder;
        return false;
    }
    deleteFolder(folder);
    return true;
}

void ZipTool::deleteFolder(const QString &folder)
{
    if (!WorkRoot::removePath(folder))
        qCWarning(lcOfd) << "Cannot remove the folder" << folder;
}

// The names have not passed the checks extractDir makes, so they must not be used as paths
// unchecked.
QStringList ZipTool::getFileList(const QString &zipPath)
{
    return JlCompress::getFileList(zipPath);
}

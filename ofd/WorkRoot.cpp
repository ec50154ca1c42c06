#include "WorkRoot.h"

#include "OfdLog.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const int kUniqueLength = 8;
const int kAttempts = 100;
// Leaves room below the 255-byte limit of one file name for the unique part.
const int kMaxNameBytes = 200;

const char kRootPrefix[] = "fennick-";
const char kLockSuffix[] = ".lock";
// mkdtemp's part of the root's name.
const int kRootUniqueLength = 6;

QMutex rootMutex;
QString rootPath;         // guarded by rootMutex
int rootLock = -1;        // guarded by rootMutex: the root's lock file, flock-ed while the root is ours
bool exitHookSet = false; // guarded by rootMutex

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// A real folder (not a link) of this user that nobody else may enter.
bool isPrivateFolder(const QString &path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 077) == 0;
}

bool isPlainName(const QString &name)
{
    return !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// Cuts `name` to at most `budget` bytes of UTF-8 without splitting a character.
QString fitted(QString name, int budget)
{
    while (name.toUtf8().size() > budget) {
        name.chop(1);
        if (!name.isEmpty() && name.at(name.size() - 1).isHighSurrogate())
            name.chop(1);
    }
    return name;
}

QString uniquePart()
{
    static const char chars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString part;
    for (int i = 0; i < kUniqueLength; ++i)
        part += QLatin1Char(chars[QRandomGenerator::global()->bounded(int(sizeof(chars) - 1))]);
    return part;
}

QByteArrayList entryNames(int dirFd)
{
    QByteArrayList names;
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return names;
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QByteArray(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

// Removes a file, a link, or a folder with everything below it; a link is removed, never followed.
bool removeTree(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        if (errno == ENOTDIR || errno == ELOOP)
            return ::unlink(path.constData()) == 0;
        return ::rmdir(path.constData()) == 0;
    }
    bool ok = true;
    // The names are read and the folder closed before descending, so depth costs no descriptors.
    for (const QByteArray &name : entryNames(fd))
        ok = removeTree(path + '/' + name) && ok;
    return ::rmdir(path.constData()) == 0 && ok;
}

void removeRootAtExit()
{
    WorkRoot::removeRoot();
}

QByteArray lockPath(const QString &root)
{
    return native(root + QLatin1String(kLockSuffix));
}

// The caller holds rootMutex. The lock file goes with the root.
void releaseLock(const QString &root)
{
    if (rootLock < 0)
        return;
    ::unlink(lockPath(root).constData());
    ::close(rootLock);
    rootLock = -1;
}

// The caller holds rootMutex. The lock lies beside the root, so the root holds only the callers'
// files; a root without one (its process could not lock it) is never taken for a stale one.
void lockRoot(const QString &root)
{
    const int fd = ::open(lockPath(root).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        rootLock = fd;
        return;
    }
    qCWarning(lcOfd) << "Cannot lock the private working folder" << root << ":" << qt_error_string(errno);
    if (fd >= 0)
        ::close(fd);
}

bool isRootName(const QString &name)
{
    if (!name.startsWith(QLatin1String(kRootPrefix)) || name.size() != int(sizeof(kRootPrefix) - 1) + kRootUniqueLength)
        return false;
    for (int i = int(sizeof(kRootPrefix) - 1); i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return false;
    }
    return true;
}

// The root's lock file when it is a file of this user that nobody holds locked (the process that
// made it has ended): open and locked, for the caller to close after the removal. -1 otherwise.
int takeStaleLock(const QString &root)
{
    const int fd = ::open(lockPath(root).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    ::close(fd);
    return -1;
}

// Removes a stale root (when it is a real folder of this user) and then its lock file.
bool removeStale(const QString &root, int lockFd)
{
    struct stat st;
    const QByteArray path = native(root);
    bool ok = true;
    if (::lstat(path.constData(), &st) == 0) {
        ok = S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && removeTree(path);
        if (ok)
            qCDebug(lcOfd) << "Removed the working folder of an ended process:" << root;
    }
    if (ok)
        ::unlink(lockPath(root).constData());
    ::close(lockFd);
    return ok;
}

// The caller holds rootMutex.
QString currentRoot()
{
    if (!rootPath.isEmpty() && isPrivateFolder(rootPath))
        return rootPath;
    releaseLock(rootPath);
    rootPath.clear();
    QByteArray pattern = native(QDir::tempPath() + QLatin1Char('/') + QLatin1String(kRootPrefix) + QStringLiteral("XXXXXX"));
    if (!::mkdtemp(pattern.data())) {
        qCWarning(lcOfd) << "Cannot make the private working folder in" << QDir::tempPath() << ":" << qt_error_string(errno);
        return QString();
    }
    rootPath = QFile::decodeName(pattern);
    lockRoot(rootPath);
    if (!exitHookSet)
        exitHookSet = std::atexit(removeRootAtExit) == 0;
    return rootPath;
}

// A subfolder of the root, made when missing; an existing one is used only when it is ours.
QString subfolderPath(const QString &subfolder)
{
    const QString root = WorkRoot::path();
    if (root.isEmpty() || subfolder.isEmpty())
        return root;
    if (subfolder == QLatin1String(".") || subfolder == QLatin1String(".."))
        return QString();
    const QString dir = root + QLatin1Char('/') + subfolder;
    if (::mkdir(native(dir).constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    return isPrivateFolder(dir) ? dir : QString();
}
}

QString WorkRoot::path()
{
    QMutexLocker lock(&rootMutex);
    return currentRoot();
}

QString WorkRoot::createFolder(const QString &name)
{
    const QString root = path();
    if (root.isEmpty() || !isPlainName(name))
        return QString();
    const QString stem = root + QLatin1Char('/') + fitted(name, kMaxNameBytes) + QLatin1Char('-');
    for (int i = 0; i < kAttempts; ++i) {
        const QString candidate = stem + uniquePart();
        if (::mkdir(native(candidate).constData(), 0700) == 0)
            return candidate;
        if (errno != EEXIST)
            break;
    }
    qCWarning(lcOfd) << "Cannot make a working folder for" << name << ":" << qt_error_string(errno);
    return QString();
}

QString WorkRoot::createFile(const QString &subfolder, const QString &prefix, const QString &suffix)
{
    const int budget = kMaxNameBytes - suffix.toUtf8().size();
    if (budget < 0 || !isPlainName(subfolder) || !isPlainName(prefix) || !isPlainName(suffix))
        return QString();
    const QString dir = subfolderPath(subfolder);
    if (dir.isEmpty()) {
        qCWarning(lcOfd) << "Cannot use the working subfolder" << subfolder;
        return QString();
    }
    const QString stem = dir + QLatin1Char('/') + fitted(prefix, budget);
    for (int i = 0; i < kAttempts; ++i) {
        const QString candidate = stem + uniquePart() + suffix;
        const int fd = ::open(native(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            break;
    }
    qCWarning(lcOfd) << "Cannot make a working file in" << dir << ":" << qt_error_string(errno);
    return QString();
}

bool WorkRoot::contains(const QString &path)
{
    QString root;
    {
        QMutexLocker lock(&rootMutex);
        root = rootPath;
    }
    if (root.isEmpty() || path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!clean.startsWith(root + QLatin1Char('/')))
        return false;
    // A link above the path could lead out of the root: judge the nearest existing folder by its real place.
    QString ancestor = QFileInfo(clean).path();
    while (ancestor.size() > root.size() && !QFileInfo::exists(ancestor))
        ancestor = QFileInfo(ancestor).path();
    const QString realAncestor = QFileInfo(ancestor).canonicalFilePath();
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    return !realRoot.isEmpty() && (realAncestor == realRoot || realAncestor.startsWith(realRoot + QLatin1Char('/')));
}

bool WorkRoot::removePath(const QString &path)
{
    if (!contains(path)) {
        qCWarning(lcOfd) << "Refusing to remove" << path << "outside the private working folder";
        return false;
    }
    return removeTree(native(QDir::cleanPath(QFileInfo(path).absoluteFilePath())));
}

void WorkRoot::removeRoot()
{
    QMutexLocker lock(&rootMutex);
    if (!rootPath.isEmpty() && isPrivateFolder(rootPath))
        removeTree(native(rootPath));
    releaseLock(rootPath);
    rootPath.clear();
}

int WorkRoot::removeStaleRoots()
{
    QString own;
    {
        QMutexLocker lock(&rootMutex);
        own = rootPath;
    }
    const QDir temp(QDir::tempPath());
    // Roots, and lock files whose root is already gone.
    QStringList roots;
    for (QString name : temp.entryList({QLatin1String(kRootPrefix) + QLatin1Char('*')},
                                       QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (name.endsWith(QLatin1String(kLockSuffix)))
            name.chop(int(sizeof(kLockSuffix) - 1));
        if (isRootName(name) && !roots.contains(name))
            roots << name;
    }
    int removed = 0;
    for (const QString &name : qAsConst(roots)) {
        const QString root = temp.filePath(name);
        const int lockFd = root == own ? -1 : takeStaleLock(root);
        if (lockFd < 0)
            continue;
        if (removeStale(root, lockFd))
            ++removed;
        else
            qCWarning(lcOfd) << "Cannot remove the stale working folder" << root;
    }
    return removed;
}

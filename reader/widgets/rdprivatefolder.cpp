/*
 * Creates the folder first and then checks what really is at the path, so a folder that was
 * already there has to pass the same test as a new one.
 */
#include "rdprivatefolder.h"

#include "rdlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

bool RdPrivateFolder::ensure(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString parent = QFileInfo(path).absolutePath();
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is no failure yet: the lstat below decides about whatever is there.
    if (!QDir().mkpath(parent) || (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST))
        return false;
    struct stat info;
    // lstat: a link is refused, never followed.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        qCWarning(lcReader) << "refusing a download folder that is not a private folder of this user:" << path;
        return false;
    }
    // The mask includes the set-id and sticky bits, so 01700 is narrowed as well.
    return (info.st_mode & 07777) == 0700 || ::chmod(native.constData(), 0700) == 0;
}

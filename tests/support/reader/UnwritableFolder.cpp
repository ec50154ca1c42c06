/*
 * Takes write access away by permissions first, and by the immutable flag only if the folder still
 * tests as writable. The destructor goes in reverse, since an immutable folder refuses permission
 * changes.
 */
#include "UnwritableFolder.h"

#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
bool setImmutable(const QString& folder, bool on)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first so that the folder's other flags survive the change.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

bool canWrite(const QString& folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}
}

UnwritableFolder::UnwritableFolder(const QString& folder)
    : m_folder(folder)
{
    if (!QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner))
        return;
    if (canWrite(folder))
        m_immutable = setImmutable(folder, true);
    // Tested again, because setting the flag fails without the privilege or on a file system
    // lacking it.
    m_unwritable = !canWrite(folder);
}

UnwritableFolder::~UnwritableFolder()
{
    if (m_immutable)
        setImmutable(m_folder, false);
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool UnwritableFolder::isUnwritable() const
{
    return m_unwritable;
}

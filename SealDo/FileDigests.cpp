/*
 * Reuses file digests through a thread-local pointer that the constructor sets and the destructor
 * puts back. Nested objects must therefore end in reverse order, on their own thread.
 */
#include "FileDigests.h"

#include "SealDo.h"

#include <QDateTime>
#include <QFileInfo>

namespace {
thread_local FileDigests *t_current = nullptr;
}

FileDigests::FileDigests()
    : m_previous(t_current)
{
    t_current = this;
}

FileDigests::~FileDigests()
{
    t_current = m_previous;
}

FileDigests *FileDigests::current()
{
    return t_current;
}

QByteArray FileDigests::digest(const QString &path, int selector)
{
    // Taken before the content is read, so a file rewritten meanwhile mismatches at the next call.
    const QFileInfo info(path);
    const qint64 size = info.size();
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    Entry &entry = m_entries[qMakePair(path, selector)];
    if (entry.digest.isEmpty() || entry.size != size || entry.modified != modified) {
        entry.digest = SealDo::DigestFileNow(path, selector);
        entry.size = size;
        entry.modified = modified;
    }
    return entry.digest;
}

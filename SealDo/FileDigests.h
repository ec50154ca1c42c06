#ifndef FILEDIGESTS_H
#define FILEDIGESTS_H

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>
#include <QtGlobal>

// The file digests of one load: while an object lives, SealDo::DigestFile on its thread digests
// each file once per digest method and answers again from memory as long as the file keeps its
// size and modification time. The seals of a package cover the same files, so checking fifty
// seals reads the package once. Made and dropped with the load, on the thread that checks.
class FileDigests
{
    Q_DISABLE_COPY(FileDigests)
public:
    // Becomes the thread's digest cache until it is destroyed.
    FileDigests();
    ~FileDigests();

    // The thread's live cache, or null.
    static FileDigests *current();

    // The Base64 digest as SealDo::DigestFile gives it, from memory when the file is unchanged.
    QByteArray digest(const QString &path, int selector);

private:
    struct Entry
    {
        qint64 size = -1;
        qint64 modified = 0;
        QByteArray digest;
    };

    QHash<QPair<QString, int>, Entry> m_entries;
    FileDigests *m_previous; // the cache this one stands in for while it lives
};

#endif

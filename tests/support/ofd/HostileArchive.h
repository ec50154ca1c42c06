#ifndef HOSTILEARCHIVE_H
#define HOSTILEARCHIVE_H

#include "ZipFixture.h"

#include <QMap>

// Archives made to break an unpacker: names that lead out of the target folder, links, bombs
// and files that are no complete zip at all.
class HostileArchive
{
public:
    HostileArchive() = delete;

    // "../evil.txt", "/abs/evil.txt", "a\..\..\evil.txt", a link "Doc_0/lnk" to `outside` followed
    // by "Doc_0/lnk/x", a name of 300 ".." components, and a valid OFD.xml.
    static QVector<ZipFixture::Entry> traversalEntries(const QString &outside);
    // A well-formed zip bomb: `entries` entries that each inflate to `entryBytes` zero bytes.
    static bool zipBomb(const QString &zipPath, int entries, qint64 entryBytes);
    // Files that hold no package, by kind: empty, not a zip, a truncated sample package, a lone zip
    // header, an archive without entries.
    static QMap<QString, QByteArray> brokenFiles();
};

#endif

#ifndef PACKAGEFILE_H
#define PACKAGEFILE_H

#include <QString>

#include <functional>

class QDomDocument;
class QXmlStreamWriter;

// Reads and writes whole package files. Every write goes to a temporary file that replaces the
// target only once it is complete, so a failed write leaves the old file as it was.
class PackageFile
{
public:
    PackageFile() = delete;

    // The namespace URI on the root element of every written package file.
    static QString nameSpace();

    static bool loadDom(const QString &path, QDomDocument &document);
    // Indented by 4, in the encoding the document's declaration names.
    static bool saveDom(const QString &path, const QDomDocument &document);
    // A new file: declaration, the root element `root` with xmlns:ofd, what `writeBody` adds, 4-space indents.
    static bool saveXml(const QString &path, const QString &root, const std::function<void(QXmlStreamWriter &)> &writeBody);
    // Copies `from` over `to`; a file copied onto itself is already in place.
    static bool copy(const QString &from, const QString &to);
    // Makes the folder part of `path` (up to its last "/") with all missing parents.
    static bool makeFolderFor(const QString &path);
};

#endif

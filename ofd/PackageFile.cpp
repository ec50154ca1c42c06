/*
 * Loads and saves the files of an unpacked package: XML as a DOM tree or a stream, other files as
 * raw bytes. Each write goes to a QSaveFile, which leaves the old target alone until commit, so an
 * early return drops the partial output. QSaveFile creates no folders, so makeFolderFor has to run
 * first for a new folder.
 */
#include "PackageFile.h"

#include "OfdLog.h"
#include "PackagePath.h"
#include "PackageXml.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <QXmlStreamWriter>

namespace {
bool openForWriting(QSaveFile &file)
{
    if (file.open(QIODevice::WriteOnly))
        return true;
    qCWarning(lcOfd).noquote() << "can't open or write file" << file.fileName();
    return false;
}
}

QString PackageFile::nameSpace()
{
    return QStringLiteral("http://www.ofdspec.org/2016");
}

bool PackageFile::loadDom(const QString &path, QDomDocument &document)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && PackageXml::load(file.readAll(), document);
}

bool PackageFile::saveDom(const QString &path, const QDomDocument &document)
{
    QSaveFile file(path);
    if (!openForWriting(file))
        return false;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    document.save(stream, 4, QDomNode::EncodingFromDocument);
    // Pushes buffered text into the file, so that the status covers it and commit keeps the tail.
    stream.flush();
    return stream.status() == QTextStream::Ok && file.commit();
}

bool PackageFile::saveXml(const QString &path, const QString &root,
                          const std::function<void(QXmlStreamWriter &)> &writeBody)
{
    QSaveFile file(path);
    if (!openForWriting(file))
        return false;
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    xml.writeStartElement(root);
    xml.writeAttribute(QStringLiteral("xmlns:ofd"), nameSpace());
    writeBody(xml);
    xml.writeEndElement();
    xml.writeEndDocument();
    return !xml.hasError() && file.commit();
}

bool PackageFile::copy(const QString &from, const QString &to)
{
    // Copying a file onto itself needs no work, but still fails when no such file exists.
    if (PackagePath::cleaned(from) == PackagePath::cleaned(to))
        return QFileInfo(from).isFile();
    QFile source(from);
    if (!QFileInfo(from).isFile() || !source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile target(to);
    if (!openForWriting(target))
        return false;
    QByteArray chunk;
    // Reads 1 MiB at a time; an empty chunk means either the end or a read error, told apart below
    // before the commit.
    while (!(chunk = source.read(1 << 20)).isEmpty()) {
        if (target.write(chunk) != chunk.size())
            return false;
    }
    return source.error() == QFile::NoError && target.commit();
}

bool PackageFile::makeFolderFor(const QString &path)
{
    // Keeps the text through the last slash: "a/b/c.xml" gives "a/b/".
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    qCDebug(lcOfd).noquote() << folder;
    if (QDir().mkpath(folder))
        return true;
    qCWarning(lcOfd).noquote() << "can't mkPath:" << path;
    return false;
}

#include "OFDWriter.h"

#include "CT_Provider.h"
#include "CT_Reference.h"
#include "CT_Seal.h"
#include "CT_Signature.h"
#include "CT_SignedInfo.h"
#include "CT_StampAnnot.h"
#include "PackagePath.h"
#include "PackageXml.h"
#include "References.h"
#include "Signature.h"
#include "Signatures.h"

#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>
#include <QXmlStreamWriter>

#include <functional>

namespace {
const QString kNamespace = QStringLiteral("http://www.ofdspec.org/2016");

QString entryLocation(int index)
{
    return QStringLiteral("Sign_%1/Signature.xml").arg(index);
}

// Folders made for a write; removed again, innermost first, unless the write succeeded.
struct NewFolders
{
    ~NewFolders()
    {
        for (auto it = made.crbegin(); !kept && it != made.crend(); ++it)
            QDir().rmdir(*it);
    }

    bool make(const QString &folder)
    {
        const QString target = QDir::cleanPath(folder);
        QStringList missing;
        for (QString f = target; !QFileInfo::exists(f); f = QFileInfo(f).path())
            missing.prepend(f);
        for (const QString &f : qAsConst(missing)) {
            if (!QDir().mkdir(f)) {
                qWarning().noquote() << "can't mkPath:" << f;
                return false;
            }
            made << f;
        }
        return QFileInfo(target).isDir();
    }

    QStringList made;
    bool kept = false;
};

bool loadDocument(const QString &path, QDomDocument &document)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && PackageXml::load(file.readAll(), document);
}

// Replaces the file only when the whole new text was written.
bool saveDocument(const QString &path, const QDomDocument &document)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "can't open or write file" << path;
        return false;
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    document.save(stream, 4, QDomNode::EncodingFromDocument);
    stream.flush();
    return stream.status() == QTextStream::Ok && file.commit();
}

bool saveStream(const QString &path, const std::function<void(QXmlStreamWriter &)> &writeRoot)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "can't open or write file" << path;
        return false;
    }
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    writeRoot(xml);
    xml.writeEndDocument();
    return !xml.hasError() && file.commit();
}

void writeRootStart(QXmlStreamWriter &xml, const QString &name)
{
    xml.writeStartElement(name);
    xml.writeAttribute(QStringLiteral("xmlns:ofd"), kNamespace);
}

// The folder in front of the first "/" of the document's path; a ".." would leave the package.
QString documentFolder(const QString &docRoot)
{
    const int slash = docRoot.indexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : docRoot.left(slash);
    return folder == QLatin1String("..") ? QString() : folder;
}

// The DocBody's signature list element, made when missing, so that there is never a second one.
QDomElement listElement(QDomDocument &document, QDomElement &body)
{
    QDomElement list = body.firstChildElement(QStringLiteral("ofd:Signatures"));
    if (list.isNull())
        list = body.appendChild(document.createElement(QStringLiteral("ofd:Signatures"))).toElement();
    while (list.hasChildNodes())
        list.removeChild(list.firstChild());
    return list;
}

QString boxText(const ST_Box &box)
{
    QStringList numbers;
    for (const double value : {box.x, box.y, box.width, box.height})
        numbers << QString::number(value, 'g', 6);
    return numbers.join(QLatin1Char(' '));
}

CT_SignedInfo *newestSignedInfo(const Signatures *signatures)
{
    if (!signatures || signatures->SignatureEntries->isEmpty())
        return nullptr;
    const CT_Signature *entry = signatures->SignatureEntries->last();
    if (!entry || !entry->SignatureList || entry->SignatureList->isEmpty())
        return nullptr;
    const Signature *signature = entry->SignatureList->last();
    return signature ? signature->SignedInfo : nullptr;
}

void writeStampAnnot(QXmlStreamWriter &xml, const CT_StampAnnot *stamp)
{
    xml.writeEmptyElement(QStringLiteral("ofd:StampAnnot"));
    xml.writeAttribute(QStringLiteral("PageRef"), QString::number(stamp->PageRef.id));
    xml.writeAttribute(QStringLiteral("ID"), QString::number(stamp->ID.id));
    if (stamp->Boundary.isNull)
        qWarning() << "StampAnnot类型数据缺少必要的属性Boundary";
    else
        xml.writeAttribute(QStringLiteral("Boundary"), boxText(stamp->Boundary));
}

// Parts the signed information lacks are left out.
void writeSignedInfo(QXmlStreamWriter &xml, CT_SignedInfo *info, const QStringList &refs)
{
    xml.writeStartElement(QStringLiteral("ofd:SignedInfo"));
    if (const CT_Provider *provider = info->Provider) {
        xml.writeEmptyElement(QStringLiteral("ofd:Provider"));
        xml.writeAttribute(QStringLiteral("ProviderName"), provider->ProviderName);
        xml.writeAttribute(QStringLiteral("Company"), provider->Company);
        xml.writeAttribute(QStringLiteral("Version"), provider->Version);
    }
    xml.writeTextElement(QStringLiteral("ofd:SignatureMethod"), info->SignatureMethod);
    xml.writeTextElement(QStringLiteral("ofd:SignatureDateTime"), info->getSignatureDateTime());
    if (const References *references = info->References) {
        xml.writeStartElement(QStringLiteral("ofd:References"));
        xml.writeAttribute(QStringLiteral("CheckMethod"), references->CheckMethod);
        for (int i = 0; i < refs.size(); ++i) {
            xml.writeStartElement(QStringLiteral("ofd:Reference"));
            xml.writeAttribute(QStringLiteral("FileRef"), refs[i]);
            xml.writeTextElement(QStringLiteral("ofd:CheckValue"), references->ReferenceList->at(i)->CheckValue);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    if (info->StampAnnot)
        writeStampAnnot(xml, info->StampAnnot);
    if (info->Seal) {
        xml.writeStartElement(QStringLiteral("ofd:Seal"));
        xml.writeTextElement(QStringLiteral("ofd:BaseLoc"), info->Seal->BaseLoc.absolutePath);
        xml.writeEndElement();
    }
    xml.writeEndElement();
}
}

OFDWriter::OFDWriter(Signatures *signatures, const QString &folder)
    : signatures(signatures), signPath(folder), packageRoot(PackagePath::findRoot(folder))
{
}

QString OFDWriter::GetSignPath() const
{
    return signPath;
}

bool OFDWriter::UpdataOFDXMLForSign()
{
    const QString path = insidePackage(signPath + QStringLiteral("OFD.xml"));
    QDomDocument document;
    if (path.isEmpty() || !loadDocument(path, document))
        return false;
    QDomElement body =
        document.firstChildElement(QStringLiteral("ofd:OFD")).firstChildElement(QStringLiteral("ofd:DocBody"));
    if (body.isNull())
        return false;
    const QString folder = documentFolder(body.firstChildElement(QStringLiteral("ofd:DocRoot")).text());
    listElement(document, body).appendChild(document.createTextNode(folder + QStringLiteral("/Signs/Signatures.xml")));
    if (!saveDocument(path, document))
        return false;
    signPath += folder;
    return true;
}

bool OFDWriter::CreateSignatureXML()
{
    qDebug() << "writeDocument";
    const QString folder = insidePackage(signsFolder());
    NewFolders folders;
    if (folder.isEmpty() || !folders.make(folder))
        return false;
    folders.kept = saveStream(folder + QStringLiteral("/Signatures.xml"), [](QXmlStreamWriter &xml) {
        writeRootStart(xml, QStringLiteral("ofd:Signatures"));
        xml.writeTextElement(QStringLiteral("ofd:MaxSignId"), QStringLiteral("14"));
        xml.writeEmptyElement(QStringLiteral("ofd:Signature"));
        xml.writeAttribute(QStringLiteral("ID"), QStringLiteral("1"));
        xml.writeAttribute(QStringLiteral("Type"), QStringLiteral("Seal"));
        xml.writeAttribute(QStringLiteral("BaseLoc"), entryLocation(0));
        xml.writeEndElement();
    });
    return folders.kept;
}

// The new entry is numbered after the model's last one; a list without entries gets the first seal's entry.
bool OFDWriter::UpdataSignaturesXML()
{
    const QString path = insidePackage(signsFolder() + QStringLiteral("/Signatures.xml"));
    QDomDocument document;
    if (!signatures || path.isEmpty() || !loadDocument(path, document))
        return false;
    QDomElement list = document.firstChildElement(QStringLiteral("ofd:Signatures"));
    const QVector<CT_Signature *> &entries = *signatures->SignatureEntries;
    const CT_Signature *last = entries.isEmpty() ? nullptr : entries.last();
    if (list.isNull() || (!entries.isEmpty() && !last))
        return false;
    QDomElement entry = document.createElement(QStringLiteral("ofd:Signature"));
    entry.setAttribute(QStringLiteral("ID"), QString::number(last ? last->ID.id + 1 : 1));
    entry.setAttribute(QStringLiteral("Type"), QStringLiteral("Seal"));
    entry.setAttribute(QStringLiteral("BaseLoc"), entryLocation(entries.size()));
    list.appendChild(entry);
    return saveDocument(path, document);
}

bool OFDWriter::CreateSignsXML(int n)
{
    qDebug() << "writeDocument";
    CT_SignedInfo *info = newestSignedInfo(signatures);
    const QString folder = insidePackage(signsFolder() + QStringLiteral("/Sign_%1").arg(n));
    QStringList refs;
    NewFolders folders;
    if (n < 0 || !info || folder.isEmpty() || !fileRefs(info, refs) || !folders.make(folder))
        return false;
    folders.kept = saveStream(folder + QStringLiteral("/Signature.xml"), [&](QXmlStreamWriter &xml) {
        writeRootStart(xml, QStringLiteral("ofd:Signature"));
        writeSignedInfo(xml, info, refs);
        xml.writeTextElement(QStringLiteral("ofd:SignedValue"), QStringLiteral("SignedValue.dat"));
        xml.writeEndElement();
    });
    return folders.kept;
}

QString OFDWriter::signsFolder() const
{
    return signPath + QStringLiteral("/Signs");
}

QString OFDWriter::insidePackage(const QString &path) const
{
    if (PackagePath::contains(packageRoot, path))
        return path;
    qWarning().noquote() << "Refusing to write outside a package:" << path;
    return QString();
}

// Each file is named from the package root, so that no path of this machine enters a signed file.
bool OFDWriter::fileRefs(const CT_SignedInfo *info, QStringList &refs) const
{
    if (!info->References)
        return true;
    for (const CT_Reference *reference : qAsConst(*info->References->ReferenceList)) {
        const QString path = reference ? reference->FileRef.absolutePath : QString();
        const QString ref = PackagePath::rootRelative(packageRoot, path);
        if (ref.isEmpty()) {
            qWarning().noquote() << "A signed file lies outside the package:" << path;
            return false;
        }
        refs << ref;
    }
    return true;
}

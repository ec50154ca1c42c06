/*
 * Writes the files of an unpacked OFD package in one of two modes, chosen by the constructor.
 * Given signatures, it adds signature files to an existing package: UpdataOFDXMLForSign has to
 * come first, because it extends `signPath` by the document folder under which the other signing
 * methods work. Given a model, writeOFD writes the whole package and updateOFD adds to existing
 * files; both walk from OFD.xml to documents, pages and resources, with `currentLoc` naming the
 * file at hand. Locations are confined to the package folder. In model mode a failure below the
 * root clears `complete`, the rest is still attempted, and the flag is the final answer.
 */
#include "OFDWriter.h"

#include "CT_CommonData.h"
#include "CT_Font.h"
#include "CT_MultiMedia.h"
#include "CT_Provider.h"
#include "CT_Reference.h"
#include "CT_Seal.h"
#include "CT_Signature.h"
#include "CT_SignedInfo.h"
#include "CT_StampAnnot.h"
#include "DocBody.h"
#include "Document.h"
#include "OFD.h"
#include "OFDAttributes.h"
#include "OFDContentWriter.h"
#include "OfdLog.h"
#include "OFDUpdater.h"
#include "PackageFile.h"
#include "PackagePath.h"
#include "Page.h"
#include "Pages.h"
#include "References.h"
#include "Res.h"
#include "Signature.h"
#include "Signatures.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QStringList>
#include <QXmlStreamWriter>

namespace {
// The names the written signature files give the seal and the signature value, next to them.
const QString kSealFile = QStringLiteral("Seal.esl");
const QString kSignedValue = QStringLiteral("SignedValue.dat");

// The location is relative to the folder of the signature list. Index 0 gives
// "Sign_0/Signature.xml", the file CreateSignsXML(0) writes, so the number passed there must be
// the index used for the list entry.
QString entryLocation(int index)
{
    return QStringLiteral("Sign_%1/Signature.xml").arg(index);
}

// Folders made for a write; removed again, innermost first, unless the write succeeded.
struct NewFolders
{
    // rmdir takes away only empty folders, so one that holds a file by now stays. Going backwards
    // matters for that reason: "Signs" cannot go before "Signs/Sign_0".
    ~NewFolders()
    {
        for (auto it = made.crbegin(); !kept && it != made.crend(); ++it)
            QDir().rmdir(*it);
    }

    // Makes the folder and remembers each level it had to create. For "/p/Doc_0/Signs/Sign_0" with
    // "/p/Doc_0" present, the walk upwards collects "/p/Doc_0/Signs" and then the full path,
    // outermost first, so that every parent exists before its child is made.
    bool make(const QString &folder)
    {
        const QString target = QDir::cleanPath(folder);
        QStringList missing;
        for (QString f = target; !QFileInfo::exists(f); f = QFileInfo(f).path())
            missing.prepend(f);
        for (const QString &f : qAsConst(missing)) {
            if (!QDir().mkdir(f)) {
                qCWarning(lcOfd).noquote() << "can't mkPath:" << f;
                return false;
            }
            // Recorded only after it was really made, so the destructor never touches a folder
            // that was there before.
            made << f;
        }
        // The existence test above also accepts a plain file of that name; this refuses it.
        return QFileInfo(target).isDir();
    }

    QStringList made;
    // False from the start, so an early return or a failed save undoes the folders without further
    // code.
    bool kept = false;
};

// The folder in front of the first "/" of the document's path; a ".." would leave the package.
QString documentFolder(const QString &docRoot)
{
    // "Doc_0/Document.xml" gives "Doc_0"; "Document.xml" has no slash and gives an empty folder,
    // the package root itself.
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
    // An existing list element is emptied because the caller appends the new location as text,
    // which would otherwise be joined to the old one.
    while (list.hasChildNodes())
        list.removeChild(list.firstChild());
    return list;
}

// Takes the last signature of the last entry, which is the one being added. Each missing step
// gives null, which CreateSignsXML treats as a refusal; the result still belongs to the model.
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
    // An empty element accepts attributes only until the next thing is written, so they have to
    // follow directly.
    xml.writeEmptyElement(QStringLiteral("ofd:StampAnnot"));
    xml.writeAttribute(QStringLiteral("PageRef"), QString::number(stamp->PageRef.id));
    xml.writeAttribute(QStringLiteral("ID"), QString::number(stamp->ID.id));
    if (stamp->Boundary.isNull)
        qCWarning(lcOfd) << "StampAnnot类型数据缺少必要的属性Boundary";
    else
        xml.writeAttribute(QStringLiteral("Boundary"), boxText(stamp->Boundary));
}

// Parts the signed information lacks are left out; `sealText` names the seal file.
void writeSignedInfo(QXmlStreamWriter &xml, CT_SignedInfo *info, const QStringList &refs, const QString &sealText)
{
    xml.writeStartElement(QStringLiteral("ofd:SignedInfo"));
    if (const CT_Provider *provider = info->Provider) {
        xml.writeEmptyElement(QStringLiteral("ofd:Provider"));
        xml.writeAttribute(QStringLiteral("ProviderName"), provider->ProviderName);
        xml.writeAttribute(QStringLiteral("Company"), provider->Company);
        xml.writeAttribute(QStringLiteral("Version"), provider->Version);
    }
    // The test is for a null string: a method that is set but empty is still written, as an empty
    // element.
    if (!info->SignatureMethod.isNull())
        xml.writeTextElement(QStringLiteral("ofd:SignatureMethod"), info->SignatureMethod);
    if (!info->SignatureDateTime.isNull())
        xml.writeTextElement(QStringLiteral("ofd:SignatureDateTime"), info->getSignatureDateTime());
    if (const References *references = info->References) {
        xml.writeStartElement(QStringLiteral("ofd:References"));
        xml.writeAttribute(QStringLiteral("CheckMethod"), references->CheckMethod);
        // `refs` must run parallel to ReferenceList, because the file name comes from one and the
        // check value from the other by the same index. fileRefs and packageFileRefs keep to this
        // by adding one name per reference in order or failing altogether.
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
    // The element depends on the model having a seal, the same condition under which
    // writeSignature copies the seal file.
    if (info->Seal) {
        xml.writeStartElement(QStringLiteral("ofd:Seal"));
        xml.writeTextElement(QStringLiteral("ofd:BaseLoc"), sealText);
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

// Only the name of the value file is written here. writeSignature copies the file itself, while
// CreateSignsXML leaves it to its caller.
void writeSignedValue(QXmlStreamWriter &xml)
{
    xml.writeTextElement(QStringLiteral("ofd:SignedValue"), kSignedValue);
}
}

// The package root is found once from the starting folder and stays fixed while `signPath` grows.
// Without a model, writeOFD and updateOFD answer false.
OFDWriter::OFDWriter(Signatures *signatures, const QString &folder)
    : signatures(signatures),
      signPath(folder),
      packageRoot(PackagePath::findRoot(folder)),
      ofdModel(nullptr),
      complete(true)
{
}

// `folder` must end with a separator because the file name is simply appended: "/out/" gives
// "/out/OFD.xml".
OFDWriter::OFDWriter(OFD *ofdModel, const QString &folder)
    : signatures(nullptr),
      ofdModel(ofdModel),
      currentLoc(QStringLiteral("OFD"), folder + QStringLiteral("OFD.xml")),
      outputRoot(folder.isEmpty() ? QString() : PackagePath::cleaned(folder)),
      complete(true)
{
    // Files to copy come from the folder the model was read from: a root path of "/in/pkg/OFD.xml"
    // gives "/in/pkg". A model without an absolute root path takes them from the output folder.
    const QString modelRoot = ofdModel ? ofdModel->RootPath.absolutePath : QString();
    setSourcePath(QDir::isAbsolutePath(modelRoot) ? QFileInfo(modelRoot).path() : folder);
}

// Before UpdataOFDXMLForSign succeeds this is the folder given to the constructor; afterwards it
// includes the document folder.
QString OFDWriter::GetSignPath() const
{
    return signPath;
}

// Enters the signature list in the first DocBody of OFD.xml and moves `signPath` into that
// document's folder. It may succeed only once per writer, since it looks for OFD.xml directly
// behind `signPath`.
bool OFDWriter::UpdataOFDXMLForSign()
{
    const QString path = insidePackage(signPath + QStringLiteral("OFD.xml"));
    QDomDocument document;
    if (path.isEmpty() || !PackageFile::loadDom(path, document))
        return false;
    // Looking for a child of a null element gives null again, so the one test below covers a
    // missing root as well as a missing body.
    QDomElement body =
        document.firstChildElement(QStringLiteral("ofd:OFD")).firstChildElement(QStringLiteral("ofd:DocBody"));
    if (body.isNull())
        return false;
    const QString folder = documentFolder(body.firstChildElement(QStringLiteral("ofd:DocRoot")).text());
    // For a document in "Doc_0" the text becomes "Doc_0/Signs/Signatures.xml", named from the
    // folder of OFD.xml.
    listElement(document, body).appendChild(document.createTextNode(folder + QStringLiteral("/Signs/Signatures.xml")));
    if (!PackageFile::saveDom(path, document))
        return false;
    // Extended only after the save, so a failed call leaves the path as it was and can be
    // repeated. "/p/" and "Doc_0" give "/p/Doc_0".
    signPath += folder;
    return true;
}

// Writes a list that holds just the first seal's entry, under the folder UpdataOFDXMLForSign has
// prepared; a further seal goes through UpdataSignaturesXML.
bool OFDWriter::CreateSignatureXML()
{
    const QString folder = insidePackage(signsFolder());
    NewFolders folders;
    if (folder.isEmpty() || !folders.make(folder))
        return false;
    // The result of the save decides whether the folders stay: when it is false, the destructor
    // removes the ones made here on return.
    folders.kept = PackageFile::saveXml(folder + QStringLiteral("/Signatures.xml"), QStringLiteral("ofd:Signatures"),
                                        [](QXmlStreamWriter &xml) {
        xml.writeTextElement(QStringLiteral("ofd:MaxSignId"), QStringLiteral("14"));
        xml.writeEmptyElement(QStringLiteral("ofd:Signature"));
        xml.writeAttribute(QStringLiteral("ID"), QStringLiteral("1"));
        xml.writeAttribute(QStringLiteral("Type"), QStringLiteral("Seal"));
        xml.writeAttribute(QStringLiteral("BaseLoc"), entryLocation(0));
    });
    return folders.kept;
}

// The new entry is numbered after the model's last one; a list without entries gets the first seal's entry.
bool OFDWriter::UpdataSignaturesXML()
{
    const QString path = insidePackage(signsFolder() + QStringLiteral("/Signatures.xml"));
    QDomDocument document;
    if (!signatures || path.isEmpty() || !PackageFile::loadDom(path, document))
        return false;
    QDomElement list = document.firstChildElement(QStringLiteral("ofd:Signatures"));
    const QVector<CT_Signature *> &entries = *signatures->SignatureEntries;
    const CT_Signature *last = entries.isEmpty() ? nullptr : entries.last();
    // A null last entry has no ID to count on from, so the list is refused and the file is left
    // alone.
    if (list.isNull() || (!entries.isEmpty() && !last))
        return false;
    QDomElement entry = document.createElement(QStringLiteral("ofd:Signature"));
    // ID and location are counted separately: with three entries of which the last has ID 7, the
    // new one gets ID 8 and "Sign_3/Signature.xml". The first entry of an empty list gets ID 1 and
    // "Sign_0". The model is not changed, so a repeated call would give the same numbers.
    entry.setAttribute(QStringLiteral("ID"), QString::number(last ? last->ID.id + 1 : 1));
    entry.setAttribute(QStringLiteral("Type"), QStringLiteral("Seal"));
    entry.setAttribute(QStringLiteral("BaseLoc"), entryLocation(entries.size()));
    list.appendChild(entry);
    return PackageFile::saveDom(path, document);
}

// Writes the newest signature of the model to "Sign_n" below the signature list, creating the
// folder when needed.
bool OFDWriter::CreateSignsXML(int n)
{
    CT_SignedInfo *info = newestSignedInfo(signatures);
    const QString folder = insidePackage(signsFolder() + QStringLiteral("/Sign_%1").arg(n));
    QStringList refs;
    NewFolders folders;
    // The order of the tests matters: folders are made last, so a call refused for its number, its
    // signature or its references leaves no trace on disk.
    if (n < 0 || !info || folder.isEmpty() || !fileRefs(info, refs) || !folders.make(folder))
        return false;
    folders.kept = PackageFile::saveXml(folder + QStringLiteral("/Signature.xml"), QStringLiteral("ofd:Signature"),
                                        [&](QXmlStreamWriter &xml) {
                                            writeSignedInfo(xml, info, refs, info->Seal ? info->Seal->BaseLoc.absolutePath : QString());
                                            writeSignedValue(xml);
                                        });
    return folders.kept;
}

// Depends on `signPath` already including the document folder, hence the call order of the signing
// methods.
QString OFDWriter::signsFolder() const
{
    return signPath + QStringLiteral("/Signs");
}

// Hands the path back unchanged or answers an empty string, which the callers must test before
// they open or create anything.
QString OFDWriter::insidePackage(const QString &path) const
{
    if (PackagePath::contains(packageRoot, path))
        return path;
    qCWarning(lcOfd).noquote() << "Refusing to write outside a package:" << path;
    return QString();
}

// Each file is named from the package root, so that no path of this machine enters a signed file.
bool OFDWriter::fileRefs(const CT_SignedInfo *info, QStringList &refs) const
{
    // No references is a valid case: `refs` stays empty and writeSignedInfo leaves the element
    // out.
    if (!info->References)
        return true;
    for (const CT_Reference *reference : qAsConst(*info->References->ReferenceList)) {
        const QString path = reference ? reference->FileRef.absolutePath : QString();
        const QString ref = PackagePath::rootRelative(packageRoot, path);
        // One reference that cannot be named stops the whole file; skipping it would shift the
        // later names against their check values.
        if (ref.isEmpty()) {
            qCWarning(lcOfd).noquote() << "A signed file lies outside the package:" << path;
            return false;
        }
        refs << ref;
    }
    return true;
}

void OFDWriter::setSourcePath(const QString &folder)
{
    // copyIn accepts a file only from under this folder, and packageFileRefs tries it first when
    // naming a reference.
    sourcePath = folder.isEmpty() ? QString() : PackagePath::cleaned(folder);
}

// Writes OFD.xml first and then each document with its pages, resources and signatures. Only a
// missing model or an unusable root location ends the work at once.
bool OFDWriter::writeOFD()
{
    if (!ofdModel)
        return false;
    // Set anew for each run, so failures of an earlier one do not count.
    complete = true;
    // enter moves `currentLoc` to each file written, so the root is kept aside: every DocRoot and
    // signature list is resolved against OFD.xml and not against the file written last.
    const ST_Loc root = currentLoc;
    if (!PackagePath::contains(outputRoot, root.absolutePath) || !PackageFile::makeFolderFor(root.absolutePath))
        return false;
    writeOFDFile();
    for (int m = 0; m < ofdModel->DocBodys->size(); ++m) {
        const DocBody *body = ofdModel->DocBodys->at(m);
        // value() answers null past the end, so a Documents list shorter than DocBodys is allowed;
        // the same holds for the signature lists below.
        Document *document = ofdModel->Documents->value(m);
        // Such a body is passed over, signatures included, without counting as a failure.
        if (!body || !document || body->DocRoot.absolutePath.isEmpty())
            continue;
        if (enter(QStringLiteral("Document"), body->DocRoot.relativePath, root.absolutePath)) {
            qCDebug(lcOfd) << " current Path" << body->DocRoot.relativePath;
            writeDocument(document);
        }
        Signatures *list = ofdModel->SignatureLists->value(m);
        if (list && !body->Signatures.relativePath.isEmpty()
            && enter(QStringLiteral("Signatures"), body->Signatures.relativePath, root.absolutePath))
            writeSignatures(list);
    }
    // Put back so that another run starts from OFD.xml again.
    currentLoc = root;
    return complete;
}

// Adds the model's new objects to the files of each document; OFD.xml and the signatures are not
// touched. It uses locate instead of enter, as no folder has to be made for a document file that
// should exist, and an empty DocRoot counts as a failure because locate refuses it.
bool OFDWriter::updateOFD()
{
    if (!ofdModel)
        return false;
    complete = true;
    const ST_Loc root = currentLoc;
    // One updater serves all files, since each of its operations loads its own file anew.
    OFDUpdater updater;
    for (int m = 0; m < ofdModel->DocBodys->size(); ++m) {
        const DocBody *body = ofdModel->DocBodys->at(m);
        Document *document = ofdModel->Documents->value(m);
        if (!body || !document
            || !locate(QStringLiteral("Document"), body->DocRoot.relativePath, root.absolutePath))
            continue;
        qCDebug(lcOfd) << " current Path" << body->DocRoot.relativePath;
        updateDocument(document, updater);
    }
    currentLoc = root;
    return complete;
}

// The document's signature list is named after its DocRoot, so that reading the package finds it.
void OFDWriter::writeOFDFile()
{
    // The compound assignment always evaluates the save, so a file is still written after an
    // earlier failure, and a later success cannot hide that failure.
    complete &= PackageFile::saveXml(currentLoc.absolutePath, QStringLiteral("ofd:OFD"), [this](QXmlStreamWriter &xml) {
        xml.writeAttributes(getAttributes(ofdModel));
        qCDebug(lcOfd) << "DocBodys size: " << ofdModel->DocBodys->size();
        for (int m = 0; m < ofdModel->DocBodys->size(); ++m) {
            const DocBody *body = ofdModel->DocBodys->at(m);
            if (!body)
                continue;
            xml.writeStartElement(QStringLiteral("ofd:DocBody"));
            if (body->DocInfo)
                OFDContentWriter(xml).writeDocInfo(body->DocInfo);
            // The absolute path only shows whether a location is set; the file receives the
            // relative one, which keeps the package movable.
            if (!body->DocRoot.absolutePath.isEmpty()) {
                qCDebug(lcOfd) << "DocRoot :" << body->DocRoot.absolutePath;
                xml.writeTextElement(QStringLiteral("ofd:DocRoot"), body->DocRoot.relativePath);
            }
            // Named only when there is both a list and a location for it, which writeOFD also
            // demands before it writes the list file.
            if (ofdModel->SignatureLists->value(m) && !body->Signatures.relativePath.isEmpty())
                xml.writeTextElement(QStringLiteral("ofd:Signatures"), body->Signatures.relativePath);
            xml.writeEndElement();
        }
    });
}

void OFDWriter::writeDocument(Document *document)
{
    complete &= PackageFile::saveXml(currentLoc.absolutePath, QStringLiteral("ofd:Document"), [document](QXmlStreamWriter &xml) {
        // A missing part is logged and left out; it does not by itself make the write count as
        // failed.
        if (document->CommonData)
            OFDContentWriter(xml).writeCommonData(document->CommonData);
        else
            qCWarning(lcOfd) << "Document类型数据缺少必要的成员CommonData";
        if (document->Pages) {
            xml.writeStartElement(QStringLiteral("ofd:Pages"));
            for (const Page *page : qAsConst(*document->Pages->PageList)) {
                if (!page)
                    continue;
                xml.writeEmptyElement(QStringLiteral("ofd:Page"));
                OFDContentWriter(xml).writeBase(page);
                // This has to come while the empty element is still open for attributes, so
                // nothing but attributes may be written between it and the start of the element.
                xml.writeAttribute(QStringLiteral("BaseLoc"), page->BaseLoc.relativePath);
            }
            xml.writeEndElement();
        } else {
            qCWarning(lcOfd) << "Document类型数据缺少必要的成员Pages";
        }
        if (!document->CustomTags.absolutePath.isEmpty())
            xml.writeTextElement(QStringLiteral("ofd:CustomTags"), document->CustomTags.relativePath);
    });
    // Pages and resources are both named relative to the document file. Writing them moves
    // `currentLoc`, so it is set back after each group.
    const ST_Loc documentLoc = currentLoc;
    writePages(document);
    currentLoc = documentLoc;
    writeResources(document);
    currentLoc = documentLoc;
}

void OFDWriter::writePages(const Document *document)
{
    if (!document->Pages)
        return;
    // Taken before the loop because enter changes `currentLoc`; otherwise the second page would be
    // resolved against the first.
    const QString documentPath = currentLoc.absolutePath;
    for (const Page *page : qAsConst(*document->Pages->PageList)) {
        // A page whose location is refused is recorded by enter, and the remaining pages are still
        // written.
        if (page && enter(QStringLiteral("Page"), page->BaseLoc.relativePath, documentPath))
            writePage(page);
    }
}

// Resources pair with the common data's locations by index. A read package's public list also
// holds the resources of its DocumentRes files, after its own: those go back to the DocumentRes
// locations that no document resource takes.
void OFDWriter::writeResources(const Document *document)
{
    const ST_Loc documentLoc = currentLoc;
    const QVector<ST_Loc> none;
    const QVector<ST_Loc> &publicLocs = document->CommonData ? *document->CommonData->PublicRes : none;
    const QVector<ST_Loc> &documentLocs = document->CommonData ? *document->CommonData->DocumentRes : none;
    const int ownDocumentRes = document->DocumentResources->size();
    qCDebug(lcOfd) << "PublicRes size = " << document->PublicResources->size();
    for (int i = 0; i < document->PublicResources->size(); ++i) {
        const Res *res = document->PublicResources->at(i);
        // Position among the DocumentRes locations once the public ones are used up. With one
        // public location, two document locations and no document resource, public resources 0, 1
        // and 2 go to the public location and to document locations 0 and 1.
        const int spare = i - publicLocs.size();
        // With one document resource of its own, document location 0 is taken: public resource 1
        // has a spare of 0, which is below 1, and finds no place. That is recorded as a failure
        // instead of overwriting the other file.
        if (i < publicLocs.size())
            writeResAt(QStringLiteral("PublicRes"), publicLocs[i], res, documentLoc);
        else if (spare >= ownDocumentRes && spare < documentLocs.size())
            writeResAt(QStringLiteral("DocumentRes"), documentLocs[spare], res, documentLoc);
        else
            fail();
    }
    qCDebug(lcOfd) << "DocumentRes size " << ownDocumentRes;
    for (int i = 0; i < ownDocumentRes; ++i) {
        if (i < documentLocs.size())
            writeResAt(QStringLiteral("DocumentRes"), documentLocs[i], document->DocumentResources->at(i), documentLoc);
        else
            fail();
    }
}

void OFDWriter::writeResAt(const QString &title, const ST_Loc &location, const Res *res, const ST_Loc &documentLoc)
{
    // A null resource is passed over without a failure; a refused location is recorded by enter.
    // The document's location is passed in because `currentLoc` may still name the previous
    // resource file.
    if (!res || !enter(title, location.relativePath, documentLoc.absolutePath))
        return;
    qCDebug(lcOfd) << title << "loc:" << currentLoc.relativePath << "current path =" << currentLoc.absolutePath;
    writeRes(res);
    qCDebug(lcOfd) << "current res baseloc = " << res->BaseLoc.relativePath;
}

// Writes the resource file at `currentLoc`, which must be set beforehand, and then copies the font
// and media files it names.
void OFDWriter::writeRes(const Res *res)
{
    QString resFolder;
    if (!res->BaseLoc.absolutePath.isEmpty()) {
        // For "/out/Doc_0/PublicRes.xml" and a base location of "Res" this is "/out/Doc_0/Res/";
        // the final slash lets file names be appended directly.
        resFolder = folderOf(currentLoc) + res->BaseLoc.relativePath + QLatin1Char('/');
        qCDebug(lcOfd) << "Res " << resFolder;
        if (!PackagePath::contains(outputRoot, resFolder) || !QDir().mkpath(resFolder)) {
            qCWarning(lcOfd).noquote() << "A resource folder leaves the package folder or cannot be made:" << resFolder;
            // An empty folder switches off the media copies at the end, while the XML file is
            // still written. The copies are also left out when the resource has no base location,
            // but that is not a failure.
            resFolder.clear();
            fail();
        }
    } else {
        qCDebug(lcOfd) << "class Res lack the required attribute baseloc";
    }
    // The names are worked out once, in the order of MultiMedias, and serve both the XML and the
    // copies. The index therefore links each name to its source file, and the XML names exactly
    // the file that is made.
    QStringList media;
    for (const CT_MultiMedia *item : qAsConst(*res->MultiMedias))
        media << mediaFileText(res, item);
    complete &= PackageFile::saveXml(currentLoc.absolutePath, QStringLiteral("ofd:Res"), [&](QXmlStreamWriter &xml) {
        if (!res->BaseLoc.absolutePath.isEmpty())
            xml.writeAttribute(QStringLiteral("BaseLoc"), res->BaseLoc.relativePath);
        OFDContentWriter(xml).writeResourceLists(res, media);
    });
    for (const CT_Font *font : qAsConst(*res->Fonts)) {
        // A font without a file is only described in the XML.
        if (!font->FontFile.isEmpty())
            copyIn(res->BaseLoc.absolutePath + QLatin1Char('/') + font->FontFile,
                   folderOf(currentLoc) + QStringLiteral("Res/") + font->FontFile, "拷贝字体信息");
    }
    for (int i = 0; i < media.size() && !resFolder.isEmpty(); ++i)
        copyIn(res->MultiMedias->at(i)->MediaFile, resFolder + media[i], "拷贝多媒体信息");
}

void OFDWriter::writeSignatures(Signatures *list)
{
    complete &= PackageFile::saveXml(currentLoc.absolutePath, QStringLiteral("ofd:Signatures"), [list](QXmlStreamWriter &xml) {
        xml.writeTextElement(QStringLiteral("ofd:MaxSignId"),
                             list->MaxSignId.isNull ? QStringLiteral("200") : QString::number(list->MaxSignId.id));
        for (const CT_Signature *entry : qAsConst(*list->SignatureEntries)) {
            if (!entry)
                continue;
            xml.writeEmptyElement(QStringLiteral("ofd:Signature"));
            xml.writeAttribute(QStringLiteral("ID"), QString::number(entry->ID.id));
            xml.writeAttribute(QStringLiteral("Type"), entry->Type);
            xml.writeAttribute(QStringLiteral("BaseLoc"), entry->BaseLoc.relativePath);
        }
    });
    // Kept because each entry is resolved against the list file, while enter moves `currentLoc` to
    // the signature written last.
    const QString listPath = currentLoc.absolutePath;
    for (const CT_Signature *entry : qAsConst(*list->SignatureEntries)) {
        // An entry contributes the first signature of its own list; a null entry, a missing list
        // and an empty one all come out as null and write no file.
        Signature *signature = entry && entry->SignatureList ? entry->SignatureList->value(0) : nullptr;
        if (signature && enter(QStringLiteral("Signature"), entry->BaseLoc.relativePath, listPath))
            writeSignature(signature);
    }
}

// The seal and the signature value are copied to exactly the names the written file gives them.
void OFDWriter::writeSignature(Signature *signature)
{
    CT_SignedInfo *info = signature->SignedInfo;
    QStringList refs;
    // Checked before anything is written: when a reference cannot be named, neither the signature
    // file nor its seal and value are produced.
    if (info && !packageFileRefs(info, refs)) {
        fail();
        return;
    }
    complete &= PackageFile::saveXml(currentLoc.absolutePath, QStringLiteral("ofd:Signature"), [&](QXmlStreamWriter &xml) {
        // Without signed information the file still names its value.
        if (info)
            writeSignedInfo(xml, info, refs, kSealFile);
        writeSignedValue(xml);
    });
    const QString folder = folderOf(currentLoc);
    copyIn(signature->SignedValue.absolutePath, folder + kSignedValue, "拷贝签章签名信息");
    if (info && info->Seal)
        copyIn(info->Seal->BaseLoc.absolutePath, folder + kSealFile, "拷贝签章印章信息");
}

// Works on `currentLoc`, so the caller must have located the page; it serves full writes and also
// pages whose file an update does not find.
void OFDWriter::writePage(const Page *page)
{
    complete &= PackageFile::saveXml(currentLoc.absolutePath, QStringLiteral("ofd:Page"),
                                     [page](QXmlStreamWriter &xml) { OFDContentWriter(xml).writePage(page); });
}

void OFDWriter::updateDocument(Document *document, OFDUpdater &updater)
{
    // A single document resource with media needs a DocumentRes entry in the document file, which
    // is added first. If that fails, the document's pages and resources are left alone, so that no
    // media is added to a resource file the document does not name.
    const QVector<Res *> &ownRes = *document->DocumentResources;
    if (ownRes.size() == 1 && ownRes.first() && !ownRes.first()->MultiMedias->isEmpty()
        && !updater.addDocumentRes(currentLoc.absolutePath)) {
        fail();
        return;
    }
    const ST_Loc documentLoc = currentLoc;
    const QString documentPath = documentLoc.absolutePath;
    const QVector<Page *> pages = document->Pages ? *document->Pages->PageList : QVector<Page *>();
    for (const Page *page : pages) {
        // A page file that exists gets the new objects appended; one that does not is written
        // whole from the model.
        if (page && locate(QStringLiteral("Page"), page->BaseLoc.relativePath, documentPath))
            updateOrWrite([&](const QString &path) { return updater.updatePage(path, page); }, [&] { writePage(page); });
    }
    // The page loop has moved `currentLoc`, and updateResources takes it as the document's path.
    currentLoc = documentLoc;
    updateResources(document, updater);
}

// Every resource of a list goes into the file of the list's first location.
void OFDWriter::updateResources(const Document *document, OFDUpdater &updater)
{
    const QString documentPath = currentLoc.absolutePath;
    const CT_CommonData *common = document->CommonData;
    qCDebug(lcOfd) << "PublicRes size = " << document->PublicResources->size();
    for (const Res *res : qAsConst(*document->PublicResources)) {
        // Public resources can only be added to an existing file: a missing one makes updateRes
        // fail whenever there are fonts or media to add.
        if (res && locateFirst(QStringLiteral("PublicRes"), common ? common->PublicRes : nullptr, documentPath))
            complete &= updater.updateRes(currentLoc.absolutePath, res);
    }
    qCDebug(lcOfd) << "DocumentRes size " << document->DocumentResources->size();
    for (const Res *res : qAsConst(*document->DocumentResources)) {
        // The document resource file may be missing, for instance when its entry has just been
        // added. With two resources and no file, the first is written whole and, as the file then
        // exists, the second is appended to it.
        if (res && locateFirst(QStringLiteral("DocumentRes"), common ? common->DocumentRes : nullptr, documentPath))
            updateOrWrite([&](const QString &path) { return updater.updateRes(path, res); }, [&] { writeRes(res); });
    }
}

void OFDWriter::updateOrWrite(const std::function<bool(const QString &)> &update, const std::function<void()> &write)
{
    // At most one of the callbacks runs. `update` answers its success, which is merged here,
    // whereas `write` records its own result in `complete`.
    if (QFileInfo::exists(currentLoc.absolutePath))
        complete &= update(currentLoc.absolutePath);
    else if (PackageFile::makeFolderFor(currentLoc.absolutePath))
        write();
    else
        fail();
}

// A list without a location has nowhere to go: the updater must not read one that is not there.
bool OFDWriter::locateFirst(const QString &title, const QVector<ST_Loc> *locations, const QString &referringPath)
{
    if (!locations || locations->isEmpty()) {
        qCWarning(lcOfd).noquote() << "No location for the" << title << "resources";
        fail();
        return false;
    }
    // Only the first location is used, and the failure of locate is already recorded there.
    return locate(title, locations->first().relativePath, referringPath);
}

// Resolves a location against the file that names it and makes it the current file. On refusal
// `currentLoc` stays as it was, so callers must not write when the answer is false.
bool OFDWriter::locate(const QString &title, const QString &relativePath, const QString &referringPath)
{
    const ST_Loc loc(title, relativePath, referringPath);
    // The package folder itself is refused too: it lies inside the package by the containment test
    // but cannot be written as a file.
    if (relativePath.isEmpty() || !PackagePath::contains(outputRoot, loc.absolutePath)
        || PackagePath::cleaned(loc.absolutePath) == outputRoot) {
        qCWarning(lcOfd).noquote() << "A location is empty or leaves the package folder and is skipped:" << title
                             << relativePath;
        fail();
        return false;
    }
    currentLoc = loc;
    return true;
}

// The form of locate for files about to be written: it also makes their folder. When only that
// step fails, `currentLoc` has already moved.
bool OFDWriter::enter(const QString &title, const QString &relativePath, const QString &referringPath)
{
    if (!locate(title, relativePath, referringPath))
        return false;
    if (PackageFile::makeFolderFor(currentLoc.absolutePath))
        return true;
    fail();
    return false;
}

// Copies one file into the package and counts a refused or failed copy against the whole run.
void OFDWriter::copyIn(const QString &modelPath, const QString &target, const char *message)
{
    // A relative model path is not used as such; the source is the place under `sourcePath` that
    // corresponds to the target. With the roots "/in" and "/out", the target
    // "/out/Doc_0/Res/a.png" is taken from "/in/Doc_0/Res/a.png". An empty path stays empty and is
    // not replaced this way.
    const QString from = QDir::isAbsolutePath(modelPath) || modelPath.isEmpty()
                             ? modelPath
                             : sourcePath + PackagePath::rootRelative(outputRoot, target);
    qCDebug(lcOfd).noquote() << from << target;
    const bool inside = PackagePath::contains(sourcePath, from) && PackagePath::contains(outputRoot, target);
    if (!inside)
        qCWarning(lcOfd).noquote() << "A file to copy lies outside the source or the package folder and is skipped:" << from
                             << target;
    // The copy is attempted only when both ends passed the containment test.
    const bool copied = inside && PackageFile::copy(from, target);
    qCDebug(lcOfd).noquote() << QString::fromUtf8(message) << (copied ? "true" : "false");
    complete &= copied;
}

// A reference the model gives only as a full path is named from the package that holds it.
bool OFDWriter::packageFileRefs(const CT_SignedInfo *info, QStringList &refs) const
{
    if (!info->References)
        return true;
    for (const CT_Reference *reference : qAsConst(*info->References->ReferenceList)) {
        // A gap would put the names out of step with the check values, so the whole list is
        // refused.
        if (!reference)
            return false;
        const ST_Loc &loc = reference->FileRef;
        QString ref = loc.relativePath;
        // The text the model already has wins. Only a null one is derived, first from the source
        // folder and then from the output folder; an empty but non-null text is not replaced and
        // fails the test below.
        if (ref.isNull())
            ref = PackagePath::rootRelative(sourcePath, loc.absolutePath);
        if (ref.isNull())
            ref = PackagePath::rootRelative(outputRoot, loc.absolutePath);
        if (ref.isEmpty()) {
            qCWarning(lcOfd).noquote() << "A signed file lies outside the package:" << loc.absolutePath;
            return false;
        }
        refs << ref;
    }
    return true;
}

QString OFDWriter::folderOf(const ST_Loc &loc) const
{
    // Keeps the slash: "/out/Doc_0/Document.xml" gives "/out/Doc_0/". Without any slash the index
    // is -1, the length 0 and the result empty.
    return loc.absolutePath.left(loc.absolutePath.lastIndexOf(QLatin1Char('/')) + 1);
}

// Nothing raises the flag again until the next writeOFD or updateOFD begins, so one failure
// anywhere decides the answer of the run.
void OFDWriter::fail()
{
    complete = false;
}

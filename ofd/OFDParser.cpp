/*
 * Builds a tree of model objects from an unpacked OFD package, starting at its root XML file and
 * following the locations written there to documents, resources, templates, pages and signatures.
 * One location, currentLoc, names the file being read: relative locations resolve against it, so
 * each must be resolved before currentLoc moves on. A second shared state, idTable, belongs to the
 * document being read, and a reference is kept only if its target is already registered there.
 * Hence the order within a document: page entries, resources, templates, then page contents. Small
 * files are read as a DOM, while page files are streamed object by object under a budget.
 */
#include "OFDParser.h"

#include "CT_Color.h"
#include "CT_ColorSpace.h"
#include "CT_CommonData.h"
#include "CT_DocInfo.h"
#include "CT_DrawParam.h"
#include "CT_Font.h"
#include "CT_Image.h"
#include "CT_Layer.h"
#include "CT_MultiMedia.h"
#include "CT_PageArea.h"
#include "CT_Path.h"
#include "CT_Provider.h"
#include "CT_Reference.h"
#include "CT_Seal.h"
#include "CT_Signature.h"
#include "CT_SignedInfo.h"
#include "CT_StampAnnot.h"
#include "CT_TemplatePage.h"
#include "CT_Text.h"
#include "DocBody.h"
#include "Document.h"
#include "Exception.h"
#include "ID_Table.h"
#include "OFD.h"
#include "OfdLog.h"
#include "Ownership.h"
#include "PackagePath.h"
#include "PackageXml.h"
#include "Page.h"
#include "Pages.h"
#include "References.h"
#include "Res.h"
#include "Signature.h"
#include "Signatures.h"
#include "TextCode.h"
#include "XmlSubtree.h"

#include <QBuffer>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QXmlStreamReader>

#include <memory>

namespace {
const QString kEmpty("");

// Every direct child element of `parent` with the given name, in document order.
template <class Visit>
void forEachChild(const QDomElement &parent, const QString &name, Visit visit)
{
    // A null parent has no children, so callers pass the result of firstChildElement unchecked. In
    // the lambdas given as `visit`, `return` acts like `continue`: it ends the work on that one
    // child only.
    for (QDomElement child = parent.firstChildElement(name); !child.isNull(); child = child.nextSiblingElement(name))
        visit(child);
}

// Text that is not a decimal 32-bit integer reads as 0.
int toInt(const QString &text)
{
    return text.toInt();
}

// Page and multimedia IDs: read as 64 bits, kept as their low 32.
qint64 toWideID(const QString &text)
{
    // "4294967301" is 2^32 + 5 and so becomes 5, and "4294967295" becomes -1; toInt would give 0
    // for both. Text that is no 64-bit integer gives 0.
    return qint32(quint32(quint64(text.toLongLong())));
}

// Text that is not a finite number reads as 0 ("nan", "inf" and "1e400" included).
double toReal(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && qIsFinite(value) ? value : 0;
}

// For flags that are off unless stated exactly: "True" and "1" count as false.
bool trueOnly(const QString &value)
{
    return value == QLatin1String("true");
}

// The opposite rule, for flags that are on unless switched off: anything but the exact text
// "false" gives true, so "0" and "False" do too.
bool falseOnly(const QString &value)
{
    return value != QLatin1String("false");
}

// The rule runs only when the attribute is there; without it the target keeps the default its
// constructor gave it.
void readFlag(bool &target, const QDomElement &element, const QString &attribute, bool (*rule)(const QString &))
{
    if (element.hasAttribute(attribute))
        target = rule(element.attribute(attribute));
}

// Can only switch the flag on: "false" or any other text leaves the target as it was, unlike
// readFlag, which overwrites it.
void readCaseBlindTrue(bool &target, const QDomElement &element, const QString &attribute)
{
    if (element.attribute(attribute).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        target = true;
}

// A missing attribute keeps the default, but one that is present and malformed overwrites it with
// 0.
void readReal(double &target, const QDomElement &element, const QString &attribute)
{
    if (element.hasAttribute(attribute))
        target = toReal(element.attribute(attribute));
}

// As with readReal, malformed text replaces the default with 0, and only a missing attribute keeps
// it.
void readInt(int &target, const QDomElement &element, const QString &attribute)
{
    if (element.hasAttribute(attribute))
        target = toInt(element.attribute(attribute));
}

// The attribute name doubles as the title the array is built with.
void readArray(ST_Array &target, const QDomElement &element, const QString &attribute)
{
    if (element.hasAttribute(attribute))
        target = ST_Array(attribute, element.attribute(attribute));
}

// Only one of the allowed values (matched case-sensitively) replaces the target.
void readChoice(QString &target, const QDomElement &element, const QString &attribute, const QStringList &allowed)
{
    const QString value = element.attribute(attribute);
    if (element.hasAttribute(attribute) && allowed.contains(value))
        target = value;
}

// Exactly four parts split at single blanks set the box; anything else leaves it.
void readBox(ST_Box &box, const QString &text)
{
    // "0 0 210 297" gives four parts and sets the box. A doubled or leading blank adds an empty
    // part, so "0  0 210 297" splits into five and the box stays as it was. A part that is no
    // number still counts and reads as 0.
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() == 4)
        box = ST_Box(toReal(parts[0]), toReal(parts[1]), toReal(parts[2]), toReal(parts[3]));
}

void readBoxAttribute(ST_Box &box, const QDomElement &element, const QString &attribute)
{
    if (element.hasAttribute(attribute))
        readBox(box, element.attribute(attribute));
}

// Only the first child of that name is looked at; a missing one leaves the box alone.
void readBoxChild(ST_Box &box, const QDomElement &parent, const QString &name)
{
    const QDomElement child = parent.firstChildElement(name);
    if (!child.isNull())
        readBox(box, child.text());
}

// An element that is present but has no text still replaces the target, so the default survives
// only when the element is missing.
void readChildText(QString &target, const QDomElement &parent, const QString &name)
{
    const QDomElement child = parent.firstChildElement(name);
    if (!child.isNull())
        target = child.text();
}

// Read whether or not the attribute is there: a missing one gives {0, not null}.
ST_ID idAttribute(const QDomElement &element, const QString &attribute)
{
    return ST_ID(toInt(element.attribute(attribute)), false);
}
}

// Keeps a reference only if the ID is already registered and can be looked up as a T; otherwise
// the target stays unset. The referenced object must therefore have been read earlier, which is
// why resources are read before the objects that use them.
template <class T>
void OFDParser::readReference(ST_ID &target, const QDomElement &element, const QString &attribute) const
{
    if (!element.hasAttribute(attribute))
        return;
    const int id = toInt(element.attribute(attribute));
    if (idTable && idTable->getItem<T>(id))
        target = ST_ID(id, false);
}

// Members are initialised in the order the class declares them, so rootLoc has to be declared
// before packageRoot and currentLoc, which are computed from it. The package root is the folder
// that holds the file at `path`.
OFDParser::OFDParser(const QString &path)
    : ofd(nullptr),
      rootLoc(QStringLiteral("OFD"), path),
      packageRoot(PackagePath::cleaned(QFileInfo(rootLoc.absolutePath).path())),
      currentLoc(rootLoc),
      idTable(nullptr)
{
    qCDebug(lcOfd) << "Reading the package at" << path;
    try {
        // If readOFD throws an Exception, the assignment never happens and ofd stays null, so one
        // bad value deep in a page costs the whole package and not just that page. A missing or
        // unreadable root file also gives null, without an exception.
        ofd = readOFD();
    } catch (const Exception &e) {
        qCWarning(lcOfd).noquote() << "Cannot read the package" << path << ":" << e.getMessage();
    }
}

// A null array means that the file could not be opened or was refused, and the reason is already
// logged. An array that is empty but not null means that the file was read and holds nothing;
// callers test isNull, not isEmpty, to tell the two apart.
QByteArray OFDParser::readCurrentFile() const
{
    const QString &path = currentLoc.absolutePath;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        // A location that left the package has no absolute path: name it as the package does.
        qCWarning(lcOfd).noquote() << QStringLiteral("无法打开XML文件: ") + (path.isEmpty() ? currentLoc.relativePath : path);
        return QByteArray();
    }
    QByteArray text = file.readAll();
    const QString refused = PackageXml::refusal(text);
    // An empty file may come back from readAll as a null array; it is made non-null here so that
    // it is not taken for a file that failed to open. The XML parser then gets to report it.
    if (refused.isEmpty())
        return text.isNull() ? QByteArray("") : text;
    qCWarning(lcOfd).noquote() << QStringLiteral("XML文件格式有错误: ") + path;
    qCWarning(lcOfd).noquote() << refused;
    return QByteArray();
}

// Gives an empty document when the file cannot be read, so callers only have to test whether the
// root element they look for is null.
QDomDocument OFDParser::openFile() const
{
    QDomDocument document;
    const QByteArray text = readCurrentFile();
    QString error;
    int line = 0;
    int column = 0;
    // A null text was logged by readCurrentFile, so it is not parsed and causes no second message.
    // Namespace processing is off, which keeps the prefix in the element names; the lookups by
    // "ofd:..." names depend on that.
    if (!text.isNull() && !document.setContent(text, false, &error, &line, &column)) {
        qCWarning(lcOfd).noquote() << QStringLiteral("XML文件格式有错误: ") + currentLoc.absolutePath;
        qCWarning(lcOfd).noquote() << error << "at line" << line << "column" << column;
    }
    return document;
}

OFD *OFDParser::readOFD()
{
    const QDomDocument file = openFile();
    const QDomElement element = file.firstChildElement(QStringLiteral("ofd:OFD"));
    if (element.isNull())
        return nullptr;
    // Owned here until returned, so that a model exception on the way frees what was read.
    std::unique_ptr<OFD> root(new OFD(kEmpty, kEmpty, kEmpty));
    if (element.hasAttribute(QStringLiteral("DocType")))
        root->DocType = element.attribute(QStringLiteral("DocType"));
    if (element.hasAttribute(QStringLiteral("Version")))
        root->Version = element.attribute(QStringLiteral("Version"));
    // currentLoc still names the root file here; the loop below moves it away, so the path has to
    // be taken first.
    root->RootPath = currentLoc;
    readDocBodies(root.get(), element);
    // Documents and SignatureLists get exactly one entry for each body, null when there is nothing
    // to read, so index i means the same body in all three lists. Skipping a null would shift the
    // later entries.
    for (const DocBody *body : qAsConst(*root->DocBodys)) {
        currentLoc = body->DocRoot;
        root->Documents->append(readDocument());
        currentLoc = body->Signatures;
        // An unsigned document names no signature list.
        const bool listed = !body->Signatures.relativePath.isEmpty() || !body->Signatures.absolutePath.isEmpty();
        root->SignatureLists->append(listed ? readSignature() : nullptr);
    }
    return root.release();
}

// Both locations are resolved here while currentLoc is still the root file; readOFD opens them
// only after all bodies are complete.
void OFDParser::readDocBodies(OFD *root, const QDomElement &element)
{
    forEachChild(element, QStringLiteral("ofd:DocBody"), [&](const QDomElement &child) {
        auto *body = new DocBody(nullptr);
        // Appended before it is filled, so that the root already owns it if a later step throws.
        root->DocBodys->append(body);
        body->DocRoot = ST_Loc(QStringLiteral("DocRoot"), kEmpty);
        body->Signatures = ST_Loc(QStringLiteral("Signatures"), kEmpty);
        const QDomElement info = child.firstChildElement(QStringLiteral("ofd:DocInfo"));
        if (!info.isNull())
            body->DocInfo = readDocInfo(info);
        readChildLocation(body->DocRoot, child, QStringLiteral("ofd:DocRoot"), QStringLiteral("Document"));
        readChildLocation(body->Signatures, child, QStringLiteral("ofd:Signatures"), QStringLiteral("Signatures"));
    });
}

CT_DocInfo *OFDParser::readDocInfo(const QDomElement &element) const
{
    // Pairs an element name with the member that takes its text; a further plain text field needs
    // only a row here. An element that is absent leaves its member as constructed.
    static const struct
    {
        const char *name;
        QString CT_DocInfo::*field;
    } kFields[] = {
        {"ofd:DocID", &CT_DocInfo::DocID},     {"ofd:CreationDate", &CT_DocInfo::CreationDate},
        {"ofd:ModDate", &CT_DocInfo::ModDate}, {"ofd:Title", &CT_DocInfo::Title},
        {"ofd:Author", &CT_DocInfo::Author},   {"ofd:Subject", &CT_DocInfo::Subject},
        {"ofd:Creator", &CT_DocInfo::Creator}, {"ofd:CreatorVersion", &CT_DocInfo::CreatorVersion},
        {"ofd:DocUsage", &CT_DocInfo::DocUsage},
    };
    auto *info = new CT_DocInfo(kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,
                                kEmpty, nullptr);
    for (const auto &field : kFields)
        readChildText(info->*field.field, element, QLatin1String(field.name));
    // Without an ofd:CustomDatas element the parent is null and the loop makes no pass. Entries
    // keep their file order, and repeated names are all kept.
    forEachChild(element.firstChildElement(QStringLiteral("ofd:CustomDatas")), QStringLiteral("ofd:CustomData"),
                 [&](const QDomElement &data) {
                     info->CustomDatas->append({data.attribute(QStringLiteral("Name")), data.text()});
                 });
    return info;
}

// Expects currentLoc to name the document file. The steps depend on their order: whatever resolves
// locations against this file comes before the templates and pages, which move currentLoc for
// good, and whatever registers resources comes before the objects that refer to them.
Document *OFDParser::readDocument()
{
    const QDomDocument file = openFile();
    const QDomElement element = file.firstChildElement(QStringLiteral("ofd:Document"));
    if (element.isNull())
        return nullptr;
    // Owned here until returned, so that a model exception in a page frees the document.
    std::unique_ptr<Document> document(new Document(QString(), QString(), QString()));
    document->Pages = new Pages;
    // Has to be set before anything is read that registers an ID or resolves a reference. The
    // table belongs to this document, so IDs of different documents in one package do not meet.
    idTable = document->IDTable;
    const QDomElement common = element.firstChildElement(QStringLiteral("ofd:CommonData"));
    if (!common.isNull())
        readCommonData(document.get(), common);
    readPageList(document.get(), element.firstChildElement(QStringLiteral("ofd:Pages")));
    readChildLocation(document->CustomTags, element, QStringLiteral("ofd:CustomTags"), QStringLiteral("CustomTags"));
    readResourceFiles(document.get());
    readTemplatePages(document.get());
    // By now each page is registered and has its resolved location, so moving currentLoc from page
    // to page cannot disturb the entries still to come.
    for (Page *page : qAsConst(*document->Pages->PageList)) {
        currentLoc = page->BaseLoc;
        readPage(page);
    }
    return document.release();
}

// Only collects locations; the files behind them are opened later by readResourceFiles and
// readTemplatePages. Without this element CommonData stays as the Document constructor left it,
// and those two methods return at once when it is null.
void OFDParser::readCommonData(Document *document, const QDomElement &element)
{
    auto *common = new CT_CommonData;
    document->CommonData = common;
    const QDomElement maxUnitID = element.firstChildElement(QStringLiteral("ofd:MaxUnitID"));
    if (!maxUnitID.isNull())
        common->MaxUnitID = ST_ID(toInt(maxUnitID.text()), false);
    const QDomElement area = element.firstChildElement(QStringLiteral("ofd:PageArea"));
    if (!area.isNull()) {
        common->PageArea = new CT_PageArea;
        readPageArea(common->PageArea, area);
    }
    forEachChild(element, QStringLiteral("ofd:PublicRes"), [&](const QDomElement &child) {
        common->PublicRes->append(location(QStringLiteral("PublicRes"), child.text()));
    });
    forEachChild(element, QStringLiteral("ofd:DocumentRes"), [&](const QDomElement &child) {
        common->DocumentRes->append(location(QStringLiteral("DocumentRes"), child.text()));
    });
    forEachChild(element, QStringLiteral("ofd:TemplatePage"), [&](const QDomElement &child) {
        common->TemplatePages->append(readTemplateEntry(child));
    });
}

// The ID is assigned directly and not through registerID, so this method adds nothing to the ID
// table. Missing attributes are not reported; a missing ID reads as 0.
CT_TemplatePage *OFDParser::readTemplateEntry(const QDomElement &element) const
{
    auto *entry = new CT_TemplatePage;
    entry->ID = idAttribute(element, QStringLiteral("ID"));
    entry->Name = element.attribute(QStringLiteral("Name"));
    entry->ZOrder = element.attribute(QStringLiteral("ZOrder"));
    entry->BaseLoc = location(QStringLiteral("TemplatePage"), element.attribute(QStringLiteral("BaseLoc")));
    return entry;
}

// Read like pages, after the resources their objects refer to; a missing file leaves an empty template.
void OFDParser::readTemplatePages(Document *document)
{
    if (!document->CommonData)
        return;
    for (CT_TemplatePage *entry : qAsConst(*document->CommonData->TemplatePages)) {
        // The page exists before its file is opened, so Content is not null even when readPage
        // finds nothing to read. currentLoc is left at the last template afterwards; readDocument
        // sets it anew for each page.
        entry->Content = new Page;
        currentLoc = entry->BaseLoc;
        readPage(entry->Content);
    }
}

void OFDParser::readPageList(Document *document, const QDomElement &element)
{
    forEachChild(element, QStringLiteral("ofd:Page"), [&](const QDomElement &child) {
        auto *page = new Page;
        document->Pages->PageList->append(page);
        // A page without an ID attribute is registered all the same, under 0.
        registerID(page, toWideID(child.attribute(QStringLiteral("ID"))));
        page->BaseLoc = location(QStringLiteral("Page"), child.attribute(QStringLiteral("BaseLoc")));
    });
}

// Public resource files first, then document resource files, whatever order Document.xml names them in.
void OFDParser::readResourceFiles(Document *document)
{
    if (!document->CommonData)
        return;
    // This order also decides what can be referred to: a drawing parameter in a document resource
    // file finds a colour space from a public one, but not the other way round. Both kinds end up
    // in the same PublicResources list.
    for (const QVector<ST_Loc> *files : {document->CommonData->PublicRes, document->CommonData->DocumentRes}) {
        for (const ST_Loc &file : *files) {
            auto *res = new Res(kEmpty, nullptr, nullptr, nullptr, nullptr);
            // A file that cannot be read leaves an empty Res in the list, so there is one entry
            // for each named file.
            document->PublicResources->append(res);
            readResourceFile(file, res);
        }
    }
}

// Puts currentLoc back because page resources are read in the middle of a page: the rest of that
// page still resolves its locations against the page file, and its error message names it. An
// exception skips the restoring, but it also ends the whole reading.
void OFDParser::readResourceFile(const ST_Loc &file, Res *res)
{
    const ST_Loc referring = currentLoc;
    currentLoc = file;
    readResource(res);
    currentLoc = referring;
}

void OFDParser::readResource(Res *res)
{
    const QDomDocument file = openFile();
    const QDomElement element = file.firstChildElement(QStringLiteral("ofd:Res"));
    if (!element.isNull()) {
        // Has to come before the multimedia, whose file paths are built on this base folder. Of
        // each group element below only the first is read.
        if (element.hasAttribute(QStringLiteral("BaseLoc")))
            res->BaseLoc = location(QStringLiteral("BaseLoc"), element.attribute(QStringLiteral("BaseLoc")));
        forEachChild(element.firstChildElement(QStringLiteral("ofd:Fonts")), QStringLiteral("ofd:Font"),
                     [&](const QDomElement &child) {
                         auto *font = new CT_Font;
                         res->Fonts->append(font);
                         readFont(font, child);
                     });
        // Colour spaces before drawing parameters, whose colours may refer to them.
        forEachChild(element.firstChildElement(QStringLiteral("ofd:ColorSpaces")), QStringLiteral("ofd:ColorSpace"),
                     [&](const QDomElement &child) {
                         // "RGB" stands as the type of a colour space that names none.
                         auto *space = new CT_ColorSpace(QStringLiteral("RGB"), kEmpty);
                         res->ColorSpaces->append(space);
                         readColorSpace(space, child);
                     });
        forEachChild(element.firstChildElement(QStringLiteral("ofd:DrawParams")), QStringLiteral("ofd:DrawParam"),
                     [&](const QDomElement &child) {
                         auto *param = new CT_DrawParam;
                         res->DrawParams->append(param);
                         readDrawParam(param, child);
                     });
        readMultiMedias(res, element.firstChildElement(QStringLiteral("ofd:MultiMedias")));
    }
}

// An entry without an ID is dropped, since no object could refer to it.
void OFDParser::readMultiMedias(Res *res, const QDomElement &element) const
{
    forEachChild(element, QStringLiteral("ofd:MultiMedia"), [&](const QDomElement &child) {
        if (!child.hasAttribute(QStringLiteral("ID"))) {
            qCDebug(lcOfd) << "multimedia don't has ID attribute";
            return;
        }
        auto *media = new CT_MultiMedia;
        registerID(media, toWideID(child.attribute(QStringLiteral("ID"))));
        // The medium is already registered, so image references to it still resolve. It goes into
        // the separate list without a media file, and res->MultiMedias holds only entries that
        // state a type.
        if (!child.hasAttribute(QStringLiteral("Type"))) {
            qCDebug(lcOfd) << "Multimedia has no Type attribute";
            res->UnlistedMultiMedias->append(media);
            return;
        }
        media->Type = child.attribute(QStringLiteral("Type"));
        media->MediaFile = mediaFile(res, child.firstChildElement(QStringLiteral("ofd:MediaFile")));
        res->MultiMedias->append(media);
    });
}

// Behind the resource file's base folder when it has one, otherwise resolved against the file itself.
QString OFDParser::mediaFile(const Res *res, const QDomElement &element) const
{
    const QString &base = res->BaseLoc.absolutePath;
    const QString text = element.text();
    QStringList candidates;
    if (text.startsWith(QLatin1Char('/')))
        candidates.append(packageRoot + text);
    candidates.append(base.isEmpty() ? ST_Loc(QString(), text, currentLoc.absolutePath).absolutePath
                                     : base + QLatin1Char('/') + text);
    return located(candidates);
}

// The text of ofd:FontFile is stored as written; unlike a media file it is not turned into a path
// here.
void OFDParser::readFont(CT_Font *font, const QDomElement &element) const
{
    readID(font, element);
    if (element.hasAttribute(QStringLiteral("FontName"))) {
        font->FontName = element.attribute(QStringLiteral("FontName"));
    }
    if (element.hasAttribute(QStringLiteral("FamilyName")))
        font->FamilyName = element.attribute(QStringLiteral("FamilyName"));
    if (element.hasAttribute(QStringLiteral("Charset")))
        font->Charset = element.attribute(QStringLiteral("Charset"));
    readFlag(font->Italic, element, QStringLiteral("Italic"), trueOnly);
    readFlag(font->Bold, element, QStringLiteral("Bold"), trueOnly);
    readFlag(font->Serif, element, QStringLiteral("Serif"), trueOnly);
    readFlag(font->FixedWidth, element, QStringLiteral("FixedWidth"), trueOnly);
    readChildText(font->FontFile, element, QStringLiteral("ofd:FontFile"));
}

void OFDParser::readColorSpace(CT_ColorSpace *space, const QDomElement &element) const
{
    readID(space, element);
    // Stored as written, without the setter's check of the value.
    if (element.hasAttribute(QStringLiteral("Type")))
        space->Type = element.attribute(QStringLiteral("Type"));
    readInt(space->BitsPerComponent, element, QStringLiteral("BitsPerComponent"));
    // Resolves against the resource file itself; the BaseLoc folder of the resource plays no part,
    // as it does for media files.
    if (element.hasAttribute(QStringLiteral("Profile")))
        space->Profile = location(QStringLiteral("Profile"), element.attribute(QStringLiteral("Profile")));
}

void OFDParser::readDrawParam(CT_DrawParam *param, const QDomElement &element) const
{
    readID(param, element);
    // Finds only parameters registered earlier: a Relative that names a parameter further down the
    // same file stays unset.
    readReference<CT_DrawParam>(param->Relative, element, QStringLiteral("Relative"));
    readReal(param->LineWidth, element, QStringLiteral("LineWidth"));
    readChoice(param->Join, element, QStringLiteral("Join"),
               {QStringLiteral("Miter"), QStringLiteral("Round"), QStringLiteral("Bevel")});
    readChoice(param->Cap, element, QStringLiteral("Cap"),
               {QStringLiteral("Butt"), QStringLiteral("Round"), QStringLiteral("Square")});
    readReal(param->DashOffset, element, QStringLiteral("DashOffset"));
    readArray(param->DashPattern, element, QStringLiteral("DashPattern"));
    // Depends on Join having been read above. With Join="Round" a MiterLimit attribute is ignored
    // and the default stays; without a Join attribute the constructor's default decides.
    if (param->Join == QLatin1String("Miter"))
        readReal(param->MiterLimit, element, QStringLiteral("MiterLimit"));
    // The flags record whether the element was there, which the colour's own values could not
    // tell.
    param->hasFillColor = readColorChild(param->FillColor, element, QStringLiteral("ofd:FillColor"));
    param->hasStrokeColor = readColorChild(param->StrokeColor, element, QStringLiteral("ofd:StrokeColor"));
}

// A page streams through: its content may hold far more objects than a DOM of the whole file
// could hold in memory, so each object is read as a DOM of its own and then dropped, and objects
// beyond kMaxPageObjects are passed over unread.
void OFDParser::readPage(Page *page)
{
    QByteArray text = readCurrentFile();
    if (text.isNull())
        return;
    // Through a device the reader decodes a block at a time; given the bytes, it decodes them whole.
    QBuffer device(&text);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&device);
    // Keeps the "ofd:" prefix in qualifiedName, matching the names compared here and the way
    // openFile parses.
    reader.setNamespaceProcessing(false);
    if (!reader.readNextStartElement() || reader.qualifiedName() != QLatin1String("ofd:Page"))
        return;
    bool contentSeen = false;
    // readNextStartElement stops at the end of the element it is in, so readPageChild must consume
    // its element completely on each path. If it returned halfway, the nested elements would be
    // taken for children of the page.
    while (reader.readNextStartElement())
        readPageChild(page, reader, contentSeen);
    if (!reader.hasError())
        return;
    // Broken text reads as no page content at all, as it does for every other file.
    qCWarning(lcOfd).noquote() << QStringLiteral("XML文件格式有错误: ") + currentLoc.absolutePath;
    qCWarning(lcOfd).noquote() << reader.errorString() << "at line" << reader.lineNumber() << "column" << reader.columnNumber();
    // The page outlives this method, so no freed pointer may stay in it: Area is set to null, and
    // the list is cleared because qDeleteAll deletes the layers but leaves their pointers in
    // place.
    delete page->Area;
    page->Area = nullptr;
    qDeleteAll(*page->Layers);
    page->Layers->clear();
}

// The first area and the first content count, as a DOM reader of the first ones would read them;
// page resources come before the content in a page file, so its objects find them.
void OFDParser::readPageChild(Page *page, QXmlStreamReader &reader, bool &contentSeen)
{
    // The name points into the reader's own data and is valid only until the reader advances, so
    // all comparisons are made before a branch reads on. A second area or content fails its
    // condition and falls through to the skipping branch.
    const QStringRef name = reader.qualifiedName();
    if (name == QLatin1String("ofd:Area") && !page->Area) {
        QDomDocument document;
        const QDomElement area = XmlSubtree::read(reader, document);
        page->Area = new CT_PageArea;
        readPageArea(page->Area, area);
    } else if (name == QLatin1String("ofd:Template")) {
        QDomDocument document;
        const QDomElement reference = XmlSubtree::read(reader, document);
        // Only the template's ID and ZOrder are noted; the ID is not checked against the
        // document's templates.
        page->Templates.append({idAttribute(reference, QStringLiteral("TemplateID")),
                                reference.attribute(QStringLiteral("ZOrder"))});
    } else if (name == QLatin1String("ofd:PageRes")) {
        // The location is resolved against the page file, before readResourceFile switches to the
        // resource file. Its IDs go into the document's own table, where later objects of this
        // page find them.
        const ST_Loc file = location(QStringLiteral("PageRes"), reader.readElementText(QXmlStreamReader::IncludeChildElements));
        auto *res = new Res(kEmpty, nullptr, nullptr, nullptr, nullptr);
        page->PageResources->append(res);
        readResourceFile(file, res);
    } else if (name == QLatin1String("ofd:Content") && !contentSeen) {
        contentSeen = true;
        readContent(page, reader);
    } else {
        reader.skipCurrentElement();
    }
}

void OFDParser::readContent(Page *page, QXmlStreamReader &reader) const
{
    // One budget serves all layers of the page. If it were 3, a first layer with two objects would
    // leave 1; a second layer with four objects would keep its first, and meeting the next would
    // set objectsLeftOut.
    int budget = kMaxPageObjects;
    while (reader.readNextStartElement()) {
        if (reader.qualifiedName() == QLatin1String("ofd:Layer"))
            readLayer(page, reader, budget);
        else
            reader.skipCurrentElement();
    }
}

// Goes through the layer's children one at a time, so that only one of them is held as a DOM.
// Direct objects are sorted into lists by kind, and no Order is noted here as readPageBlock does
// for its block.
void OFDParser::readLayer(Page *page, QXmlStreamReader &reader, int &budget) const
{
    auto *layer = new CT_Layer(QStringLiteral("Body"), 0, nullptr);
    // Appended before setType can throw, so the page already owns the layer.
    page->Layers->append(layer);
    QDomDocument document;
    const QDomElement element = XmlSubtree::start(reader, document);
    // The layer's own ID is not kept; an invalid Type throws and ends the reading.
    if (element.hasAttribute(QStringLiteral("Type")))
        layer->setType(element.attribute(QStringLiteral("Type")));
    readReference<CT_DrawParam>(layer->DrawParam, element, QStringLiteral("DrawParam"));
    // The layer's own images follow the pictures of its path patterns; its page blocks follow its objects.
    QVector<CT_Image *> images;
    while (reader.readNextStartElement()) {
        const QStringRef name = reader.qualifiedName();
        const bool block = name == QLatin1String("ofd:PageBlock");
        const bool drawn = block || name == QLatin1String("ofd:TextObject") || name == QLatin1String("ofd:PathObject")
                           || name == QLatin1String("ofd:ImageObject");
        // With the budget used up, a page block counts as left out even if it holds nothing,
        // because it is skipped without being looked into. Unknown elements do not set the flag.
        if (drawn && budget == 0)
            page->objectsLeftOut = true;
        if (!drawn || budget == 0) {
            reader.skipCurrentElement();
            continue;
        }
        if (block) {
            // The block itself costs nothing; its objects are counted inside readPageBlock, which
            // gets the same budget by reference.
            readLayerBlock(page, layer, reader, budget);
            continue;
        }
        // A path costs one however many images its pattern brings along.
        --budget;
        readObject(layer, reader, images);
    }
    layer->ImageObject->append(images);
}

void OFDParser::readLayerBlock(Page *page, CT_Layer *layer, QXmlStreamReader &reader, int &budget) const
{
    QDomDocument document;
    const QDomElement element = XmlSubtree::read(reader, document);
    auto *block = new CT_PageBlock;
    layer->PageBlock->append(block);
    // False means that objects were dropped inside the block; what was read before that stays in
    // it.
    if (!readPageBlock(block, element, budget))
        page->objectsLeftOut = true;
}

// The caller must have checked the name: whatever is neither text nor path is read as an image.
void OFDParser::readObject(CT_Layer *layer, QXmlStreamReader &reader, QVector<CT_Image *> &images) const
{
    QDomDocument document;
    const QDomElement element = XmlSubtree::read(reader, document);
    const QString name = element.tagName();
    if (name == QLatin1String("ofd:TextObject")) {
        readText(layer, element);
    } else if (name == QLatin1String("ofd:PathObject")) {
        readPath(layer, element);
    } else {
        readImage(layer, element);
        // readImage has just appended the image to the layer, so the last entry is the one to
        // move. It is set aside to keep the order that readLayer builds.
        images.append(layer->ImageObject->takeLast());
    }
}

// Nesting is bounded by the depth PackageXml lets a file have. Each object takes one of the page's
// budget; false when objects were left out for want of it.
bool OFDParser::readPageBlock(CT_PageBlock *block, const QDomElement &element, int &budget) const
{
    // Notes each new object as its kind and its index in that kind's list, which keeps the
    // document order that the separate lists lose. A text, a path with one pattern image and an
    // image give Text 0, Path 0, Image 0, Image 1.
    const auto note = [block](CT_Base::Kind kind, int from, int to) {
        for (int i = from; i < to; ++i)
            block->Order.append({kind, i});
    };
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString name = child.tagName();
        // The count before this child is read; images beyond it at the end of the pass came from
        // this child.
        const int images = block->ImageObject->size();
        if (name == QLatin1String("ofd:PageBlock")) {
            auto *nested = new CT_PageBlock;
            block->PageBlock->append(nested);
            // The nested block is noted in the order even when it was cut short, so that its
            // objects read so far keep their place. Then the false is passed up and no later
            // sibling is read at any level.
            const bool whole = readPageBlock(nested, child, budget);
            note(CT_Base::Kind::PageBlock, block->PageBlock->size() - 1, block->PageBlock->size());
            if (!whole)
                return false;
            continue;
        }
        const bool drawn = name == QLatin1String("ofd:TextObject") || name == QLatin1String("ofd:PathObject")
                           || name == QLatin1String("ofd:ImageObject");
        // Only meeting an object that no longer fits gives false; a block whose last object takes
        // the last of the budget is complete.
        if (drawn && budget == 0)
            return false;
        if (drawn)
            --budget;
        if (name == QLatin1String("ofd:TextObject")) {
            readText(block, child);
            note(CT_Base::Kind::Text, block->TextObject->size() - 1, block->TextObject->size());
        } else if (name == QLatin1String("ofd:PathObject")) {
            readPath(block, child);
            note(CT_Base::Kind::Path, block->PathObject->size() - 1, block->PathObject->size());
        } else if (name == QLatin1String("ofd:ImageObject")) {
            readImage(block, child);
        }
        // Images, a path's pattern cells included, follow what brought them.
        note(CT_Base::Kind::Image, images, block->ImageObject->size());
    }
    return true;
}

void OFDParser::readText(CT_PageBlock *block, const QDomElement &element) const
{
    auto *text = new CT_Text;
    block->TextObject->append(text);
    readGraphicUnit(text, element);
    readReference<CT_Font>(text->Font, element, QStringLiteral("Font"));
    // hasSize tells a size that was written from the default value. The size must be known before
    // the CTM check and before the text codes below, which both use it.
    if (element.hasAttribute(QStringLiteral("Size"))) {
        text->Size = toReal(element.attribute(QStringLiteral("Size")));
        text->hasSize = true;
    }
    // Without the attribute the text keeps the defaults of CT_Text; unlike for paths, a colour
    // child does not switch stroke or fill on.
    readFlag(text->Stroke, element, QStringLiteral("Stroke"), falseOnly);
    readFlag(text->Fill, element, QStringLiteral("Fill"), falseOnly);
    // A unit size with a CTM: the matrix carries the size.
    if (element.hasAttribute(QStringLiteral("CTM")) && text->Size == 1.0)
        text->hasSize = false;
    // "TRUE" counts here, whereas the Italic flag of a font takes only the exact "true".
    readCaseBlindTrue(text->Italic, element, QStringLiteral("Italic"));
    readInt(text->Weight, element, QStringLiteral("Weight"));
    forEachChild(element, QStringLiteral("ofd:TextCode"), [&](const QDomElement &child) {
        auto *code = new TextCode;
        text->TextCodes->append(code);
        // A code without X starts at a third of the font size: size 12 gives X = 4. A missing Y
        // reads as 0.
        code->X = child.hasAttribute(QStringLiteral("X")) ? toReal(child.attribute(QStringLiteral("X")))
                                                          : text->Size / 3.0;
        code->Y = toReal(child.attribute(QStringLiteral("Y")));
        readArray(code->DeltaX, child, QStringLiteral("DeltaX"));
        readArray(code->DeltaY, child, QStringLiteral("DeltaY"));
        code->Text = child.text();
    });
    // Such a text is only reported; it stays in the block.
    if (text->TextCodes->isEmpty())
        qCWarning(lcOfd).noquote() << QStringLiteral("CT_Text类型数据中缺少必要的TextCode成员\n位于") + currentLoc.relativePath;
}

void OFDParser::readPath(CT_PageBlock *block, const QDomElement &element) const
{
    auto *path = new CT_Path(kEmpty, false, false, QStringLiteral("NonZero"));
    block->PathObject->append(path);
    readGraphicUnit(path, element);
    readFlag(path->Stroke, element, QStringLiteral("Stroke"), falseOnly);
    readFlag(path->Fill, element, QStringLiteral("Fill"), falseOnly);
    readChoice(path->Rule, element, QStringLiteral("Rule"), {QStringLiteral("NonZero"), QStringLiteral("Even-Odd")});
    // An explicit Stroke attribute wins, even "false". Without one, a stroke colour turns the
    // stroke on only when it has a Value.
    const QDomElement stroke = element.firstChildElement(QStringLiteral("ofd:StrokeColor"));
    if (!element.hasAttribute(QStringLiteral("Stroke")) && stroke.hasAttribute(QStringLiteral("Value")))
        path->Stroke = true;
    // For the fill the mere presence of ofd:FillColor is enough, so that a pattern fill, which may
    // carry no Value, also turns it on.
    const QDomElement fill = element.firstChildElement(QStringLiteral("ofd:FillColor"));
    if (!element.hasAttribute(QStringLiteral("Fill")) && !fill.isNull())
        path->Fill = true;
    // Each step on a null element gives a null element again, so a path without fill, pattern or
    // cell content simply makes no pass below. The images become objects of the block, not of the
    // path.
    const QDomElement cell = fill.firstChildElement(QStringLiteral("ofd:Pattern"))
                                 .firstChildElement(QStringLiteral("ofd:CellContent"));
    forEachChild(cell, QStringLiteral("ofd:ImageObject"), [&](const QDomElement &child) { readImage(block, child); });
    readChildText(path->AbbreviatedData, element, QStringLiteral("ofd:AbbreviatedData"));
}

void OFDParser::readImage(CT_PageBlock *block, const QDomElement &element) const
{
    auto *image = new CT_Image(0, nullptr, 0);
    block->ImageObject->append(image);
    readGraphicUnit(image, element);
    // Both are looked up among the registered multimedia, those without a type included. An
    // unknown ID leaves the value the constructor set.
    readReference<CT_MultiMedia>(image->ResourceID, element, QStringLiteral("ResourceID"));
    readReference<CT_MultiMedia>(image->Substitution, element, QStringLiteral("Substitution"));
}

// The boxes are independent of each other: one that is missing or malformed keeps its default and
// does not affect the rest.
void OFDParser::readPageArea(CT_PageArea *area, const QDomElement &element) const
{
    readBoxChild(area->PhysicalBox, element, QStringLiteral("ofd:PhysicalBox"));
    readBoxChild(area->ApplicationBox, element, QStringLiteral("ofd:ApplicationBox"));
    readBoxChild(area->ContentBox, element, QStringLiteral("ofd:ContentBox"));
    readBoxChild(area->BleedBox, element, QStringLiteral("ofd:BleedBox"));
}

// Without an Alpha attribute the unit keeps 255, the format's default of full opacity.
void OFDParser::readGraphicUnit(CT_GraphicUnit *unit, const QDomElement &element) const
{
    readID(unit, element);
    readReal(unit->MiterLimit, element, QStringLiteral("MiterLimit"));
    readReal(unit->LineWidth, element, QStringLiteral("LineWidth"));
    readBoxAttribute(unit->Boundary, element, QStringLiteral("Boundary"));
    readInt(unit->Alpha, element, QStringLiteral("Alpha"));
    readColorChild(unit->FillColor, element, QStringLiteral("ofd:FillColor"));
    readColorChild(unit->StrokeColor, element, QStringLiteral("ofd:StrokeColor"));
    readArray(unit->CTM, element, QStringLiteral("CTM"));
    readClips(unit, element.firstChildElement(QStringLiteral("ofd:Clips")));
}

// Path areas only; a clip of text areas alone keeps no area.
void OFDParser::readClips(CT_GraphicUnit *unit, const QDomElement &element) const
{
    forEachChild(element, QStringLiteral("ofd:Clip"), [&](const QDomElement &child) {
        CT_Clip clip;
        forEachChild(child, QStringLiteral("ofd:Area"), [&](const QDomElement &area) {
            // The matrix comes from the ofd:Area element, the boundary and the path data from the
            // ofd:Path inside it. Leaving the lambda here skips this area only.
            const QDomElement path = area.firstChildElement(QStringLiteral("ofd:Path"));
            if (path.isNull())
                return;
            CT_Clip::Area read;
            readArray(read.CTM, area, QStringLiteral("CTM"));
            readBoxAttribute(read.Boundary, path, QStringLiteral("Boundary"));
            readChildText(read.AbbreviatedData, path, QStringLiteral("ofd:AbbreviatedData"));
            clip.Areas.append(read);
        });
        // Each ofd:Clip gives an entry, even one that ended up without areas.
        unit->Clips.append(clip);
    });
}

// Returns whether the element exists, not whether its values could be read. Without the element
// the held colour stays untouched.
bool OFDParser::readColorChild(CT_Color *&held, const QDomElement &parent, const QString &name) const
{
    const QDomElement child = parent.firstChildElement(name);
    if (child.isNull())
        return false;
    auto *color = new CT_Color(kEmpty, 0, 0, nullptr, 255);
    // Put in place before it is filled, so that its owner already holds it while readColor runs.
    Ownership::replaceChild(held, color);
    readColor(color, child);
    return true;
}

void OFDParser::readColor(CT_Color *color, const QDomElement &element) const
{
    readArray(color->Value, element, QStringLiteral("Value"));
    readReference<CT_ColorSpace>(color->ColorSpace, element, QStringLiteral("ColorSpace"));
    // hasIndex is needed because 0 is both a possible index and the initial value.
    if (element.hasAttribute(QStringLiteral("Index"))) {
        color->Index = toInt(element.attribute(QStringLiteral("Index")));
        color->hasIndex = true;
    }
    readInt(color->Alpha, element, QStringLiteral("Alpha"));
}

Signatures *OFDParser::readSignature()
{
    const QDomDocument file = openFile();
    const QDomElement element = file.firstChildElement(QStringLiteral("ofd:Signatures"));
    if (element.isNull())
        return nullptr;
    auto *list = new Signatures;
    const QDomElement maxSignId = element.firstChildElement(QStringLiteral("ofd:MaxSignId"));
    if (!maxSignId.isNull())
        list->MaxSignId = ST_ID(toInt(maxSignId.text()), false);
    // Entries are collected completely before their files are opened, because their locations
    // resolve against the signature list. In a single loop the second entry would resolve against
    // the first signature's file.
    forEachChild(element, QStringLiteral("ofd:Signature"), [&](const QDomElement &child) {
        list->SignatureEntries->append(readSignatureEntry(child));
    });
    for (CT_Signature *entry : qAsConst(*list->SignatureEntries)) {
        currentLoc = entry->BaseLoc;
        // A signature file that is missing or has another root element adds a null here, so users
        // of the list have to test for it.
        entry->SignatureList->append(readSignNSignature());
    }
    return list;
}

// Stored as read: no setter checks, nothing registered.
CT_Signature *OFDParser::readSignatureEntry(const QDomElement &element) const
{
    auto *entry = new CT_Signature(kEmpty, kEmpty, kEmpty);
    entry->ID = idAttribute(element, QStringLiteral("ID"));
    entry->BaseLoc = location(QStringLiteral("Signature"), element.attribute(QStringLiteral("BaseLoc")));
    entry->Type = element.attribute(QStringLiteral("Type"));
    return entry;
}

// Expects currentLoc to name the signature's own file; the signed value and the seal are located
// relative to it.
Signature *OFDParser::readSignNSignature()
{
    const QDomDocument file = openFile();
    const QDomElement element = file.firstChildElement(QStringLiteral("ofd:Signature"));
    if (element.isNull())
        return nullptr;
    auto *signature = new Signature(kEmpty);
    const QDomElement info = element.firstChildElement(QStringLiteral("ofd:SignedInfo"));
    if (!info.isNull()) {
        signature->SignedInfo = new CT_SignedInfo(kEmpty, kEmpty);
        readSignedInfo(signature->SignedInfo, info);
    }
    readChildLocation(signature->SignedValue, element, QStringLiteral("ofd:SignedValue"),
                      QStringLiteral("SignedValue"));
    return signature;
}

// Optional parts without an element are not created, and their pointers stay as the constructor
// left them. The two helpers called with firstChildElement accept a null element and return at
// once.
void OFDParser::readSignedInfo(CT_SignedInfo *info, const QDomElement &element) const
{
    const QDomElement provider = element.firstChildElement(QStringLiteral("ofd:Provider"));
    if (!provider.isNull()) {
        info->Provider = new CT_Provider(kEmpty, kEmpty, kEmpty);
        info->Provider->ProviderName = provider.attribute(QStringLiteral("ProviderName"));
        info->Provider->Company = provider.attribute(QStringLiteral("Company"));
        info->Provider->Version = provider.attribute(QStringLiteral("Version"));
    }
    readChildText(info->SignatureMethod, element, QStringLiteral("ofd:SignatureMethod"));
    readChildText(info->SignatureDateTime, element, QStringLiteral("ofd:SignatureDateTime"));
    readReferences(info, element.firstChildElement(QStringLiteral("ofd:References")));
    readStampAnnot(info, element.firstChildElement(QStringLiteral("ofd:StampAnnot")));
    const QDomElement seal = element.firstChildElement(QStringLiteral("ofd:Seal"));
    if (!seal.isNull()) {
        info->Seal = new CT_Seal(kEmpty);
        readChildLocation(info->Seal->BaseLoc, seal, QStringLiteral("ofd:BaseLoc"), QStringLiteral("Seal"));
    }
}

// File references name files of the package: they resolve against the folder holding "OFD.xml".
void OFDParser::readReferences(CT_SignedInfo *info, const QDomElement &element) const
{
    if (element.isNull())
        return;
    info->References = new References;
    info->References->CheckMethod = element.attribute(QStringLiteral("CheckMethod"));
    forEachChild(element, QStringLiteral("ofd:Reference"), [&](const QDomElement &child) {
        auto *reference = new CT_Reference(kEmpty, kEmpty);
        info->References->ReferenceList->append(reference);
        // "Doc_0/Document.xml" and "/Doc_0/Document.xml" therefore name the same file, wherever
        // the signature file lies. The check value below is only stored as text; nothing is
        // computed or compared here.
        reference->FileRef = resolved(QStringLiteral("FileRef"), child.attribute(QStringLiteral("FileRef")), rootLoc);
        readChildText(reference->CheckValue, child, QStringLiteral("ofd:CheckValue"));
    });
}

// PageRef is kept as a plain number and not looked up in the ID table, so it may name a page that
// does not exist. Only the first stamp of a signature is read.
void OFDParser::readStampAnnot(CT_SignedInfo *info, const QDomElement &element) const
{
    if (element.isNull())
        return;
    info->StampAnnot = new CT_StampAnnot;
    info->StampAnnot->ID = idAttribute(element, QStringLiteral("ID"));
    info->StampAnnot->PageRef = idAttribute(element, QStringLiteral("PageRef"));
    readBoxAttribute(info->StampAnnot->Boundary, element, QStringLiteral("Boundary"));
}

// Without the child the target keeps its former value. The title only labels the location; it does
// not influence how it resolves.
void OFDParser::readChildLocation(ST_Loc &target, const QDomElement &parent, const QString &name,
                                  const QString &title) const
{
    const QDomElement child = parent.firstChildElement(name);
    if (!child.isNull())
        target = location(title, child.text());
}

// The result depends on the moment of the call: currentLoc must still be the file in which the
// text was found.
ST_Loc OFDParser::location(const QString &title, const QString &text) const
{
    return resolved(title, text, currentLoc);
}

// A location beginning with "/" counts from the package root; only when no such file exists is it
// read relative to the referring file, as older packages wrote it.
ST_Loc OFDParser::resolved(const QString &title, const QString &text, const ST_Loc &referring) const
{
    // From /pkg/Doc_0/Document.xml, "Pages/P.xml" leads to /pkg/Doc_0/Pages/P.xml. For
    // "/Doc_0/P.xml" the candidate /pkg/Doc_0/P.xml is placed ahead of the relative reading. Only
    // the absolute path is replaced at the end.
    ST_Loc loc(title, text, referring.absolutePath);
    QStringList candidates;
    if (text.startsWith(QLatin1Char('/')))
        candidates.append(packageRoot + text);
    candidates.append(loc.absolutePath);
    loc.absolutePath = located(candidates);
    return loc;
}

// The order of the candidates matters: an empty first one, or one outside the package, gives an
// empty path and the others are not tried.
QString OFDParser::located(const QStringList &candidates) const
{
    // The first candidate is the location's own meaning: when it leaves the package, nothing is opened.
    const QString first = insidePackage(candidates.value(0));
    return first.isEmpty() ? first : PackagePath::locate(packageRoot, candidates);
}

// An empty path passes through without a message. One outside the package becomes empty, which
// readCurrentFile later treats like a file it cannot open.
QString OFDParser::insidePackage(const QString &path) const
{
    if (path.isEmpty() || PackagePath::contains(packageRoot, path))
        return path;
    qCWarning(lcOfd).noquote() << "A location leaves the package and reads as a missing file:" << path;
    return kEmpty;
}

// An object without an ID is valid but is not registered, so no reference can find it.
void OFDParser::readID(CT_Base *object, const QDomElement &element) const
{
    if (element.hasAttribute(QStringLiteral("ID")))
        registerID(object, toInt(element.attribute(QStringLiteral("ID"))));
}

// Passing idTable along is what lets readReference find the object later, so this may run only
// after readDocument has set the table for the current document. The signature files are read
// without it.
void OFDParser::registerID(CT_Base *object, qint64 id) const
{
    object->setID(ST_ID(id, false), idTable);
}

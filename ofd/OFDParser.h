#ifndef OFDPARSER_H
#define OFDPARSER_H

#include "ST_ID.h"
#include "ST_Loc.h"

#include <QString>
#include <QStringList>
#include <QVector>

class CT_Base;
class CT_Color;
class CT_ColorSpace;
class CT_DocInfo;
class CT_DrawParam;
class CT_Font;
class CT_GraphicUnit;
class CT_Image;
class CT_Layer;
class CT_PageBlock;
class CT_TemplatePage;
class CT_Signature;
class CT_SignedInfo;
class Document;
class ID_Table;
class OFD;
class Page;
class Res;
class Signature;
class Signatures;
struct CT_PageArea;
class QDomDocument;
class QDomElement;
class QXmlStreamReader;

// Reads an unpacked OFD package into the model, all in the constructor. Files are outside input:
// a location that leaves the folder holding "OFD.xml" reads as a missing file, file and XML
// problems are logged and reading goes on, and a model exception (an invalid layer type) is
// logged and leaves a null root. Page files stream through, so that a page of millions of
// objects costs no more than the objects kept.
class OFDParser
{
public:
    // A page keeps at most this many drawing objects; the rest are left out (Page::objectsLeftOut).
    static constexpr int kMaxPageObjects = 200000;

    // `path` is the path of the package's "OFD.xml".
    explicit OFDParser(const QString &path);

    OFD *ofd; // the root, null when the package cannot be read; the caller takes and owns it

private:
    QDomDocument openFile() const;
    // The text of the current file, checked by PackageXml; null (logged) when it cannot be read.
    QByteArray readCurrentFile() const;

    OFD *readOFD();
    void readDocBodies(OFD *root, const QDomElement &element);
    CT_DocInfo *readDocInfo(const QDomElement &element) const;
    Document *readDocument();
    void readCommonData(Document *document, const QDomElement &element);
    void readPageList(Document *document, const QDomElement &element);
    CT_TemplatePage *readTemplateEntry(const QDomElement &element) const;
    void readTemplatePages(Document *document);
    void readResourceFiles(Document *document);
    void readResourceFile(const ST_Loc &file, Res *res);

    void readResource(Res *res);
    void readMultiMedias(Res *res, const QDomElement &element) const;
    QString mediaFile(const Res *res, const QDomElement &element) const;
    void readFont(CT_Font *font, const QDomElement &element) const;
    void readColorSpace(CT_ColorSpace *space, const QDomElement &element) const;
    void readDrawParam(CT_DrawParam *param, const QDomElement &element) const;

    void readPage(Page *page);
    void readPageChild(Page *page, QXmlStreamReader &reader, bool &contentSeen);
    void readContent(Page *page, QXmlStreamReader &reader) const;
    void readLayer(Page *page, QXmlStreamReader &reader, int &budget) const;
    void readLayerBlock(Page *page, CT_Layer *layer, QXmlStreamReader &reader, int &budget) const;
    void readObject(CT_Layer *layer, QXmlStreamReader &reader, QVector<CT_Image *> &images) const;
    // A nested block: its objects and blocks in one pass, with their file order.
    bool readPageBlock(CT_PageBlock *block, const QDomElement &element, int &budget) const;
    void readText(CT_PageBlock *block, const QDomElement &element) const;
    void readPath(CT_PageBlock *block, const QDomElement &element) const;
    void readImage(CT_PageBlock *block, const QDomElement &element) const;
    void readClips(CT_GraphicUnit *unit, const QDomElement &element) const;
    void readPageArea(CT_PageArea *area, const QDomElement &element) const;
    void readGraphicUnit(CT_GraphicUnit *unit, const QDomElement &element) const;
    // Replaces `held` by a colour read from the named child; false when there is no such child.
    bool readColorChild(CT_Color *&held, const QDomElement &parent, const QString &name) const;
    void readColor(CT_Color *color, const QDomElement &element) const;

    Signatures *readSignature();
    Signature *readSignNSignature();
    CT_Signature *readSignatureEntry(const QDomElement &element) const;
    void readSignedInfo(CT_SignedInfo *info, const QDomElement &element) const;
    void readReferences(CT_SignedInfo *info, const QDomElement &element) const;
    void readStampAnnot(CT_SignedInfo *info, const QDomElement &element) const;

    // Sets `target` from the text of the named child, when there is one.
    void readChildLocation(ST_Loc &target, const QDomElement &parent, const QString &name,
                           const QString &title) const;
    // A location written in the current file, resolved against it and kept inside the package.
    ST_Loc location(const QString &title, const QString &text) const;
    ST_Loc resolved(const QString &title, const QString &text, const ST_Loc &referring) const;
    // The file the first fitting candidate names inside the package (PackagePath::locate); a
    // location that leaves the package is logged and empty.
    QString located(const QStringList &candidates) const;
    // `path` when it lies inside the package; otherwise logged and empty, a missing file.
    QString insidePackage(const QString &path) const;
    // Gives a read object the ID of its "ID" attribute, when it has one, by the identifier rule.
    void readID(CT_Base *object, const QDomElement &element) const;
    // Stores the ID and registers the object in the current table, under ID + 1 when ID is taken.
    void registerID(CT_Base *object, qint64 id) const;
    // Sets `target` from the attribute only when the ID names a registered object of kind T.
    template <class T>
    void readReference(ST_ID &target, const QDomElement &element, const QString &attribute) const;

    ST_Loc rootLoc;      // the location of "OFD.xml"; file references resolve against its folder
    QString packageRoot; // the cleaned folder holding "OFD.xml"; nothing outside it is opened
    ST_Loc currentLoc;   // the file being read; every path read is resolved against it
    ID_Table *idTable;   // the table of the document being read; not owned

    Q_DISABLE_COPY(OFDParser)
};

#endif

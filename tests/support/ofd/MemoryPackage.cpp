/*
 * Builds the package model from heap objects: converterLike makes the root and attaches a document
 * with its resources and one page, and then the signatures. Pages and resources take their ids
 * from MemoryPackage::Id and pass them to setID with the table of that one document. The signature
 * paths start with `source`, the folder in which writeSources puts the picture, the seal and the
 * value, so a test must give both functions the same folder.
 */
#include "MemoryPackage.h"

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
#include "CT_Text.h"
#include "DocBody.h"
#include "Document.h"
#include "OFD.h"
#include "PackageFixture.h"
#include "Page.h"
#include "Pages.h"
#include "References.h"
#include "Res.h"
#include "Signature.h"
#include "Signatures.h"
#include "TextCode.h"

#include <QBuffer>
#include <QImage>

namespace {
const QString kEmpty("");

// A location as the converter makes it: title, relative and referring path all the same text.
ST_Loc sameText(const QString &text)
{
    return ST_Loc(text, text, text);
}

// Both resource files use the base "Res". A media file named image.png therefore belongs at
// Doc_0/Res/image.png, where writeSources puts it.
Res *resource()
{
    auto *res = new Res(kEmpty, nullptr, nullptr, nullptr, nullptr);
    res->setBaseLoc(QStringLiteral("Res"));
    return res;
}

// Sets the id and hands back the same pointer with its own type, so that an object can be created,
// numbered and stored in one expression.
template <class T>
T *identified(T *object, int id, ID_Table *table)
{
    object->setID(ST_ID(id, false), table);
    return object;
}

void addPublicResources(Document *document)
{
    // The table belongs to the document, so the document has to exist before its resources and
    // pages are built.
    ID_Table *table = document->IDTable;
    Res *res = resource();
    res->Fonts->append(identified(new CT_Font, MemoryPackage::kFont, table));
    res->ColorSpaces->append(identified(new CT_ColorSpace(QStringLiteral("RGB"), kEmpty), MemoryPackage::kColorSpace, table));
    res->DrawParams->append(identified(new CT_DrawParam, MemoryPackage::kDrawParam, table));
    document->PublicResources->append(res);
    // The picture goes into a second Res, for the document resources; the font, the colour space
    // and the drawing parameter stay in the public one. This matches the two file names that
    // document() sets.
    Res *own = resource();
    auto *media = identified(new CT_MultiMedia, MemoryPackage::kMedia, table);
    media->Type = QStringLiteral("Image");
    media->Format = QStringLiteral("PNG");
    media->MediaFile = QStringLiteral("image.png");
    own->MultiMedias->append(media);
    document->DocumentResources->append(own);
}

CT_Layer *contentLayer(ID_Table *table)
{
    // Objects are created in an order that differs from their ids: the image (6) comes before the
    // text (4) and the path (5). Code that sorts by id gives another order than code that keeps
    // the order of creation.
    auto *layer = identified(new CT_Layer(QStringLiteral("Body"), 0, nullptr), MemoryPackage::kLayer, table);
    auto *image = identified(new CT_Image(MemoryPackage::kMedia, table, 0), MemoryPackage::kImage, table);
    image->Boundary = ST_Box(10, 20, 50, 30.5);
    layer->ImageObject->append(image);
    auto *text = identified(new CT_Text, MemoryPackage::kText, table);
    text->Boundary = ST_Box(20, 20, 170, 10);
    text->Font = ST_ID(MemoryPackage::kFont, false);
    text->Size = 4.2333333;
    text->setFillColor(new CT_Color(QStringLiteral("0 0 0"), 0, 0, nullptr, 255));
    auto *code = new TextCode;
    code->Y = 7.5;
    // Three advances of 4.2333 for the three gaps between the four characters of the text below.
    code->setDeltaX(QStringLiteral("g 3 4.2333"));
    code->Text = QStringLiteral("采购合同");
    text->TextCodes->append(code);
    layer->TextObject->append(text);
    auto *path = identified(new CT_Path(QStringLiteral("M 0 0 L 170 0"), true, false, QStringLiteral("NonZero")),
                            MemoryPackage::kPath, table);
    path->Boundary = ST_Box(20, 35, 170, 1);
    layer->PathObject->append(path);
    // The inner path is numbered in the same table but is stored in the block, not in the layer's
    // own list of paths.
    auto *block = identified(new CT_PageBlock, MemoryPackage::kBlock, table);
    auto *inner = identified(new CT_Path(QStringLiteral("M 0 0 L 1 1"), true, true, QStringLiteral("Even-Odd")),
                             MemoryPackage::kBlockPath, table);
    inner->Boundary = ST_Box(0, 0, 1, 1);
    block->PathObject->append(inner);
    layer->PageBlock->append(block);
    return layer;
}

Page *page(ID_Table *table)
{
    auto *page = identified(new Page, MemoryPackage::kPage, table);
    page->BaseLoc = sameText(QStringLiteral("Pages/Page_0/Content.xml"));
    page->Area = new CT_PageArea;
    page->Area->PhysicalBox = ST_Box(0, 0, 210, 297);
    // The layer without objects comes first, so a reader meets it before the one with content.
    page->Layers->append(identified(new CT_Layer(QStringLiteral("Background"), 0, nullptr), MemoryPackage::kEmptyLayer, table));
    page->Layers->append(contentLayer(table));
    return page;
}

Document *document()
{
    auto *document = new Document(kEmpty, kEmpty, kEmpty);
    document->CommonData = new CT_CommonData;
    // kMedia is the last enumerator and so the greatest id, 12. An id added after it has to take
    // its place here.
    document->CommonData->setMaxUnitID(MemoryPackage::kMedia);
    document->CommonData->PageArea = new CT_PageArea;
    document->CommonData->PageArea->PhysicalBox = ST_Box(0, 0, 210, 297);
    document->CommonData->PublicRes->append(sameText(QStringLiteral("PublicRes.xml")));
    document->CommonData->DocumentRes->append(sameText(QStringLiteral("DocumentRes.xml")));
    // Resources are registered before the page is built, because the page's image and text refer
    // to them by id.
    addPublicResources(document);
    document->Pages = new Pages;
    document->Pages->PageList->append(page(document->IDTable));
    return document;
}

// Builds the chain from the inside out: reference, stamp and seal go into the signed info, that
// into the signature, and the signature into the one entry of the list.
Signatures *signatures(const QString &source)
{
    auto *references = new References;
    references->setCheckMethod(QStringLiteral("SM3"));
    // The check value is a fixed text; nothing here computes a digest of the page.
    auto *reference = new CT_Reference(kEmpty, QStringLiteral("Y2hlY2s="));
    reference->setFileRef(source + QStringLiteral("/Doc_0/Pages/Page_0/Content.xml"));
    references->ReferenceList->append(reference);
    auto *stamp = new CT_StampAnnot;
    stamp->setID(1);
    // The value 1 is the id of the page, MemoryPackage::kPage.
    stamp->PageRef = ST_ID(1, false);
    stamp->Boundary = ST_Box(100, 200, 40, 40);
    auto *info = new CT_SignedInfo(QStringLiteral("1.2.156.10197.1.501"), QStringLiteral("2024-01-02T03:04:05"));
    info->setProvider(new CT_Provider(QStringLiteral("Fennick"), QStringLiteral("1.0"), QStringLiteral("Fennick")));
    info->setReferences(references);
    info->setStampAnnot(stamp);
    info->setSeal(new CT_Seal(source + QStringLiteral("/seal.esl")));
    auto *signature = new Signature(source + QStringLiteral("/value.dat"));
    signature->setSignedInfo(info);
    auto *entry = new CT_Signature(QStringLiteral("Seal"), QStringLiteral("Sign_0/Signature.xml"),
                                   source + QStringLiteral("/Doc_0/Signs/Signatures.xml"));
    entry->setID(1);
    entry->setSignatureList(new QVector<Signature *>{signature});
    auto *list = new Signatures;
    list->SignatureEntries->append(entry);
    return list;
}
}

// The contents come from sourceFile, so a test can call it again with the same name to get the
// bytes it should find in the package.
bool MemoryPackage::writeSources(const QString &source)
{
    return PackageFixture::writeFolder(source, {{QStringLiteral("Doc_0/Res/image.png"), sourceFile(QStringLiteral("image.png"))},
                                                {QStringLiteral("seal.esl"), sourceFile(QStringLiteral("seal.esl"))},
                                                {QStringLiteral("value.dat"), sourceFile(QStringLiteral("value.dat"))}});
}

QByteArray MemoryPackage::sourceFile(const QString &name)
{
    // Other names get bytes that depend on the name, so mixed-up files show: "seal.esl" gives 9 +
    // 8 + 3000 = 3017 bytes.
    if (!name.endsWith(QLatin1String(".png")))
        return QByteArray("bytes of ") + name.toUtf8() + QByteArray(3000, '\x7f');
    // The picture is a real PNG of 8 x 4 red pixels that a decoder accepts.
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

OFD *MemoryPackage::converterLike(const QString &source)
{
    auto *root = new OFD(QString(), QStringLiteral("1.0"), QStringLiteral("OFD"));
    auto *body = new DocBody(new CT_DocInfo(QStringLiteral("doc-id"), QStringLiteral("合同"), kEmpty, kEmpty, kEmpty,
                                            QStringLiteral("2024-01-02"), QString(), QString(), QString(), QString(),
                                            QString(), nullptr));
    body->setDocRoot(QStringLiteral("Doc_0/Document.xml"));
    // This path is joined with a backslash, unlike the others here: code that splits at "/" sees
    // the last folder of `source` and "temp" as one name.
    body->setSignatures(source + QStringLiteral("\\temp"), QStringLiteral("Doc_0/Signs/Signatures.xml"));
    root->DocBodys->append(body);
    // Body, document and signature list are appended once each, so index 0 stands for the same
    // document in the three lists.
    root->Documents->append(document());
    root->SignatureLists->append(signatures(source));
    return root;
}

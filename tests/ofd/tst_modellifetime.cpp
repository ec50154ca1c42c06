/*
 * Builds an OFD tree bottom up from small factory functions, swaps parts of it and frees it all
 * with a single delete. Each container owns the heap objects handed to it, while the document's
 * ID_Table only refers to them. Order matters in document(): resources are registered under fixed
 * IDs before the pages that refer to them are made. Setters are called both with new objects and
 * with the pointer they already hold, as the two cases need opposite handling of the old value.
 */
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
#include "ID_Table.h"
#include "InvalidIDException.h"
#include "InvalidValueException.h"
#include "OFD.h"
#include "Page.h"
#include "Pages.h"
#include "References.h"
#include "Res.h"
#include "Signature.h"
#include "Signatures.h"
#include "TextCode.h"

#include <QtTest>

// Builds a whole package model, replaces parts of it through the setters and destroys it; the sanitizer
// build turns any leak or double release into a failure.
class TestModelLifetime : public QObject
{
    Q_OBJECT
private slots:
    void wholePackage();
    void refusedLayerLeavesNothing();
};

namespace {
// Content refers to the shared resources by these numbers, so each must be registered under
// exactly its own.
const int kFont = 1;
const int kColorSpace = 2;
const int kDrawParam = 3;
const int kImage = 4;

int nextID(ID_Table *ids)
{
    // The offset keeps content clear of the fixed IDs 1 to 4. With the four resources registered
    // the first page gets 14, and each further registration moves the next number up by one.
    return ids->size() + 10;
}

template <class T>
T *identified(T *object, ID_Table *ids, int id)
{
    // Registers the object and hands it back, so that creation and insertion fit in one
    // expression. Ownership stays with whoever receives the pointer, not with the table.
    object->setID(ST_ID(id, false), ids);
    return object;
}

CT_Color *colour(const QString &value)
{
    // Makes a new object on each call, because the receiver frees it; one colour given to two
    // owners would be released twice.
    return new CT_Color(value, 0, kColorSpace, nullptr, 255);
}

CT_Text *text(ID_Table *ids)
{
    auto *t = identified(new CT_Text, ids, nextID(ids));
    t->Font = ST_ID(kFont, false);
    t->setFillColor(colour("0 0 0"));
    t->setStrokeColor(colour("255 0 0"));
    for (int i = 0; i < 2; ++i) {
        auto *code = new TextCode;
        code->Text = QStringLiteral("印章");
        code->setDeltaX("3.5");
        t->TextCodes->append(code);
    }
    return t;
}

CT_Path *path(ID_Table *ids)
{
    auto *p = identified(new CT_Path("M 0 0 L 10 10 C", true, true, "NonZero"), ids, nextID(ids));
    p->setFillColor(colour("0 0 255"));
    return p;
}

CT_Image *image(ID_Table *ids)
{
    // The image gets the resource ID along with the table, in which documentResources has already
    // entered kImage.
    return identified(new CT_Image(kImage, ids, 0), ids, nextID(ids));
}

// Fills a block with one object of each kind and, depth times over, a nested block of the same.
void fill(CT_PageBlock *block, ID_Table *ids, int depth)
{
    block->getTextObject()->append(text(ids));
    block->getPathObject()->append(path(ids));
    block->getImageObject()->append(image(ids));
    // The recursion ends here after adding three objects per level, so a depth of 2 gives 9
    // objects and a depth of 1 gives 6.
    if (depth == 0)
        return;
    // The nested block takes its ID before its content does, so nextID moves on for the objects
    // inside it.
    auto *nested = identified(new CT_PageBlock, ids, nextID(ids));
    fill(nested, ids, depth - 1);
    block->getPageBlock()->append(nested);
}

Res *publicResources(ID_Table *ids)
{
    // Null lists are replaced by empty ones in Res, which is why the append calls below can go
    // straight ahead.
    auto *res = new Res("Res", nullptr, nullptr, nullptr, nullptr);
    res->Fonts->append(identified(new CT_Font, ids, kFont));
    res->ColorSpaces->append(identified(new CT_ColorSpace("RGB", ""), ids, kColorSpace));
    auto *param = identified(new CT_DrawParam, ids, kDrawParam);
    // A new draw parameter already has a fill colour object. The field is assigned directly here,
    // so the old colour has to be freed first and the flag set by hand.
    delete param->FillColor;
    param->FillColor = colour("10 20 30");
    param->hasFillColor = true;
    res->DrawParams->append(param);
    return res;
}

Res *documentResources(ID_Table *ids)
{
    auto *media = identified(new CT_MultiMedia, ids, kImage);
    media->Type = QStringLiteral("Image");
    media->MediaFile = QStringLiteral("/w/Doc_0/Res/Image_0.png");
    // The resource adopts the vector and the media object in it.
    return new Res("Res", nullptr, nullptr, nullptr, new QVector<CT_MultiMedia *>{media});
}

Page *page(ID_Table *ids, int index)
{
    auto *p = identified(new Page, ids, nextID(ids));
    // For index 0 this resolves to /w/Doc_0/Pages/Page_0/Content.xml.
    p->BaseLoc = ST_Loc("Page", QString("Pages/Page_%1/Content.xml").arg(index), "/w/Doc_0/Document.xml");
    p->Area = new CT_PageArea;
    p->Area->PhysicalBox = ST_Box(0, 0, 210, 297);
    p->PageResources->append(new Res("", nullptr, nullptr, nullptr, nullptr));
    p->PageRes->append(ST_Loc("PageRes", "Res.xml"));
    // The draw parameter is looked up in the table, and an unknown ID makes the constructor throw.
    // The second layer passes 0, meaning none, and so can do without a table.
    p->Layers->append(new CT_Layer("Body", kDrawParam, ids));
    p->Layers->append(new CT_Layer("Foreground", 0, nullptr));
    for (CT_Layer *layer : *p->Layers)
        fill(layer, ids, 2);
    return p;
}

Document *document()
{
    auto *doc = new Document("", "", "");
    ID_Table *ids = doc->IDTable;
    // A new document has neither CommonData nor Pages, so both are created here before use.
    doc->CommonData = new CT_CommonData;
    doc->CommonData->PageArea = new CT_PageArea;
    doc->CommonData->PublicRes->append(ST_Loc("PublicRes", "PublicRes.xml", "/w/Doc_0/Document.xml"));
    // The resources must come before the page loop: layers look up kDrawParam while they are
    // constructed.
    doc->PublicResources->append(publicResources(ids));
    doc->DocumentResources->append(documentResources(ids));
    doc->Pages = new Pages;
    for (int i = 0; i < 2; ++i)
        doc->Pages->PageList->append(page(ids, i));
    doc->CommonData->setMaxUnitID(ids->size());
    return doc;
}

CT_SignedInfo *signedInfo(int pageRef)
{
    auto *info = new CT_SignedInfo("1.2.156.10197.1.501", "2021-01-02T03:04:05");
    info->setProvider(new CT_Provider("Fennick", "1.0", "Fennick"));
    auto *refs = new References;
    refs->setCheckMethod("1.2.156.10197.1.401");
    refs->ReferenceList->append(new CT_Reference("/w/Doc_0/Document.xml", "qmU="));
    refs->ReferenceList->append(new CT_Reference("/w/OFD.xml", "AAA="));
    info->setReferences(refs);
    auto *annot = new CT_StampAnnot;
    annot->setID(pageRef);
    annot->PageRef = ST_ID(pageRef, false);
    annot->Boundary = ST_Box(10.5, 20, 40, 40);
    // As with the provider, references and seal, the signed info takes over the annotation and
    // frees it.
    info->setStampAnnot(annot);
    info->setSeal(new CT_Seal("Seal.esl"));
    return info;
}

Signatures *signatures()
{
    auto *list = new Signatures;
    for (int i = 0; i < 2; ++i) {
        auto *entry = new CT_Signature("Seal", "", "");
        entry->setID(i + 1);
        entry->setBaseLoc("/w/Doc_0/Signs/temp", QString("/Sign_%1/Signature.xml").arg(i));
        auto *signature = new Signature("/w/Doc_0/Signs/Sign_0/SignedValue.dat");
        signature->setSignedInfo(signedInfo(i + 1));
        entry->setSignatureList(new QVector<Signature *>{signature});
        list->SignatureEntries->append(entry);
    }
    // The entries are numbered from 1, so the highest ID equals their count.
    list->MaxSignId = ST_ID(2, false);
    return list;
}

OFD *package()
{
    auto *ofd = new OFD("/w/OFD.xml", "1.1", "OFD");
    auto *custom = new QVector<QStringList>{{"k", "v"}};
    // Ownership passes along a chain: the body owns the document info, which owns the custom data
    // vector.
    auto *body = new DocBody(new CT_DocInfo("id", "t", "a", "s", "", "", "", "", "", "", "", custom));
    body->setDocRoot("Doc_0/Document.xml");
    body->setSignatures("/w/OFD.xml", "Doc_0/Signs/Signatures.xml");
    ofd->DocBodys->append(body);
    ofd->Documents->append(document());
    ofd->SignatureLists->append(signatures());
    return ofd;
}

// Replaces lists and children of the content with new ones, and gives some setters what they hold.
void replaceContent(Document *doc)
{
    ID_Table *ids = doc->IDTable;
    CT_Layer *layer = doc->Pages->PageList->first()->Layers->first();
    // The setter has to free the old vector together with the texts in it, as nothing else holds
    // them.
    layer->setTextObject(new QVector<CT_Text *>{text(ids)});
    // Here the setter gets the list it already holds. It must notice this and free nothing, or the
    // layer would be left with a dangling pointer.
    layer->setPathObject(layer->getPathObject());
    layer->setImageObject(new QVector<CT_Image *>{image(ids), image(ids)});
    // This block gets no ID of its own, but the objects filled into it are registered as usual.
    auto *nested = new CT_PageBlock;
    fill(nested, ids, 1);
    layer->setPageBlock(new QVector<CT_PageBlock *>{nested});

    CT_Path *first = layer->getPathObject()->first();
    first->setFillColor(colour("1 2 3"));
    // The same rule holds for a single child: setting the current colour again must keep it alive,
    // and the colour is read back later.
    first->setFillColor(first->FillColor);
    first->setStrokeColor(colour("4 5 6"));

    Res *res = doc->DocumentResources->first();
    // First the current list, then a new one, so that a setter which only handles one of the two
    // cases fails.
    res->setMultiMedias(res->MultiMedias);
    res->setMultiMedias(new QVector<CT_MultiMedia *>{new CT_MultiMedia});
}

void replaceSignatures(Signatures *list)
{
    CT_SignedInfo *info = list->SignatureEntries->first()->SignatureList->first()->SignedInfo;
    info->setProvider(new CT_Provider("other", "", ""));
    info->setReferences(info->References);
    // Replaces the list inside the references object just kept by the line above, so that object
    // must still be valid.
    info->References->setReferenceList(new QVector<CT_Reference *>{new CT_Reference("", "")});
    info->setStampAnnot(new CT_StampAnnot);
    info->setSeal(info->Seal);
    info->setSeal(new CT_Seal("Other.esl"));

    CT_Signature *second = list->SignatureEntries->at(1);
    second->SignatureList->first()->setSignedInfo(signedInfo(2));
    second->setSignatureList(second->SignatureList);
    // The null entry checks that destroying a list copes with empty slots; it still counts towards
    // the size.
    second->setSignatureList(new QVector<Signature *>{new Signature(""), nullptr});
}

int objectCount(CT_PageBlock *block)
{
    // Counts texts, paths and images at all depths; the blocks themselves are not counted.
    int n = block->getTextObject()->size() + block->getPathObject()->size() + block->getImageObject()->size();
    for (CT_PageBlock *nested : *block->getPageBlock())
        n += objectCount(nested);
    return n;
}
}

void TestModelLifetime::wholePackage()
{
    OFD *ofd = package();
    Document *doc = ofd->Documents->first();
    ID_Table *ids = doc->IDTable;
    CT_Text *firstText = doc->Pages->PageList->first()->Layers->first()->getTextObject()->first();
    // Lookups through the table are done before replaceContent, which frees some of the registered
    // objects.
    QVERIFY(ids->getItem<CT_Font>(int(firstText->Font.id)));
    QVERIFY(!ids->getItem<CT_Font>(kImage));
    QCOMPARE(ids->getItem<CT_DrawParam>(kDrawParam)->FillColor->Value.text, QString("10 20 30"));
    QCOMPARE(doc->Pages->PageList->first()->Layers->first()->DrawParam.id, qint64(kDrawParam));
    // Filled to depth 2, the layer has three levels of three objects each.
    QCOMPARE(objectCount(doc->Pages->PageList->at(1)->Layers->at(1)), 9);

    replaceContent(doc);
    replaceSignatures(ofd->SignatureLists->first());

    CT_Layer *replaced = doc->Pages->PageList->first()->Layers->first();
    QCOMPARE(replaced->getTextObject()->size(), 1);
    QCOMPARE(replaced->getImageObject()->size(), 2);
    // One text, the one path that was kept, two images, and six objects from the new block with
    // its two levels.
    QCOMPARE(objectCount(replaced), 1 + 1 + 2 + 6);
    // Shows that the colour survived being set a second time.
    QCOMPARE(replaced->getPathObject()->first()->FillColor->Value.text, QString("1 2 3"));
    QCOMPARE(doc->DocumentResources->first()->MultiMedias->size(), 1);
    CT_SignedInfo *info = ofd->SignatureLists->first()->SignatureEntries->first()->SignatureList->first()->SignedInfo;
    QCOMPARE(info->Provider->ProviderName, QString("other"));
    QCOMPARE(info->Seal->BaseLoc.absolutePath, QString("Other.esl"));
    QCOMPARE(info->References->ReferenceList->size(), 1);
    QCOMPARE(ofd->SignatureLists->first()->SignatureEntries->at(1)->SignatureList->size(), 2);

    // Frees the whole tree. A failed check above returns before this line, so a leak reported
    // along with it may only be a consequence.
    delete ofd;
}

void TestModelLifetime::refusedLayerLeavesNothing()
{
    ID_Table ids;
    // When a constructor throws, the language frees the object's own memory but does not run its
    // destructor. Anything the constructor body has allocated by then must be released by the
    // constructor itself. Here the layer type is refused because of its lower-case b.
    QVERIFY_EXCEPTION_THROWN(new CT_Layer("body", 0, nullptr), InvalidValueException);
    // The table is empty, so draw parameter 7 cannot be found.
    QVERIFY_EXCEPTION_THROWN(new CT_Layer("Body", 7, &ids), InvalidIDException);
    QVERIFY_EXCEPTION_THROWN(new CT_ColorSpace("Lab", "profile.icc"), InvalidValueException);
    // The null first argument is refused.
    QVERIFY_EXCEPTION_THROWN(new CT_SignedInfo(QString(), ""), InvalidValueException);
}

QTEST_APPLESS_MAIN(TestModelLifetime)
#include "tst_modellifetime.moc"

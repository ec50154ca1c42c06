/*
 * Checks how the writer merges an edited in-memory model into a package that already exists on
 * disk. Each test writes a small package, fills a separate model with the changes alone, runs
 * updateOFD() on the package folder, and then examines the files as XML, by reading them with the
 * parser again, or by comparing snapshots. The model is never loaded from the package, so whatever
 * survives from the old files was kept by the writer. New objects go into the layer found in the
 * page file, and a page file that cannot be read must stay untouched.
 */
#include "CT_Color.h"
#include "CT_CommonData.h"
#include "CT_Font.h"
#include "CT_Image.h"
#include "CT_Layer.h"
#include "CT_MultiMedia.h"
#include "CT_Path.h"
#include "CT_Text.h"
#include "DocBody.h"
#include "Document.h"
#include "OFD.h"
#include "OFDParser.h"
#include "OFDWriter.h"
#include "PackageFixture.h"
#include "Page.h"
#include "Pages.h"
#include "ParsedPackage.h"
#include "Res.h"
#include "TextCode.h"

#include <QtTest>

#include <QDomDocument>

#include <memory>

namespace {
using Files = PackageFixture::Files;

// Path from the package root, while the model names the same page as "Pages/Page_0/Content.xml",
// relative to Doc_0.
const QString kPage0 = QStringLiteral("Doc_0/Pages/Page_0/Content.xml");
// The starting point for the page tests: one layer with ID 2, holding image 3, which shows
// resource 7. Expected IDs and attributes below depend on these values.
const QString kLayerWithImage = QStringLiteral("        <ofd:Layer ID=\"2\" Type=\"Body\">\n"
                                               "            <ofd:ImageObject ID=\"3\" Boundary=\"0 0 10 10\" ResourceID=\"7\"/>\n"
                                               "        </ofd:Layer>\n");

// The public resources already hold a font with ID 1, which addsResourcesAndMissingFiles() relies
// on. The picture is a placeholder text, because the tests look at names and paths and never
// decode it.
Files package(const QString &layers = kLayerWithImage)
{
    Files files = PackageFixture::onePage(
        "    <ofd:Fonts>\n        <ofd:Font ID=\"1\" FontName=\"宋体\" FamilyName=\"宋体\"/>\n    </ofd:Fonts>\n", layers);
    files["Doc_0/Res/img.png"] = "picture already saved by the converter";
    return files;
}

ST_Loc sameText(const QString &text)
{
    // All three texts of the location are the same relative path, so the model gives the writer no
    // absolute path. The package folder reaches it through its constructor.
    return ST_Loc(text, text, text);
}

// The in-memory model of an edited document, as the converter hands it over: empty until filled.
struct EditedModel
{
    // Sets up what the helpers and the writer reach through: common data with the names of both
    // resource files, and an empty page list that addPage() appends to. Document is appended to
    // root, so it must not be deleted separately.
    EditedModel() : root(new OFD(QString(), "1.0", "OFD")), document(new Document("", "", ""))
    {
        auto *body = new DocBody(nullptr);
        body->setDocRoot("Doc_0/Document.xml");
        root->DocBodys->append(body);
        root->Documents->append(document);
        document->CommonData = new CT_CommonData;
        document->CommonData->PublicRes->append(sameText("PublicRes.xml"));
        document->CommonData->DocumentRes->append(sameText("DocumentRes.xml"));
        document->Pages = new Pages;
    }

    // Adds a page with a single Body layer and returns that layer, so callers can put objects on
    // it straight away. The location is relative to the document folder.
    CT_Layer *addPage(const QString &location)
    {
        auto *page = new Page;
        page->BaseLoc = sameText(location);
        auto *layer = new CT_Layer("Body", 0, nullptr);
        page->Layers->append(layer);
        document->Pages->PageList->append(page);
        return layer;
    }

    // T is deduced from both the list and the object, so they must agree exactly. Returning the
    // object lets a caller set a field in the same statement.
    template <class T>
    T *add(QVector<T *> *list, T *object, int id)
    {
        // The ID is set together with the ID table of the document, before the object enters the
        // list.
        object->setID(ST_ID(id, false), document->IDTable);
        list->append(object);
        return object;
    }

    CT_Image *addImage(CT_Layer *layer, int id, int resource, const ST_Box &box)
    {
        CT_Image *image = add(layer->ImageObject, new CT_Image(resource, document->IDTable, 0), id);
        image->Boundary = box;
        return image;
    }

    std::unique_ptr<OFD> root;
    Document *document; // owned by root
};

// A file that cannot be parsed gives a null element. Lookups on it return further null elements
// and empty attributes, so a comparison fails without a crash. Namespaces are not processed, which
// is why tags are looked up with their "ofd:" prefix.
QDomElement rootElement(const QString &file)
{
    QDomDocument document;
    document.setContent(PackageFixture::readFile(file));
    return document.documentElement();
}

// Lists the direct children in document order as tag and ID, such as "ofd:ImageObject#3". A child
// without an ID ends in a bare "#".
QStringList childTags(const QDomElement &parent)
{
    QStringList tags;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        tags << e.tagName() + "#" + e.attribute("ID");
    return tags;
}
}

class TestOFDUpdater : public QObject
{
    Q_OBJECT
private slots:
    void addsObjectsToTheFirstLayer();
    void layersGoIntoOneNewLayer();
    void modelWithoutObjectsChangesNothing_data();
    void modelWithoutObjectsChangesNothing();
    void addsResourcesAndMissingFiles();
    void unreadablePageFileStaysAsItWas();
};

void TestOFDUpdater::addsObjectsToTheFirstLayer()
{
    const ParsedPackage before(package());
    EditedModel model;
    CT_Layer *layer = model.addPage("Pages/Page_0/Content.xml");
    CT_Text *text = model.add(layer->TextObject, new CT_Text, 20);
    text->Boundary = ST_Box(20, 30, 100, 8);
    text->Font = ST_ID(1, false);
    text->Size = 3.5;
    // The colour is given through a setter, and the test expects it back as a FillColor child
    // element, not as an attribute.
    text->setFillColor(new CT_Color("255 0 0", 0, 0, nullptr, 255));
    auto *code = new TextCode;
    code->Y = 12.5;
    // DeltaX is given in its short form with a "g" group, and the text must reach the file
    // unchanged, not expanded. X is left unset on purpose for the check further down.
    code->setDeltaX("g 2 3.5");
    code->Text = "新增";
    text->TextCodes->append(code);
    CT_Path *path = model.add(layer->PathObject, new CT_Path("M 0 0 L 10 0", true, false, "NonZero"), 12);
    path->LineWidth = 0.5;
    path->Boundary = ST_Box(1, 2, 10, 1);
    // This image changes an existing one: it has ID 0, UpdateState 2 and resource 7, the resource
    // that image 3 in the file shows. The next image, with ID 30 and no such state, is a new one.
    model.addImage(layer, 0, 7, ST_Box(5, 6, 70, 80))->UpdateState = 2;
    model.addImage(layer, 30, 9, ST_Box(1, 2, 50, 30.5));
    CT_PageBlock *block = model.add(layer->PageBlock, new CT_PageBlock, 40);
    model.add(block->PathObject, new CT_Path("M 1 1", true, true, "NonZero"), 41)->Boundary = ST_Box(0, 0, 1, 1);

    // The folder is passed with a closing slash. The update works on the files of the package in
    // place.
    QVERIFY(OFDWriter(model.root.get(), before.folder() + "/").updateOFD());

    const QString file = before.folder() + "/" + kPage0;
    const QByteArray written = PackageFixture::readFile(file);
    // Compared as raw text, because the declaration and the indentation are lost once the file is
    // parsed as XML.
    QVERIFY(written.startsWith("<?xml version='1.0' encoding='UTF-8'?>\n<ofd:Page"));
    QVERIFY(written.contains("\n    <ofd:Content>\n        <ofd:Layer"));
    const QDomElement first = rootElement(file).firstChildElement("ofd:Content").firstChildElement("ofd:Layer");
    // Image 3 keeps its ID and its place, and the new objects follow it. The path was given ID 12
    // but is written as 13, whereas 20, 30, 40 and 41 are kept.
    QCOMPARE(childTags(first), QStringList({"ofd:ImageObject#3", "ofd:TextObject#20", "ofd:PathObject#13",
                                            "ofd:ImageObject#30", "ofd:PageBlock#40"}));
    // The box was "0 0 10 10" before, so the existing element was changed and no second one was
    // added for resource 7.
    QCOMPARE(first.firstChildElement("ofd:ImageObject").attribute("Boundary"), QString("5 6 70 80"));
    const QDomElement textObject = first.firstChildElement("ofd:TextObject");
    // Exactly ID, Boundary, Font and Size: other text properties that were not set must not appear
    // as attributes.
    QCOMPARE(textObject.attributes().size(), 4);
    QCOMPARE(textObject.attribute("Boundary"), QString("20 30 100 8"));
    QCOMPARE(textObject.attribute("Font"), QString("1"));
    QCOMPARE(textObject.attribute("Size"), QString("3.5"));
    QCOMPARE(textObject.firstChildElement("ofd:FillColor").attribute("Value"), QString("255 0 0"));
    const QDomElement textCode = textObject.firstChildElement("ofd:TextCode");
    QCOMPARE(textCode.attribute("Y"), QString("12.5"));
    // A coordinate that was never set is left out, not written as 0.
    QVERIFY(!textCode.hasAttribute("X"));
    QCOMPARE(textCode.attribute("DeltaX"), QString("g 2 3.5"));
    QCOMPARE(textCode.text(), QString("新增"));
    const QDomElement pathObject = first.firstChildElement("ofd:PathObject");
    // The width is converted on writing: 0.5 in the model becomes 0.18 in the file.
    QCOMPARE(pathObject.attribute("LineWidth"), QString("0.18"));
    QCOMPARE(pathObject.firstChildElement("ofd:AbbreviatedData").text(), QString("M 0 0 L 10 0"));
    // The matrix of a new image is made from its box: width 50 and height 30.5 become the scale
    // factors, with no offset.
    QCOMPARE(first.lastChildElement("ofd:ImageObject").attribute("CTM"), QString("50 0 0 30.5 0 0"));
    QCOMPARE(childTags(first.firstChildElement("ofd:PageBlock")), QStringList{"ofd:PathObject#41"});

    // The temporary parser leaves the model to the caller, so the unique_ptr takes it over and
    // deletes it.
    const std::unique_ptr<OFD> after(OFDParser(before.folder() + "/OFD.xml").ofd);
    QVERIFY(after && after->Documents->first()->Pages->PageList->first()->Layers->size() == 1);
    const CT_Layer *reread = after->Documents->first()->Pages->PageList->first()->Layers->first();
    QCOMPARE(reread->TextObject->size(), 1);
    // Path 41 is not counted, because it belongs to the page block and not to the layer itself.
    QCOMPARE(reread->PathObject->size(), 1);
    QCOMPARE(reread->ImageObject->size(), 2);
}

// Content without a layer gets one, and the objects of every layer of the model go into it.
void TestOFDUpdater::layersGoIntoOneNewLayer()
{
    const ParsedPackage pkg(package(QString()));
    EditedModel model;
    CT_Layer *body = model.addPage("Pages/Page_0/Content.xml");
    auto *foreground = new CT_Layer("Foreground", 0, nullptr);
    model.document->Pages->PageList->first()->Layers->append(foreground);
    model.addImage(body, 30, 9, ST_Box(1, 2, 3, 4));
    model.addImage(foreground, 31, 9, ST_Box(1, 2, 3, 4));
    // Announces an expected warning. Qt Test also fails the test if the message never comes, so
    // this checks that the writer noticed the missing layer.
    QTest::ignoreMessage(QtWarningMsg, "can't find layerElement");
    QVERIFY(OFDWriter(model.root.get(), pkg.folder() + "/").updateOFD());
    const QDomElement content = rootElement(pkg.folder() + "/" + kPage0).firstChildElement("ofd:Content");
    // One layer for two in the model. It is given ID 3, and its type is that of the first model
    // layer, not "Foreground".
    QCOMPARE(childTags(content), QStringList{"ofd:Layer#3"});
    QCOMPARE(content.firstChildElement().attribute("Type"), QString("Body"));
    // Both images show resource 9 and both are kept; new objects with the same resource are not
    // merged.
    QCOMPARE(childTags(content.firstChildElement()), QStringList({"ofd:ImageObject#30", "ofd:ImageObject#31"}));
}

void TestOFDUpdater::modelWithoutObjectsChangesNothing_data()
{
    QTest::addColumn<QString>("layers");
    QTest::newRow("page with a layer") << kLayerWithImage;
    // Here an eager writer could add an empty layer, which the comparison of snapshots would
    // reveal.
    QTest::newRow("content without a layer") << QString();
}

void TestOFDUpdater::modelWithoutObjectsChangesNothing()
{
    QFETCH(QString, layers);
    const ParsedPackage pkg(package(layers));
    // Taken before the update and compared as a whole, so an added or removed file shows up as
    // well as a changed one.
    const Files before = PackageFixture::snapshot(pkg.folder());
    EditedModel model;
    model.addPage("Pages/Page_0/Content.xml");
    // A resource object with nothing in it must not lead to a rewritten resource file either.
    model.document->PublicResources->append(new Res("Res", nullptr, nullptr, nullptr, nullptr));
    QVERIFY(OFDWriter(model.root.get(), pkg.folder() + "/").updateOFD());
    QCOMPARE(PackageFixture::snapshot(pkg.folder()), before);
}

// The document resource entry and file are made; fonts are appended, existing ones not matched;
// a page file that does not exist is written whole but gets no entry in Document.xml.
void TestOFDUpdater::addsResourcesAndMissingFiles()
{
    const ParsedPackage pkg(package());
    EditedModel model;
    auto *fonts = new Res("Res", nullptr, nullptr, nullptr, nullptr);
    // Uses the ID of the font already in the package, to show that it is appended a second time.
    model.add(fonts->Fonts, new CT_Font, 1);
    model.add(fonts->Fonts, new CT_Font, 41)->FontName = "黑体";
    model.document->PublicResources->append(fonts);
    auto *own = new Res("Res", nullptr, nullptr, nullptr, nullptr);
    CT_MultiMedia *media = model.add(own->MultiMedias, new CT_MultiMedia, 9);
    media->Type = "Image";
    media->Format = "PNG";
    // Just the file name. The picture already lies in Doc_0/Res, and the path read back below
    // shows that the name is looked up in that folder.
    media->MediaFile = "img.png";
    model.document->DocumentResources->append(own);
    // The package has no Page_1 file, so this one has to be created.
    model.addImage(model.addPage("Pages/Page_1/Content.xml"), 50, 9, ST_Box(0, 0, 20, 10));

    QVERIFY(OFDWriter(model.root.get(), pkg.folder() + "/").updateOFD());

    const QDomElement document = rootElement(pkg.folder() + "/Doc_0/Document.xml");
    const QDomElement common = document.firstChildElement("ofd:CommonData");
    // The package had no such entry. It is added as the last child of the common data, with the
    // name taken from the model.
    QCOMPARE(common.lastChildElement().tagName(), QString("ofd:DocumentRes"));
    QCOMPARE(common.lastChildElement().text(), QString("DocumentRes.xml"));
    QCOMPARE(document.firstChildElement("ofd:Pages").elementsByTagName("ofd:Page").size(), 1);
    const QDomElement res = rootElement(pkg.folder() + "/Doc_0/PublicRes.xml");
    // The old font comes first, then the two from the model. ID 1 therefore appears twice.
    QCOMPARE(childTags(res.firstChildElement("ofd:Fonts")), QStringList({"ofd:Font#1", "ofd:Font#1", "ofd:Font#41"}));
    QCOMPARE(res.firstChildElement("ofd:Fonts").lastChildElement().attribute("FontName"), QString("黑体"));

    const std::unique_ptr<OFD> after(OFDParser(pkg.folder() + "/OFD.xml").ofd);
    QVERIFY(after && after->Documents->first());
    const QVector<Res *> &reread = *after->Documents->first()->PublicResources;
    // The parser puts both resource files into this one list: the public one first, then the
    // document's own with the multimedia entry.
    QCOMPARE(reread.size(), 2);
    QCOMPARE(reread[1]->MultiMedias->size(), 1);
    QCOMPARE(reread[1]->MultiMedias->first()->MediaFile, pkg.folder() + "/Doc_0/Res/img.png");
    // Read directly from its path, because without an entry in Document.xml the parser would not
    // reach this page.
    QCOMPARE(childTags(rootElement(pkg.folder() + "/Doc_0/Pages/Page_1/Content.xml")
                           .firstChildElement("ofd:Content")
                           .firstChildElement("ofd:Layer")),
             QStringList{"ofd:ImageObject#50"});
}

void TestOFDUpdater::unreadablePageFileStaysAsItWas()
{
    Files files = package();
    // Cut off in the middle: neither element is closed, so the page cannot be parsed as XML.
    files[kPage0] = "<ofd:Page><ofd:Content>";
    const ParsedPackage pkg(files);
    const Files before = PackageFixture::snapshot(pkg.folder());
    EditedModel model;
    model.addImage(model.addPage("Pages/Page_0/Content.xml"), 30, 9, ST_Box(1, 2, 3, 4));
    QTest::ignoreMessage(QtWarningMsg, "can't find pageElement");
    // The failure is reported through the return value, and the snapshot below shows that no file
    // was changed, added or removed on the way.
    QVERIFY(!OFDWriter(model.root.get(), pkg.folder() + "/").updateOFD());
    QCOMPARE(PackageFixture::snapshot(pkg.folder()), before);
}

QTEST_GUILESS_MAIN(TestOFDUpdater)
#include "tst_ofdupdater.moc"

/*
 * Parses small OFD packages and compares the resulting object tree with expected values. A package
 * is a map from path to XML bytes, which must be complete before ParsedPackage is constructed from
 * it. Many tests supply just the content of one layer through ParsedLayer, while those that need
 * their own page, template or resource files edit the map first. Accepted input is checked field
 * by field; refused input shows up as a null reference, an unset box or an absent Area, with the
 * page object still there.
 */
#include "CT_Color.h"
#include "CT_CommonData.h"
#include "CT_Image.h"
#include "CT_Layer.h"
#include "CT_PageArea.h"
#include "CT_Path.h"
#include "CT_TemplatePage.h"
#include "CT_Text.h"
#include "Document.h"
#include "ID_Table.h"
#include "Page.h"
#include "ParsedPackage.h"
#include "Res.h"
#include "TextCode.h"

#include <QtTest>

namespace {
// Resources every page test can refer to: font 1, colour space 2, drawing parameter 3, image 4.
const QString kResources = QStringLiteral(
    "<ofd:Fonts><ofd:Font ID=\"1\"/></ofd:Fonts>"
    "<ofd:ColorSpaces><ofd:ColorSpace ID=\"2\"/></ofd:ColorSpaces>"
    "<ofd:DrawParams><ofd:DrawParam ID=\"3\"/></ofd:DrawParams>"
    "<ofd:MultiMedias><ofd:MultiMedia ID=\"4\" Type=\"Image\"><ofd:MediaFile>a.png</ofd:MediaFile>"
    "</ofd:MultiMedia></ofd:MultiMedias>");

// The tag name is followed directly by the attributes, so a caller has to begin them with a blank:
// " ID=\"5\"" gives a Layer element with an ID. The two-argument arg() fills both places in one
// pass, so a percent sign inside the objects is not taken for a place marker.
QString layer(const QString &objects, const QString &attributes = QString())
{
    return QStringLiteral("<ofd:Layer%1>%2</ofd:Layer>").arg(attributes, objects);
}

// Here the blank before the attributes is part of the template, unlike in layer(). The default run
// has no X on purpose: textAttributes() uses it to see which start position is filled in. An empty
// second argument yields a text object without runs.
QString textObject(const QString &attributes, const QString &codes = QStringLiteral("<ofd:TextCode>a</ofd:TextCode>"))
{
    return QStringLiteral("<ofd:TextObject %1>%2</ofd:TextObject>").arg(attributes, codes);
}

// Puts the given markup inside Area, behind a valid PhysicalBox. If the page is read, Area exists;
// if its content is refused, Area is null. That one pointer is how the refusal tests tell the two
// outcomes apart.
QByteArray pageWithArea(const QByteArray &inArea)
{
    return PackageFixture::xml("Page", QString(),
                               "<ofd:Area><ofd:PhysicalBox>0 0 10 10</ofd:PhysicalBox>" + QString::fromLatin1(inArea)
                                   + "</ofd:Area>");
}

// Replaces the page's Content.xml and leaves the rest of the package as onePage() built it. The
// bytes are stored unchanged, so they may be malformed or in another encoding.
PackageFixture::Files withPage(const QByteArray &content)
{
    PackageFixture::Files files = PackageFixture::onePage(QString(), QString());
    files["Doc_0/Pages/Page_0/Content.xml"] = content;
    return files;
}

// Holds the parsed package together with shortcuts into its first layer. The pointers handed out
// are reached through the package member, so keep the ParsedLayer in a local variable for as long
// as they are used.
struct ParsedLayer
{
    // kResources goes into every package built here, so a test can refer to IDs 1 to 4 without
    // declaring them.
    explicit ParsedLayer(const QString &objects, const QString &attributes = QString())
        : package(PackageFixture::onePage(kResources, layer(objects, attributes)))
    {
    }

    CT_Layer *get() const { return package.layer(0, 0); }
    // value() returns a null pointer for an index outside the list instead of asserting, so a test
    // can check the result with QVERIFY. The layer itself has to exist, because get() is
    // dereferenced unchecked.
    CT_Text *text(int i) const { return get()->TextObject->value(i); }
    CT_Path *path(int i) const { return get()->PathObject->value(i); }
    CT_Image *image(int i) const { return get()->ImageObject->value(i); }

    ParsedPackage package;
};
}

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it fills
// the table for the slot of the same name, which then runs once per row. The names in addColumn
// and QFETCH must therefore agree.
class TestOFDParserPage : public QObject
{
    Q_OBJECT
private slots:
    void layerGroupsObjectsByKind();
    void pageBlocksKeepFileOrder();
    void templatesAndClips();
    void textAttributes_data();
    void textAttributes();
    void textCodes();
    void boundaryAndAlpha_data();
    void boundaryAndAlpha();
    void pathFlags_data();
    void pathFlags();
    void patternImagesJoinTheLayer();
    void referencesNeedTheirKind();
    void pageAreaAndResources();
    void deeplyNestedContent_data();
    void deeplyNestedContent();
    void declarationsAreRefused_data();
    void declarationsAreRefused();
    void textInUtf16IsRefused();
};

// Objects are sorted into one list per kind, so paths 11 and 13 get indices 0 and 1 although text
// 12 stands between them. Text 14 is counted in its block and not in the layer, which is why the
// layer has one text.
void TestOFDParserPage::layerGroupsObjectsByKind()
{
    const ParsedLayer parsed("<ofd:PathObject ID=\"11\"/>" + textObject("ID=\"12\"") + "<ofd:PathObject ID=\"13\"/>"
                             "<ofd:PageBlock><ofd:TextObject ID=\"14\"/></ofd:PageBlock>",
                             " ID=\"5\"");
    const CT_Layer *layer = parsed.get();
    QVERIFY(layer);
    QCOMPARE(layer->Type, QString("Body"));
    QCOMPARE(layer->TextObject->size(), 1);
    QCOMPARE(layer->PathObject->size(), 2);
    QCOMPARE(parsed.path(0)->ID.id, qint64(11));
    QCOMPARE(parsed.path(1)->ID.id, qint64(13));
    // The layer does not record the sequence of its children here, in contrast to the Order of a
    // page block in pageBlocksKeepFileOrder().
    QVERIFY(layer->Order.isEmpty());
    QCOMPARE(layer->PageBlock->size(), 1);
    const CT_PageBlock *block = layer->PageBlock->first();
    QCOMPARE(block->TextObject->size(), 1);
    const ID_Table *table = parsed.package.document()->IDTable;
    // The layer's own ID is not entered in the table, but those of the text objects are, even of
    // one nested in a block. Comparing pointers shows that table and tree share the same object
    // rather than two equal ones.
    QVERIFY(!table->contains(5));
    QCOMPARE(table->getItem<CT_Text>(12), parsed.text(0));
    QCOMPARE(table->getItem<CT_Text>(14), block->TextObject->first());
}

// An Order entry is a kind plus an index into the block's list of that kind. Text 21, the inner
// block, image 23 and path 24 are each the first of their kind, so all four indices are 0. Path 22
// belongs to the inner block and does not move path 24 to index 1.
void TestOFDParserPage::pageBlocksKeepFileOrder()
{
    const ParsedLayer parsed("<ofd:PageBlock ID=\"20\">" + textObject("ID=\"21\"")
                             + "<ofd:PageBlock><ofd:PathObject ID=\"22\"/></ofd:PageBlock>"
                               "<ofd:ImageObject ID=\"23\" ResourceID=\"4\"/><ofd:PathObject ID=\"24\"/>"
                               "</ofd:PageBlock>");
    const CT_Layer *layer = parsed.get();
    // The size is checked first because first() must not be called on an empty vector.
    QVERIFY(layer && layer->PageBlock->size() == 1);
    const CT_PageBlock *block = layer->PageBlock->first();
    using Kind = CT_Base::Kind;
    const QVector<QPair<Kind, int>> expected = {
        {Kind::Text, 0}, {Kind::PageBlock, 0}, {Kind::Image, 0}, {Kind::Path, 0}};
    QVector<QPair<Kind, int>> order;
    // Entries are copied into pairs, which bring the equality operator that QCOMPARE needs.
    for (const CT_PageBlock::Entry &entry : block->Order)
        order.append({entry.kind, entry.index});
    QCOMPARE(order, expected);
    QCOMPARE(block->PathObject->first()->ID.id, qint64(24));
    QCOMPARE(block->PageBlock->first()->PathObject->first()->ID.id, qint64(22));
}

void TestOFDParserPage::templatesAndClips()
{
    PackageFixture::Files files = PackageFixture::withTemplates(
        PackageFixture::onePage(kResources, layer("<ofd:PathObject ID=\"30\"><ofd:Clips><ofd:Clip><ofd:Area "
                                                  "CTM=\"1 0 0 1 2 3\"><ofd:Path Boundary=\"1 1 5 5\">"
                                                  "<ofd:AbbreviatedData>M 0 0 L 5 0 L 5 5 C</ofd:AbbreviatedData>"
                                                  "</ofd:Path></ofd:Area><ofd:Area><ofd:Text/></ofd:Area></ofd:Clip>"
                                                  "</ofd:Clips></ofd:PathObject>")),
        layer(textObject("ID=\"40\"")), layer("<ofd:PathObject ID=\"41\"/>"));
    // Adds a third template by editing the stored XML in place, which has to happen before the
    // package is parsed. Counted from Doc_0, the first ".." reaches the package root and the
    // second leaves it.
    files["Doc_0/Document.xml"].replace("</ofd:CommonData>", "<ofd:TemplatePage ID=\"9003\" "
                                                             "BaseLoc=\"../../outside.xml\"/></ofd:CommonData>");
    const ParsedPackage package(files);
    const CT_CommonData *common = package.document()->CommonData;
    // The template with the unusable location stays in the list, so the positions of the others do
    // not depend on whether it could be loaded.
    QCOMPARE(common->TemplatePages->size(), 3);
    const CT_TemplatePage *background = common->TemplatePages->at(0);
    QCOMPARE(background->ID.id, qint64(9001));
    QVERIFY(background->Content && background->Content->Layers->size() == 1);
    QCOMPARE(background->Content->Layers->first()->TextObject->first()->ID.id, qint64(40));
    QCOMPARE(common->TemplatePages->at(1)->Content->Layers->first()->PathObject->first()->ID.id, qint64(41));
    // Outside the package: no file is read.
    QVERIFY(common->TemplatePages->at(2)->BaseLoc.absolutePath.isEmpty());
    // Content is an object with an empty layer list, not a null pointer, even when nothing was
    // loaded.
    QVERIFY(common->TemplatePages->at(2)->Content->Layers->isEmpty());

    const Page *page = package.page(0);
    QCOMPARE(page->Templates.size(), 2);
    QCOMPARE(page->Templates.at(0).TemplateID.id, qint64(9001));
    // A null and an empty QString compare equal, so this accepts either form of a missing ZOrder.
    QCOMPARE(page->Templates.at(0).ZOrder, QString());
    QCOMPARE(page->Templates.at(1).ZOrder, QString("Foreground"));

    const CT_Path *path = package.layer(0, 0)->PathObject->first();
    QCOMPARE(path->Clips.size(), 1);
    // The clip has two Area elements, but the one holding Text instead of Path is left out. The
    // Boundary and the path data of the inner Path are stored on the area itself, beside its CTM,
    // whose numbers remain strings.
    QCOMPARE(path->Clips.first().Areas.size(), 1);
    const CT_Clip::Area &area = path->Clips.first().Areas.first();
    QCOMPARE(area.CTM.values, QStringList({"1", "0", "0", "1", "2", "3"}));
    QCOMPARE(area.Boundary.x, 1.0);
    QCOMPARE(area.AbbreviatedData, QString("M 0 0 L 5 0 L 5 5 C"));
}

// Values in a row must follow the order and the exact types of the columns, hence 0.0 and not 0
// for the size. A plain string literal is stored as a QString.
void TestOFDParserPage::textAttributes_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("hasSize");
    QTest::addColumn<bool>("stroke");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<int>("weight");
    QTest::newRow("defaults") << "" << 0.0 << false << false << true << false << 400;
    QTest::newRow("size") << "Size=\"3.5\"" << 3.5 << true << false << true << false << 400;
    // Only the word false turns a flag off in these rows: Stroke="0" still results in true.
    QTest::newRow("false-only stroke and fill") << "Stroke=\"0\" Fill=\"false\"" << 0.0 << false << true << false
                                                << false << 400;
    QTest::newRow("case-blind italic, weight") << "Italic=\"TRUE\" Weight=\"700\"" << 0.0 << false << false << true
                                               << true << 700;
    // A Size of 1 beside a CTM is not reported as a size of its own, though the value 1.0 is kept.
    // The next row shows that 1.5 with the same CTM is.
    QTest::newRow("size carried by the CTM") << "Size=\"1\" CTM=\"2 0 0 2 0 0\"" << 1.0 << false << false << true
                                             << false << 400;
    QTest::newRow("CTM beside a real size") << "Size=\"1.5\" CTM=\"2 0 0 2 0 0\"" << 1.5 << true << false << true
                                            << false << 400;
    // In this and the following rows hasSize records that the attribute was given, while the
    // unusable value becomes 0. The literal 1e400 lies beyond the range of a double, which ends
    // near 1.8e308.
    QTest::newRow("nan size") << "Size=\"nan\"" << 0.0 << true << false << true << false << 400;
    QTest::newRow("infinite size") << "Size=\"inf\"" << 0.0 << true << false << true << false << 400;
    QTest::newRow("overflowing size") << "Size=\"1e400\"" << 0.0 << true << false << true << false << 400;
    // An unreadable Weight becomes 0; the default of 400 applies only when the attribute is
    // absent.
    QTest::newRow("size not a number") << "Size=\"big\" Weight=\"bold\"" << 0.0 << true << false << true << false
                                       << 0;
}

// The start position is checked in every row along with the flags: Size 3.5 gives X of about
// 1.167, and no size gives 0. It follows the stored value and not hasSize, so the row with Size 1
// and a CTM expects one third.
void TestOFDParserPage::textAttributes()
{
    QFETCH(QString, attributes);
    QFETCH(double, size);
    QFETCH(bool, hasSize);
    QFETCH(bool, stroke);
    QFETCH(bool, fill);
    QFETCH(bool, italic);
    QFETCH(int, weight);
    const ParsedLayer parsed(textObject(attributes));
    const CT_Text *text = parsed.text(0);
    QVERIFY(text);
    QCOMPARE(text->Size, size);
    QCOMPARE(text->hasSize, hasSize);
    QCOMPARE(text->Stroke, stroke);
    QCOMPARE(text->Fill, fill);
    QCOMPARE(text->Italic, italic);
    QCOMPARE(text->Weight, weight);
    // A run without X starts a third of the size in.
    QCOMPARE(text->TextCodes->first()->X, size / 3.0);
}

void TestOFDParserPage::textCodes()
{
    // The expectation must be registered before parsing, and the test fails if the warning never
    // comes. Text object 9, which has no run, triggers it. The text has to match exactly,
    // including the line break and the page path.
    QTest::ignoreMessage(QtWarningMsg, "CT_Text类型数据中缺少必要的TextCode成员\n位于Pages/Page_0/Content.xml");
    const ParsedLayer parsed(
        textObject("Size=\"3\"", "<ofd:TextCode X=\"1.5\" Y=\"2\" DeltaX=\"g 3 1.2\" DeltaY=\"1  2\">甲方 A</ofd:TextCode>"
                                 "<ofd:TextCode Y=\"nan\">b</ofd:TextCode>")
        + textObject("ID=\"9\"", QString()));
    const QVector<TextCode *> &codes = *parsed.text(0)->TextCodes;
    QCOMPARE(codes.size(), 2);
    QCOMPARE(codes[0]->X, 1.5);
    QCOMPARE(codes[0]->Y, 2.0);
    QCOMPARE(codes[0]->DeltaX.name, QString("DeltaX"));
    // The repeat notation is kept as written: "g 3 1.2" stays three strings and is not expanded
    // into single offsets.
    QCOMPARE(codes[0]->DeltaX.values, (QStringList{"g", "3", "1.2"}));
    // Splitting happens at every blank, so the two blanks in "1  2" leave an empty string between
    // the numbers.
    QCOMPARE(codes[0]->DeltaY.values, (QStringList{"1", "", "2"}));
    QCOMPARE(codes[0]->Text, QString("甲方 A"));
    // The second run takes its default from the text size, 3 / 3 = 1, and not from the X of the
    // run before it. Its Y of nan becomes 0.
    QCOMPARE(codes[1]->X, 1.0);
    QCOMPARE(codes[1]->Y, 0.0);
    QVERIFY(codes[1]->DeltaX.values.isEmpty());
    // The text without runs stays in the list.
    QVERIFY(parsed.text(1)->TextCodes->isEmpty());
}

// A box is accepted or dropped as a whole, depending on the number of parts, while unreadable
// parts inside an accepted box become 0.
void TestOFDParserPage::boundaryAndAlpha_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<bool>("boxSet");
    QTest::addColumn<QVector<double>>("box");
    QTest::addColumn<int>("alpha");
    const QVector<double> none{0, 0, 0, 0};
    // Without Alpha an object is fully opaque.
    QTest::newRow("four numbers, no alpha") << "Boundary=\"10 20 30 40\"" << true << QVector<double>{10, 20, 30, 40}
                                            << 255;
    // A dropped Boundary does not affect the other attributes: Alpha is still read as 128.
    QTest::newRow("three numbers") << "Boundary=\"10 20 30\" Alpha=\"128\"" << false << none << 128;
    // Split at every blank, this text has five parts, "10", "20", "", "30" and "40", so it is not
    // a box of four.
    QTest::newRow("two blanks") << "Boundary=\"10 20  30 40\"" << false << none << 255;
    // Four parts are present, so the box counts as set, with nan and inf replaced by 0. An
    // unreadable Alpha gives 0 and not the default 255.
    QTest::newRow("parts that are no finite numbers") << "Boundary=\"nan 1 inf 2\" Alpha=\"x\"" << true
                                                      << QVector<double>{0, 1, 0, 2} << 0;
}

void TestOFDParserPage::boundaryAndAlpha()
{
    QFETCH(QString, attributes);
    QFETCH(bool, boxSet);
    QFETCH(QVector<double>, box);
    QFETCH(int, alpha);
    const ParsedLayer parsed(QStringLiteral("<ofd:ImageObject %1/>").arg(attributes));
    const CT_Image *image = parsed.image(0);
    QVERIFY(image);
    QCOMPARE(image->Boundary.isNull, !boxSet);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro
    // argument at the commas inside the braces.
    QCOMPARE((QVector<double>{image->Boundary.x, image->Boundary.y, image->Boundary.width, image->Boundary.height}),
             box);
    QCOMPARE(image->Alpha, alpha);
}

// Without a flag attribute, the colours decide: a FillColor turns filling on even when empty,
// whereas a StrokeColor needs a Value. An explicit Fill="false" overrides the colour. The rule
// must be spelled "Even-Odd"; "evenodd" falls back to NonZero.
void TestOFDParserPage::pathFlags_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("children");
    QTest::addColumn<bool>("stroke");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<QString>("rule");
    QTest::newRow("nothing given") << "" << "" << false << false << "NonZero";
    QTest::newRow("stroke colour with a value") << "" << "<ofd:StrokeColor Value=\"0 0 0\"/>" << true << false
                                                << "NonZero";
    QTest::newRow("stroke colour without value") << "" << "<ofd:StrokeColor/>" << false << false << "NonZero";
    QTest::newRow("fill colour") << "Rule=\"Even-Odd\"" << "<ofd:FillColor/>" << false << true << "Even-Odd";
    QTest::newRow("fill off despite its colour") << "Fill=\"false\" Rule=\"evenodd\"" << "<ofd:FillColor/>" << false
                                                 << false << "NonZero";
}

void TestOFDParserPage::pathFlags()
{
    QFETCH(QString, attributes);
    QFETCH(QString, children);
    QFETCH(bool, stroke);
    QFETCH(bool, fill);
    QFETCH(QString, rule);
    const ParsedLayer parsed(
        QStringLiteral("<ofd:PathObject %1>%2<ofd:AbbreviatedData>M 0 0 L 1 1</ofd:AbbreviatedData></ofd:PathObject>")
            .arg(attributes, children));
    const CT_Path *path = parsed.path(0);
    QVERIFY(path);
    QCOMPARE(path->Stroke, stroke);
    QCOMPARE(path->Fill, fill);
    QCOMPARE(path->Rule, rule);
    QCOMPARE(path->AbbreviatedData, QString("M 0 0 L 1 1"));
    // The colours themselves are kept whatever the flags say.
    QCOMPARE(bool(path->StrokeColor), children.contains("StrokeColor"));
    QCOMPARE(bool(path->FillColor), children.contains("FillColor"));
}

// Images inside a fill pattern are added to the layer's own image list, ahead of the layer's
// images and even if filling is switched off. The file order 30, 31, 32, 33 becomes 31, 32, 33,
// 30, so an index into this list is not the position among the layer's direct images.
void TestOFDParserPage::patternImagesJoinTheLayer()
{
    const auto pattern = [](const QString &images) {
        return QStringLiteral("<ofd:PathObject Fill=\"false\"><ofd:FillColor><ofd:Pattern><ofd:CellContent>%1"
                              "</ofd:CellContent></ofd:Pattern></ofd:FillColor></ofd:PathObject>")
            .arg(images);
    };
    const ParsedLayer parsed("<ofd:ImageObject ID=\"30\"/>" + pattern("<ofd:ImageObject ID=\"31\"/>")
                             + pattern("<ofd:ImageObject ID=\"32\"/><ofd:ImageObject ID=\"33\" ResourceID=\"4\"/>"));
    const QVector<CT_Image *> &images = *parsed.get()->ImageObject;
    QCOMPARE(images.size(), 4);
    QCOMPARE(images[0]->ID.id, qint64(31));
    QCOMPARE(images[1]->ID.id, qint64(32));
    QCOMPARE(images[2]->ID.id, qint64(33));
    QCOMPARE(images[2]->ResourceID.id, qint64(4));
    QCOMPARE(images[3]->ID.id, qint64(30));
}

// A reference is kept only if its ID belongs to a resource of the wanted kind. Font="2" names a
// colour space and becomes null, just as the unknown 99 does; likewise DrawParam="4" names an
// image and ResourceID="3" a drawing parameter.
void TestOFDParserPage::referencesNeedTheirKind()
{
    const ParsedLayer parsed(textObject("Font=\"1\"", "<ofd:FillColor ColorSpace=\"2\" Index=\"0\"/>"
                                                      "<ofd:StrokeColor ColorSpace=\"1\" Alpha=\"7\"/>")
                                 + textObject("Font=\"2\"") + textObject("Font=\"99\"")
                                 + "<ofd:ImageObject ResourceID=\"4\" Substitution=\"4\"/>"
                                   "<ofd:ImageObject ResourceID=\"3\" Substitution=\"1\"/>",
                             " DrawParam=\"4\"");
    QVERIFY(parsed.get()->DrawParam.isNull);
    QCOMPARE(parsed.text(0)->Font.id, qint64(1));
    QVERIFY(!parsed.text(0)->Font.isNull);
    const CT_Color *fill = parsed.text(0)->FillColor;
    QCOMPARE(fill->ColorSpace.id, qint64(2));
    // Index 0 is a legitimate value, so hasIndex is what tells that it was given.
    QVERIFY(fill->hasIndex);
    QCOMPARE(fill->Index, 0);
    QCOMPARE(fill->Alpha, 255);
    // A wrong colour space clears just that reference. The colour object remains, with its Alpha
    // of 7.
    QVERIFY(parsed.text(0)->StrokeColor->ColorSpace.isNull);
    QCOMPARE(parsed.text(0)->StrokeColor->Alpha, 7);
    QVERIFY(parsed.text(1)->Font.isNull);
    QVERIFY(parsed.text(2)->Font.isNull);
    QCOMPARE(parsed.image(0)->ResourceID.id, qint64(4));
    QCOMPARE(parsed.image(0)->Substitution.id, qint64(4));
    QVERIFY(parsed.image(1)->ResourceID.isNull);
    QVERIFY(parsed.image(1)->Substitution.isNull);

    const ParsedLayer drawn(QString(), " DrawParam=\"3\" Type=\"Background\"");
    QCOMPARE(drawn.get()->DrawParam.id, qint64(3));
    QCOMPARE(drawn.get()->Type, QString("Background"));
}

void TestOFDParserPage::pageAreaAndResources()
{
    PackageFixture::Files files = PackageFixture::onePage(QString(), QString());
    // Resource paths are relative to the folder of Content.xml: "Res/Page.xml" leads into
    // Page_0/Res and "../Shared.xml" to Doc_0/Pages. IDs 40 and 41 are declared only in those two
    // files, so they resolve only if both are found.
    files["Doc_0/Pages/Page_0/Content.xml"] = PackageFixture::xml(
        "Page", QString(),
        "<ofd:Area><ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox><ofd:ContentBox>1 2 3</ofd:ContentBox></ofd:Area>"
        "<ofd:PageRes>Res/Page.xml</ofd:PageRes><ofd:PageRes>../Shared.xml</ofd:PageRes>"
        "<ofd:Content>" + layer("<ofd:ImageObject ResourceID=\"40\"/>" + textObject("Font=\"41\"")) + "</ofd:Content>");
    files["Doc_0/Pages/Page_0/Res/Page.xml"] = PackageFixture::xml(
        "Res", QString(), "<ofd:MultiMedias><ofd:MultiMedia ID=\"40\" Type=\"Image\"/></ofd:MultiMedias>");
    files["Doc_0/Pages/Shared.xml"] =
        PackageFixture::xml("Res", QString(), "<ofd:Fonts><ofd:Font ID=\"41\"/></ofd:Fonts>");
    const ParsedPackage package(files);
    const Page *page = package.page(0);
    QVERIFY(page && page->Area);
    QVERIFY(!page->Area->PhysicalBox.isNull);
    QCOMPARE(page->Area->PhysicalBox.height, 297.0);
    // A box with three numbers and a box that is missing altogether end up the same, as null.
    QVERIFY(page->Area->ContentBox.isNull);
    QVERIFY(page->Area->BleedBox.isNull);
    // The loaded files are found in PageResources, in the order in which the page names them, so
    // the font of Shared.xml is at index 1. PageRes stays empty.
    QCOMPARE(page->PageResources->size(), 2);
    QVERIFY(page->PageRes->isEmpty());
    QCOMPARE(page->PageResources->at(1)->Fonts->size(), 1);
    // Page resources are read before the layers that refer to them.
    QCOMPARE(package.layer(0, 0)->ImageObject->first()->ResourceID.id, qint64(40));
    QCOMPARE(package.layer(0, 0)->TextObject->first()->Font.id, qint64(41));
}

void TestOFDParserPage::deeplyNestedContent_data()
{
    QTest::addColumn<QString>("nested");
    QTest::addColumn<bool>("read");
    // Builds properly closed elements, so nest(2) gives two openings followed by two closings.
    // Depth is then the only reason to refuse the content.
    const auto nest = [](int depth) { return QString("<a>").repeated(depth) + QString("</a>").repeated(depth); };
    QTest::newRow("deep, as packages may be") << nest(200) << true;
    // Deep enough to overflow the stack of a DOM that builds and frees its tree recursively.
    QTest::newRow("hostile") << nest(200000) << false;
    // Each repetition shows three openings that are only text, in a comment, a CDATA section and a
    // processing instruction. Counted as elements they would add up to 900 levels. The quoted "/>"
    // and ">" must not end the last tag early either.
    QTest::newRow("markup that opens no element")
        << QString("<!-- <a> --><![CDATA[<a>]]><?pi <a>?><a x=\"/>\" y='>'/>").repeated(300) << true;
}

void TestOFDParserPage::deeplyNestedContent()
{
    QFETCH(QString, nested);
    QFETCH(bool, read);
    PackageFixture::Files files = PackageFixture::onePage(QString(), QString());
    files["Doc_0/Pages/Page_0/Content.xml"] = PackageFixture::xml(
        "Page", QString(), "<ofd:Area><ofd:PhysicalBox>0 0 10 10</ofd:PhysicalBox>" + nested + "</ofd:Area>");
    const ParsedPackage package(files);
    QVERIFY(package.page(0));
    // Depth 200 has to pass and 200000 has to be refused; the exact limit in between is not fixed
    // by this test.
    QCOMPARE(bool(package.page(0)->Area), read);
}

void TestOFDParserPage::declarationsAreRefused_data()
{
    QTest::addColumn<QByteArray>("prolog"); // what stands before the page's root element
    QTest::addColumn<QByteArray>("inArea");
    QTest::addColumn<bool>("read");
    // If the declaration ended at its first ">", the remaining 99999 closings would lower the
    // count and these 100000 openings would raise it to a net of just 1, hiding the real depth.
    const QByteArray deep = QByteArray("<x>").repeated(100000);
    // Each "</x>" inside the declaration would lower a depth count that stops it at its first ">".
    QTest::newRow("declaration hiding deep nesting")
        << "<!DOCTYPE x [<!ENTITY z \"" + QByteArray("</x>").repeated(100000) + "\">]>" << deep << false;
    // Nesting is shallow here, so a depth count alone would let it through. Expanded, 50000 uses
    // of 100000 characters make 5,000,000,000 characters out of roughly 250 KB of XML.
    QTest::newRow("one large entity used many times")
        << "<!DOCTYPE x [<!ENTITY z \"" + QByteArray(100000, 'a') + "\">]>" << QByteArray("&z;").repeated(50000)
        << false;
    // An entity declaration is refused even outside a DOCTYPE and with nothing else unusual on the
    // page. The QByteArray wrapper is required because a bare literal would be stored as a QString
    // and not match the column.
    QTest::newRow("entity declaration alone") << QByteArray("<!ENTITY z \"a\">") << QByteArray() << false;
    // The counterpart to the rows above: the same words inside a comment or a CDATA section
    // declare nothing, so the page must still be read.
    QTest::newRow("declaration text inside a comment")
        << QByteArray("<!-- <!DOCTYPE x> -->") << QByteArray("<![CDATA[<!ENTITY z>]]>") << true;
}

void TestOFDParserPage::declarationsAreRefused()
{
    QFETCH(QByteArray, prolog);
    QFETCH(QByteArray, inArea);
    const QByteArray page = pageWithArea(inArea);
    // The prolog is inserted right before the root element, so whatever precedes the root, such as
    // an XML declaration, stays at the very start.
    const int root = page.indexOf("<ofd:Page");
    QVERIFY(root >= 0);
    const ParsedPackage package(withPage(page.left(root) + prolog + page.mid(root)));
    QVERIFY(package.page(0));
    // QTEST compares with the column "read" directly, which is why that column has no QFETCH.
    QTEST(bool(package.page(0)->Area), "read");
}

void TestOFDParserPage::textInUtf16IsRefused()
{
    // The declared encoding is changed along with the bytes, so a mismatch between the two cannot
    // be the cause of the refusal. The bytes FF FE mark little-endian order, and utf16() delivers
    // units in host order, two bytes each.
    const QString text = QString::fromUtf8(pageWithArea(QByteArray())).replace("UTF-8", "UTF-16");
    // The nesting count reads bytes, so text it cannot read is never handed on to the parser.
    const ParsedPackage package(withPage(QByteArray("\xff\xfe")
                                         + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2)));
    QVERIFY(package.page(0));
    QVERIFY(!package.page(0)->Area);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included at the
// end because the Q_OBJECT class is defined in this source file and must be known before its
// generated code.
QTEST_GUILESS_MAIN(TestOFDParserPage)
#include "tst_ofdparser_page.moc"

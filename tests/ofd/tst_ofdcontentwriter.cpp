/*
 * Checks the XML that the content writer produces for single model objects. A row names the
 * element, gives a closure that builds an object and passes it to one write method, and holds the
 * exact text expected, attribute order included. written() opens and closes the element around the
 * closure, so what is under test is the attributes and children put in between. Default objects
 * are tested beside fully set ones because many values equal to their defaults are left out of the
 * output.
 */
#include "CT_Color.h"
#include "CT_ColorSpace.h"
#include "CT_DrawParam.h"
#include "CT_Font.h"
#include "CT_Image.h"
#include "CT_Layer.h"
#include "CT_MultiMedia.h"
#include "CT_PageArea.h"
#include "CT_Path.h"
#include "CT_Text.h"
#include "ID_Table.h"
#include "OFDContentWriter.h"
#include "Page.h"
#include "TextCode.h"

#include <QtTest>

#include <QXmlStreamWriter>

#include <functional>

namespace {
using Write = std::function<void(OFDContentWriter &, ID_Table &)>;

// What the content writer emits for one element, without formatting.
QString written(const QString &element, const Write &write)
{
    QString text;
    QXmlStreamWriter xml(&text);
    ID_Table table;
    OFDContentWriter writer(xml);
    // The write methods add to an element that is already open. If they put nothing inside it,
    // closing it yields the short form, as in the row for a page without layers.
    xml.writeStartElement(element);
    write(writer, table);
    xml.writeEndElement();
    return text;
}

template <class T>
T *identified(T *object, ID_Table &table, int id = 1)
{
    // The object comes back so that creating it and giving it an ID fit in one expression;
    // ownership stays with the caller.
    object->setID(ST_ID(id, false), &table);
    return object;
}

// Sets just what the text rows share. Font 3 is registered in no table here, so the writer is
// expected to print the number without needing it to resolve.
CT_Text *plainText(ID_Table &table)
{
    auto *text = identified(new CT_Text, table);
    text->Boundary = ST_Box(0, 0, 10, 5);
    text->Font = ST_ID(3, false);
    text->Size = 12;
    return text;
}
}

Q_DECLARE_METATYPE(Write)

class TestOFDContentWriter : public QObject
{
    Q_OBJECT
private slots:
    void elements_data();
    void elements();
};

void TestOFDContentWriter::elements_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<Write>("write");
    QTest::addColumn<QString>("expected");

    QTest::newRow("text with defaults") << "ofd:TextObject" << Write([](OFDContentWriter &w, ID_Table &t) {
        std::unique_ptr<CT_Text> text(plainText(t));
        w.writeTextObject(text.get());
    }) << "<ofd:TextObject ID=\"1\" Boundary=\"0 0 10 5\" Font=\"3\" Size=\"12\"/>";
    QTest::newRow("text without a code list") << "ofd:TextObject" << Write([](OFDContentWriter &w, ID_Table &t) {
        std::unique_ptr<CT_Text> text(plainText(t));
        // A null list must give the same output as the empty one in the row above. The pointer is
        // cleared after the delete so that nothing reads the freed list.
        delete text->TextCodes;
        text->TextCodes = nullptr;
        w.writeTextObject(text.get());
    }) << "<ofd:TextObject ID=\"1\" Boundary=\"0 0 10 5\" Font=\"3\" Size=\"12\"/>";
    QTest::newRow("text with everything") << "ofd:TextObject" << Write([](OFDContentWriter &w, ID_Table &t) {
        std::unique_ptr<CT_Text> text(plainText(t));
        text->Name = "n";
        text->Visible = false;
        text->DrawParam = ST_ID(5, false);
        text->LineWidth = 0.25;
        text->Stroke = true;
        text->Fill = false;
        text->HScale = 0.5;
        text->ReadDirection = 90;
        text->Weight = 700;
        text->Italic = true;
        text->setFillColor(new CT_Color("1 2 3", 2, 4, &t, 128));
        // A colour with no value, index 0, colour space 0 and alpha 255 gets no attributes, yet
        // the element itself must appear because a colour was set.
        text->setStrokeColor(new CT_Color("", 0, 0, nullptr, 255));
        // X and DeltaY are set, Y and DeltaX are not: the expected code still carries Y="0" but no
        // DeltaX. The ampersand and the less-than sign in the text have to come out as entities.
        auto *code = new TextCode;
        code->X = 1.5;
        code->DeltaY = ST_Array("DeltaY", "1 1");
        code->Text = "a&<";
        text->TextCodes->append(code);
        w.writeTextObject(text.get());
    }) << "<ofd:TextObject ID=\"1\" Boundary=\"0 0 10 5\" Name=\"n\" Visible=\"false\" DrawParam=\"5\" "
          "LineWidth=\"0.25\" Font=\"3\" Size=\"12\" Stroke=\"true\" Fill=\"false\" HScale=\"0.5\" "
          "ReadDirection=\"90\" Weight=\"700\" Italic=\"true\"><ofd:FillColor Value=\"1 2 3\" Index=\"2\" "
          "ColorSpace=\"4\" Alpha=\"128\"/><ofd:StrokeColor/><ofd:TextCode X=\"1.5\" Y=\"0\" DeltaY=\"1 1\">"
          "a&amp;&lt;</ofd:TextCode></ofd:TextObject>";
    QTest::newRow("path with defaults and a hairline") << "ofd:PathObject" << Write([](OFDContentWriter &w, ID_Table &t) {
        std::unique_ptr<CT_Path> path(identified(new CT_Path("M 0 0", true, false, "NonZero"), t, 12));
        path->Boundary = ST_Box(1, 2, 3, 4);
        // So thin a line is expected to leave no LineWidth attribute, unlike the 0.25 of the text
        // above.
        path->LineWidth = 0.001;
        w.writePathObject(path.get());
    }) << "<ofd:PathObject ID=\"12\" Boundary=\"1 2 3 4\"><ofd:AbbreviatedData>M 0 0</ofd:AbbreviatedData></ofd:PathObject>";
    // Stroke, Fill and Rule are the opposite of the row above, so they are written. Null path data
    // leaves out the child element.
    QTest::newRow("path without data, unstroked, filled") << "ofd:PathObject" << Write([](OFDContentWriter &w, ID_Table &t) {
        std::unique_ptr<CT_Path> path(identified(new CT_Path(QString(), false, true, "Even-Odd"), t));
        w.writePathObject(path.get());
    }) << "<ofd:PathObject ID=\"1\" Stroke=\"false\" Fill=\"true\" Rule=\"Even-Odd\"/>";
    QTest::newRow("image without resource") << "ofd:ImageObject" << Write([](OFDContentWriter &w, ID_Table &t) {
        std::unique_ptr<CT_Image> image(identified(new CT_Image(0, nullptr, 6), t));
        // Resource 0 is left out while substitution 6 is written. No CTM is set; the expected
        // matrix takes the width and height of this box as its scale, and 123456789 becomes
        // 1.23457e+08 at six significant digits.
        image->Boundary = ST_Box(0, 0, 123456789, 0.5);
        w.writeImageObject(image.get());
    }) << "<ofd:ImageObject ID=\"1\" Boundary=\"0 0 1.23457e+08 0.5\" Substitution=\"6\" CTM=\"1.23457e+08 0 0 0.5 0 0\"/>";
    QTest::newRow("page area with a physical box only") << "ofd:Area" << Write([](OFDContentWriter &w, ID_Table &) {
        CT_PageArea area;
        area.PhysicalBox = ST_Box(0, 0, 210, 297);
        w.writePageArea(&area);
    }) << "<ofd:Area><ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox></ofd:Area>";
    // The layer holds no objects and is dropped, but its presence still produces the Content
    // element; the next row, with no layer, has none.
    QTest::newRow("page whose layers are empty") << "ofd:Page" << Write([](OFDContentWriter &w, ID_Table &) {
        Page page;
        page.Layers->append(new CT_Layer("Body", 0, nullptr));
        w.writePage(&page);
    }) << "<ofd:Page><ofd:Content/></ofd:Page>";
    QTest::newRow("page without layers") << "ofd:Page" << Write([](OFDContentWriter &w, ID_Table &) {
        Page page;
        w.writePage(&page);
    }) << "<ofd:Page/>";
    QTest::newRow("default drawing parameter") << "ofd:DrawParam" << Write([](OFDContentWriter &w, ID_Table &t) {
        std::unique_ptr<CT_DrawParam> param(identified(new CT_DrawParam, t));
        w.writeDrawParam(param.get());
    }) << "<ofd:DrawParam ID=\"1\"/>";
    QTest::newRow("drawing parameter with everything") << "ofd:DrawParam" << Write([](OFDContentWriter &w, ID_Table &t) {
        std::unique_ptr<CT_DrawParam> param(identified(new CT_DrawParam, t));
        param->Relative = ST_ID(2, false);
        param->LineWidth = 0.5;
        param->Join = "Round";
        param->Cap = "Square";
        param->DashOffset = 1;
        param->DashPattern = ST_Array("DashPattern", "1 2");
        param->MiterLimit = 4;
        // No colour is assigned. The flag alone calls for a stroke colour, written with the value
        // 0 0 0.
        param->hasStrokeColor = true;
        w.writeDrawParam(param.get());
    }) << "<ofd:DrawParam ID=\"1\" Relative=\"2\" LineWidth=\"0.5\" Join=\"Round\" Cap=\"Square\" DashOffset=\"1\" "
          "DashPattern=\"1 2\" MiterLimit=\"4\"><ofd:StrokeColor Value=\"0 0 0\"/></ofd:DrawParam>";
    QTest::newRow("default colour space") << "ofd:ColorSpace" << Write([](OFDContentWriter &w, ID_Table &t) {
        std::unique_ptr<CT_ColorSpace> space(identified(new CT_ColorSpace("RGB", ""), t));
        w.writeColorSpace(space.get());
    }) << "<ofd:ColorSpace ID=\"1\" Type=\"RGB\"/>";
    QTest::newRow("font without a name") << "ofd:Font" << Write([](OFDContentWriter &w, ID_Table &t) {
        std::unique_ptr<CT_Font> font(identified(new CT_Font, t));
        // An empty name drops the FontName attribute. The family name in the expected text is not
        // set in this row, so it is a default.
        font->FontName = "";
        font->Charset = "unicode";
        font->Bold = true;
        w.writeFont(font.get());
    }) << "<ofd:Font ID=\"1\" FamilyName=\"宋体\" Charset=\"unicode\" Bold=\"true\"/>";
    // The object is given no ID, which must leave the attribute out and not show up as ID="0".
    QTest::newRow("multimedia without format or ID") << "ofd:MultiMedia" << Write([](OFDContentWriter &w, ID_Table &) {
        CT_MultiMedia media;
        media.Type = "Image";
        w.writeMultiMedia(&media);
    }) << "<ofd:MultiMedia Type=\"Image\"/>";
}

void TestOFDContentWriter::elements()
{
    QFETCH(QString, element);
    QFETCH(Write, write);
    QFETCH(QString, expected);
    QCOMPARE(written(element, write), expected);
}

QTEST_GUILESS_MAIN(TestOFDContentWriter)
#include "tst_ofdcontentwriter.moc"

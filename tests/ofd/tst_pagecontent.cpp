/*
 * Checks how the page content classes turn constructor arguments into public fields, and how their
 * setters treat the pointers they receive. The constructor tests build a layer, graphic unit,
 * text, path, image or colour and tell apart a null string, an empty string and an unset
 * reference. The setter tests pass the same pointer twice, then a replacement or null, and look at
 * what the owner holds afterwards. The slots share no data members, so they do not depend on the
 * order in which they run.
 */
#include "CT_Color.h"
#include "CT_Image.h"
#include "CT_Layer.h"
#include "CT_Path.h"
#include "CT_Text.h"
#include "ID_Table.h"
#include "TextCode.h"

#include <QtTest>

// QTest runs the private slots in the order declared. A slot ending in _data is not a test itself:
// it fills the table whose rows are fed one by one to the slot of the same name without the
// suffix.
class TestPageContent : public QObject
{
    Q_OBJECT
private slots:
    void layer();
    void graphicUnit_data();
    void graphicUnit();
    void textDefaults();
    void pathAndImage();
    void color_data();
    void color();
    void deltaX();
    void colourSetters();
    void blockSetters();
};

void TestPageContent::layer()
{
    CT_Layer foreground("Foreground", 0, nullptr);
    QCOMPARE(foreground.Type, QString("Foreground"));
    QVERIFY(foreground.DrawParam.isNull);
    QVERIFY(foreground.getTextObject()->isEmpty() && foreground.PageBlock->isEmpty());

    // A nonzero id is not enough: with no table passed, 7 leaves DrawParam as null as the id 0
    // above.
    const CT_Layer noTable("Body", 7, nullptr);
    QVERIFY(noTable.DrawParam.isNull);

    ID_Table table;
    // The item registered under 7 is itself a null pointer, and DrawParam still counts as set.
    // isNull therefore tells whether there is a reference, not whether an object stands behind it.
    table.registerItem(7, nullptr);
    const CT_Layer registered("Body", 7, &table);
    QCOMPARE(registered.DrawParam.id, qint64(7));
    QVERIFY(!registered.DrawParam.isNull);
}

void TestPageContent::graphicUnit_data()
{
    // The first four columns are constructor input, the last four the expected fields.
    QTest::addColumn<QVector<double>>("box");
    QTest::addColumn<QString>("cap");
    QTest::addColumn<QString>("join");
    QTest::addColumn<QString>("dash");
    QTest::addColumn<bool>("boxSet");
    QTest::addColumn<QString>("keptCap");
    QTest::addColumn<QString>("keptJoin");
    QTest::addColumn<QStringList>("dashValues");
    const QVector<double> zero{0, 0, 0, 0};
    // An empty dash string gives a list holding one empty string, not an empty list, because that
    // is what splitting "" returns.
    QTest::newRow("zero box unset") << zero << "Butt" << "Miter" << "" << false << "Butt" << "Miter" << QStringList{""};
    // One nonzero number is enough to make the boundary count as given, here 0 0 0 5.
    QTest::newRow("height only sets the box") << QVector<double>{0, 0, 0, 5} << "Square" << "Round" << "1 2" << true
                                              << "Square" << "Round" << QStringList{"1", "2"};
    // Cap names are matched with their case, so "round" is dropped and leaves a null string
    // instead of falling back to "Butt". The null dash gives one empty value just as "" does.
    QTest::newRow("lower-case cap is dropped") << zero << "round" << "Bevel" << QString() << false << QString()
                                               << "Bevel" << QStringList{""};
    QTest::newRow("unknown join is dropped") << zero << "Round" << "miter" << "3" << false << "Round" << QString()
                                             << QStringList{"3"};
}

void TestPageContent::graphicUnit()
{
    QFETCH(QVector<double>, box);
    QFETCH(QString, cap);
    QFETCH(QString, join);
    QFETCH(QString, dash);
    QFETCH(bool, boxSet);
    QFETCH(QString, keptCap);
    QFETCH(QString, keptJoin);
    QFETCH(QStringList, dashValues);
    ID_Table table;
    // Invisible, id 4 and alpha 128 all differ from what a default-built CT_Text reports (visible,
    // no DrawParam, 255), so an argument that got lost would show up.
    const CT_GraphicUnit unit(box[0], box[1], box[2], box[3], "n", false, 4, &table, 0.5, cap, join, 2, 1, dash,
                              128, nullptr, new CT_Color("1 2 3", 0, 0, nullptr, 255));
    QCOMPARE(unit.Boundary.isNull, !boxSet);
    QCOMPARE(unit.Boundary.height, box[3]);
    QCOMPARE(unit.Cap, keptCap);
    // QString compares null and empty as equal, so this second check is needed to tell a dropped
    // cap from an empty one.
    QCOMPARE(unit.Cap.isNull(), keptCap.isNull());
    QCOMPARE(unit.Join, keptJoin);
    QCOMPARE(unit.Join.isNull(), keptJoin.isNull());
    QCOMPARE(unit.DashPattern.name, QString("DashPattern"));
    QCOMPARE(unit.DashPattern.values, dashValues);
    QCOMPARE(unit.DrawParam.id, qint64(4));
    QVERIFY(!unit.Visible && !unit.FillColor && unit.StrokeColor);
    QCOMPARE(unit.Alpha, 128);
    // No constructor argument supplies the CTM, so it must have neither name nor values.
    QVERIFY(unit.CTM.name.isNull() && unit.CTM.values.isEmpty());
}

void TestPageContent::textDefaults()
{
    const CT_Text text;
    QVERIFY(text.ID.isNull && text.Boundary.isNull && text.DrawParam.isNull && text.Font.isNull);
    QCOMPARE(text.Name, QString(""));
    QVERIFY(text.Visible);
    QCOMPARE(text.Cap, QString("Butt"));
    QCOMPARE(text.Join, QString("Miter"));
    QCOMPARE(text.Alpha, 255);
    QCOMPARE(text.LineWidth, 0.0);
    QCOMPARE(text.MiterLimit, 0.0);
    QVERIFY(!text.FillColor && !text.StrokeColor);
    QCOMPARE(text.Size, 0.0);
    // Size reads 0.0 here although none was given; hasSize is what tells the two cases apart.
    QVERIFY(!text.hasSize);
    QVERIFY(!text.Stroke && text.Fill && !text.Italic);
    QCOMPARE(text.HScale, 1.0);
    QCOMPARE(text.Weight, 400);
    QCOMPARE(text.ReadDirection, 0);
    // The list exists from the start, so code can append to it without testing for null first.
    QVERIFY(text.TextCodes && text.TextCodes->isEmpty());
}

void TestPageContent::pathAndImage()
{
    // Null path data must stay null and not turn into an empty string.
    const CT_Path path(QString(), true, false, "EvenOdd");
    QCOMPARE(path.Rule, QString("EvenOdd"));
    QVERIFY(path.AbbreviatedData.isNull());
    QVERIFY(path.Stroke && !path.Fill);
    QCOMPARE(path.Cap, QString("Butt"));

    // Without a table the resource id 5 is dropped, whereas the substitute id 9 below is kept
    // although its table is null too.
    QVERIFY(CT_Image(5, nullptr, 0).ResourceID.isNull);
    const CT_Image substitute(0, nullptr, 9);
    QCOMPARE(substitute.Substitution.id, qint64(9));
    QVERIFY(!substitute.Substitution.isNull);
    ID_Table table;
    // Nothing was registered in this table, yet ResourceID is set: the table has to be there, but
    // it need not know the id.
    const CT_Image image(5, &table, 0);
    QCOMPARE(image.ResourceID.id, qint64(5));
    QVERIFY(!image.ResourceID.isNull && image.Substitution.isNull);
    QCOMPARE(image.UpdateState, 0);
}

void TestPageContent::color_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("withTable");
    QTest::addColumn<QStringList>("components");
    QTest::addColumn<bool>("hasIndex");
    QTest::addColumn<bool>("spaceSet");
    // The test passes colour space id 3 for all rows, so spaceSet follows withTable, and hasIndex
    // is true just for the nonzero index.
    QTest::newRow("components, no table") << "0 128 255" << 0 << false << QStringList{"0", "128", "255"} << false
                                          << false;
    QTest::newRow("index and table") << "1" << 2 << true << QStringList{"1"} << true << true;
    // An empty value still yields one empty component, while the null value in the next row yields
    // none and leaves the name of Value null as well.
    QTest::newRow("empty value") << "" << 0 << true << QStringList{""} << false << true;
    QTest::newRow("null value") << QString() << 0 << false << QStringList() << false << false;
}

void TestPageContent::color()
{
    QFETCH(QString, value);
    QFETCH(int, index);
    QFETCH(bool, withTable);
    QFETCH(QStringList, components);
    QFETCH(bool, hasIndex);
    QFETCH(bool, spaceSet);
    ID_Table table;
    const CT_Color colour(value, index, 3, withTable ? &table : nullptr, 255);
    QCOMPARE(colour.Value.values, components);
    QCOMPARE(colour.Value.name, value.isNull() ? QString() : QString("Value"));
    QCOMPARE(colour.hasIndex, hasIndex);
    QCOMPARE(colour.Index, index);
    QCOMPARE(!colour.ColorSpace.isNull, spaceSet);
    QCOMPARE(colour.Alpha, 255);
}

void TestPageContent::deltaX()
{
    TextCode code;
    QVERIFY(code.Text.isNull() && code.DeltaX.values.isEmpty());
    // The text is split at the blanks and no further: "g" stays a token beside the three numbers,
    // giving four strings, and the whole input is kept in text.
    code.setDeltaX("g 3 1.5 2");
    QCOMPARE(code.DeltaX.name, QString("DeltaX"));
    QCOMPARE(code.DeltaX.text, QString("g 3 1.5 2"));
    QCOMPARE(code.DeltaX.values, QStringList({"g", "3", "1.5", "2"}));
}

void TestPageContent::colourSetters()
{
    CT_Path path("", false, true, "NonZero");
    auto *red = new CT_Color("255 0 0", 0, 0, nullptr, 255);
    path.setFillColor(red);
    // Setting the colour already held must change nothing. A setter that freed the old colour
    // first would leave FillColor pointing at freed memory, which the read of Value below would
    // then touch.
    path.setFillColor(red);
    QCOMPARE(path.FillColor, red);
    QCOMPARE(path.FillColor->Value.text, QString("255 0 0"));
    // From here on red must not be used, since the path no longer holds it.
    path.setFillColor(new CT_Color("0 0 255", 0, 0, nullptr, 255));
    QCOMPARE(path.FillColor->Value.text, QString("0 0 255"));
    path.setStrokeColor(new CT_Color("0", 0, 0, nullptr, 255));
    // Null clears a colour, unlike the list setters in blockSetters, which ignore null.
    path.setStrokeColor(nullptr);
    QVERIFY(!path.StrokeColor);
}

void TestPageContent::blockSetters()
{
    CT_PageBlock block;
    // Three paths and a nested block with a text of its own make the later replacements work on
    // filled lists.
    for (int i = 0; i < 3; ++i)
        block.getPathObject()->append(new CT_Path("", false, false, "NonZero"));
    auto *nested = new CT_PageBlock;
    nested->getTextObject()->append(new CT_Text);
    block.getPageBlock()->append(nested);

    auto *two = new QVector<CT_Path *>{new CT_Path("M 0 0", true, false, "NonZero"),
                                       new CT_Path("M 1 1", true, false, "NonZero")};
    block.setPathObject(two);
    QCOMPARE(block.getPathObject(), two);
    // Passing the list already held must neither free nor empty it, so both paths are still there
    // and the second still reads "M 1 1".
    block.setPathObject(two);
    QCOMPARE(block.getPathObject()->size(), 2);
    QCOMPARE(block.getPathObject()->at(1)->AbbreviatedData, QString("M 1 1"));

    block.setPageBlock(new QVector<CT_PageBlock *>);
    QVERIFY(block.getPageBlock()->isEmpty());

    // The pointer is kept so that the check below can show the very same list survived, not merely
    // some list.
    QVector<CT_Text *> *texts = block.getTextObject();
    // Null is ignored by the four list setters, which keeps the getters usable without a null
    // test.
    block.setTextObject(nullptr);
    block.setImageObject(nullptr);
    block.setPathObject(nullptr);
    block.setPageBlock(nullptr);
    QCOMPARE(block.getTextObject(), texts);
    QCOMPARE(block.getPathObject(), two);
    QVERIFY(block.getImageObject());
}

QTEST_APPLESS_MAIN(TestPageContent)
#include "tst_pagecontent.moc"

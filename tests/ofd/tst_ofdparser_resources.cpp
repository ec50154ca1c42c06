/*
 * Checks how resource XML becomes the parsed model: fonts, colour spaces, drawing parameters and
 * multimedia entries. Each test puts a piece of XML into a one-page package, has it parsed while
 * the fixture object is constructed, and then compares the resulting fields, defaults included.
 * The ID table is examined beside the lists, because an element can be registered there without
 * being listed. References and file paths are tried with unusable targets as well as good ones.
 */
#include "CT_Color.h"
#include "CT_ColorSpace.h"
#include "CT_DrawParam.h"
#include "CT_Font.h"
#include "CT_Image.h"
#include "CT_Layer.h"
#include "CT_MultiMedia.h"
#include "Document.h"
#include "ID_Table.h"
#include "ParsedPackage.h"
#include "Res.h"

#include <QtTest>

namespace {
// The first resource file of a one-page package whose public resources hold `resources`.
struct ParsedResources
{
    explicit ParsedResources(const QString &resources, const QString &layers = QString())
        : package(PackageFixture::onePage(resources, layers))
    {
    }

    // Needs at least one public resource file, since first() must not be called on an empty
    // QVector. Keep the ParsedResources object in a named variable while pointers taken from here
    // are in use.
    Res *res() const { return package.document()->PublicResources->first(); }
    ID_Table *table() const { return package.document()->IDTable; }

    ParsedPackage package;
};

QString drawParams(const QString &params)
{
    return QStringLiteral("<ofd:DrawParams>%1</ofd:DrawParams>").arg(params);
}
}

class TestOFDParserResources : public QObject
{
    Q_OBJECT
private slots:
    void fonts();
    void colorSpace();
    // Qt Test calls a slot ending in _data first and then runs the slot of the same name once for
    // each row it added, so the two names must stay paired.
    void drawParamLines_data();
    void drawParamLines();
    void drawParamColoursAndRelative();
    void mediaFile_data();
    void mediaFile();
    void multiMediaWithoutIdOrType();
};

void TestOFDParserResources::fonts()
{
    // Font 1 has nothing but an ID, to show the defaults. Font 2 spells its three flags
    // differently, and font 3 sits in a second Fonts element.
    const ParsedResources parsed(
        "<ofd:Fonts><ofd:Font ID=\"1\"/>"
        "<ofd:Font ID=\"2\" FontName=\"Arial\" Bold=\"True\" Italic=\"true\" Serif=\"yes\">"
        "<ofd:FontFile>font_1.ttf</ofd:FontFile></ofd:Font></ofd:Fonts>"
        "<ofd:Fonts><ofd:Font ID=\"3\"/></ofd:Fonts>");
    QCOMPARE(parsed.res()->Fonts->size(), 2);
    const CT_Font *plain = parsed.res()->Fonts->at(0);
    QCOMPARE(plain->FontName, QString("宋体"));
    QCOMPARE(plain->FamilyName, QString("宋体"));
    QCOMPARE(plain->Charset, QString("GB18030"));
    // The flags have no third state: a missing attribute reads as false.
    QVERIFY(!plain->Bold && !plain->Italic && !plain->Serif && !plain->FixedWidth);
    QVERIFY(plain->FontFile.isNull());
    const CT_Font *styled = parsed.res()->Fonts->at(1);
    QCOMPARE(styled->FontName, QString("Arial"));
    // Only the exact text "true" switches a flag on, so Bold="True" and Serif="yes" both stay
    // false.
    QVERIFY(!styled->Bold && styled->Italic && !styled->Serif);
    QCOMPARE(styled->FontFile, QString("font_1.ttf"));
    // The table hands out the very object in the list, not a copy; the pointers are compared.
    QCOMPARE(parsed.table()->getItem<CT_Font>(2), styled);
    // Only the first Fonts element is read: font 3 is neither among the two listed fonts nor in
    // the table.
    QVERIFY(!parsed.table()->contains(3));
}

void TestOFDParserResources::colorSpace()
{
    const ParsedResources parsed(
        "<ofd:ColorSpaces><ofd:ColorSpace ID=\"4\" Type=\"Lab\" BitsPerComponent=\"16\" Profile=\"icc/a.icc\"/>"
        "<ofd:ColorSpace ID=\"5\"/></ofd:ColorSpaces>");
    const CT_ColorSpace *lab = parsed.res()->ColorSpaces->at(0);
    QCOMPARE(lab->Type, QString("Lab"));
    QCOMPARE(lab->BitsPerComponent, 16);
    QCOMPARE(lab->Profile.title, QString("Profile"));
    // Profile is resolved against the folder of the resource file, so "icc/a.icc" lands below
    // Doc_0.
    QCOMPARE(lab->Profile.absolutePath, parsed.package.folder() + "/Doc_0/icc/a.icc");
    const CT_ColorSpace *plain = parsed.res()->ColorSpaces->at(1);
    QCOMPARE(plain->Type, QString("RGB"));
    QCOMPARE(plain->BitsPerComponent, 8);
    // QCOMPARE treats a null and an empty QString as equal, so this accepts either. Where the
    // difference matters, the tests call isNull().
    QCOMPARE(plain->Profile.absolutePath, QString(""));
}

void TestOFDParserResources::drawParamLines_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("join");
    QTest::addColumn<QString>("cap");
    QTest::addColumn<double>("miterLimit");
    QTest::addColumn<double>("lineWidth");
    QTest::newRow("defaults") << "" << "Miter" << "Butt" << 3.528 << 0.353;
    // MiterLimit counts only together with a miter join: with Join="Round" the given 5 is dropped
    // and the default 3.528 stays.
    QTest::newRow("round join ignores the miter limit") << "Join=\"Round\" MiterLimit=\"5\"" << "Round" << "Butt"
                                                        << 3.528 << 0.353;
    // A missing Join means "Miter", so here the limit of 5 is taken over.
    QTest::newRow("miter limit without join") << "MiterLimit=\"5\" LineWidth=\"0.25\"" << "Miter" << "Butt" << 5.0
                                              << 0.25;
    // Values are matched with their exact case. "round" falls back to "Miter" and "flat" to
    // "Butt", without an error.
    QTest::newRow("lower-case join and unknown cap") << "Join=\"round\" Cap=\"flat\"" << "Miter" << "Butt" << 3.528
                                                     << 0.353;
    QTest::newRow("square cap, bevel join") << "Join=\"Bevel\" Cap=\"Square\"" << "Bevel" << "Square" << 3.528
                                            << 0.353;
    // A width that is present but not finite becomes 0, not the default 0.353 that a missing
    // attribute gives.
    QTest::newRow("not a finite width") << "LineWidth=\"inf\"" << "Miter" << "Butt" << 3.528 << 0.0;
}

void TestOFDParserResources::drawParamLines()
{
    QFETCH(QString, attributes);
    QFETCH(QString, join);
    QFETCH(QString, cap);
    QFETCH(double, miterLimit);
    QFETCH(double, lineWidth);
    const ParsedResources parsed(drawParams(QStringLiteral("<ofd:DrawParam ID=\"1\" %1/>").arg(attributes)));
    const CT_DrawParam *param = parsed.res()->DrawParams->first();
    QCOMPARE(param->Join, join);
    QCOMPARE(param->Cap, cap);
    // QCOMPARE on doubles allows a tiny relative difference. Against an expected 0.0, as in the
    // last row, that leaves no tolerance.
    QCOMPARE(param->MiterLimit, miterLimit);
    QCOMPARE(param->LineWidth, lineWidth);
}

void TestOFDParserResources::drawParamColoursAndRelative()
{
    // The order of declaration matters. Parameter 1 points forward to 7, parameter 2 points back
    // to 1, and parameter 3 points to ID 9, which belongs to the font declared above.
    const ParsedResources parsed(
        "<ofd:Fonts><ofd:Font ID=\"9\"/></ofd:Fonts>"
        + drawParams("<ofd:DrawParam ID=\"1\" Relative=\"7\" DashPattern=\"1  2\">"
                     "<ofd:FillColor Value=\"255 0 0\"/></ofd:DrawParam>"
                     "<ofd:DrawParam ID=\"2\" Relative=\"1\"/>"
                     "<ofd:DrawParam ID=\"3\" Relative=\"9\"/>"
                     "<ofd:DrawParam ID=\"7\"/>"));
    const QVector<CT_DrawParam *> &params = *parsed.res()->DrawParams;
    QVERIFY(params[0]->hasFillColor);
    // The extra parentheses keep the commas inside the braces from being read as macro arguments.
    QCOMPARE(params[0]->FillColor->Value.values, (QStringList{"255", "0", "0"}));
    // Alpha is not given in the XML; 255 is its default.
    QCOMPARE(params[0]->FillColor->Alpha, 255);
    QVERIFY(!params[0]->hasStrokeColor);
    // StrokeColor exists with a default value even when none was given, so hasStrokeColor is what
    // tells the two cases apart.
    QCOMPARE(params[0]->StrokeColor->Value.text, QString("0 0 0"));
    // The text is split at every single blank and empty parts are kept, so "1  2" with two blanks
    // gives three values.
    QCOMPARE(params[0]->DashPattern.values, (QStringList{"1", "", "2"}));
    // Declared later, or a font instead of a drawing parameter: the reference stays absent.
    QVERIFY(params[0]->Relative.isNull);
    QCOMPARE(params[1]->Relative.id, qint64(1));
    QVERIFY(!params[1]->Relative.isNull);
    QVERIFY(params[2]->Relative.isNull);
}

void TestOFDParserResources::mediaFile_data()
{
    QTest::addColumn<QString>("resAttributes");
    QTest::addColumn<QString>("mediaFile");
    // Holds the part after the package folder. An empty text means that the parsed path itself is
    // empty.
    QTest::addColumn<QString>("expected");
    const QString file = "<ofd:MediaFile>Image_0.png</ofd:MediaFile>";
    QTest::newRow("below the base folder") << " BaseLoc=\"Res\"" << file << "/Doc_0/Res/Image_0.png";
    QTest::newRow("without base folder, beside the resource file") << "" << file << "/Doc_0/Image_0.png";
    // A leading "/" counts from the package root.
    QTest::newRow("without base folder, leading slash") << "" << "<ofd:MediaFile>/Image_0.png</ofd:MediaFile>"
                                                        << "/Image_0.png";
    // Without a file name the result is the base folder with its closing slash, not an empty path.
    QTest::newRow("base folder without a file name") << " BaseLoc=\"Res\"" << "" << "/Doc_0/Res/";
    // From Doc_0, "../../x" climbs above the package root. The base folder is then ignored and the
    // file is sought beside the resource file, as if BaseLoc were missing.
    QTest::newRow("base folder that leaves the package") << " BaseLoc=\"../../x\"" << file << "/Doc_0/Image_0.png";
    // From Doc_0/Res, three steps up end above the package root. Here the file itself is out of
    // bounds, so no path is left at all.
    QTest::newRow("file that leaves the package") << " BaseLoc=\"Res\""
                                                  << "<ofd:MediaFile>../../../Image_0.png</ofd:MediaFile>" << "";
}

void TestOFDParserResources::mediaFile()
{
    QFETCH(QString, resAttributes);
    QFETCH(QString, mediaFile);
    QFETCH(QString, expected);
    PackageFixture::Files files = PackageFixture::onePage(QString(), QString());
    // Replaces the resource file of the fixture, because the test has to set attributes on the
    // root element Res, which ParsedResources gives no way to do.
    files["Doc_0/PublicRes.xml"] = PackageFixture::xml(
        "Res", resAttributes,
        QStringLiteral("<ofd:MultiMedias><ofd:MultiMedia ID=\"4\" Type=\"Image\">%1</ofd:MultiMedia></ofd:MultiMedias>")
            .arg(mediaFile));
    const ParsedPackage package(files);
    // value(0) yields a null pointer for an empty list, so a missing entry fails the check below
    // instead of crashing.
    const CT_MultiMedia *media = package.document()->PublicResources->first()->MultiMedias->value(0);
    QVERIFY(media);
    QCOMPARE(media->Type, QString("Image"));
    QCOMPARE(media->MediaFile, expected.isEmpty() ? QString("") : package.folder() + expected);
}

void TestOFDParserResources::multiMediaWithoutIdOrType()
{
    // The first entry lacks an ID, the second lacks a Type and the third is complete. The image
    // object on the page refers to the second one.
    const ParsedResources parsed(
        "<ofd:MultiMedias><ofd:MultiMedia Type=\"Image\"/><ofd:MultiMedia ID=\"9\"/>"
        "<ofd:MultiMedia ID=\"10\" Type=\"Image\"><ofd:MediaFile>a.png</ofd:MediaFile></ofd:MultiMedia>"
        "</ofd:MultiMedias>",
        "<ofd:Layer><ofd:ImageObject ID=\"20\" ResourceID=\"9\"/></ofd:Layer>");
    QCOMPARE(parsed.res()->MultiMedias->size(), 1);
    QCOMPARE(parsed.res()->MultiMedias->first()->ID.id, qint64(10));
    // The one without Type is not listed, yet it stays registered and alive with the document.
    const CT_MultiMedia *unlisted = parsed.table()->getItem<CT_MultiMedia>(9);
    QVERIFY(unlisted);
    // The entry without an ID is absent here too, so it ends up in neither list. The const_cast is
    // needed because the vector holds pointers to non-const objects.
    QCOMPARE(*parsed.res()->UnlistedMultiMedias, QVector<CT_MultiMedia *>{const_cast<CT_MultiMedia *>(unlisted)});
    QVERIFY(unlisted->MediaFile.isNull());
    // The image keeps its reference to 9 although that entry is not listed.
    QCOMPARE(parsed.package.layer(0, 0)->ImageObject->first()->ResourceID.id, qint64(9));
}

// Supplies main() with a QCoreApplication, so no display is needed. The moc file is included below
// because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestOFDParserResources)
#include "tst_ofdparser_resources.moc"

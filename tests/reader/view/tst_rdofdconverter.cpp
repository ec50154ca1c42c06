/*
 * Builds OFD text, path and image objects in memory, has RdOfdConverter turn them into OfdDrawData
 * records and checks the colours, outlines, pens, positions, matrices and clips of those records.
 * Object measures are millimetres and record measures pixels, so the expected values go through
 * px(). Resources such as fonts, colour spaces and media files are found by ID in an ID_Table,
 * which tests fill with setID() before converting. Expected text outlines are built with
 * QPainterPath::addText from the font that RdOfdTextLayout chooses, and a few tests paint the
 * record on a scene page and compare pixels.
 */
#include "CT_Clip.h"
#include "CT_Color.h"
#include "CT_ColorSpace.h"
#include "CT_Font.h"
#include "CT_Image.h"
#include "CT_MultiMedia.h"
#include "CT_Path.h"
#include "CT_Text.h"
#include "ID_Table.h"
#include "TextCode.h"
#include "UnitTool.h"
#include "ofddrawdata.h"
#include "rddocscene.h"
#include "rdofdconverter.h"
#include "rdofdtextlayout.h"

#include <QPainterPath>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Lets expected paths be stored in a test data column.
Q_DECLARE_METATYPE(QPainterPath)

namespace {
const double kRunX = 10;
const double kRunY = 20;
// The IDs differ from one another, so a lookup cannot find a resource of another kind by accident.
// kMissingId is never registered.
const int kColorSpaceId = 5;
const int kFontId = 6;
const int kMediaId = 7;
const int kMissingId = 99;

int px(double mm)
{
    // The result is a whole number, so the sum of two converted values can differ from the
    // converted sum. The expected positions therefore add up millimetres first and convert once.
    return UnitTool::mmToPixel(mm);
}

// A text object of one run at (kRunX, kRunY); a null string leaves its field unset.
std::unique_ptr<CT_Text> makeText(const QString& chars, const QString& deltaX = QString(),
                                  const QString& deltaY = QString(), double size = 4, bool hasSize = true,
                                  const QString& ctm = QString())
{
    auto text = std::make_unique<CT_Text>();
    text->Size = size;
    text->hasSize = hasSize;
    // isNull() rather than isEmpty(): an empty but non-null string would still set the field.
    if (!ctm.isNull())
        text->CTM = ST_Array(QStringLiteral("CTM"), ctm);
    auto* run = new TextCode;
    run->X = kRunX;
    run->Y = kRunY;
    run->Text = chars;
    if (!deltaX.isNull())
        run->setDeltaX(deltaX);
    if (!deltaY.isNull())
        run->DeltaY = ST_Array(QStringLiteral("DeltaY"), deltaY);
    // The text now has its one run; tests that need more append to the same list.
    text->TextCodes->append(run);
    return text;
}

// The characters of text, one at each position (millimetres relative to the run's origin).
QPainterPath glyphsAt(const QFont& font, const QString& text, const QList<QPointF>& offsets)
{
    QPainterPath path;
    // UCS-4 makes a surrogate pair one character, which then uses one offset.
    const QVector<uint> chars = text.toUcs4();
    // Stops at the shorter of the two lists, so characters without an offset are left out.
    for (int i = 0; i < chars.size() && i < offsets.size(); ++i) {
        // The offset is added to the origin before the conversion to pixels, as described at px().
        const QPointF at(px(kRunX + offsets.at(i).x()), px(kRunY + offsets.at(i).y()));
        path.addText(at, font, QString::fromUcs4(&chars.at(i), 1));
    }
    return path;
}

QPainterPath wholeRun(QFont font, const QString& text)
{
    QPainterPath path;
    // A run drawn whole is set at 95 percent letter spacing. The font is a copy, so the caller's
    // keeps its 100 percent.
    font.setLetterSpacing(QFont::PercentageSpacing, 95);
    path.addText(QPointF(px(kRunX), px(kRunY)), font, text);
    return path;
}

// Converts with its own list and hands the single record back; the caller owns it.
template <class T>
std::unique_ptr<OfdDrawData> convert(const RdOfdConverter& converter, const T* object,
                                     void (RdOfdConverter::*draw)(const T*, QList<OfdDrawData*>&) const)
{
    QList<OfdDrawData*> list;
    (converter.*draw)(object, list);
    // Anything but exactly one record is deleted and reported as null, which the calling test
    // turns into a failure without a leak.
    if (list.size() != 1) {
        qDeleteAll(list);
        return nullptr;
    }
    return std::unique_ptr<OfdDrawData>(list.first());
}

std::unique_ptr<OfdDrawData> convertText(const CT_Text* text, const ID_Table* ids = nullptr)
{
    // The converter is a temporary and is gone by the time the record is examined.
    return convert(RdOfdConverter(ids), text, &RdOfdConverter::drawCtText);
}

// Pieces are one stored outline exactly when they are the same object.
bool sameStorage(const QPainterPath& a, const QPainterPath& b)
{
    // Comparing addresses is stricter than comparing content: two equal outlines stored twice do
    // not count.
    return &a == &b;
}

// The page as the scene paints it with the record on it; the record goes to the page.
QImage paintedPage(OfdDrawData* record)
{
    RdDocScene scene;
    // Callers must hand over a record they no longer own, from release() or copy().
    scene.addOfdPage(QSizeF(300, 200), {record});
    return scene.getPageImage(0);
}

std::unique_ptr<OfdDrawData> convertPath(const QString& data, CT_Color* stroke = nullptr, double lineWidth = 0)
{
    // Stroked and not filled, which pathPen() finds again in the record.
    CT_Path path(data, true, false, QString());
    path.Boundary = ST_Box(10, 20, 30, 40);
    path.LineWidth = lineWidth;
    path.setStrokeColor(stroke);
    // The CT_Path is local and ends here, so the returned record has to stand without it.
    return convert(RdOfdConverter(nullptr), &path, &RdOfdConverter::drawCtPath);
}
}

class TestRdOfdConverter : public QObject
{
    Q_OBJECT
private slots:
    void colour_data();
    void colour();
    void runFont_data();
    void runFont();
    void englishOrNumber_data();
    void englishOrNumber();
    void textLayout_data();
    void textLayout();
    void textRecord_data();
    void textRecord();
    void fontReference();
    void runsShareOneOutline();
    void equalGlyphsShareStorage();
    void sharedGlyphsPaintAsAddText();
    void pathData_data();
    void pathData();
    void pathPen_data();
    void pathPen();
    void pathWithoutData();
    void image_data();
    void image();
    void textMatrix();
    void pathMatrixAndRule_data();
    void pathMatrixAndRule();
    void imageMatrix();
    void clips();
    void nullObjectsAddNothing();
    void convertsOnAWorkerThread();
};

void TestRdOfdConverter::colour_data()
{
    QTest::addColumn<QString>("space"); // "" none, "-" a missing reference, "font" a reference to a font
    QTest::addColumn<QString>("value");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("no space, RGB") << "" << "0 0 255" << QColor(0, 0, 255);
    QTest::newRow("RGB") << "RGB" << "255 0 0" << QColor(255, 0, 0);
    // Too few components give black, while a component out of range gives an invalid colour, as
    // the "300 0 0" row shows.
    QTest::newRow("RGB, two components") << "RGB" << "255 0" << QColor(Qt::black);
    // Components are read as whole numbers, so "0.5" does not parse and counts as 0.
    QTest::newRow("RGB, a fraction reads 0") << "RGB" << "0.5 255 0" << QColor(0, 255, 0);
    QTest::newRow("RGB, out of range") << "RGB" << "300 0 0" << QColor();
    QTest::newRow("Gray") << "Gray" << "128" << QColor(128, 128, 128);
    QTest::newRow("Gray, no component") << "Gray" << QString() << QColor(Qt::black);
    QTest::newRow("CMYK") << "CMYK" << "0 255 255 0" << QColor::fromCmyk(0, 255, 255, 0);
    QTest::newRow("CMYK, out of range") << "CMYK" << "0 300 0 0" << QColor();
    QTest::newRow("CMYK, three components") << "CMYK" << "0 255 255" << QColor(Qt::black);
    // This space is found but has no usable type, which gives black. A reference that leads to no
    // colour space at all falls back to RGB in the two rows below.
    QTest::newRow("unknown space type") << "none" << "255 255 255" << QColor(Qt::black);
    QTest::newRow("missing space, read as RGB") << "-" << "0 128 0" << QColor(0, 128, 0);
    QTest::newRow("space ID names a font") << "font" << "0 128 0" << QColor(0, 128, 0);
}

void TestRdOfdConverter::colour()
{
    QFETCH(QString, space);
    QFETCH(QString, value);
    QFETCH(QColor, expected);
    ID_Table ids;
    const bool known = QStringList{QStringLiteral("RGB"), QStringLiteral("Gray"), QStringLiteral("CMYK")}.contains(space);
    // The type is left empty for the "none" rows, which makes it a registered space of unknown
    // type.
    CT_ColorSpace colorSpace(known ? space : QString(), QString());
    CT_Font font;
    int reference = 0;
    // Only the resource the row asks for is registered. For "-" the reference is set and the table
    // stays empty.
    if (space == QLatin1String("font")) {
        font.setID(ST_ID(kFontId, false), &ids);
        reference = kFontId;
    } else if (space == QLatin1String("-")) {
        reference = kMissingId;
    } else if (known || space == QLatin1String("none")) {
        colorSpace.setID(ST_ID(kColorSpaceId, false), &ids);
        reference = kColorSpaceId;
    }
    // Qt prints this warning for CMYK values out of range. Announcing it keeps the log quiet, and
    // the test fails if the warning does not come.
    if (space == QLatin1String("CMYK") && !expected.isValid())
        QTest::ignoreMessage(QtWarningMsg, "QColor::setCmyk: CMYK parameters out of range");
    const CT_Color color(value, 0, reference, &ids, 255);
    const QColor converted = RdOfdConverter(&ids).ctColorToQColor(&color);
    // Validity is compared first because an invalid QColor also returns opaque black from rgba().
    QCOMPARE(converted.isValid(), expected.isValid());
    // rgba() is used because QColor's equality also compares the colour model, so the same colour
    // given as CMYK and as RGB would differ.
    if (expected.isValid())
        QCOMPARE(converted.rgba(), expected.rgba());
    QCOMPARE(RdOfdConverter(&ids).ctColorToQColor(nullptr), QColor(Qt::black));
}

void TestRdOfdConverter::runFont_data()
{
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("stroke");
    QTest::addColumn<QString>("fontName");
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("qtWeight");
    QTest::addColumn<int>("pixelSize");
    // 4 mm at 96 pixels per 25.4 mm is 15.1, so 15 pixels. Weight 50 is Qt's normal weight and 75
    // its bold.
    QTest::newRow("regular") << 400 << false << "" << 4.0 << 1.0 << "" << 50 << 15;
    QTest::newRow("thin") << 100 << false << "" << 4.0 << 1.0 << "" << 0 << 15;
    QTest::newRow("700 and unknown weights are bold") << 700 << false << "" << 4.0 << 1.0 << "" << 75 << 15;
    QTest::newRow("heavy") << 900 << false << "" << 4.0 << 1.0 << "" << 87 << 15;
    // Stroking wins over the object's own weight: 300 would otherwise be a light font.
    QTest::newRow("stroked text is bold") << 300 << true << "" << 4.0 << 1.0 << "" << 75 << 15;
    // The word Bold in the font name is enough to give 75, although the object's weight is 400.
    QTest::newRow("Bold in the family") << 400 << false << "Foo Bold" << 4.0 << 1.0 << "Foo Bold" << 75 << 15;
    // This name also contains Bold, but it is replaced by plain Cambria and the weight stays at
    // 50.
    QTest::newRow("Cambria subset, not bold by its name")
        << 400 << false << "ABCEEE+Cambria,Bold" << 4.0 << 1.0 << "Cambria" << 50 << 15;
    QTest::newRow("SimHei subset") << 400 << false << "ABCDEE+SimHei" << 4.0 << 1.0 << "黑体" << 50 << 15;
    QTest::newRow("KaiTi subset") << 400 << false << "HKCKKP+KaiTi" << 4.0 << 1.0 << "楷体" << 50 << 15;
    // The matrix scale multiplies the size: 1 * 3.5 mm is 13.2 pixels, so 13.
    QTest::newRow("size from the matrix") << 400 << false << "" << 1.0 << 3.5 << "" << 50 << 13;
    QTest::newRow("size 1 without matrix") << 400 << false << "" << 1.0 << 1.0 << "" << 50 << 4;
    // 0.01 mm is about 0.04 pixels. The size is held at 1 because Qt does not accept a pixel size
    // of 0.
    QTest::newRow("tiny size keeps a pixel") << 400 << false << "" << 0.01 << 1.0 << "" << 50 << 1;
}

void TestRdOfdConverter::runFont()
{
    QFETCH(int, weight);
    QFETCH(bool, stroke);
    QFETCH(QString, fontName);
    QFETCH(double, size);
    QFETCH(double, scale);
    QFETCH(QString, family);
    QFETCH(int, qtWeight);
    QFETCH(int, pixelSize);
    auto text = makeText(QStringLiteral("x"), QString(), QString(), size);
    text->Weight = weight;
    text->Stroke = stroke;
    // Shares the column with Stroke, so one row covers both flags.
    text->Italic = stroke;
    const QFont font = RdOfdTextLayout(*text, fontName, scale).runFont();
    QCOMPARE(font.family(), family);
    QCOMPARE(font.weight(), qtWeight);
    QCOMPARE(font.pixelSize(), pixelSize);
    QCOMPARE(font.italic(), stroke);
    QCOMPARE(font.letterSpacingType(), QFont::PercentageSpacing);
    // The run font itself is not condensed; the 95 percent is applied only when a run is drawn
    // whole.
    QCOMPARE(font.letterSpacing(), 100.0);
}

void TestRdOfdConverter::englishOrNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    // An empty text counts as English, since it has no character that speaks against it.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("letters and digits") << "ABCxyz09" << true;
    QTest::newRow("space") << "AB C" << false;
    QTest::newRow("punctuation") << "A." << false;
    QTest::newRow("Latin-1 letter") << "é" << false;
    QTest::newRow("Chinese") << "中" << false;
    // The length is given so that the zero and the rest get into the string. The space after the
    // zero would make the answer false if the loop reached it.
    QTest::newRow("stops at a zero") << QString::fromLatin1("AB\0 x", 5) << true;
}

void TestRdOfdConverter::englishOrNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(RdOfdTextLayout::IsEnglishOrNumber(text), expected);
}

void TestRdOfdConverter::textLayout_data()
{
    QTest::addColumn<QString>("chars");
    QTest::addColumn<QString>("deltaX");
    QTest::addColumn<QString>("deltaY");
    QTest::addColumn<double>("size");
    QTest::addColumn<QString>("ctm");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QList<QPointF>>("offsets");
    // Chinese characters are used where DeltaX must take effect, because letters and digits with
    // DeltaX alone are drawn as a whole run.
    const QString three = QStringLiteral("一二三");
    QTest::newRow("ASCII ignores DeltaX") << "ABC" << "3 3" << QString() << 4.0 << QString() << true
                                          << QList<QPointF>();
    QTest::newRow("no DeltaX") << three << QString() << QString() << 4.0 << QString() << true << QList<QPointF>();
    // "g 2 4.5" means 4.5 twice, so the characters stand at 0, 4.5 and 9.
    QTest::newRow("repetition") << three << "g 2 4.5" << QString() << 4.0 << QString() << false
                                << QList<QPointF>{{0, 0}, {4.5, 0}, {9, 0}};
    // The one entry moves the second character by 4. After that the size 3.5 is cut to 3, which
    // gives 7, 10 and 13.
    QTest::newRow("beyond DeltaX, whole millimetres")
        << QStringLiteral("一二三四五") << "4" << QString() << 3.5 << QString() << false
        << QList<QPointF>{{0, 0}, {4, 0}, {7, 0}, {10, 0}, {13, 0}};
    QTest::newRow("mixed text per character") << QStringLiteral("中A") << "5" << QString() << 4.0 << QString()
                                              << false << QList<QPointF>{{0, 0}, {5, 0}};
    QTest::newRow("a space draws nothing") << QStringLiteral("中 A") << "5 5" << QString() << 4.0 << QString()
                                           << false << QList<QPointF>{{0, 0}, {5, 0}, {10, 0}};
    // A repetition needs a count and a value. Here the g counts as an advance of 0 and the 2 as
    // the next advance, hence 0, 0 and 2.
    QTest::newRow("g with too few entries reads 0") << three << "g 2" << QString() << 4.0 << QString() << false
                                                    << QList<QPointF>{{0, 0}, {0, 0}, {2, 0}};
    // The count is limited by the number of characters, so a huge one costs neither time nor
    // memory.
    QTest::newRow("huge repetition stops at the end") << three << "g 2000000000 1" << QString() << 4.0 << QString()
                                                      << false << QList<QPointF>{{0, 0}, {1, 0}, {2, 0}};
    // The double blank leaves an empty entry, which is skipped. The two advances of 1.5 already
    // serve three characters, so the 3 is not reached.
    QTest::newRow("blanks in a row add no advance") << three << "g 2 1.5  3" << QString() << 4.0 << QString()
                                                    << false << QList<QPointF>{{0, 0}, {1.5, 0}, {3, 0}};
    // With both lists present even plain letters are placed one by one. The y advances 0, 4, 0 add
    // up to 0, 0, 4, 4.
    QTest::newRow("both lists") << QStringLiteral("ABCD") << "5 5 5" << "0 4 0" << 4.0 << QString() << false
                                << QList<QPointF>{{0, 0}, {5, 0}, {10, 4}, {15, 4}};
    // x advances are 2, 2, 2 and y advances 0, 0, 3, so the last character ends at (6, 3).
    QTest::newRow("both lists with repeats and blanks")
        << QStringLiteral("一二三四") << "g 3  2" << "g 2 0 3" << 4.0 << QString() << false
        << QList<QPointF>{{0, 0}, {2, 0}, {4, 0}, {6, 3}};
    QTest::newRow("vertical") << three << QString() << "5 5" << 4.0 << QString() << false
                              << QList<QPointF>{{0, 0}, {0, 5}, {0, 10}};
    // A DeltaX of just 0 does not stop the text from being vertical.
    QTest::newRow("vertical with a zero DeltaX") << three << "0" << "5 5" << 4.0 << QString() << false
                                                 << QList<QPointF>{{0, 0}, {0, 5}, {0, 10}};
    // A repetition in DeltaY without a DeltaX is not read as vertical text, and the run is drawn
    // whole.
    QTest::newRow("DeltaY with g is not vertical") << three << QString() << "5 g" << 4.0 << QString() << true
                                                   << QList<QPointF>();
    // The string has three UTF-16 units but two characters, so one advance is enough.
    QTest::newRow("surrogate pair is one character") << QString::fromUtf8("\xF0\xA0\x80\x80一") << "5" << QString()
                                                     << 4.0 << QString() << false
                                                     << QList<QPointF>{{0, 0}, {5, 0}};
}

void TestRdOfdConverter::textLayout()
{
    QFETCH(QString, chars);
    QFETCH(QString, deltaX);
    QFETCH(QString, deltaY);
    QFETCH(double, size);
    QFETCH(QString, ctm);
    QFETCH(bool, whole);
    QFETCH(QList<QPointF>, offsets);
    const auto text = makeText(chars, deltaX, deltaY, size, ctm.isNull(), ctm);
    // Taking the font from the same class keeps this test to positions; the choice of font is
    // checked by runFont().
    const QFont font = RdOfdTextLayout(*text, QString()).runFont();
    const auto data = convertText(text.get());
    QVERIFY(data);
    // Two empty outlines would compare equal, so the outline must be shown to hold something
    // first.
    QVERIFY(!data->outline().isEmpty());
    QCOMPARE(data->outline(), whole ? wholeRun(font, chars) : glyphsAt(font, chars, offsets));
}

void TestRdOfdConverter::textRecord_data()
{
    QTest::addColumn<int>("alpha");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QColor>("fillColor");
    QTest::addColumn<double>("opacity");
    QTest::newRow("opaque blue") << 255 << "0 0 255" << QColor(0, 0, 255) << 1.0;
    // An alpha of 0 to 255 becomes an opacity of 0 to 1, so 128 gives about 0.502.
    QTest::newRow("half, no colour") << 128 << QString() << QColor(Qt::black) << 128 / 255.0;
    // 900 is out of range and converts to an invalid colour, which must not replace the default
    // black.
    QTest::newRow("invalid fill stays black") << 0 << "0 900 0" << QColor(Qt::black) << 0.0;
}

void TestRdOfdConverter::textRecord()
{
    QFETCH(int, alpha);
    QFETCH(QString, fill);
    QFETCH(QColor, fillColor);
    QFETCH(double, opacity);
    auto text = makeText(QStringLiteral("中"));
    text->Boundary = ST_Box(10, 20, 30, 40);
    text->Alpha = alpha;
    text->Stroke = true;
    // Without a fill colour the record has to keep its default.
    if (!fill.isNull())
        text->setFillColor(new CT_Color(fill, 0, 0, nullptr, 255));
    text->setStrokeColor(new CT_Color(QStringLiteral("0 255 0"), 0, 0, nullptr, 255));
    const auto data = convertText(text.get());
    QVERIFY(data);
    QCOMPARE(data->kind, int(OfdDrawData::Text));
    QCOMPARE(data->pos, QPointF(px(10), px(20)));
    // The box's corner goes into pos, so bounds starts at 0, 0 and holds only the size.
    QCOMPARE(data->bounds, QRectF(0, 0, px(30), px(40)));
    QCOMPARE(data->fillColor, fillColor);
    QCOMPARE(data->strokeColor, QColor(0, 255, 0));
    QCOMPARE(data->pen.color(), QColor(0, 255, 0));
    // The test does not set a fill flag: text is filled by default, and stroking comes on top of
    // that.
    QVERIFY(data->fill);
    QVERIFY(data->stroke);
    QVERIFY(qAbs(data->opacity - opacity) < 1e-9);
}

void TestRdOfdConverter::fontReference()
{
    ID_Table ids;
    CT_ColorSpace notAFont(QStringLiteral("RGB"), QString());
    // This ID does resolve, but to an object that is not a font, so the converter has to check the
    // kind and not just for null.
    notAFont.setID(ST_ID(kColorSpaceId, false), &ids);
    CT_Font serif;
    serif.setFontName(QStringLiteral("DejaVu Serif"));
    serif.setID(ST_ID(kFontId, false), &ids);
    // Plain letters, so the outlines below are whole runs that wholeRun() can reproduce.
    const QString chars = QStringLiteral("Fennick");

    auto plain = makeText(chars);
    auto wrongKind = makeText(chars);
    wrongKind->Font = ST_ID(kColorSpaceId, false);
    auto missing = makeText(chars);
    missing->Font = ST_ID(kMissingId, false);
    auto named = makeText(chars);
    named->Font = ST_ID(kFontId, false);
    // The outline without any font reference; a wrong or missing one must give exactly the same.
    const QPainterPath fallback = convertText(plain.get(), &ids)->outline();
    QCOMPARE(convertText(wrongKind.get(), &ids)->outline(), fallback);
    QCOMPARE(convertText(missing.get(), &ids)->outline(), fallback);
    const QPainterPath serifPath = convertText(named.get(), &ids)->outline();
    // Shows that the serif font is really in use. Were it not installed, both names could lead to
    // the same outline and the test would prove nothing.
    QVERIFY(serifPath != fallback);
    QCOMPARE(serifPath, wholeRun(RdOfdTextLayout(*named, QStringLiteral("DejaVu Serif")).runFont(), chars));
}

void TestRdOfdConverter::runsShareOneOutline()
{
    auto text = makeText(QStringLiteral("AB"));
    auto* second = new TextCode;
    second->X = 30;
    second->Y = 20;
    second->Text = QStringLiteral("CD");
    text->TextCodes->append(second);
    // A null entry in the list has to be skipped, not followed.
    text->TextCodes->append(nullptr);
    const QFont font = RdOfdTextLayout(*text, QString()).runFont();
    // The order counts: path equality compares element by element, so "AB" must come before "CD".
    QPainterPath expected = wholeRun(font, QStringLiteral("AB"));
    QFont spaced = font;
    spaced.setLetterSpacing(QFont::PercentageSpacing, 95);
    expected.addText(QPointF(px(30), px(20)), spaced, QStringLiteral("CD"));
    QCOMPARE(convertText(text.get())->outline(), expected);
}

void TestRdOfdConverter::equalGlyphsShareStorage()
{
    const auto first = makeText(QStringLiteral("合同"), QStringLiteral("4"));
    // The same two characters in another order, so equal glyphs have different indexes in the two
    // records: 0 in the first is 1 in the second.
    const auto second = makeText(QStringLiteral("同合同"), QStringLiteral("4 4"));
    // Another position must not prevent sharing, because the origin is stored beside the outline
    // and not in it.
    second->TextCodes->first()->X = 50;
    const auto word = makeText(QStringLiteral("Fennick"));
    // One converter serves the four conversions, so equal glyphs can meet in its store.
    const RdOfdConverter converter(nullptr);
    const auto a = convert(converter, first.get(), &RdOfdConverter::drawCtText);
    const auto b = convert(converter, second.get(), &RdOfdConverter::drawCtText);
    const auto c = convert(converter, word.get(), &RdOfdConverter::drawCtText);
    const auto d = convert(converter, word.get(), &RdOfdConverter::drawCtText);
    QVERIFY(a && b && c && d);
    QCOMPARE(a->glyphs.count(), 2);
    QCOMPARE(b->glyphs.count(), 3);
    QVERIFY(sameStorage(a->glyphs.outlineAt(0), b->glyphs.outlineAt(1)));
    QVERIFY(sameStorage(a->glyphs.outlineAt(1), b->glyphs.outlineAt(0)));
    QVERIFY(sameStorage(b->glyphs.outlineAt(0), b->glyphs.outlineAt(2)));
    // Different characters must not share, which rules out a lookup that returns the same outline
    // for everything.
    QVERIFY(!sameStorage(a->glyphs.outlineAt(0), a->glyphs.outlineAt(1)));
    QCOMPARE(b->glyphs.originAt(0), QPoint(px(50), px(kRunY)));
    // The third character stands two advances of 4 mm after the start: 50 + 8 = 58.
    QCOMPARE(b->glyphs.originAt(2), QPoint(px(58), px(kRunY)));
    // A run drawn whole is one piece, shared by every equal run.
    QCOMPARE(c->glyphs.count(), 1);
    QVERIFY(sameStorage(c->glyphs.outlineAt(0), d->glyphs.outlineAt(0)));
}

void TestRdOfdConverter::sharedGlyphsPaintAsAddText()
{
    // Per character, then a run drawn whole, half transparent, filled and stroked.
    auto text = makeText(QStringLiteral("合同合同"), QStringLiteral("g 3 4"));
    text->Boundary = ST_Box(5, 5, 70, 30);
    // At half opacity an area painted twice comes out darker, so the pixel comparison also notices
    // glyphs that are blended differently from one single path.
    text->Alpha = 128;
    text->Stroke = true;
    text->setFillColor(new CT_Color(QStringLiteral("0 0 255"), 0, 0, nullptr, 255));
    auto* word = new TextCode;
    word->X = 30;
    word->Y = kRunY;
    word->Text = QStringLiteral("Fennick");
    text->TextCodes->append(word);
    const QFont font = RdOfdTextLayout(*text, QString()).runFont();
    // "g 3 4" is an advance of 4 three times, so the characters stand at 0, 4, 8 and 12.
    QPainterPath added = glyphsAt(font, QStringLiteral("合同合同"), {{0, 0}, {4, 0}, {8, 0}, {12, 0}});
    QFont spaced = font;
    spaced.setLetterSpacing(QFont::PercentageSpacing, 95);
    added.addText(QPointF(px(30), px(kRunY)), spaced, word->Text);

    const RdOfdConverter converter(nullptr);
    auto converted = convert(converter, text.get(), &RdOfdConverter::drawCtText);
    // A second conversion of the same object supplies equal colours, pen, position and opacity;
    // just the outline is replaced below.
    auto reference = convert(converter, text.get(), &RdOfdConverter::drawCtText);
    QVERIFY(converted && reference);
    // The same text as one plain path made by Qt, in place of the shared pieces.
    reference->path = new QPainterPath(added);
    const QImage expected = paintedPage(reference.release());
    const QImage painted = paintedPage(converted.release());
    // An empty page in the same size and format: two pages on which nothing was drawn would be
    // equal as well.
    QImage blank(painted.size(), painted.format());
    blank.fill(Qt::white);
    QVERIFY(painted != blank);
    QCOMPARE(painted, expected);
}

void TestRdOfdConverter::pathData_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QPainterPath>("expected");
    QPainterPath closed(QPointF(px(10), px(10)));
    closed.lineTo(px(20), px(10));
    closed.lineTo(px(20), px(20));
    closed.closeSubpath();
    // In this path data C closes the figure and takes no points; curves are written with B and Q.
    QTest::newRow("move, lines, final close") << "M 10 10 L 20 10 L 20 20 C" << closed;
    QPainterPath cubic(QPointF(0, 0));
    cubic.cubicTo(px(1), px(1), px(2), px(2), px(3), 0);
    QTest::newRow("B with three points") << "M 0 0 B 1 1 2 2 3 0" << cubic;
    QPainterPath quad(QPointF(0, 0));
    quad.quadTo(px(1), px(1), px(2), 0);
    QTest::newRow("Q") << "M 0 0 Q 1 1 2 0" << quad;
    // The number of points decides what B means: two make a quadratic curve, the same as Q, and
    // three a cubic one. With four, as in the next row, nothing is added after the move.
    QTest::newRow("B with two points") << "M 0 0 B 1 1 2 0" << quad;
    QTest::newRow("B with four points draws nothing") << "M 0 0 B 1 1 2 2 3 3 4 4" << QPainterPath(QPointF(0, 0));
    QPainterPath line(QPointF(0, 0));
    line.lineTo(px(10), px(10));
    // The second pair after L is dropped and does not start another line.
    QTest::newRow("a line uses its first point") << "M 0 0 L 10 10 20 20" << line;
    // The gap between the two blanks counts as a coordinate of 0, so the 10 after it is left over
    // and y is 0.
    QTest::newRow("double space reads 0") << "M 10  10" << QPainterPath(QPointF(px(10), 0));
    QTest::newRow("coordinates before M are ignored") << "5 5 M 1 1" << QPainterPath(QPointF(px(1), px(1)));
    QPainterPath shifted(QPointF(px(1), px(1)));
    shifted.lineTo(0, px(2));
    // After the unknown letter the values slip by one: x reads 0, y takes the 2 that was written
    // as x, and the 3 is left over.
    QTest::newRow("unknown letter shifts x and y") << "M 1 1 A L 2 3" << shifted;
    QTest::newRow("empty") << "" << QPainterPath();
    QTest::newRow("line without points") << "L" << QPainterPath();
}

void TestRdOfdConverter::pathData()
{
    QFETCH(QString, data);
    QFETCH(QPainterPath, expected);
    const auto record = convertPath(data);
    QVERIFY(record && record->path);
    QCOMPARE(record->kind, int(OfdDrawData::Path));
    // Without a Rule the fill is non-zero.
    expected.setFillRule(Qt::WindingFill);
    // QPainterPath's equality includes the fill rule, so the expected path needs the right one
    // even where nothing is filled.
    QCOMPARE(*record->path, expected);
    QCOMPARE(record->pos, QPointF(px(10), px(20)));
    QCOMPARE(record->bounds, QRectF(0, 0, px(30), px(40)));
}

void TestRdOfdConverter::pathPen_data()
{
    QTest::addColumn<double>("lineWidth");
    QTest::addColumn<int>("penWidth");
    // 0.12 mm is 0.45 pixels and becomes 0, which Qt draws as a line one pixel wide at any scale.
    QTest::newRow("zero gives 0.12 mm, a cosmetic line") << 0.0 << 0;
    QTest::newRow("below 1e-7") << 1e-8 << 0;
    // 0.5 mm is 1.9 pixels, so 2, and 1 mm is 3.8, so 4.
    QTest::newRow("half a millimetre") << 0.5 << 2;
    QTest::newRow("one millimetre") << 1.0 << 4;
}

void TestRdOfdConverter::pathPen()
{
    QFETCH(double, lineWidth);
    QFETCH(int, penWidth);
    const auto record = convertPath(QStringLiteral("M 0 0 L 1 1"),
                                    new CT_Color(QStringLiteral("0 0 255"), 0, 0, nullptr, 255), lineWidth);
    QVERIFY(record);
    QCOMPARE(record->pen.width(), penWidth);
    QCOMPARE(record->pen.color(), QColor(0, 0, 255));
    QCOMPARE(record->pen.capStyle(), Qt::SquareCap);
    QCOMPARE(record->pen.joinStyle(), Qt::BevelJoin);
    QCOMPARE(record->strokeColor, QColor(0, 0, 255));
    QVERIFY(record->stroke);
    QVERIFY(!record->fill);
}

void TestRdOfdConverter::pathWithoutData()
{
    // A null string differs from the "empty" row of pathData(): there the record still gets the
    // box, here pos and bounds stay at zero although convertPath sets a Boundary.
    const auto record = convertPath(QString());
    QVERIFY(record && record->path);
    QVERIFY(record->path->isEmpty());
    QCOMPARE(record->pos, QPointF(0, 0));
    QVERIFY(record->bounds.isNull());
}

void TestRdOfdConverter::image_data()
{
    QTest::addColumn<QString>("media"); // what the resource ID leads to
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    // The picture is not shrunk to the 40-pixel box; fitting it in is left to drawing.
    QTest::newRow("wide picture in a square box, kept at its own size") << "picture" << "picture.png" << QSize(200, 100);
    // The content decides how the file is read, so a wrong or missing suffix does no harm.
    QTest::newRow("PNG named JPEG") << "picture" << "picture.JPEG" << QSize(200, 100);
    QTest::newRow("PNG without a suffix") << "picture" << "picture" << QSize(200, 100);
    // From here on no picture can be loaded. The record is still added, with its position and
    // bounds and an empty image.
    QTest::newRow("missing file") << "missing" << "missing.png" << QSize();
    QTest::newRow("not a picture") << "text" << "text.png" << QSize();
    QTest::newRow("unresolved ID") << "unresolved" << "picture.png" << QSize();
    QTest::newRow("ID of a font") << "font" << "picture.png" << QSize();
}

void TestRdOfdConverter::image()
{
    QFETCH(QString, media);
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The format is named because save() would otherwise take it from the suffix, which is wrong
    // in one of the names and absent in another.
    for (const char* name : {"picture.png", "picture.JPEG", "picture"})
        QVERIFY(picture.save(dir.filePath(QString::fromLatin1(name)), "PNG"));
    QFile text(dir.filePath(QStringLiteral("text.png")));
    QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not a picture") > 0);
    text.close();

    ID_Table ids;
    CT_MultiMedia resource;
    resource.MediaFile = dir.filePath(file);
    CT_Font font;
    // One ID is registered for the font or for the media file; for "unresolved" it stays unknown
    // to the table.
    if (media == QLatin1String("font"))
        font.setID(ST_ID(kMediaId, false), &ids);
    else if (media != QLatin1String("unresolved"))
        resource.setID(ST_ID(kMediaId, false), &ids);
    CT_Image image(kMediaId, &ids, 0);
    // Works back from 40 pixels to millimetres so that the box comes out at exactly 40 by 40.
    const double side = UnitTool::pixelToMM(40);
    image.Boundary = ST_Box(10, 20, side, side);

    const auto record = convert(RdOfdConverter(&ids), &image, &RdOfdConverter::drawCtImage);
    QVERIFY(record);
    QCOMPARE(record->kind, int(OfdDrawData::Image));
    QVERIFY(!record->path);
    QCOMPARE(record->pos, QPointF(px(10), px(20)));
    QCOMPARE(record->bounds, QRectF(0, 0, 40, 40));
    // A null QImage has size 0 by 0 while a default QSize is -1 by -1, so the row's empty size has
    // to be translated.
    QCOMPARE(record->image.size(), size.isValid() ? size : QSize(0, 0));
    if (size.isValid())
        QCOMPARE(record->image.pixelColor(20, 10), QColor(Qt::red));
}

// Laid out at the size the matrix gives; the matrix without that scale is left for drawing.
void TestRdOfdConverter::textMatrix()
{
    // Size 1 with hasSize off, so the matrix scale of 3.5 makes the real size 3.5 mm.
    const auto text = makeText(QStringLiteral("一二"), "1", QString(), 1.0, false, "3.5 0 0 3.5 10 10");
    const auto data = convertText(text.get());
    QVERIFY(data);
    // Pixels per millimetre without rounding, which is how the shift in the matrix is converted.
    const double k = 96 / 25.4;
    // The scale is gone because the glyphs are already laid out with it; the shift of 10 mm
    // remains.
    QVERIFY(qFuzzyCompare(data->transform, QTransform(1, 0, 0, 1, 10 * k, 10 * k)));
    QFont font = RdOfdTextLayout(*text, QString(), 3.5).runFont();
    QCOMPARE(font.pixelSize(), 13);
    QPainterPath expected;
    // The run's origin is scaled before rounding: 10 * 3.5 = 35 mm across and 20 * 3.5 = 70 mm
    // down.
    expected.addText(QPointF(px(kRunX * 3.5), px(kRunY * 3.5)), font, QStringLiteral("一"));
    // The advance is scaled with the origin: (10 + 1) * 3.5 = 38.5 mm.
    expected.addText(QPointF(px((kRunX + 1) * 3.5), px(kRunY * 3.5)), font, QStringLiteral("二"));
    QCOMPARE(data->outline(), expected);
}

void TestRdOfdConverter::pathMatrixAndRule_data()
{
    QTest::addColumn<QString>("ctm");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QPointF>("corner"); // where (10, 0) of the data lands, in millimetres
    QTest::addColumn<int>("fillRule");
    QTest::newRow("no matrix") << QString() << QString() << QPointF(10, 0) << int(Qt::WindingFill);
    // For the six numbers a b c d e f the point (10, 0) goes to (10a + e, 10b + f), here (20, 10 +
    // 5) = (20, 15).
    QTest::newRow("quarter turn and shift") << "0 1 -1 0 20 5" << "Even-Odd" << QPointF(20, 15)
                                            << int(Qt::OddEvenFill);
    QTest::newRow("scale, line width too") << "2 0 0 2 0 0" << "NonZero" << QPointF(20, 0) << int(Qt::WindingFill);
    // Four numbers are not a complete matrix and are ignored as a whole.
    QTest::newRow("not six numbers: no matrix") << "2 0 0 2" << QString() << QPointF(10, 0) << int(Qt::WindingFill);
}

void TestRdOfdConverter::pathMatrixAndRule()
{
    QFETCH(QString, ctm);
    QFETCH(QString, rule);
    QFETCH(QPointF, corner);
    QFETCH(int, fillRule);
    CT_Path path(QStringLiteral("M 0 0 L 10 0"), true, false, rule);
    path.Boundary = ST_Box(10, 20, 30, 40);
    path.LineWidth = 0.5;
    if (!ctm.isNull())
        path.CTM = ST_Array(QStringLiteral("CTM"), ctm);
    const auto record = convert(RdOfdConverter(nullptr), &path, &RdOfdConverter::drawCtPath);
    QVERIFY(record && record->path);
    QCOMPARE(int(record->path->fillRule()), fillRule);
    QCOMPARE(record->path->elementCount(), 2);
    // Element 0 is the move and element 1 the end of the line, the point that corner describes.
    QCOMPARE(QPointF(record->path->elementAt(1)), QPointF(px(corner.x()), px(corner.y())));
    // A path takes the matrix into its points. If the record carried it as well, it would be
    // applied twice.
    QVERIFY(record->transform.isIdentity());
    // The width grows with the scale, 0.5 * 2 = 1 mm, while the quarter turn leaves it at 0.5.
    QCOMPARE(record->pen.width(), ctm.startsWith("2 0 0 2 0 0") ? px(1) : px(0.5));
}

void TestRdOfdConverter::imageMatrix()
{
    // There is no media to load, because the matrix must reach the record even without a picture.
    CT_Image image(0, nullptr, 0);
    image.Boundary = ST_Box(10, 20, 40, 40);
    // The matrix takes the unit square to a rectangle 20 by 10 mm at (5, 5), so it alone decides
    // where the picture goes within the box.
    image.CTM = ST_Array(QStringLiteral("CTM"), QStringLiteral("20 0 0 10 5 5"));
    const auto record = convert(RdOfdConverter(nullptr), &image, &RdOfdConverter::drawCtImage);
    QVERIFY(record);
    const QRectF drawn = record->transform.mapRect(QRectF(0, 0, 1, 1));
    const double k = 96 / 25.4;
    const QRectF expected(5 * k, 5 * k, 20 * k, 10 * k);
    // Compared with a tolerance, since the mapping is done in floating point.
    QVERIFY2((drawn.topLeft() - expected.topLeft()).manhattanLength() < 1e-9
                 && (drawn.bottomRight() - expected.bottomRight()).manhattanLength() < 1e-9,
             qPrintable(QString("%1 %2 %3 %4").arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())));
}

// Areas of a clip join, clips intersect; the area's own matrix and box place it.
void TestRdOfdConverter::clips()
{
    CT_Path path(QStringLiteral("M 0 0 L 30 0 L 30 30 L 0 30 C"), false, true, QString());
    path.Boundary = ST_Box(0, 0, 30, 30);
    // The two areas leave a gap: left covers x 0 to 10, and right, moved by its matrix, x 20 to
    // 30.
    CT_Clip::Area left{ST_Array(), ST_Box(0, 0, 10, 30), QStringLiteral("M 0 0 L 10 0 L 10 30 L 0 30 C")};
    CT_Clip::Area right{ST_Array(QStringLiteral("CTM"), QStringLiteral("1 0 0 1 20 0")), ST_Box(0, 0, 10, 30),
                        QStringLiteral("M 0 0 L 10 0 L 10 30 L 0 30 C")};
    CT_Clip::Area top{ST_Array(), ST_Box(0, 0, 30, 15), QStringLiteral("M 0 0 L 30 0 L 30 15 L 0 15 C")};
    // Read as (left or right) and top, so what remains is two blocks, both 15 mm high.
    path.Clips = {CT_Clip{{left, right}}, CT_Clip{{top}}};
    const auto record = convert(RdOfdConverter(nullptr), &path, &RdOfdConverter::drawCtPath);
    QVERIFY(record && record->clipped);
    // The four points cover the cases: inside left, inside right, in the gap between them, and
    // below the top area.
    QVERIFY(record->clip.contains(QPointF(px(5), px(5))));
    QVERIFY(record->clip.contains(QPointF(px(25), px(5))));
    QVERIFY(!record->clip.contains(QPointF(px(15), px(5))));
    QVERIFY(!record->clip.contains(QPointF(px(5), px(25))));
    // The page takes over what it is given, so it gets a copy and record keeps its own. With the
    // box at 0, 0 the page and the clip share the same coordinates.
    const QImage page = paintedPage(record->copy());
    QCOMPARE(page.pixelColor(px(5), px(5)), QColor(Qt::black));
    // This point is inside the filled path, so only the clip can have kept it white.
    QCOMPARE(page.pixelColor(px(15), px(5)), QColor(Qt::white));
    QCOMPARE(page.pixelColor(px(5), px(25)), QColor(Qt::white));
}

void TestRdOfdConverter::nullObjectsAddNothing()
{
    const RdOfdConverter converter(nullptr);
    QList<OfdDrawData*> list;
    converter.drawCtText(nullptr, list);
    converter.drawCtPath(nullptr, list);
    converter.drawCtImage(nullptr, list);
    QVERIFY(list.isEmpty());
}

void TestRdOfdConverter::convertsOnAWorkerThread()
{
    // Mixed text is laid out character by character, so the worker goes through the glyph code as
    // well.
    const auto text = makeText(QStringLiteral("合同Fennick"), QStringLiteral("4 4 4"));
    const QPainterPath here = convertText(text.get())->outline();
    QPainterPath there;
    // The lambda refers to local variables, which is fine because the test waits for the thread
    // before it reads the result.
    std::unique_ptr<QThread> worker(QThread::create([&]() { there = convertText(text.get())->outline(); }));
    worker->start();
    // Reading the path only after a successful wait keeps the two threads from using it at the
    // same time.
    QVERIFY(worker->wait(10000));
    QVERIFY(!here.isEmpty());
    QCOMPARE(there, here);
}

// Fonts and text outlines need a running GUI application, which this macro creates.
QTEST_MAIN(TestRdOfdConverter)
#include "tst_rdofdconverter.moc"

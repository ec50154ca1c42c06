/*
 * Checks that drawing records given to a page item come out as the right pixels, whether they are
 * built by hand or converted from OFD path and text objects. The pixel tests pass their records to
 * renderPage(), which puts them on the single page of a fresh scene, and then probe the returned
 * image. Two other tests use the page item directly, to check its rounded size and which records
 * become child items. Records are created with new and handed over; the tests do not delete them
 * afterwards.
 */
#include "CT_Color.h"
#include "CT_Path.h"
#include "CT_Text.h"
#include "TextCode.h"
#include "UnitTool.h"
#include "ofddrawdata.h"
#include "rddocscene.h"
#include "rdofdbaseitem.h"
#include "rdofdconverter.h"
#include "rdofdpageitem.h"

#include <QPainterPath>
#include <QtTest>

namespace {
const QSizeF kA4(794, 1123);

int px(double mm)
{
    return UnitTool::mmToPixel(mm);
}

// QRect::right() and bottom() name the last column and row inside the rectangle, so the inclusive
// loops visit exactly width times height pixels and an empty area counts 0. The area has to lie
// within the image.
int countPixels(const QImage& image, const QRect& area, const std::function<bool(const QColor&)>& test)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            n += test(image.pixelColor(x, y)) ? 1 : 0;
    }
    return n;
}

int darkPixels(const QImage& image, const QRect& area)
{
    return countPixels(image, area, [](const QColor& c) { return c.lightness() < 128; });
}

// Stricter than darkPixels(): a faint antialiased edge pixel counts too, which lets visibility()
// notice any ink that spills out of a box.
int nonWhitePixels(const QImage& image, const QRect& area)
{
    return countPixels(image, area, [](const QColor& c) { return c != QColor(Qt::white); });
}

// A record of the given kind holding a rectangle outline (path and text) or a picture (image).
OfdDrawData* record(int kind, const QColor& color, const QRectF& box, bool fill = true, bool stroke = false)
{
    auto* data = new OfdDrawData(kind);
    data->pos = box.topLeft();
    data->bounds = QRectF(QPointF(0, 0), box.size());
    data->fill = fill;
    data->stroke = stroke;
    data->fillColor = color;
    data->pen = QPen(color, 3);
    data->opacity = 1.0;
    if (kind == OfdDrawData::Image) {
        // The picture is 40 x 20 whatever the box is, so a box of another size shows whether the
        // item scales it.
        data->image = QImage(40, 20, QImage::Format_RGB32);
        data->image.fill(color);
    } else {
        data->path = new QPainterPath;
        // The outline is inset by 5 pixels so that the 3 pixel pen, reaching 1.5 pixels outwards,
        // stays inside the box.
        data->path->addRect(QRectF(QPointF(0, 0), box.size()).adjusted(5, 5, -5, -5));
    }
    return data;
}

QImage renderPage(const QList<OfdDrawData*>& records)
{
    RdDocScene scene;
    scene.addOfdPage(kA4, records);
    return scene.getPageImage(0);
}
}

class TestRdOfdPageItem : public QObject
{
    Q_OBJECT
private slots:
    void pageSizeRounds();
    void convertedRecordsPaint();
    void visibility_data();
    void visibility();
    void imageStretchedOverItsBox();
    void laterRecordsOnTop();
    void unknownKindIsReleased();
};

// Width and height round to whole pixels (793.7 gives 794, 1122.5 gives 1123), while the bounding
// rectangle keeps the fractions.
void TestRdOfdPageItem::pageSizeRounds()
{
    RdOfdPageItem page;
    page.addOfdPage(QSizeF(793.7, 1122.5), {});
    QCOMPARE(page.width(), 794);
    QCOMPARE(page.height(), 1123);
    QCOMPARE(page.boundingRect(), QRectF(0, 0, 793.7, 1122.5));
}

void TestRdOfdPageItem::convertedRecordsPaint()
{
    CT_Path square(QStringLiteral("M 0 0 L 20 0 L 20 10 L 0 10 C"), false, true, QString());
    square.Boundary = ST_Box(10, 10, 20, 10);
    square.setFillColor(new CT_Color(QStringLiteral("255 0 0"), 0, 0, nullptr, 255));
    CT_Text text;
    text.Boundary = ST_Box(10, 40, 30, 10);
    text.Size = 6;
    text.hasSize = true;
    auto* run = new TextCode;
    run->Y = 8;
    // Four characters need three steps: the first stands at the start position and each step of 6
    // mm places the next, so the run takes about 24 of the 30 mm the box is wide.
    run->Text = QStringLiteral("合同文本");
    run->setDeltaX(QStringLiteral("6 6 6"));
    text.TextCodes->append(run);

    const RdOfdConverter converter(nullptr);
    QList<OfdDrawData*> records;
    // Both calls append to the same list, so one page shows the square and the text together.
    converter.drawCtPath(&square, records);
    converter.drawCtText(&text, records);
    const QImage page = renderPage(records);
    QCOMPARE(page.size(), kA4.toSize());

    const QRect squareBox(px(10), px(10), px(20), px(10));
    QCOMPARE(page.pixelColor(squareBox.center()), QColor(Qt::red));
    const QRect textBox(px(10), px(40), px(30), px(10));
    // A loose lower bound, because the exact number of dark pixels depends on the font that draws
    // the characters.
    QVERIFY(darkPixels(page, textBox) > 100);
    QCOMPARE(page.pixelColor(textBox.right() + 5, textBox.center().y()), QColor(Qt::white));
    QCOMPARE(page.pixelColor(400, 800), QColor(Qt::white));
    QCOMPARE(page.pixelColor(0, 0), QColor(Qt::white));
    QCOMPARE(page.pixelColor(793, 1122), QColor(Qt::white));
}

void TestRdOfdPageItem::visibility_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<bool>("stroke");
    QTest::addColumn<bool>("visible");
    QTest::newRow("path, neither: thin black outline") << int(OfdDrawData::Path) << false << false << true;
    QTest::newRow("path, filled") << int(OfdDrawData::Path) << true << false << true;
    QTest::newRow("text, neither: invisible") << int(OfdDrawData::Text) << false << false << false;
    QTest::newRow("text, stroked") << int(OfdDrawData::Text) << false << true << true;
    QTest::newRow("text, filled") << int(OfdDrawData::Text) << true << false << true;
}

// A path with neither fill nor stroke still shows, whereas such a text stays invisible. The last
// comparison counts again in a box 20 pixels larger on each side; equal counts mean that nothing
// was painted outside the box.
void TestRdOfdPageItem::visibility()
{
    QFETCH(int, kind);
    QFETCH(bool, fill);
    QFETCH(bool, stroke);
    QFETCH(bool, visible);
    const QRect box(100, 100, 80, 40);
    const QImage page = renderPage({record(kind, Qt::blue, box, fill, stroke)});
    QCOMPARE(nonWhitePixels(page, box) > 0, visible);
    QCOMPARE(nonWhitePixels(page, box.adjusted(-20, -20, 20, 20)), nonWhitePixels(page, box));
}

void TestRdOfdPageItem::imageStretchedOverItsBox()
{
    const QRect box(100, 100, 40, 40);
    const QImage page = renderPage({record(OfdDrawData::Image, Qt::red, box)});
    // The 40 x 20 picture must fill a 40 x 40 box. Row 135 lies 35 pixels down, beyond the
    // picture's own 20 rows, so it is red only after stretching; row 145 is below the box.
    QCOMPARE(page.pixelColor(120, 110), QColor(Qt::red));
    QCOMPARE(page.pixelColor(120, 135), QColor(Qt::red));
    QCOMPARE(page.pixelColor(120, 145), QColor(Qt::white));
}

void TestRdOfdPageItem::laterRecordsOnTop()
{
    const QRect box(100, 100, 80, 40);
    const QImage page = renderPage({record(OfdDrawData::Path, Qt::red, box), record(OfdDrawData::Path, Qt::blue, box),
                                    record(OfdDrawData::Image, Qt::green, QRect(130, 100, 40, 40))});
    // Blue covers the red path of the same box because it comes later in the list. At x = 150 the
    // image, last in the list, covers both, so list order also decides between different kinds.
    QCOMPARE(page.pixelColor(110, 120), QColor(Qt::blue));
    QCOMPARE(page.pixelColor(150, 120), QColor(Qt::green));
}

void TestRdOfdPageItem::unknownKindIsReleased()
{
    RdOfdPageItem page;
    // Kind 7 is none of the known kinds, though record() gives it a path. Neither it nor the null
    // entry may become a child, and the image after them must still be added.
    page.addOfdPage(kA4, {record(7, Qt::red, QRect(0, 0, 10, 10)), nullptr,
                          record(OfdDrawData::Image, Qt::red, QRect(0, 0, 10, 10))});
    QCOMPARE(page.childItems().size(), 1);
    auto* child = dynamic_cast<RdOfdBaseItem*>(page.childItems().first());
    QVERIFY(child);
    QCOMPARE(child->itemType(), int(OfdDrawData::Image));
    QCOMPARE(QSize(child->width(), child->heigth()), QSize(10, 10));
}

QTEST_MAIN(TestRdOfdPageItem)
#include "tst_rdofdpageitem.moc"

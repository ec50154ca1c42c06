/*
 * Checks how a path block turns path text into control points, curve samples, painted pixels and
 * stored path records. Text given to GetALLPos becomes scaled control points and sampled curve
 * points, while GetCurrPos also draws into an image buffer that resizeImage has to create first.
 * Other tests cover the weights from N, the records built by AddLines and AddPaths, and the
 * reaction to focus. Blocks are local to the test that uses them, so no state passes between
 * tests.
 */
#include "CT_Color.h"
#include "CT_Path.h"
#include "PageInput.h"
#include "docblock.h"
#include "docpathblock.h"

#include <QFocusEvent>
#include <QPainterPath>
#include <QtTest>

using namespace PageInput;

namespace {
// The threshold of 100 out of 255 lets faint edge pixels count as blank. The point must lie inside
// the image, because QImage::pixel has no valid result outside it.
bool inked(const QImage* image, QPoint at)
{
    return qAlpha(image->pixel(at)) > 100;
}
}

class TestDocPathBlock : public QObject
{
    Q_OBJECT
private slots:
    void basis_data();
    void basis();
    void parse_data();
    void parse();
    void straightSegment();
    void drawTextIntoTheBuffer();
    void drawPathNeedsItsPoints();
    void lines();
    void pathTable();
    void focusSetsTheLineWidth();
};

void TestDocPathBlock::basis_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("value");
    QTest::newRow("linear") << 1 << 1.5 << 0.5;
    QTest::newRow("cubic") << 3 << 3.5 << 0.125 / 6;
    QTest::newRow("quadratic") << 2 << 1.5 << 0.75;
    QTest::newRow("other types are quadratic") << 7 << 1.5 << 0.75;
    // The cubic function spans 0 to 4, so 4.5 lies past its end and carries no weight.
    QTest::newRow("outside") << 3 << 4.5 << 0.0;
}

void TestDocPathBlock::basis()
{
    QFETCH(int, type);
    QFETCH(double, t);
    QFETCH(double, value);
    QVERIFY(qAbs(DocPathBlock::N(type, 0, t) - value) < 1e-12);
}

// Control points are three times the coordinates in the text, so L 1 1 gives (3, 3). The curveEnd
// column is the last sample, which is taken at 0.99 rather than 1: 3 * 0.99 = 2.97.
void TestDocPathBlock::parse_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QVector<QPointF>>("controls");
    QTest::addColumn<QPointF>("curveEnd");
    QTest::newRow("passes a close") << QStringLiteral("M 0 0 C L 1 1") << QVector<QPointF>{{0, 0}, {3, 3}}
                                    << QPointF(2.97, 2.97);
    // The operands of Q leave no control point behind, and parsing resumes at L.
    QTest::newRow("steps over Q") << QStringLiteral("M 0 0 Q 1 1 L 2 2") << QVector<QPointF>{{0, 0}, {6, 6}}
                                  << QPointF(5.94, 5.94);
    // A move with only one coordinate is dropped, which leads parse() into its early return.
    QTest::newRow("short move") << QStringLiteral("M 1") << QVector<QPointF>() << QPointF();
    // Without a preceding move the line starts at the origin.
    QTest::newRow("line from nowhere") << QStringLiteral("L 10 0") << QVector<QPointF>{{0, 0}, {30, 0}}
                                       << QPointF(29.7, 0);
    // The values nan, inf and the overflowing 1e999 all count as 0, so only the final 1 survives,
    // scaled to 3.
    QTest::newRow("not a number") << QStringLiteral("M nan inf L 1e999 1") << QVector<QPointF>{{0, 0}, {0, 3}}
                                  << QPointF(0, 2.97);
    // Four control points form one cubic B-spline piece, which does not reach its outer points. It
    // ends at x = (3 + 4 * 6 + 9) / 6 = 6 instead of 9; the sample at 0.99 is about 5.97, within
    // the tolerance of parse().
    QTest::newRow("curve") << QStringLiteral("M 0 0 B 1 0 2 0 3 0") << QVector<QPointF>{{0, 0}, {3, 0}, {6, 0}, {9, 0}}
                           << QPointF(6, 0);
}

void TestDocPathBlock::parse()
{
    QFETCH(QString, data);
    QFETCH(QVector<QPointF>, controls);
    QFETCH(QPointF, curveEnd);
    DocPathBlock path;
    path.GetALLPos(data);
    QCOMPARE(path.getControlPoints(), controls);
    // Calling last() on an empty vector is not allowed, so the empty case has to return first.
    if (controls.isEmpty()) {
        QVERIFY(path.getCurvePoints().isEmpty());
        return;
    }
    const QPointF last = path.getCurvePoints().last();
    QVERIFY2(qAbs(last.x() - curveEnd.x()) < 0.05 && qAbs(last.y() - curveEnd.y()) < 0.05,
             qPrintable(QStringLiteral("%1, %2").arg(last.x()).arg(last.y())));
}

void TestDocPathBlock::straightSegment()
{
    DocPathBlock path;
    path.GetALLPos(QStringLiteral("M 0 0 L 10 0"));
    QCOMPARE(path.getControlPoints(), (QVector<QPointF>{{0, 0}, {30, 0}}));
    // Steps of 0.01 from 0 to 0.99 make 100 samples, with the start included and the end left out.
    QCOMPARE(path.getCurvePoints().size(), 100);
    QCOMPARE(path.getCurvePoints().first(), QPointF(0, 0));
    QVERIFY(qAbs(path.getCurvePoints().last().x() - 29.7) < 1e-6);
}

void TestDocPathBlock::drawTextIntoTheBuffer()
{
    DocPathBlock path;
    path.resizeImage(40, 20);
    // The buffer is 5 pixels larger than requested in each direction.
    QCOMPARE(path.getCanvas()->size(), QSize(45, 25));
    // The scale differs from that of GetALLPos: 10 becomes 38 and 5 becomes 19, a factor of 3.8 on
    // both axes.
    path.GetCurrPos(QStringLiteral("M 0 0 L 10 5"));
    const QImage* canvas = path.getCanvas();
    // The stroke follows y = x / 2 from (0, 0) to (38, 19). That puts (20, 10) on it, (20, 2) well
    // above it and (42, 22) past its end.
    QVERIFY(inked(canvas, QPoint(1, 0)));
    QVERIFY(inked(canvas, QPoint(20, 10)));
    QVERIFY(inked(canvas, QPoint(37, 18)));
    QVERIFY(!inked(canvas, QPoint(20, 2)));
    QVERIFY(!inked(canvas, QPoint(42, 22)));
    QCOMPARE(path.getControlPoints(), (QVector<QPointF>{{0, 0}, {38, 19}}));
}

void TestDocPathBlock::drawPathNeedsItsPoints()
{
    DocPathBlock path;
    QPainterPath painted;
    // One point cannot form a segment, so the painter path must stay without elements.
    path.drawPath(&painted, DocPathBlock::Curve, {QPointF(5, 5)});
    QCOMPARE(painted.elementCount(), 0);
    path.drawPath(&painted, DocPathBlock::Curve, {QPointF(5, 5), QPointF(6, 6)});
    QVERIFY(painted.elementCount() > 0);
    DocPathBlock empty;
    // Without an earlier resizeImage there is no buffer; drawing must cope with that and not
    // create one.
    empty.GetCurrPos(QStringLiteral("M 0 0 L 10 5"));
    QVERIFY(!empty.getCanvas());
}

void TestDocPathBlock::lines()
{
    DocPathBlock path;
    path.AddLines(QPointF(1.5, 2), QPointF(12.25, 2));
    path.AddLines(QPointF(0, 0), QPointF(3, 4));
    QCOMPARE(path.getCTPaths().size(), 2);
    const CT_Path* line = path.getCTPaths().first();
    QCOMPARE(line->AbbreviatedData, QStringLiteral("M 1.5 2 L 12.25 2 C"));
    QCOMPARE(line->Rule, QStringLiteral("NonZero"));
    QVERIFY(line->Stroke);
    QVERIFY(!line->Fill);
    QCOMPARE(line->LineWidth, 0.18);
    // Fill and stroke hold equal values in two separate objects, so changing one colour leaves the
    // other alone.
    QVERIFY(line->FillColor != line->StrokeColor);
    QCOMPARE(line->FillColor->Value.values, (QStringList{"158", "82", "10"}));
    QCOMPARE(line->StrokeColor->Value.values, (QStringList{"158", "82", "10"}));
    QCOMPARE(line->FillColor->Alpha, 255);
}

void TestDocPathBlock::pathTable()
{
    DocPathBlock path;
    path.AddPaths();
    QStringList data;
    for (const CT_Path* grid : path.getCTPaths()) {
        data << grid->AbbreviatedData;
        QVERIFY(grid->Fill);
    }
    QCOMPARE(data, (QStringList{"M 10 10 L 50 10 C", "M 10 10 L 10 10 C", "M 50 10 L 50 10 C"}));
    // The width matches the x range of the strings above, 50 - 10 = 40. The height cannot be read
    // from them, as they all stay at y = 10.
    QCOMPARE(path.GetPathTableW(), 40.0);
    QCOMPARE(path.GetPathTableH(), 76.0);
}

void TestDocPathBlock::focusSetsTheLineWidth()
{
    DocPathBlock path;
    // Starting from 4 proves that the focus event itself sets the width to 1.
    path.setLineWidth(4);
    QSignalSpy current(&path, &DocPathBlock::signals_currrentPathBlock);
    QFocusEvent focus(QEvent::FocusIn);
    // sendEvent delivers synchronously, so the results can be checked without an event loop, and
    // the spy has to be connected beforehand.
    QApplication::sendEvent(&path, &focus);
    QCOMPARE(path.getLineWidth(), 1.0);
    QCOMPARE(current.count(), 1);
}

QTEST_MAIN(TestDocPathBlock)
#include "tst_docpathblock.moc"

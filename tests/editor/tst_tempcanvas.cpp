/*
 * Drives a TempCanvas directly through its press, move and release handlers, with no scene or
 * view, and checks its bounding rectangle, the points carried by sigCreatePath and what paint
 * draws. Painting is judged by counting non-transparent pixels on an off-screen image, so the
 * checks depend on whether something shows and not on its colour. The gestures come from a table
 * of text steps that one test replays in order. Each run starts with a new canvas, so no drag
 * carries over.
 */
#include "tempcanvas.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

namespace {
// How many pixels the canvas paints over a transparent image of its size.
int paintedPixels(TempCanvas& canvas)
{
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    canvas.paint(&painter, &option, nullptr);
    // The painter must let go of the image before its pixels are read.
    painter.end();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    }
    return count;
}
}

class TestTempCanvas : public QObject
{
    Q_OBJECT
private slots:
    void extentFollowsImage();
    void gestures_data();
    void gestures();
    void lineShowsWhileDragged();
};

void TestTempCanvas::extentFollowsImage()
{
    TempCanvas canvas;
    QCOMPARE(canvas.boundingRect(), QRectF());
    canvas.resizeImage(210, 297);
    QCOMPARE(canvas.boundingRect(), QRectF(0, 0, 210, 297));
    canvas.resizeImage(794, 1123);
    QCOMPARE(canvas.boundingRect(), QRectF(0, 0, 794, 1123));
}

// Steps: "p x y" press, "m x y" move, "r x y" release.
void TestTempCanvas::gestures_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QVariantList>("emitted");
    QTest::newRow("press move release") << QStringList{"p 10 10", "m 50 40", "r 60 45"}
                                        << QVariantList{QPointF(10, 10), QPointF(60, 45)};
    QTest::newRow("press release") << QStringList{"p 20 20", "r 20 20"}
                                   << QVariantList{QPointF(20, 20), QPointF(20, 20)};
    QTest::newRow("release alone") << QStringList{"r 5 5"} << QVariantList();
    QTest::newRow("move alone") << QStringList{"m 5 5", "r 6 6"} << QVariantList();
    // The first release ends the gesture, so two points are expected, not three or four.
    QTest::newRow("second release") << QStringList{"p 1 1", "r 2 2", "r 3 3"}
                                    << QVariantList{QPointF(1, 1), QPointF(2, 2)};
}

void TestTempCanvas::gestures()
{
    QFETCH(QStringList, steps);
    QFETCH(QVariantList, emitted);
    TempCanvas canvas;
    canvas.resizeImage(210, 297);
    QSignalSpy spy(&canvas, &TempCanvas::sigCreatePath);
    for (const QString& step : steps) {
        const QStringList parts = step.split(QLatin1Char(' '));
        const QPointF point(parts[1].toDouble(), parts[2].toDouble());
        if (parts[0] == QLatin1String("p"))
            canvas.doPressEvent(point);
        else if (parts[0] == QLatin1String("m"))
            canvas.doMoveEvent(point);
        else
            canvas.doReleaseEvent(point);
    }
    QVariantList found;
    // Each spy entry holds the arguments of one emission, and appending a list adds its elements:
    // one signal with two points gives two entries.
    for (const QList<QVariant>& call : spy)
        found << call;
    QCOMPARE(found, emitted);
    QCOMPARE(paintedPixels(canvas), 0);
}

void TestTempCanvas::lineShowsWhileDragged()
{
    TempCanvas canvas;
    canvas.resizeImage(210, 297);
    canvas.doPressEvent(QPointF(10, 10));
    QCOMPARE(paintedPixels(canvas), 0);
    canvas.doMoveEvent(QPointF(100, 10));
    // The drag runs level from x = 10 to x = 100, so a visible line covers at least 90 pixels.
    QVERIFY(paintedPixels(canvas) >= 90);
    canvas.doReleaseEvent(QPointF(100, 10));
    QCOMPARE(paintedPixels(canvas), 0);
}

QTEST_MAIN(TestTempCanvas)
#include "tst_tempcanvas.moc"

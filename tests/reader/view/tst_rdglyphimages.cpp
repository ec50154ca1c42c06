/*
 * Compares text drawn from kept glyph pictures with the same outlines filled directly, pixel by
 * pixel, under several transforms and an opacity. A second test covers painters for which the
 * pictures do not serve: there draw must return false and leave the canvas untouched, so that a
 * caller can fill the outlines instead.
 */
#include "ofdtextoutline.h"
#include "rdglyphcache.h"
#include "rdglyphimages.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QtTest>

#include <cstdlib>

namespace {
// Fourteen characters at 16 pixels end at 4 + 14 * 16 = 228. Scaled by 1.5 that is 342, so the end
// of the line is also compared where the canvas cuts it off.
const QSize kCanvas(300, 90);

// A line as the converter places it: one outline per character at whole-pixel origins, shared,
// one em apart (glyphs that overlap would cancel out where they meet in one outline).
OfdTextOutline line(RdGlyphCache& cache, const QString& text, int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    OfdTextOutline outline;
    for (int i = 0; i < text.size(); ++i)
        outline.add(cache.outline(font, text.mid(i, 1)), QPoint(4 + i * pixelSize, 30));
    return outline;
}

QImage canvas()
{
    QImage image(kCanvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// Channels further apart than `tolerance`, and the largest distance.
int differing(const QImage& a, const QImage& b, int tolerance, int* largest)
{
    // Both images must have the same size, since the loops follow the first one. A pixel counts
    // once, by its most distant channel.
    int count = 0;
    *largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int distance = qMax(qMax(std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q))),
                                      std::abs(qBlue(p) - qBlue(q)));
            *largest = qMax(*largest, distance);
            count += distance > tolerance ? 1 : 0;
        }
    }
    return count;
}

// White adds nothing and black 255 per pixel. A wholly black canvas gives 300 * 90 * 255 =
// 6885000, well within an int.
int inkOf(const QImage& image)
{
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ink += 255 - qGray(image.pixel(x, y));
    }
    return ink;
}
}

class TestRdGlyphImages : public QObject
{
    Q_OBJECT
private slots:
    void matchesOutlines_data();
    void matchesOutlines();
    void outlinesWhereNeeded_data();
    void outlinesWhereNeeded();
};

void TestRdGlyphImages::matchesOutlines_data()
{
    QTest::addColumn<QTransform>("transform");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<int>("tolerance"); // per channel
    QTest::addColumn<int>("allowed");   // pixels beyond it
    // Whole pixels at the size the outlines were made for: the very same pixels.
    QTest::newRow("as made") << QTransform() << 1.0 << 0 << 0;
    QTest::newRow("moved by whole pixels") << QTransform::fromTranslate(-3, 17) << 1.0 << 0 << 0;
    // Blending at half opacity may round differently on the two ways, hence the 2 levels.
    QTest::newRow("half transparent") << QTransform() << 0.5 << 2 << 0;
    // Positions are taken to the nearest quarter pixel: edges may differ by that much coverage.
    QTest::newRow("moved by fractions") << QTransform::fromTranslate(0.3, 0.6) << 1.0 << 80 << 6;
    QTest::newRow("zoomed in") << QTransform::fromScale(1.5, 1.5) << 1.0 << 80 << 6;
    QTest::newRow("zoomed out") << QTransform::fromScale(0.45, 0.45) << 1.0 << 80 << 6;
}

void TestRdGlyphImages::matchesOutlines()
{
    QFETCH(QTransform, transform);
    QFETCH(double, opacity);
    QFETCH(int, tolerance);
    QFETCH(int, allowed);
    RdGlyphCache cache;
    // The spaces are part of the line, so characters without any ink pass through draw too.
    const OfdTextOutline glyphs = line(cache, QStringLiteral("Fennick 合同 gAV"), 16);
    const QColor colour(200, 30, 60);

    QImage drawn = canvas();
    QImage filled = canvas();
    // Twice: the second time from the pictures kept by the first.
    for (int round = 0; round < 2; ++round) {
        // The painter ends with each round, so both rounds start from a fresh one and only the
        // kept pictures carry over.
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(transform);
        painter.setOpacity(opacity);
        QVERIFY(RdGlyphImages::draw(&painter, glyphs, colour));
    }
    // Filled twice as well, because soft edges darken with each pass: half coverage laid over
    // itself gives three quarters.
    for (int round = 0; round < 2; ++round) {
        QPainter painter(&filled);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(transform);
        painter.setOpacity(opacity);
        painter.fillPath(glyphs.toPath(), colour);
    }
    // Two blank canvases would pass the comparisons below, so the text must have left some ink.
    QVERIFY(inkOf(filled) > 0);
    int largest = 0;
    const int differ = differing(drawn, filled, tolerance, &largest);
    // The message gives the count and the largest distance, which tells a slight shift from a
    // missing glyph.
    QVERIFY2(differ <= allowed, qPrintable(QStringLiteral("%1 pixels differ, by up to %2").arg(differ).arg(largest)));
    // Nothing but edge coverage moves: the ink stays within a few percent.
    QVERIFY(qAbs(inkOf(drawn) - inkOf(filled)) <= inkOf(filled) / 25);
}

void TestRdGlyphImages::outlinesWhereNeeded_data()
{
    QTest::addColumn<QString>("painter");
    QTest::newRow("rotated") << "rotated";
    QTest::newRow("skewed") << "skewed";
    QTest::newRow("mirrored") << "mirrored";
    // At scale 40 the 16 pixel glyphs are 640 pixels high.
    QTest::newRow("huge glyphs") << "huge";
    QTest::newRow("recorded") << "picture";
    QTest::newRow("other composition") << "composition";
}

void TestRdGlyphImages::outlinesWhereNeeded()
{
    QFETCH(QString, painter);
    RdGlyphCache cache;
    const OfdTextOutline glyphs = line(cache, QStringLiteral("AV"), 16);
    QImage image = canvas();
    QPicture picture;
    // Declared after the image and the picture, so it is destroyed before them even when a check
    // returns early.
    QPainter p;
    // The recorded row paints into the picture, so the image stays blank there and only the result
    // of draw counts.
    QVERIFY(painter == QLatin1String("picture") ? p.begin(&picture) : p.begin(&image));
    if (painter == QLatin1String("rotated"))
        p.rotate(10);
    else if (painter == QLatin1String("skewed"))
        p.shear(0.2, 0);
    else if (painter == QLatin1String("mirrored"))
        p.scale(-1, 1);
    else if (painter == QLatin1String("huge"))
        p.scale(40, 40);
    else if (painter == QLatin1String("composition"))
        p.setCompositionMode(QPainter::CompositionMode_Multiply);
    QVERIFY(!RdGlyphImages::draw(&p, glyphs, Qt::black));
    // Painting has to be finished before the pixels are read.
    p.end();
    QCOMPARE(inkOf(image), 0);
}

QTEST_MAIN(TestRdGlyphImages)
#include "tst_rdglyphimages.moc"

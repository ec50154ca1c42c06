/*
 * Checks that a cache of text outlines returns what QPainterPath::addText would draw, and that
 * equal requests share one outline. Shapes are compared by value through the pointer, sharing by
 * comparing the pointers themselves.
 */
#include "rdglyphcache.h"

#include <QFont>
#include <QPainterPath>
#include <QtTest>

namespace {
// The spacing is a percentage, so 100 keeps the natural distance between characters.
QFont pixelFont(int size, qreal spacing = 100)
{
    QFont font;
    font.setPixelSize(size);
    font.setLetterSpacing(QFont::PercentageSpacing, spacing);
    return font;
}

QPainterPath addedText(const QFont& font, const QString& text)
{
    QPainterPath path;
    path.addText(QPointF(0, 0), font, text);
    return path;
}

}

class TestRdGlyphCache : public QObject
{
    Q_OBJECT
private slots:
    void outlineIsAddText_data();
    void outlineIsAddText();
    void sharedPerFontAndText();
};

void TestRdGlyphCache::outlineIsAddText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("Chinese character") << QStringLiteral("合");
    QTest::newRow("word") << QStringLiteral("Fennick");
    QTest::newRow("space") << QStringLiteral(" ");
    // Even empty text must give an outline that can be dereferenced.
    QTest::newRow("empty") << QString();
}

void TestRdGlyphCache::outlineIsAddText()
{
    QFETCH(QString, text);
    RdGlyphCache cache;
    const QFont font = pixelFont(13, 95);
    const QPainterPath expected = addedText(font, text);
    QCOMPARE(*cache.outline(font, text), expected);
    // Asked again, so that the stored outline is checked as well as the new one.
    QCOMPARE(*cache.outline(font, text), expected);
}

void TestRdGlyphCache::sharedPerFontAndText()
{
    RdGlyphCache cache;
    const QString word = QStringLiteral("AV合同");
    const RdGlyphCache::Outline first = cache.outline(pixelFont(13), word);
    // The font is built anew, so a match must come from its properties and not from the same
    // object.
    QCOMPARE(cache.outline(pixelFont(13), word), first);
    // Fonts that differ in spacing or size only draw differently, so each has its own outline.
    const RdGlyphCache::Outline spaced = cache.outline(pixelFont(13, 95), word);
    const RdGlyphCache::Outline larger = cache.outline(pixelFont(14), word);
    QVERIFY(spaced != first && larger != first);
    QCOMPARE(*spaced, addedText(pixelFont(13, 95), word));
    QCOMPARE(*larger, addedText(pixelFont(14), word));
    // The entry survives the request for another size.
    QCOMPARE(cache.outline(pixelFont(13, 95), word), spaced);
}

QTEST_MAIN(TestRdGlyphCache)
#include "tst_rdglyphcache.moc"

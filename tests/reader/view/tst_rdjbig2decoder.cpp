/*
 * Runs the JBIG2 fixture through RdJbig2Decoder and compares the image pixel by pixel with the
 * fixture's own isSet(). The same stream first goes through the jbig2dec program, so a mistake in
 * the fixture shows up apart from one in the decoder. Input that cannot be decoded has to give a
 * null image.
 */
#include "Jbig2Fixture.h"
#include "rdjbig2decoder.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// toolBits relies on this being 16: it expects a "16 16" header and steps two bytes per row.
const int kSide = Jbig2Fixture::kSide;
using Jbig2Fixture::jbig2File;
using Jbig2Fixture::pageSegments;

// What the jbig2dec program makes of the file: one bit per pixel, 1 black.
QVector<bool> toolBits(const QByteArray& file)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in.jb2");
    const QString out = dir.filePath("out.pbm");
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size())
        return {};
    // Closing flushes the data before the other process opens the file.
    f.close();
    QProcess tool;
    tool.start("jbig2dec", {"-t", "pbm", "-o", out, in});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return {};
    QFile pbm(out);
    if (!pbm.open(QIODevice::ReadOnly) || pbm.readLine() != "P4\n" || pbm.readLine() != "16 16\n")
        return {};
    const QByteArray raster = pbm.readAll();
    QVector<bool> bits;
    // Rows are packed with the leftmost pixel in the high bit: x 10, y 3 is byte 3 * 2 + 1 = 7,
    // mask 0x80 >> 2 = 0x20.
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x)
            bits.append(raster.at(y * 2 + x / 8) & (0x80 >> (x % 8)));
    }
    return bits;
}
}

class TestRdJbig2Decoder : public QObject
{
    Q_OBJECT
private slots:
    void fixtureIsWhatTheToolDecodes();
    void decodes_data();
    void decodes();
    void refuses_data();
    void refuses();
};

// The hand-written stream is checked by the decoder program, independently of the reader.
void TestRdJbig2Decoder::fixtureIsWhatTheToolDecodes()
{
    const QVector<bool> bits = toolBits(jbig2File());
    QCOMPARE(bits.size(), kSide * kSide);
    for (int i = 0; i < bits.size(); ++i)
        QCOMPARE(bits.at(i), Jbig2Fixture::isSet(i % kSide, i / kSide));
}

void TestRdJbig2Decoder::decodes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("file") << jbig2File();
    QTest::newRow("embedded stream without end of page") << pageSegments(kSide, kSide, false);
}

// Black on transparent.
void TestRdJbig2Decoder::decodes()
{
    QFETCH(QByteArray, data);
    const QImage image = RdJbig2Decoder::decode(data);
    QCOMPARE(image.size(), QSize(kSide, kSide));
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const QRgb pixel = image.pixel(x, y);
            QCOMPARE(qAlpha(pixel), Jbig2Fixture::isSet(x, y) ? 255 : 0);
            // Transparent pixels must be black too, not just have zero alpha.
            QCOMPARE(qGray(pixel), 0);
        }
    }
}

void TestRdJbig2Decoder::refuses_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not JBIG2") << QByteArray("\x89PNG\r\n\x1a\n", 8) + " not a picture";
    QTest::newRow("file header only") << jbig2File().left(13);
    // 100000 by 100000 pixels is 1.25 GB even at one bit each.
    QTest::newRow("a page beyond the memory budget") << jbig2File(100000, 100000);
}

void TestRdJbig2Decoder::refuses()
{
    QFETCH(QByteArray, data);
    QVERIFY(RdJbig2Decoder::decode(data).isNull());
}

QTEST_MAIN(TestRdJbig2Decoder)
#include "tst_rdjbig2decoder.moc"

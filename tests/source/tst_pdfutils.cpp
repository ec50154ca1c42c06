/*
 * Exercises the local zone offset, a fixed-size ring of texts, PDF date parsing, Base64 and legal
 * file names. Qt Test runs the private slots in the order they are declared, between initTestCase
 * and cleanupTestCase, and feeds the rows of a _data slot to the slot of the same name. The TZ
 * variable is state shared by the whole process, so a test that changes it has to put the test
 * zone back. The Base64 rows go through runBase64, which makes untouched output bytes visible.
 */
#include "helpers/utils.h"

#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

// Base64 through a room of `capacity` bytes filled with '#'; *produced receives the full length.
QByteArray runBase64(bool decoding, const QByteArray &input, int capacity, int *produced)
{
    // The filler shows how far the call wrote: "ab" encoded with room for 6 must give "YWI=##", so
    // neither a terminator nor padding may follow the text. The length pointer works both ways,
    // with the capacity going in and the needed length coming out.
    QByteArray out(qMax(capacity, 0), '#');
    *produced = capacity;
    if (decoding)
        base64_decode(input.constData(), input.size(), reinterpret_cast<unsigned char *>(out.data()), produced);
    else
        base64_encode(reinterpret_cast<const unsigned char *>(input.constData()), input.size(), out.data(), produced);
    return out;
}

}

class TestPdfUtils : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void zoneDiffIsTheLocalOffset();
    void ringWrapsAround();
    void ringSearchStopsAtTheFirstEmptyEntry();
    void ringKeepsLongTextsApart();
    void ringWritesWaitForTheSharedLock();
    void pdfDate_data();
    void pdfDate();
    void base64_data();
    void base64();
    void legalNames();

private:
    // Null, not merely empty, when TZ was unset at the start; cleanupTestCase relies on the
    // difference.
    QByteArray m_savedZone;
};

// The local zone of the machine must play no part: the tests run in one eight hours east.
void TestPdfUtils::initTestCase()
{
    m_savedZone = qgetenv("TZ");
    // POSIX zone strings count westward, so "-8" means eight hours ahead of UTC. The C library
    // takes up the changed variable through tzset.
    qputenv("TZ", "CST-8");
    tzset();
}

void TestPdfUtils::cleanupTestCase()
{
    if (m_savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", m_savedZone);
    tzset();
}

void TestPdfUtils::zoneDiffIsTheLocalOffset()
{
    // UTC minus local time, in seconds: -(8 * 3600) = -28800. After the switch to UTC a fresh
    // computation would give 0, so the second comparison proves that the first answer is kept.
    QCOMPARE(qint64(get_time_zone_diff()), qint64(-28800));
    // Computed on the first call of the process and kept.
    qputenv("TZ", "UTC");
    tzset();
    QCOMPARE(qint64(get_time_zone_diff()), qint64(-28800));
    qputenv("TZ", "CST-8");
    tzset();
}

void TestPdfUtils::ringWrapsAround()
{
    // Zeroed entries count as unused, which is what ends a search in a ring that is only partly
    // filled.
    fnk_ring_entry ring[50] = {};
    int index = 0;
    // Fills slots 0 to 49; the last write moves the index from 49 back to 0, so the next text
    // replaces the oldest one.
    for (int i = 0; i < 50; ++i)
        add_to_array(ring, 50, &index, qPrintable(QStringLiteral("http://ca.test/%1").arg(i)));
    QCOMPARE(index, 0);
    QVERIFY(is_exist_in_array(ring, 50, "http://ca.test/0"));
    QVERIFY(is_exist_in_array(ring, 50, "http://ca.test/49"));

    add_to_array(ring, 50, &index, "http://ca.test/50");
    QCOMPARE(index, 1);
    QVERIFY(!is_exist_in_array(ring, 50, "http://ca.test/0"));
    QVERIFY(is_exist_in_array(ring, 50, "http://ca.test/1"));
    QVERIFY(is_exist_in_array(ring, 50, "http://ca.test/50"));
    // A stored text must match as a whole; a common prefix is not a hit.
    QVERIFY(!is_exist_in_array(ring, 50, "http://ca.test/"));
    QVERIFY(!is_exist_in_array(ring, 0, "http://ca.test/1"));

    // An index out of range starts over rather than writing outside the ring.
    index = 50;
    add_to_array(ring, 50, &index, "http://ca.test/51");
    // Index 50 is one past the last slot, so the text lands in slot 0 and the index moves on to 1.
    QCOMPARE(index, 1);
    QCOMPARE(QByteArray(ring[0]), QByteArray("http://ca.test/51"));
}

void TestPdfUtils::ringSearchStopsAtTheFirstEmptyEntry()
{
    // The gap in slot 1 hides "c" in slot 2: entries have to be filled without holes to be found.
    fnk_ring_entry ring[3] = {"a", "", "c"};
    QVERIFY(is_exist_in_array(ring, 3, "a"));
    QVERIFY(!is_exist_in_array(ring, 3, "c"));
    QVERIFY(!is_exist_in_array(ring, 3, ""));
    QVERIFY(!is_exist_in_array(ring, 3, nullptr));
}

void TestPdfUtils::ringKeepsLongTextsApart()
{
    // Both texts share their first 315 characters (15 of address, 300 of filler) and differ only
    // behind them.
    const QByteArray stem = "http://ca.test/" + QByteArray(300, 'x');
    const QByteArray first = stem + "/first", second = stem + "/second";
    fnk_ring_entry ring[10] = {};
    int index = 0;
    add_to_array(ring, 10, &index, first.constData());
    QCOMPARE(index, 1);
    QVERIFY(is_exist_in_array(ring, 10, first.constData()));
    QVERIFY(!is_exist_in_array(ring, 10, second.constData()));
    // The plain cut of the text must not be found either, so a long text may not be stored as its
    // bare beginning.
    QVERIFY(!is_exist_in_array(ring, 10, stem.left(FNK_RING_ENTRY_SIZE - 1).constData()));
    QVERIFY(qstrlen(ring[0]) < FNK_RING_ENTRY_SIZE);
}

void TestPdfUtils::ringWritesWaitForTheSharedLock()
{
    fnk_ring_entry ring[4] = {};
    int index = 0;
    // Atomic because this thread reads it while the other one may be writing it.
    std::atomic<bool> written(false);
    fnk_shared_lock();
    // The holder may use the ring itself: a look-up and a write under one lock.
    QVERIFY(!is_exist_in_array(ring, 4, "mine"));
    add_to_array(ring, 4, &index, "mine");
    std::thread other([&]() {
        add_to_array(ring, 4, &index, "other");
        written = true;
    });
    // Gives the other thread time to reach the lock; the flag and the index must still be
    // unchanged afterwards.
    QTest::qSleep(50);
    QVERIFY(!written);
    QCOMPARE(index, 1);
    // Must come before join: the other thread cannot finish while this one holds the lock.
    fnk_shared_unlock();
    other.join();
    QVERIFY(written);
    QCOMPARE(index, 2);
    QVERIFY(is_exist_in_array(ring, 4, "other"));
}

void TestPdfUtils::pdfDate_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("seconds");

    // A zone ahead of UTC is subtracted and one behind it added, so +08'00' gives utc - 28800 and
    // -05'30' gives utc + 19800. Text without a zone is read as UTC, not in the test's own zone.
    // Zero stands for refused text.
    const qint64 utc = 1577934245; // 2020-01-02 03:04:05 UTC
    QTest::newRow("zone +08'00'") << QByteArray("D:20200102030405+08'00'") << utc - 8 * 3600;
    QTest::newRow("zone -05'30'") << QByteArray("D:20200102030405-05'30'") << utc + 5 * 3600 + 1800;
    QTest::newRow("zone without apostrophes") << QByteArray("20200102030405+0800") << utc - 8 * 3600;
    QTest::newRow("zone hours only") << QByteArray("D:20200102030405+08") << utc - 8 * 3600;
    QTest::newRow("Z") << QByteArray("D:20200102030405Z") << utc;
    QTest::newRow("Z00'00'") << QByteArray("D:20200102030405Z00'00'") << utc;
    QTest::newRow("no zone") << QByteArray("D:20200102030405") << utc;
    QTest::newRow("five numbers") << QByteArray("D:202001020304") << qint64(0);
    QTest::newRow("zone of one digit") << QByteArray("D:20200102030405+8") << qint64(0);
    QTest::newRow("zone of 24 hours") << QByteArray("D:20200102030405+24'00'") << qint64(0);
    QTest::newRow("text after the zone") << QByteArray("D:20200102030405+08'00'x") << qint64(0);
    QTest::newRow("month 13") << QByteArray("D:20201302030405Z") << qint64(0);
    QTest::newRow("only the zone") << QByteArray("D:+08'00'") << qint64(0);
    QTest::newRow("too long") << QByteArray("D:2020010203040500000000000000000000000Z") << qint64(0);
    QTest::newRow("one character") << QByteArray("D") << qint64(0);
    QTest::newRow("empty") << QByteArray("") << qint64(0);
}

void TestPdfUtils::pdfDate()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, seconds);
    // Six numbers, from year to second; a text with only five of them yields 0.
    const char *format = "%04d%02d%02d%02d%02d%02d";
    QCOMPARE(qint64(string_to_time_t(text.constData(), format)), seconds);
    QCOMPARE(qint64(string_to_time_t(nullptr, format)), qint64(0));
}

void TestPdfUtils::base64_data()
{
    QTest::addColumn<bool>("decoding");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("produced");

    QTest::newRow("abc") << false << QByteArray("abc") << 4 << QByteArray("YWJj") << 4;
    QTest::newRow("ab") << false << QByteArray("ab") << 6 << QByteArray("YWI=##") << 4;
    QTest::newRow("a") << false << QByteArray("a") << 4 << QByteArray("YQ==") << 4;
    // The bits fall into the groups 62, 63, 60 and 0, which covers the two symbols outside letters
    // and digits.
    QTest::newRow("all bits") << false << QByteArray::fromHex("fbff00") << 4 << QByteArray("+/8A") << 4;
    QTest::newRow("nothing") << false << QByteArray() << 2 << QByteArray("##") << 0;
    // Four bytes need 8 characters. With room for 5 the whole buffer is zeroed, and the needed
    // length is still reported so that a caller can retry.
    QTest::newRow("room too small") << false << QByteArray("abcd") << 5 << QByteArray(5, '\0') << 8;
    QTest::newRow("no room") << false << QByteArray("abcd") << 0 << QByteArray() << 8;

    QTest::newRow("decode abc") << true << QByteArray("YWJj") << 3 << QByteArray("abc") << 3;
    QTest::newRow("line breaks skipped") << true << QByteArray("YW\r\nJj") << 3 << QByteArray("abc") << 3;
    QTest::newRow("padding") << true << QByteArray("YWI=") << 3 << QByteArray("ab#") << 2;
    // Two characters without padding still carry one full byte.
    QTest::newRow("unpadded") << true << QByteArray("YQ") << 2 << QByteArray("a#") << 1;
    QTest::newRow("stops at a stranger") << true << QByteArray("YWJj!YWJj") << 6 << QByteArray("abc###") << 3;
    QTest::newRow("decode all bits") << true << QByteArray("+/8A") << 3 << QByteArray::fromHex("fbff00") << 3;
    QTest::newRow("decode room too small") << true << QByteArray("YWJjZA==") << 3 << QByteArray(3, '\0') << 4;
    QTest::newRow("decode no room") << true << QByteArray("YWJj") << 0 << QByteArray() << 3;
}

void TestPdfUtils::base64()
{
    QFETCH(bool, decoding);
    QFETCH(QByteArray, input);
    QFETCH(int, capacity);
    QFETCH(QByteArray, output);
    QFETCH(int, produced);
    int length = 0;
    QCOMPARE(runBase64(decoding, input, capacity, &length), output);
    QCOMPARE(length, produced);
}

void TestPdfUtils::legalNames()
{
    const char *url = "http://ca.test:8080/a?b*c<d>e|f\\g";
    char name[64];
    QCOMPARE(make_name_legal(url, name, sizeof(name)), name);
    QCOMPARE(QByteArray(name), QByteArray("http___ca.test_8080_a_b_c_d_e_f_g"));
    // The room must include the terminator: exactly the length of the text is refused, one byte
    // more is accepted. Replacement is one character for one, so the length never changes.
    QVERIFY(!make_name_legal(url, name, qstrlen(url)));
    QCOMPARE(make_name_legal(url, name, qstrlen(url) + 1), name);
}

QTEST_GUILESS_MAIN(TestPdfUtils)
#include "tst_pdfutils.moc"

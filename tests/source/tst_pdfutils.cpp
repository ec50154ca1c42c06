#include "helpers/utils.h"

#include <QtTest>

#include <cstdlib>
#include <ctime>

namespace {

// Runs with TZ set to `zone`, then puts the old value back.
class ZoneGuard
{
public:
    explicit ZoneGuard(const char *zone) : m_saved(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneGuard()
    {
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_saved;
    bool m_had;
};

QByteArray encode(const QByteArray &data, int capacity, int *produced)
{
    QByteArray out(qMax(capacity, 0), '#');
    *produced = capacity;
    base64_encode(reinterpret_cast<const unsigned char *>(data.constData()), data.size(), out.data(), produced);
    return out;
}

QByteArray decode(const QByteArray &text, int capacity, int *produced)
{
    QByteArray out(qMax(capacity, 0), '#');
    *produced = capacity;
    base64_decode(text.constData(), text.size(), reinterpret_cast<unsigned char *>(out.data()), produced);
    return out;
}

}

class TestPdfUtils : public QObject
{
    Q_OBJECT
private slots:
    void zoneDiffIsTheLocalOffset();
    void ringWrapsAround();
    void ringSearchStopsAtTheFirstEmptyEntry();
    void ringKeepsLongTextsApart();
    void pdfDate_data();
    void pdfDate();
    void base64Encode_data();
    void base64Encode();
    void base64Decode_data();
    void base64Decode();
    void legalNames();
};

void TestPdfUtils::zoneDiffIsTheLocalOffset()
{
    // Computed on the first call of the process and kept.
    ZoneGuard zone("CST-8");
    QCOMPARE(qint64(get_time_zone_diff()), qint64(-28800));
    ZoneGuard other("UTC");
    QCOMPARE(qint64(get_time_zone_diff()), qint64(-28800));
}

void TestPdfUtils::ringWrapsAround()
{
    fnk_ring_entry ring[50] = {};
    int index = 0;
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
    QVERIFY(!is_exist_in_array(ring, 50, "http://ca.test/"));
    QVERIFY(!is_exist_in_array(ring, 0, "http://ca.test/1"));

    // An index out of range starts over rather than writing outside the ring.
    index = 50;
    add_to_array(ring, 50, &index, "http://ca.test/51");
    QCOMPARE(index, 1);
    QCOMPARE(QByteArray(ring[0]), QByteArray("http://ca.test/51"));
}

void TestPdfUtils::ringSearchStopsAtTheFirstEmptyEntry()
{
    fnk_ring_entry ring[3] = {"a", "", "c"};
    QVERIFY(is_exist_in_array(ring, 3, "a"));
    QVERIFY(!is_exist_in_array(ring, 3, "c"));
    QVERIFY(!is_exist_in_array(ring, 3, ""));
    QVERIFY(!is_exist_in_array(ring, 3, nullptr));
}

void TestPdfUtils::ringKeepsLongTextsApart()
{
    const QByteArray stem = "http://ca.test/" + QByteArray(300, 'x');
    const QByteArray first = stem + "/first", second = stem + "/second";
    fnk_ring_entry ring[10] = {};
    int index = 0;
    add_to_array(ring, 10, &index, first.constData());
    QCOMPARE(index, 1);
    QVERIFY(is_exist_in_array(ring, 10, first.constData()));
    QVERIFY(!is_exist_in_array(ring, 10, second.constData()));
    QVERIFY(!is_exist_in_array(ring, 10, stem.left(FNK_RING_ENTRY_SIZE - 1).constData()));
    QVERIFY(qstrlen(ring[0]) < FNK_RING_ENTRY_SIZE);
}

void TestPdfUtils::pdfDate_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("seconds");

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
    // The local zone of the machine plays no part.
    ZoneGuard zone("CST-8");
    const char *format = "%04d%02d%02d%02d%02d%02d";
    QCOMPARE(qint64(string_to_time_t(text.constData(), format)), seconds);
    QCOMPARE(qint64(string_to_time_t(nullptr, format)), qint64(0));
}

void TestPdfUtils::base64Encode_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("produced");

    QTest::newRow("abc") << QByteArray("abc") << 4 << QByteArray("YWJj") << 4;
    QTest::newRow("ab") << QByteArray("ab") << 6 << QByteArray("YWI=##") << 4;
    QTest::newRow("a") << QByteArray("a") << 4 << QByteArray("YQ==") << 4;
    QTest::newRow("all bytes") << QByteArray::fromHex("fbff00") << 4 << QByteArray("+/8A") << 4;
    QTest::newRow("empty") << QByteArray() << 2 << QByteArray("##") << 0;
    QTest::newRow("room too small") << QByteArray("abcd") << 5 << QByteArray(5, '\0') << 8;
    QTest::newRow("no room") << QByteArray("abcd") << 0 << QByteArray() << 8;
}

void TestPdfUtils::base64Encode()
{
    QFETCH(QByteArray, data);
    QFETCH(int, capacity);
    QFETCH(QByteArray, output);
    QFETCH(int, produced);
    int length = 0;
    QCOMPARE(encode(data, capacity, &length), output);
    QCOMPARE(length, produced);
}

void TestPdfUtils::base64Decode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("produced");

    QTest::newRow("abc") << QByteArray("YWJj") << 3 << QByteArray("abc") << 3;
    QTest::newRow("line breaks skipped") << QByteArray("YW\r\nJj") << 3 << QByteArray("abc") << 3;
    QTest::newRow("padding") << QByteArray("YWI=") << 3 << QByteArray("ab#") << 2;
    QTest::newRow("unpadded") << QByteArray("YQ") << 2 << QByteArray("a#") << 1;
    QTest::newRow("stops at a stranger") << QByteArray("YWJj!YWJj") << 6 << QByteArray("abc###") << 3;
    QTest::newRow("all bytes") << QByteArray("+/8A") << 3 << QByteArray::fromHex("fbff00") << 3;
    QTest::newRow("room too small") << QByteArray("YWJjZA==") << 3 << QByteArray(3, '\0') << 4;
    QTest::newRow("no room") << QByteArray("YWJj") << 0 << QByteArray() << 3;
}

void TestPdfUtils::base64Decode()
{
    QFETCH(QByteArray, text);
    QFETCH(int, capacity);
    QFETCH(QByteArray, output);
    QFETCH(int, produced);
    int length = 0;
    QCOMPARE(decode(text, capacity, &length), output);
    QCOMPARE(length, produced);
}

void TestPdfUtils::legalNames()
{
    const char *url = "http://ca.test:8080/a?b*c<d>e|f\\g";
    char name[64];
    QCOMPARE(make_name_legal(url, name, sizeof(name)), name);
    QCOMPARE(QByteArray(name), QByteArray("http___ca.test_8080_a_b_c_d_e_f_g"));
    QVERIFY(!make_name_legal(url, name, qstrlen(url)));
    QCOMPARE(make_name_legal(url, name, qstrlen(url) + 1), name);
}

QTEST_GUILESS_MAIN(TestPdfUtils)
#include "tst_pdfutils.moc"

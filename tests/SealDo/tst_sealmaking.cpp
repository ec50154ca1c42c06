/*
 * Builds seals and signature values through SealDo's setters and encoders, then decodes the
 * written files to check their fields. Data enters as text, is held in records that exist after
 * InitSealParams, and is written as DER by EncodederSESeal or EncodederSignature. InitSealParams
 * therefore has to come before the setters, and UnInitSealParams after encoding. Setter and
 * encoder results are checked apart, since some bad input is accepted by a setter and refused when
 * the seal is encoded. The tests share one temporary folder, so each uses its own file names.
 */
#include "CT_SealData.h"
#include "CryptoFixtures.h"
#include "SealCodec.h"
#include "SealDo.h"
#include "TestSealSigner.h"
#include "TestSignedValue.h"

#include "SESSignature.h"
#include "SESeal.h"

#include <QImageReader>
#include <QtTest>

#include <ctime>

namespace {

// Local times at UTC+8, which initTestCase sets: 08:00 is 00:00 UTC and is stored as
// 200101000000Z, and 20:00 is 12:00 UTC, stored as 300630120000Z.
const QString kCreated = QStringLiteral("2020-01-01 08:00:00");
const QString kValidEnd = QStringLiteral("2030-06-30 20:00:00");

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray octets(const OCTET_STRING_t &value)
{
    return value.buf ? QByteArray(reinterpret_cast<const char *>(value.buf), value.size) : QByteArray();
}

long integerOf(const INTEGER_t &value)
{
    // Stays -1 when the conversion fails. No test expects -1, so the ignored return code still
    // shows up as a failed comparison.
    long number = -1;
    asn_INTEGER2long(&value, &number);
    return number;
}

// The picture is a real PNG because makesSeal reads it back as an image. Certificate and signature
// are plain words: encoding still returns 0, so it takes them as bytes and does not parse them.
struct Made
{
    QByteArray picture = TestSeal::png();
    QByteArray cert = "maker certificate";
    QByteArray signData = "maker signature";
};

// One bit for each setter, so that a row can leave one out: All & ~Picture is 31 - 8 = 23, which
// calls the four others.
enum Setter { Header = 1, Info = 2, Property = 4, Picture = 8, SignInfo = 16, All = 31 };

void callSetters(SealDo &seal, int setters, const Made &made = Made())
{
    if (setters & Header)
        QCOMPARE(seal.setHeaderParam(QStringLiteral("ES"), 1, QStringLiteral("Fennick Maker")), 0L);
    if (setters & Info)
        QCOMPARE(seal.setSealInfo(QStringLiteral("11010800000002")), 0L);
    if (setters & Property)
        QCOMPARE(seal.setPropertyParam(3, QString::fromUtf8("合同专用章"), kCreated, kCreated, kValidEnd), 0L);
    // Height comes before width: 30 and 40 are decoded in makesSeal as height 30 and width 40.
    if (setters & Picture)
        QCOMPARE(seal.setPicParam(QStringLiteral("png"), 30, 40, QString::fromLatin1(made.picture.toBase64())), 0L);
    if (setters & SignInfo)
        seal.setSignInfo(QString::fromLatin1(made.cert.toBase64()), QString::fromLatin1(made.signData.toBase64()));
}

} // namespace

class TestSealMaking : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void makesSeal();
    void incompleteSeal_data();
    void incompleteSeal();
    void emptyTexts();
    void pictureNotBase64();
    void withoutRecords();
    void signatureValue();
    void unwritable();
    void pictureOfSealInMemory();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

void TestSealMaking::initTestCase()
{
    // In POSIX notation the sign is reversed, so CST-8 is eight hours ahead of UTC. tzset makes
    // the C library take up the changed variable before dates are converted.
    qputenv("TZ", "CST-8");
    tzset();
    QVERIFY(m_dir.isValid());
}

void TestSealMaking::makesSeal()
{
    const Made made;
    SealDo seal;
    seal.InitSealParams();
    // Setters replace what an earlier call set.
    QCOMPARE(seal.setHeaderParam(QStringLiteral("XX"), 9, QStringLiteral("earlier")), 0L);
    callSetters(seal, All, made);
    QCOMPARE(seal.EncodederSESeal(path(QStringLiteral("made.esl"))), 0L);
    seal.UnInitSealParams();

    const QByteArray der = fileBytes(path(QStringLiteral("made.esl")));
    // An empty SEQUENCE, 30 00, directly before a UTCTime of 13 bytes, 17 0d: the empty
    // certificate list is written rather than left out, and the creation time follows in UTC. The
    // explicit length 4 is needed because the literal contains a zero byte.
    QVERIFY(der.contains(QByteArray("\x30\x00\x17\x0d", 4) + "200101000000Z"));
    SESeal *decoded = SealCodec::decodeSeal(reinterpret_cast<const unsigned char *>(der.constData()), size_t(der.size()));
    QVERIFY(decoded);
    const SESSealInfo_t &info = decoded->esealInfo;
    QCOMPARE(octets(info.header.id), QByteArray("ES"));
    QCOMPARE(integerOf(info.header.version), 1L);
    QCOMPARE(octets(info.header.vid), QByteArray("Fennick Maker"));
    QCOMPARE(octets(info.esID), QByteArray("11010800000002"));
    QCOMPARE(integerOf(info.property.type), 3L);
    QCOMPARE(QString::fromUtf8(octets(info.property.name)), QString::fromUtf8("合同专用章"));
    QCOMPARE(info.property.certlist.list.count, 0);
    QCOMPARE(octets(info.property.createDate), QByteArray("200101000000Z"));
    QCOMPARE(octets(info.property.validStart), QByteArray("200101000000Z"));
    QCOMPARE(octets(info.property.validEnd), QByteArray("300630120000Z"));
    QCOMPARE(octets(info.picture.type), QByteArray("png"));
    QCOMPARE(octets(info.picture.data), made.picture);
    QCOMPARE(integerOf(info.picture.width), 40L);
    QCOMPARE(integerOf(info.picture.height), 30L);
    QVERIFY(!info.exDatas);
    QCOMPARE(octets(decoded->signInfo.cert), made.cert);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(decoded->signInfo.signData.buf), decoded->signInfo.signData.size),
             made.signData);
    SealCodec::freeSeal(decoded);
    QVERIFY(der.contains(QByteArray("\x06\x08\x2a\x81\x1c\xcf\x55\x01\x83\x75", 10)));

    CT_SealData record = TestSealSigner::blankRecord();
    record.picPath = path(QStringLiteral("made.png"));
    QCOMPARE(SealDo::GetSealFilePath(path(QStringLiteral("made.esl")), &record), 0L);
    // The 160 by 160 pixels come from the PNG itself, while 40 by 30 is what the seal states;
    // neither is derived from the other.
    QCOMPARE(QImageReader(record.picPath).size(), QSize(160, 160));
    QCOMPARE(record.picWidth, 40);
    QCOMPARE(record.picHeight, 30);
}

void TestSealMaking::incompleteSeal_data()
{
    QTest::addColumn<int>("setters");
    QTest::addColumn<QString>("extra");
    QTest::newRow("no header") << (All & ~Header) << QString();
    QTest::newRow("no seal code") << (All & ~Info) << QString();
    QTest::newRow("no properties") << (All & ~Property) << QString();
    QTest::newRow("no picture") << (All & ~Picture) << QString();
    QTest::newRow("no sign info") << (All & ~SignInfo) << QString();
    QTest::newRow("maker certificate not Base64") << (All & ~SignInfo) << QStringLiteral("bad cert");
    QTest::newRow("date after 2059") << int(All) << QStringLiteral("late date");
    QTest::newRow("maker text not ASCII") << int(All) << QStringLiteral("non-ASCII maker");
}

// In the last three rows one part is bad instead of missing. The setters accept the late date and
// the non-ASCII maker with 0; both are refused during encoding with 1. The rows can share one
// target name because none of them may leave a file.
void TestSealMaking::incompleteSeal()
{
    QFETCH(int, setters);
    QFETCH(QString, extra);
    SealDo seal;
    seal.InitSealParams();
    callSetters(seal, setters);
    if (extra == QLatin1String("bad cert"))
        seal.setSignInfo(QStringLiteral("not Base64!"), QStringLiteral("c2ln"));
    else if (extra == QLatin1String("late date"))
        QCOMPARE(seal.setPropertyParam(1, QStringLiteral("name"), kCreated, kCreated, QStringLiteral("2070-01-01 00:00:00")), 0L);
    else if (extra == QLatin1String("non-ASCII maker"))
        QCOMPARE(seal.setHeaderParam(QStringLiteral("ES"), 1, QString::fromUtf8("制作者")), 0L);
    const QString target = path(QStringLiteral("incomplete.esl"));
    QCOMPARE(seal.EncodederSESeal(target), 1L);
    QVERIFY(!QFile::exists(target));
}

void TestSealMaking::emptyTexts()
{
    SealDo seal;
    seal.InitSealParams();
    const QString date = kCreated;
    QCOMPARE(seal.setHeaderParam(QString(), 1, QStringLiteral("vid")), 2L);
    QCOMPARE(seal.setHeaderParam(QStringLiteral("id"), 1, QString()), 2L);
    QCOMPARE(seal.setSealInfo(QString()), 2L);
    QCOMPARE(seal.setPropertyParam(1, QString(), date, date, date), 2L);
    QCOMPARE(seal.setPropertyParam(1, QStringLiteral("name"), date, QString(), date), 2L);
    QCOMPARE(seal.setPicParam(QString(), 1, 1, QStringLiteral("YWJj")), 2L);
    QCOMPARE(seal.setPicParam(QStringLiteral("png"), 1, 1, QString()), 2L);
    QCOMPARE(seal.setSESSignatureData(QString()), 2L);
    // Nothing was set: every text member is still missing.
    seal.setSignInfo(QString(), QStringLiteral("c2ln"));
    QCOMPARE(seal.EncodederSESeal(path(QStringLiteral("empty.esl"))), 1L);
}

// Type and sizes are set before the data text is found not to be Base64.
void TestSealMaking::pictureNotBase64()
{
    // Unlike the incompleteSeal row without a picture, the refused call leaves type and sizes
    // behind, so encoding succeeds with picture data of length zero. A 2 from setPicParam
    // therefore does not mean that the record is unchanged.
    SealDo seal;
    seal.InitSealParams();
    callSetters(seal, All & ~Picture);
    QCOMPARE(seal.setPicParam(QStringLiteral("png"), 40, 50, QStringLiteral("not Base64!")), 2L);
    QCOMPARE(seal.EncodederSESeal(path(QStringLiteral("nodata.esl"))), 0L);
    const QByteArray der = fileBytes(path(QStringLiteral("nodata.esl")));
    SESeal *decoded = SealCodec::decodeSeal(reinterpret_cast<const unsigned char *>(der.constData()), size_t(der.size()));
    QVERIFY(decoded);
    QCOMPARE(octets(decoded->esealInfo.picture.type), QByteArray("png"));
    QCOMPARE(integerOf(decoded->esealInfo.picture.height), 40L);
    QCOMPARE(integerOf(decoded->esealInfo.picture.width), 50L);
    QCOMPARE(decoded->esealInfo.picture.data.size, 0);
    SealCodec::freeSeal(decoded);
}

// InitSealParams is not called. The seal setters and EncodederSESeal then return 2, the two
// signature functions 3. For the seal setters 2 thus covers both an empty text and a missing
// record, while setSESSignatureData tells them apart.
void TestSealMaking::withoutRecords()
{
    SealDo seal;
    QCOMPARE(seal.setHeaderParam(QStringLiteral("ES"), 1, QStringLiteral("vid")), 2L);
    QCOMPARE(seal.setSealInfo(QStringLiteral("id")), 2L);
    QCOMPARE(seal.setPicParam(QStringLiteral("png"), 1, 1, QStringLiteral("YWJj")), 2L);
    seal.setSignInfo(QStringLiteral("YWJj"), QStringLiteral("YWJj"));
    QCOMPARE(seal.EncodederSESeal(path(QStringLiteral("none.esl"))), 2L);
    QCOMPARE(seal.setSESSignatureData(QStringLiteral("abc")), 3L);
    QCOMPARE(seal.EncodederSignature(path(QStringLiteral("none.dat"))), 3L);
    QVERIFY(!QFile::exists(path(QStringLiteral("none.esl"))));
    QVERIFY(!QFile::exists(path(QStringLiteral("none.dat"))));
}

// The signature text is stored as it stands, not decoded from Base64, so its eight characters come
// back. Unlike a seal, a value can be encoded with just this part set.
void TestSealMaking::signatureValue()
{
    SealDo seal;
    seal.InitSealParams();
    QCOMPARE(seal.setSESSignatureData(QStringLiteral("MEUCIQ==")), 0L);
    QCOMPARE(seal.EncodederSignature(path(QStringLiteral("value.dat"))), 0L);
    const QByteArray der = fileBytes(path(QStringLiteral("value.dat")));
    SESSignature *decoded
        = SealCodec::decodeSignature(reinterpret_cast<const unsigned char *>(der.constData()), size_t(der.size()));
    QVERIFY(decoded);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(decoded->signature.buf), decoded->signature.size),
             QByteArray("MEUCIQ=="));
    QCOMPARE(decoded->signature.bits_unused, 0);
    SealCodec::freeSignature(decoded);
}

// A folder at the target path cannot be opened as a file, even by a user who may write anywhere.
// The records are complete, so -2 comes from writing; missing parent folders are not created.
void TestSealMaking::unwritable()
{
    SealDo seal;
    seal.InitSealParams();
    callSetters(seal, All);
    QCOMPARE(seal.setSESSignatureData(QStringLiteral("abc")), 0L);
    const QString folder = path(QStringLiteral("a folder"));
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(seal.EncodederSESeal(folder), -2L);
    QCOMPARE(seal.EncodederSignature(folder), -2L);
    QCOMPARE(seal.EncodederSESeal(path(QStringLiteral("no/such/folder/seal.esl"))), -2L);
}

// With a null buffer the call reports the picture size. With a buffer, count is the capacity, and
// a zero byte is written after the picture, so the capacity has to be at least size + 1: for a
// picture of 100 bytes, 100 copies nothing and 101 copies the picture and the zero. Both return 0.
void TestSealMaking::pictureOfSealInMemory()
{
    const QByteArray picture = TestSeal::png();
    const QByteArray der = TestSeal::der();
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(der.constData());
    long length = der.size();
    long count = 0;
    QCOMPARE(SealDo::GetGMSealDataWithType(nullptr, length, nullptr, &count), -2L);
    QCOMPARE(SealDo::GetGMSealDataWithType(bytes, length, nullptr, &count), 0L);
    QCOMPARE(count, long(picture.size()));

    QByteArray buffer(picture.size() + 4, '\x7f');
    unsigned char *out = reinterpret_cast<unsigned char *>(buffer.data());
    count = picture.size();
    QCOMPARE(SealDo::GetGMSealDataWithType(bytes, length, out, &count), 0L);
    QCOMPARE(buffer, QByteArray(buffer.size(), '\x7f'));
    QCOMPARE(count, long(picture.size()));
    count = picture.size() + 1;
    QCOMPARE(SealDo::GetGMSealDataWithType(bytes, length, out, &count), 0L);
    QCOMPARE(buffer.left(picture.size() + 2), picture + QByteArray(1, '\0') + '\x7f');

    // One byte short, the seal cannot be decoded. The call still returns 0 and leaves count alone,
    // so a caller has to preset count to notice.
    long shorter = length - 1;
    count = 12345;
    QCOMPARE(SealDo::GetGMSealDataWithType(bytes, shorter, nullptr, &count), 0L);
    QCOMPARE(count, 12345L);
}

QTEST_GUILESS_MAIN(TestSealMaking)
#include "tst_sealmaking.moc"

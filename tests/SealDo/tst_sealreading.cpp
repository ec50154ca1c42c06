/*
 * Reads signed values, seal files, pictures and plain files through SealDo and checks the result
 * code together with what reached the CT_SealData record. Test values are built from
 * TestSignedValueParts, written to a folder together with Signature.xml, damaged or re-encoded
 * where a row asks for it, and passed to GetSignDataWFilePath. Its results fall into three kinds:
 * 0 with a filled record, -3 with a record that lacks the signer certificate, and -1 or -2 with
 * the record unchanged. One signer and one temporary folder are shared by the tests.
 */
#include "BerForms.h"
#include "CT_SealData.h"
#include "CryptoFixtures.h"
#include "SealDo.h"
#include "TestSealSigner.h"
#include "TestSignedValue.h"
#include "WorkRoot.h"

#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QtTest>

#include <csignal>
#include <ctime>
#include <sys/resource.h>

namespace {

// Marks fields before a call that must leave them alone; an emptied field differs from it as well
// as an overwritten one.
const QString kKept = QStringLiteral("kept");

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

CT_SealData keptRecord()
{
    CT_SealData record = TestSealSigner::blankRecord();
    record.sealName = record.sealMaker = record.picPath = record.makeDate = kKept;
    record.signCert = "kept";
    return record;
}

void verifyKept(const CT_SealData &record)
{
    QCOMPARE(record.sealName, kKept);
    QCOMPARE(record.picPath, kKept);
    QCOMPARE(record.makeDate, kKept);
    QCOMPARE(record.signCert, QByteArray("kept"));
}

// Gives an invalid size for a file that is missing or no PNG, so one comparison checks both format
// and size.
QSize pngSize(const QString &path)
{
    QImageReader reader(path);
    return reader.format() == "png" ? reader.size() : QSize();
}

// One Base64 character of the signature text near its end, changed to another.
QByteArray withChangedSignature(QByteArray der)
{
    // Both letters belong to the Base64 alphabet, and the sixth byte from the end lies before any
    // padding, so the text still decodes and the failure comes from verification: result -3, not
    // -1.
    const int at = der.size() - 6;
    der[at] = der.at(at) == 'A' ? 'B' : 'A';
    return der;
}

// Save2File while the process may write files of at most limit bytes.
bool saveWithFileSizeLimit(const QByteArray &path, const QByteArray &data, rlim_t limit)
{
    // The limit holds for the whole process, so it has to be put back before returning. Just the
    // soft limit is lowered, because a process without privileges could not raise a lowered hard
    // limit again.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = limit;
    // Without this, a write beyond the limit would end the process by SIGXFSZ; ignored, the write
    // fails with an error that Save2File can report. The handler is restored last, once the small
    // limit no longer applies.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = SealDo::Save2File(path.constData(), reinterpret_cast<const unsigned char *>(data.constData()),
                                         static_cast<unsigned long>(data.size()));
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    return saved;
}

} // namespace

class TestSealReading : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readsSignedValue();
    void valueForms_data();
    void valueForms();
    void notVerified_data();
    void notVerified();
    void unreadable_data();
    void unreadable();
    void makerAndName();
    void sealFile();
    void rawPictureKept_data();
    void rawPictureKept();
    void sealPictureBytes();
    void digestFile_data();
    void digestFile();
    void fileHelpers();
    void picturePaths();
    void localTimes_data();
    void localTimes();
    void grayPicture();

private:
    QString writeValue(const QString &name, const TestSignedValueParts &parts);
    TestSignedValueParts parts() const;

    QTemporaryDir m_dir;
    TestSealSigner m_signer;
};

void TestSealReading::initTestCase()
{
    qputenv("TZ", "CST-8");
    tzset();
    QVERIFY(m_dir.isValid());
    m_signer = TestSealSigner::make();
    QVERIFY(!m_signer.signer.isNull());
}

TestSignedValueParts TestSealReading::parts() const
{
    TestSignedValueParts parts;
    parts.signer = m_signer.signer;
    return parts;
}

// The name becomes a folder below the shared temporary one, so it has to differ between tests and
// rows; the row tags serve for that. Callers take an empty result as a failed write.
QString TestSealReading::writeValue(const QString &name, const TestSignedValueParts &parts)
{
    return TestSignedValue::writeFolder(m_dir.filePath(name), parts);
}

void TestSealReading::readsSignedValue()
{
    const QString path = writeValue(QStringLiteral("plain"), parts());
    QVERIFY(!path.isEmpty());
    CT_SealData record = TestSealSigner::blankRecord();
    QCOMPARE(SealDo::GetSignDataWFilePath(path, &record), 0L);
    QCOMPARE(record.sealName, QString::fromUtf8("测试专用章"));
    QCOMPARE(record.sealMaker, QStringLiteral("Fennick Test CA"));
    QCOMPARE(record.makeDate, QStringLiteral("2020-01-01 08:00:00"));
    QCOMPARE(record.validFrom, QStringLiteral("2020-01-01 08:00:00"));
    QCOMPARE(record.validTo, QStringLiteral("2050-01-01 07:59:59"));
    QCOMPARE(record.picWidth, 40);
    QCOMPARE(record.picHeight, 30);
    // The PNG in the seal is 160 by 160. Reading a signed value rescales it to roughly the
    // proportions of the stated 40 by 30, whereas GetSealFilePath keeps the pixel size.
    QCOMPARE(pngSize(record.picPath), QSize(151, 113));
    QVERIFY(WorkRoot::contains(record.picPath));
    // Both fields are Base64, but of different content: sealCert decodes to a DER certificate,
    // signCert to PEM text here.
    QCOMPARE(record.sealCert, TestSeal::maker().certificate().der().toBase64());
    QCOMPARE(QByteArray::fromBase64(record.signCert), m_signer.signer.certificate().pem());
}

void TestSealReading::valueForms_data()
{
    QTest::addColumn<int>("signatureForm");
    QTest::addColumn<int>("certForm");
    QTest::addColumn<int>("rewrite");
    // The values index the forms array in valueForms, so both have to keep the same order.
    enum { AsIs, Indefinite, LongLengths, Trailing };
    QTest::newRow("Base64 signature, PEM") << int(SignatureForm::Base64) << int(CertForm::Pem) << int(AsIs);
    QTest::newRow("raw signature, DER") << int(SignatureForm::Raw) << int(CertForm::Der) << int(AsIs);
    QTest::newRow("raw signature, Base64 certificate") << int(SignatureForm::Raw) << int(CertForm::Base64) << int(AsIs);
    QTest::newRow("indefinite lengths") << int(SignatureForm::Base64) << int(CertForm::Pem) << int(Indefinite);
    QTest::newRow("long-form lengths") << int(SignatureForm::Raw) << int(CertForm::Der) << int(LongLengths);
    QTest::newRow("trailing bytes") << int(SignatureForm::Base64) << int(CertForm::Pem) << int(Trailing);
}

void TestSealReading::valueForms()
{
    QFETCH(int, signatureForm);
    QFETCH(int, certForm);
    QFETCH(int, rewrite);
    TestSignedValueParts value = parts();
    value.signatureForm = SignatureForm(signatureForm);
    value.certForm = CertForm(certForm);
    const QString path = writeValue(QTest::currentDataTag(), value);
    QVERIFY(!path.isEmpty());
    const QByteArray der = fileBytes(path);
    // The signature was made before this rewriting. Result 0 for the indefinite and long-form rows
    // means that verification copes with length forms other than those of DER, and for the last
    // row that bytes after the complete value are tolerated.
    const QByteArray forms[] = {der, BerForms::indefinite(der), BerForms::longLengths(der), der + "\x30\x00 trailing"};
    QVERIFY(writeFixture(path, forms[rewrite]));

    CT_SealData record = TestSealSigner::blankRecord();
    QCOMPARE(SealDo::GetSignDataWFilePath(path, &record), 0L);
    QCOMPARE(record.sealName, QString::fromUtf8("测试专用章"));
    QVERIFY(!record.signCert.isEmpty());
}

void TestSealReading::notVerified_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("changed Signature.xml") << QStringLiteral("xml");
    QTest::newRow("missing Signature.xml") << QStringLiteral("no xml");
    QTest::newRow("changed signature") << QStringLiteral("signature");
    QTest::newRow("no signer certificate") << QStringLiteral("no cert");
    QTest::newRow("signature of another key") << QStringLiteral("other key");
}

void TestSealReading::notVerified()
{
    QFETCH(QString, damage);
    TestSignedValueParts value = parts();
    if (damage == QLatin1String("no cert"))
        value.certForm = CertForm::None;
    const QString path = writeValue(QTest::currentDataTag(), value);
    QVERIFY(!path.isEmpty());
    const QString xml = QFileInfo(path).path() + QStringLiteral("/Signature.xml");
    if (damage == QLatin1String("xml")) {
        QByteArray changed = value.signedFile;
        // Flips the lowest bit of one byte, so the length stays the same and the change shows in
        // the hash: 'a', 61 in hex, would become 60.
        changed[10] = char(changed.at(10) ^ 1);
        QVERIFY(writeFixture(xml, changed));
    } else if (damage == QLatin1String("no xml")) {
        QVERIFY(QFile::remove(xml));
    } else if (damage == QLatin1String("signature")) {
        QVERIFY(writeFixture(path, withChangedSignature(fileBytes(path))));
    } else if (damage == QLatin1String("other key")) {
        // The root key signs while the certificate in the value is still the signer's, so the
        // signature is well formed but does not match. Signature.xml stays as it was.
        value.signingKey = m_signer.root.key();
        QVERIFY(writeFixture(path, TestSignedValue::der(value)));
    }

    CT_SealData record = TestSealSigner::blankRecord();
    QCOMPARE(SealDo::GetSignDataWFilePath(path, &record), -3L);
    // The signer certificate is withheld when verification fails, though the seal details are
    // still filled in. A caller that shows the record has to go by -3 or by the empty signCert.
    QVERIFY(record.signCert.isEmpty());
    QCOMPARE(record.sealName, QString::fromUtf8("测试专用章"));
    QCOMPARE(record.makeDate, QStringLiteral("2020-01-01 08:00:00"));
    QCOMPARE(pngSize(record.picPath), QSize(151, 113));
    QVERIFY(!record.sealCert.isEmpty());
}

void TestSealReading::unreadable_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<long>("result");
    // Content that can be read but not taken as a signed value gives -1, and this includes a
    // well-formed seal and a value of version 4. A path that cannot be opened as a file gives -2.
    QTest::newRow("garbage") << QByteArray("not a signature value at all") << true << -1L;
    QTest::newRow("empty file") << QByteArray() << true << -1L;
    QTest::newRow("a seal") << TestSeal::der() << true << -1L;
    QTest::newRow("version 4") << TestSignedValue::versionFour() << true << -1L;
    QTest::newRow("missing") << QByteArray() << false << -2L;
}

void TestSealReading::unreadable()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(long, result);
    const QString path = m_dir.filePath(QStringLiteral("unreadable.dat"));
    // The rows share this name, so a file from the previous row has to go; otherwise the row for a
    // missing file would find one.
    QFile::remove(path);
    if (exists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    CT_SealData record = keptRecord();
    QCOMPARE(SealDo::GetSignDataWFilePath(path, &record), result);
    verifyKept(record);
    QCOMPARE(SealDo::GetSignDataWFilePath(m_dir.path(), &record), -2L);
}

void TestSealReading::makerAndName()
{
    TestSignedValueParts value = parts();
    // The explicit lengths, 5 + 1 + 6 = 12 and 4 + 1 + 4 = 9, keep the text after the zero byte.
    // On reading, the maker is cut at the zero while the name is kept in full.
    value.seal.vid = QByteArray("Maker\0hidden", 12);
    value.seal.name = QByteArray("Name\0tail", 9);
    const QString path = writeValue(QStringLiteral("zeros"), value);
    CT_SealData record = TestSealSigner::blankRecord();
    QCOMPARE(SealDo::GetSignDataWFilePath(path, &record), 0L);
    QCOMPARE(record.sealMaker, QStringLiteral("Maker"));
    QCOMPARE(record.sealName, QString::fromUtf8("Name\0tail", 9));
}

void TestSealReading::sealFile()
{
    const QString seal = writeFixture(m_dir, QStringLiteral("seal.esl"), TestSeal::der());
    CT_SealData record = TestSealSigner::blankRecord();
    record.picPath = m_dir.filePath(QStringLiteral("chosen.png"));
    QCOMPARE(SealDo::GetSealFilePath(seal, &record), 0L);
    QCOMPARE(pngSize(record.picPath), QSize(160, 160));
    QCOMPARE(record.picWidth, 40);
    QCOMPARE(record.picHeight, 30);
    QVERIFY(record.sealName.isEmpty());

    const QString notSeal = writeFixture(m_dir, QStringLiteral("not-seal.esl"), "no seal");
    // A file that is no seal gives 0 just like a good one, and the unchanged record is the sign of
    // it. A missing file gives -2.
    CT_SealData kept = keptRecord();
    QCOMPARE(SealDo::GetSealFilePath(notSeal, &kept), 0L);
    verifyKept(kept);
    QCOMPARE(SealDo::GetSealFilePath(m_dir.filePath(QStringLiteral("missing.esl")), &kept), -2L);
    verifyKept(kept);
}

void TestSealReading::rawPictureKept_data()
{
    // In these rows the bytes are no image, the stated width is zero, negative or 100000000, or
    // the image itself is 20000 pixels wide. The picture then goes to the file unscaled, byte for
    // byte, and the result stays 0 because the signature still verifies.
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<long>("width");
    QTest::newRow("not a picture") << QByteArray("these bytes are no picture") << 40L;
    QTest::newRow("zero width") << TestSeal::png() << 0L;
    QTest::newRow("negative width") << TestSeal::png() << -40L;
    QTest::newRow("absurd width") << TestSeal::png() << 100000000L;
    QTest::newRow("picture of absurd size") << TestSeal::png(QSize(20000, 2)) << 40L;
}

void TestSealReading::rawPictureKept()
{
    QFETCH(QByteArray, picture);
    QFETCH(long, width);
    TestSignedValueParts value = parts();
    value.seal.picture = picture;
    value.seal.width = width;
    const QString path = writeValue(QTest::currentDataTag(), value);
    CT_SealData record = TestSealSigner::blankRecord();
    QCOMPARE(SealDo::GetSignDataWFilePath(path, &record), 0L);
    QCOMPARE(fileBytes(record.picPath), picture);
}

// Follows the two steps of a caller: ask for the size with a null buffer, then pass a buffer with
// its capacity in count. The reported size leaves out the zero byte written after the picture, so
// a buffer needs one byte more than reported; with exactly the reported size nothing is copied,
// yet the result is 0.
void TestSealReading::sealPictureBytes()
{
    const QByteArray picture = TestSeal::png();
    const QString seal = writeFixture(m_dir, QStringLiteral("bytes.esl"), TestSeal::der());
    long count = 0;
    QCOMPARE(SealDo::GetGMSealImgData(seal, nullptr, &count), 0L);
    QCOMPARE(count, long(picture.size()));

    QByteArray buffer(picture.size() + 8, '\x7f');
    count = picture.size();
    QCOMPARE(SealDo::GetGMSealImgData(seal, reinterpret_cast<unsigned char *>(buffer.data()), &count), 0L);
    QCOMPARE(count, long(picture.size()));
    QCOMPARE(buffer, QByteArray(buffer.size(), '\x7f'));

    count = picture.size() + 1;
    QCOMPARE(SealDo::GetGMSealImgData(seal, reinterpret_cast<unsigned char *>(buffer.data()), &count), 0L);
    QCOMPARE(count, long(picture.size()));
    QCOMPARE(buffer.left(picture.size() + 2), picture + QByteArray(1, '\0') + '\x7f');

    // A missing or undecodable seal also returns 0 and leaves count as it was, so the caller has
    // to preset it.
    count = 12345;
    QCOMPARE(SealDo::GetGMSealImgData(m_dir.filePath(QStringLiteral("missing.esl")), nullptr, &count), 0L);
    QCOMPARE(SealDo::GetGMSealImgData(writeFixture(m_dir, QStringLiteral("junk.esl"), "junk"), nullptr, &count), 0L);
    QCOMPARE(count, 12345L);
}

void TestSealReading::digestFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("selector");
    QTest::addColumn<QByteArray>("digest");
    // Failures come back in place of a digest. The text contains a space, which is not a Base64
    // character, so it cannot be mistaken for one. An empty file counts as a failure too.
    const QByteArray err("DigestFile err");
    QTest::newRow("empty path") << QString() << QByteArray() << 0 << err;
    QTest::newRow("missing file") << QStringLiteral("missing") << QByteArray() << 0 << err;
    QTest::newRow("empty file") << QStringLiteral("empty") << QByteArray() << 0 << err;
    QTest::newRow("unknown selector") << QStringLiteral("abc") << QByteArray("abc") << 7 << err;
    QTest::newRow("SM3 of abc") << QStringLiteral("abc") << QByteArray("abc") << 0
                                << QByteArray::fromHex("66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0")
                                       .toBase64();
    QTest::newRow("SHA-256 of abc")
        << QStringLiteral("abc") << QByteArray("abc") << 3
        << QCryptographicHash::hash("abc", QCryptographicHash::Sha256).toBase64();
    QTest::newRow("MD5 of abc") << QStringLiteral("abc") << QByteArray("abc") << 1
                                << QCryptographicHash::hash("abc", QCryptographicHash::Md5).toBase64();
}

void TestSealReading::digestFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, selector);
    QFETCH(QByteArray, digest);
    QString path;
    if (!name.isEmpty()) {
        path = m_dir.filePath(name);
        QFile file(path);
        if (name != QLatin1String("missing")) {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
    }
    QCOMPARE(SealDo::DigestFile(path, selector), digest);

    const QString oneByte = writeFixture(m_dir, QStringLiteral("one"), "x");
    const QByteArray sm3 = SealDo::DigestFile(oneByte, 0);
    // An SM3 digest has 32 bytes: ten groups of three and two bytes left over, so eleven groups of
    // four characters, 44 in all, with one = at the end.
    QCOMPARE(sm3.size(), 44);
    QVERIFY(sm3.endsWith('='));
}

void TestSealReading::fileHelpers()
{
    const QByteArray path = QFile::encodeName(m_dir.filePath(QString::fromUtf8("文件.bin")));
    const QByteArray data("\x00\x01 data", 7);
    QVERIFY(SealDo::Save2File(path.constData(), reinterpret_cast<const unsigned char *>(data.constData()),
                              static_cast<unsigned long>(data.size())));
    unsigned char *read = nullptr;
    unsigned long length = 0;
    QVERIFY(SealDo::File2Buff(path.constData(), &read, &length));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(read), int(length)), data);
    // One zero byte follows the data and is not counted in length. The buffer belongs to the
    // caller, who releases it with free.
    QCOMPARE(read[length], uchar(0));
    free(read);

    const QByteArray missing = QFile::encodeName(m_dir.filePath(QStringLiteral("no/such/file")));
    QVERIFY(!SealDo::File2Buff(missing.constData(), &read, &length));
    QVERIFY(!SealDo::Save2File(missing.constData(), read, 0));
    QVERIFY(!SealDo::Save2File(QFile::encodeName(m_dir.path()).constData(), read, 0));

    // A write cut short leaves no partial file that could pass for a complete one.
    const QByteArray big(64 * 1024, 'x');
    // The path still held seven bytes from the first save. A failed save removes the file, so the
    // old content is lost too.
    QVERIFY(!saveWithFileSizeLimit(path, big, 1024));
    QVERIFY(!QFile::exists(QFile::decodeName(path)));
}

void TestSealReading::picturePaths()
{
    QSet<QString> paths;
    // The calls follow each other closely, so names taken from the clock alone could repeat; the
    // set drops duplicates and would then hold fewer than 1000. CreateTempPath also creates the
    // file, which reserves the name.
    for (int i = 0; i < 1000; ++i) {
        const QString path = SealDo::CreateTempPath();
        QVERIFY(WorkRoot::contains(path));
        QVERIFY(QFileInfo(path).isFile());
        paths.insert(path);
    }
    QCOMPARE(paths.size(), 1000);
    QCOMPARE(QFileInfo(*paths.begin()).dir().dirName(), QStringLiteral("Pic"));
}

void TestSealReading::localTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("2020 at UTC+8") << QStringLiteral("2020-01-01 08:00:00") << qint64(1577836800);
    QTest::newRow("end of 2049") << QStringLiteral("2050-01-01 07:59:59") << qint64(2524607999);
    // -1 is also what mktime returns on failure, so this second must not be taken for an error.
    QTest::newRow("before 1970") << QStringLiteral("1970-01-01 07:59:59") << qint64(-1);
}

void TestSealReading::localTimes()
{
    QFETCH(QString, text);
    QFETCH(qint64, seconds);
    QCOMPARE(qint64(StringToDatetime(text)), seconds);
    QCOMPARE(unixTime2Str(time_t(seconds)), text);
    // Fields that are missing or out of any range stay defined.
    StringToDatetime(QStringLiteral("99999999999-1"));
    StringToDatetime(QStringLiteral("-2147483648-1-1 0:0:0"));
}

void TestSealReading::grayPicture()
{
    // The expected grays follow qGray, (11 * r + 16 * g + 5 * b) / 32 rounded down: 2805 / 32
    // gives 87 for pure red and 580 / 32 gives 18 for the second pixel. Alpha is unchanged.
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(255, 0, 0, 128));
    picture.setPixel(1, 0, qRgba(10, 20, 30, 255));
    SealDo::ChangGray(picture);
    QCOMPARE(picture.pixel(0, 0), qRgba(87, 87, 87, 128));
    QCOMPARE(picture.pixel(1, 0), qRgba(18, 18, 18, 255));

    // In an indexed image the pixels are palette numbers, so the gray has to be worked out from
    // the color behind them: pure blue gives 1275 / 32, rounded down to 39.
    QImage indexed(1, 1, QImage::Format_Indexed8);
    indexed.setColorCount(1);
    indexed.setColor(0, qRgb(0, 0, 255));
    indexed.fill(0);
    SealDo::ChangGray(indexed);
    QCOMPARE(indexed.pixel(0, 0), qRgb(39, 39, 39));
}

QTEST_GUILESS_MAIN(TestSealReading)
#include "tst_sealreading.moc"

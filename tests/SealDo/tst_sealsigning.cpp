/*
 * Signs temporary signature folders with SealDo and checks the outcome through SealDo, the decoded
 * structure and the openssl tool. The sign helper runs the whole path: create the records, set
 * seal file, signer file and PIN, call SignDatas, release the records. SignDatas puts a copy of
 * the seal beside the value, fills the CT_SealData record and writes SignedValue.dat; a failed
 * signing is expected to leave no value. Logon reports a refused PIN in a modal message box, so a
 * MessageBoxWatch has to exist before such a call.
 */
#include "CT_SealData.h"
#include "CryptoFixtures.h"
#include "SealCodec.h"
#include "SealDo.h"
#include "TestSealSigner.h"
#include "TestSignedValue.h"
#include "WorkRoot.h"

#include "SESSignature.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImageReader>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

namespace {

const QByteArray kPin("123456");

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray octets(const OCTET_STRING_t &value)
{
    return QByteArray(reinterpret_cast<const char *>(value.buf), value.size);
}

QByteArray bitBytes(const BIT_STRING_t &value)
{
    return QByteArray(reinterpret_cast<const char *>(value.buf), value.size);
}

// Content starts at offset + header and runs for length bytes: with offset 4, header 2 and length
// 10 it covers bytes 6 to 15.
struct Asn1Line
{
    int offset;
    int depth;
    int header;
    int length;
    QString type;
};

// The lines of "openssl asn1parse": where each element starts, its depth, header and content size.
QVector<Asn1Line> asn1Parse(const QString &path, QByteArray *output)
{
    QVector<Asn1Line> lines;
    if (OpensslTool::run({"asn1parse", "-inform", "DER", "-in", path}, output) != 0)
        return lines;
    // A line such as "4:d=1 hl=2 l= 1 prim: INTEGER :01" gives 4, 1, 2, 1 and the type followed by
    // its printed value. A type without a printed value is later compared as a whole, so its
    // padding has to be trimmed.
    const QRegularExpression pattern(QStringLiteral("^\\s*(\\d+):d=(\\d+)\\s+hl=(\\d+)\\s+l=\\s*(\\d+)\\s+\\w+:\\s*(.*)$"));
    for (const QByteArray &line : output->split('\n')) {
        const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(line));
        if (m.hasMatch())
            lines.append({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                          m.captured(5).trimmed()});
    }
    return lines;
}

// Answers every modal message box that comes up while it lives, noting its title and text.
class MessageBoxWatch : public QObject
{
public:
    // A modal box runs its own event loop inside the tested call, so a timer can still reach it
    // there. Connecting by member pointer works although this class has no Q_OBJECT.
    MessageBoxWatch()
    {
        connect(&m_timer, &QTimer::timeout, this, &MessageBoxWatch::closeBox);
        m_timer.start(10);
    }
    QStringList seen;

private:
    void closeBox()
    {
        QMessageBox *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Noted before the click, since the click ends the box and lets the tested call go on.
        seen << box->windowTitle() + QLatin1Char('|') + box->text() + QLatin1Char('|')
                + box->buttons().value(0)->text();
        box->button(QMessageBox::Ok)->click();
    }

    QTimer m_timer;
};

const QString kPinRefused = QStringLiteral("错误提示|证书PIN码错误！|OK");

} // namespace

class TestSealSigning : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void signsFolder();
    void opensslReadsValue();
    void pkcs12ByContent_data();
    void pkcs12ByContent();
    void wrongPin();
    void emptyPin();
    void existingSealKept();
    void failures_data();
    void failures();
    void certificateFileKeyNotPublished();
    void genuineCertificateFileAsIs();
    void logon_data();
    void logon();

private:
    long sign(SealDo &seal, const QString &certFile, const QByteArray &pin, CT_SealData *record);
    QString valuePath() const;
    QString folderFile(const QString &name) const;

    QTemporaryDir m_dir;
    TestSealSigner m_signer;
    QString m_pfx;
    QString m_seal;
    QString m_folder;
    int m_folders = 0;
};

void TestSealSigning::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_signer = TestSealSigner::make();
    QVERIFY(!m_signer.signer.isNull());
    m_pfx = writeFixture(m_dir, QStringLiteral("signer.pfx"), m_signer.pkcs12(kPin));
    m_seal = writeFixture(m_dir, QStringLiteral("user.esl"), TestSeal::der());
    QVERIFY(!m_pfx.isEmpty() && !m_seal.isEmpty());
}

// Each test signs into a fresh signature folder that holds only its "Signature.xml".
void TestSealSigning::init()
{
    // init runs before each test function and each data row, so the counter gives Sign_0, Sign_1
    // and so on, and no seal or value from an earlier signing is found.
    m_folder = m_dir.filePath(QStringLiteral("Doc_0/Signs/Sign_%1").arg(m_folders++));
    QVERIFY(QDir().mkpath(m_folder));
    QVERIFY(writeFixture(folderFile(QStringLiteral("Signature.xml")), TestSignedValueParts::defaultSignatureXml()));
}

QString TestSealSigning::folderFile(const QString &name) const
{
    return m_folder + QLatin1Char('/') + name;
}

QString TestSealSigning::valuePath() const
{
    return folderFile(QStringLiteral("SignedValue.dat"));
}

// The result is kept while UnInitSealParams runs, so the records are released after a failure too.
// InitSealParams has to come before SignDatas, which returns 3 without records.
long TestSealSigning::sign(SealDo &seal, const QString &certFile, const QByteArray &pin, CT_SealData *record)
{
    seal.InitSealParams();
    seal.setSealPathFile(m_seal);
    seal.setSignCertPathFile(certFile);
    seal.setPin(QString::fromUtf8(pin));
    const long result = seal.SignDatas(valuePath(), record);
    seal.UnInitSealParams();
    return result;
}

void TestSealSigning::signsFolder()
{
    // The value stores whole seconds: signing at 12:00:05.7 is stored as 12:00:05, which would lie
    // before a start taken at 12:00:05.6. The extra second on each side allows for that.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    CT_SealData record = TestSealSigner::blankRecord();
    SealDo seal;
    QCOMPARE(sign(seal, m_pfx, kPin, &record), 0L);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    QCOMPARE(fileBytes(folderFile(QStringLiteral("Seal.esl"))), fileBytes(m_seal));
    QCOMPARE(record.sealName, QString::fromUtf8("测试专用章"));
    QCOMPARE(record.sealMaker, QStringLiteral("Fennick Test CA"));
    QCOMPARE(record.picWidth, 40);
    QVERIFY(WorkRoot::contains(record.picPath));
    QCOMPARE(QImageReader(record.picPath).size(), QSize(160, 160));
    QVERIFY(!record.makeDate.isEmpty());
    QCOMPARE(record.sealCert, TestSeal::maker().certificate().der().toBase64());
    // The signer comes first and the root after it, as PEM texts joined together; record and value
    // carry the same bytes.
    const QByteArray chain = m_signer.signer.certificate().pem() + m_signer.root.certificate().pem();
    QCOMPARE(QByteArray::fromBase64(record.signCert), chain);

    const QByteArray der = fileBytes(valuePath());
    SESSignature *value = SealCodec::decodeSignature(reinterpret_cast<const unsigned char *>(der.constData()),
                                                     size_t(der.size()));
    QVERIFY(value);
    long version = 0;
    QCOMPARE(asn_INTEGER2long(&value->toSign.version, &version), 0);
    QCOMPARE(version, 1L);
    const QDateTime signedAt = QDateTime::fromString(QString::fromLatin1(bitBytes(value->toSign.timeInfo)),
                                                     QStringLiteral("yyyy-MM-dd:hh:mm:ss"));
    QVERIFY2(signedAt >= before && signedAt <= after, bitBytes(value->toSign.timeInfo).constData());
    // The value holds the digest as raw bytes, while DigestFile returns Base64, so that side is
    // decoded. Selector 0 is SM3.
    QCOMPARE(bitBytes(value->toSign.dataHash),
             QByteArray::fromBase64(SealDo::DigestFile(folderFile(QStringLiteral("Signature.xml")), 0)));
    QCOMPARE(octets(value->toSign.propertyInfo), QByteArray("SignedValue.dat"));
    QCOMPARE(octets(value->toSign.cert), chain);
    // The BIT STRING holds Base64 text, not the signature's own bytes, so a reader has to decode
    // it before verifying.
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9+/]+=*$"))
                .match(QString::fromLatin1(bitBytes(value->signature)))
                .hasMatch());
    SealCodec::freeSignature(value);

    // Reading verifies as well, so 0 means that file hash, signature and certificate fit together.
    CT_SealData read = TestSealSigner::blankRecord();
    QCOMPARE(SealDo::GetSignDataWFilePath(valuePath(), &read), 0L);
    QCOMPARE(read.signCert, record.signCert);
    QCOMPARE(read.validTo, record.validTo);
}

void TestSealSigning::opensslReadsValue()
{
    CT_SealData record = TestSealSigner::blankRecord();
    SealDo seal;
    QCOMPARE(sign(seal, m_pfx, kPin, &record), 0L);
    QByteArray output;
    const QVector<Asn1Line> lines = asn1Parse(valuePath(), &output);
    QVERIFY2(!lines.isEmpty(), output.constData());
    QVERIFY2(output.contains(":SM2-with-SM3") || output.contains(":1.2.156.10197.1.501"), output.constData());
    QVERIFY(output.contains(":SignedValue.dat"));

    const QByteArray der = fileBytes(valuePath());
    QByteArray toSign;
    QByteArray signature;
    int bitStrings = 0;
    for (const Asn1Line &line : lines) {
        // The first element one level down is the signed part. Its tag and length are signed too,
        // so the header is included.
        if (line.depth == 1 && toSign.isEmpty())
            toSign = der.mid(line.offset, line.header + line.length);
        if (line.type != QLatin1String("BIT STRING"))
            continue;
        ++bitStrings;
        // The first content byte of a BIT STRING counts the unused bits. It is 0 for whole bytes
        // and is not part of the data, so the signature starts one byte later and is one byte
        // shorter: a content length of 97 gives 96 characters.
        QCOMPARE(der.at(line.offset + line.header), '\0');
        if (line.depth == 1)
            signature = der.mid(line.offset + line.header + 1, line.length - 1);
    }
    // asn1parse does not open OCTET STRINGs by itself, so bit strings inside the certificates are
    // not counted.
    QCOMPARE(bitStrings, 4);

    const QString sigPath = writeFixture(m_dir, QStringLiteral("value.sig"), QByteArray::fromBase64(signature));
    const QString keyPath = writeFixture(m_dir, QStringLiteral("signer-public.pem"), m_signer.signer.key().publicKeyPem());
    // With -rawin the tool hashes the input itself. The distinguishing ID goes into the SM2 hash
    // ahead of the message, so it has to be the one used for signing; with another one a correct
    // signature would not verify.
    const QStringList verify{"pkeyutl", "-verify", "-pubin", "-inkey", keyPath, "-rawin", "-digest", "sm3",
                             "-pkeyopt", "distid:1234567812345678", "-sigfile", sigPath};
    QCOMPARE(OpensslTool::run(verify, &output, toSign), 0);
    QVERIFY2(output.contains("Signature Verified Successfully"), output.constData());
}

void TestSealSigning::pkcs12ByContent_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("upper-case extension") << QStringLiteral("SIGNER.PFX");
    QTest::newRow("p12") << QStringLiteral("signer.p12");
    QTest::newRow("no extension") << QStringLiteral("signer");
}

// The same PKCS#12 bytes are stored under different names. The kind of file is recognized by its
// content, so the PIN is checked even without a .pfx extension.
void TestSealSigning::pkcs12ByContent()
{
    QFETCH(QString, name);
    const QString path = writeFixture(m_dir, name, fileBytes(m_pfx));
    CT_SealData record = TestSealSigner::blankRecord();
    SealDo seal;
    QCOMPARE(sign(seal, path, kPin, &record), 0L);
    // The certificates, never the PKCS#12 with its key.
    QCOMPARE(QByteArray::fromBase64(record.signCert), m_signer.signer.certificate().pem() + m_signer.root.certificate().pem());
    // Sixty-four bytes from offset 100 stand for the whole PKCS#12; finding them would mean that
    // the key container had been published.
    QVERIFY(!fileBytes(valuePath()).contains(fileBytes(m_pfx).mid(100, 64)));

    MessageBoxWatch watch;
    seal.setSignCertPathFile(path);
    QCOMPARE(seal.Logon(QStringLiteral("654321")), -5L);
    QCOMPARE(watch.seen, QStringList{kPinRefused});
}

void TestSealSigning::wrongPin()
{
    CT_SealData record = TestSealSigner::blankRecord();
    SealDo seal;
    // SignDatas gives 5 for a wrong PIN where Logon gives -5. It reports by its result and shows
    // no box, so no watch is needed, and the seal copy is gone afterwards.
    QCOMPARE(sign(seal, m_pfx, "654321", &record), 5L);
    QVERIFY(!QFile::exists(valuePath()));
    QVERIFY(!QFile::exists(folderFile(QStringLiteral("Seal.esl"))));
    QVERIFY(record.signCert.isEmpty());
}

void TestSealSigning::emptyPin()
{
    CT_SealData record = TestSealSigner::blankRecord();
    SealDo seal;
    // An empty PIN has its own result, -4, and the seal details are in the record by then.
    QCOMPARE(sign(seal, m_pfx, QByteArray(), &record), -4L);
    QVERIFY(!QFile::exists(valuePath()));
    QCOMPARE(record.sealName, QString::fromUtf8("测试专用章"));
    // These tests do not set a time zone, so the expected text is computed from the Unix time of
    // 2020-01-01 00:00 UTC instead of being written out.
    QCOMPARE(record.makeDate, unixTime2Str(1577836800));
    QCOMPARE(QImageReader(record.picPath).size(), QSize(160, 160));
}

void TestSealSigning::existingSealKept()
{
    TestSealParts other;
    other.name = "Existing seal";
    const QByteArray existing = TestSeal::der(other);
    // A seal already in the folder is used instead of the one given to setSealPathFile, and it is
    // not overwritten. Cleaning up after a failure removes a copy made by that signing, as in
    // wrongPin, but not this one.
    QVERIFY(writeFixture(folderFile(QStringLiteral("Seal.esl")), existing));
    CT_SealData record = TestSealSigner::blankRecord();
    SealDo seal;
    QCOMPARE(sign(seal, m_pfx, kPin, &record), 0L);
    QCOMPARE(record.sealName, QStringLiteral("Existing seal"));
    QCOMPARE(fileBytes(folderFile(QStringLiteral("Seal.esl"))), existing);

    // A failed signing leaves a seal that was there before.
    QVERIFY(QFile::remove(valuePath()));
    QCOMPARE(sign(seal, m_pfx, "654321", &record), 5L);
    QCOMPARE(fileBytes(folderFile(QStringLiteral("Seal.esl"))), existing);
}

void TestSealSigning::failures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<long>("result");
    QTest::newRow("no Signature.xml") << QStringLiteral("no xml") << -2L;
    QTest::newRow("seal file missing") << QStringLiteral("no seal") << -2L;
    QTest::newRow("seal file is no seal") << QStringLiteral("bad seal") << -1L;
    QTest::newRow("signer file missing") << QStringLiteral("no signer") << -2L;
    QTest::newRow("value cannot be written") << QStringLiteral("unwritable") << -2L;
    QTest::newRow("no records") << QStringLiteral("no init") << 3L;
}

void TestSealSigning::failures()
{
    QFETCH(QString, failure);
    QFETCH(long, result);
    SealDo seal;
    seal.setSealPathFile(m_seal);
    seal.setSignCertPathFile(m_pfx);
    seal.setPin(QString::fromLatin1(kPin));
    if (failure != QLatin1String("no init"))
        seal.InitSealParams();
    if (failure == QLatin1String("no xml"))
        QVERIFY(QFile::remove(folderFile(QStringLiteral("Signature.xml"))));
    else if (failure == QLatin1String("no seal"))
        seal.setSealPathFile(m_dir.filePath(QStringLiteral("missing.esl")));
    else if (failure == QLatin1String("bad seal"))
        seal.setSealPathFile(writeFixture(m_dir, QStringLiteral("bad.esl"), "no seal"));
    else if (failure == QLatin1String("no signer"))
        seal.setSignCertPathFile(m_dir.filePath(QStringLiteral("missing.pfx")));
    else if (failure == QLatin1String("unwritable"))
        QVERIFY(QDir().mkpath(valuePath()));

    CT_SealData record = TestSealSigner::blankRecord();
    QCOMPARE(seal.SignDatas(valuePath(), &record), result);
    // isFile and not exists, because the row for an unwritable value puts a folder at this path so
    // that opening it for writing fails.
    QCOMPARE(QFileInfo(valuePath()).isFile(), false);
    QVERIFY(!QFile::exists(folderFile(QStringLiteral("Seal.esl"))));
    QVERIFY(record.signCert.isEmpty());
}

// A certificate file that also holds the key: the key signs, but only the certificate is published.
void TestSealSigning::certificateFileKeyNotPublished()
{
    // The key is encrypted with the PIN, so signing needs the right one to open it. Logon does not
    // test the PIN against this PEM file and accepts a text that would not open the key.
    const QByteArray combined = m_signer.signer.certificate().pem() + m_signer.signer.key().privateKeyPem(kPin);
    const QString path = writeFixture(m_dir, QStringLiteral("combined.pem"), combined);
    MessageBoxWatch watch;
    SealDo logon;
    logon.setSignCertPathFile(path);
    QCOMPARE(logon.Logon(QStringLiteral("anything")), 0L);

    CT_SealData record = TestSealSigner::blankRecord();
    SealDo seal;
    QCOMPARE(sign(seal, path, kPin, &record), 0L);
    QCOMPARE(QByteArray::fromBase64(record.signCert), m_signer.signer.certificate().pem());
    QVERIFY(!fileBytes(valuePath()).contains("PRIVATE KEY"));
    QVERIFY(watch.seen.isEmpty());
}

void TestSealSigning::genuineCertificateFileAsIs()
{
    // The certificate goes into the value byte for byte as the file holds it, here DER and not
    // PEM.
    const QByteArray der = m_signer.signer.certificate().der();
    const QString path = writeFixture(m_dir, QStringLiteral("signer.cer"), der);
    SealDo seal;
    seal.InitSealParams();
    seal.setSignCertPathFile(path);
    // The single steps for storing a value, with no key involved: the signed part is set, the
    // signature text is taken as given, and EncodederSignature writes both.
    QCOMPARE(seal.setTBSSign(1, valuePath(), QStringLiteral("SignedValue.dat")), 0L);
    QCOMPARE(seal.setSESSignatureData(QStringLiteral("c2lnbmF0dXJl")), 0L);
    QCOMPARE(seal.EncodederSignature(valuePath()), 0L);
    // No key in the file: signing itself fails and writes nothing.
    seal.setPin(QString::fromLatin1(kPin));
    QCOMPARE(seal.EncodederTBSignData(), 5L);
    seal.UnInitSealParams();

    // Read after the failed EncodederTBSignData, so the unchanged signature text also shows that
    // the earlier file was not replaced.
    const QByteArray value = fileBytes(valuePath());
    SESSignature *decoded = SealCodec::decodeSignature(reinterpret_cast<const unsigned char *>(value.constData()),
                                                       size_t(value.size()));
    QVERIFY(decoded);
    QCOMPARE(octets(decoded->toSign.cert), der);
    QCOMPARE(bitBytes(decoded->signature), QByteArray("c2lnbmF0dXJl"));
    SealCodec::freeSignature(decoded);
}

void TestSealSigning::logon_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<long>("result");
    QTest::addColumn<bool>("box");
    QTest::newRow("right PIN") << QStringLiteral("signer.pfx") << QString::fromLatin1(kPin) << 0L << false;
    QTest::newRow("wrong PIN") << QStringLiteral("signer.pfx") << QStringLiteral("654321") << -5L << true;
    QTest::newRow("empty PIN") << QStringLiteral("signer.pfx") << QString() << -5L << true;
    // A file that cannot be read is reported like a wrong PIN, with -5 and the same box. A
    // readable file that is no PKCS#12 passes instead, since there is nothing in it to test the
    // PIN against.
    QTest::newRow("missing file") << QStringLiteral("missing.pfx") << QString::fromLatin1(kPin) << -5L << true;
    QTest::newRow("readable file that is no PKCS#12") << QStringLiteral("user.esl") << QStringLiteral("x") << 0L << false;
}

void TestSealSigning::logon()
{
    QFETCH(QString, file);
    QFETCH(QString, pin);
    QFETCH(long, result);
    QFETCH(bool, box);
    MessageBoxWatch watch;
    SealDo seal;
    seal.setSealPathFile(m_seal);
    seal.setSignCertPathFile(m_dir.filePath(file));
    QCOMPARE(seal.Logon(pin), result);
    // The lists are compared whole, so a second box or an unexpected one fails the row.
    QCOMPARE(watch.seen, box ? QStringList{kPinRefused} : QStringList());
}

// Message boxes need a QApplication, which the guiless main function would not create.
QTEST_MAIN(TestSealSigning)
#include "tst_sealsigning.moc"

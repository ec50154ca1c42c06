/*
 * Builds signature values and seals that differ from a good one in a single respect, and compares
 * what the seal engine reports with the text expected for that defect. The reading tests write a
 * value to a temporary folder and read it back, while the refusal tests ask the engine about a
 * certificate file and a seal file before anything is signed. One further test lets the engine
 * make, sign and read a seal by itself. The data functions build rows from the identities stored
 * by initTestCase, so that step has to succeed first.
 */
#include "CT_SealData.h"
#include "CryptoFixtures.h"
#include "SealChecks.h"
#include "SealCodec.h"
#include "SealDo.h"
#include "TestAsn.h"
#include "TestSealSigner.h"
#include "TestSignedValue.h"
#include "WorkRoot.h"

#include "SESeal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// QFETCH and addColumn carry values in a QVariant, which needs the struct registered as a
// metatype.
Q_DECLARE_METATYPE(TestSealParts)

// The checks of the seal inside a signature value: its validity at the signing time, the
// certificates it is bound to, and its maker's signature.
namespace {
const QByteArray kPin = "123456";

// Inverts the lowest bit of one byte, so 0x30 becomes 0x31 and the length stays the same. The
// array is taken by value, which leaves the caller's copy intact; the index must lie inside it.
QByteArray flipped(QByteArray bytes, int at)
{
    bytes[at] = char(bytes[at] ^ 0x01);
    return bytes;
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}

class TestSealChecks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sealInSignature_data();
    void sealInSignature();
    void engineMadeSeal();
    void signingRefusal_data();
    void signingRefusal();

private:
    QString signedValue(const QString &name, const TestSignedValueParts &parts);

    // Qt deletes this folder together with the test object, so files written under it need no
    // cleanup of their own.
    QTemporaryDir m_dir;
    TestSealSigner m_signer;
    // Issued by the same root as the signer, so rows that use it differ in identity and not in
    // issuer.
    TestIdentity m_other;
};

void TestSealChecks::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_signer = TestSealSigner::make();
    m_other = m_signer.root.issue(TestKey::generate(KeyType::Sm2), CertificateProfile::endEntity("Other Signer"));
    QVERIFY(!m_signer.signer.isNull() && !m_other.isNull());
}

// The name becomes the folder's name, so data tags passed here must be usable as file names.
// Callers take an empty path as failure.
QString TestSealChecks::signedValue(const QString &name, const TestSignedValueParts &parts)
{
    return TestSignedValue::writeFolder(m_dir.filePath(name), parts);
}

void TestSealChecks::sealInSignature_data()
{
    QTest::addColumn<TestSealParts>("seal");
    QTest::addColumn<QString>("problem");
    const TestSealParts plain;
    QTest::newRow("empty certificate list") << plain << QString();

    TestSealParts expired = plain;
    // UTC time text is year, month, day, hour, minute, second, so this validity ends on 1 January
    // 2021. The row below starts it on 1 December 2049 instead, and both expect the same text.
    expired.validEnd = "210101000000Z";
    QTest::newRow("expired at signing time") << expired << SealChecks::outsideValidityText();
    TestSealParts early = plain;
    early.validStart = "491201000000Z";
    QTest::newRow("not yet valid at signing time") << early << SealChecks::outsideValidityText();

    TestSealParts others = plain;
    others.certlist = {m_other.certificate().der()};
    QTest::newRow("signer not in the list") << others << SealChecks::signerNotListedText();
    TestSealParts naming = plain;
    // The signer stands second, so a check that looked at just the first entry would fail this
    // row.
    naming.certlist = {m_other.certificate().der(), m_signer.signer.certificate().der()};
    QTest::newRow("list naming the signer") << naming << QString();
    TestSealParts namingPem = plain;
    // The list may hold a certificate as PEM text as well as DER bytes, and both must match the
    // signer.
    namingPem.certlist = {m_signer.signer.certificate().pem()};
    QTest::newRow("list naming the signer in PEM") << namingPem << QString();

    TestSealParts badSignature = plain;
    // The signature is first made properly over the same seal fields and then damaged, so the
    // flipped bit is the sole defect.
    badSignature.makerSignature = flipped(TestSeal::makerSignature(plain), 10);
    QTest::newRow("maker signature with one byte flipped") << badSignature << SealChecks::makerSignatureText();
    TestSealParts otherMaker = plain;
    otherMaker.makerCert = m_other.certificate().der();
    QTest::newRow("maker certificate not matching") << otherMaker << SealChecks::makerSignatureText();
    TestSealParts noMaker = plain;
    // Bytes that are no certificate must end in the same reported problem as a certificate that
    // does not match.
    noMaker.makerCert = "seal maker certificate";
    QTest::newRow("maker certificate unreadable") << noMaker << SealChecks::makerSignatureText();
}

void TestSealChecks::sealInSignature()
{
    QFETCH(TestSealParts, seal);
    QFETCH(QString, problem);
    TestSignedValueParts parts;
    parts.signer = m_signer.signer;
    parts.seal = seal;
    const QString path = signedValue(QString::fromLatin1(QTest::currentDataTag()), parts);
    QVERIFY(!path.isEmpty());
    CT_SealData record = TestSealSigner::blankRecord();
    // A defect in the seal does not make the read fail: the result is 0 in every row, and the
    // defect shows up in the record's problem text, which is empty for a good seal.
    QCOMPARE(SealDo::GetSignDataWFilePath(path, &record), 0L);
    QCOMPARE(record.problem, problem);
    QVERIFY(record.signedAt > 0);
    QFile::remove(record.picPath);
}

// A seal written by the engine's seal making (empty certificate list), signed by the engine, and
// read back: valid.
void TestSealChecks::engineMadeSeal()
{
    const QString sealPath = m_dir.filePath(QStringLiteral("engine.esl"));
    // The maker signs the encoded seal information, which can be taken from a seal only once one
    // has been written. So this runs twice: first with a placeholder, then with the signature over
    // the information decoded from the first result. The other parameters, dates included, are
    // fixed because a difference between the runs would leave the signature covering other bytes.
    const auto make = [&](const QByteArray &signData) {
        SealDo seal;
        seal.InitSealParams();
        seal.setHeaderParam(QStringLiteral("ES"), 1, QStringLiteral("Fennick Maker"));
        seal.setSealInfo(QStringLiteral("11010800000002"));
        seal.setPropertyParam(3, QString::fromUtf8("合同专用章"), QStringLiteral("2020-01-01 00:00:00"),
                              QStringLiteral("2020-01-01 00:00:00"), QStringLiteral("2049-01-01 00:00:00"));
        seal.setPicParam(QStringLiteral("png"), 30, 40, QString::fromLatin1(TestSeal::png().toBase64()));
        seal.setSignInfo(QString::fromLatin1(TestSeal::maker().certificate().der().toBase64()),
                         QString::fromLatin1(signData.toBase64()));
        return seal.EncodederSESeal(sealPath);
    };
    QCOMPARE(make("placeholder"), 0L);
    const QByteArray first = readAll(sealPath);
    SESeal *decoded = SealCodec::decodeSeal(reinterpret_cast<const unsigned char *>(first.constData()), first.size());
    QVERIFY(decoded);
    // These encoded bytes are a separate copy, so the decoded seal can be released before they are
    // signed.
    const QByteArray info = TestAsn::der(asn_DEF_SESSealInfo, &decoded->esealInfo);
    SealCodec::freeSeal(decoded);
    QCOMPARE(make(TestSeal::sm2Sign(TestSeal::maker().key(), info)), 0L);

    const QString folder = m_dir.filePath(QStringLiteral("engine"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFixture(folder + "/Signature.xml", TestSignedValueParts::defaultSignatureXml()));
    const QString pfx = m_dir.filePath(QStringLiteral("signer.pfx"));
    QVERIFY(writeFixture(pfx, m_signer.pkcs12(kPin)));
    CT_SealData made = TestSealSigner::blankRecord();
    SealDo signer;
    signer.InitSealParams();
    signer.setSealPathFile(sealPath);
    signer.setSignCertPathFile(pfx);
    signer.setPin(QString::fromLatin1(kPin));
    QCOMPARE(signer.SignDatas(folder + "/SignedValue.dat", &made), 0L);
    signer.UnInitSealParams();
    QFile::remove(made.picPath);

    // A fresh record keeps values filled in while signing from passing for values that were read.
    CT_SealData record = TestSealSigner::blankRecord();
    QCOMPARE(SealDo::GetSignDataWFilePath(folder + "/SignedValue.dat", &record), 0L);
    QCOMPARE(record.problem, QString());
    QFile::remove(record.picPath);
}

void TestSealChecks::signingRefusal_data()
{
    QTest::addColumn<QDateTime>("signerEnd");
    QTest::addColumn<TestSealParts>("seal");
    QTest::addColumn<QString>("refusal");
    // Signing is judged against the current time, so certificate ends are set relative to now; a
    // fixed date would one day turn the good rows into expired ones.
    const QDateTime valid = QDateTime::currentDateTimeUtc().addDays(30);
    const TestSealParts plain;
    QTest::newRow("all valid") << valid << plain << QString();
    QTest::newRow("signer certificate expired") << QDateTime::currentDateTimeUtc().addSecs(-3600) << plain
                                                << SealChecks::signerOutsideValidityText();
    TestSealParts expired = plain;
    expired.validEnd = "210101000000Z";
    QTest::newRow("seal expired") << valid << expired << SealChecks::outsideValidityText();
    TestSealParts others = plain;
    others.certlist = {m_other.certificate().der()};
    QTest::newRow("signer not named by the seal") << valid << others << SealChecks::signerNotListedText();
}

void TestSealChecks::signingRefusal()
{
    QFETCH(QDateTime, signerEnd);
    QFETCH(TestSealParts, seal);
    QFETCH(QString, refusal);
    CertificateProfile profile = CertificateProfile::endEntity(QStringLiteral("Refused Signer"));
    // Ten days back is earlier than even the end that lies one hour in the past, so the expired
    // certificate still has a well-formed period.
    profile.notBefore = QDateTime::currentDateTimeUtc().addDays(-10);
    profile.notAfter = signerEnd;
    const TestIdentity signer = m_signer.root.issue(TestKey::generate(KeyType::Sm2), profile);
    QVERIFY(!signer.isNull());
    // The rows share these two file names, and each row overwrites what the previous one wrote.
    const QString pfx = m_dir.filePath(QStringLiteral("refused.pfx"));
    const QString sealPath = m_dir.filePath(QStringLiteral("refused.esl"));
    QVERIFY(writeFixture(pfx, signer.pkcs12(kPin, {m_signer.root.certificate()})));
    QVERIFY(writeFixture(sealPath, TestSeal::der(seal)));
    SealDo engine;
    engine.setSealPathFile(sealPath);
    engine.setSignCertPathFile(pfx);
    engine.setPin(QString::fromLatin1(kPin));
    // An empty text means the engine has no objection to signing.
    QCOMPARE(engine.SigningRefusal(), refusal);
}

QTEST_MAIN(TestSealChecks)
#include "tst_sealchecks.moc"

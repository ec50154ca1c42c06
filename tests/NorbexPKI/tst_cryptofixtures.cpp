#include "CryptoFixtures.h"
#include "common/Ostrel/OpensslPtr.h"
#include "gm_sm2.h"
#include "gm_x509.h"

#include <openssl/x509v3.h>

#include <QtTest>

Q_DECLARE_METATYPE(KeyType)
Q_DECLARE_METATYPE(Pkcs12Algorithms)

namespace {

// The openssl tool's text form of a fixture, an independent reading of what was encoded.
QByteArray textOf(const QStringList &command, const QByteArray &pem)
{
    QByteArray output;
    return OpensslTool::run(command + QStringList { "-noout", "-text" }, &output, pem) == 0 ? output : QByteArray();
}

// An SM2-signed CRL cannot carry the user ID, so its signature is checked over the signed part here.
bool crlSignatureValid(X509_CRL *crl, EVP_PKEY *issuerKey)
{
    unsigned char *tbs = nullptr;
    const int tbsLen = i2d_re_X509_CRL_tbs(crl, &tbs);
    const ASN1_BIT_STRING *signature = nullptr;
    X509_CRL_get0_signature(crl, &signature, nullptr);
    EvpMdCtxPtr ctx(EVP_MD_CTX_new());
    const bool valid = tbsLen > 0 && gm_digest_verify_init(ctx.get(), EVP_sm3(), issuerKey)
        && EVP_DigestVerify(ctx.get(), ASN1_STRING_get0_data(signature), size_t(ASN1_STRING_length(signature)), tbs,
                            size_t(tbsLen))
            == 1;
    OPENSSL_free(tbs);
    return valid;
}

} // namespace

class TestCryptoFixtures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void certificateContent();
    void noUrlsNoExtensions();
    void crls_data();
    void crls();
    void pkcs12Algorithms_data();
    void pkcs12Algorithms();
    void files();

private:
    QTemporaryDir m_dir;
    TestKey m_rsa;
    TestIdentity m_sm2Root;
};

void TestCryptoFixtures::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_rsa = TestKey::generate(KeyType::Rsa);
    m_sm2Root = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("SM2 Root"));
    QVERIFY(!m_rsa.isNull() && !m_sm2Root.isNull());
}

void TestCryptoFixtures::certificateContent()
{
    CertificateProfile profile = CertificateProfile::endEntity(QStringLiteral("测试签章人"));
    profile.organization = QStringLiteral("Fennick");
    profile.serial = 4660;
    profile.notBefore = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    profile.notAfter = QDateTime(QDate(2060, 1, 1), QTime(0, 0), Qt::UTC);
    profile.extendedKeyUsage = QStringLiteral("critical,timeStamping");
    profile.caIssuersUrl = QStringLiteral("http://127.0.0.1:8080/root.cer");
    profile.ocspUrl = QStringLiteral("http://127.0.0.1:8081/ocsp");
    profile.crlUrl = QStringLiteral("http://127.0.0.1:8080/root.crl");
    profile.extensions << qMakePair(QStringLiteral("subjectAltName"), QStringLiteral("email:signer@example.com"));
    const TestIdentity leaf = m_sm2Root.issue(TestKey::generate(KeyType::Sm2), profile);
    QVERIFY(!leaf.isNull());

    const QString text = QString::fromUtf8(textOf({ "x509", "-nameopt", "utf8" }, leaf.certificate().pem()));
    QVERIFY2(text.contains(QStringLiteral("Serial Number: 4660 (0x1234)")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Subject: C=CN, O=Fennick, CN=测试签章人")));
    QVERIFY(text.contains(QStringLiteral("Issuer: C=CN, CN=SM2 Root")));
    QVERIFY(text.contains(QStringLiteral("Not Before: Jan  2 03:04:05 2020 GMT")));
    QVERIFY(text.contains(QStringLiteral("Not After : Jan  1 00:00:00 2060 GMT")));
    QVERIFY(text.contains(QStringLiteral("Signature Algorithm: SM2-with-SM3")));
    QVERIFY(text.contains(QStringLiteral("Digital Signature, Non Repudiation")));
    QVERIFY(text.contains(QStringLiteral("Time Stamping")));
    QVERIFY(text.contains(QStringLiteral("CA Issuers - URI:http://127.0.0.1:8080/root.cer")));
    QVERIFY(text.contains(QStringLiteral("OCSP - URI:http://127.0.0.1:8081/ocsp")));
    QVERIFY(text.contains(QStringLiteral("URI:http://127.0.0.1:8080/root.crl")));
    QVERIFY(text.contains(QStringLiteral("email:signer@example.com")));
    QVERIFY(text.contains(QStringLiteral("CA:FALSE")));
    QCOMPARE(gm_x509_verify(TestCertificate::fromDer(leaf.certificate().der()).x509(), m_sm2Root.key().pkey()), 1);
}

void TestCryptoFixtures::noUrlsNoExtensions()
{
    CertificateProfile profile = CertificateProfile::authority(QStringLiteral("RSA CA"));
    profile.pathLength = 0;
    const TestIdentity ca = TestIdentity::selfSigned(m_rsa, profile);
    const QString text = QString::fromUtf8(textOf({ "x509" }, ca.certificate().pem()));
    QVERIFY2(text.contains(QStringLiteral("CA:TRUE, pathlen:0")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Certificate Sign, CRL Sign")));
    QVERIFY(text.contains(QStringLiteral("sha256WithRSAEncryption")));
    QVERIFY(!text.contains(QStringLiteral("Authority Information Access")));
    QVERIFY(!text.contains(QStringLiteral("CRL Distribution Points")));
    QCOMPARE(X509_verify(ca.certificate().x509(), m_rsa.pkey()), 1);
}

void TestCryptoFixtures::crls_data()
{
    QTest::addColumn<KeyType>("issuerType");
    QTest::newRow("SM2 issuer") << KeyType::Sm2;
    QTest::newRow("RSA issuer") << KeyType::Rsa;
}

void TestCryptoFixtures::crls()
{
    QFETCH(KeyType, issuerType);
    const TestIdentity issuer = issuerType == KeyType::Sm2
        ? m_sm2Root
        : TestIdentity::selfSigned(m_rsa, CertificateProfile::authority("RSA Root"));
    CrlProfile profile;
    profile.number = 7;
    profile.nextUpdate = QDateTime(QDate(2040, 6, 1), QTime(0, 0), Qt::UTC);
    profile.revoked << RevokedCertificate { 4660, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC), CRL_REASON_KEY_COMPROMISE }
                    << RevokedCertificate { 22136, QDateTime::currentDateTimeUtc(), -1 };
    const TestCrl crl = issuer.issueCrl(profile);
    QVERIFY(!crl.isNull());

    const QString text = QString::fromUtf8(textOf({ "crl" }, crl.pem()));
    QVERIFY2(text.contains(QStringLiteral("Serial Number: 1234")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Revocation Date: May  6 07:08:09 2024 GMT")));
    QVERIFY(text.contains(QStringLiteral("Key Compromise")));
    QVERIFY(text.contains(QStringLiteral("Serial Number: 5678")));
    QVERIFY(text.contains(QStringLiteral("Next Update: Jun  1 00:00:00 2040 GMT")));
    std::unique_ptr<ASN1_INTEGER, OpensslFree<ASN1_INTEGER_free>> number(
        static_cast<ASN1_INTEGER *>(X509_CRL_get_ext_d2i(crl.crl(), NID_crl_number, nullptr, nullptr)));
    QVERIFY(number);
    QCOMPARE(ASN1_INTEGER_get(number.get()), 7L);
    QVERIFY(text.contains(QStringLiteral("X509v3 Authority Key Identifier")));
    if (issuerType == KeyType::Sm2)
        QVERIFY(crlSignatureValid(crl.crl(), issuer.key().pkey()));
    else
        QCOMPARE(X509_CRL_verify(crl.crl(), m_rsa.pkey()), 1);
}

void TestCryptoFixtures::pkcs12Algorithms_data()
{
    QTest::addColumn<Pkcs12Algorithms>("algorithms");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("current") << Pkcs12Algorithms::Current << QStringList()
                             << QStringList { "MAC: sha256", "PBES2, PBKDF2, AES-256-CBC" };
    QTest::newRow("legacy") << Pkcs12Algorithms::Legacy << QStringList { "-legacy" }
                            << QStringList { "MAC: sha1", "pbeWithSHA1And40BitRC2-CBC", "pbeWithSHA1And3-KeyTripleDES-CBC" };
}

void TestCryptoFixtures::pkcs12Algorithms()
{
    QFETCH(Pkcs12Algorithms, algorithms);
    QFETCH(QStringList, options);
    QFETCH(QStringList, expected);
    const TestIdentity leaf = m_sm2Root.issue(TestKey::generate(KeyType::Sm2), CertificateProfile::endEntity("Signer"));
    const QString path = m_dir.filePath("fixture.pfx");
    QVERIFY(writeFixture(path, leaf.pkcs12("123456", { m_sm2Root.certificate() }, algorithms)));

    QByteArray output;
    QCOMPARE(OpensslTool::run(QStringList { "pkcs12", "-in", path, "-passin", "pass:123456", "-info", "-noenc" } + options,
                              &output),
             0);
    for (const QString &name : expected)
        QVERIFY2(output.contains(name.toLatin1()), output.constData());
    QCOMPARE(output.count("-----BEGIN CERTIFICATE-----"), 2);
    QCOMPARE(output.count("-----BEGIN PRIVATE KEY-----"), 1);
}

void TestCryptoFixtures::files()
{
    const QString path = m_dir.filePath("root.cer");
    QVERIFY(writeFixture(path, m_sm2Root.certificate().der()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), m_sm2Root.certificate().der());
    QVERIFY(!writeFixture(m_dir.filePath("empty.cer"), QByteArray()));
    QVERIFY(!QFile::exists(m_dir.filePath("empty.cer")));
    QVERIFY(!writeFixture(m_dir.filePath("missing/folder.cer"), m_sm2Root.certificate().der()));
}

QTEST_GUILESS_MAIN(TestCryptoFixtures)
#include "tst_cryptofixtures.moc"

/*
 * Tests how SealDo reads certificates into CertDetailInfo_st records, releases those records,
 * splits chains and checks validity. initTestCase issues a small SM2 hierarchy, serves the issuer
 * certificates from a local HTTP server and writes the trust settings; the tests then share these
 * and change none of them. Records filled by SealDo own text buffers, so a test reads them through
 * textOf and hands them to UndeleteCertDetail afterwards. The two validity functions get similar
 * inputs, which shows where they differ: one needs a trusted root, the other only a complete
 * chain.
 */
#include "CertDetailInfo.h"
#include "CryptoFixtures.h"
#include "SealDo.h"
#include "TestHttpServer.h"
#include "common/TrustSettings.h"

#include <QSettings>
#include <QtTest>

#include <memory>

namespace {

// Reads the buffer up to its terminating zero and copies it, so the result stays valid after the
// record is released. A null buffer gives a null string, which QCOMPARE treats as equal to an
// empty one.
QString textOf(const DataVal_st &entry)
{
    return entry.data ? QString::fromUtf8(entry.data) : QString();
}

// The callback receives nothing but the entry, so its count has to live outside it.
int usedEntries = 0;

void countUsed(DataVal_st &entry)
{
    // Adds one if either member is set: a null pointer with a leftover size still counts as used.
    usedEntries += entry.data || entry.size;
}

// Counts from zero on each call, adding the extKeyUsage array in a loop of its own. The record is
// only read, although the callback takes its entries by non-const reference.
bool hasNoTexts(CertDetailInfo_st &info)
{
    usedEntries = 0;
    CertInfoFunc(info, countUsed);
    for (DataVal_st &usage : info.extKeyUsage)
        countUsed(usage);
    return usedEntries == 0;
}

// Stricter than hasNoTexts, as the numbers must be zero too. Of signAlgName and keyType only the
// first character is looked at.
bool isZero(CertDetailInfo_st &info)
{
    return hasNoTexts(info) && info.version == 0 && info.keyBits == 0 && info.keyUsage == 0 && !info.signAlgName[0]
        && !info.keyType[0];
}

QString base64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

class TestSealCertificates : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void certInfo_data();
    void certInfo();
    void releasedOnce();
    void notBase64();
    void chains_data();
    void chains();
    void validity_data();
    void validity();
    void incompleteChainTriedFourTimes();
    void chainOnly_data();
    void chainOnly();

private:
    TestIdentity issueWithIssuerAt(const TestIdentity &issuer, const CertificateProfile &base, const QByteArray &path);

    QTemporaryDir m_dir;
    TestHttpServer m_server;
    // The root signs the CA, and the CA signs both signer and orphan. The stranger is a second
    // self-signed authority outside that tree.
    TestIdentity m_root;
    TestIdentity m_ca;
    TestIdentity m_signer;
    TestIdentity m_stranger;
    TestIdentity m_orphan;
    QByteArray m_chainPem;
};

// Gives each certificate a fresh key and writes the address of its issuer's certificate into it.
// The address is fixed at signing, so path must match the route set up later; base itself stays
// unchanged.
TestIdentity TestSealCertificates::issueWithIssuerAt(const TestIdentity &issuer, const CertificateProfile &base,
                                                     const QByteArray &path)
{
    CertificateProfile profile = base;
    profile.caIssuersUrl = m_server.url(path);
    return issuer.issue(TestKey::generate(KeyType::Sm2), profile);
}

void TestSealCertificates::initTestCase()
{
    // Proxy settings from the environment could divert the downloads away from the local server.
    for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    QVERIFY(m_dir.isValid());
    QVERIFY(m_server.start());
    m_root = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("Seal Root"));
    m_ca = issueWithIssuerAt(m_root, CertificateProfile::authority("Seal CA"), "/root.cer");
    CertificateProfile signer = CertificateProfile::endEntity("Seal Signer");
    signer.organization = QString::fromUtf8("测试单位");
    signer.extendedKeyUsage = "clientAuth,serverAuth";
    m_signer = issueWithIssuerAt(m_ca, signer, "/ca.cer");
    // No route is set for /missing.cer, so the issuer of this certificate cannot be fetched and
    // its chain stays incomplete.
    m_orphan = issueWithIssuerAt(m_ca, CertificateProfile::endEntity("Orphan"), "/missing.cer");
    m_stranger = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("Stranger"));
    QVERIFY(!m_signer.isNull() && !m_orphan.isNull() && !m_stranger.isNull());
    m_server.route("/root.cer", TestHttpResponse::ok(m_root.certificate().der()));
    m_server.route("/ca.cer", TestHttpResponse::ok(m_ca.certificate().der()));
    // The signer comes first and the root last; the chain tests rely on this order.
    m_chainPem = m_signer.certificate().pem() + m_ca.certificate().pem() + m_root.certificate().pem();

    // Only the root is trusted.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath("settings"));
    QVERIFY(QDir().mkpath(m_dir.filePath("roots")));
    QVERIFY(writeFixture(m_dir.filePath("roots/root.pem"), m_root.certificate().pem()));
    const std::unique_ptr<QSettings> settings = TrustSettings::open();
    settings->setValue(TrustSettings::installedRootsKey, m_dir.filePath("roots"));
    settings->setValue(TrustSettings::userRootsKey, QString());
    // Writes the values out now, so that other QSettings objects can read them.
    settings->sync();
}

void TestSealCertificates::certInfo_data()
{
    QTest::addColumn<bool>("pem");
    QTest::newRow("DER") << false;
    QTest::newRow("PEM, as signed values carry it") << true;
}

void TestSealCertificates::certInfo()
{
    QFETCH(bool, pem);
    const TestCertificate &cert = m_signer.certificate();
    CertDetailInfo_st info = {};
    // The PEM case is Base64 twice: the PEM text is itself encoded once more.
    SealDo::getCertInfo(base64(pem ? cert.pem() : cert.der()), 0, info);
    QCOMPARE(textOf(info.subjectCN), QStringLiteral("Seal Signer"));
    QCOMPARE(textOf(info.subjectO), QString::fromUtf8("测试单位"));
    QCOMPARE(textOf(info.subjectOU), QString());
    // The certificate has no OU, yet the size is 1: an empty text still has room for its
    // terminating zero.
    QCOMPARE(info.subjectOU.size, 1);
    QCOMPARE(textOf(info.issuerCN), QStringLiteral("Seal CA"));
    // 32 digest bytes as two hex digits each, with 31 separators between them: 64 + 31 = 95.
    QCOMPARE(textOf(info.sm3Thumbprint).size(), 95);
    QCOMPARE(QByteArray(info.keyType), QByteArray("SM2"));
    // Two extended key usages: exactly two buffers.
    QCOMPARE(textOf(info.extKeyUsage[0]), QStringLiteral("1.3.6.1.5.5.7.3.1"));
    QCOMPARE(textOf(info.extKeyUsage[1]), QStringLiteral("1.3.6.1.5.5.7.3.2"));
    QVERIFY(!info.extKeyUsage[2].data);
    QVERIFY(info.authorityInfoAccess.data);
    QVERIFY(!info.crlDistPoints.data);
    SealDo::UndeleteCertDetail(info);
    QVERIFY(hasNoTexts(info));
}

void TestSealCertificates::releasedOnce()
{
    CertDetailInfo_st info = {};
    SealDo::getCertInfo(base64(m_root.certificate().der()), 0, info);
    QVERIFY(info.subject.data);
    SealDo::UndeleteCertDetail(info);
    QVERIFY(!info.subject.data);
    QCOMPARE(info.subject.size, 0);
    // A second release must find null pointers and do nothing, rather than free the same buffers
    // again.
    SealDo::UndeleteCertDetail(info);
    QVERIFY(!info.sha1Thumbprint.data);
}

void TestSealCertificates::notBase64()
{
    CertDetailInfo_st info = {};
    SealDo::getCertInfo(QStringLiteral("not Base64!"), 0, info);
    QVERIFY(isZero(info));
    // This text decodes well, so here the failure comes from the certificate parsing and not from
    // the Base64 step.
    SealDo::getCertInfo(base64("no certificate"), 0, info);
    QVERIFY(isZero(info));
    SealDo::UndeleteCertDetail(info);
    QVERIFY(isZero(info));
}

void TestSealCertificates::chains_data()
{
    QTest::addColumn<QByteArray>("chain");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QStringList>("listed");
    const QByteArray der = m_signer.certificate().der() + m_ca.certificate().der() + m_root.certificate().der();
    // Three certificates go in but two names are listed, as the root at the end is left out. That
    // is why the root alone, further down, gives an empty list although it can still be read as
    // the first certificate.
    QTest::newRow("PEM chain") << m_chainPem << m_chainPem.size() << "Seal Signer"
                               << QStringList{"Seal Signer", "Seal CA"};
    QTest::newRow("DER chain") << der << der.size() << "Seal Signer" << QStringList{"Seal Signer", "Seal CA"};
    // A length of -1 means up to the terminating zero, while 0 in the last row means no input at
    // all.
    QTest::newRow("PEM text, zero-terminated") << m_chainPem << -1 << "Seal Signer"
                                               << QStringList{"Seal Signer", "Seal CA"};
    QTest::newRow("one certificate") << m_root.certificate().pem() << m_root.certificate().pem().size() << "Seal Root"
                                     << QStringList();
    QTest::newRow("garbage") << QByteArray("no chain") << 8 << QString() << QStringList();
    QTest::newRow("no length") << m_chainPem << 0 << QString() << QStringList();
}

void TestSealCertificates::chains()
{
    QFETCH(QByteArray, chain);
    QFETCH(int, length);
    QFETCH(QString, first);
    QFETCH(QStringList, listed);
    CertDetailInfo_st info = {};
    SealDo::getSignCertFromCertChain(chain.constData(), length, info);
    QCOMPARE(textOf(info.subjectCN), first);
    // Ties both outcomes together: a row without a name must leave the record wholly zero, and a
    // row with one must not.
    QCOMPARE(isZero(info), first.isEmpty());
    SealDo::UndeleteCertDetail(info);

    QList<CertDetailInfo_st> list;
    SealDo::getCertChainInfo(chain.constData(), length, list);
    QStringList names;
    // The loop needs a reference, since UndeleteCertDetail clears the record it is given. The name
    // is copied out before that.
    for (CertDetailInfo_st &record : list) {
        names << textOf(record.subjectCN);
        SealDo::UndeleteCertDetail(record);
    }
    QCOMPARE(names, listed);
}

void TestSealCertificates::validity_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<int>("result");
    QTest::newRow("empty") << QString() << -2;
    QTest::newRow("not Base64") << QStringLiteral("not Base64!") << -1;
    QTest::newRow("no certificate") << base64("no certificate") << 1;
    QTest::newRow("trusted root itself") << base64(m_root.certificate().der()) << 0;
    // The same certificate gives 0 in chainOnly_data, where trust in the root is not asked for.
    QTest::newRow("self-signed, not trusted") << base64(m_stranger.certificate().der()) << 27;
    QTest::newRow("issuers downloaded") << base64(m_signer.certificate().der()) << 0;
    // The text holds the whole chain, not just one certificate, and must be accepted as well.
    QTest::newRow("signer text of a signed value") << base64(m_chainPem) << 0;
}

void TestSealCertificates::validity()
{
    QFETCH(QString, certificate);
    QFETCH(int, result);
    QCOMPARE(SealDo::VerifyCertsValidity(certificate, certificate.size()), result);
}

void TestSealCertificates::incompleteChainTriedFourTimes()
{
    // The server is shared and earlier tests may have fetched from it, so only the difference
    // counts.
    const int before = m_server.requestCount();
    QCOMPARE(SealDo::VerifyCertsValidity(base64(m_orphan.certificate().der())), 1);
    QCOMPARE(m_server.requestCount() - before, 4);
}

void TestSealCertificates::chainOnly_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<int>("result");
    QTest::newRow("empty") << QString() << -2;
    QTest::newRow("not Base64") << QStringLiteral("not Base64!") << -1;
    QTest::newRow("incomplete chain") << base64(m_orphan.certificate().der()) << 1;
    QTest::newRow("untrusted root is enough") << base64(m_stranger.certificate().der()) << 0;
    QTest::newRow("issuers downloaded") << base64(m_signer.certificate().der()) << 0;
}

void TestSealCertificates::chainOnly()
{
    QFETCH(QString, certificate);
    QFETCH(int, result);
    // Negative results mean that no certificate could be decoded from the text; 1 is expected when
    // the issuer cannot be fetched.
    QCOMPARE(SealDo::VerifySignCertValidity(certificate), result);
}

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestSealCertificates)
#include "tst_sealcertificates.moc"

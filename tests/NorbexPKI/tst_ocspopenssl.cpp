#include "CryptoFixtures.h"
#include "NorbexPKI.h"
#include "TestHttpServer.h"
#include "TestTlsCa.h"
#include "common/Ostrel/OcspOpenssl.h"
#include "common/Ostrel/OpensslPtr.h"

#include <QtTest>

namespace {

using Answer = TestOcspResponder::Answer;

enum class Responder { Authority, Delegated, Stranger };

struct Authority
{
    TestIdentity root;
    TestIdentity delegated;
    TestIdentity stranger;
    TestIdentity leaf;
};

int verifyOcsp(const TestCertificate &cert, const TestCertificate &issuer, int64_t checkTime = 0)
{
    const QByteArray subject = cert.der();
    const QByteArray authority = issuer.der();
    return VerifyCertOCSP(subject.constData(), subject.size(), authority.constData(), authority.size(), checkTime);
}

} // namespace

Q_DECLARE_METATYPE(KeyType)
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(Responder)

class TestOcspOpenssl : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void verifyOcsp_data();
    void verifyOcsp();
    void revokedAfterCheckTime();
    void issuerMismatchStaysOffline();
    void unusableResponderAddress_data();
    void unusableResponderAddress();
    void untrustedTlsResponder();
    void errorMessageFitsItsBuffer();
    void cleanup();

private:
    Authority authority(KeyType type, const QString &ocspUrl) const;
    const Authority &authorityOf(KeyType type) const;

    TestHttpServer m_server;
    Authority m_sm2;
    Authority m_rsa;
    std::unique_ptr<TestOcspResponder> m_responder;
    BioPtr m_sink;
};

void TestOcspOpenssl::initTestCase()
{
    for (const char *name : { "http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
        qunsetenv(name);
    m_server.route("/ocsp", [this](const TestHttpRequest &request) {
        return TestHttpResponse::ok(m_responder ? m_responder->respond(request.body) : QByteArray())
            .withHeader("Content-Type", "application/ocsp-response");
    });
    QVERIFY(m_server.start());
    m_sm2 = authority(KeyType::Sm2, m_server.url("/ocsp"));
    m_rsa = authority(KeyType::Rsa, m_server.url("/ocsp"));
    QVERIFY(!m_sm2.leaf.isNull() && !m_rsa.leaf.isNull());
}

void TestOcspOpenssl::cleanup()
{
    OCSP::bio_err = nullptr;
    m_sink.reset();
}

Authority TestOcspOpenssl::authority(KeyType type, const QString &ocspUrl) const
{
    Authority ca;
    const TestKey rootKey = TestKey::generate(type);
    const TestKey otherKey = TestKey::generate(type);
    ca.root = TestIdentity::selfSigned(rootKey, CertificateProfile::authority("Root"));
    CertificateProfile responder = CertificateProfile::endEntity("Responder");
    responder.extendedKeyUsage = QStringLiteral("OCSPSigning");
    ca.delegated = ca.root.issue(otherKey, responder);
    ca.stranger = TestIdentity::selfSigned(otherKey, CertificateProfile::authority("Root"));
    CertificateProfile leaf = CertificateProfile::endEntity("Signer");
    leaf.ocspUrl = ocspUrl;
    ca.leaf = ca.root.issue(otherKey, leaf);
    return ca;
}

const Authority &TestOcspOpenssl::authorityOf(KeyType type) const
{
    return type == KeyType::Sm2 ? m_sm2 : m_rsa;
}

void TestOcspOpenssl::verifyOcsp_data()
{
    QTest::addColumn<KeyType>("type");
    QTest::addColumn<Responder>("responder");
    QTest::addColumn<int>("mark");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("expected");
    const int good = 0;
    const int revoked = 1;
    const int unknown = 2;
    for (KeyType type : { KeyType::Sm2, KeyType::Rsa }) {
        const char *name = type == KeyType::Sm2 ? "SM2" : "RSA";
        QTest::addRow("%s revoked yesterday", name) << type << Responder::Authority << revoked << Answer::Status << 23;
        QTest::addRow("%s good", name) << type << Responder::Authority << good << Answer::Status << 0;
        QTest::addRow("%s unknown", name) << type << Responder::Authority << unknown << Answer::Status << 74;
        QTest::addRow("%s unauthorized", name) << type << Responder::Authority << good << Answer::Unauthorized << 74;
        QTest::addRow("%s other certificate", name) << type << Responder::Authority << good << Answer::OtherCertificate << 74;
        QTest::addRow("%s stale", name) << type << Responder::Authority << revoked << Answer::Stale << 74;
        QTest::addRow("%s delegated responder", name) << type << Responder::Delegated << revoked << Answer::Status << 23;
        QTest::addRow("%s responder of another key", name) << type << Responder::Stranger << revoked << Answer::Status << 74;
    }
}

void TestOcspOpenssl::verifyOcsp()
{
    QFETCH(KeyType, type);
    QFETCH(Responder, responder);
    QFETCH(int, mark);
    QFETCH(Answer, answer);
    QFETCH(int, expected);
    const Authority &ca = authorityOf(type);
    const TestIdentity &signer = responder == Responder::Authority ? ca.root
        : responder == Responder::Delegated                         ? ca.delegated
                                                                    : ca.stranger;
    m_responder = std::make_unique<TestOcspResponder>(ca.root, signer);
    QVERIFY(!m_responder->isNull());
    if (mark == 0)
        m_responder->markGood(ca.leaf.certificate());
    else if (mark == 1)
        m_responder->markRevoked(ca.leaf.certificate(), QDateTime::currentDateTimeUtc().addDays(-1));
    m_responder->setAnswer(answer);

    const int before = m_server.requestCount();
    QCOMPARE(::verifyOcsp(ca.leaf.certificate(), ca.root.certificate()), expected);
    QCOMPARE(m_server.requestCount(), before + 1);
}

void TestOcspOpenssl::revokedAfterCheckTime()
{
    m_responder = std::make_unique<TestOcspResponder>(m_sm2.root, m_sm2.root);
    const QDateTime yesterday = QDateTime::currentDateTimeUtc().addDays(-1);
    m_responder->markRevoked(m_sm2.leaf.certificate(), yesterday);
    QCOMPARE(::verifyOcsp(m_sm2.leaf.certificate(), m_sm2.root.certificate(), yesterday.addSecs(-60).toSecsSinceEpoch()), 0);
    QCOMPARE(::verifyOcsp(m_sm2.leaf.certificate(), m_sm2.root.certificate(), yesterday.toSecsSinceEpoch()), 23);
    QCOMPARE(::verifyOcsp(m_sm2.leaf.certificate(), m_sm2.root.certificate(), 0), 23);
}

void TestOcspOpenssl::issuerMismatchStaysOffline()
{
    const int before = m_server.requestCount();
    QCOMPARE(::verifyOcsp(m_sm2.leaf.certificate(), m_rsa.root.certificate()), int(X509_V_ERR_AKID_SKID_MISMATCH));
    QCOMPARE(::verifyOcsp(m_sm2.leaf.certificate(), m_sm2.leaf.certificate()), int(X509_V_ERR_SUBJECT_ISSUER_MISMATCH));
    QCOMPARE(m_server.requestCount(), before);
    QCOMPARE(VerifyCertOCSP("junk", 4, "junk", 4, 0), 1);
}

void TestOcspOpenssl::unusableResponderAddress_data()
{
    QTest::addColumn<QString>("access");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("no responder") << QString() << QByteArray();
    QTest::newRow("not a URL") << QStringLiteral("OCSP;URI:http://[broken") << QByteArray("cert_status: can't parse AIA URL\n");
    QTest::newRow("ldap responder") << QStringLiteral("OCSP;URI:ldap://127.0.0.1/ocsp")
                                    << QByteArray("cert_status: can't parse AIA URL\n");
}

void TestOcspOpenssl::unusableResponderAddress()
{
    QFETCH(QString, access);
    QFETCH(QByteArray, message);
    m_sink.reset(BIO_new(BIO_s_mem()));
    OCSP::bio_err = m_sink.get();
    CertificateProfile profile = CertificateProfile::endEntity("Signer");
    if (!access.isEmpty())
        profile.extensions << qMakePair(QStringLiteral("authorityInfoAccess"), access);
    const TestIdentity leaf = m_sm2.root.issue(TestKey::generate(KeyType::Sm2), profile);
    QCOMPARE(::verifyOcsp(leaf.certificate(), m_sm2.root.certificate()), 74);
    char text[OCSP::errMsgSize];
    OCSP::GetErrMsg(text);
    QCOMPARE(QByteArray(text), message);
}

// A TLS responder whose certificate the system does not trust is never believed.
void TestOcspOpenssl::untrustedTlsResponder()
{
    TestTlsCa tlsCa("Untrusted TLS CA");
    const TestTlsCa::Identity identity = tlsCa.issueServer();
    TestHttpServer tlsServer;
    QVERIFY(tlsServer.setTls(identity.certificatePem, identity.keyPem));
    tlsServer.route("/ocsp", [this](const TestHttpRequest &request) {
        return TestHttpResponse::ok(m_responder->respond(request.body));
    });
    QVERIFY(tlsServer.start());
    m_responder = std::make_unique<TestOcspResponder>(m_sm2.root, m_sm2.root);
    m_responder->markGood(m_sm2.leaf.certificate());

    CertificateProfile profile = CertificateProfile::endEntity("Signer");
    profile.ocspUrl = tlsServer.url("/ocsp");
    QVERIFY(profile.ocspUrl.startsWith("https:"));
    const TestIdentity leaf = m_sm2.root.issue(TestKey::generate(KeyType::Sm2), profile);
    QCOMPARE(::verifyOcsp(leaf.certificate(), m_sm2.root.certificate()), 74);
    QCOMPARE(tlsServer.requestCount(), 0);
}

void TestOcspOpenssl::errorMessageFitsItsBuffer()
{
    m_sink.reset(BIO_new(BIO_s_mem()));
    OCSP::bio_err = m_sink.get();
    BIO_puts(m_sink.get(), QByteArray(100, 'x').constData());
    char text[OCSP::errMsgSize + 1];
    text[OCSP::errMsgSize] = '!';
    OCSP::GetErrMsg(text);
    QCOMPARE(qstrlen(text), uint(OCSP::errMsgSize - 1));
    QCOMPARE(text[OCSP::errMsgSize], '!');
}

QTEST_GUILESS_MAIN(TestOcspOpenssl)
#include "tst_ocspopenssl.moc"

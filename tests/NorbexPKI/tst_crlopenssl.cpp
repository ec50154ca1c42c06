#include "CryptoFixtures.h"
#include "NorbexPKI.h"
#include "TestHttpServer.h"
#include "common/Ostrel/CertificateOpenssl.h"
#include "common/Ostrel/CrlOpenssl.h"
#include "common/Ostrel/OpensslPtr.h"

#include <QTcpServer>
#include <QtTest>

#include <ctime>

Q_DECLARE_METATYPE(KeyType)

namespace {

const qint64 listedSerial = 4242;
const QByteArray listedSerialBytes = QByteArray::fromHex("1092");

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

int checkCrl(const QByteArray &crl, const QByteArray &serial, int flags)
{
    return CRL::CheckCRL(crl.constData(), crl.size(), bytes(serial), serial.size(), flags);
}

QByteArray sinkText(BIO *sink)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(sink, &data);
    return QByteArray(data, int(size));
}

quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

class TestCrlOpenssl : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void checkCrl_data();
    void checkCrl();
    void checkCrlInUtc_data();
    void checkCrlInUtc();
    void getCrl_data();
    void getCrl();
    void getCrlBuffer();
    void loadOverHttp();
    void openStreams();
    void verifyCertCrl_data();
    void verifyCertCrl();
    void cleanup();

private:
    QByteArray certWithPoints(const QStringList &urls) const;

    QTemporaryDir m_dir;
    TestHttpServer m_server;
    TestIdentity m_root;
    TestIdentity m_rsaRoot;
    QByteArray m_servedCrl;
    QByteArray m_fileCrl;
    BioPtr m_sink;
};

void TestCrlOpenssl::initTestCase()
{
    for (const char *name : { "http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
        qunsetenv(name);
    QVERIFY(m_dir.isValid());
    m_root = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("Root"));
    m_rsaRoot = TestIdentity::selfSigned(TestKey::generate(KeyType::Rsa), CertificateProfile::authority("RSA Root"));
    CrlProfile listing;
    listing.revoked << RevokedCertificate { listedSerial };
    const TestCrl served = m_root.issueCrl(listing);
    m_servedCrl = served.der();
    CrlProfile other;
    other.number = 7;
    m_fileCrl = m_root.issueCrl(other).der();
    QVERIFY(!m_servedCrl.isEmpty() && !m_fileCrl.isEmpty());
    QVERIFY(writeFixture(m_dir.filePath("file.crl"), m_fileCrl));

    m_server.route("/root.crl", TestHttpResponse::ok(m_servedCrl));
    m_server.route("/root.pem", TestHttpResponse::ok(served.pem()));
    m_server.route("/root.cer", TestHttpResponse::ok(m_root.certificate().der()));
    m_server.route("/page.html", TestHttpResponse::ok("<html><body>CRL moved</body></html>"));
    m_server.route("/empty", TestHttpResponse::ok(QByteArray()));
    QVERIFY(m_server.start());
}

void TestCrlOpenssl::cleanup()
{
    CRL::bio_err = nullptr;
    m_sink.reset();
}

void TestCrlOpenssl::checkCrl_data()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QTest::addColumn<QDateTime>("thisUpdate");
    QTest::addColumn<QDateTime>("nextUpdate");
    QTest::addColumn<QByteArray>("serial");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("expected");
    QTest::newRow("current, listed") << now.addSecs(-3600) << now.addDays(1) << listedSerialBytes << 0 << 23;
    QTest::newRow("current, leading zero added") << now.addSecs(-3600) << now.addDays(1)
                                                 << QByteArray::fromHex("001092") << 0 << 0;
    QTest::newRow("current, other serial") << now.addSecs(-3600) << now.addDays(1) << QByteArray::fromHex("1093") << 0 << 0;
    QTest::newRow("expired an hour ago") << now.addDays(-2) << now.addSecs(-3600) << QByteArray() << 0 << 12;
    QTest::newRow("expired, flag 4") << now.addDays(-2) << now.addSecs(-3600) << QByteArray() << 4 << 0;
    QTest::newRow("expired, flag 8") << now.addDays(-2) << now.addSecs(-3600) << QByteArray() << 8 << 0;
    QTest::newRow("expired, flag 1 still expired") << now.addDays(-2) << now.addSecs(-3600) << QByteArray() << 1 << 12;
    QTest::newRow("issued in an hour") << now.addSecs(3600) << now.addDays(1) << QByteArray() << 0 << 11;
    QTest::newRow("issued in an hour, flag 1") << now.addSecs(3600) << now.addDays(1) << QByteArray() << 1 << 0;
    QTest::newRow("issued in an hour, flag 2") << now.addSecs(3600) << now.addDays(1) << QByteArray() << 2 << 0;
    QTest::newRow("issued in an hour, flag 4") << now.addSecs(3600) << now.addDays(1) << QByteArray() << 4 << 11;
}

void TestCrlOpenssl::checkCrl()
{
    QFETCH(QDateTime, thisUpdate);
    QFETCH(QDateTime, nextUpdate);
    QFETCH(QByteArray, serial);
    QFETCH(int, flags);
    QFETCH(int, expected);
    CrlProfile profile;
    profile.thisUpdate = thisUpdate;
    profile.nextUpdate = nextUpdate;
    profile.revoked << RevokedCertificate { listedSerial };
    const TestCrl crl = m_root.issueCrl(profile);
    QCOMPARE(::checkCrl(crl.der(), serial, flags), expected);
    QCOMPARE(::checkCrl(crl.pem(), serial, flags), expected);
    QCOMPARE(::checkCrl("not a CRL", serial, flags), 1);
}

void TestCrlOpenssl::checkCrlInUtc_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("UTC+8") << QByteArray("CST-8");
    QTest::newRow("UTC-10") << QByteArray("HST10");
}

void TestCrlOpenssl::checkCrlInUtc()
{
    QFETCH(QByteArray, zone);
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    CrlProfile profile;
    profile.thisUpdate = QDateTime::currentDateTimeUtc().addSecs(-3600);
    profile.nextUpdate = QDateTime::currentDateTimeUtc().addSecs(3600);
    const int result = ::checkCrl(m_root.issueCrl(profile).der(), QByteArray(), 0);
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
    QCOMPARE(result, 0);
}

QByteArray TestCrlOpenssl::certWithPoints(const QStringList &urls) const
{
    CertificateProfile profile = CertificateProfile::endEntity("Signer");
    QStringList names;
    for (const QString &url : urls)
        names << QStringLiteral("URI:") + url;
    if (!names.isEmpty())
        profile.extensions << qMakePair(QStringLiteral("crlDistributionPoints"), names.join(QLatin1Char(',')));
    return m_root.issue(TestKey::generate(KeyType::Sm2), profile).certificate().der();
}

void TestCrlOpenssl::getCrl_data()
{
    const QString closed = QStringLiteral("http://127.0.0.1:%1/root.crl").arg(closedPort());
    const QString file = QUrl::fromLocalFile(m_dir.filePath("file.crl")).toString();
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QByteArray>("crl");
    QTest::addColumn<QStringList>("fetched");
    QTest::newRow("closed port, then served") << QStringList { closed, m_server.url("/root.crl") } << 0 << m_servedCrl
                                              << QStringList { "/root.crl" };
    QTest::newRow("empty body, then served") << QStringList { m_server.url("/empty"), m_server.url("/root.crl") } << 0
                                             << m_servedCrl << QStringList { "/empty", "/root.crl" };
    QTest::newRow("PEM served") << QStringList { m_server.url("/root.pem") } << 0 << m_servedCrl
                                << QStringList { "/root.pem" };
    QTest::newRow("HTML ends the search") << QStringList { m_server.url("/page.html"), m_server.url("/root.crl") } << 1
                                          << QByteArray() << QStringList { "/page.html" };
    QTest::newRow("file point not opened") << QStringList { file } << 1 << QByteArray() << QStringList();
    QTest::newRow("file and ldap points skipped")
        << QStringList { file, "ldap://127.0.0.1/cn=root", m_server.url("/root.crl") } << 0 << m_servedCrl
        << QStringList { "/root.crl" };
    QTest::newRow("upper-case scheme") << QStringList { m_server.url("/root.crl").replace("http:", "HTTP:") } << 0
                                       << m_servedCrl << QStringList { "/root.crl" };
    QTest::newRow("no distribution point") << QStringList() << 1 << QByteArray() << QStringList();
}

void TestCrlOpenssl::getCrl()
{
    QFETCH(QStringList, urls);
    QFETCH(int, expected);
    QFETCH(QByteArray, crl);
    QFETCH(QStringList, fetched);
    const QByteArray cert = certWithPoints(urls);
    QVERIFY(!cert.isEmpty());
    const int before = m_server.requestCount();

    QByteArray out(8192, '\0');
    int length = out.size();
    QCOMPARE(GetCertCRL(cert.constData(), cert.size(), reinterpret_cast<unsigned char *>(out.data()), &length), expected);
    if (expected == 0)
        QCOMPARE(out.left(length).toHex(), crl.toHex());
    QStringList paths;
    const QList<TestHttpRequest> requests = m_server.requests();
    for (int i = before; i < requests.size(); ++i)
        paths << QString::fromLatin1(requests.at(i).path);
    QCOMPARE(paths, fetched);
}

void TestCrlOpenssl::getCrlBuffer()
{
    const QByteArray cert = certWithPoints({ m_server.url("/root.crl") });
    QByteArray out(8, 'x');
    int length = out.size();
    QCOMPARE(CRL::GetCrl(cert.constData(), cert.size(), reinterpret_cast<unsigned char *>(out.data()), &length), 0);
    QCOMPARE(length, m_servedCrl.size());
    QCOMPARE(out, QByteArray(8, 'x'));
    length = 0;
    QCOMPARE(CRL::GetCrl(cert.constData(), cert.size(), nullptr, &length), 0);
    QCOMPARE(length, m_servedCrl.size());
    QCOMPARE(CRL::GetCrl("not a certificate", 17, nullptr, &length), 1);
    QCOMPARE(GetCertCRL(cert.constData(), cert.size(), nullptr, nullptr), 1);
}

void TestCrlOpenssl::loadOverHttp()
{
    m_sink.reset(BIO_new(BIO_s_mem()));
    CRL::bio_err = m_sink.get();
    X509_CRL *crl = nullptr;
    X509 *cert = nullptr;
    const QByteArray crlUrl = m_server.url("/root.crl").toUtf8();
    QCOMPARE(CRL::load_cert_crl_http(crlUrl.constData(), nullptr, &crl), 1);
    X509CrlPtr ownedCrl(crl);
    QVERIFY(ownedCrl);
    QCOMPARE(CRL::load_cert_crl_http(m_server.url("/root.cer").toUtf8().constData(), &cert, nullptr), 1);
    X509Ptr ownedCert(cert);
    QVERIFY(ownedCert);
    QCOMPARE(sinkText(m_sink.get()), QByteArray());

    QCOMPARE(CRL::load_cert_crl_http("https://127.0.0.1/root.crl", nullptr, &crl), 0);
    QVERIFY(sinkText(m_sink.get()).startsWith("https not supported\nError loading CRL from https://127.0.0.1/root.crl\n"));
    const QByteArray page = m_server.url("/page.html").toUtf8();
    QCOMPARE(CRL::load_cert_crl_http(page.constData(), &cert, nullptr), 0);
    QVERIFY(sinkText(m_sink.get()).contains("Error loading certificate from " + page + "\n"));
}

void TestCrlOpenssl::openStreams()
{
    m_sink.reset(BIO_new(BIO_s_mem()));
    CRL::bio_err = m_sink.get();
    const QByteArray path = m_dir.filePath("stream.txt").toUtf8();
    for (char mode : { 'w', 'a' }) {
        BioPtr out(CRL::bio_open_default(path.constData(), mode, CERTIFICATE::FORMAT_PEM, 0));
        QVERIFY(out);
        BIO_puts(out.get(), "line\n");
    }
    BioPtr in(CRL::bio_open_default(path.constData(), 'r', CERTIFICATE::FORMAT_DER, 0));
    char text[32] = {};
    QCOMPARE(BIO_read(in.get(), text, sizeof(text)), 10);
    QCOMPARE(QByteArray(text), QByteArray("line\nline\n"));
    BioPtr standardIn(CRL::bio_open_default("-", 'r', CERTIFICATE::FORMAT_PEM, 0));
    QVERIFY(standardIn);
    QCOMPARE(sinkText(m_sink.get()), QByteArray());

    QVERIFY(!CRL::bio_open_default(nullptr, 'w', CERTIFICATE::FORMAT_PEM, 0));
    QVERIFY(sinkText(m_sink.get()).startsWith("Can't open stdout, "));
    const QByteArray missing = m_dir.filePath("missing/none.txt").toUtf8();
    QVERIFY(!CRL::bio_open_default(missing.constData(), 'r', CERTIFICATE::FORMAT_DER, 1));
    QVERIFY(!sinkText(m_sink.get()).contains("for reading"));
    QVERIFY(!CRL::bio_open_default(missing.constData(), 'r', CERTIFICATE::FORMAT_DER, 0));
    QVERIFY(sinkText(m_sink.get()).contains("Can't open " + missing + " for reading, No such file or directory\n"));
}

void TestCrlOpenssl::verifyCertCrl_data()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QTest::addColumn<KeyType>("type");
    QTest::addColumn<QDateTime>("revokedAt");
    QTest::addColumn<QDateTime>("nextUpdate");
    QTest::addColumn<bool>("readableCrl");
    QTest::addColumn<bool>("readableChain");
    QTest::addColumn<int>("expected");
    for (KeyType type : { KeyType::Sm2, KeyType::Rsa }) {
        const char *name = type == KeyType::Sm2 ? "SM2" : "RSA";
        QTest::addRow("%s CRL, revoked yesterday", name) << type << now.addDays(-1) << now.addDays(7) << true << true << 23;
        QTest::addRow("%s CRL, revoked tomorrow", name) << type << now.addDays(1) << now.addDays(7) << true << true << 0;
        QTest::addRow("%s CRL, not listed", name) << type << QDateTime() << now.addDays(7) << true << true << 0;
        QTest::addRow("%s CRL, expired", name) << type << QDateTime() << now.addSecs(-60) << true << true << 12;
        QTest::addRow("%s, unreadable CRL", name) << type << QDateTime() << now.addDays(7) << false << true << 1;
        QTest::addRow("%s, unreadable chain", name) << type << QDateTime() << now.addDays(7) << true << false << 2;
        QTest::addRow("%s, unreadable chain and CRL", name) << type << QDateTime() << now.addDays(7) << false << false << 2;
    }
}

void TestCrlOpenssl::verifyCertCrl()
{
    QFETCH(KeyType, type);
    QFETCH(QDateTime, revokedAt);
    QFETCH(QDateTime, nextUpdate);
    QFETCH(bool, readableCrl);
    QFETCH(bool, readableChain);
    QFETCH(int, expected);
    const TestIdentity &root = type == KeyType::Sm2 ? m_root : m_rsaRoot;
    CertificateProfile profile = CertificateProfile::endEntity("Signer");
    profile.serial = listedSerial;
    const QByteArray leaf = root.issue(TestKey::generate(KeyType::Sm2), profile).certificate().der();
    CrlProfile listing;
    listing.thisUpdate = QDateTime::currentDateTimeUtc().addDays(-2);
    listing.nextUpdate = nextUpdate;
    if (revokedAt.isValid())
        listing.revoked << RevokedCertificate { listedSerial, revokedAt };
    const QByteArray crl = readableCrl ? root.issueCrl(listing).der() : QByteArray("not a CRL");
    const QByteArray chain = readableChain ? root.certificate().pem() : QByteArray("not a chain");
    QCOMPARE(VerifyCertCRL(leaf.constData(), leaf.size(), chain.constData(), chain.size(), crl.constData(), crl.size(), 0),
             expected);
}

QTEST_GUILESS_MAIN(TestCrlOpenssl)
#include "tst_crlopenssl.moc"

#include "NorbexPKI.h"

#include "CryptoFixtures.h"
#include "FixtureBio.h"
#include "TestHttpServer.h"
#include "common/Ostrel/CertificateChain.h"
#include "common/Ostrel/IssuerDownloads.h"
#include "common/Ostrel/OpensslPtr.h"
#include "common/TrustSettings.h"

#include <openssl/pkcs7.h>

#include <QElapsedTimer>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

namespace {

const int formatDer = 2;
const int formatPem = 1;

struct Chain
{
    int result = -1;
    int selfIssued = -1;
    QByteArray bytes;
};

// One call with room to spare, so that every download is counted once.
Chain chainOf(const QByteArray &cert, int format = formatDer)
{
    Chain chain;
    QByteArray buffer(256 * 1024, '\0');
    int length = buffer.size();
    chain.result = GetCertChain(cert.constData(), cert.size(), format, reinterpret_cast<unsigned char *>(buffer.data()),
                                &length, &chain.selfIssued);
    if (chain.result == 0 && length <= buffer.size())
        chain.bytes = buffer.left(length);
    return chain;
}

QByteArray derOf(const QList<TestIdentity> &identities)
{
    QByteArray all;
    for (const TestIdentity &identity : identities)
        all += identity.certificate().der();
    return all;
}

QByteArray derOf(STACK_OF(X509) *certs)
{
    QByteArray all;
    for (int i = 0; i < sk_X509_num(certs); ++i)
        all += TestCertificate(X509_dup(sk_X509_value(certs, i))).der();
    return all;
}

QByteArray pkcs7Der(PKCS7 *pkcs7)
{
    return fixtureBytes([pkcs7](BIO *bio) { return i2d_PKCS7_bio(bio, pkcs7); });
}

// A certificates-only signedData, as servers hand out ".p7b" bundles.
QByteArray bundle(const QList<TestIdentity> &identities)
{
    Pkcs7Ptr pkcs7(PKCS7_new());
    if (!pkcs7 || !PKCS7_set_type(pkcs7.get(), NID_pkcs7_signed) || !PKCS7_content_new(pkcs7.get(), NID_pkcs7_data))
        return QByteArray();
    for (const TestIdentity &identity : identities) {
        if (!PKCS7_add_certificate(pkcs7.get(), identity.certificate().x509()))
            return QByteArray();
    }
    return pkcs7Der(pkcs7.get());
}

// A signedData over a few bytes by each signer, carrying the extra certificates after theirs.
Pkcs7Ptr signedBy(const QList<TestIdentity> &signers, const QList<TestIdentity> &extra)
{
    BioPtr data(BIO_new_mem_buf("content", -1));
    Pkcs7Ptr pkcs7(PKCS7_sign(nullptr, nullptr, nullptr, nullptr, PKCS7_PARTIAL | PKCS7_BINARY));
    if (!data || !pkcs7)
        return nullptr;
    for (const TestIdentity &signer : signers) {
        if (!PKCS7_sign_add_signer(pkcs7.get(), signer.certificate().x509(), signer.key().pkey(), EVP_sha256(), 0))
            return nullptr;
    }
    for (const TestIdentity &identity : extra) {
        if (!PKCS7_add_certificate(pkcs7.get(), identity.certificate().x509()))
            return nullptr;
    }
    if (!PKCS7_final(pkcs7.get(), data.get(), PKCS7_BINARY))
        return nullptr;
    return pkcs7;
}

QString closedPortUrl()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return QString();
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/ca.cer").arg(port);
}

} // namespace

class TestCertChain : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void walk_data();
    void walk();
    void downloadsKeptForTheLoad_data();
    void downloadsKeptForTheLoad();
    void walkOutputs_data();
    void walkOutputs();
    void unreadableCertificate();
    void rootEndsWalk();
    void crossCertifiedPairStops();
    void endlessIssuersStopAtLimit();
    void trustedRoots_data();
    void trustedRoots();
    void p7bCerts_data();
    void p7bCerts();
    void splitChain();
    void certsFromPkcs7();

private:
    TestIdentity leafWithIssuerAt(const QString &url) const;
    void makeTrustSubjects();
    TestHttpResponse endlessIssuer(const TestHttpRequest &request) const;
    int requestsDuring(const std::function<void()> &work);

    QTemporaryDir m_dir;
    TestHttpServer m_server;
    TestIdentity m_root;
    TestIdentity m_ca;
    TestIdentity m_stranger;
    TestKey m_endlessKey;
    QMap<QString, TestIdentity> m_subjects;
};

TestIdentity TestCertChain::leafWithIssuerAt(const QString &url) const
{
    CertificateProfile profile = CertificateProfile::endEntity("Signer");
    profile.caIssuersUrl = url;
    return m_ca.issue(TestKey::generate(KeyType::Sm2), profile);
}

// "/endless?n=N" answers CA N, issued by a new CA N+1 at "/endless?n=N+1": a walk never reaches a root.
TestHttpResponse TestCertChain::endlessIssuer(const TestHttpRequest &request) const
{
    const int n = QUrlQuery(QUrl(QString::fromLatin1(request.target))).queryItemValue("n").toInt();
    const TestIdentity issuer =
        TestIdentity::selfSigned(m_endlessKey, CertificateProfile::authority(QString("CA %1").arg(n + 1)));
    CertificateProfile profile = CertificateProfile::authority(QString("CA %1").arg(n));
    profile.caIssuersUrl = m_server.url("/endless?n=" + QByteArray::number(n + 1));
    return TestHttpResponse::ok(issuer.issue(m_endlessKey, profile).certificate().der());
}

int TestCertChain::requestsDuring(const std::function<void()> &work)
{
    const int before = m_server.requestCount();
    work();
    return m_server.requestCount() - before;
}

void TestCertChain::initTestCase()
{
    for (const char *name : { "http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
        qunsetenv(name);
    QVERIFY(m_dir.isValid());
    QVERIFY(m_server.start());
    m_root = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("Root"));
    CertificateProfile ca = CertificateProfile::authority("CA");
    ca.caIssuersUrl = m_server.url("/root.cer");
    m_ca = m_root.issue(TestKey::generate(KeyType::Sm2), ca);
    m_stranger = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("CA"));
    m_endlessKey = TestKey::generate(KeyType::Sm2);
    QVERIFY(!m_ca.isNull() && !m_stranger.isNull() && !m_endlessKey.isNull());

    // A file that the "file" address names; opening it would complete the chain.
    QVERIFY(QDir().mkpath(m_dir.filePath("http")));
    QVERIFY(writeFixture(m_dir.filePath("http/ca.cer"), m_ca.certificate().der()));

    m_server.route("/root.cer", TestHttpResponse::ok(m_root.certificate().der()));
    m_server.route("/ca.cer", TestHttpResponse::ok(m_ca.certificate().pem()));
    m_server.route("/moved", TestHttpResponse::redirect("/ca.cer"));
    m_server.route("/empty", TestHttpResponse::ok(QByteArray()));
    m_server.route("/bundle.p7b", TestHttpResponse::ok(bundle({ m_ca, m_root })));
    m_server.route("/stranger.cer", TestHttpResponse::ok(m_stranger.certificate().der()));
    m_server.route("/endless", [this](const TestHttpRequest &request) { return endlessIssuer(request); });
    makeTrustSubjects();
}

void TestCertChain::walk_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("selfIssued");
    QTest::addColumn<int>("requests");
    QTest::newRow("complete") << m_server.url("/ca.cer") << 3 << 1 << 2;
    QTest::newRow("302 is followed") << m_server.url("/moved") << 3 << 1 << 3;
    QTest::newRow("404") << m_server.url("/missing") << 1 << 0 << 1;
    QTest::newRow("empty body") << m_server.url("/empty") << 1 << 0 << 1;
    QTest::newRow("PKCS#7 bundle") << m_server.url("/bundle.p7b") << 1 << 0 << 1;
    QTest::newRow("not the issuer") << m_server.url("/stranger.cer") << 1 << 0 << 1;
    QTest::newRow("ldap") << QString("ldap://127.0.0.1:%1/cn=CA").arg(m_server.port()) << 1 << 0 << 0;
    // The extracted text starts at "http" inside the path: still no web address.
    QTest::newRow("file") << "file://127.0.0.1" + m_dir.filePath("http/ca.cer") << 1 << 0 << 0;
    QTest::newRow("closed port") << closedPortUrl() << 1 << 0 << 0;
}

void TestCertChain::walk()
{
    QFETCH(QString, url);
    QFETCH(int, length);
    QFETCH(int, selfIssued);
    QFETCH(int, requests);
    const TestIdentity leaf = leafWithIssuerAt(url);
    QVERIFY(!leaf.isNull());
    Chain chain;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(requestsDuring([&] { chain = chainOf(leaf.certificate().der()); }), requests);
    QVERIFY2(clock.elapsed() < 2000, "a failed download must end the walk at once");
    QCOMPARE(chain.result, 0);
    QCOMPARE(chain.selfIssued, selfIssued);
    QCOMPARE(chain.bytes, derOf(QList<TestIdentity>({ leaf, m_ca, m_root }).mid(0, length)));
}

void TestCertChain::downloadsKeptForTheLoad_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("requests");
    QTest::newRow("complete") << m_server.url("/ca.cer") << 3 << 2;
    // A failed address is not asked again either.
    QTest::newRow("404") << m_server.url("/missing") << 1 << 1;
}

void TestCertChain::downloadsKeptForTheLoad()
{
    QFETCH(QString, url);
    QFETCH(int, length);
    QFETCH(int, requests);
    const TestIdentity leaf = leafWithIssuerAt(url);
    const TestIdentity sibling = leafWithIssuerAt(url);
    QVERIFY(!leaf.isNull() && !sibling.isNull());
    const QByteArray expected = derOf(QList<TestIdentity>({ leaf, m_ca, m_root }).mid(0, length));
    {
        const IssuerDownloads downloads;
        Chain first;
        QCOMPARE(requestsDuring([&] { first = chainOf(leaf.certificate().der()); }), requests);
        QCOMPARE(first.bytes, expected);
        // Another certificate naming the same addresses, and the same one again: no download.
        Chain second;
        Chain again;
        QCOMPARE(requestsDuring([&] {
                     second = chainOf(sibling.certificate().der());
                     again = chainOf(leaf.certificate().der());
                 }),
                 0);
        QCOMPARE(second.bytes.mid(sibling.certificate().der().size()), expected.mid(leaf.certificate().der().size()));
        QCOMPARE(again.bytes, expected);
    }
    // Dropped with the load.
    QCOMPARE(requestsDuring([&] { chainOf(leaf.certificate().der()); }), requests);
}

void TestCertChain::walkOutputs_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("pem");
    QTest::newRow("DER") << formatDer << false;
    QTest::newRow("PEM") << formatPem << true;
    QTest::newRow("any other selector is PEM") << 7 << true;
}

void TestCertChain::walkOutputs()
{
    QFETCH(int, format);
    QFETCH(bool, pem);
    const TestIdentity leaf = leafWithIssuerAt(m_server.url("/ca.cer"));
    QByteArray expected;
    for (const TestIdentity &identity : { leaf, m_ca, m_root })
        expected += pem ? identity.certificate().pem() : identity.certificate().der();

    const QByteArray cert = leaf.certificate().pem();
    int length = 0;
    int flag = -1;
    QCOMPARE(GetCertChain(cert.constData(), -1, format, nullptr, &length, &flag), 0);
    QCOMPARE(length, expected.size());
    QCOMPARE(flag, 1);
    QByteArray exact(length - 1, '\x5a');
    length = exact.size();
    QCOMPARE(GetCertChain(cert.constData(), -1, format, reinterpret_cast<unsigned char *>(exact.data()), &length, &flag), 0);
    QCOMPARE(exact, QByteArray(expected.size() - 1, '\x5a'));
    QCOMPARE(length, expected.size());
    exact.resize(length);
    QCOMPARE(length, exact.size());
    QCOMPARE(GetCertChain(cert.constData(), -1, format, reinterpret_cast<unsigned char *>(exact.data()), &length, &flag), 0);
    QCOMPARE(exact, expected);
}

void TestCertChain::unreadableCertificate()
{
    int length = 0;
    int flag = -1;
    QCOMPARE(GetCertChain("not a certificate", -1, formatDer, nullptr, &length, &flag), 1);
    QCOMPARE(flag, 0);
    QCOMPARE(GetCertChain(m_dir.filePath("none.cer").toLocal8Bit().constData(), 0, formatDer, nullptr, &length, &flag), 1);
    const QByteArray root = m_root.certificate().der();
    QCOMPARE(GetCertChain(root.constData(), root.size(), formatDer, nullptr, nullptr, &flag), 1);
}

void TestCertChain::rootEndsWalk()
{
    const TestKey key = TestKey::generate(KeyType::Sm2);
    CertificateProfile selfPointing = CertificateProfile::authority("Looping Root");
    selfPointing.caIssuersUrl = m_server.url("/looping-root.cer");
    const TestIdentity root = TestIdentity::selfSigned(key, selfPointing);
    m_server.route("/looping-root.cer", TestHttpResponse::ok(root.certificate().der()));
    CertificateProfile ca = CertificateProfile::authority("Looping CA");
    ca.caIssuersUrl = m_server.url("/looping-root.cer");
    const TestIdentity intermediate = root.issue(TestKey::generate(KeyType::Sm2), ca);

    Chain chain;
    QCOMPARE(requestsDuring([&] { chain = chainOf(root.certificate().der()); }), 0);
    QCOMPARE(chain.bytes, root.certificate().der());
    QCOMPARE(chain.selfIssued, 1);
    QCOMPARE(requestsDuring([&] { chain = chainOf(intermediate.certificate().der()); }), 1);
    QCOMPARE(chain.bytes, derOf({ intermediate, root }));
    QCOMPARE(chain.selfIssued, 1);
}

void TestCertChain::crossCertifiedPairStops()
{
    const TestKey keyA = TestKey::generate(KeyType::Sm2);
    const TestKey keyB = TestKey::generate(KeyType::Sm2);
    CertificateProfile a = CertificateProfile::authority("A");
    a.caIssuersUrl = m_server.url("/b.cer");
    CertificateProfile b = CertificateProfile::authority("B");
    b.caIssuersUrl = m_server.url("/a.cer");
    const TestIdentity aByB = TestIdentity::selfSigned(keyB, CertificateProfile::authority("B")).issue(keyA, a);
    const TestIdentity bByA = TestIdentity::selfSigned(keyA, CertificateProfile::authority("A")).issue(keyB, b);
    m_server.route("/a.cer", TestHttpResponse::ok(aByB.certificate().der()));
    m_server.route("/b.cer", TestHttpResponse::ok(bByA.certificate().der()));

    Chain chain;
    QCOMPARE(requestsDuring([&] { chain = chainOf(aByB.certificate().der()); }), 2);
    QCOMPARE(chain.result, 0);
    QCOMPARE(chain.bytes, derOf({ aByB, bByA }));
    QCOMPARE(chain.selfIssued, 0);
}

void TestCertChain::endlessIssuersStopAtLimit()
{
    CertificateProfile profile = CertificateProfile::endEntity("Signer");
    profile.caIssuersUrl = m_server.url("/endless?n=1");
    const TestIdentity leaf = TestIdentity::selfSigned(m_endlessKey, CertificateProfile::authority("CA 1"))
                                  .issue(TestKey::generate(KeyType::Sm2), profile);
    Chain chain;
    QCOMPARE(requestsDuring([&] { chain = chainOf(leaf.certificate().der()); }), CERTIFICATE::kMaxChainLength - 1);
    QCOMPARE(chain.result, 0);
    QCOMPARE(chain.selfIssued, 0);
    QCOMPARE(chain.bytes.left(leaf.certificate().der().size()), leaf.certificate().der());
}

// Signers under a valid, an expired and an RSA hierarchy, and the roots to trust or not.
void TestCertChain::makeTrustSubjects()
{
    CertificateProfile old = CertificateProfile::authority("Old CA");
    old.caIssuersUrl = m_server.url("/root.cer");
    old.notBefore = QDateTime::currentDateTimeUtc().addDays(-30);
    old.notAfter = QDateTime::currentDateTimeUtc().addDays(-1);
    const TestIdentity oldCa = m_root.issue(TestKey::generate(KeyType::Sm2), old);
    m_server.route("/old-ca.cer", TestHttpResponse::ok(oldCa.certificate().der()));
    CertificateProfile underOld = CertificateProfile::endEntity("Signer");
    underOld.caIssuersUrl = m_server.url("/old-ca.cer");

    const TestIdentity rsaRoot = TestIdentity::selfSigned(TestKey::generate(KeyType::Rsa),
                                                          CertificateProfile::authority("RSA Root"));
    CertificateProfile rsaCa = CertificateProfile::authority("RSA CA");
    rsaCa.caIssuersUrl = m_server.url("/rsa-root.cer");
    const TestIdentity rsaIntermediate = rsaRoot.issue(TestKey::generate(KeyType::Rsa), rsaCa);
    m_server.route("/rsa-root.cer", TestHttpResponse::ok(rsaRoot.certificate().der()));
    m_server.route("/rsa-ca.cer", TestHttpResponse::ok(rsaIntermediate.certificate().der()));
    CertificateProfile rsaSigner = CertificateProfile::endEntity("RSA Signer");
    rsaSigner.caIssuersUrl = m_server.url("/rsa-ca.cer");

    m_subjects = { { "root", m_root },
                   { "stranger", m_stranger },
                   { "signer", leafWithIssuerAt(m_server.url("/ca.cer")) },
                   { "signer without issuer", leafWithIssuerAt(m_server.url("/missing")) },
                   { "signer under expired CA", oldCa.issue(TestKey::generate(KeyType::Sm2), underOld) },
                   { "RSA root", rsaRoot },
                   { "RSA signer", rsaIntermediate.issue(TestKey::generate(KeyType::Rsa), rsaSigner) } };
}

void TestCertChain::trustedRoots_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("selfIssued");
    QTest::newRow("root installed") << "signer" << "root" << "" << 0 << 1;
    QTest::newRow("root in the user's folder") << "signer" << "" << "root" << 0 << 1;
    QTest::newRow("root not trusted") << "signer" << "stranger" << "stranger" << 27 << 1;
    QTest::newRow("no roots at all") << "signer" << "" << "" << 27 << 1;
    QTest::newRow("expired intermediate") << "signer under expired CA" << "root" << "" << 10 << 1;
    QTest::newRow("RSA chain") << "RSA signer" << "" << "RSA root" << 0 << 1;
    QTest::newRow("self-signed is not enough") << "stranger" << "root" << "" << 27 << 1;
    QTest::newRow("a trusted root itself") << "root" << "root" << "" << 0 << 1;
    QTest::newRow("incomplete chain") << "signer without issuer" << "root" << "root" << 1 << 0;
}

void TestCertChain::trustedRoots()
{
    QFETCH(QString, subject);
    QFETCH(QString, installed);
    QFETCH(QString, user);
    QFETCH(int, result);
    QFETCH(int, selfIssued);
    QTemporaryDir settingsDir;
    QTemporaryDir installedDir;
    QTemporaryDir userDir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    const std::unique_ptr<QSettings> settings = TrustSettings::open();
    settings->setValue(TrustSettings::installedRootsKey, installedDir.path());
    settings->setValue(TrustSettings::userRootsKey, userDir.path());
    settings->sync();
    // Beside the root, files that hold no certificate and a folder are skipped.
    QVERIFY(writeFixture(installedDir, "readme.txt", "not a certificate") != QString());
    QVERIFY(QDir(userDir.path()).mkdir("nested.pem"));
    if (!installed.isEmpty())
        QVERIFY(writeFixture(installedDir, "root.pem", m_subjects.value(installed).certificate().pem()) != QString());
    if (!user.isEmpty())
        QVERIFY(writeFixture(userDir, "root.cer", m_subjects.value(user).certificate().der()) != QString());

    const QByteArray cert = m_subjects.value(subject).certificate().der();
    QVERIFY(!cert.isEmpty());
    int flag = -1;
    QCOMPARE(VerifyCertChain(cert.constData(), cert.size(), 0, &flag), result);
    QCOMPARE(flag, selfIssued);
}

void TestCertChain::p7bCerts_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("certs");
    Pkcs7Ptr data(PKCS7_new());
    QVERIFY(data && PKCS7_set_type(data.get(), NID_pkcs7_data));
    QTest::newRow("bundle, stored order") << bundle({ m_root, m_ca }) << 0 << derOf({ m_root, m_ca });
    QTest::newRow("no certificates") << bundle({}) << 1 << QByteArray();
    QTest::newRow("data, not signedData") << pkcs7Der(data.get()) << 1 << QByteArray();
    QTest::newRow("garbage") << QByteArray("\x30\x03\x02\x01\x01") << 1 << QByteArray();
}

void TestCertChain::p7bCerts()
{
    QFETCH(QByteArray, input);
    QFETCH(int, result);
    QFETCH(QByteArray, certs);
    QByteArray buffer(16 * 1024, '\0');
    int length = buffer.size();
    QCOMPARE(GetP7bCerts(input.constData(), input.size(), formatDer, reinterpret_cast<unsigned char *>(buffer.data()),
                         &length),
             result);
    if (result == 0)
        QCOMPARE(buffer.left(length), certs);
}

void TestCertChain::splitChain()
{
    const QList<TestIdentity> identities { m_root, m_ca, m_stranger };
    QByteArray pem;
    for (const TestIdentity &identity : identities)
        pem += identity.certificate().pem();
    const QByteArray path = QFile::encodeName(writeFixture(m_dir, "three.pem", pem));
    QCOMPARE(SplitCertChain(path.constData(), 0, nullptr, nullptr), 3);

    QByteArray second(10000, '\0');
    unsigned char *buffers[3] = { nullptr, reinterpret_cast<unsigned char *>(second.data()), nullptr };
    int lengths[3] = { 0, 10000, 0 };
    QCOMPARE(SplitCertChain(path.constData(), 0, buffers, lengths), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(lengths[i], identities[i].certificate().der().size());
    QCOMPARE(second.left(lengths[1]), m_ca.certificate().der());
    QCOMPARE(SplitCertChain("no chain", -1, buffers, lengths), -1);
}

void TestCertChain::certsFromPkcs7()
{
    const TestIdentity signer = m_ca.issue(TestKey::generate(KeyType::EcP256), CertificateProfile::endEntity("P7"));
    const TestIdentity other = m_ca.issue(TestKey::generate(KeyType::EcP256), CertificateProfile::endEntity("P7 two"));
    // The stranger has the CA's name too, but comes after it: the first match by name is taken.
    Pkcs7Ptr one = signedBy({ signer }, { m_root, m_ca, m_stranger });
    Pkcs7Ptr two = signedBy({ signer, other }, { m_root, m_ca });
    QVERIFY(one && two);
    X509StackPtr chain(CERTIFICATE::GetCertsFromPkcs7(one.get()));
    QCOMPARE(derOf(chain.get()), derOf({ signer, m_ca, m_root }));
    QVERIFY(!X509StackPtr(CERTIFICATE::GetCertsFromPkcs7(two.get())));
    QVERIFY(!CERTIFICATE::GetCertsFromPkcs7(nullptr));
}

QTEST_GUILESS_MAIN(TestCertChain)
#include "tst_certchain.moc"

/*
 * Checks certificate handling against a small hierarchy made at run time: loading chains from PEM,
 * DER, files and PKCS#12, completing a chain by downloading issuers, and verifying it against
 * trusted roots, check times and CRLs. initTestCase creates the Root, Intermediate and Other
 * authorities, serves their certificates from a local HTTP server and makes Root the trusted one;
 * the tests then issue their own leaves from these shared identities. Trust settings, cached
 * issuers and the server's request log outlive a single test, so the test that alters trust puts
 * Root back and request counts are compared with an earlier count.
 */
#include "helpers/cert-chain-ossl.h"
#include "helpers/download.h"

#include "CryptoFixtures.h"
#include "FixtureFile.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {

// Releases the stack and one reference on each certificate in it, so whatever goes into a Certs
// stack has to bring a reference of its own.
void freeCerts(STACK_OF(X509) *certs)
{
    sk_X509_pop_free(certs, X509_free);
}

// The free function is a template argument, so the deleter has no state and a unique_ptr using it
// needs no function pointer passed in.
template <typename T, void (*Free)(T *)>
struct Deleter
{
    void operator()(T *p) const { Free(p); }
};
using Certs = std::unique_ptr<STACK_OF(X509), Deleter<STACK_OF(X509), freeCerts>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
// Frees the stack but leaves its CRLs alone. revocationAgainstCheckTime pushes a pointer that its
// TestCrl still owns, and freeing the elements here too would release that CRL twice.
void freeCrls(STACK_OF(X509_CRL) *crls)
{
    sk_X509_CRL_free(crls);
}
using Crls = std::unique_ptr<STACK_OF(X509_CRL), Deleter<STACK_OF(X509_CRL), freeCrls>>;

// Keeps the order of the list. The up-ref flag takes a reference for the stack, which freeCerts
// gives back later; without it the stack would release references that belong to the
// TestCertificate objects.
Certs stackOf(const QList<TestCertificate> &certs)
{
    Certs stack(sk_X509_new_null());
    for (const TestCertificate &cert : certs)
        X509_add_cert(stack.get(), cert.x509(), X509_ADD_FLAG_UP_REF);
    return stack;
}

// The subject common names of the stack, in order.
QStringList names(STACK_OF(X509) *certs)
{
    // sk_X509_num returns -1 for a null stack, so the loop does not run and a failed load reads as
    // an empty list.
    QStringList list;
    for (int i = 0; i < sk_X509_num(certs); ++i) {
        // Starts out empty so that a subject without a common name adds an empty string rather
        // than stray bytes.
        char name[256] = "";
        X509_NAME_get_text_by_NID(X509_get_subject_name(sk_X509_value(certs, i)), NID_commonName, name, sizeof(name));
        list << QString::fromUtf8(name);
    }
    return list;
}

// An empty aia is how the tests ask for a leaf that names no place to download its issuer from.
CertificateProfile endEntity(const QString &name, const QString &aia)
{
    CertificateProfile profile = CertificateProfile::endEntity(name);
    profile.caIssuersUrl = aia;
    return profile;
}

} // namespace

// Lets QList<TestCertificate> travel through QVariant as the chain column of verifyCerts_data.
Q_DECLARE_METATYPE(TestCertificate)

class TestPdfCertChain : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order they are declared, after initTestCase, and calls a _data
    // slot to fill the table of the test with the matching name.
    void initTestCase();

    void loadCertChain_data();
    void loadCertChain();
    void loadCertFromFileAndPkcs12();
    void chainCompletion_data();
    void chainCompletion();
    void issuersThatNameEachOtherEndTheWalk();
    void cachedIssuerIsUsedWhileGood();
    void verifyCerts_data();
    void verifyCerts();
    void verifyCertsWithoutInput();
    void trustedStoreFollowsTheRoots();
    void revocationAgainstCheckTime_data();
    void revocationAgainstCheckTime();

private:
    QString url(const QByteArray &route) const { return m_server.url(route); }
    int requestsFor(const QByteArray &route) const;

    QTemporaryDir m_dir;
    TestHttpServer m_server;
    TestIdentity m_root;
    TestIdentity m_intermediate;
    // Self-signed and untrusted at the start. It serves as the wrong download in chainCompletion
    // and as the replacement root in trustedStoreFollowsTheRoots.
    TestIdentity m_other;
};

void TestPdfCertChain::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_root = TestIdentity::selfSigned(TestKey::generate(KeyType::EcP256), CertificateProfile::authority("Root"));
    m_intermediate = m_root.issue(TestKey::generate(KeyType::EcP256), CertificateProfile::authority("Intermediate"));
    m_other = TestIdentity::selfSigned(TestKey::generate(KeyType::EcP256), CertificateProfile::authority("Other"));
    QVERIFY(!m_intermediate.isNull() && !m_other.isNull());
    // The same certificate is offered in both encodings, so chainCompletion can show that either
    // one is accepted as a downloaded issuer.
    m_server.route("/intermediate.crt", TestHttpResponse::ok(m_intermediate.certificate().der()));
    m_server.route("/intermediate.pem", TestHttpResponse::ok(m_intermediate.certificate().pem()));
    m_server.route("/root.crt", TestHttpResponse::ok(m_root.certificate().der()));
    m_server.route("/other.crt", TestHttpResponse::ok(m_other.certificate().der()));
    QVERIFY(m_server.start());

    // Only the test root is trusted, through the trust settings.
    QVERIFY(trustOnly(m_root.certificate(), m_dir.filePath("trust")));
}

int TestPdfCertChain::requestsFor(const QByteArray &route) const
{
    // The comparison yields 0 or 1. It is made on the path without the query, which is why
    // requests for "/intermediate.crt?cached" count towards "/intermediate.crt".
    int count = 0;
    for (const TestHttpRequest &request : m_server.requests())
        count += request.path == route;
    return count;
}

void TestPdfCertChain::loadCertChain_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("subjects");
    const QByteArray leaf = m_intermediate.issue(TestKey::generate(KeyType::EcP256), endEntity("Leaf", QString()))
                                .certificate()
                                .pem();
    // The blocks are simply joined, and the loaded stack has to keep their order, leaf first.
    QTest::newRow("three PEM in file order") << leaf + m_intermediate.certificate().pem() + m_root.certificate().pem()
                                             << QStringList{"Leaf", "Intermediate", "Root"};
    // DER has no separators: the second certificate starts at the byte where the first one ends.
    QTest::newRow("two DER") << m_intermediate.certificate().der() + m_root.certificate().der()
                             << QStringList{"Intermediate", "Root"};
    QTest::newRow("not a certificate") << QByteArray("-----BEGIN NOTHING-----\n") << QStringList();
}

void TestPdfCertChain::loadCertChain()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, subjects);
    Certs chain(load_cert_chain(input.constData(), input.size(), nullptr));
    QCOMPARE(names(chain.get()), subjects);
    // Input without a certificate must give a null pointer. The comparison of names alone would
    // also accept an empty stack.
    QCOMPARE(bool(chain), !subjects.isEmpty());
}

void TestPdfCertChain::loadCertFromFileAndPkcs12()
{
    const QString pem = writeFixture(m_dir, "two.pem", m_intermediate.certificate().pem() + m_root.certificate().pem());
    const QByteArray path = QFile::encodeName(pem);
    // With a size of 0 the first argument is taken as a file path instead of certificate bytes.
    Certs chain(load_cert_chain(path.constData(), 0, nullptr));
    QCOMPARE(names(chain.get()), QStringList({"Intermediate", "Root"}));
    const QByteArray p12 = m_intermediate.pkcs12("123456");
    Cert cert(load_cert(p12.constData(), p12.size(), "123456"));
    // X509_dup makes a separate copy for the TestCertificate, so cert stays the sole owner of the
    // loaded one.
    QCOMPARE(names(stackOf({TestCertificate(X509_dup(cert.get()))}).get()), QStringList({"Intermediate"}));
    Cert wrong(load_cert(p12.constData(), p12.size(), "654321"));
    QVERIFY(!wrong);
}

void TestPdfCertChain::chainCompletion_data()
{
    QTest::addColumn<QByteArray>("route");
    QTest::addColumn<bool>("underRoot");
    QTest::addColumn<QStringList>("chain");
    QTest::addColumn<bool>("cached");
    QTest::newRow("issuer downloaded as DER") << QByteArray("/intermediate.crt") << false
                                              << QStringList{"Leaf", "Intermediate"} << true;
    QTest::newRow("issuer downloaded as PEM") << QByteArray("/intermediate.pem") << false
                                              << QStringList{"Leaf", "Intermediate"} << true;
    // The leaf comes straight from Root here. Root is downloaded and cached but not added to the
    // stack, so the chain stays at the leaf alone.
    QTest::newRow("AIA names the root") << QByteArray("/root.crt") << true << QStringList{"Leaf"} << true;
    // Other did not issue the leaf, so the download must end up neither in the chain nor in the
    // cache.
    QTest::newRow("download is not the issuer") << QByteArray("/other.crt") << false << QStringList{"Leaf"} << false;
    QTest::newRow("nothing to download") << QByteArray("/missing.crt") << false << QStringList{"Leaf"} << false;
    QTest::newRow("no AIA") << QByteArray() << false << QStringList{"Leaf"} << false;
}

void TestPdfCertChain::chainCompletion()
{
    QFETCH(QByteArray, route);
    QFETCH(bool, underRoot);
    QFETCH(QStringList, chain);
    QFETCH(bool, cached);
    // A fresh address per row: the AIA cache and the failed-URL ring remember addresses.
    const QString aia = route.isEmpty() ? QString() : url(route) + "?" + QUrl::toPercentEncoding(QTest::currentDataTag());
    const TestIdentity &issuer = underRoot ? m_root : m_intermediate;
    const TestIdentity leaf = issuer.issue(TestKey::generate(KeyType::EcP256), endEntity("Leaf", aia));
    Certs stack(sk_X509_new_null());
    // The stack starts empty and get_certchain puts the leaf itself in first, followed by the
    // issuers it finds; 0 is the result for a certificate that is not self-signed.
    QCOMPARE(get_certchain(leaf.certificate().x509(), stack.get()), 0);
    QCOMPARE(names(stack.get()), chain);
    char cache[FNK_PATH_SIZE] = "";
    // The cache file is named after the full address, query included. The buffer was set to an
    // empty string, so a call that writes nothing leaves a name for which QFile::exists is false.
    fnk_cache_file_path(get_aias_path(), aia.toUtf8().constData(), cache, sizeof(cache));
    QCOMPARE(QFile::exists(QString::fromUtf8(cache)), cached);

    Certs self(sk_X509_new_null());
    // A self-signed certificate has no issuer to look for: the result is 1 and nothing is added to
    // the stack.
    QCOMPARE(get_certchain(m_root.certificate().x509(), self.get()), 1);
    QCOMPARE(sk_X509_num(self.get()), 0);
}

void TestPdfCertChain::issuersThatNameEachOtherEndTheWalk()
{
    const TestKey keyX = TestKey::generate(KeyType::EcP256);
    const TestIdentity x = TestIdentity::selfSigned(keyX, CertificateProfile::authority("X"));
    const TestIdentity y = x.issue(TestKey::generate(KeyType::EcP256), CertificateProfile::authority("Y"));
    // Same name and key as x, but issued by Y. Y's signature verifies with that key, so X leads to
    // Y and Y leads back to X with no self-signed end between them.
    const TestIdentity xUnderY = y.issue(keyX, CertificateProfile::authority("X"));
    Certs stack = stackOf({xUnderY.certificate(), y.certificate()});
    QCOMPARE(get_certchain(xUnderY.certificate().x509(), stack.get()), 0);
    // Each certificate is still there once. A walk that did not notice the loop would add them
    // again or not return.
    QCOMPARE(names(stack.get()), QStringList({"X", "Y"}));
}

void TestPdfCertChain::cachedIssuerIsUsedWhileGood()
{
    const QString aia = url("/intermediate.crt") + "?cached";
    const TestIdentity leaf = m_intermediate.issue(TestKey::generate(KeyType::EcP256), endEntity("Leaf", aia));
    char cache[FNK_PATH_SIZE];
    QVERIFY(fnk_cache_file_path(get_aias_path(), aia.toUtf8().constData(), cache, sizeof(cache)));
    // Rows of chainCompletion have already asked for this route, so only the increase over this
    // count means anything.
    const int before = requestsFor("/intermediate.crt");

    Cert first(get_issuer_from_aia(leaf.certificate().x509()));
    QVERIFY(first);
    QVERIFY(QFile::exists(cache));
    Cert second(get_issuer_from_aia(leaf.certificate().x509()));
    QVERIFY(second);
    // Two lookups but one request: the second was answered from the cache file.
    QCOMPARE(requestsFor("/intermediate.crt"), before + 1);

    // An expired copy in the cache is thrown away and the issuer fetched again.
    CertificateProfile expired = CertificateProfile::authority("Intermediate");
    // Valid from 30 days ago until yesterday. Name and key are those of the real intermediate, so
    // the leaf's signature still fits and the dates are what rules this copy out.
    expired.notBefore = QDateTime::currentDateTimeUtc().addDays(-30);
    expired.notAfter = QDateTime::currentDateTimeUtc().addDays(-1);
    QVERIFY(writeFixture(cache, m_root.issue(m_intermediate.key(), expired).certificate().der()));
    Cert third(get_issuer_from_aia(leaf.certificate().x509()));
    QVERIFY(third);
    QCOMPARE(requestsFor("/intermediate.crt"), before + 2);
    // Matches the certificate the server hands out, not the expired one that was planted in the
    // cache.
    QCOMPARE(X509_cmp(third.get(), m_intermediate.certificate().x509()), 0);
}

void TestPdfCertChain::verifyCerts_data()
{
    QTest::addColumn<QList<TestCertificate>>("chain");
    QTest::addColumn<qint64>("checkTime");
    QTest::addColumn<int>("result");

    const TestCertificate leaf =
        m_intermediate.issue(TestKey::generate(KeyType::EcP256), endEntity("Leaf", QString())).certificate();
    // The self-made authorities carry the same names as the real ones but have other keys, so a
    // check that went by names alone would accept the forged leaf.
    const TestIdentity selfMadeRoot =
        TestIdentity::selfSigned(TestKey::generate(KeyType::EcP256), CertificateProfile::authority("Root"));
    const TestIdentity selfMadeIntermediate =
        selfMadeRoot.issue(TestKey::generate(KeyType::EcP256), CertificateProfile::authority("Intermediate"));
    const TestCertificate forged =
        selfMadeIntermediate.issue(TestKey::generate(KeyType::EcP256), endEntity("Leaf", QString())).certificate();
    CertificateProfile past = endEntity("Leaf", QString());
    past.notBefore = QDateTime::currentDateTimeUtc().addDays(-30);
    // Expired one hour ago. The row that checks at now - 7200 therefore looks at a moment one hour
    // before the end.
    past.notAfter = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const TestCertificate expired = m_intermediate.issue(TestKey::generate(KeyType::EcP256), past).certificate();
    const qint64 now = QDateTime::currentSecsSinceEpoch();

    const QList<TestCertificate> good{leaf, m_intermediate.certificate()};
    // A check time of 0 means the present, not 1970: the "expired" row also passes 0 and gets the
    // expired error rather than the not-yet-valid one.
    QTest::newRow("up to a trusted root") << good << qint64(0) << 0;
    QTest::newRow("with the trusted root") << (QList<TestCertificate>(good) << m_root.certificate()) << now << 0;
    QTest::newRow("self-made root") << QList<TestCertificate>{forged, selfMadeIntermediate.certificate(),
                                                              selfMadeRoot.certificate()}
                                    << qint64(0) << int(X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN);
    QTest::newRow("issuer missing") << QList<TestCertificate>{leaf} << qint64(0)
                                    << int(X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
    QTest::newRow("expired") << QList<TestCertificate>{expired, m_intermediate.certificate()} << qint64(0)
                             << int(X509_V_ERR_CERT_HAS_EXPIRED);
    QTest::newRow("expired, checked while valid") << QList<TestCertificate>{expired, m_intermediate.certificate()}
                                                  << now - 7200 << 0;
    // 10 * 86400 seconds is ten days. Together with the now - 7200 row this needs default profiles
    // whose validity starts more than two hours but less than ten days back.
    QTest::newRow("checked before it was valid") << good << now - 10 * 86400 << int(X509_V_ERR_CERT_NOT_YET_VALID);
}

void TestPdfCertChain::verifyCerts()
{
    QFETCH(QList<TestCertificate>, chain);
    QFETCH(qint64, checkTime);
    QFETCH(int, result);
    Certs stack = stackOf(chain);
    // verify_certs takes a pointer to int64_t, and qint64 can be a different type of the same
    // size, so the value is copied instead of its address being passed on.
    const int64_t at = checkTime;
    QCOMPARE(verify_certs(chain[0].x509(), stack.get(), nullptr, &at, FNK_VERIFY_FUTURE_CRLS), result);
}

void TestPdfCertChain::verifyCertsWithoutInput()
{
    Certs stack = stackOf({m_intermediate.certificate()});
    QCOMPARE(verify_certs(m_intermediate.certificate().x509(), nullptr, nullptr, nullptr, 0),
             int(X509_V_ERR_CERT_UNTRUSTED));
    // With no certificate at all there are no dates to compare; this code is simply the result for
    // a null certificate.
    QCOMPARE(verify_certs(nullptr, stack.get(), nullptr, nullptr, 0), int(X509_V_ERR_CERT_NOT_YET_VALID));
}

// One store while the roots stay; a new one after the settings or a folder's files changed, with
// the new roots in it.
void TestPdfCertChain::trustedStoreFollowsTheRoots()
{
    using Store = std::unique_ptr<X509_STORE, Deleter<X509_STORE, X509_STORE_free>>;
    const TestIdentity leaf = m_other.issue(TestKey::generate(KeyType::EcP256), endEntity("Other Leaf", QString()));
    // With an empty stack the issuer can come from nowhere but the trusted store, so the lambda
    // below tells whether Other is a trusted root.
    Certs none = stackOf({});
    const auto otherLeafTrusted = [&]() { return verify_certs(leaf.certificate().x509(), none.get(), nullptr, nullptr, 0) == 0; };
    // Held to the end of the test. While this reference lives, no new store can get the same
    // address, which makes the pointer comparisons below reliable.
    const Store first(fnk_trusted_store());
    QVERIFY(first);
    QCOMPARE(Store(fnk_trusted_store()).get(), first.get());
    QVERIFY(!otherLeafTrusted());

    // Another settings file naming another folder.
    QVERIFY(trustOnly(m_other.certificate(), m_dir.filePath("other-trust")));
    const Store second(fnk_trusted_store());
    QVERIFY(second && second.get() != first.get());
    QVERIFY(otherLeafTrusted());
    // The first folder again, its file rewritten in place.
    QVERIFY(trustOnly(m_root.certificate(), m_dir.filePath("trust")));
    QVERIFY(!otherLeafTrusted());
    QFile root(m_dir.filePath("trust/roots"));
    const QStringList files = QDir(root.fileName()).entryList(QDir::Files);
    // trustOnly must leave a single file in the folder, otherwise files.first() might not be the
    // root that is to be replaced.
    QCOMPARE(files.size(), 1);
    // Path and file count stay the same and just the content differs, so watching the settings or
    // the folder listing would not be enough to notice this.
    QVERIFY(writeFixture(QDir(root.fileName()).filePath(files.first()), m_other.certificate().pem()));
    QVERIFY(otherLeafTrusted());
    // A file added beside it.
    QVERIFY(trustOnly(m_root.certificate(), m_dir.filePath("trust")));
    QVERIFY(!otherLeafTrusted());
    QVERIFY(writeFixture(m_dir.filePath("trust/roots/added.pem"), m_other.certificate().pem()));
    QVERIFY(otherLeafTrusted());
    // Later tests verify chains up to Root, so the trust has to be put back before this one ends.
    QVERIFY(trustOnly(m_root.certificate(), m_dir.filePath("trust")));
}

void TestPdfCertChain::revocationAgainstCheckTime_data()
{
    QTest::addColumn<qint64>("revokedAfter");
    QTest::addColumn<int>("result");
    QTest::newRow("revoked before the check time") << qint64(-3600) << int(X509_V_ERR_CERT_REVOKED);
    QTest::newRow("revoked after the check time") << qint64(3600) << 0;
}

void TestPdfCertChain::revocationAgainstCheckTime()
{
    QFETCH(qint64, revokedAfter);
    QFETCH(int, result);
    CertificateProfile profile = endEntity("Leaf", QString());
    profile.serial = 4242;
    const TestCertificate leaf = m_intermediate.issue(TestKey::generate(KeyType::EcP256), profile).certificate();
    // Two hours ago. The row with +3600 thus puts the revocation one hour ago: already past today,
    // but still ahead at the check time, so the certificate must pass.
    const QDateTime checked = QDateTime::currentDateTimeUtc().addSecs(-7200);
    CrlProfile crlProfile;
    crlProfile.thisUpdate = checked.addDays(-1);
    // The serial has to equal the one given to the leaf above, since that is how a CRL names a
    // certificate.
    crlProfile.revoked.append({4242, checked.addSecs(revokedAfter), -1});
    const TestCrl crl = m_intermediate.issueCrl(crlProfile);
    QVERIFY(!crl.isNull());
    Crls crls(sk_X509_CRL_new_null());
    // The push takes no reference. crl is declared before crls and so is destroyed after it, which
    // keeps the pointer valid for the stack's whole life.
    sk_X509_CRL_push(crls.get(), crl.crl());
    Certs stack = stackOf({leaf, m_intermediate.certificate()});
    const int64_t at = checked.toSecsSinceEpoch();
    QCOMPARE(verify_certs(leaf.x509(), stack.get(), crls.get(), &at, FNK_VERIFY_FUTURE_CRLS), result);
}

QTEST_MAIN(TestPdfCertChain)
#include "tst_pdfcertchain.moc"

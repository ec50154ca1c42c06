/*
 * Tests how revocation data for a certificate chain is fetched, cached and judged, against a local
 * HTTP server that plays the OCSP responders and CRL hosts of a small test PKI. The fetching tests
 * fill slots of a revoke_info_s, slot 0 for the signer and slot 1 for its issuer, and check which
 * source filled them and which requests were made. The verifying tests pass hand-made DER answers
 * straight to the verify functions and compare result codes, with 0 for acceptance and 23 for a
 * revoked certificate. The server, PKI and cache folders are shared, so each test starts with
 * emptied caches.
 */
#include "helpers/cert-revoke-check-ossl.h"
#include "helpers/download.h"

#include "CryptoFixtures.h"
#include "RevocationPki.h"
#include "StderrCapture.h"
#include "TestHttpServer.h"

#include <openssl/ocsp.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using Answer = TestOcspResponder::Answer;

// Drops one reference on each certificate and then frees the stack, so every certificate put in
// the stack must carry a reference of its own.
struct StackFree
{
    void operator()(STACK_OF(X509) *stack) const { sk_X509_pop_free(stack, X509_free); }
};
using X509Stack = std::unique_ptr<STACK_OF(X509), StackFree>;

// Builds a stack that can outlive the list it came from: X509_ADD_FLAG_UP_REF takes the extra
// reference that StackFree later gives back. Without the flag, freeing the stack would release
// certificates still owned by the TestCertificate objects.
X509Stack stackOf(const QList<TestCertificate> &certs)
{
    X509Stack stack(sk_X509_new_null());
    for (const TestCertificate &cert : certs)
        X509_add_cert(stack.get(), cert.x509(), X509_ADD_FLAG_UP_REF);
    return stack;
}

// A revoke_info_s that releases what it holds.
struct RevokeInfo
{
    // Value-initialised, so all pointers start null and all lengths start at zero. count() and the
    // destructor rely on that for slots never filled.
    revoke_info_s info{};
    // Runs on early returns too, which matters because a failing QCOMPARE or QVERIFY leaves the
    // test function at once. Pass this type by reference, as fetch() does: a copy would hold the
    // same pointers and clear them a second time.
    ~RevokeInfo() { clear_revoke_info(&info); }
    int ocspCount() const { return count(info.ocsp); }
    int crlCount() const { return count(info.crl); }
    // Returns a deep copy, so the bytes stay valid after the slot is cleared.
    QByteArray ocsp(int i) const { return QByteArray(reinterpret_cast<const char *>(info.ocsp[i]), info.ocsp_len[i]); }
    // Fills slot i with copies of the given DER; an empty array leaves that kind null. The old
    // pointers are overwritten without being freed, so fill each slot once.
    void put(int i, const QByteArray &ocspDer, const QByteArray &crlDer = QByteArray())
    {
        info.ocsp[i] = copy(ocspDer, &info.ocsp_len[i]);
        info.crl[i] = copy(crlDer, &info.crl_len[i]);
    }

private:
    // Looks at every slot instead of stopping at the first null, because a slot may lack one kind
    // while a later slot has it, as when slot 0 holds a CRL and slot 1 an OCSP answer.
    static int count(unsigned char *const *entries)
    {
        int n = 0;
        for (int i = 0; i < FNK_REVOKE_SLOTS; ++i)
            n += entries[i] != nullptr;
        return n;
    }
    static unsigned char *copy(const QByteArray &der, int *len)
    {
        // Returns before touching *len, which keeps the zero it was initialised with.
        if (der.isEmpty())
            return nullptr;
        auto *data = static_cast<unsigned char *>(malloc(size_t(der.size())));
        memcpy(data, der.constData(), size_t(der.size()));
        *len = der.size();
        return data;
    }
};

// The chain runs from the checked certificate up to its issuers. An at of 0 means no check time:
// the verifier gets a null pointer instead of a pointer to 0, which would be 1970.
int verifyOcsp(const QList<TestCertificate> &chain, const QByteArray &der, int64_t at = 0)
{
    X509Stack stack = stackOf(chain);
    return verify_cert_ocsp(stack.get(), reinterpret_cast<const unsigned char *>(der.constData()), der.size(),
                            at ? &at : nullptr, nullptr, nullptr);
}

int verifyCrl(const QList<TestCertificate> &chain, const QByteArray &der, int64_t at = 0)
{
    X509Stack stack = stackOf(chain);
    return verify_cert_crl(stack.get(), reinterpret_cast<const unsigned char *>(der.constData()), der.size(),
                           at ? &at : nullptr, nullptr);
}

void emptyFolder(const char *path)
{
    QDir dir(QString::fromLocal8Bit(path));
    for (const QString &name : dir.entryList(QDir::Files))
        dir.remove(name);
}

} // namespace

// Lets QtTest carry Answer in a data column and QFETCH read it back. The macro specialises a
// template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Answer)

class TestPdfRevoke : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fetchesOcspFirst();
    void fallbacks_data();
    void fallbacks();
    void answerAboutAnotherCertificate();
    void revokedWhileFetching_data();
    void revokedWhileFetching();
    void ocspAnswers_data();
    void ocspAnswers();
    void crlAnswers_data();
    void crlAnswers();
    void coverage_data();
    void coverage();
    void leafOfRootGetsData();
    void silentResponder();
    void onlineBudget();
    void sm2ResponderAndCrl();

private:
    int fetch(RevokeInfo &info, int crlOnly = 0, int noFallback = 0, STACK_OF(X509) *chain = nullptr);
    // A signer of the intermediate whose responder answers only after delayMs.
    TestIdentity signerWithLateResponder(const QByteArray &name, int delayMs);

    // Members are destroyed in reverse order, so m_pki goes before the server it was built on.
    // Keep m_server declared ahead of it.
    QTemporaryDir m_dir;
    TestHttpServer m_server;
    std::unique_ptr<RevocationPki> m_pki;
};

// The server has to be running before the PKI is built on it, and the PKI has to exist before its
// root can be made the only trusted certificate.
void TestPdfRevoke::initTestCase()
{
    // A proxy set in the environment could take requests meant for the local test server, so these
    // variables are removed before the first fetch.
    for (const char *name : { "http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
        qunsetenv(name);
    QVERIFY(m_dir.isValid());
    QVERIFY(m_server.start());
    m_pki = std::make_unique<RevocationPki>(m_server);
    QVERIFY(trustOnly(m_pki->root().certificate(), m_dir.filePath("trust")));
}

// Runs before every test function and every data row. The folders must be emptied because a cached
// response answers a fetch without any request, which would upset the request counts and hide a
// responder that a test has switched off.
void TestPdfRevoke::init()
{
    QVERIFY(m_pki->renew());
    emptyFolder(get_ocsps_path());
    emptyFolder(get_crls_path());
}

// Puts back the limits that silentResponder and onlineBudget lower. Doing it here instead of in
// those tests covers the case where a check fails and the test returns early.
void TestPdfRevoke::cleanup()
{
    fnk_ocsp_set_wait(10);
    fnk_online_set_budget(10000);
}

int TestPdfRevoke::fetch(RevokeInfo &info, int crlOnly, int noFallback, STACK_OF(X509) *chain)
{
    return get_cert_revoke_info(m_pki->signer().certificate().x509(), &info.info, crlOnly, noFallback, chain);
}

void TestPdfRevoke::fetchesOcspFirst()
{
    RevokeInfo info;
    // Passed in empty; the fetch fills it with the certificates it worked on, the signer first and
    // then the intermediate.
    X509Stack chain(sk_X509_new_null());
    QCOMPARE(fetch(info, 0, 0, chain.get()), 0);
    // Signer and intermediate, the intermediate's answer from the root's responder.
    QCOMPARE(info.ocspCount(), 2);
    QCOMPARE(info.crlCount(), 0);
    QCOMPARE(m_pki->crlRequests(), 0);
    QVERIFY(X509_cmp(sk_X509_value(chain.get(), 0), m_pki->signer().certificate().x509()) == 0);
    QVERIFY(X509_cmp(sk_X509_value(chain.get(), 1), m_pki->intermediate().certificate().x509()) == 0);
    QCOMPARE(verifyOcsp({m_pki->signer().certificate(), m_pki->intermediate().certificate(), m_pki->root().certificate()},
                        info.ocsp(0)),
             0);

    // The cache holds each response as received and answers the next fetch.
    QDir cache(QString::fromLocal8Bit(get_ocsps_path()));
    QCOMPARE(cache.entryList(QDir::Files).size(), 2);
    // The loop compares contents and accumulates the result, since the test does not rely on which
    // cache file belongs to which slot.
    bool found = false;
    for (const QString &name : cache.entryList(QDir::Files)) {
        QFile file(cache.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        found = found || file.readAll() == info.ocsp(0);
    }
    QVERIFY(found);
    // An unchanged count after the second fetch shows that both answers came from the cache, not
    // from the responders.
    const int requests = m_pki->ocspRequests();
    RevokeInfo again;
    QCOMPARE(fetch(again), 0);
    QCOMPARE(again.ocspCount(), 2);
    QCOMPARE(m_pki->ocspRequests(), requests);
}

void TestPdfRevoke::fallbacks_data()
{
    QTest::addColumn<bool>("ocspUp");
    QTest::addColumn<bool>("crlUp");
    QTest::addColumn<int>("crlOnly");
    QTest::addColumn<int>("noFallback");
    QTest::addColumn<int>("ocsps");
    QTest::addColumn<int>("crls");
    QTest::addColumn<bool>("asked");
    // The fetch returns 0 in all of these rows, even when nothing could be retrieved, so the slot
    // counts are what tell the cases apart. Setting crlOnly rules out OCSP and noFallback rules
    // out CRLs, so both together leave nothing to ask for.
    QTest::newRow("responders down: CRLs") << false << true << 0 << 0 << 0 << 2 << true;
    QTest::newRow("CRLs only") << true << true << 1 << 0 << 0 << 2 << true;
    QTest::newRow("no fallback, responders down") << false << true << 0 << 1 << 0 << 0 << true;
    QTest::newRow("both flags: nothing fetched") << true << true << 1 << 1 << 0 << 0 << false;
    QTest::newRow("nothing reachable") << false << false << 0 << 0 << 0 << 0 << true;
}

void TestPdfRevoke::fallbacks()
{
    QFETCH(bool, ocspUp);
    QFETCH(bool, crlUp);
    QFETCH(int, crlOnly);
    QFETCH(int, noFallback);
    QFETCH(int, ocsps);
    QFETCH(int, crls);
    QFETCH(bool, asked);
    m_pki->setOcspUp(ocspUp);
    m_pki->setCrlUp(crlUp);
    // The PKI's counters are compared with their values from before the fetch, so requests made by
    // earlier rows do not matter.
    const int crlsBefore = m_pki->crlRequests();
    const int before = m_pki->ocspRequests() + crlsBefore;
    RevokeInfo info;
    QCOMPARE(fetch(info, crlOnly, noFallback), 0);
    QCOMPARE(info.ocspCount(), ocsps);
    QCOMPARE(info.crlCount(), crls);
    QCOMPARE(m_pki->ocspRequests() + m_pki->crlRequests() > before, asked);
    if (noFallback)
        QCOMPARE(m_pki->crlRequests(), crlsBefore);
}

// An answer that does not speak of the slot's certificate is dropped for its CRL.
void TestPdfRevoke::answerAboutAnotherCertificate()
{
    m_pki->setSignerAnswer(Answer::OtherCertificate);
    RevokeInfo info;
    QCOMPARE(fetch(info), 0);
    // Checks the slots one by one, because the counts alone would also match if the CRL had landed
    // in the intermediate's slot.
    QVERIFY(!info.info.ocsp[0] && info.info.crl[0]);
    QVERIFY(info.info.ocsp[1] && !info.info.crl[1]);
}

void TestPdfRevoke::revokedWhileFetching_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("ocspUp");
    // The level is stored as int, which needs no metatype declaration, and is cast back in the
    // test.
    QTest::newRow("signer, OCSP") << int(RevocationPki::Signer) << true;
    QTest::newRow("signer, CRL") << int(RevocationPki::Signer) << false;
    QTest::newRow("intermediate, OCSP") << int(RevocationPki::Intermediate) << true;
}

// A revoked certificate makes the fetch itself return 23, unlike an unreachable source, which
// still gives 0. This holds for either source and for the intermediate as well as the signer.
void TestPdfRevoke::revokedWhileFetching()
{
    QFETCH(int, level);
    QFETCH(bool, ocspUp);
    m_pki->revoke(RevocationPki::Level(level));
    m_pki->setOcspUp(ocspUp);
    RevokeInfo info;
    QCOMPARE(fetch(info), 23);
}

void TestPdfRevoke::ocspAnswers_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("revoked");
    QTest::addColumn<bool>("stranger");
    QTest::addColumn<int>("hoursBefore");
    QTest::addColumn<int>("expected");
    QTest::newRow("good") << Answer::Status << false << false << 0 << 0;
    QTest::newRow("revoked") << Answer::Status << true << false << 0 << 23;
    // The revocation is dated one hour back and the check is made for two hours back, so the
    // certificate was still good at that time and 0 is expected.
    QTest::newRow("revoked after the check time") << Answer::Status << true << false << 2 << 0;
    QTest::newRow("nextUpdate passed") << Answer::Stale << false << false << 0 << 74;
    QTest::newRow("another certificate") << Answer::OtherCertificate << false << false << 0 << 1;
    QTest::newRow("unauthorized") << Answer::Unauthorized << false << false << 0 << 1;
    // Expects 1 and not 23: a revoked status counts only if the signature on the answer is
    // accepted.
    QTest::newRow("revoked, signed by a stranger") << Answer::Status << true << true << 0 << 1;
}

void TestPdfRevoke::ocspAnswers()
{
    QFETCH(Answer, answer);
    QFETCH(bool, revoked);
    QFETCH(bool, stranger);
    QFETCH(int, hoursBefore);
    QFETCH(int, expected);
    const TestIdentity &ca = m_pki->intermediate();
    // A self-signed identity with a key of its own. In the stranger row it signs the answers in
    // place of the real intermediate.
    const TestIdentity other = TestIdentity::selfSigned(TestKey::generate(KeyType::EcP256),
                                                        CertificateProfile::authority("Revocation Intermediate"));
    TestOcspResponder responder(ca, stranger ? other : ca);
    const TestCertificate &signer = m_pki->signer().certificate();
    if (revoked)
        responder.markRevoked(signer, QDateTime::currentDateTimeUtc().addSecs(-3600));
    else
        responder.markGood(signer);
    responder.setAnswer(answer);
    const QByteArray der = RevocationPki::ocspAnswer(responder, signer, ca.certificate());
    // With hoursBefore 2 this is now minus 7200 seconds. With 0 it stays 0, which verifyOcsp turns
    // into no check time.
    const int64_t at = hoursBefore ? QDateTime::currentDateTimeUtc().addSecs(-3600 * hoursBefore).toSecsSinceEpoch() : 0;
    QCOMPARE(verifyOcsp({signer, ca.certificate(), m_pki->root().certificate()}, der, at), expected);
}

void TestPdfRevoke::crlAnswers_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<int>("nextUpdateDays");
    QTest::addColumn<int>("hoursBefore");
    QTest::addColumn<int>("expected");
    QTest::newRow("not listed") << -1 << false << 7 << 0 << 0;
    QTest::newRow("listed") << -1 << true << 7 << 0 << 23;
    // This reason marks an entry as lifted from the list, so the certificate counts as not revoked
    // although its serial is present.
    QTest::newRow("listed, removeFromCRL") << int(CRL_REASON_REMOVE_FROM_CRL) << true << 7 << 0 << 0;
    QTest::newRow("listed after the check time") << -1 << true << 7 << 2 << 0;
    QTest::newRow("nextUpdate passed") << -1 << false << -1 << 0 << 12;
}

// The closing checks run for every row. In the listed rows the root's CRL carries the signer's
// serial too, yet 1 is expected instead of 23, because a serial only means something together with
// the issuer of the CRL.
void TestPdfRevoke::crlAnswers()
{
    QFETCH(int, reason);
    QFETCH(bool, listed);
    QFETCH(int, nextUpdateDays);
    QFETCH(int, hoursBefore);
    QFETCH(int, expected);
    const TestCertificate &signer = m_pki->signer().certificate();
    CrlProfile profile;
    // Three days back keeps thisUpdate before nextUpdate even in the row with -1, where nextUpdate
    // is yesterday, and before the check time of two hours ago.
    profile.thisUpdate = QDateTime::currentDateTimeUtc().addDays(-3);
    profile.nextUpdate = QDateTime::currentDateTimeUtc().addDays(nextUpdateDays);
    if (listed) {
        RevokedCertificate entry;
        // ASN1_INTEGER_get returns a long and gives -1 for a serial that does not fit, so this
        // works only with the short serials of test certificates.
        entry.serial = qint64(ASN1_INTEGER_get(X509_get0_serialNumber(signer.x509())));
        entry.reason = reason;
        profile.revoked.append(entry);
    }
    const QByteArray crl = m_pki->intermediate().issueCrl(profile).der();
    const int64_t at = hoursBefore ? QDateTime::currentDateTimeUtc().addSecs(-3600 * hoursBefore).toSecsSinceEpoch() : 0;
    const QList<TestCertificate> chain{signer, m_pki->intermediate().certificate(), m_pki->root().certificate()};
    QCOMPARE(verifyCrl(chain, crl, at), expected);
    // The root's CRL speaks of the intermediate only; garbage of nothing.
    QCOMPARE(verifyCrl({signer, m_pki->intermediate().certificate()}, m_pki->root().issueCrl(profile).der()), 1);
    QCOMPARE(verifyCrl(chain, "garbage"), 1);
}

void TestPdfRevoke::coverage_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("expected");
    QTest::newRow("signer and intermediate") << QStringLiteral("SI") << 0;
    QTest::newRow("signer only") << QStringLiteral("S") << 1;
    // Two slots are filled but both speak of the signer, so the intermediate stays uncovered. The
    // number of filled slots is not enough.
    QTest::newRow("signer twice") << QStringLiteral("SS") << 1;
    QTest::newRow("signer's CRL and intermediate") << QStringLiteral("CI") << 0;
    QTest::newRow("nothing") << QString() << 1;
}

void TestPdfRevoke::coverage()
{
    QFETCH(QString, layout);
    QFETCH(int, expected);
    RevokeInfo fetched;
    QCOMPARE(fetch(fetched), 0);
    QCOMPARE(fetched.ocspCount(), 2);
    RevokeInfo info;
    for (int i = 0; i < layout.size(); ++i) {
        const QChar kind = layout.at(i);
        if (kind == 'C')
            info.put(i, QByteArray(), m_pki->crl(RevocationPki::Signer));
        else
            info.put(i, fetched.ocsp(kind == 'S' ? 0 : 1));
    }
    // The issuers come from the given certificates; the root is found among the trusted ones.
    X509Stack certs = stackOf({m_pki->intermediate().certificate()});
    QCOMPARE(verify_cert_revoke_info(m_pki->signer().certificate().x509(), certs.get(), &info.info, nullptr), expected);
}

// The leaf's profile is given only a CRL address, and its issuer is the root itself, so a single
// CRL covers the whole chain. No certificates are passed for verification: the issuer is found
// among the trusted ones.
void TestPdfRevoke::leafOfRootGetsData()
{
    CertificateProfile profile = CertificateProfile::endEntity("Issued by the root");
    profile.crlUrl = m_server.url("/root.crl") + QStringLiteral("?leaf");
    const TestIdentity leaf = m_pki->root().issue(TestKey::generate(KeyType::EcP256), profile);
    RevokeInfo info;
    QCOMPARE(get_cert_revoke_info(leaf.certificate().x509(), &info.info, 0, 0, nullptr), 0);
    QCOMPARE(info.crlCount(), 1);
    QCOMPARE(verify_cert_revoke_info(leaf.certificate().x509(), nullptr, &info.info, nullptr), 0);
}

// The name goes into both the route and the certificate's OCSP address, and the two must match for
// the request to reach the delayed answer. The body is empty, so only the delay matters to the
// callers. The CRL address serves the intermediate's ordinary CRL, with the name as a query to
// keep the addresses distinct.
TestIdentity TestPdfRevoke::signerWithLateResponder(const QByteArray &name, int delayMs)
{
    TestHttpResponse late = TestHttpResponse::ok(QByteArray());
    late.delayMs = delayMs;
    m_server.route("/ocsp/" + name, late);
    CertificateProfile profile = CertificateProfile::endEntity(QString::fromLatin1(name));
    profile.ocspUrl = m_server.url("/ocsp/" + name);
    profile.crlUrl = m_server.url("/intermediate.crl") + QStringLiteral("?") + QString::fromLatin1(name);
    return m_pki->intermediate().issue(TestKey::generate(KeyType::EcP256), profile);
}

void TestPdfRevoke::silentResponder()
{
    const TestIdentity signer = signerWithLateResponder("silent", 3000);
    // Much shorter than the 3000 ms delay, so the request is given up before the answer arrives.
    fnk_ocsp_set_wait(1);
    StderrCapture capture;
    unsigned char *der = nullptr;
    int len = 0;
    QCOMPARE(req_ocsp(signer.certificate().x509(), m_pki->intermediate().certificate().x509(), &der, &len), 1);
    // The capture ends here, so the later fetches are not part of the checked output.
    QVERIFY(capture.finish().contains("Timeout on request\n"));
    QVERIFY(!der);
    // The fetch then falls back to the CRL.
    X509Stack chain = stackOf({signer.certificate(), m_pki->intermediate().certificate()});
    RevokeInfo info;
    // With noFallback set the timeout leaves no CRL behind; the second fetch, without it, must
    // fill the signer's CRL slot.
    QCOMPARE(get_cert_revoke_info(signer.certificate().x509(), &info.info, 0, 1, chain.get()), 0);
    QCOMPARE(info.crlCount(), 0);
    RevokeInfo withFallback;
    QCOMPARE(get_cert_revoke_info(signer.certificate().x509(), &withFallback.info, 0, 0, chain.get()), 0);
    QVERIFY(withFallback.info.crl[0]);
}

// Here the single request keeps its usual wait, and the overall budget of 500 ends it well before
// the 2500 ms answer. The budget is set before it begins, and the fetch has to run between begin
// and end.
void TestPdfRevoke::onlineBudget()
{
    const TestIdentity signer = signerWithLateResponder("late", 2500);
    X509Stack chain = stackOf({signer.certificate(), m_pki->intermediate().certificate()});
    fnk_online_set_budget(500);
    fnk_online_budget_begin();
    StderrCapture capture;
    RevokeInfo info;
    const int crlsBefore = m_pki->crlRequests();
    // The budget ends the wait long before the responder's answer and leaves nothing for the CRL.
    QCOMPARE(get_cert_revoke_info(signer.certificate().x509(), &info.info, 0, 0, chain.get()), 0);
    fnk_online_budget_end();
    QVERIFY(capture.finish().contains("Timeout on"));
    // Neither slot gets anything, although the intermediate's own responder would have answered:
    // the budget covers the whole fetch, not one certificate.
    QCOMPARE(info.ocspCount() + info.crlCount(), 0);
    QCOMPARE(m_pki->crlRequests(), crlsBefore);
    // Once the budget has ended, -1 is reported instead of a remaining amount.
    QCOMPARE(fnk_online_left(), -1L);
}

// Repeats the good and revoked cases with SM2 keys throughout. The root is both issuer and OCSP
// signer, so the chain has just two certificates.
void TestPdfRevoke::sm2ResponderAndCrl()
{
    const TestIdentity root = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("SM2 Root"));
    const TestIdentity leaf = root.issue(TestKey::generate(KeyType::Sm2), CertificateProfile::endEntity("SM2 Signer"));
    QVERIFY(!leaf.isNull());
    TestOcspResponder responder(root, root);
    QVERIFY(!responder.isNull());
    responder.markGood(leaf.certificate());
    const QList<TestCertificate> chain{leaf.certificate(), root.certificate()};
    QCOMPARE(verifyOcsp(chain, RevocationPki::ocspAnswer(responder, leaf.certificate(), root.certificate())), 0);
    // Changes the status held by the same responder. The answer has to be built again afterwards,
    // as the next line does, because the earlier one still says good.
    responder.markRevoked(leaf.certificate(), QDateTime::currentDateTimeUtc().addSecs(-60));
    QCOMPARE(verifyOcsp(chain, RevocationPki::ocspAnswer(responder, leaf.certificate(), root.certificate())), 23);
    // A default profile lists no certificates, so this CRL accepts the leaf.
    QCOMPARE(verifyCrl(chain, root.issueCrl(CrlProfile()).der()), 0);
    CrlProfile listed;
    RevokedCertificate entry;
    entry.serial = qint64(ASN1_INTEGER_get(X509_get0_serialNumber(leaf.certificate().x509())));
    listed.revoked.append(entry);
    QCOMPARE(verifyCrl(chain, root.issueCrl(listed).der()), 23);
}

// Runs the tests with a QCoreApplication and needs no display. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPdfRevoke)
#include "tst_pdfrevoke.moc"

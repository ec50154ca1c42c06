/*
 * Serves OCSP answers, CRLs and CA certificates for a three-level chain, and lets a test switch,
 * delay or revoke them between requests. The constructor registers the routes once; their handlers
 * read a shared Services object under its lock, so renew and the setters change later answers
 * without touching the routes. Call renew, and see it succeed, before revoke or setSignerAnswer,
 * because it creates the responders and the lower two certificates.
 */
#include "RevocationPki.h"

#include "CertificateProfile.h"
#include "TestHttpServer.h"
#include "TestKey.h"

#include <openssl/ocsp.h>
#include <openssl/x509.h>

#include <QDateTime>

// State shared by the test and the route handlers. Once the routes are registered, lock must be
// held for every access.
struct RevocationPki::Services
{
    QMutex lock;
    bool ocspUp = true;
    bool crlUp = true;
    int ocspDelayMs = 0;
    // Both responders are null until the first successful issue in renew; the OCSP routes answer
    // 503 until then.
    std::unique_ptr<TestOcspResponder> rootResponder;
    std::unique_ptr<TestOcspResponder> intermediateResponder;
    CrlProfile rootCrl;
    CrlProfile intermediateCrl;
    TestIdentity root;
    TestIdentity intermediate;
    // Totals over the life of the object: renew does not reset them, so a test compares counts
    // before and after a step.
    int ocspRequests = 0;
    int crlRequests = 0;
};

namespace {

// ASN1_INTEGER_get returns a long, so the serial has to fit in one.
qint64 serialOf(const TestCertificate &cert)
{
    return qint64(ASN1_INTEGER_get(X509_get0_serialNumber(cert.x509())));
}

TestHttpResponse unavailable()
{
    TestHttpResponse response;
    response.status = 503;
    return response;
}

} // namespace

RevocationPki::RevocationPki(TestHttpServer &server) : m_server(server), m_services(std::make_shared<Services>())
{
    m_root = TestIdentity::selfSigned(TestKey::generate(KeyType::Rsa), CertificateProfile::authority("Revocation Root"));
    m_services->root = m_root;
    // The server may outlive this object. Handlers hold a weak pointer, so a request that comes
    // after destruction gets 503 instead of reaching freed state.
    std::weak_ptr<Services> weak = m_services;
    m_server.route("/root.crt", TestHttpResponse::ok(m_root.certificate().der()));
    // A factory: the outer call fixes which level answers, and the lambda it returns handles the
    // requests.
    const auto ocsp = [weak](bool forRoot) {
        return [weak, forRoot](const TestHttpRequest &request) {
            std::shared_ptr<Services> s = weak.lock();
            if (!s)
                return unavailable();
            QMutexLocker locker(&s->lock);
            // Counted before the check for an outage, so requests answered with 503 count too.
            s->ocspRequests++;
            TestOcspResponder *responder = forRoot ? s->rootResponder.get() : s->intermediateResponder.get();
            if (!s->ocspUp || !responder)
                return unavailable();
            TestHttpResponse response = TestHttpResponse::ok(responder->respond(request.body))
                                            .withHeader("Content-Type", "application/ocsp-response");
            // The delay travels with the response; sleeping here would hold the lock and block the
            // setters meanwhile.
            response.delayMs = s->ocspDelayMs;
            return response;
        };
    };
    m_server.route("/ocsp/root", ocsp(true));
    m_server.route("/ocsp/intermediate", ocsp(false));
    const auto crl = [weak](bool forRoot) {
        return [weak, forRoot](const TestHttpRequest &) {
            std::shared_ptr<Services> s = weak.lock();
            if (!s)
                return unavailable();
            QMutexLocker locker(&s->lock);
            s->crlRequests++;
            if (!s->crlUp)
                return unavailable();
            // The CRL is issued anew for each request, so a revocation shows in the next download.
            return TestHttpResponse::ok(forRoot ? s->root.issueCrl(s->rootCrl).der()
                                                : s->intermediate.issueCrl(s->intermediateCrl).der());
        };
    };
    m_server.route("/root.crl", crl(true));
    m_server.route("/intermediate.crl", crl(false));
    // A handler rather than a fixed response as for /root.crt, because renew replaces the
    // intermediate while the root stays.
    m_server.route("/intermediate.crt", [weak](const TestHttpRequest &) {
        std::shared_ptr<Services> s = weak.lock();
        if (!s)
            return unavailable();
        QMutexLocker locker(&s->lock);
        return TestHttpResponse::ok(s->intermediate.certificate().der());
    });
}

RevocationPki::~RevocationPki() = default;

bool RevocationPki::renew()
{
    // The first call tags its URLs "?g=1", the next "?g=2". The number also goes up when the
    // renewal fails, so no tag is used twice.
    const QString tag = QStringLiteral("?g=%1").arg(++m_generation);
    CertificateProfile intermediate = CertificateProfile::authority("Revocation Intermediate");
    // No tag here: the root is the same certificate in every chain.
    intermediate.caIssuersUrl = m_server.url("/root.crt");
    intermediate.ocspUrl = m_server.url("/ocsp/root") + tag;
    intermediate.crlUrl = m_server.url("/root.crl") + tag;
    m_intermediate = m_root.issue(TestKey::generate(KeyType::Rsa), intermediate);
    CertificateProfile signer = CertificateProfile::endEntity("Revocation Signer");
    signer.caIssuersUrl = m_server.url("/intermediate.crt") + tag;
    signer.ocspUrl = m_server.url("/ocsp/intermediate") + tag;
    signer.crlUrl = m_server.url("/intermediate.crl") + tag;
    m_signer = m_intermediate.issue(TestKey::generate(KeyType::Rsa), signer);
    if (m_intermediate.isNull() || m_signer.isNull())
        return false;
    // The shared state changes only after both certificates exist, and under one lock, so no
    // request sees a mix of old and new chain. When issuing fails, the routes keep serving the
    // previous state.
    QMutexLocker locker(&m_services->lock);
    m_services->ocspUp = m_services->crlUp = true;
    m_services->ocspDelayMs = 0;
    m_services->intermediate = m_intermediate;
    m_services->rootCrl = CrlProfile();
    m_services->intermediateCrl = CrlProfile();
    // New responders drop earlier revocations and any answer set with setSignerAnswer. The root's
    // responder speaks for the intermediate, and the intermediate's for the signer.
    m_services->rootResponder = std::make_unique<TestOcspResponder>(m_root, m_root);
    m_services->intermediateResponder = std::make_unique<TestOcspResponder>(m_intermediate, m_intermediate);
    m_services->rootResponder->markGood(m_intermediate.certificate());
    m_services->intermediateResponder->markGood(m_signer.certificate());
    return !m_services->rootResponder->isNull() && !m_services->intermediateResponder->isNull();
}

QByteArray RevocationPki::signerPkcs12(const QByteArray &pin) const
{
    return m_signer.pkcs12(pin);
}

void RevocationPki::setOcspUp(bool up)
{
    QMutexLocker locker(&m_services->lock);
    m_services->ocspUp = up;
}

void RevocationPki::setOcspDelay(int ms)
{
    QMutexLocker locker(&m_services->lock);
    m_services->ocspDelayMs = ms;
}

void RevocationPki::setCrlUp(bool up)
{
    QMutexLocker locker(&m_services->lock);
    m_services->crlUp = up;
}

// level names the revoked certificate, while the entries go to its issuer: Signer changes the
// intermediate's responder and CRL, Intermediate those of the root. Both get the same time, so
// OCSP and CRL agree. Only renew undoes it.
void RevocationPki::revoke(Level level)
{
    const TestCertificate &cert = level == Signer ? m_signer.certificate() : m_intermediate.certificate();
    const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-3600);
    QMutexLocker locker(&m_services->lock);
    (level == Signer ? m_services->intermediateResponder : m_services->rootResponder)->markRevoked(cert, when);
    RevokedCertificate entry;
    entry.serial = serialOf(cert);
    entry.revocationDate = when;
    (level == Signer ? m_services->intermediateCrl : m_services->rootCrl).revoked.append(entry);
}

// Holds until renew makes a new responder; the root's responder is not affected.
void RevocationPki::setSignerAnswer(TestOcspResponder::Answer answer)
{
    QMutexLocker locker(&m_services->lock);
    m_services->intermediateResponder->setAnswer(answer);
}

// Issued directly, without a request to the server, so it works while the CRL routes are down and
// does not raise crlRequests.
QByteArray RevocationPki::crl(Level level) const
{
    QMutexLocker locker(&m_services->lock);
    return level == Signer ? m_intermediate.issueCrl(m_services->intermediateCrl).der()
                           : m_root.issueCrl(m_services->rootCrl).der();
}

int RevocationPki::ocspRequests() const
{
    QMutexLocker locker(&m_services->lock);
    return m_services->ocspRequests;
}

int RevocationPki::crlRequests() const
{
    QMutexLocker locker(&m_services->lock);
    return m_services->crlRequests;
}

QByteArray RevocationPki::ocspAnswer(TestOcspResponder &responder, const TestCertificate &cert,
                                     const TestCertificate &issuer)
{
    OCSP_REQUEST *req = OCSP_REQUEST_new();
    // A null digest selects SHA-1. The id is built from the issuer's name and key and the serial
    // of cert, so issuer must be the certificate that issued cert.
    OCSP_CERTID *id = OCSP_cert_to_id(nullptr, cert.x509(), issuer.x509());
    QByteArray der;
    if (req && id && OCSP_request_add0_id(req, id)) {
        // On success the request owns the id. Clearing the pointer turns the OCSP_CERTID_free
        // below into a no-op; otherwise the id would be freed twice.
        id = nullptr;
        unsigned char *out = nullptr;
        // With out null, OpenSSL allocates the buffer itself, hence the OPENSSL_free after the
        // copy. A negative length, its error result, becomes an empty array.
        const int len = i2d_OCSP_REQUEST(req, &out);
        der = QByteArray(reinterpret_cast<const char *>(out), qMax(len, 0));
        OPENSSL_free(out);
    }
    OCSP_CERTID_free(id);
    OCSP_REQUEST_free(req);
    // If the request could not be built, der is empty and the responder is still asked, with that
    // empty body.
    return responder.respond(der);
}

#ifndef REVOCATIONPKI_H
#define REVOCATIONPKI_H

#include "CrlProfile.h"
#include "TestIdentity.h"
#include "TestOcspResponder.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <memory>

class TestHttpServer;

// A three-level RSA chain whose revocation services run on a test server on 127.0.0.1: the
// root (trusted by the caller), an intermediate and a signer, each below the root naming its
// issuer (caIssuers), its OCSP responder and its CRL. Every chain made gets URLs of its own
// (a tag in the query), so caches and failure records of one chain never serve another.
class RevocationPki
{
    Q_DISABLE_COPY(RevocationPki)
public:
    enum Level { Intermediate = 0, Signer = 1 };

    // Routes on the server; the root is made once and stays.
    explicit RevocationPki(TestHttpServer &server);
    ~RevocationPki();

    // A new intermediate and signer, both good in OCSP and CRLs, every service up.
    bool renew();

    const TestIdentity &root() const { return m_root; }
    const TestIdentity &intermediate() const { return m_intermediate; }
    const TestIdentity &signer() const { return m_signer; }
    // The signer's PKCS#12 (without the CA certificates: they come through AIA).
    QByteArray signerPkcs12(const QByteArray &pin) const;

    // The responders (OCSP of both levels) or the CRL points answer errors while down.
    void setOcspUp(bool up);
    void setCrlUp(bool up);
    // The responders answer only after this delay.
    void setOcspDelay(int ms);
    // Revoked an hour ago, in OCSP and in the CRL.
    void revoke(Level level);
    // Responses of the signer's responder come from this answer.
    void setSignerAnswer(TestOcspResponder::Answer answer);

    // The DER CRL the level's issuer publishes now.
    QByteArray crl(Level level) const;

    // The responder's DER answer to a request about cert (SHA-1 certificate id).
    static QByteArray ocspAnswer(TestOcspResponder &responder, const TestCertificate &cert, const TestCertificate &issuer);

    // Requests to the OCSP and CRL routes so far.
    int ocspRequests() const;
    int crlRequests() const;

private:
    struct Services;
    TestHttpServer &m_server;
    TestIdentity m_root;
    TestIdentity m_intermediate;
    TestIdentity m_signer;
    std::shared_ptr<Services> m_services;
    int m_generation = 0;
};

#endif

#ifndef TESTCERTIFICATE_H
#define TESTCERTIFICATE_H

#include <openssl/x509.h>

#include <QByteArray>

#include <memory>

// An X.509 certificate made at test time. Copies share the certificate.
class TestCertificate
{
public:
    TestCertificate();
    // Takes ownership of the certificate.
    explicit TestCertificate(X509 *owned);
    // A fresh object decoded from DER: it carries nothing that signing left on the original.
    static TestCertificate fromDer(const QByteArray &der);

    bool isNull() const;
    X509 *x509() const;
    QByteArray der() const;
    QByteArray pem() const;

private:
    std::shared_ptr<X509> m_cert;
};

#endif

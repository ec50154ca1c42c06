#ifndef TESTCRL_H
#define TESTCRL_H

#include <openssl/x509.h>

#include <QByteArray>

#include <memory>

// A certificate revocation list made at test time. Copies share the list.
class TestCrl
{
public:
    TestCrl();
    // Takes ownership of the list.
    explicit TestCrl(X509_CRL *owned);

    bool isNull() const;
    X509_CRL *crl() const;
    QByteArray der() const;
    QByteArray pem() const;

private:
    std::shared_ptr<X509_CRL> m_crl;
};

#endif

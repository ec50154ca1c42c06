#ifndef TESTTLSCA_H
#define TESTTLSCA_H

#include <QByteArray>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

// A throw-away certificate authority for TLS tests: an EC P-256 root that issues server
// certificates for 127.0.0.1 and localhost, everything as PEM.
class TestTlsCa
{
    Q_DISABLE_COPY(TestTlsCa)
public:
    struct Identity
    {
        QByteArray certificatePem;
        QByteArray keyPem;
    };

    explicit TestTlsCa(const QByteArray &commonName);
    ~TestTlsCa();

    bool isValid() const;
    QByteArray certificatePem() const;
    // Empty on failure.
    Identity issueServer() const;

private:
    EVP_PKEY *m_key;
    X509 *m_certificate;
};

#endif

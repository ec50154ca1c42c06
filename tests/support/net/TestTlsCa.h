#ifndef TESTTLSCA_H
#define TESTTLSCA_H

#include "TestIdentity.h"

#include <QByteArray>

// A throw-away certificate authority for TLS tests: an EC P-256 root that issues server
// certificates for 127.0.0.1 and localhost, everything as PEM.
class TestTlsCa
{
public:
    struct Identity
    {
        QByteArray certificatePem;
        QByteArray keyPem;
    };

    explicit TestTlsCa(const QByteArray &commonName);

    bool isValid() const;
    QByteArray certificatePem() const;
    // Empty on failure.
    Identity issueServer() const;

private:
    TestIdentity m_root;
};

#endif

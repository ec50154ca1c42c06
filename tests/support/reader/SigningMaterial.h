#ifndef SIGNINGMATERIAL_H
#define SIGNINGMATERIAL_H

#include "TestHttpServer.h"
#include "TestIdentity.h"

#include <QString>

// What a user signs with, made in a folder: an SM2 PKCS#12 whose signer names its issuer at a
// loopback server (so the chain completes), a seal file, and the root as the only trusted one.
class SigningMaterial
{
public:
    // Clears proxy variables so the loopback server is reached directly.
    bool make(const QString &folder, const QString &name, const QString &pin);

    QString pfxPath() const;
    QString sealPath() const;

private:
    TestHttpServer m_server;
    TestIdentity m_root;
    QString m_pfx;
    QString m_seal;
};

#endif

#ifndef RDINSTALLERCHECK_H
#define RDINSTALLERCHECK_H

#include <QByteArray>
#include <QString>

// Checks a downloaded installer before it is started: a detached Ed25519 signature in
// "<installer>.sig" (the 64 raw bytes, as "openssl pkeyutl -sign -rawin" writes them) over the
// installer's bytes, made with the publisher's key. Ed25519 needs no digest choice and verifies the
// mapped file in one pass.
class RdInstallerCheck
{
public:
    // A PEM public key; an empty one means the publisher's key built into the program.
    explicit RdInstallerCheck(const QByteArray& publicKeyPem = QByteArray());

    static QString signaturePath(const QString& installer);
    // False for a missing or empty installer, a missing or malformed signature, an unusable key or a
    // signature that does not match.
    bool verify(const QString& installer) const;

private:
    QByteArray m_publicKeyPem;
};

#endif

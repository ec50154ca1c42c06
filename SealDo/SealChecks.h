#ifndef SEALCHECKS_H
#define SEALCHECKS_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct SESeal;

// The checks of a seal itself, apart from the signature value around it: its validity period, the
// certificates it is bound to, and its maker's signature. Times are seconds since 1970 UTC.
class SealChecks
{
public:
    SealChecks() = delete;

    // Why the seal does not carry a signature made by `signerCert` at `signedAt`: the first check
    // that fails, as the user reads it; empty when all pass.
    static QString problem(SESeal &seal, const QByteArray &signerCert, qint64 signedAt);
    // Why the seal cannot be used by `signerCert` at `when` (validity and certificate list only).
    static QString signingProblem(const SESeal &seal, const QByteArray &signerCert, qint64 when);
    static bool coversTime(const SESeal &seal, qint64 when);
    // An empty list binds the seal to no certificate; otherwise the signer's must be one of it.
    static bool namesSigner(const SESeal &seal, const QByteArray &signerCert);
    // The maker's signature over the seal information verifies with the maker's certificate.
    static bool makerSigned(SESeal &seal);
    // The certificates the seal carries (its list and the maker's), in PEM.
    static QByteArray carriedCerts(const SESeal &seal);
    // Every certificate of a chain in memory (PEM or DER), in PEM; empty when none reads.
    static QByteArray pemOf(const QByteArray &certs);
    // The certificate (PEM or DER, the first of a chain) is valid at `when`.
    static bool certificateCovers(const QByteArray &cert, qint64 when);
    // A signing time as the signature value or "Signature.xml" writes it; 0 when it is none.
    static qint64 timeOf(const QByteArray &text);

    static QString outsideValidityText();
    static QString signerOutsideValidityText();
    static QString signerNotListedText();
    static QString makerSignatureText();
};

#endif

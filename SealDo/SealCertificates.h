#ifndef SEALCERTIFICATES_H
#define SEALCERTIFICATES_H

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

class QString;
struct CertDetailInfo_st;

// The certificate steps of the seal engine on the PKI interface: display records and chains.
class SealCertificates
{
public:
    SealCertificates() = delete;

    // Fills a zero-filled record from one certificate in the two passes of GetCertInfo; false,
    // with the record untouched, when the bytes hold no certificate.
    static bool fill(const QByteArray &cert, CertDetailInfo_st &info);
    // The DER certificates of a chain in memory, in chain order; none when it cannot be split.
    static QVector<QByteArray> split(const char *chain, int length);
    // Completes the chain (up to four tries while its end is not self-issued) and verifies the
    // certificate up to a trusted root; 1 when no try reaches a self-issued end.
    static int verifyChain(const QByteArray &cert);
    // The same with the issuers at hand searched first (PEM or DER, may be empty) and the chain
    // judged at `checkTime` (seconds since 1970 UTC, 0 now).
    static int verifyChain(const QByteArray &cert, const QByteArray &atHand, qint64 checkTime);
    // Only completes the chain: 1 when it does not end self-issued, else GetCertChain's code.
    static int completeChain(const QByteArray &cert);
    // The DER or PEM bytes of a Base64 certificate text: 0, -2 for an empty text, -1 when it is
    // not Base64.
    static int decode(const QString &text, QByteArray *cert);
};

#endif

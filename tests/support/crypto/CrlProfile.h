#ifndef CRLPROFILE_H
#define CRLPROFILE_H

#include <QDateTime>
#include <QList>

// One revoked certificate of a test CRL; reason -1 leaves the reason code out, otherwise one of
// the library's CRL_REASON_* values.
struct RevokedCertificate
{
    qint64 serial = 0;
    QDateTime revocationDate = QDateTime::currentDateTimeUtc().addSecs(-3600);
    int reason = -1;
};

// What a test CRL holds.
struct CrlProfile
{
    QDateTime thisUpdate = QDateTime::currentDateTimeUtc().addSecs(-3600);
    QDateTime nextUpdate = QDateTime::currentDateTimeUtc().addDays(7);
    qint64 number = 1;
    QList<RevokedCertificate> revoked;
    // As for certificates: empty means SM3 under an SM2 issuer key, SHA256 under any other.
    QString digest;
};

#endif

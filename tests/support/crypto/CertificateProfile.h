#ifndef CERTIFICATEPROFILE_H
#define CERTIFICATEPROFILE_H

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

// What a test certificate holds. Extension values are written in the crypto library's
// configuration syntax (as in "openssl x509 -extfile"); an empty text leaves the extension out.
struct CertificateProfile
{
    QString commonName = QStringLiteral("Fennick Test");
    QString organization;
    QString country = QStringLiteral("CN");
    // 0: a random positive 63-bit serial number.
    qint64 serial = 0;
    QDateTime notBefore = QDateTime::currentDateTimeUtc().addDays(-1);
    QDateTime notAfter = QDateTime::currentDateTimeUtc().addDays(365);
    // basicConstraints: critical CA:TRUE for authorities (with pathlen when not -1), CA:FALSE otherwise.
    bool ca = false;
    int pathLength = -1;
    QString keyUsage;         // e.g. "critical,digitalSignature,nonRepudiation"
    QString extendedKeyUsage; // e.g. "critical,timeStamping"
    // Authority information access and CRL distribution point; each URL must name host
    // 127.0.0.1 (the fixture refuses any other), typically a loopback server of the test.
    QString caIssuersUrl;
    QString ocspUrl;
    QString crlUrl;
    // Further extensions: the library's extension name and its value text.
    QList<QPair<QString, QString>> extensions;
    // The issuer's digest name; empty: SM3 under an SM2 issuer key, SHA256 under any other.
    QString digest;

    // Root or intermediate: CA with keyCertSign and cRLSign.
    static CertificateProfile authority(const QString &commonName);
    // Signer: digitalSignature and nonRepudiation.
    static CertificateProfile endEntity(const QString &commonName);
};

#endif

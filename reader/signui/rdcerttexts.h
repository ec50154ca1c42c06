#ifndef RDCERTTEXTS_H
#define RDCERTTEXTS_H

#include <QString>
#include <QStringList>

struct CertDetailInfo_st;

// The texts of one certificate as the signature dialogs show them, copied out of the seal engine's
// certificate record so that the dialogs keep nothing that points into its buffers.
struct RdCertTexts
{
    // Buffers are read up to their NUL and never past their size; a field without buffer is empty.
    static RdCertTexts fromDetail(const CertDetailInfo_st& info);

    int version = 0; // as encoded: 0 for v1, 2 for v3
    QString subjectCN;
    QString subjectO;
    QString subjectOU;
    QString issuerCN;
    QString issuerO;
    QString issuerOU;
    QString serialNumber;
    QString signAlgName;
    QString signatureValue;
    QString subject;
    QString issuer;
    QString notBefore;
    QString notAfter;
    QString publicKey;
    QString keyType; // "RSA", "SM2", "ECC" or empty
    int keyBits = 0;
    quint16 keyUsage = 0; // X.509 bits: 128 digital signature ... 1 encipher only, 32768 decipher only
    QStringList extKeyUsage; // dotted OIDs, in record order
    QString basicConstraints;
    QString subjectKeyId;
    QString authorityKeyId;
    QString authorityInfoAccess;
    QString certPolicies;
    QString crlDistPoints;
    QString sha1Thumbprint;
    QString sm3Thumbprint;
};

#endif

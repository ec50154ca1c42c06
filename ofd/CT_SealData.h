#ifndef CT_SEALDATA_H
#define CT_SEALDATA_H

#include <QByteArray>
#include <QString>

class CT_SignedInfo;

// One seal or signature as shown to the user. Every field is public; signedInfo belongs to the document model.
class CT_SealData
{
public:
    // Note the order: the signer's certificate comes before the seal maker's.
    CT_SealData(const QString &sealName, int picWidth, int picHeight, const QString &picPath,
                const QString &makeDate, const QString &validFrom, const QString &validTo,
                const QByteArray &signCert, const QByteArray &sealCert, const QString &sealMaker, double x,
                double y, const QString &signTime, const QString &signMethod, const QByteArray &tsaCert);

    // A null value keeps the reference held.
    void setSignedInfo(CT_SignedInfo *info);
    // The signer verified, no covered file changed and nothing else found wrong.
    bool isValid() const;

    QString sealName;
    int picWidth; // millimetres for OFD, as stored in the seal
    int picHeight;
    QString picPath;
    QString makeDate;
    QString validFrom;
    QString validTo;
    QByteArray sealCert;
    QByteArray signCert;
    QString sealMaker;
    CT_SignedInfo *signedInfo = nullptr; // not owned
    bool docChanged = false;
    int certStatus = 0; // 0: the signer's certificate verified
    double x; // pixels at 96 dpi
    double y;
    QString signTime;
    int sealKind = 2; // 1 PDF signature, 2 OFD signature
    QString signMethod;
    int pageIndex = 0;
    bool hasTimestamp = false;
    QByteArray tsaCert;
    int certLevel = 0;
    int certifyMode = 0;
    QString problem; // why the signature is not valid beyond changed files and the signer; empty: nothing
    qint64 signedAt = 0; // the signing time in seconds since 1970 UTC; 0 unknown (checked as now)
    QByteArray issuerCerts; // PEM certificates that came with the signature, for the signer's chain
    bool visible = true; // false: nothing of it shows on its page (an invisible PDF signature)
};

#endif

#ifndef CT_SIGNATURE_H
#define CT_SIGNATURE_H

#include "ST_ID.h"
#include "ST_Loc.h"

#include <QString>
#include <QVector>

class Signature;

// One entry of a signature list, pointing to the signature's own file.
class CT_Signature
{
public:
    CT_Signature(const QString &type, const QString &baseLoc, const QString &referringPath);
    ~CT_Signature();

    void setID(int id);
    void setType(const QString &type);
    void setBaseLoc(const QString &referringPath, const QString &baseLoc);
    // Releases the held signatures and adopts list; null or the held list changes nothing.
    void setSignatureList(QVector<Signature *> *list);

    ST_ID ID;
    QString Type;
    ST_Loc BaseLoc;
    QVector<Signature *> *SignatureList; // owned; one entry after reading, null when the file had none

private:
    Q_DISABLE_COPY(CT_Signature)
};

#endif

#ifndef SIGNATURE_H
#define SIGNATURE_H

#include "ST_Loc.h"

#include <QString>

class CT_SignedInfo;

// The content of one Signature.xml.
class Signature
{
public:
    explicit Signature(const QString &signedValue);
    ~Signature();

    void setSignedValue(const QString &path);
    // Releases the held signed information and adopts info (null allowed).
    void setSignedInfo(CT_SignedInfo *info);

    CT_SignedInfo *SignedInfo; // owned
    ST_Loc SignedValue;

private:
    Q_DISABLE_COPY(Signature)
};

#endif

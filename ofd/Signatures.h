#ifndef SIGNATURES_H
#define SIGNATURES_H

#include "ST_ID.h"

#include <QVector>

class CT_Signature;

// The signature list of one document (Signatures.xml).
class Signatures
{
public:
    Signatures();
    ~Signatures();

    ST_ID MaxSignId;
    QVector<CT_Signature *> *SignatureEntries; // owned

private:
    Q_DISABLE_COPY(Signatures)
};

#endif

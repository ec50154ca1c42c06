/*
 * Holds the signed information, null until setSignedInfo adopts one, and the location of the
 * signed value.
 */
#include "Signature.h"

#include "CT_SignedInfo.h"
#include "Ownership.h"

Signature::Signature(const QString &signedValue) : SignedInfo(nullptr)
{
    setSignedValue(signedValue);
}

Signature::~Signature()
{
    delete SignedInfo;
}

void Signature::setSignedValue(const QString &path)
{
    // This ST_Loc form resolves nothing; it only turns backslashes into slashes.
    SignedValue = ST_Loc(QStringLiteral("SignedValue"), path);
}

void Signature::setSignedInfo(CT_SignedInfo *info)
{
    Ownership::replaceChild(SignedInfo, info);
}

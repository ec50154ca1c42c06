/*
 * Holds one signature entry with its number, type and file location, and owns the list of
 * signatures read for it. ID stays unset until setID is called.
 */
#include "CT_Signature.h"

#include "InvalidValueException.h"
#include "Ownership.h"
#include "Signature.h"

CT_Signature::CT_Signature(const QString &type, const QString &baseLoc, const QString &referringPath)
    : SignatureList(new QVector<Signature *>)
{
    // A null type is skipped and Type stays null, whereas calling setType with it would throw.
    if (!type.isNull())
        setType(type);
    // The constructor takes baseLoc first, this setter takes referringPath first; both are
    // strings, so a swap would compile.
    setBaseLoc(referringPath, baseLoc);
}

CT_Signature::~CT_Signature()
{
    Ownership::deleteList(SignatureList);
}

void CT_Signature::setID(int id)
{
    // Zero is a valid number here.
    if (id < 0)
        throw InvalidValueException(QStringLiteral("Invalid Value in ID in CT_Signature: ") + QString::number(id));
    ID = ST_ID(id, false);
}

void CT_Signature::setType(const QString &type)
{
    if (type.isNull())
        throw InvalidValueException(QStringLiteral("Invalid Value in Type in CT_Signature: null pointer"));
    Type = type;
}

void CT_Signature::setBaseLoc(const QString &referringPath, const QString &baseLoc)
{
    BaseLoc = ST_Loc(QStringLiteral("Signature"), baseLoc, referringPath);
}

void CT_Signature::setSignatureList(QVector<Signature *> *list)
{
    Ownership::replaceList(SignatureList, list);
}

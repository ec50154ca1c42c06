/*
 * Pairs a file location with its digest: a null path is tolerated at construction, a null digest
 * throws.
 */
#include "CT_Reference.h"

#include "InvalidValueException.h"

CT_Reference::CT_Reference(const QString &fileRef, const QString &checkValue)
    : FileRef(QStringLiteral("FileRef"), QString()), CheckValue("")
{
    if (!fileRef.isNull())
        setFileRef(fileRef);
    setCheckValue(checkValue);
}

void CT_Reference::setFileRef(const QString &path)
{
    FileRef = ST_Loc(QStringLiteral("FileRef"), path);
}

void CT_Reference::setCheckValue(const QString &checkValue)
{
    // Only null is refused; the text is not tested for being Base64.
    if (checkValue.isNull())
        throw InvalidValueException(QStringLiteral("Invalid Value in CheckValue in CT_Reference: null pointer"));
    CheckValue = checkValue;
}

/*
 * Puts the invalid-ID line before the message on reading; the stored text stays unprefixed.
 */
#include "InvalidIDException.h"

InvalidIDException::InvalidIDException(const QString &message) : EditingException(message)
{
}

QString InvalidIDException::getMessage() const
{
    return QStringLiteral("OFD Editing Exception : Invalid ID. \n ") + EditingException::getMessage();
}

/*
 * Puts the invalid-value line before the message on reading; the stored text stays unprefixed.
 */
#include "InvalidValueException.h"

InvalidValueException::InvalidValueException(const QString &message) : EditingException(message)
{
}

QString InvalidValueException::getMessage() const
{
    return QStringLiteral("OFD Editing Exception : Invalid Value. \n ") + EditingException::getMessage();
}

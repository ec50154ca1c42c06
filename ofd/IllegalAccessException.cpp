/*
 * Puts a fixed line about uninitialized values before the stored message each time it is read.
 */
#include "IllegalAccessException.h"

IllegalAccessException::IllegalAccessException(const QString &message) : EditingException(message)
{
}

QString IllegalAccessException::getMessage() const
{
    return QStringLiteral("OFD Illegal Access Exception: Try To Access Uninitialized Value. \n")
           + EditingException::getMessage();
}

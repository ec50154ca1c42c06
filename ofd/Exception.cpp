/*
 * Stores the message and returns it unchanged; derived kinds prepend their prefix.
 */
#include "Exception.h"

Exception::Exception(const QString &message) : message(message)
{
}

Exception::~Exception() = default;

QString Exception::getMessage() const
{
    return message;
}

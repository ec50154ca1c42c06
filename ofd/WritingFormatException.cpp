/*
 * Adds its fixed prefix when the message is read, not when it is built.
 */
#include "WritingFormatException.h"

WritingFormatException::WritingFormatException(const QString &message) : WritingException(message)
{
}

QString WritingFormatException::getMessage() const
{
    return QStringLiteral("OFD Writing Format Exception:  ") + WritingException::getMessage();
}

/*
 * Puts a fixed prefix before the inherited text whenever the message is read.
 */
#include "WritingFileException.h"

WritingFileException::WritingFileException(const QString &message) : WritingException(message)
{
}

QString WritingFileException::getMessage() const
{
    return QStringLiteral("OFD Writing File Exception:  ") + WritingException::getMessage();
}

/*
 * Stores the message bare; getMessage puts the ID heading on the same line.
 */
#include "ParsingIDException.h"

ParsingIDException::ParsingIDException(const QString &message) : ParsingException(message)
{
}

QString ParsingIDException::getMessage() const
{
    return QStringLiteral("OFD Parsing ID Exception: ") + ParsingException::getMessage();
}

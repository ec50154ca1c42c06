/*
 * Stores the message without a heading; getMessage puts one on a line before it.
 */
#include "ParsingFormatException.h"

ParsingFormatException::ParsingFormatException(const QString &message) : ParsingException(message)
{
}

QString ParsingFormatException::getMessage() const
{
    return QStringLiteral("OFD Parsing Format Exception:\n") + ParsingException::getMessage();
}

/*
 * Stores the message without a heading; getMessage puts one on a line before it.
 */
#include "ParsingFileException.h"

ParsingFileException::ParsingFileException(const QString &message) : ParsingException(message)
{
}

QString ParsingFileException::getMessage() const
{
    return QStringLiteral("OFD Parsing File Exception:\n") + ParsingException::getMessage();
}

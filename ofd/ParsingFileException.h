/*
 * A parsing error whose getMessage override marks the text as a file error.
 */
#ifndef PARSINGFILEEXCEPTION_H
#define PARSINGFILEEXCEPTION_H

#include "ParsingException.h"

class ParsingFileException : public ParsingException
{
public:
    explicit ParsingFileException(const QString &message);

    QString getMessage() const override;
};

#endif

/*
 * A parsing error whose getMessage override marks the text as a format error.
 */
#ifndef PARSINGFORMATEXCEPTION_H
#define PARSINGFORMATEXCEPTION_H

#include "ParsingException.h"

class ParsingFormatException : public ParsingException
{
public:
    explicit ParsingFormatException(const QString &message);

    QString getMessage() const override;
};

#endif

/*
 * A parsing error whose getMessage override marks the text as an ID error.
 */
#ifndef PARSINGIDEXCEPTION_H
#define PARSINGIDEXCEPTION_H

#include "ParsingException.h"

class ParsingIDException : public ParsingException
{
public:
    explicit ParsingIDException(const QString &message);

    QString getMessage() const override;
};

#endif

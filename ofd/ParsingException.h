/*
 * Common base of the file, format and ID parsing errors.
 */
#ifndef PARSINGEXCEPTION_H
#define PARSINGEXCEPTION_H

#include "Exception.h"

class ParsingException : public Exception
{
public:
    explicit ParsingException(const QString &message);
};

#endif

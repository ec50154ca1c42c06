/*
 * Lets callers catch every kind of writing failure as one type.
 */
#ifndef WRITINGEXCEPTION_H
#define WRITINGEXCEPTION_H

#include "Exception.h"

class WritingException : public Exception
{
public:
    explicit WritingException(const QString &message);
};

#endif

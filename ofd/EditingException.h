/*
 * Groups editing errors under one type that a single handler can catch.
 */
#ifndef EDITINGEXCEPTION_H
#define EDITINGEXCEPTION_H

#include "Exception.h"

class EditingException : public Exception
{
public:
    explicit EditingException(const QString &message);
};

#endif

/*
 * An editing error that adds its prefix when the message is read, not when it is stored.
 */
#ifndef ILLEGALACCESSEXCEPTION_H
#define ILLEGALACCESSEXCEPTION_H

#include "EditingException.h"

class IllegalAccessException : public EditingException
{
public:
    explicit IllegalAccessException(const QString &message);

    QString getMessage() const override;
};

#endif

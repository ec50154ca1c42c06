#ifndef INVALIDVALUEEXCEPTION_H
#define INVALIDVALUEEXCEPTION_H

#include "EditingException.h"

// Thrown by the model for a missing value or one outside the allowed set.
class InvalidValueException : public EditingException
{
public:
    explicit InvalidValueException(const QString &message);

    QString getMessage() const override;
};

#endif

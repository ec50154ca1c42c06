#ifndef INVALIDIDEXCEPTION_H
#define INVALIDIDEXCEPTION_H

#include "EditingException.h"

// Thrown by the model for a reference to an ID the document does not hold.
class InvalidIDException : public EditingException
{
public:
    explicit InvalidIDException(const QString &message);

    QString getMessage() const override;
};

#endif

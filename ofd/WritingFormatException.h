/*
 * A WritingException told apart by its type and by the prefix its getter adds.
 */
#ifndef WRITINGFORMATEXCEPTION_H
#define WRITINGFORMATEXCEPTION_H

#include "WritingException.h"

class WritingFormatException : public WritingException
{
public:
    explicit WritingFormatException(const QString &message);

    QString getMessage() const override;
};

#endif

/*
 * A WritingException whose overridden message getter marks the text with its own prefix.
 */
#ifndef WRITINGFILEEXCEPTION_H
#define WRITINGFILEEXCEPTION_H

#include "WritingException.h"

class WritingFileException : public WritingException
{
public:
    explicit WritingFileException(const QString &message);

    QString getMessage() const override;
};

#endif

#ifndef EXCEPTION_H
#define EXCEPTION_H

#include <QString>

// Root of the exceptions of the OFD model; each kind answers its message behind its own prefix.
class Exception
{
public:
    explicit Exception(const QString &message);
    virtual ~Exception();

    virtual QString getMessage() const;

private:
    QString message;
};

#endif

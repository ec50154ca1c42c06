#ifndef RDSAVEFAILURE_H
#define RDSAVEFAILURE_H

#include <QString>

// Why a file could not be written at a place, in the user's words. Asked after the write failed,
// so that the message names what is in the way rather than repeating "failed".
class RdSaveFailure
{
public:
    RdSaveFailure() = delete;

    static QString reason(const QString& target);
};

#endif

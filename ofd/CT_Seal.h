#ifndef CT_SEAL_H
#define CT_SEAL_H

#include "ST_Loc.h"

#include <QString>

// The seal file of a signature.
class CT_Seal
{
public:
    explicit CT_Seal(const QString &path);

    void setBaseLoc(const QString &path);

    ST_Loc BaseLoc;
};

#endif

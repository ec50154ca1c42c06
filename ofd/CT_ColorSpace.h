#ifndef CT_COLORSPACE_H
#define CT_COLORSPACE_H

#include "CT_Base.h"
#include "ST_Loc.h"

#include <QString>

// A colour space resource.
class CT_ColorSpace : public CT_Base
{
public:
    static constexpr Kind ClassKind = Kind::ColorSpace;

    CT_ColorSpace(const QString &type, const QString &profile);

    void setType(const QString &type);

    QString Type; // "Gray", "RGB", "CMYK" or null
    int BitsPerComponent = 8;
    ST_Loc Profile;
};

#endif

#ifndef CT_MULTIMEDIA_H
#define CT_MULTIMEDIA_H

#include "CT_Base.h"

#include <QString>

// A multimedia resource; MediaFile is the full path of the media file.
class CT_MultiMedia : public CT_Base
{
public:
    static constexpr Kind ClassKind = Kind::MultiMedia;

    CT_MultiMedia();

    QString Type;
    QString Format;
    QString MediaFile;
};

#endif

#include "ofddrawdata.h"

#include <QPainterPath>

OfdDrawData::OfdDrawData(int kind)
    : kind(kind)
{
}

OfdDrawData::~OfdDrawData()
{
    delete path;
}

QPainterPath OfdDrawData::outline() const
{
    return path ? *path : glyphs.toPath();
}

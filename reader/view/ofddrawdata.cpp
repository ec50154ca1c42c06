/*
 * Builds, duplicates and frees one drawing record; the record owns only its heap path, so that is
 * deleted here and duplicated for a twin.
 */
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

OfdDrawData* OfdDrawData::copy() const
{
    auto* twin = new OfdDrawData(kind);
    twin->fillColor = fillColor;
    twin->strokeColor = strokeColor;
    twin->fill = fill;
    twin->stroke = stroke;
    twin->pen = pen;
    // Each record deletes its own path: a shared pointer would be freed twice.
    twin->path = path ? new QPainterPath(*path) : nullptr;
    twin->glyphs = glyphs;
    twin->pos = pos;
    twin->bounds = bounds;
    twin->image = image;
    twin->opacity = opacity;
    twin->transform = transform;
    twin->clipped = clipped;
    twin->clip = clip;
    return twin;
}

QPainterPath OfdDrawData::outline() const
{
    return path ? *path : glyphs.toPath();
}

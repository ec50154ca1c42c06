/*
 * Turns one drawing record into painter calls. The kind picks the routine, prepare sets the clip
 * and the matrix, and paintOutline does the filling and stroking that text and paths share. Clip,
 * matrix and render hints stay changed on the painter afterwards, so a caller that draws several
 * records with one painter has to save and restore it around each.
 */
#include "rdofdrecordpainter.h"

#include "ofddrawdata.h"
#include "rdglyphimages.h"

#include <QPainter>

void RdOfdRecordPainter::paint(QPainter* painter, const OfdDrawData& data)
{
    switch (data.kind) {
    case OfdDrawData::Text:
        paintText(painter, data);
        break;
    case OfdDrawData::Path:
        paintPath(painter, data);
        break;
    case OfdDrawData::Image:
        paintImage(painter, data);
        break;
    default:
        break;
    }
}

void RdOfdRecordPainter::paintText(QPainter* painter, const OfdDrawData& data)
{
    if (!data.fill && !data.stroke)
        return;
    painter->setOpacity(data.opacity);
    prepare(painter, data);
    // Glyph images serve only text that is filled, not stroked, and has no path of its own; when
    // draw answers false the outline is painted instead.
    if (!data.path && data.fill && !data.stroke && RdGlyphImages::draw(painter, data.glyphs, data.fillColor))
        return;
    // Put together for this paint only: the record keeps its glyphs shared and compact.
    paintOutline(painter, data, data.outline());
}

void RdOfdRecordPainter::paintPath(QPainter* painter, const OfdDrawData& data)
{
    if (!data.path)
        return;
    prepare(painter, data);
    paintOutline(painter, data, *data.path);
    // An outline that is neither filled nor stroked still shows as a thin black line.
    if (!data.fill && !data.stroke)
        painter->strokePath(*data.path, QPen(Qt::black));
}

void RdOfdRecordPainter::paintImage(QPainter* painter, const OfdDrawData& data)
{
    if (data.image.isNull())
        return;
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    // With an identity matrix the bounds give the place; any other matrix maps the unit square, so
    // a plain scale of 200 by 100 yields a picture 200 wide and 100 high.
    const QRectF target = data.transform.isIdentity() ? data.bounds : QRectF(0, 0, 1, 1);
    prepare(painter, data);
    painter->drawImage(target, data.image, QRectF(data.image.rect()));
}

void RdOfdRecordPainter::prepare(QPainter* painter, const OfdDrawData& data)
{
    // The clip is in box coordinates, so it is set before the matrix, which would otherwise
    // transform it too.
    if (data.clipped)
        painter->setClipPath(data.clip, Qt::IntersectClip);
    painter->setTransform(data.transform, true);
}

void RdOfdRecordPainter::paintOutline(QPainter* painter, const OfdDrawData& data, const QPainterPath& outline)
{
    painter->setRenderHint(QPainter::Antialiasing);
    if (data.fill)
        painter->fillPath(outline, QBrush(data.fillColor));
    // The stroke follows the fill so that the fill does not cover its inner half.
    if (data.stroke)
        painter->strokePath(outline, data.pen);
}

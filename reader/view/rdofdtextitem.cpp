/*
 * Paints one text record, as glyph images where the text is only filled and has no path of its
 * own, otherwise as an outline. The outline is also the fallback when RdGlyphImages::draw answers
 * false.
 */
#include "rdofdtextitem.h"

#include "ofddrawdata.h"
#include "rdglyphimages.h"

#include <QPainter>
#include <QPainterPath>

RdOfdTextItem::RdOfdTextItem(QGraphicsItem* parent)
    : RdOfdBaseItem(parent)
{
}

int RdOfdTextItem::itemType() const
{
    return OfdDrawData::Text;
}

void RdOfdTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const OfdDrawData* data = drawData();
    if (!data || (!data->fill && !data->stroke))
        return;
    painter->setOpacity(data->opacity);
    prepare(painter);
    if (!data->path && data->fill && !data->stroke && RdGlyphImages::draw(painter, data->glyphs, data->fillColor))
        return;
    // Put together for this paint only: the record keeps its glyphs shared and compact.
    paintOutline(painter, data->outline());
}

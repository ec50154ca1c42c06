/*
 * Paints one OFD text object as glyph outlines, setting its opacity before paintOutline draws;
 * without data or a path nothing is drawn.
 */
#include "rdofdtextitem.h"

#include "ofddrawdata.h"

#include <QPainter>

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
    if (!data || !data->path)
        return;
    painter->setOpacity(data->opacity);
    paintOutline(painter);
}

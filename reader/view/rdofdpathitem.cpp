/*
 * Draws the item's path record through RdOfdRecordPainter, which also serves pages painted without
 * items; without a record nothing is drawn.
 */
#include "rdofdpathitem.h"

#include "ofddrawdata.h"
#include "rdofdrecordpainter.h"


RdOfdPathItem::RdOfdPathItem(QGraphicsItem* parent)
    : RdOfdBaseItem(parent)
{
}

int RdOfdPathItem::itemType() const
{
    return OfdDrawData::Path;
}

void RdOfdPathItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (const OfdDrawData* data = drawData())
        RdOfdRecordPainter::paintPath(painter, *data);
}

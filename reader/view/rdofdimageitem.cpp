/*
 * Paints the image record held by the base item by handing it to RdOfdRecordPainter, and nothing
 * until a record is set.
 */
#include "rdofdimageitem.h"

#include "ofddrawdata.h"
#include "rdofdrecordpainter.h"


RdOfdImageItem::RdOfdImageItem(QGraphicsItem* parent)
    : RdOfdBaseItem(parent)
{
}

int RdOfdImageItem::itemType() const
{
    return OfdDrawData::Image;
}

void RdOfdImageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (const OfdDrawData* data = drawData())
        RdOfdRecordPainter::paintImage(painter, *data);
}

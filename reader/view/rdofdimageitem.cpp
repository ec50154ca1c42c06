#include "rdofdimageitem.h"

#include "ofddrawdata.h"

#include <QPainter>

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
    const OfdDrawData* data = drawData();
    if (!data || data->image.isNull())
        return;
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->drawImage(boundingRect(), data->image, QRectF(data->image.rect()));
}

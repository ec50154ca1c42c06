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
    const QRectF target = data->transform.isIdentity() ? boundingRect() : QRectF(0, 0, 1, 1);
    prepare(painter);
    painter->drawImage(target, data->image, QRectF(data->image.rect()));
}

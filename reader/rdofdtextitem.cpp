#include "rdofdtextitem.h"

#include "ofddrawdata.h"

#include <QBrush>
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
    if (!data || !data->path)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(data->opacity);
    if (data->fill)
        painter->fillPath(*data->path, QBrush(data->fillColor));
    if (data->stroke)
        painter->strokePath(*data->path, data->pen);
}

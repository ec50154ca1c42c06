#include "rdofdpathitem.h"

#include "ofddrawdata.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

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
    const OfdDrawData* data = drawData();
    if (!data || !data->path)
        return;
    prepare(painter);
    paintOutline(painter, *data->path);
    // An outline that is neither filled nor stroked still shows as a thin black line.
    if (!data->fill && !data->stroke)
        painter->strokePath(*data->path, QPen(Qt::black));
}

/*
 * Paints one OFD path from its draw data: the fill goes first so that the stroke lies on top of
 * it. Without data or a path nothing is drawn.
 */
#include "rdofdpathitem.h"

#include "ofddrawdata.h"

#include <QBrush>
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
    painter->setRenderHint(QPainter::Antialiasing);
    if (data->fill)
        painter->fillPath(*data->path, QBrush(data->fillColor));
    if (data->stroke)
        painter->strokePath(*data->path, data->pen);
    // A path marked neither filled nor stroked still shows, as a plain black outline.
    if (!data->fill && !data->stroke)
        painter->strokePath(*data->path, QPen(Qt::black));
}

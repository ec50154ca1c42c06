/*
 * Holds one drawing record and works out the item's geometry from it: setDrawData replaces the
 * record, and boundingRect, width and heigth then answer from the rectangle computed there.
 */
#include "rdofdbaseitem.h"

#include "ofddrawdata.h"

#include <QPainterPath>

RdOfdBaseItem::RdOfdBaseItem(QGraphicsItem* parent)
    : QGraphicsObject(parent)
{
}

RdOfdBaseItem::~RdOfdBaseItem()
{
    delete m_data;
}

QRectF RdOfdBaseItem::boundingRect() const
{
    return m_rect;
}

void RdOfdBaseItem::setDrawData(OfdDrawData* data)
{
    // Setting the same record again must stop here, or the delete below would free the record
    // being kept.
    if (data == m_data)
        return;
    delete m_data;
    m_data = data;
    if (!data)
        return;
    prepareGeometryChange();
    m_rect = data->bounds;
    // A matrix may draw beyond the box: the item covers what it draws.
    if (!data->transform.isIdentity()) {
        // Under a matrix a picture is drawn in the unit square, so that square is what gets
        // mapped.
        const QRectF drawn = data->kind == OfdDrawData::Image ? QRectF(0, 0, 1, 1)
                             : data->path                     ? data->path->boundingRect()
                                                              : data->glyphs.boundingRect();
        m_rect |= data->transform.mapRect(drawn);
    }
    setPos(data->pos);
}

int RdOfdBaseItem::width() const
{
    return int(m_rect.width());
}

int RdOfdBaseItem::heigth() const
{
    return int(m_rect.height());
}

void RdOfdBaseItem::setScaleR(double scale)
{
    m_scale = scale;
}

const OfdDrawData* RdOfdBaseItem::drawData() const
{
    return m_data;
}

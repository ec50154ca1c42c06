#include "rdofdbaseitem.h"

#include "ofddrawdata.h"

#include <QBrush>
#include <QPainter>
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
    if (data == m_data)
        return;
    delete m_data;
    m_data = data;
    if (!data)
        return;
    prepareGeometryChange();
    m_rect = data->bounds;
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

void RdOfdBaseItem::paintOutline(QPainter* painter, const QPainterPath& outline) const
{
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_data->fill)
        painter->fillPath(outline, QBrush(m_data->fillColor));
    if (m_data->stroke)
        painter->strokePath(outline, m_data->pen);
}

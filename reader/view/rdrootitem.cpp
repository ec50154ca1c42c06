#include "rdrootitem.h"

#include "rdlog.h"

#include <QBrush>
#include <QColor>
#include <QPainter>

RdRootItem::RdRootItem(QGraphicsItem* parent)
    : QGraphicsObject(parent)
{
}

RdRootItem::~RdRootItem()
{
}

QRectF RdRootItem::boundingRect() const
{
    return m_rect;
}

void RdRootItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(QColor(231, 231, 231)));
    painter->drawRect(m_rect);
}

void RdRootItem::setBoundingRect(const QRectF& rect)
{
    // The scene keeps an index of item rectangles: tell it before the rectangle changes.
    prepareGeometryChange();
    m_rect = rect;
}

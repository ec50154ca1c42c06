/*
 * Paints a seal's picture slightly transparent and adds a frame and tint while the highlight flag
 * is set. Hover events and outside callers both set that flag through setChecked, which schedules
 * the repaint. A left press reports the seal's index, so setSealIndex has to run before clicks can
 * be told apart.
 */
#include "rdsealitem.h"

#include <QBrush>
#include <QColor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPen>

RdSealItem::RdSealItem(QGraphicsItem* parent)
    : RdImageItem(parent)
{
    // Graphics items get no hover events unless they ask, and the highlight depends on them.
    setAcceptHoverEvents(true);
}

void RdSealItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF rect = boundingRect();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(Qt::NoPen);
    // Still in force for the highlight below, so its fill of alpha 100 comes out at about 31% (100
    // / 255 x 0.78).
    painter->setOpacity(0.78);
    painter->drawPixmap(rect, pixmap(), pixmap().rect());
    if (!m_highlighted)
        return;
    painter->setPen(QPen(QBrush(Qt::black), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(QBrush(QColor(231, 231, 231, 100)));
    painter->drawRect(rect);
}

void RdSealItem::setChecked(bool checked)
{
    m_highlighted = checked;
    update();
}

bool RdSealItem::isHighlighted() const
{
    return m_highlighted;
}

void RdSealItem::setSealIndex(int index)
{
    m_sealIndex = index;
}

int RdSealItem::getSealIndex() const
{
    return m_sealIndex;
}

void RdSealItem::setBoundingRect(const QRectF& rect)
{
    assignRect(rect);
}

void RdSealItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    setChecked(true);
    RdImageItem::hoverEnterEvent(event);
}

void RdSealItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    setChecked(false);
    RdImageItem::hoverLeaveEvent(event);
}

void RdSealItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && boundingRect().contains(event->pos()))
        emit sigClicked(m_sealIndex);
    // The base handler ignores the press, so it goes on to the page beneath (stamping over a seal).
    QGraphicsItem::mousePressEvent(event);
}

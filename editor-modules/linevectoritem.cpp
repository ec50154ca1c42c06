/*
 * Keeps a painter path and draws it shifted by its bounds, then paints the block on top.
 */
#include "linevectoritem.h"

#include <QPainter>

LineVectorItem::LineVectorItem(QGraphicsItem* parent, Qt::WindowFlags)
    : DocBlock(parent)
{
}

void LineVectorItem::setPath(const QPainterPath& path)
{
    this->path = path;
}

void LineVectorItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QPointF corner = path.boundingRect().topLeft();
    painter->translate(-corner);
    painter->drawPath(path);
    // Shifted back by hand, so that DocBlock::paint starts at the frame's own origin again.
    painter->translate(corner);
    DocBlock::paint(painter, option, widget);
}

void LineVectorItem::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsProxyWidget::resizeEvent(event);
}

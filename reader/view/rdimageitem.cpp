/*
 * Holds the picture, the reported pixel size and the painted rectangle as separate values.
 * setImage sets all three together; the size and the rectangle can be changed afterwards, and
 * paint scales the pixmap to the rectangle.
 */
#include "rdimageitem.h"

#include <QBrush>
#include <QPainter>

RdImageItem::RdImageItem(QGraphicsItem* parent)
    : QGraphicsObject(parent)
{
}

QRectF RdImageItem::boundingRect() const
{
    return m_rect;
}

void RdImageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(Qt::white));
    painter->drawRect(m_rect);
    if (!m_pixmap.isNull())
        painter->drawPixmap(m_rect.toRect(), m_pixmap);
}

void RdImageItem::setImage(const QImage& image)
{
    m_image = image;
    m_pixmap = QPixmap::fromImage(image);
    m_size = image.size();
    assignRect(QRectF(0, 0, image.width(), image.height()));
}

int RdImageItem::width() const
{
    return m_size.width();
}

int RdImageItem::height() const
{
    return m_size.height();
}

void RdImageItem::setBoundingRect(const QRectF& rect)
{
    if (rect == m_rect)
        return;
    // Has to run while boundingRect still returns the old rectangle, or the scene's index would go
    // stale. The signal comes last, so receivers see the new one.
    prepareGeometryChange();
    m_rect = rect;
    emit sigBoundingRectChange();
}

void RdImageItem::assignRect(const QRectF& rect)
{
    prepareGeometryChange();
    m_rect = rect;
}

void RdImageItem::setPixelSize(const QSize& size)
{
    m_size = size;
}

const QPixmap& RdImageItem::pixmap() const
{
    return m_pixmap;
}

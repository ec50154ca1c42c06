#ifndef RDIMAGEITEM_H
#define RDIMAGEITEM_H

#include <QGraphicsObject>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QSize>

// A picture on a white rectangle: the base of page and seal items.
class RdImageItem : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit RdImageItem(QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setImage(const QImage& image);
    int width() const;
    int height() const;
    void setBoundingRect(const QRectF& rect);

signals:
    void sigBoundingRectChange();

protected:
    // Replaces the rectangle without the change signal (the scene is still told, so its index stays right).
    void assignRect(const QRectF& rect);
    void setPixelSize(const QSize& size);
    const QPixmap& pixmap() const;

private:
    QImage m_image;
    QSize m_size{-1, -1};
    QRectF m_rect{0, 0, 0, 0};
    QPixmap m_pixmap;
};

#endif

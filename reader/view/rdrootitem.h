#ifndef RDROOTITEM_H
#define RDROOTITEM_H

#include <QGraphicsObject>
#include <QRectF>

// The light grey background behind the pages of a scene.
class RdRootItem : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit RdRootItem(QGraphicsItem* parent = nullptr);
    ~RdRootItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setBoundingRect(const QRectF& rect);

private:
    QRectF m_rect{0, 0, 0, 0};
};

#endif

#ifndef RDSEALITEM_H
#define RDSEALITEM_H

#include "rdimageitem.h"

// One seal picture on a page, highlighted while the mouse is over it or while it is checked.
class RdSealItem : public RdImageItem
{
    Q_OBJECT
public:
    explicit RdSealItem(QGraphicsItem* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setChecked(bool checked);
    bool isHighlighted() const;
    void setSealIndex(int index);
    int getSealIndex() const;
    void setBoundingRect(const QRectF& rect);

signals:
    void sigClicked(int index);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    // Hovering and checking share this flag: leaving a checked seal clears it.
    bool m_highlighted = false;
    int m_sealIndex = 0;
};

#endif

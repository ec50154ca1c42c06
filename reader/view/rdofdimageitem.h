#ifndef RDOFDIMAGEITEM_H
#define RDOFDIMAGEITEM_H

#include "rdofdbaseitem.h"

// The picture of one OFD image object, stretched over its box.
class RdOfdImageItem : public RdOfdBaseItem
{
    Q_OBJECT
public:
    explicit RdOfdImageItem(QGraphicsItem* parent = nullptr);

    int itemType() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

#endif

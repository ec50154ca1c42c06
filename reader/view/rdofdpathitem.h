#ifndef RDOFDPATHITEM_H
#define RDOFDPATHITEM_H

#include "rdofdbaseitem.h"

// The figure of one OFD path object; with neither fill nor stroke it is drawn as a thin black line.
class RdOfdPathItem : public RdOfdBaseItem
{
    Q_OBJECT
public:
    explicit RdOfdPathItem(QGraphicsItem* parent = nullptr);

    int itemType() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

#endif

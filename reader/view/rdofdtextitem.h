#ifndef RDOFDTEXTITEM_H
#define RDOFDTEXTITEM_H

#include "rdofdbaseitem.h"

// The glyph outlines of one OFD text object, filled and stroked as the text asks.
class RdOfdTextItem : public RdOfdBaseItem
{
    Q_OBJECT
public:
    explicit RdOfdTextItem(QGraphicsItem* parent = nullptr);

    int itemType() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

#endif

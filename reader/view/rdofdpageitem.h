#ifndef RDOFDPAGEITEM_H
#define RDOFDPAGEITEM_H

#include "rdpageitem.h"

#include <QList>

class QSizeF;
class RdOfdBaseItem;
struct OfdDrawData;

// A vector OFD page: a white sheet with one child item per drawing record, later records on top.
class RdOfdPageItem : public RdPageItem
{
    Q_OBJECT
public:
    explicit RdOfdPageItem(QGraphicsObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Sizes the page and takes the records over; a record of an unknown kind is released at once.
    void addOfdPage(const QSizeF& size, const QList<OfdDrawData*>& dataList);
    void setScaleR(double scale);

private:
    RdOfdBaseItem* createChild(int kind);

    QList<RdOfdBaseItem*> m_children; // graphics children of the page, in drawing order
};

#endif

#include "rdofdtextitem.h"

#include "ofddrawdata.h"
#include "rdofdrecordpainter.h"

RdOfdTextItem::RdOfdTextItem(QGraphicsItem* parent)
    : RdOfdBaseItem(parent)
{
}

int RdOfdTextItem::itemType() const
{
    return OfdDrawData::Text;
}

void RdOfdTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (const OfdDrawData* data = drawData())
        RdOfdRecordPainter::paintText(painter, *data);
}

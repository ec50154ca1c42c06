/*
 * Draws the white sheet of a page and holds one child item for each record it can show. addOfdPage
 * sizes the page and then gives each record to a child made for its kind; the children lie over
 * the sheet in the order of the list.
 */
#include "rdofdpageitem.h"

#include "ofddrawdata.h"
#include "rdofdimageitem.h"
#include "rdofdpathitem.h"
#include "rdofdtextitem.h"

#include <QBrush>
#include <QPainter>
#include <QSize>
#include <QSizeF>

RdOfdPageItem::RdOfdPageItem(QGraphicsObject* parent)
    : RdPageItem(parent)
{
    // Nothing of the page's content shows outside the page.
    setFlag(QGraphicsItem::ItemClipsChildrenToShape);
}

void RdOfdPageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(Qt::white));
    painter->drawRect(boundingRect());
}

void RdOfdPageItem::addOfdPage(const QSizeF& size, const QList<OfdDrawData*>& dataList)
{
    // The pixel size is rounded while the rectangle keeps the fraction: a width of 793.7 gives 794
    // pixels.
    setPixelSize(QSize(qRound(size.width()), qRound(size.height())));
    assignRect(QRectF(QPointF(0, 0), size));
    for (OfdDrawData* data : dataList) {
        RdOfdBaseItem* child = data ? createChild(data->kind) : nullptr;
        if (!child) {
            // The records pass to this item, so one that no child takes has to be freed here.
            delete data;
            continue;
        }
        child->setDrawData(data);
        m_children.append(child);
    }
}

void RdOfdPageItem::setScaleR(double scale)
{
    for (RdOfdBaseItem* child : m_children) {
        if (child->itemType() == OfdDrawData::Image)
            child->setScaleR(scale);
    }
}

RdOfdBaseItem* RdOfdPageItem::createChild(int kind)
{
    switch (kind) {
    case OfdDrawData::Text:
        return new RdOfdTextItem(this);
    case OfdDrawData::Path:
        return new RdOfdPathItem(this);
    case OfdDrawData::Image:
        return new RdOfdImageItem(this);
    default:
        return nullptr;
    }
}

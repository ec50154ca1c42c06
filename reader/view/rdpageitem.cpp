/*
 * Keeps a page's size, its seal items and the stamping mode together. setSealStatus arms the mode
 * and shows the seal as the cursor; the next mouse release places a seal or cancels, and ends the
 * mode. Clicks on a seal come in through onSealClicked and go out with the page's index added.
 */
#include "rdpageitem.h"

#include "rdlog.h"
#include "rdsealitem.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QString>

RdPageItem::RdPageItem(QGraphicsItem* parent)
    : RdImageItem(parent)
{
    setCursor(Qt::ArrowCursor);
}

void RdPageItem::setPageSize(const QSize& size)
{
    setPixelSize(size);
    assignRect(QRectF(QPointF(0, 0), QSizeF(size)));
}

void RdPageItem::dropPicture()
{
    // The size is read before the picture is replaced and set again afterwards, so it does not
    // depend on what setImage does to it.
    const QSize size(width(), height());
    setImage(QImage());
    setPageSize(size);
}

QSize RdPageItem::pictureSize() const
{
    return pixmap().size();
}

void RdPageItem::setCurrentIndex(int index)
{
    m_pageIndex = index;
}

int RdPageItem::getCurrentIndex() const
{
    return m_pageIndex;
}

void RdPageItem::setSealStatus(bool stamping, const QString& picturePath, int sealIndex)
{
    m_stamping = stamping;
    if (stamping) {
        m_sealIndex = sealIndex;
        m_sealPicture.load(picturePath);
        // A hot spot of -1, -1 is the centre of the picture, which matches placeSeal centring the
        // seal on the click.
        setCursor(QCursor(m_sealPicture, -1, -1));
    } else {
        setCursor(Qt::ArrowCursor);
    }
    setFocus(Qt::OtherFocusReason);
}

RdSealItem* RdPageItem::addSealItem(const QImage& image, const QPointF& pos, int sealIndex)
{
    // As a child of the page the seal is positioned in page coordinates.
    auto* seal = new RdSealItem(this);
    seal->setImage(image);
    seal->setSealIndex(sealIndex);
    seal->setPos(pos);
    m_sealItems.append(seal);
    connect(seal, &RdSealItem::sigClicked, this, &RdPageItem::onSealClicked);
    return seal;
}

RdSealItem* RdPageItem::getSealItem(int sealIndex) const
{
    // If two seals share an index, the one added first is found.
    for (RdSealItem* seal : m_sealItems) {
        if (seal->getSealIndex() == sealIndex)
            return seal;
    }
    return nullptr;
}

RdSealItem* RdPageItem::lastSealItem() const
{
    return m_sealItems.isEmpty() ? nullptr : m_sealItems.constLast();
}

void RdPageItem::removeSealItem(RdSealItem* seal)
{
    if (!m_sealItems.removeOne(seal))
        return;
    // Cleared before the delete, or the next setSealChecked would call into a deleted item.
    if (m_checkedSeal == seal)
        m_checkedSeal = nullptr;
    delete seal;
}

void RdPageItem::setSealChecked(int sealIndex, bool checked)
{
    RdSealItem* seal = getSealItem(sealIndex);
    if (!seal)
        return;
    if (!checked) {
        seal->setChecked(false);
        return;
    }
    // Checking one seal unchecks the one remembered from before, so a selection moves instead of
    // growing.
    if (m_checkedSeal && m_checkedSeal != seal)
        m_checkedSeal->setChecked(false);
    seal->setChecked(true);
    m_checkedSeal = seal;
}

void RdPageItem::setSealChecked(bool checked)
{
    for (RdSealItem* seal : m_sealItems)
        seal->setChecked(checked);
    if (!checked)
        m_checkedSeal = nullptr;
}

void RdPageItem::onSealClicked(int index)
{
    emit sigSealClicked(m_pageIndex, index);
}

void RdPageItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepting the press is what brings the release to this page.
    event->accept();
}

void RdPageItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_stamping) {
        if (event->button() == Qt::LeftButton)
            placeSeal(event->pos());
        else if (event->button() == Qt::RightButton)
            emit sigCancelStamp();
        // A release of any button ends the mode, so one setSealStatus call places at most one
        // seal.
        m_stamping = false;
        setCursor(Qt::ArrowCursor);
    }
    QGraphicsItem::mouseReleaseEvent(event);
}

void RdPageItem::placeSeal(const QPointF& pos)
{
    RdSealItem* seal = addSealItem(m_sealPicture.toImage(), pos, m_sealIndex);
    // The seal's size is known only once it has its picture, so it is added first and then moved
    // to be centred on the click. The signal carries the click point, not the seal's corner.
    seal->setPos(pos.x() - seal->width() / 2, pos.y() - seal->height() / 2);
    emit sigStampFinish(m_pageIndex, pos);
}

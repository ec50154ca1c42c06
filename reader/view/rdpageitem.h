#ifndef RDPAGEITEM_H
#define RDPAGEITEM_H

#include "rdimageitem.h"

#include <QList>
#include <QPixmap>
#include <QPointF>

class QSize;
class QString;
class RdSealItem;

// One page of a document: its picture, its seal items and the stamping mode in which a click places a seal.
class RdPageItem : public RdImageItem
{
    Q_OBJECT
public:
    explicit RdPageItem(QGraphicsItem* parent = nullptr);

    // The page's size without touching its picture, which is drawn stretched to it.
    void setPageSize(const QSize& size);
    // The page keeps its size and shows blank.
    void dropPicture();
    // The size of the picture shown, empty without one.
    QSize pictureSize() const;
    void setCurrentIndex(int index);
    int getCurrentIndex() const;
    void setSealStatus(bool stamping, const QString& picturePath, int sealIndex);
    RdSealItem* addSealItem(const QImage& image, const QPointF& pos, int sealIndex);
    RdSealItem* getSealItem(int sealIndex) const;
    // The seal added last, such as the one a stamping click just placed; null without seals.
    RdSealItem* lastSealItem() const;
    // Takes the seal off the page and deletes it; a seal of another page is left alone.
    void removeSealItem(RdSealItem* seal);
    void setSealChecked(int sealIndex, bool checked);
    void setSealChecked(bool checked);

public slots:
    void onSealClicked(int index);

signals:
    void sigStampFinish(int index, const QPointF& pos);
    void sigCancelStamp();
    void sigSealClicked(int pageIndex, int sealIndex);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void placeSeal(const QPointF& pos);

    bool m_stamping = false;
    QPixmap m_sealPicture;
    int m_sealIndex = 0;
    QList<RdSealItem*> m_sealItems; // graphics children of this page, deleted with it
    RdSealItem* m_checkedSeal = nullptr;
    int m_pageIndex = 0;
};

#endif

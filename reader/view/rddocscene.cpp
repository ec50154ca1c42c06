#include "rddocscene.h"

#include "rdlog.h"
#include "rdofdpageitem.h"
#include "rdrootitem.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QSizeF>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
const int kPageGap = 5;
const int kStampDelayMs = 100;
}

RdDocScene::RdDocScene(QObject* parent)
    : QGraphicsScene(parent)
{
    init();
}

RdDocScene::~RdDocScene()
{
}

void RdDocScene::init()
{
    // The default tree index files every item under each of its cells, and its cells shrink as
    // items grow in number: pages of many objects made it grow with the square of their count.
    // Without an index a paint tests each item's bounds, which grows with the count alone.
    setItemIndexMethod(NoIndex);
    m_rootItem = new RdRootItem;
    m_rootItem->setZValue(0);
    addItem(m_rootItem);
    connect(this, &QGraphicsScene::sceneRectChanged, this, &RdDocScene::onRectChange);
}

void RdDocScene::addOfdPage(const QSizeF& size, const QList<OfdDrawData*>& list)
{
    auto* item = new RdOfdPageItem;
    item->addOfdPage(size, list);
    placePage(item);
    connect(item, &RdPageItem::sigSealClicked, this, &RdDocScene::sigSealClicked);
}

void RdDocScene::addPageItem(const QImage& image)
{
    auto* item = new RdPageItem;
    item->setImage(image);
    placePage(item);
}

RdPageItem* RdDocScene::getPage(int index) const
{
    return m_pages.value(index, nullptr);
}

int RdDocScene::getPageY(int index)
{
    const RdPageItem* page = getPage(index);
    if (!page)
        return 0;
    m_curPageIndex = index;
    return int(page->y());
}

int RdDocScene::getPageByPos(int y) const
{
    const QPointF probe(sceneRect().width() * 0.5, y);
    for (int i = 0; i < m_pages.size(); ++i) {
        const RdPageItem* page = m_pages.at(i);
        if (QRectF(page->x(), page->y(), page->width(), page->height()).contains(probe))
            return i;
    }
    return m_curPageIndex;
}

void RdDocScene::setPage(int index)
{
    m_curPageIndex = index;
}

int RdDocScene::curPage() const
{
    return m_curPageIndex;
}

void RdDocScene::updatePageItem(const QImage& image, int page, int)
{
    RdPageItem* item = getPage(page);
    if (!item)
        return;
    item->setImage(image);
    item->setY(page > 0 ? page * (image.height() + kPageGap) : 0);
    growRect(QRectF(0, 0, item->width(), item->y() + item->height()));
    centre(item);
    qCDebug(lcReader) << Q_FUNC_INFO << image.width() << image.height() << sceneRect();
}

QImage RdDocScene::getPageImage(int page)
{
    const RdPageItem* item = getPage(page);
    return item ? renderPage(*item, item->boundingRect().size().toSize()) : QImage();
}

QImage RdDocScene::getPageImage(int page, const QSize& fit)
{
    const RdPageItem* item = getPage(page);
    return item ? renderPage(*item, item->boundingRect().size().scaled(QSizeF(fit), Qt::KeepAspectRatio).toSize())
                : QImage();
}

QImage RdDocScene::renderPage(const RdPageItem& item, const QSize& size)
{
    const QRectF bounds = item.boundingRect();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    // A fractional page leaves its last row and column partly painted: start from a defined value.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    render(&painter, QRectF(image.rect()), QRectF(item.pos(), bounds.size()), Qt::IgnoreAspectRatio);
    return image;
}

void RdDocScene::addSeal(const QString& picturePath, const QRectF& rect, int page, int sealIndex)
{
    if (RdPageItem* item = getPage(page))
        item->addSealItem(QImage(picturePath), rect.topLeft(), sealIndex);
}

void RdDocScene::selectSeal(int page, int sealIndex)
{
    if (RdPageItem* item = getPage(page))
        item->setSealChecked(sealIndex, true);
}

void RdDocScene::initSealNormal()
{
    for (RdPageItem* page : qAsConst(m_pages))
        page->setSealChecked(false);
}

void RdDocScene::setSealStatus(const QString& picturePath, int sealIndex)
{
    for (RdPageItem* page : qAsConst(m_pages))
        page->setSealStatus(true, picturePath, sealIndex);
}

QList<RdPageItem*> RdDocScene::getListPageItem() const
{
    return m_pages;
}

void RdDocScene::layOutPages(const QVector<QSize>& sizes)
{
    int widest = 0;
    int bottom = kPageGap;
    for (const QSize& size : sizes) {
        widest = std::max(widest, size.width());
        bottom += size.height() + kPageGap;
    }
    // The whole rectangle at once, also smaller after a zoom out.
    m_rect = QRectF(0, 0, widest, bottom);
    setSceneRect(m_rect);
    const bool adding = m_pages.isEmpty();
    int y = kPageGap;
    for (int i = 0; i < sizes.size(); ++i) {
        RdPageItem* item = adding ? new RdPageItem : getPage(i);
        if (!item)
            return;
        item->setPageSize(sizes.at(i));
        item->setY(y);
        centre(item);
        y += sizes.at(i).height() + kPageGap;
        if (adding)
            enrol(item);
    }
    m_nextPageY = y;
}

void RdDocScene::setPageImage(int page, const QImage& image)
{
    RdPageItem* item = getPage(page);
    if (!item)
        return;
    const QSize size(item->width(), item->height());
    item->setImage(image);
    item->setPageSize(size);
}

void RdDocScene::dropPageImage(int page)
{
    if (RdPageItem* item = getPage(page))
        item->dropPicture();
}

void RdDocScene::pagesBetween(qreal top, qreal bottom, int* first, int* last) const
{
    // The pages are stacked downwards: both ends by bisection.
    const auto below = std::lower_bound(m_pages.cbegin(), m_pages.cend(), top,
                                        [](const RdPageItem* page, qreal y) { return page->y() + page->height() < y; });
    const auto beyond = std::upper_bound(m_pages.cbegin(), m_pages.cend(), bottom,
                                         [](qreal y, const RdPageItem* page) { return y < page->y(); });
    *first = int(below - m_pages.cbegin());
    *last = int(beyond - m_pages.cbegin()) - 1;
}

void RdDocScene::setScaleZoom(double scale)
{
    for (RdPageItem* page : qAsConst(m_pages)) {
        qCDebug(lcReader) << Q_FUNC_INFO << page->pos() << page->boundingRect();
        page->setTransformOriginPoint(page->x() + page->width() / 2, page->y() + page->height() / 2);
        page->setScale(scale);
    }
}

void RdDocScene::onRectChange(const QRectF&)
{
    // Only a new width moves the pages: a page added below changes the height alone.
    const qreal width = sceneRect().width();
    if (width == m_centredWidth)
        return;
    m_centredWidth = width;
    for (RdPageItem* page : qAsConst(m_pages))
        centre(page);
}

void RdDocScene::onCancelStamp()
{
    for (RdPageItem* page : qAsConst(m_pages))
        page->setSealStatus(false, QString(""), -1);
}

void RdDocScene::onStampFinish(int index, const QPointF& pos)
{
    const QObject* stamped = sender();
    for (RdPageItem* page : qAsConst(m_pages)) {
        if (page != stamped)
            page->setSealStatus(false, QString(""), -1);
    }
    QTimer::singleShot(kStampDelayMs, this, [this, index, pos]() { emit sigStampFinish(index, pos); });
}

void RdDocScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_curPageIndex < 0)
        return;
    emit sigSealDataWithNoRect(m_curPageIndex, event->scenePos());
    QGraphicsScene::mousePressEvent(event);
}

void RdDocScene::placePage(RdPageItem* item)
{
    enrol(item);
    item->setY(m_nextPageY);
    m_nextPageY += item->height() + kPageGap;
    // From the top of the scene to the bottom of the last page, as wide as the widest page.
    growRect(QRectF(0, 0, item->width(), item->y() + item->height()));
    centre(item);
}

void RdDocScene::enrol(RdPageItem* item)
{
    addItem(item);
    item->setCurrentIndex(m_pages.size());
    m_pages.append(item);
    connect(item, &RdPageItem::sigStampFinish, this, &RdDocScene::onStampFinish);
    connect(item, &RdPageItem::sigCancelStamp, this, &RdDocScene::onCancelStamp);
}

void RdDocScene::growRect(const QRectF& pageRect)
{
    // Kept here and set, never left to Qt: without a set rectangle the scene unites the bounds of
    // every item on each change, which made adding pages grow with the square of their count.
    const QRectF grown = m_rect | pageRect;
    if (grown == m_rect)
        return;
    m_rect = grown;
    setSceneRect(m_rect);
}

void RdDocScene::centre(RdPageItem* item)
{
    // Whole pixels: a page at a fraction would be drawn blurred.
    item->setX(std::floor(m_rect.width() * 0.5) - item->width() / 2);
}

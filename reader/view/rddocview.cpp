/*
 * Shows a scene of pages and passes page, seal and stamp calls down to it and the scene's signals
 * back up. The zoom lives in two places, the view's transform and m_zoomValue: setZoomScale
 * changes both, setZoomValue only the number, so the two may differ. Scroll values are view pixels
 * and page positions are scene units, so jumping to a page and tracking the current one both
 * convert through the transform. Ctrl and the wheel only emit zoom signals; whoever receives them
 * sets the new factor.
 */
#include "rddocview.h"

#include "rddocscene.h"

#include <QScrollBar>
#include <QTransform>
#include <QWheelEvent>

#include <cmath>

namespace {
const double kMinZoom = 0.1;
const double kMaxZoom = 8.0;

// The wheel's turn along its main direction, as QWheelEvent::delta gave it.
int wheelDelta(const QWheelEvent* event)
{
    // The larger turn wins with its sign kept: (-120, 30) gives -120. On a tie the vertical turn
    // is used.
    const QPoint angle = event->angleDelta();
    return qAbs(angle.x()) > qAbs(angle.y()) ? angle.x() : angle.y();
}
}

RdDocView::RdDocView(QWidget* parent)
    : QGraphicsView(parent)
{
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    viewport()->setStyleSheet(QStringLiteral("background:rgb(231, 231, 231);"));
    setDragMode(QGraphicsView::ScrollHandDrag);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    m_scene = new RdDocScene(this);
    setScene(m_scene);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &RdDocView::onScrollValueChange);
    connect(m_scene, &RdDocScene::sigStampFinish, this, &RdDocView::sigStampFinish);
    connect(m_scene, &RdDocScene::sigSealClicked, this, &RdDocView::sigSealClicked);
    connect(m_scene, &RdDocScene::sigSealDataWithNoRect, this, &RdDocView::sigSealDataWithNoRect);
}

RdDocScene* RdDocView::getScene() const
{
    return m_scene;
}

void RdDocView::addPageImage(const QImage& image)
{
    m_scene->addPageItem(image);
}

void RdDocView::addSeal(const QString& picturePath, const QRectF& rect, int page, int sealIndex)
{
    m_scene->addSeal(picturePath, rect, page, sealIndex);
}

void RdDocView::stampFile(const QString& picturePath, int sealIndex)
{
    m_scene->setSealStatus(picturePath, sealIndex);
}

void RdDocView::selectSeal(int page, int sealIndex)
{
    m_scene->selectSeal(page, sealIndex);
}

QImage RdDocView::getPageImage(int page)
{
    return m_scene->getPageImage(page);
}

QImage RdDocView::getPageImage(int page, const QSize& fit)
{
    return m_scene->getPageImage(page, fit);
}

void RdDocView::turnToPage(int page)
{
    // Rounded up, so that the page tracking of the scroll value finds the page and not the gap above it.
    const double y = transform().map(QPointF(0, m_scene->getPageY(page))).y();
    // With a page at scene y 101 and zoom 1.5, 151.5 becomes 152, which maps back to 101 after
    // truncation; 151 would map back to 100, above the page.
    verticalScrollBar()->setValue(int(std::ceil(y)));
}

void RdDocView::setZoomScale(double zoom)
{
    // The factor is clamped in place, so the lines below store and apply the bounded value: 20
    // arrives here and 8 is used.
    if (!acceptZoom(zoom))
        return;
    m_zoomValue = zoom;
    setTransform(QTransform::fromScale(zoom, zoom));
    viewport()->update();
}

void RdDocView::setZoomValue(double zoom)
{
    if (acceptZoom(zoom))
        m_zoomValue = zoom;
}

double RdDocView::getZoomScale() const
{
    return m_zoomValue;
}

void RdDocView::updatesPageImage(const QImage& image, int page)
{
    m_scene->updatePageItem(image, page, 1);
    viewport()->update();
    update();
    m_scene->update();
}

void RdDocView::updatePageImage(const QImage& image, int page)
{
    m_scene->updatePageItem(image, page, int(m_zoomValue));
    viewport()->update();
    update();
}

void RdDocView::onScrollValueChange(int val)
{
    // The scroll value is in zoomed pixels, the pages in scene pixels.
    const int y = int(transform().inverted().map(QPointF(0, val)).y());
    const int page = m_scene->getPageByPos(y);
    // Scrolling within a page ends here, so sigScrollChange reports page changes and not every
    // scrolled pixel.
    if (page == m_scene->curPage())
        return;
    m_scene->setPage(page);
    emit sigScrollChange(page);
}

void RdDocView::wheelEvent(QWheelEvent* event)
{
    const QPoint cursor = event->position().toPoint();
    const QPointF scenePoint = mapToScene(cursor);
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    // The zoom is applied before the signal returns: put the scene point back under the pointer.
    if (wheelDelta(event) > 0)
        emit sigZoomIn();
    else
        emit sigZoomOut();
    event->accept();
    const QPointF mapped = transform().map(scenePoint);
    // A scroll value is the mapped coordinate at the viewport's edge: a point mapped to 900 under
    // a pointer at 300 needs the value 600.
    horizontalScrollBar()->setValue(int(mapped.x() - cursor.x()));
    verticalScrollBar()->setValue(int(mapped.y() - cursor.y()));
}

void RdDocView::enterEvent(QEvent* event)
{
    m_scene->initSealNormal();
    QGraphicsView::enterEvent(event);
}

bool RdDocView::acceptZoom(double& zoom)
{
    // Written as a negation so that NaN is refused too; every comparison with NaN is false.
    if (!(zoom > 0))
        return false;
    zoom = qBound(kMinZoom, zoom, kMaxZoom);
    return true;
}

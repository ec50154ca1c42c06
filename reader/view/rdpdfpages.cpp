#include "rdpdfpages.h"

#include "rdpdfdocument.h"

#include <QThread>

#include <algorithm>

namespace {
// Pages rendered ahead on each side of the view.
const int kNeighbours = 2;
// Images beyond the view may take this much (the page item holds the image and its pixmap).
const qint64 kBudgetBytes = qint64(96) << 20;
const int kHeldBytesPerPixel = 3 + 4;
} // namespace

RdPdfPages::RdPdfPages(QObject* parent)
    : QObject(parent)
{
}

RdPdfPages::~RdPdfPages()
{
    stop();
}

void RdPdfPages::start(fz_context* ctx, fz_document* doc, const QVector<QRectF>& bounds)
{
    stop();
    m_bounds = bounds;
    m_heldZoom.fill(0, bounds.size());
    m_heldBytesOf.fill(0, bounds.size());
    m_thumbnailDone.fill(false, bounds.size());
    m_held.clear();
    m_heldBytes = 0;
    m_thumbnailJobs.clear();
    m_first = 0;
    m_last = -1;
    m_thread = new QThread;
    m_worker = new RdPdfRenderWorker(ctx, doc);
    m_worker->moveToThread(m_thread);
    connect(m_worker, &RdPdfRenderWorker::rendered, this, &RdPdfPages::onRendered, Qt::QueuedConnection);
    m_thread->start();
}

void RdPdfPages::stop()
{
    if (!m_thread)
        return;
    m_worker->setJobs({});
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    delete m_thread;
    m_worker = nullptr;
    m_thread = nullptr;
}

bool RdPdfPages::running() const
{
    return m_thread;
}

int RdPdfPages::count() const
{
    return m_bounds.size();
}

QVector<QSize> RdPdfPages::sizes() const
{
    QVector<QSize> all;
    all.reserve(m_bounds.size());
    for (const QRectF& bounds : m_bounds)
        all.append(RdPdfDocument::pixelSize(bounds, m_zoom));
    return all;
}

void RdPdfPages::setZoom(double zoom)
{
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    // Images of the old zoom stay in view until their replacements arrive; the others go now.
    const QList<int> held = m_held;
    for (int page : held) {
        if (page < m_first - kNeighbours || page > m_last + kNeighbours)
            release(page);
    }
}

void RdPdfPages::setView(int first, int last)
{
    m_first = qBound(0, first, count() - 1);
    m_last = qBound(m_first, last, count() - 1);
    queueJobs();
    keepBudget();
}

void RdPdfPages::setThumbnailsInView(int first, int last, const QSize& box)
{
    m_thumbnailJobs.clear();
    for (int page = qMax(0, first); page <= last && page < count(); ++page) {
        const QRectF& bounds = m_bounds.at(page);
        if (m_thumbnailDone.at(page) || bounds.isEmpty())
            continue;
        const double zoom = std::min(box.width() / bounds.width(), box.height() / bounds.height());
        m_thumbnailJobs.append({page, zoom, RdPdfRenderWorker::Thumbnail});
    }
    queueJobs();
}

bool RdPdfPages::hasImage(int page) const
{
    return page >= 0 && page < count() && m_heldZoom.at(page) == m_zoom;
}

// The pages in view in order, then the neighbours nearest first while the budget has room for
// them (at a high zoom one page may fill it), then the thumbnails.
void RdPdfPages::queueJobs()
{
    if (!m_worker)
        return;
    QVector<RdPdfRenderWorker::Job> jobs;
    qint64 planned = 0;
    const auto want = [this, &jobs, &planned](int page) {
        if (page < 0 || page >= count())
            return;
        planned += bytesAt(page);
        if (!hasImage(page))
            jobs.append({page, m_zoom, RdPdfRenderWorker::Page});
    };
    for (int page = m_first; page <= m_last; ++page)
        want(page);
    for (int step = 1; step <= kNeighbours && m_last >= m_first; ++step) {
        for (int page : {m_last + step, m_first - step}) {
            if (page >= 0 && page < count() && planned + bytesAt(page) <= kBudgetBytes)
                want(page);
        }
    }
    jobs += m_thumbnailJobs;
    m_worker->setJobs(jobs);
}

qint64 RdPdfPages::bytesAt(int page) const
{
    const QSize size = RdPdfDocument::pixelSize(m_bounds.at(page), m_zoom);
    return qint64(size.width()) * size.height() * kHeldBytesPerPixel;
}

void RdPdfPages::onRendered(int page, double zoom, int purpose, const QImage& image)
{
    if (!m_thread || page < 0 || page >= count())
        return;
    if (purpose == RdPdfRenderWorker::Thumbnail) {
        m_thumbnailDone[page] = true;
        m_thumbnailJobs.removeAll({page, zoom, RdPdfRenderWorker::Thumbnail});
        emit thumbnailImage(page, image);
        return;
    }
    if (zoom != m_zoom)
        return;
    forget(page);
    // A page that cannot be rendered stays blank and is not asked for again at this zoom.
    m_heldZoom[page] = zoom;
    m_heldBytesOf[page] = qint64(image.width()) * image.height() * kHeldBytesPerPixel;
    m_heldBytes += m_heldBytesOf.at(page);
    m_held.append(page);
    if (image.isNull())
        emit pageReleased(page);
    else
        emit pageImage(page, image);
    keepBudget();
}

void RdPdfPages::forget(int page)
{
    if (m_heldZoom.at(page) == 0)
        return;
    m_heldBytes -= m_heldBytesOf.at(page);
    m_heldBytesOf[page] = 0;
    m_held.removeOne(page);
    m_heldZoom[page] = 0;
}

void RdPdfPages::release(int page)
{
    forget(page);
    emit pageReleased(page);
}

// The farthest from view goes first; the pages in view always stay.
void RdPdfPages::keepBudget()
{
    const int low = m_first;
    const int high = m_last;
    const auto distance = [low, high](int page) { return page < low ? low - page : page - high; };
    while (m_heldBytes > kBudgetBytes && !m_held.isEmpty()) {
        const auto farthest = std::max_element(m_held.cbegin(), m_held.cend(),
                                               [&distance](int a, int b) { return distance(a) < distance(b); });
        if (distance(*farthest) <= 0)
            return;
        release(*farthest);
    }
}

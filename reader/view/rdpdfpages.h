#ifndef RDPDFPAGES_H
#define RDPDFPAGES_H

#include "rdpdfrenderworker.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QVector>

class QThread;
struct fz_context;
struct fz_document;

// The page images of a PDF tab, rendered on demand: the pages in view and, while a budget has room,
// their neighbours at the current zoom, on a render worker of their own; images of pages far from
// view are released once they take more than the budget. Thumbnails are rendered the same way, at
// their own size.
//
// Ownership: the document and its context are the caller's and must outlive this object, which
// stops its worker when it ends.
class RdPdfPages : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(RdPdfPages)
public:
    explicit RdPdfPages(QObject* parent = nullptr);
    ~RdPdfPages() override;

    // Starts rendering the document whose pages have these bounds (in PDF units).
    void start(fz_context* ctx, fz_document* doc, const QVector<QRectF>& bounds);
    // Stops the worker after its current page; no image arrives afterwards.
    void stop();
    bool running() const;
    // The page sizes at the current zoom, as the images will be.
    QVector<QSize> sizes() const;
    // Images of another zoom are released when the new ones arrive; call setView afterwards.
    void setZoom(double zoom);
    // The pages first .. last are in view: they are rendered first, then their neighbours.
    void setView(int first, int last);
    // The thumbnails first .. last are in view, each to fit box.
    void setThumbnailsInView(int first, int last, const QSize& box);

signals:
    void pageImage(int page, const QImage& image);
    // The page's image was released: it is shown blank until it is in view again.
    void pageReleased(int page);
    void thumbnailImage(int page, const QImage& image);

private:
    int count() const;
    // True while the page holds an image of the current zoom.
    bool hasImage(int page) const;
    void onRendered(int page, double zoom, int purpose, const QImage& image);
    void queueJobs();
    // What an image of the page at the current zoom takes while it is held.
    qint64 bytesAt(int page) const;
    // Drops the page's image from the accounts; release also tells the view.
    void forget(int page);
    void release(int page);
    void keepBudget();

    QThread* m_thread = nullptr;          // owned
    RdPdfRenderWorker* m_worker = nullptr; // owned, lives in m_thread
    QVector<QRectF> m_bounds;
    double m_zoom = 1.0;
    int m_first = 0;
    int m_last = -1;
    QVector<double> m_heldZoom;  // the zoom of each page's image, 0 for none
    QVector<qint64> m_heldBytesOf;
    QList<int> m_held;           // pages with an image, the one shown last at the end
    qint64 m_heldBytes = 0;
    QVector<bool> m_thumbnailDone;
    QVector<RdPdfRenderWorker::Job> m_thumbnailJobs;
};

#endif

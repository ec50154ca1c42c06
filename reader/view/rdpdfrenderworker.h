#ifndef RDPDFRENDERWORKER_H
#define RDPDFRENDERWORKER_H

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QVector>

struct fz_context;
struct fz_document;

// Renders the pages of one PDF document on the thread it is moved to, with a clone of the
// document's context. While a worker exists no other thread touches the document.
//
// Ownership: the worker owns its clone; the document and the context it was cloned from are the
// caller's and must outlive the worker.
class RdPdfRenderWorker : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(RdPdfRenderWorker)
public:
    // What a rendering is for: a page of the view or a thumbnail of the side panel.
    enum Purpose { Page, Thumbnail };
    struct Job
    {
        int page;
        double zoom;
        Purpose purpose;
        bool operator==(const Job& other) const
        {
            return page == other.page && zoom == other.zoom && purpose == other.purpose;
        }
    };

    // ctx must have locks (RdPdfDocument's has).
    RdPdfRenderWorker(fz_context* ctx, fz_document* doc);
    ~RdPdfRenderWorker() override;

    // Safe from any thread: the jobs not yet started are replaced by these, to be rendered in order;
    // the one being rendered is left out of them.
    void setJobs(const QVector<Job>& jobs);

signals:
    // A null image when the page cannot be rendered (its diagnostic is written).
    void rendered(int page, double zoom, int purpose, const QImage& image);

private:
    void work();
    bool takeJob(Job* job);

    fz_context* m_ctx; // owned clone
    fz_document* m_doc; // not owned
    QMutex m_lock;
    QVector<Job> m_jobs; // guarded by m_lock
    Job m_current{-1, 0, Page}; // guarded by m_lock
};

#endif

/*
 * Renders queued pages one after another on the worker's thread. setJobs swaps the waiting list
 * under the lock and posts work, which drains it through takeJob and emits each result.
 */
#include "rdpdfrenderworker.h"

#include "rdlog.h"
#include "rdpdfdocument.h"

#include <QMetaObject>
#include <QMutexLocker>

#include <mupdf/fitz.h>

RdPdfRenderWorker::RdPdfRenderWorker(fz_context* ctx, fz_document* doc)
    : m_ctx(ctx ? fz_clone_context(ctx) : nullptr), m_doc(doc)
{
    if (ctx && !m_ctx)
        qCWarning(lcPdf) << "cannot clone the MuPDF context for rendering";
}

RdPdfRenderWorker::~RdPdfRenderWorker()
{
    if (m_ctx)
        fz_drop_context(m_ctx);
}

void RdPdfRenderWorker::setJobs(const QVector<Job>& jobs)
{
    QMutexLocker locker(&m_lock);
    // A list that still holds jobs already has a work call queued or running, so another is posted
    // only from empty.
    const bool idle = m_jobs.isEmpty();
    m_jobs = jobs;
    m_jobs.removeAll(m_current);
    if (idle && !m_jobs.isEmpty())
        QMetaObject::invokeMethod(this, &RdPdfRenderWorker::work, Qt::QueuedConnection);
}

bool RdPdfRenderWorker::takeJob(Job* job)
{
    QMutexLocker locker(&m_lock);
    // Page -1 equals no real job, so a page finished earlier can be requested again.
    m_current = Job{-1, 0, Page};
    if (m_jobs.isEmpty())
        return false;
    *job = m_jobs.takeFirst();
    m_current = *job;
    return true;
}

// One page at a time, asking for the next job after each: the caller's newer wishes come first.
void RdPdfRenderWorker::work()
{
    Job job{-1, 0, Page};
    while (takeJob(&job)) {
        const QImage image = RdPdfDocument::renderPage(m_ctx, m_doc, job.page, job.zoom);
        emit rendered(job.page, job.zoom, job.purpose, image);
    }
}

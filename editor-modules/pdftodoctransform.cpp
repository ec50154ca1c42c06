/*
 * Runs the requests of one thread on a worker in another and relays the worker's reports as this
 * object's own signals. Requests leave as signals, and reports come back through queued
 * connections, so the handlers run in the transform's thread and its state needs no lock. Each
 * report carries a request number, which is compared with the current conversion to drop late
 * ones. Each handler acknowledges its report to the worker first, even when it then discards it.
 */
#include "pdftodoctransform.h"

#include "pdftodocworker.h"

#include "CT_SealData.h"
#include "rdlog.h"

#include <QCoreApplication>
#include <QThread>

PdfToDocTransform::PdfToDocTransform(QObject* parent)
    : QObject(parent), m_thread(new QThread), m_worker(new PdfToDocWorker(thread()))
{
    // The pointer types must be registered before a queued signal can carry them.
    qRegisterMetaType<DocDataDelegate*>();
    qRegisterMetaType<DocPageDelegate*>();
    // Moved before the thread starts and before any request, so that the automatic connections
    // queue the requests into the worker's thread.
    m_worker->moveToThread(m_thread);
    connectWorker();
    m_thread->start(QThread::InheritPriority);
}

PdfToDocTransform::~PdfToDocTransform()
{
    // The thread has to be joined first: after that no worker code runs, and worker and thread can
    // be deleted from here.
    stop();
    delete m_worker;
    m_worker = nullptr;
    delete m_thread;
    m_thread = nullptr;
}

void PdfToDocTransform::connectWorker()
{
    // Connections by name are checked only at run time, hence the test of the result.
    const bool requests = connect(this, SIGNAL(sigPdfToDoc(const QString&)), m_worker,
                                  SLOT(onStartPdfToDoc(const QString&)))
        && connect(this, SIGNAL(SignalsChangeZoom()), m_worker, SLOT(onChangeZoom()));
    if (!requests)
        qCWarning(lcPdf) << "PdfToDocTransform: the requests cannot reach the worker";
    connect(m_worker, &PdfToDocWorker::documentOpened, this, &PdfToDocTransform::onDocumentOpened,
            Qt::QueuedConnection);
    connect(m_worker, &PdfToDocWorker::pageRendered, this, &PdfToDocTransform::onPageRendered, Qt::QueuedConnection);
    connect(m_worker, &PdfToDocWorker::conversionFinished, this, &PdfToDocTransform::onConversionFinished,
            Qt::QueuedConnection);
    connect(m_worker, &PdfToDocWorker::zoomFinished, this, &PdfToDocTransform::onZoomFinished, Qt::QueuedConnection);
    connect(m_worker, &PdfToDocWorker::failed, this, &PdfToDocTransform::onFailed, Qt::QueuedConnection);
}

void PdfToDocTransform::startConvert(const QString& path)
{
    if (m_stopped) {
        emit sigConvertFailed(path, QStringLiteral("转换已停止"));
        return;
    }
    emit sigPdfToDoc(path);
}

void PdfToDocTransform::stop()
{
    if (m_stopped)
        return;
    // Set before the posted reports are delivered below, because the handlers look at it to delete
    // delegates instead of reporting them.
    m_stopped = true;
    m_worker->stopAll();
    m_thread->quit();
    m_thread->wait();
    // What the worker reported and nobody received yet: the slots delete it now that m_stopped is set.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    dropDocument();
}

void PdfToDocTransform::setScale(double scale)
{
    m_scale = scale;
}

double PdfToDocTransform::getScale() const
{
    return m_scale;
}

void PdfToDocTransform::setPicPath(QString path)
{
    m_picPath = path;
}

void PdfToDocTransform::ChangeingZoom()
{
    if (m_stopped)
        return;
    // The signal carries no arguments, so scale and prefix are handed over before it is emitted.
    m_worker->queueZoom(m_scale, m_picPath);
    emit SignalsChangeZoom();
}

void PdfToDocTransform::onDocumentOpened(int request, DocDataDelegate* delegate)
{
    m_worker->acknowledge();
    if (m_stopped) {
        delete delegate;
        return;
    }
    // Deletes the previous delegate only if no receiver has had it.
    dropDocument();
    m_document = delegate;
    m_request = request;
    m_abandoned = false;
}

void PdfToDocTransform::onPageRendered(int request, DocPageDelegate* page)
{
    m_worker->acknowledge();
    if (!reporting(request)) {
        // Nobody else has seen this page, so it is deleted here with its seal records.
        deletePage(page);
        return;
    }
    m_document->addPage(page);
    // Set before the signal, so that a receiver calling stop from its slot does not have the
    // delegate deleted under it.
    m_handedOver = true;
    const int index = page->getCurrentIndex();
    // A receiver may delete the transform in its slot; no member is touched afterwards without
    // this check.
    const QPointer<PdfToDocTransform> self(this);
    emit sigPageFinish(index, page, m_document);
    if (self && reporting(request))
        emit PdfCanOpen(m_document);
    // A receiver that has deleted the document delegate by now ends the conversion at once.
    if (self)
        reporting(request);
}

void PdfToDocTransform::onConversionFinished(int request)
{
    m_worker->acknowledge();
    if (reporting(request))
        emit sigConverFinish(m_document);
}

void PdfToDocTransform::onZoomFinished(int)
{
    m_worker->acknowledge();
    if (!m_stopped)
        emit changePicFinish();
}

void PdfToDocTransform::onFailed(int request, const QString& filePath, const QString& reason)
{
    m_worker->acknowledge();
    // A failure of another request passes this test and is reported, but leaves the current
    // document alone.
    if (m_stopped || (request == m_request && m_abandoned))
        return;
    // With the document forgotten, any later report of this request finds no delegate and is
    // dropped by reporting.
    if (request == m_request)
        dropDocument();
    emit sigConvertFailed(filePath, reason);
}

bool PdfToDocTransform::reporting(int request)
{
    if (m_stopped || request != m_request || m_abandoned)
        return false;
    if (m_document)
        return true;
    // The receiver deleted the document delegate: its conversion ends here.
    m_abandoned = true;
    m_worker->cancel(request);
    return false;
}

void PdfToDocTransform::dropDocument()
{
    // The pointer is null when a receiver has deleted the delegate, so it is never deleted twice.
    if (m_document && !m_handedOver)
        delete m_document;
    m_document = nullptr;
    m_handedOver = false;
}

void PdfToDocTransform::deletePage(DocPageDelegate* page)
{
    const QList<CT_SealData*> records = page->getCtSealData();
    qDeleteAll(records);
    delete page;
}

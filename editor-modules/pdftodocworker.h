#ifndef PDFTODOCWORKER_H
#define PDFTODOCWORKER_H

#include "docdatadelegate.h"
#include "docpagedelegate.h"
#include "rdpdfdocument.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>

#include <atomic>

class QThread;
struct pdf_info_s;

// The work of a PdfToDocTransform, on the transform's worker thread: copies a PDF file, renders
// its pages into PNG files, verifies its signatures once and keeps the document open for
// re-rendering at another scale. Requests are numbered in the order they arrive; every signal
// names its request.
//
// Ownership: each delegate is made here, moved to the receiving thread before it is announced and
// never touched again afterwards; from the signal on it is the receiver's.
class PdfToDocWorker : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(PdfToDocWorker)
public:
    // receiver: the thread the announced delegates move to.
    explicit PdfToDocWorker(QThread* receiver);

    // Safe from any thread: the request (and every earlier one) ends after its current page.
    void cancel(int request);
    // Safe from any thread: every request, running or queued, ends after its current page.
    void stopAll();
    // Safe from any thread: the scale and image-path prefix of the next onChangeZoom.
    void queueZoom(double scale, const QString& picPath);
    // First thing in every slot on the receiving thread: pairs with the release before each signal.
    // Qt's event queue hands the delegates over behind a futex that ThreadSanitizer cannot see.
    void acknowledge() const;

    // The working copy of the file: a new file in the private working folder; empty on failure.
    static QString CreateTempFile(const QString& path);
    // Adds to page a seal record for every signed field of info that lies on page index, in list order.
    static void GetPDFSealData(DocPageDelegate* page, const pdf_info_s* info, int index);

public slots:
    void onStartPdfToDoc(const QString& filePath);
    void onChangeZoom();

signals:
    // The opened document's delegate with its paths, page count and first page's height; no pages yet.
    void documentOpened(int request, DocDataDelegate* delegate);
    // One page, in order, with its seal records.
    void pageRendered(int request, DocPageDelegate* page);
    void conversionFinished(int request);
    void zoomFinished(int request);
    // The request ended without its result; nothing else follows for it.
    void failed(int request, const QString& filePath, const QString& reason);

private:
    enum Outcome { Done, Cancelled, RenderFailed, WriteFailed };

    void ReaderPdf(int request, const QString& filePath, const QString& copy);
    Outcome reportPages(int request, const QString& copy, const QString& dir);
    DocPageDelegate* newPage(int index, const QString& imagePath, const pdf_info_s* info) const;
    Outcome loadDocument(int request, double scale, const QString& picPath);
    // Renders the page at scale into the PNG file at path.
    Outcome writePage(int request, int index, double scale, const QString& path);
    void conclude(int request, Outcome outcome, const QString& filePath, void (PdfToDocWorker::*done)(int));
    // Ends the request with the reason; a conversion that reported no page takes its files along.
    void fail(int request, const QString& filePath, const QString& reason, const QString& copy = QString());
    bool cancelled(int request) const;
    void publish();

    QThread* m_receiver;
    RdPdfDocument m_document; // the last conversion's, kept for re-rendering
    QString m_filePath;       // the source of m_document
    int m_request = 0;        // the number of the request running now
    std::atomic<int> m_cancelledUpTo{0};
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_published{0};
    QMutex m_zoomLock;
    QList<QPair<double, QString>> m_zoomRequests; // guarded by m_zoomLock
};

#endif

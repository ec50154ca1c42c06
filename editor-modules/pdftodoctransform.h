#ifndef PDFTODOCTRANSFORM_H
#define PDFTODOCTRANSFORM_H

#include "docdatadelegate.h"
#include "docpagedelegate.h"

#include <QObject>
#include <QPointer>
#include <QString>

class PdfToDocWorker;
class QThread;

// Turns a PDF file into the page-image form of the signing state on a worker thread of its own:
// a working copy, every page as a PNG at scale 1, one verification of the signatures and one page
// delegate per page inside a document delegate. The document stays open, so the pages can be
// rendered again at another scale (setScale, setPicPath, then ChangeingZoom).
//
// The transform stays in the thread that made it and emits every signal there. The delegates it
// reports are the receivers' (a page delegate's seal records too); a receiver that deletes the
// document delegate ends its conversion. After stop, or from a failure on, nothing more is
// reported for that request. stop and the destructor are called on the transform's thread.
class PdfToDocTransform : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(PdfToDocTransform)
public:
    explicit PdfToDocTransform(QObject* parent = nullptr);
    // Stops and joins the worker thread, then releases the document.
    ~PdfToDocTransform() override;

    // Queues the conversion of the file and returns at once; after stop it fails at once.
    void startConvert(const QString& path);
    // Ends a running conversion or re-rendering after its current page and joins the thread;
    // nothing is emitted afterwards.
    void stop();

    void setScale(double scale);
    double getScale() const;
    // The prefix of the re-rendered images, to which "<index>.png" is appended directly.
    void setPicPath(QString path);
    // Queues the re-rendering of the last converted document at the scale into the prefix; nothing
    // is done without an open document.
    void ChangeingZoom();

signals:
    void sigPdfToDoc(const QString& filePath);
    // After every page, right after sigPageFinish.
    void PdfCanOpen(DocDataDelegate* delegate);
    // Once per page, in order from index 0; page is already in delegate.
    void sigPageFinish(int index, DocPageDelegate* page, DocDataDelegate* delegate);
    void sigConverFinish(DocDataDelegate* delegate);
    void SignalsChangeZoom();
    void changePicFinish();
    // Once, instead of the rest of a conversion or re-rendering; pages reported before stay the
    // receivers'.
    void sigConvertFailed(QString filePath, QString reason);

private slots:
    void onDocumentOpened(int request, DocDataDelegate* delegate);
    void onPageRendered(int request, DocPageDelegate* page);
    void onConversionFinished(int request);
    void onZoomFinished(int request);
    void onFailed(int request, const QString& filePath, const QString& reason);

private:
    void connectWorker();
    // Whether the request is still reported: not stopped, the current conversion, not abandoned and
    // its document delegate alive. A deleted delegate abandons the conversion and cancels its work.
    bool reporting(int request);
    // Forgets the current document delegate, deleting it when no receiver has had it.
    void dropDocument();
    static void deletePage(DocPageDelegate* page);

    QThread* m_thread;        // owned; joined before it is deleted
    PdfToDocWorker* m_worker; // owned; lives in m_thread
    double m_scale = 1.0;
    QString m_picPath;
    QPointer<DocDataDelegate> m_document; // of conversion m_request
    int m_request = 0;
    bool m_handedOver = false; // m_document has been reported
    bool m_abandoned = false;  // m_request is no longer reported
    bool m_stopped = false;
};

#endif

#ifndef RDPDFVERIFICATIONTHREAD_H
#define RDPDFVERIFICATIONTHREAD_H

#include <QList>
#include <QString>
#include <QThread>

class CT_SealData;
struct fz_context;

// Verifies the signatures of a PDF file off the GUI thread, with a clone of the document's context,
// and turns them into seal records, in page order and list order within a page. QThread::finished
// tells the owner that takeRecords has them.
//
// Ownership: the records are the thread's until taken; the context cloned from is the caller's and
// must outlive the thread (wait for it before releasing the context).
class RdPdfVerificationThread : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY(RdPdfVerificationThread)
public:
    // ctx must have locks; pageCount is the document's.
    RdPdfVerificationThread(fz_context* ctx, const QString& path, int pageCount, QObject* parent = nullptr);
    // Waits for the verification to end.
    ~RdPdfVerificationThread() override;

    // The records made, the caller's from now on; empty before the thread finished.
    QList<CT_SealData*> takeRecords();
    // Before start: keep only the newest signature of that page (a signature just placed there).
    void keepNewestOnly(int page);

protected:
    void run() override;

private:
    fz_context* m_ctx; // owned clone, dropped by run
    QString m_path;
    int m_pageCount;
    int m_newestPage = -1; // -1: every page's records
    QList<CT_SealData*> m_records; // written by run, read after it ended
};

#endif

/*
 * Verifies a file in run with a context cloned on the caller's thread, because threads must not
 * share one MuPDF context. run fills m_records without a lock, so the other methods touch them
 * only after it has ended, and keepNewestOnly must be called before start.
 */
#include "rdpdfverificationthread.h"

#include "CT_SealData.h"
#include "rdlog.h"
#include "rdpdfsealrecords.h"
#include "rdpdfverification.h"
#include "rdpkidelegate.h"

#include <mupdf/fitz.h>

RdPdfVerificationThread::RdPdfVerificationThread(fz_context* ctx, const QString& path, int pageCount,
                                                 QObject* parent)
    : QThread(parent), m_ctx(ctx ? fz_clone_context(ctx) : nullptr), m_path(path), m_pageCount(pageCount)
{
}

RdPdfVerificationThread::~RdPdfVerificationThread()
{
    wait();
    // Still set here only if run never got to its end.
    if (m_ctx)
        fz_drop_context(m_ctx);
    qDeleteAll(m_records);
}

QList<CT_SealData*> RdPdfVerificationThread::takeRecords()
{
    if (!isFinished())
        return {};
    // The last of run happens before what follows.
    wait();
    QList<CT_SealData*> records;
    // The swap empties the member, so a second call returns nothing and the destructor cannot
    // delete records already handed over.
    records.swap(m_records);
    return records;
}

void RdPdfVerificationThread::keepNewestOnly(int page)
{
    m_newestPage = page;
}

void RdPdfVerificationThread::run()
{
    if (!m_ctx) {
        qCWarning(lcPdf) << "cannot clone the MuPDF context to verify" << m_path;
        return;
    }
    {
        // Lives in an inner block because its destructor still needs m_ctx, which is dropped right
        // after.
        RdPdfVerification verification(m_ctx);
        verification.verify(m_path);
        if (m_newestPage >= 0) {
            if (CT_SealData* record = RdPdfSealRecords::newestRecord(verification.info(), m_newestPage))
                m_records << record;
        }
        for (int page = 0; m_newestPage < 0 && page < m_pageCount; ++page) {
            // The holder does not own its records; they survive it in m_records.
            RdPkiDelegate holder;
            RdPdfSealRecords::addPageRecords(&holder, verification.info(), page);
            m_records += holder.getCtSealData();
        }
    }
    fz_drop_context(m_ctx);
    m_ctx = nullptr;
}

/*
 * Turns a PDF into a working copy plus one PNG per page and reports progress through signals. A
 * conversion runs from onStartPdfToDoc through ReaderPdf to reportPages; a re-render runs from
 * onChangeZoom to loadDocument, on the document a conversion left open. Both draw through
 * writePage and end in conclude, which turns the Outcome into a finishing signal, a failure or
 * silence. Other threads reach in through atomics and the locked zoom list, so m_document and
 * m_request need no lock as long as they are used on the worker thread alone. A publish comes
 * before each emit.
 */
#include "pdftodocworker.h"

#include "rdpdfsealrecords.h"
#include "rdpdfverification.h"
#include "rdpdfworkingcopy.h"
#include "rdlog.h"
#include "rdmupdfmessages.h"
#include "rdprivatefolder.h"

#include "CT_SealData.h"
#include "WorkRoot.h"
#include "pdf/pdf-safe.h"

#include <mupdf/fitz.h>

#include <QFile>
#include <QImage>
#include <QMutexLocker>
#include <QThread>

#include <memory>

namespace {

QString pageImagePath(const QString& prefix, int index)
{
    // The index counts from 0, so the first page becomes "0.png" directly behind the prefix. A
    // prefix that means a folder must bring its own trailing slash.
    return prefix + QStringLiteral("%1.png").arg(index);
}

// The copy's path up to its last "." (all of it without one), then "img/".
QString pageImageFolder(const QString& copy)
{
    const int dot = copy.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? copy : copy.left(dot)) + QStringLiteral("img/");
}

void removeFiles(const QString& copy)
{
    // Without this check an empty copy would yield the relative folder "img/", and that would be
    // removed. fail passes an empty copy when the files are to stay.
    if (copy.isEmpty())
        return;
    WorkRoot::removePath(pageImageFolder(copy));
    RdPdfWorkingCopy::remove(copy);
}

// Writes the RGB888 image as PNG with MuPDF's own writer (one row filter, as mutool writes): Qt's
// writer tries every filter on every row, which made a conversion twice as slow. False, with the
// diagnostic written, on failure.
bool savePng(fz_context* ctx, const QImage& image, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    fz_pixmap* pixmap = nullptr;
    char message[256] = "";
    bool ok = true;
    // MuPDF leaves a failing try block by longjmp. Locals changed inside it and read afterwards
    // must be marked with fz_var, or they may hold stale values.
    fz_var(pixmap);
    fz_var(ok);
    fz_try(ctx)
    {
        // The pixmap borrows the image's pixels, so the image must outlive it. The stride is
        // passed because Qt pads rows to four bytes: 5 RGB pixels take 15 bytes but occupy 16.
        pixmap = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), image.width(), image.height(), nullptr, 0,
                                         image.bytesPerLine(), const_cast<uchar*>(image.constBits()));
        fz_save_pixmap_as_png(ctx, pixmap, name.constData());
    }
    // Runs on success and on failure; a pixmap that was never made is null, which the drop
    // accepts.
    fz_always(ctx) fz_drop_pixmap(ctx, pixmap);
    fz_catch(ctx)
    {
        fz_strlcpy(message, fz_caught_message(ctx), sizeof(message));
        ok = false;
    }
    if (!ok)
        qCWarning(lcPdf) << "cannot write the page image" << path << message;
    return ok;
}

void writeDiagnostics(const pdf_sig_widget_info_s& sig, const CT_SealData& record)
{
    qCDebug(lcPdf) << "--------------sign_cert result:------------" << sig.signer_result;
    qCDebug(lcPdf) << "getSignCertFromCertChain sig_info chain" << record.signCert;
    qCDebug(lcPdf) << "getSignCertFromCertChain lenght:" << sig.signer_chain_len;
}

} // namespace

PdfToDocWorker::PdfToDocWorker(QThread* receiver)
    : m_receiver(receiver)
{
}

void PdfToDocWorker::cancel(int request)
{
    // Raises the mark but never lowers it: with the mark at 5, cancel(3) leaves 5. A failed
    // exchange reloads seen, so the loop ends as soon as another thread has stored an equal or
    // higher number.
    int seen = m_cancelledUpTo.load();
    while (seen < request && !m_cancelledUpTo.compare_exchange_weak(seen, request)) {
    }
}

void PdfToDocWorker::stopAll()
{
    m_stopping = true;
}

void PdfToDocWorker::queueZoom(double scale, const QString& picPath)
{
    QMutexLocker lock(&m_zoomLock);
    m_zoomRequests.append(qMakePair(scale, picPath));
}

QString PdfToDocWorker::CreateTempFile(const QString& path)
{
    return RdPdfWorkingCopy::create(path);
}

void PdfToDocWorker::GetPDFSealData(DocPageDelegate* page, const pdf_info_s* info, int index)
{
    // Null info, as for a document without a verification result, adds no records.
    for (const pdf_sig_widget_info_s* sig = info ? info->sigs : nullptr; sig; sig = sig->next) {
        // An unsigned field is no seal, and its record names no page of its own.
        if (sig->page != index || sig->status == FNK_STATUS_UNSIGNED)
            continue;
        CT_SealData* record = RdPdfSealRecords::baseRecord(*sig);
        // Collapses each nonzero signer result to 1.
        record->certStatus = sig->signer_result == 0 ? 0 : 1;
        record->pageIndex = sig->page;
        writeDiagnostics(*sig, *record);
        page->addCtSealData(record);
    }
}

void PdfToDocWorker::onStartPdfToDoc(const QString& filePath)
{
    // The number is taken before any check, so a request that ends at once still uses one up and
    // later numbers keep matching the order of arrival.
    const int request = ++m_request;
    if (cancelled(request))
        return;
    const QString copy = CreateTempFile(filePath);
    if (copy.isEmpty()) {
        // No copy exists yet, so fail gets none to remove.
        fail(request, filePath, QStringLiteral("无法读取或复制文件"));
        return;
    }
    ReaderPdf(request, filePath, copy);
}

void PdfToDocWorker::ReaderPdf(int request, const QString& filePath, const QString& copy)
{
    const QString dir = pageImageFolder(copy);
    if (!RdPrivateFolder::ensure(dir)) {
        qCWarning(lcPdf) << "can't mkPath:" << dir;
        fail(request, filePath, QStringLiteral("无法创建页面图片目录"), copy);
        return;
    }
    // Cleared before the open, so a failed open does not leave the previous source path behind.
    m_filePath.clear();
    if (!m_document.open(copy)) {
        fail(request, filePath, QStringLiteral("无法打开 PDF 文件，或文件没有页面"), copy);
        return;
    }
    m_filePath = filePath;
    rdForwardMuPdfMessages(m_document.context());
    // The pointer owns the delegate until the signal hands it over, so an early exit would free
    // it.
    auto delegate = std::make_unique<DocDataDelegate>();
    delegate->setDocumentType(Pdf);
    delegate->setFilePath(filePath);
    delegate->setTempPath(copy);
    delegate->setPageImageDir(dir);
    delegate->setPageCount(m_document.pageCount());
    delegate->setPageHeight(m_document.firstPageHeight());
    // Qt lets an object be moved only from the thread it lives in, so this side has to push it,
    // after the last setter.
    delegate->moveToThread(m_receiver);
    publish();
    emit documentOpened(request, delegate.release());

    conclude(request, reportPages(request, copy, dir), filePath, &PdfToDocWorker::conversionFinished);
}

// The verification record lives in this scope only, so it is released before the document is.
PdfToDocWorker::Outcome PdfToDocWorker::reportPages(int request, const QString& copy, const QString& dir)
{
    RdPdfVerification verification(m_document.context());
    for (int i = 0; i < m_document.pageCount(); ++i) {
        const QString path = pageImagePath(dir, i);
        const Outcome outcome = writePage(request, i, 1.0, path);
        if (outcome != Done)
            return outcome;
        // Verification waits until the first page is written, so a request that is cancelled or
        // fails there skips its cost. It still precedes the first newPage, which needs the seal
        // information.
        if (i == 0)
            verification.verify(copy);
        DocPageDelegate* page = newPage(i, path, verification.info());
        publish();
        emit pageRendered(request, page);
    }
    return Done;
}

DocPageDelegate* PdfToDocWorker::newPage(int index, const QString& imagePath, const pdf_info_s* info) const
{
    auto* page = new DocPageDelegate;
    page->setCurrentIndex(index);
    page->setPageHeight(m_document.pageHeight(index));
    page->setPageImagePath(imagePath);
    // The records are added while the page still belongs to this thread.
    GetPDFSealData(page, info, index);
    page->moveToThread(m_receiver);
    return page;
}

void PdfToDocWorker::onChangeZoom()
{
    const int request = ++m_request;
    QPair<double, QString> zoom;
    {
        // The lock covers just the taking of the entry, so queueZoom never waits for rendering.
        // Each call takes the oldest entry, hence one queueZoom belongs to one onChangeZoom.
        QMutexLocker lock(&m_zoomLock);
        if (m_zoomRequests.isEmpty())
            return;
        zoom = m_zoomRequests.takeFirst();
    }
    // The entry is already off the list here, so a skipped request cannot hand its scale to the
    // next one. No signal follows.
    if (cancelled(request) || !m_document.document())
        return;
    conclude(request, loadDocument(request, zoom.first, zoom.second), m_filePath, &PdfToDocWorker::zoomFinished);
}

PdfToDocWorker::Outcome PdfToDocWorker::loadDocument(int request, double scale, const QString& picPath)
{
    qCDebug(lcPdf) << "--------------m_scale------------" << scale;
    for (int i = 0; i < m_document.pageCount(); ++i) {
        const Outcome outcome = writePage(request, i, scale, pageImagePath(picPath, i));
        if (outcome != Done)
            return outcome;
    }
    return Done;
}

PdfToDocWorker::Outcome PdfToDocWorker::writePage(int request, int index, double scale, const QString& path)
{
    // Checked before each page, which is what lets a cancel take effect between pages.
    if (cancelled(request))
        return Cancelled;
    const QImage image = m_document.renderPage(index, scale);
    if (image.isNull())
        return RenderFailed;
    return savePng(m_document.context(), image, path) ? Done : WriteFailed;
}

// A document that could not be rendered, or whose request was ended, is released; one whose image
// could not be written stays open for another try.
void PdfToDocWorker::conclude(int request, Outcome outcome, const QString& filePath, void (PdfToDocWorker::*done)(int))
{
    // Cancelled sends no signal. The two failures call fail without the copy, because
    // documentOpened has already given out its path and pages may refer to the images.
    switch (outcome) {
    case Done:
        publish();
        emit(this->*done)(request);
        break;
    case Cancelled:
        m_document.close();
        break;
    case RenderFailed:
        m_document.close();
        fail(request, filePath, QStringLiteral("无法绘制页面"));
        break;
    case WriteFailed:
        fail(request, filePath, QStringLiteral("无法写入页面图片"));
        break;
    }
}

void PdfToDocWorker::fail(int request, const QString& filePath, const QString& reason, const QString& copy)
{
    removeFiles(copy);
    publish();
    emit failed(request, filePath, reason);
}

void PdfToDocWorker::acknowledge() const
{
    // The value is irrelevant; the acquire load makes writes before the matching publish visible
    // to this thread.
    m_published.load(std::memory_order_acquire);
}

void PdfToDocWorker::publish()
{
    m_published.fetch_add(1, std::memory_order_release);
}

bool PdfToDocWorker::cancelled(int request) const
{
    // Numbers start at 1 and the mark at 0, so nothing counts as cancelled at first.
    return m_stopping.load() || request <= m_cancelledUpTo.load();
}

/*
 * Joins the page view, the side panel, the signature banner and the dialogs of one open document.
 * OFD pages are queued and built in short timer slices, while a PDF is taken over whole by
 * loadPdf, which starts a render worker and a verification thread. Both routes put signature
 * records into one holder per page and fold them into the flags that updateCerInfo turns into the
 * banner. Stamping works on the copy at tempPath through docDelegate, and saving writes that copy
 * over the opened file. `modified` marks a stamp that is not saved yet, and decides whether the
 * working copy is removed at the end.
 */
#include "rdcenterwidget.h"

#include "CT_SealData.h"
#include "CertDetailInfo.h"
#include "OFD.h"
#include "SealDo.h"
#include "SecretText.h"
#include "Signatures.h"
#include "WorkRoot.h"
#include "ZipTool.h"
#include "docdatadelegate.h"
#include "docpagedelegate.h"
#include "ofddrawdata.h"
#include "pageinfo.h"
#include "rdattributedialog.h"
#include "rddocscene.h"
#include "rddocview.h"
#include "rdlefttoolwidget.h"
#include "rdlog.h"
#include "rdpageitem.h"
#include "rdpdfdocument.h"
#include "rdpdfopening.h"
#include "rdpdfpages.h"
#include "rdpdfverificationthread.h"
#include "rdpkidelegate.h"
#include "rdprogresswidget.h"
#include "rdsavefailure.h"
#include "rdsealitem.h"
#include "rdshowcertificationresults.h"
#include "rdsigntipswidget.h"
#include "rdthumbnailpage.h"
#include "tipswidget.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QInputDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPageSize>
#include <QSaveFile>
#include <QScrollBar>
#include <QSizeF>
#include <QTimer>

#include <algorithm>

namespace {
const int kStripHeight = 35;
const int kThumbnailTickMs = 100;
// Short enough for the window to answer at once between slices.
const int kPageSliceMs = 15;
const QSize kAttributeDialogSize(530, 560);
const QSize kResultDialogSize(530, 550);
const int kPropertyPage = 0;
const int kTimestampPage = 1;
// 1 MiB: memory use stays at one chunk however large the working copy is.
const qint64 kCopyChunk = 1 << 20;
// A printed PDF page is rendered at most at this many dots per inch.
const double kPrintDpi = 300;

// The signer certificate as the holders read it: Latin-1 text up to the first NUL byte.
QString certificateText(const CT_SealData& record)
{
    return QString::fromLatin1(record.signCert.constData());
}

// Streams the file into its target through a temporary file beside it, renamed only when complete.
bool replaceFile(const QString& source, const QString& target)
{
    QFile in(source);
    QSaveFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kCopyChunk);
        // An empty chunk before the end means a read error, which would otherwise loop forever.
        // Returning without commit() makes QSaveFile drop its temporary file, so the target keeps
        // its old content.
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            return false;
    }
    return out.commit();
}
}

RdCenterWidget::RdCenterWidget(QWidget* parent)
    : QWidget(parent), pdfPages(new RdPdfPages(this))
{
    leftWidget = new RdLeftToolWidget(this);
    connect(leftWidget, &RdLeftToolWidget::sigCollected, this, &RdCenterWidget::onCollected);
    connect(leftWidget, &RdLeftToolWidget::sigThumbnailChange, this, &RdCenterWidget::onThumbnailChange);
    connect(leftWidget, &RdLeftToolWidget::sigItemClicked, this, &RdCenterWidget::onItemClicked);

    docView = new RdDocView(this);
    docView->setAlignment(Qt::AlignCenter);
    connect(docView, &RdDocView::sigScrollChange, this, &RdCenterWidget::onScrollChange);
    connect(docView, &RdDocView::sigLoadProgress, this, &RdCenterWidget::sigLoadProgress);
    connect(docView, &RdDocView::sigStampFinish, this, &RdCenterWidget::onStampFinish);
    connect(docView, &RdDocView::sigSealClicked, this, &RdCenterWidget::onSealClicked);
    connect(docView, &RdDocView::sigZoomIn, this, &RdCenterWidget::sigZoomIn);
    connect(docView, &RdDocView::sigZoomOut, this, &RdCenterWidget::sigZoomOut);
    connect(docView, &RdDocView::sigSealDataWithNoRect, this, &RdCenterWidget::getSealDataWithNoRect);
    docView->hide();

    tipsWidget = new TipsWidget(this);
    tipsWidget->noSignIcon.load(QStringLiteral(":/icons/source/icons/icon_no_sign.png"));
    tipsWidget->signIcon.load(QStringLiteral(":/icons/source/icons/icon_sign.png"));
    tipsWidget->unknownIcon.load(QStringLiteral(":/icons/source/icons/unknown.png"));
    tipsWidget->topColor = QColor(245, 255, 250);
    tipsWidget->bottomColor = QColor(221, 249, 234);
    tipsWidget->hide();

    signTipsWidget = new RdSignTipsWidget(this);
    // The two dialogs have no parent, so the destructor has to delete them.
    attributeDialog = new RdAttributeDialog;
    attributeDialog->resize(kAttributeDialogSize);
    resultDialog = new RdShowcertificationresults;
    resultDialog->resize(kResultDialogSize);
    initBanner();

    thumbnailTimer = new QTimer(this);
    thumbnailTimer->setInterval(kThumbnailTickMs);
    connect(thumbnailTimer, &QTimer::timeout, this, &RdCenterWidget::onLoadThumbnail);

    queueTimer = new QTimer(this);
    // With a zero interval the timer fires once the waiting window events are handled, so pages
    // are built between user actions.
    queueTimer->setInterval(0);
    connect(queueTimer, &QTimer::timeout, this, &RdCenterWidget::takeQueuedPages);

    progressWidget = new RdProgressWidget(this);
    progressWidget->hide();

    initPdfPages();
}

void RdCenterWidget::initPdfPages()
{
    RdDocScene* scene = docView->getScene();
    connect(pdfPages, &RdPdfPages::pageImage, scene, &RdDocScene::setPageImage);
    connect(pdfPages, &RdPdfPages::pageReleased, scene, &RdDocScene::dropPageImage);
    connect(pdfPages, &RdPdfPages::thumbnailImage, leftWidget, &RdLeftToolWidget::setItemImage);
    // Covers scrolling only; a zoom, a resize and a new document call updateVisiblePages
    // themselves.
    connect(docView->verticalScrollBar(), &QScrollBar::valueChanged, this, &RdCenterWidget::updateVisiblePages);
    connect(leftWidget, &RdLeftToolWidget::sigThumbnailsInView, this, [this](int first, int last) {
        pdfPages->setThumbnailsInView(first, last, RdThumbnailPage::itemSize());
    });
}

RdCenterWidget::~RdCenterWidget()
{
    SecretText::wipe(stampPin);
    // Pages still waiting have handed nothing on yet: their drawing records, seal records, holder
    // and page record are all still to be freed here.
    for (const QPair<PageInfo*, QList<OfdDrawData*>>& queued : qAsConst(queuedPages)) {
        qDeleteAll(queued.second);
        qDeleteAll(queued.first->pkiDelegate->getCtSealData());
        delete queued.first->pkiDelegate;
        delete queued.first;
    }
    // An unsaved stamp exists only in the working copy, which therefore stays on disk while
    // `modified` is set.
    if (!modified)
        clearTemp();
    delete attributeDialog;
    delete resultDialog;
    // The list of records is read from the holder, so the records go first and the holder after
    // them.
    for (RdPkiDelegate* holder : qAsConst(pkiDelegates)) {
        qDeleteAll(holder->getCtSealData());
        delete holder;
    }
    dropDocDelegate();
    releasePdf();
}

// Runs at the start of loadPdf and from the destructor, so also when no PDF was loaded; deleting a
// null `verification` does nothing then.
void RdCenterWidget::releasePdf()
{
    // Both workers use the context's clones and the document: they end first.
    delete verification;
    verification = nullptr;
    qDeleteAll(reverifications);
    reverifications.clear();
    pdfPages->stop();
    RdPdfDocument::release(&fzContext, &fzDocument);
}

// The signatures that came with the delegate are not deleted here, only a set that has taken their
// place since. The comparison asks the delegate, so it has to come before the delegate is deleted.
void RdCenterWidget::dropDocDelegate()
{
    if (docDelegate && docDelegate->getSignatures() != loadedSignatures)
        delete docDelegate->getSignatures();
    delete docDelegate;
    docDelegate = nullptr;
    loadedSignatures = nullptr;
}

void RdCenterWidget::initBanner()
{
    connect(signTipsWidget, &RdSignTipsWidget::sigShowSignList, this, [this]() {
        if (leftWidget->isCollect())
            leftWidget->showSignatureWidget();
        else
            leftWidget->onCollected(true);
    });
    connect(signTipsWidget, &RdSignTipsWidget::sigSignProperty, this,
            [this](CT_SealData* sealData) { showProperties(sealData, kPropertyPage); });
    connect(signTipsWidget, &RdSignTipsWidget::sigSignTimestamp, this,
            [this](CT_SealData* sealData) { showProperties(sealData, kTimestampPage); });
}

void RdCenterWidget::showProperties(CT_SealData* sealData, int page)
{
    if (!sealData)
        return;
    attributeDialog->onShowSealInfo(sealData);
    attributeDialog->setCurrentIndex(page);
    attributeDialog->exec();
}

void RdCenterWidget::setFilePath(const QString& path)
{
    filePath = path;
}

QString RdCenterWidget::getFilePath() const
{
    return filePath;
}

void RdCenterWidget::setTempPath(const QString& path)
{
    tempPath = path;
}

QString RdCenterWidget::getTempPath() const
{
    return tempPath;
}

// The type may be set before there is a delegate; it is kept here and addDocDelegate passes it on
// later.
void RdCenterWidget::setDocumentType(DocmentType type)
{
    documentType = type;
    if (docDelegate)
        docDelegate->setDocumentType(type);
}

DocmentType RdCenterWidget::getDocumentType() const
{
    return documentType;
}

void RdCenterWidget::setPageCount(int count)
{
    pageCount = count;
}

int RdCenterWidget::getPageCount() const
{
    return pageCount;
}

void RdCenterWidget::setCollect()
{
    leftWidget->onCollected(true);
}

// Takes the delegate over and drops the one before. Handing in the current delegate again must do
// nothing, as dropping it would delete the very object passed.
void RdCenterWidget::addDocDelegate(DocDataDelegate* delegate)
{
    if (!delegate || delegate == docDelegate)
        return;
    dropDocDelegate();
    docDelegate = delegate;
    // Remembered so that dropDocDelegate can tell this set from one put in its place later.
    loadedSignatures = delegate->getSignatures();
    docDelegate->setDocumentType(documentType);
    connect(docDelegate, &DocDataDelegate::signals_SignOFDFinsh, this, &RdCenterWidget::onFinshSignOFD);
}

DocDataDelegate* RdCenterWidget::getDocDelegate() const
{
    return docDelegate;
}

void RdCenterWidget::setOfdModel(const QSharedPointer<OFD>& model)
{
    ofdModel = model;
}

void RdCenterWidget::setPDFPageHeight(int height)
{
    pdfPageHeight = height;
    if (docDelegate)
        docDelegate->setPageHeight(height);
}

void RdCenterWidget::addOfdPage(const QSizeF& size, QList<OfdDrawData*> list)
{
    docView->getScene()->addOfdPage(size, list);
    // The empty image only holds the place; onLoadThumbnail draws the real one from the finished
    // page.
    leftWidget->addThumbailItem(QImage());
    pageArrived();
}

int RdCenterWidget::updateDocDataDelegate(DocDataDelegate* delegate)
{
    const int count = delegate ? delegate->getPageListCount() : 0;
    for (int i = 0; i < count; ++i)
        docView->updatePageImage(QImage(delegate->getPage(i)->getPageImagePath()), i);
    return count;
}

// The page and its records belong to the queue until takeQueuedPage hands them on; what is still
// queued at the end is freed by the destructor.
void RdCenterWidget::queueOfdPage(PageInfo* page, const QList<OfdDrawData*>& records)
{
    queuedPages.enqueue(qMakePair(page, records));
    queueTimer->start();
}

void RdCenterWidget::takeQueuedPages()
{
    QElapsedTimer slice;
    slice.start();
    // The clock is read between pages only: a page begun at 14 ms is still built whole, and the
    // rest waits for the next timeout.
    while (!queuedPages.isEmpty() && slice.elapsed() < kPageSliceMs) {
        // Taken off the queue before it is handled, so a slot reached through the signals below
        // finds the queue without this page.
        const QPair<PageInfo*, QList<OfdDrawData*>> next = queuedPages.dequeue();
        takeQueuedPage(next.first, next.second);
    }
    if (queuedPages.isEmpty())
        queueTimer->stop();
}

void RdCenterWidget::takeQueuedPage(PageInfo* page, const QList<OfdDrawData*>& records)
{
    setTempPath(page->tempPath);
    setPageCount(page->pageCount);
    addOfdPage(page->pageSize, records);
    // Comes after addOfdPage because the holder's seals are placed on the page that call has just
    // added.
    addPkiDelegate(page->pkiDelegate);
    // The index is zero-based, so of five pages index 4 is the last: 4 + 1 == 5. Both values are
    // read out now because the page record is deleted before the signal is sent.
    const bool last = page->index + 1 == page->pageCount;
    const int count = page->pageCount;
    delete page;
    emit sigPageArrived(count);
    if (last)
        addPageFinish();
}

void RdCenterWidget::addPdfImageItem(const QImage& image)
{
    leftWidget->addThumbailItem(image);
    docView->addPageImage(image);
    pageArrived();
}

// The view shows from the first page on, and each thumbnail is drawn soon after its page came.
void RdCenterWidget::pageArrived()
{
    if (docView->isHidden()) {
        docView->show();
        leftWidget->setThumbCheck(currentPage);
    }
    if (!thumbnailTimer->isActive())
        thumbnailTimer->start();
}

void RdCenterWidget::loadPdf(RdPdfOpening& opening)
{
    // Ends the workers of an earlier PDF and releases its context and document before handOver
    // overwrites the two pointers.
    releasePdf();
    setDocumentType(Pdf);
    auto* delegate = new DocDataDelegate;
    delegate->setTempPath(opening.workingCopy());
    addDocDelegate(delegate);
    // Has to follow addDocDelegate: that passes on the document type but not the page height,
    // which reaches the delegate only through this call.
    setPDFPageHeight(opening.document().firstPageHeight());
    setPageCount(opening.document().pageCount());
    const QVector<QRectF> bounds = opening.document().pageBounds();
    // The working copy becomes the tab's with the document.
    setTempPath(opening.workingCopy());
    opening.handOver(&fzContext, &fzDocument);
    // One holder for each page, even an unsigned one, so that a page number is also the position
    // in the list. Starting at the present size keeps holders that are already there.
    for (int i = pkiDelegates.size(); i < pageCount; ++i)
        pkiDelegates.append(new RdPkiDelegate);
    pdfPages->start(fzContext, fzDocument, bounds);
    // The zoom goes in before sizes() is read, as in updateDocument, so the scene is laid out for
    // the scale in use.
    pdfPages->setZoom(getZoomScale());
    docView->getScene()->layOutPages(pdfPages->sizes());
    RdPdfVerificationThread* thread = new RdPdfVerificationThread(fzContext, tempPath, pageCount, this);
    verification = thread;
    // A thread replaced before its signal came is no longer asked.
    connect(thread, &QThread::finished, this, [this, thread]() {
        if (verification == thread)
            onPdfVerified();
    });
    thread->start();
    // The thumbnails come from the render worker as they come into view, not from the timer.
    leftWidget->addEmptyThumbnails(pageCount);
    leftWidget->setThumbCheck(0);
    docView->show();
    updateVisiblePages();
}

// True from the start of loadPdf's verification until onPdfVerified has taken its records. The
// threads of listNewestSignature do not count.
bool RdCenterWidget::isVerifying() const
{
    return verification;
}

// Verifies the working copy once more after a stamp and lists the result on the given page. These
// threads are kept apart from `verification`, so several can run at once and none of them emits
// sigVerified. Without an open PDF nothing happens.
void RdCenterWidget::listNewestSignature(int page)
{
    if (!fzContext)
        return;
    auto* thread = new RdPdfVerificationThread(fzContext, tempPath, pageCount, this);
    thread->keepNewestOnly(page);
    reverifications << thread;
    connect(thread, &QThread::finished, this, [this, thread, page]() { onNewestVerified(thread, page); });
    thread->start();
}

void RdCenterWidget::onNewestVerified(RdPdfVerificationThread* thread, int page)
{
    // The finished signal is queued to this thread and can arrive after releasePdf has deleted the
    // worker and emptied the list. The pointer is only compared here, and an unknown one is not
    // followed.
    if (!reverifications.removeOne(thread))
        return;
    // Taken before the thread is deleted. From here the records belong to this method until a
    // holder gets them, so they are deleted when the page has none.
    const QList<CT_SealData*> records = thread->takeRecords();
    delete thread;
    RdPkiDelegate* holder = getCurrenRdPkiDelegate(page);
    if (!holder) {
        qCWarning(lcReader) << "No seal holder for page" << page << "; the new signature is not listed";
        qDeleteAll(records);
        return;
    }
    for (CT_SealData* record : records)
        holder->addCtSealData(record);
    // updatePkiDelegate lists only the holder's last record, so this counts on the thread bringing
    // one record at most.
    if (!records.isEmpty())
        updatePkiDelegate(holder);
}

void RdCenterWidget::onPdfVerified()
{
    const QList<CT_SealData*> records = verification->takeRecords();
    delete verification;
    verification = nullptr;
    // The records come in page order: one group per page.
    for (int first = 0, next = 0; first < records.size(); first = next) {
        const int page = records.at(first)->pageIndex;
        // For records on pages 0, 0 and 2 the scan stops at next = 2, giving page 0 a group of
        // two; the next round starts there and ends at 3.
        while (next < records.size() && records.at(next)->pageIndex == page)
            ++next;
        const QList<CT_SealData*> group = records.mid(first, next - first);
        if (page >= 0 && page < pkiDelegates.size())
            addPageRecords(pkiDelegates.at(page), group);
        else
            qDeleteAll(group);
    }
    // Called once after all groups, and also when there are no records, so an unsigned PDF gets
    // its banner text too.
    updateCerInfo();
    emit sigVerified();
}

// Tells the render worker which pages are in view, by mapping the viewport to scene coordinates
// and asking the scene for the pages between its top and bottom. An OFD document returns at once,
// as no render worker runs for it.
void RdCenterWidget::updateVisiblePages()
{
    if (!pdfPages->running())
        return;
    const QRectF area = docView->mapToScene(docView->viewport()->rect()).boundingRect();
    int first = 0;
    int last = -1;
    docView->getScene()->pagesBetween(area.top(), area.bottom(), &first, &last);
    // If no page was found, `last` is still -1; the maximum turns 0 and -1 into the valid range 0
    // to 0.
    pdfPages->setView(first, std::max(first, last));
}

void RdCenterWidget::addPageFinish()
{
    docView->show();
    updateCerInfo();
}

void RdCenterWidget::loadFileFinish()
{
    updateCerInfo();
    leftWidget->setThumbCheck(0);
}

void RdCenterWidget::setProgress(double value)
{
    progressWidget->setProgress(value);
}

void RdCenterWidget::setSealDataPath(const QString& path)
{
    sealPath = path;
}

void RdCenterWidget::setCerDataPath(const QString& path)
{
    // The PIN belongs to the old certificate.
    if (path != certPath)
        SecretText::wipe(stampPin);
    certPath = path;
}

void RdCenterWidget::turnToPage(int page)
{
    leftWidget->setThumbCheck(page);
    onThumbnailChange(page);
}

int RdCenterWidget::getCurrenPage() const
{
    return currentPage;
}

void RdCenterWidget::setZoomScale(double scale)
{
    if (documentType == Ofd)
        docView->setZoomScale(scale);
    else
        docView->setZoomValue(scale);
}

double RdCenterWidget::getZoomScale() const
{
    return docView->getZoomScale();
}

void RdCenterWidget::updatePagesImage(const QImage& image, int page)
{
    docView->updatesPageImage(image, page);
}

bool RdCenterWidget::isModify() const
{
    return modified;
}

void RdCenterWidget::onCollected(bool)
{
    // The flag is not needed: onResizeUi reads the panel's present width and gives the rest to the
    // view.
    onResizeUi();
}

void RdCenterWidget::onLoadThumbnail()
{
    // Only pages that have arrived; the next page to come starts the timer again.
    const int arrived = docView->getScene()->getListPageItem().size();
    if (thumbnailIndex >= arrived) {
        thumbnailTimer->stop();
        return;
    }
    leftWidget->setItemImage(thumbnailIndex, docView->getPageImage(thumbnailIndex, RdThumbnailPage::itemSize()));
    // One thumbnail is drawn per tick, which spreads the work. With three pages arrived, index 2
    // draws the third, becomes 3 and stops the timer until pageArrived starts it again.
    if (++thumbnailIndex >= arrived)
        thumbnailTimer->stop();
}

void RdCenterWidget::onThumbnailChange(int index)
{
    qCDebug(lcReader) << Q_FUNC_INFO << index;
    currentPage = index;
    docView->turnToPage(index);
    // Near the end the view cannot bring the page to the top and reports the one above: the page
    // asked for stays the current one.
    currentPage = index;
    leftWidget->onThumbChecked(index);
    emit sigPageChange(currentPage);
}

void RdCenterWidget::onScrollChange(int page)
{
    // The view has already moved, so this only reports the page; turning to it as
    // onThumbnailChange does would scroll the view against the user.
    currentPage = page;
    leftWidget->onThumbChecked(page);
    emit sigPageChange(currentPage);
}

void RdCenterWidget::updateDocument(double zoom)
{
    if (!pdfPages->running())
        return;
    // Laying the pages out again and turning to one can scroll the view, and onScrollChange then
    // overwrites currentPage. The page is kept aside here and put back afterwards.
    const int page = currentPage;
    pdfPages->setZoom(zoom);
    docView->getScene()->layOutPages(pdfPages->sizes());
    docView->turnToPage(page);
    currentPage = page;
    updateVisiblePages();
}

void RdCenterWidget::onResizeUi()
{
    const int w = width();
    const int h = height();
    tipsWidget->resize(w, kStripHeight);
    signTipsWidget->resize(w, kStripHeight);
    // The panel is sized before the view, which takes its position and height from it. At 1000 x
    // 700 with a panel 200 wide, the panel is 665 high at (0, 35) and the view gets 800 x 665 at
    // (200, 35). qMax keeps a very small window from giving negative sizes.
    leftWidget->setFixedHeight(qMax(0, h - tipsWidget->height()));
    leftWidget->move(0, tipsWidget->height());
    docView->move(leftWidget->width(), leftWidget->y());
    docView->resize(qMax(0, w - leftWidget->width()), leftWidget->height());
    progressWidget->resize(w, h);
    updateVisiblePages();
}

void RdCenterWidget::resizeEvent(QResizeEvent* event)
{
    onResizeUi();
    QWidget::resizeEvent(event);
}

void RdCenterWidget::mousePressEvent(QMouseEvent* event)
{
    if (leftWidget->getResizeStatus()) {
        panelResizing = true;
        lastMouseX = qRound(event->localPos().x());
        lastMouseY = qRound(event->localPos().y());
    }
    QWidget::mousePressEvent(event);
}

void RdCenterWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (panelResizing) {
        const int x = qRound(event->localPos().x());
        const int y = qRound(event->localPos().y());
        // Each move adds the step since the previous event: a panel of 200 with the mouse going
        // from 203 to 210 becomes 207. The width is then read back, so setCurWidth gets what the
        // panel really has.
        leftWidget->setFixedWidth(leftWidget->width() + x - lastMouseX);
        leftWidget->setCurWidth(leftWidget->width());
        onResizeUi();
        lastMouseX = x;
        lastMouseY = y;
    }
    QWidget::mouseMoveEvent(event);
}

void RdCenterWidget::mouseReleaseEvent(QMouseEvent* event)
{
    panelResizing = false;
    leftWidget->setResizeStatus(false);
    QWidget::mouseReleaseEvent(event);
}

// ---- Seal records and banner

void RdCenterWidget::listRecord(CT_SealData* record, int index)
{
    // `index` is the record's place in its page's holder. The panel row and the seal on the page
    // both carry it, and a click hands it back to recordAt; a wrong index would open another
    // signature.
    leftWidget->addSignatureItem(record, record->pageIndex, index);
    // An invisible signature is listed, with nothing on its page.
    if (!record->visible)
        return;
    docView->addSeal(record->picPath, QRectF(int(record->x), int(record->y), record->picWidth, record->picHeight),
                     record->pageIndex, index);
}

// Adds one record to the flags for the whole document. They move one way only, allCertsTrusted
// from true to false and the others from false to true, so a valid signature that comes later
// cannot hide an earlier bad one.
void RdCenterWidget::foldRecord(CT_SealData* record)
{
    // Any record that is not valid for a reason of its own counts as an untrusted signer.
    if (allCertsTrusted && (record->certStatus != 0 || !record->problem.isEmpty())) {
        allCertsTrusted = false;
        bannerSeal = record;
    }
    if (!anyDocChanged)
        anyDocChanged = record->docChanged;
    if (!certified && record->certifyMode != 0) {
        certified = true;
        bannerSeal = record;
    }
    if (record->hasTimestamp)
        hasTimestamp = true;
    if (certified)
        bannerCertLevel = record->certLevel;
}

void RdCenterWidget::addPkiDelegate(RdPkiDelegate* holder)
{
    if (!holder)
        return;
    // The position in this list is later used as the page number, so holders have to come in page
    // order.
    pkiDelegates.append(holder);
    showRecords(holder->getCtSealData(), 0);
}

void RdCenterWidget::addPageRecords(RdPkiDelegate* holder, const QList<CT_SealData*>& records)
{
    // Counted before the new records are added: with two already in the holder, the new ones are
    // listed under 2, 3 and so on.
    const int listed = holder->getCtSealData().size();
    for (CT_SealData* record : records)
        holder->addCtSealData(record);
    showRecords(records, listed);
}

void RdCenterWidget::showRecords(const QList<CT_SealData*>& records, int firstIndex)
{
    for (int k = 0; k < records.size(); ++k) {
        listRecord(records.at(k), firstIndex + k);
        foldRecord(records.at(k));
    }
    if (!records.isEmpty()) {
        hasSignature = true;
        // While no untrusted record has come, the banner shows the first record of the group added
        // last; after that the choice is left to foldRecord.
        if (allCertsTrusted)
            bannerSeal = records.first();
    }
}

void RdCenterWidget::updatePkiDelegate(RdPkiDelegate* holder)
{
    if (!holder)
        return;
    if (pkiDelegates.isEmpty())
        pkiDelegates.append(holder);
    const QList<CT_SealData*> records = holder->getCtSealData();
    // Only the last record is new here. The ones before it were listed when they came, and going
    // through all of them would list them twice.
    if (!records.isEmpty()) {
        listRecord(records.last(), getSignCounts() - 1);
        foldRecord(records.last());
        hasSignature = true;
    }
    loadFileFinish();
}

RdPkiDelegate* RdCenterWidget::getCurrenRdPkiDelegate(int index) const
{
    if (index < 0 || pkiDelegates.isEmpty())
        return nullptr;
    // A single holder answers for index 0 and 1, and a higher index gets none. With more holders
    // the index is the plain list position, so five holders answer for 0 to 4.
    if (pkiDelegates.size() == 1)
        return index <= 1 ? pkiDelegates.first() : nullptr;
    return index < pkiDelegates.size() ? pkiDelegates.at(index) : nullptr;
}

int RdCenterWidget::getSignCounts() const
{
    // Counts the records of the current page, which is also the index the next seal on that page
    // will get; a page without a holder counts as 0.
    if (currentPage < 0 || currentPage >= pkiDelegates.size() || !pkiDelegates.at(currentPage))
        return 0;
    return pkiDelegates.at(currentPage)->getCtSealData().size();
}

void RdCenterWidget::updateCerInfo()
{
    // hasSignature has to be tested before this value is used: with no records the flags were
    // never changed, and an unsigned document would pass as valid.
    const bool valid = allCertsTrusted && !anyDocChanged;
    SignType type;
    QString text;
    if (!hasSignature) {
        qCDebug(lcReader) << "This document is unsigned and the publisher is unknown";
        text = tr("This document is unsigned and the publisher is unknown");
        type = Unsigned;
    } else if (valid) {
        signTipsWidget->setTimestampVisible(hasTimestamp);
        text = tr("Signed and all signatures are valid");
        type = certified ? CertifiedValid : SignedValid;
    } else {
        text = tr("At least one signature is invalid");
        type = certified ? CertifiedInvalid : SignedInvalid;
    }
    signTipsWidget->setInfo(text);
    signTipsWidget->setSignStatus(type);
    signTipsWidget->setSealData(bannerSeal);
    if (certified)
        signTipsWidget->setCertLevel(CertLevelType(bannerCertLevel));
}

void RdCenterWidget::onFinshSignOFD(CT_SealData* sealData, int npageno)
{
    if (!sealData)
        return;
    // A PDF signature is listed from the main window's verification of the signed copy, once.
    if (documentType == Pdf) {
        // The record was handed over with the signal, so when it is not put into a holder it is
        // deleted here; the same goes for a page without a holder below.
        delete sealData;
        return;
    }
    if (pkiDelegates.isEmpty())
        pkiDelegates.append(new RdPkiDelegate);
    RdPkiDelegate* holder = getCurrenRdPkiDelegate(npageno);
    if (!holder) {
        qCWarning(lcReader) << "No seal holder for page" << npageno << "; the new seal is not listed";
        delete sealData;
        return;
    }
    // From here the holder owns the record. It is added before the count is read, so that n - 1 is
    // its own index.
    holder->addCtSealData(sealData);
    const int n = holder->getCtSealData().size();
    // Only the panel gets an entry, not the page as in listRecord: the stamp the user placed is
    // already there, and settleStampedSeal gives it its index.
    leftWidget->addSignatureItem(sealData, npageno, n - 1);
    if (allCertsTrusted && (sealData->certStatus != 0 || !sealData->problem.isEmpty()))
        allCertsTrusted = false;
    if (!anyDocChanged)
        anyDocChanged = sealData->docChanged;
    hasSignature = true;
    updateCerInfo();
}

// Returns null for a page or an index out of range, so callers can pass on what a click delivered.
// The record stays with its holder.
CT_SealData* RdCenterWidget::recordAt(int page, int index) const
{
    if (page < 0 || page >= pkiDelegates.size() || !pkiDelegates.at(page))
        return nullptr;
    const QList<CT_SealData*> records = pkiDelegates.at(page)->getCtSealData();
    return index >= 0 && index < records.size() ? records.at(index) : nullptr;
}

void RdCenterWidget::onSealClicked(int pageIndex, int sealIndex)
{
    CT_SealData* record = recordAt(pageIndex, sealIndex);
    if (!record)
        return;
    resultDialog->onShowSealInfo(record);
    resultDialog->exec();
}

void RdCenterWidget::getSealDataWithNoRect(int pageIndex, QPointF qpoint)
{
    if (pageIndex < 0 || pageIndex >= pkiDelegates.size() || !pkiDelegates.at(pageIndex))
        return;
    const double z = getZoomScale();
    const double hp = pdfPageHeight;
    // Turns a y that runs down through all pages into a height above the bottom of this one,
    // counting each page as pdfPageHeight high. With a height of 800, scale 1, page 1 and y = 1000
    // this gives 800 - (1000 - 800) = 600.
    const double yy = hp * z - (qpoint.y() - hp * pageIndex * z);
    for (CT_SealData* record : pkiDelegates.at(pageIndex)->getCtSealData()) {
        const bool inX = int(record->x) * z < qpoint.x() && qpoint.x() < record->picWidth * z;
        const bool inY = int(record->y) * z < yy && yy < record->picHeight * z;
        if (inX && inY) {
            resultDialog->onShowSealInfo(record);
            resultDialog->exec();
        }
    }
}

void RdCenterWidget::onItemClicked(SignaTriggerType type, int page, int index)
{
    switch (type) {
    case SkipToSignatureField:
        onThumbnailChange(page);
        docView->selectSeal(page, index);
        break;
    case VerifySignature:
        onSealClicked(page, index);
        break;
    case ViewSignatureProperty:
        if (CT_SealData* record = recordAt(page, index)) {
            emit sigGetCertDetail(record->signCert, record->signCert.size());
            const QString text = certificateText(*record);
            // The braces zero the plain fields, so anything getCertInfo does not fill in is not
            // left undefined.
            CertDetailInfo_st info{};
            RdPkiDelegate::getCertInfo(text, record->signCert.size(), record->sealKind, info);
            QList<CertDetailInfo_st> chain;
            RdPkiDelegate::getCertChain(text, record->signCert.size(), chain);
            // Without a chain the certificate is shown as a chain of one. That list is a temporary
            // copy and `chain` stays empty, so the loop below does not pass `info` to
            // UndeleteCertDetail a second time. Both calls come after the signal, when directly
            // connected slots have finished reading.
            emit sigSignaturDetail(info, chain.isEmpty() ? QList<CertDetailInfo_st>{info} : chain,
                                   record->certStatus == 0);
            SealDo::UndeleteCertDetail(info);
            for (CertDetailInfo_st& entry : chain)
                SealDo::UndeleteCertDetail(entry);
        }
        break;
    default:
        break;
    }
}

// ---- Seal placement

void RdCenterWidget::stampFile()
{
    if (certPath.isEmpty() || sealPath.isEmpty()) {
        QMessageBox::critical(this, QStringLiteral("提示"), QStringLiteral("签名证书或印章数据不能为空！"),
                              QMessageBox::Ok);
        emit sigCerEmpty();
        return;
    }
    // The PIN is asked for once and then kept, until the certificate path changes or a login
    // fails.
    if (stampPin.isEmpty() && !askPin())
        return;
    // Any result but 0 is a failed login. Wiping the PIN makes the next attempt ask for it again
    // instead of repeating the one that failed.
    if (DocPageDelegate::sealLogin(stampPin, sealPath, certPath)) {
        SecretText::wipe(stampPin);
        return;
    }
    // The signing itself happens later, in onStampFinish, so the delegate gets what it needs for
    // it now.
    if (docDelegate) {
        docDelegate->setCerDataPath(certPath);
        docDelegate->setSealDataPath(sealPath);
        docDelegate->setStampPin(stampPin);
    }
    const bool sealFile = sealPath.contains(QLatin1String(".esl"));
    // A path containing .esl is a seal file whose picture is written to a new temporary file; any
    // other path is used as the picture itself. That is why only the first kind is removed below:
    // the second is the user's own file.
    const QString picture = sealFile ? DocPageDelegate::getSealImagePath(setImgPath(), sealPath) : sealPath;
    stampSealIndex = getSignCounts();
    docView->stampFile(picture, stampSealIndex);
    // The pages hold the picture now.
    if (sealFile)
        WorkRoot::removePath(picture);
}

bool RdCenterWidget::askPin()
{
    bool accepted = false;
    QString pin = QInputDialog::getText(this, QStringLiteral("PIN码输入"), QStringLiteral("请输入证书PIN码"),
                                        QLineEdit::Password, QString(), &accepted);
    if (!accepted)
        return false;
    // An empty stampPin stands for "not entered yet", so an empty PIN cannot be accepted.
    if (pin.isEmpty()) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("错误提示"), QStringLiteral("证书PIN码为空！"),
                        QMessageBox::NoButton, this);
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.exec();
        return false;
    }
    // Swapped rather than assigned: the local string is left with the old, empty value, and this
    // method keeps no second reference to the PIN's text.
    stampPin.swap(pin);
    return true;
}

// Sets nothing: it creates a new file in the work area and returns its path, which the caller has
// to remove.
QString RdCenterWidget::setImgPath()
{
    return WorkRoot::createFile(QStringLiteral("Pic"), QStringLiteral("seal"), QStringLiteral(".png"));
}

void RdCenterWidget::onStampFinish(int index, const QPointF& pos)
{
    if (!docDelegate) {
        qCWarning(lcReader) << "No signing state for the stamp on page" << index;
        settleStampedSeal(index, false);
        return;
    }
    const int result = docDelegate->stampFile(index, pos);
    if (result == 0)
        modified = true;
    // Done before the message box opens, because its event loop still delivers events while the
    // page would show a seal that was never signed.
    settleStampedSeal(index, result == 0);
    if (result != 0)
        QMessageBox::critical(this, QStringLiteral("错误提示"),
                              docDelegate->stampError().isEmpty()
                                  ? tr("The seal could not be placed (error code %1).").arg(result)
                                  : docDelegate->stampError());
    // The main window verifies a PDF working copy again and lists the new signature.
    if (documentType == Pdf)
        emit signals_SignFinsh(docDelegate->getTempPath());
}

void RdCenterWidget::settleStampedSeal(int page, bool signedOk)
{
    // Settles the seal item added last on the page: it is taken off again when signing failed, and
    // otherwise gets the index of its record.
    RdPageItem* item = docView->getScene()->getPage(page);
    RdSealItem* seal = item ? item->lastSealItem() : nullptr;
    if (!seal)
        return;
    if (!signedOk) {
        item->removeSealItem(seal);
        return;
    }
    // The click may have been on another page than the one the index was counted for. A PDF
    // signature is listed only after the main window verified it again.
    const RdPkiDelegate* holder = getCurrenRdPkiDelegate(page);
    // Counts on onFinshSignOFD having added the record by now, which makes size - 1 its index.
    if (documentType == Ofd && holder)
        seal->setSealIndex(holder->getCtSealData().size() - 1);
}

// Stamps without the view, so there is no seal item to settle and no message to show. The caller
// gets the code: 0 for success, and 1 also when there is no delegate.
int RdCenterWidget::addStampToFile(int page, const QPointF& pos)
{
    if (!docDelegate)
        return 1;
    const int result = docDelegate->stampFile(page, pos);
    if (result == 0)
        modified = true;
    return result;
}

// ---- Saving and the working data

bool RdCenterWidget::saveFile()
{
    return documentType == Pdf ? savePdf() : saveOfd();
}

bool RdCenterWidget::saveOfd()
{
    if (!modified)
        return true;
    if (!packTo(filePath))
        return false;
    // Cleared only after a complete write; a failed save leaves the flag set, and with it the
    // working copy.
    modified = false;
    return true;
}

bool RdCenterWidget::saveAs(const QString& target)
{
    if (documentType == Pdf) {
        showSaveFailure(tr("A PDF document cannot be saved as an OFD file."));
        return false;
    }
    // `modified` stays as it is: the changes went to another file, and the opened one still lacks
    // them.
    return packTo(target);
}

// The working folder stays: later seals and saves go on working in it.
bool RdCenterWidget::packTo(const QString& target)
{
    // OFD.xml is the root entry of an OFD package. Packing a folder without it would replace a
    // good file with one that cannot be opened.
    if (tempPath.isEmpty() || !QFileInfo(tempPath + QStringLiteral("/OFD.xml")).isFile()) {
        qCWarning(lcReader) << "No package to save in" << tempPath;
        showSaveFailure(tr("The working folder of this document is incomplete; the file was not saved."));
        return false;
    }
    if (!ZipTool::compressDir(target, tempPath, false)) {
        showWriteFailure(target);
        return false;
    }
    return true;
}

bool RdCenterWidget::savePdf()
{
    // For a PDF tempPath is a single file, not a folder. replaceFile changes the target only on
    // success, which the message about the file being left as it was relies on.
    if (!QFileInfo(tempPath).isFile() || !replaceFile(tempPath, filePath)) {
        qCWarning(lcReader) << "Cannot copy" << tempPath << "over" << filePath;
        showWriteFailure(filePath);
        return false;
    }
    modified = false;
    return true;
}

void RdCenterWidget::showWriteFailure(const QString& target)
{
    showSaveFailure(tr("The file could not be saved; it was left as it was.") + QLatin1Char('\n')
                    + RdSaveFailure::reason(target));
}

void RdCenterWidget::showSaveFailure(const QString& text)
{
    QMessageBox::warning(this, QStringLiteral("错误提示"), text);
}

void RdCenterWidget::clearTemp()
{
    if (tempPath.isEmpty() || !QFileInfo::exists(tempPath))
        return;
    if (!WorkRoot::removePath(tempPath))
        qCWarning(lcReader) << "Working data left in place:" << tempPath;
}

// ---- Printing

void RdCenterWidget::print()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintSelection
                      | QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintShowPageSize
                      | QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintCurrentPage);
    if (dialog.exec() != QDialog::Accepted)
        return;
    printTo(printer);
}

bool RdCenterWidget::printTo(QPrinter& printer)
{
    // Only pages that have arrived: the document may still be loading.
    const int pages = docView->getScene()->getListPageItem().size();
    if (pages == 0)
        return false;
    // Set before the painter begins, because the sheet size used for fitting is read from the
    // painter's viewport afterwards.
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (pdfPages->running())
        return printPdfTo(printer, painter);
    // Each page is fitted with its proportions kept: an image of 800 x 1000 on a sheet of 4000 x
    // 6000 can grow by 5 in width and 6 in height, so it is drawn at 4000 x 5000.
    const QSize sheet = painter.viewport().size();
    for (int i = 0; i < pages; ++i) {
        const QImage image = docView->getPageImage(i);
        // Drawn into the fitted rectangle rather than scaled first: at printer resolution a scaled
        // copy of every page would take hundreds of megabytes.
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(image.size().scaled(sheet, Qt::KeepAspectRatio))), image);
        if (i + 1 < pages)
            printer.newPage();
    }
    return painter.end();
}

// From a document of its own, opened on the working copy: the tab's document is the render
// worker's. One page image at a time, fitted to the sheet at no more than kPrintDpi.
bool RdCenterWidget::printPdfTo(QPrinter& printer, QPainter& painter)
{
    RdPdfDocument document;
    if (!document.open(tempPath)) {
        painter.end();
        return false;
    }
    document.finishOpening();
    const QSizeF sheet = painter.viewport().size();
    // The share of the printer's resolution that is rendered: 300 / 1200 gives 0.25, while a 150
    // dpi printer is capped at 1 and gets its full resolution.
    const double finest = std::min(1.0, kPrintDpi / printer.resolution());
    const QVector<QRectF> bounds = document.pageBounds();
    for (int i = 0; i < bounds.size(); ++i) {
        const QSizeF fitted = bounds.at(i).size().scaled(sheet, Qt::KeepAspectRatio);
        // A page 600 wide fitted to 4800 dots at a share of 0.5 has zoom 4800 / 600 * 0.5 = 4. The
        // image is 2400 pixels wide, and drawImage stretches it over the 4800 dots.
        const double zoom = fitted.width() / bounds.at(i).width() * finest;
        const QImage image = document.renderPage(i, zoom);
        painter.drawImage(QRectF(QPointF(0, 0), fitted), image);
        if (i + 1 < bounds.size())
            printer.newPage();
    }
    return painter.end();
}

// Compiled here, where the certificate record of the signals is complete.
#include "moc_rdcenterwidget.cpp"

/*
 * Holds an editable document as a scrollable column of pages, together with its metadata, undo
 * stack, zoom and working folders. Pages come in through addPage or insertPage, which size them
 * and list them, and placePage then puts them in the layout, connects them and brings them to the
 * current zoom. The page list and the layout share one order, so an index means the same in both.
 * A zoom change rescales the listed pages, forces the layout and only then moves the scroll bars,
 * because their ranges depend on the container's new size. Page sizes are millimetres.
 */
#include "docpassage.h"

#include "CT_DocInfo.h"
#include "Res.h"
#include "Signatures.h"
#include "WorkRoot.h"
#include "docpage.h"
#include "globalsetting.h"
#include "pagedialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QScrollBar>
#include <QUndoStack>
#include <QUuid>
#include <QVBoxLayout>

#include <cmath>

namespace {
const double kA4Width = 210;
const double kFallbackHeight = 290;
// Reciprocal of kZoomOut (1.25 x 0.8 = 1), so one step in and one step out return to the starting
// zoom, up to rounding.
const double kZoomIn = 1.25;
const double kZoomOut = 0.8;
const double kPageGapMm = 15;
const double kInchPerMM = 0.0393700787;
const double kPixelPerInch = 96;

// Rejects zero, negative and infinite lengths as well as NaN, so addPage can replace them with a
// fallback.
bool isUsableLength(double mm)
{
    return std::isfinite(mm) && mm > 0;
}

// A new UUID's 32 lowercase hexadecimal digits.
QString newDocId()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

// Tells whether a document ID can serve as a single path component: a slash would point into
// another folder and a NUL would end the path early in system calls.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}
}

// A passage made this way deletes itself when closed, so it must be created with new and not be
// used after closing.
DocPassage::DocPassage(QWidget* parent)
    : QScrollArea(parent)
{
    build();
    setAttribute(Qt::WA_DeleteOnClose);
}

// Without WA_DeleteOnClose, closing only hides the widget; whoever created it has to delete it.
DocPassage::DocPassage()
    : QScrollArea(nullptr)
{
    build();
}

// Frees the metadata, the adopted resources and the kept signature list. Pages, including removed
// ones, are children of the container and go later with the base class. Objects handed over
// through setCommonData, setTableID, addSignatures or plain setPublicRes are not deleted here.
DocPassage::~DocPassage()
{
    delete docInfo;
    qDeleteAll(ownedRes);
    delete ownSignatures;
}

DocPassage* DocPassage::createNewPassage()
{
    return new DocPassage(nullptr);
}

DocPassage* DocPassage::createEmptyPassage()
{
    return new DocPassage();
}

void DocPassage::build()
{
    undoStack = new QUndoStack(this);
    initUI();
    initDocInfo();
}

void DocPassage::initUI()
{
    pageLayout = new QVBoxLayout;
    pageLayout->setContentsMargins(margin, margin, margin, margin);
    pageLayout->setSpacing(spacing);
    pageLayout->setAlignment(Qt::AlignHCenter);
    pageContainer = new QWidget;
    pageContainer->setLayout(pageLayout);
    pageContainer->setVisible(true);
    pageContainer->setBackgroundRole(QPalette::Dark);
    pageContainer->setAutoFillBackground(true);
    // The scroll area resizes the container to follow the page layout and takes ownership of it in
    // setWidget. adjustScrollBarRange reads the container's size, so it can run only once the
    // container exists.
    setWidgetResizable(true);
    setWidget(pageContainer);
    setBackgroundRole(QPalette::Dark);
    setAlignment(Qt::AlignHCenter);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    adjustScrollBarRange();
    const GlobalSetting* setting = GlobalSetting::getInstance();
    default_width = setting->physicalWidth;
    default_height = setting->physicalHeight;
    qDebug() << "initUI default_width" << default_width;
    qDebug() << "initUI default_height" << default_height;
    default_isUsingWorkingArea = false;
    default_contentWidth = setting->contentWidth;
    default_contentHeight = setting->contentHeight;
    default_contentX = setting->contentX;
    default_contentY = setting->contentY;
}

// Starts with empty metadata, then fills in a fresh ID, the creator from the global settings and
// today's date, so a new document can be named before any file is loaded.
void DocPassage::initDocInfo()
{
    const QString none;
    docInfo = new CT_DocInfo(none, none, none, none, none, none, none, none, none, none, none, nullptr);
    resetDocId();
    const GlobalSetting* setting = GlobalSetting::getInstance();
    docInfo->Creator = setting->creator;
    docInfo->CreatorVersion = setting->creatorVersion;
    docType = setting->docType;
    version = setting->docVersion;
    docInfo->CreationDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

void DocPassage::resetDocId()
{
    docInfo->setDocID(newDocId());
}

void DocPassage::updateEditTime()
{
    docInfo->ModDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

void DocPassage::testMessage()
{
    qDebug() << "passage success ";
}

CT_DocInfo* DocPassage::getDocInfo() const
{
    return docInfo;
}

QString DocPassage::getUUID() const
{
    return docInfo->DocID;
}

// Fills the existing docInfo rather than replacing the object, so pointers from getDocInfo stay
// valid. When the ID changes, the next getTempSavePath call moves on to another folder.
void DocPassage::setDocInfo(CT_DocInfo& info)
{
    // The document keeps an ID that can name it.
    if (!info.DocID.isEmpty())
        docInfo->setDocID(info.DocID);
    docInfo->CreationDate = info.CreationDate;
    docInfo->ModDate = info.ModDate;
    docInfo->Title = info.Title;
    docInfo->Author = info.Author;
    docInfo->Subject = info.Subject;
    docInfo->Abstract = info.Abstract;
    docInfo->Creator = info.Creator;
    docInfo->CreatorVersion = info.CreatorVersion;
    docInfo->DocUsage = info.DocUsage;
    docInfo->Cover = info.Cover;
    setWindowTitle(info.Title);
}

void DocPassage::addPage(DocPage* page)
{
    if (!page)
        return;
    // Width and height fall back separately: a page of 0 x 200 becomes 210 x 200. The result also
    // becomes the default size, so a page inserted later takes the size of the page added last.
    const double width = isUsableLength(page->getWidth()) ? page->getWidth() : kA4Width;
    const double height = isUsableLength(page->getHeight()) ? page->getHeight() : kFallbackHeight;
    default_width = width;
    default_height = height;
    page->setSize(width, height);
    qDebug() << "!!Page width in pixel = " << page->getWidth() << "!!Page height in pixel = " << page->getHeight();
    qDebug() << "!!Page default_width = " << default_width << "!!Page default_height = " << default_height;
    // The passage's default working area replaces whatever the page had set before.
    page->setWorkingArea(default_isUsingWorkingArea, default_contentWidth, default_contentHeight, default_contentX,
                         default_contentY);
    pages.append(page);
    placePage(page, -1);
}

void DocPassage::addPassage(QVector<DocPage*>& passage)
{
    for (DocPage* page : qAsConst(passage))
        addPage(page);
}

void DocPassage::appendNewPage(DocPage* page)
{
    if (!page)
        page = new DocPage(nullptr);
    page->SetPageStatu(1);
    addPage(page);
}

void DocPassage::appendNewPage()
{
    appendNewPage(nullptr);
}

// Unlike addPage, this gives the page the default size instead of keeping its own. A null page is
// replaced by a new one.
void DocPassage::insertPage(DocPage* page, int index)
{
    if (!page) {
        qDebug() << "page is null";
        page = new DocPage(nullptr);
    }
    page->setSize(default_width, default_height);
    page->setWorkingArea(default_isUsingWorkingArea, default_contentWidth, default_contentHeight, default_contentX,
                         default_contentY);
    // The index is clamped, not refused: with 3 pages, -2 inserts at the front and 7 at the end.
    // The same clamped index goes to the list and the layout to keep them in step.
    const int at = index < 0 ? 0 : qMin(index, pages.size());
    pages.insert(at, page);
    placePage(page, at);
}

// Puts a listed page into the layout at that index (-1: last) and connects it.
void DocPassage::placePage(DocPage* page, int layoutIndex)
{
    pageLayout->insertWidget(layoutIndex, page, 0, Qt::AlignCenter);
    // A page put back after removal still has its old connections; UniqueConnection keeps each
    // slot from being called twice.
    connect(page, &DocPage::signals_page_actived, this, &DocPassage::setCurrentActivedPage, Qt::UniqueConnection);
    connect(this, &DocPassage::signals_setEditable, page, &DocPage::setEditedAble, Qt::UniqueConnection);
    connect(this, &DocPassage::signals_setDrawModel, page, &DocPage::onChangeDrawStatus, Qt::UniqueConnection);
    pageLayout->update();
    // True only for a page that removePage had hidden, which has to be shown again explicitly.
    if (removedPages.remove(page))
        page->show();
    page->setPassage(this);
    // Pages join at the passage's zoom.
    page->setScale(scale / page->getZoom());
    adjustWidgetSize();
}

void DocPassage::removePage(int index)
{
    if (index >= 0 && index < pages.size())
        removePage(pages.at(index));
}

// Pages not in the list are ignored, so removing one twice does no harm. The page object is kept
// and can be given to insertPage or addPage again.
void DocPassage::removePage(DocPage* page)
{
    if (!page || !pages.contains(page))
        return;
    pageLayout->removeWidget(page);
    pages.removeOne(page);
    // It stays a child of the container until the passage goes; hidden, it no longer covers the others.
    page->hide();
    removedPages.insert(page);
    adjustWidgetSize();
    pageLayout->update();
}

// This is the live list. Adding or removing entries through it would leave the layout out of step;
// use the page methods instead.
QVector<DocPage*>* DocPassage::getPages()
{
    return &pages;
}

QString DocPassage::getFilePath() const
{
    return filePath;
}

DocPage* DocPassage::getLastedActivedPage() const
{
    return lastedActivedPage;
}

// Gives -1 when no page has been activated, and also when the active page is no longer listed.
int DocPassage::getLastedActivedPageIndex() const
{
    return lastedActivedPage ? pages.indexOf(lastedActivedPage) : -1;
}

int DocPassage::getPageIndex(DocPage* page) const
{
    return pages.indexOf(page);
}

DocPage* DocPassage::getPage(int index) const
{
    return index >= 0 && index < pages.size() ? pages.at(index) : nullptr;
}

void DocPassage::setCurrentActivedPage(DocPage* page)
{
    lastedActivedPage = page;
}

void DocPassage::setFilePath(QString filePath)
{
    this->filePath = filePath;
}

void DocPassage::setVersion(QString version)
{
    this->version = version;
}

void DocPassage::setDocType(QString docType)
{
    this->docType = docType;
}

void DocPassage::setCommonData(CT_CommonData* commonData)
{
    this->commonData = commonData;
}

CT_CommonData* DocPassage::getCommonData() const
{
    return commonData;
}

void DocPassage::setSignatureInfo(ST_Loc Signloc)
{
    signatureInfo = Signloc;
}

ST_Loc DocPassage::getSignatureInfo() const
{
    return signatureInfo;
}

// Sets the current list without taking ownership. A list held by keepSignatures stays alive until
// it is replaced there or the passage goes.
void DocPassage::addSignatures(Signatures* psignatures)
{
    signatures = psignatures;
}

// Takes ownership of a list and makes it current. Passing null drops the owned list, but a current
// list set through addSignatures stays in use.
void DocPassage::keepSignatures(Signatures* made)
{
    if (made == ownSignatures)
        return;
    // The current pointer moves off the owned list before that list is deleted, so getSignatures
    // doesn't return a dangling pointer.
    if (made || signatures == ownSignatures)
        signatures = made;
    delete ownSignatures;
    ownSignatures = made;
}

Signatures* DocPassage::getSignatures() const
{
    return signatures;
}

// Appends to the list without taking ownership; adoptPublicRes does the same but also has the
// destructor delete the resource.
void DocPassage::setPublicRes(Res* res)
{
    publicRes.append(res);
}

void DocPassage::adoptPublicRes(Res* res)
{
    ownedRes.append(res);
    setPublicRes(res);
}

QVector<Res*>* DocPassage::getPublicRes()
{
    return &publicRes;
}

void DocPassage::setCurrTempPath(QString tempPath)
{
    currTempPath = tempPath;
}

QString DocPassage::getCurrTempPath() const
{
    return currTempPath.isEmpty() ? QStringLiteral("") : currTempPath;
}

void DocPassage::setTableID(ID_Table* tableID)
{
    this->tableID = tableID;
}

QUndoStack* DocPassage::getUndoStack() const
{
    return undoStack;
}

ID_Table* DocPassage::getTableID() const
{
    return tableID;
}

void DocPassage::setPageImgCount(int count)
{
    pageImgCount = count;
}

int DocPassage::getPageImgCount() const
{
    return pageImgCount;
}

void DocPassage::setPageImgPath(QString path)
{
    pageImgPath = path;
}

QString DocPassage::getPageImgPath() const
{
    return pageImgPath;
}

double DocPassage::getScale() const
{
    return scale;
}

void DocPassage::setDefaultPageSize(double default_width, double default_height)
{
    this->default_width = default_width;
    this->default_height = default_height;
}

void DocPassage::activatePageDialog()
{
    if (!lastedActivedPage) {
        qDebug() << "You should have clicked at least one page";
        return;
    }
    // Nothing of this passage is touched after exec: it may have been deleted meanwhile.
    PageDialog* dialog = PageDialog::getInstance();
    dialog->init(this, lastedActivedPage, default_width, default_height, default_isUsingWorkingArea,
                 default_contentWidth, default_contentHeight, default_contentX, default_contentY);
    dialog->exec();
}

void DocPassage::modifyPageSize(QVector<int>* ch_pages, double _width, double _height, bool isUsingWorkingArea,
                                double contentWidth, double contentHeight, double contentX, double contentY)
{
    qDebug() << "modifyPageSize";
    if (!ch_pages)
        return;
    // The numbers count from 1, so 1 means pages.at(0). Numbers without a page are skipped, and
    // the defaults for new pages stay unchanged.
    for (int number : qAsConst(*ch_pages)) {
        DocPage* page = getPage(number - 1);
        if (!page)
            continue;
        page->setSize(_width, _height);
        page->setWorkingArea(isUsingWorkingArea, contentWidth, contentHeight, contentX, contentY);
    }
    adjustWidgetSize();
}

// Affects pages that join later; those already listed keep their size and working area.
void DocPassage::modifyDefaultPageSize(double default_width, double default_height, bool default_isUsingWorkingArea,
                                       double default_contentWidth, double default_contentHeight,
                                       double default_contentX, double default_contentY)
{
    this->default_width = default_width;
    this->default_height = default_height;
    this->default_isUsingWorkingArea = default_isUsingWorkingArea;
    this->default_contentWidth = default_contentWidth;
    this->default_contentHeight = default_contentHeight;
    this->default_contentX = default_contentX;
    this->default_contentY = default_contentY;
}

void DocPassage::zoomIn()
{
    setScale(kZoomIn * scale);
}

void DocPassage::zoomOut()
{
    setScale(kZoomOut * scale);
}

void DocPassage::setScale(double scale)
{
    // Pages and scroll bars need the relative change: going from 0.8 to 1 gives 1.25. The factor
    // is checked as well as the scale, since the division can overflow or shrink to 0.
    const double factor = scale / this->scale;
    if (!std::isfinite(scale) || !(scale > 0) || !std::isfinite(factor) || !(factor > 0))
        return;
    for (DocPage* page : qAsConst(pages))
        page->setScale(factor);
    relayout();
    adjustWidgetSize();
    // The view keeps the same spot of the document in its middle.
    adjustScrollBar(horizontalScrollBar(), factor);
    adjustScrollBar(verticalScrollBar(), factor);
    this->scale = scale;
}

// Brings the container and the scroll bars to the pages' new sizes at once, not at the next event loop.
void DocPassage::relayout()
{
    // Without this, the container would still have its old size when the scroll ranges are
    // computed, and setValue would clamp the new position to the old range.
    pageLayout->activate();
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &request);
}

void DocPassage::adjustWidgetSize()
{
    update();
    viewport()->update();
    adjustScrollBarRange();
}

void DocPassage::adjustScrollBarRange()
{
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setPageStep(viewport()->width());
    // The maximum is the part of the container outside the viewport: 1500 in a 600 viewport gives
    // 0 to 900. A container that fits gives 0.
    horizontal->setRange(0, qMax(0, pageContainer->width() - viewport()->width()));
    horizontal->update();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setPageStep(viewport()->height());
    vertical->setRange(0, qMax(0, pageContainer->height() - viewport()->height()));
    vertical->update();
}

void DocPassage::adjustScrollBar(QScrollBar* scrollBar, double factor)
{
    // Scales the middle of the view, not its top. With factor 1.25, value 400 and page step 800,
    // the middle moves from 800 to 1000, so the value becomes 500 + 100 = 600, plus 1.
    scrollBar->setValue(int(factor * scrollBar->value() + (factor - 1) * scrollBar->pageStep() * 0.5) + 1);
    scrollBar->update();
}

// Scrolls to a page counted from 1. Numbers past the last page are ignored, and anything below 2
// goes to the top.
void DocPassage::showfocusPage(int index)
{
    if (index > pages.size())
        return;
    double offset = 0;
    if (index >= 2) {
        // Sums the heights of the pages before the target. For page 3 after two 297 mm pages: 594
        // + 15 = 609 mm, about 2301 pixels at zoom 1.
        for (int i = 0; i < index - 1; ++i)
            offset += pages.at(i)->getHeight();
        offset += kPageGapMm;
    }
    QScrollBar* vertical = verticalScrollBar();
    vertical->setValue(int(offset * kInchPerMM * kPixelPerInch * scale));
    vertical->update();
}

QString DocPassage::folderName(const QString& suffix)
{
    const QString docId = docInfo->DocID;
    if (isPlainName(docId))
        return docId + suffix;
    // The substitute ID is made once and kept, so the source and store folders share a name and
    // later calls find the same ones.
    if (folderId.isEmpty())
        folderId = newDocId();
    return folderId + suffix;
}

QString DocPassage::getTempSavePath()
{
    // The folder is created on first use and reused until the document ID changes or the folder
    // disappears from disk. An empty result is not reused either: the next call tries again.
    if (tempSavePath.isEmpty() || tempSaveDocId != docInfo->DocID || !QFileInfo(tempSavePath).isDir()) {
        tempSavePath = WorkRoot::createFolder(folderName(QStringLiteral("_source")));
        tempSaveDocId = docInfo->DocID;
    }
    return tempSavePath;
}

// Builds the path without creating the document's folder; empty when there is no work root.
QString DocPassage::getTempStorePath()
{
    const QString root = WorkRoot::path();
    return root.isEmpty() ? QString() : root + QLatin1Char('/') + folderName(QStringLiteral("_file"));
}

// Returns the folder, not the file, or an empty string when the page is null, the path has no
// slash, or creating the folder or saving fails.
QString DocPassage::savePageAsImage(DocPage* page, QString path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (!page || slash < 0)
        return QString();
    // The last slash is dropped before the suffix, so "work/doc/" gives the sibling folder
    // "work/docimg/".
    const QString folder = path.left(slash) + QStringLiteral("img/");
    if (!QDir().mkpath(folder)) {
        qDebug() << "can't mkPath:" << folder;
        return QString();
    }
    // Files are named by page number, so pages sharing a number overwrite each other.
    const QString file = folder + QString::number(page->getCurrentPageNo()) + QStringLiteral(".jpg");
    if (!page->renderArea(QRect(QPoint(0, 0), page->getSize())).save(file, "JPEG", 100))
        return QString();
    return folder;
}

void DocPassage::resizeEvent(QResizeEvent* event)
{
    adjustWidgetSize();
    QScrollArea::resizeEvent(event);
}

void DocPassage::closeEvent(QCloseEvent* event)
{
    QScrollArea::closeEvent(event);
    qDebug() << "passage close request";
}

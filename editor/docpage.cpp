#include "docpage.h"

#include "CT_Reference.h"
#include "CT_SealData.h"
#include "CT_Signature.h"
#include "CT_SignedInfo.h"
#include "CT_StampAnnot.h"
#include "Exception.h"
#include "PackagePath.h"
#include "References.h"
#include "SealDo.h"
#include "SealParamsScope.h"
#include "SecretText.h"
#include "Signature.h"
#include "Signatures.h"
#include "UnitTool.h"
#include "doc_ofdconvertor.h"
#include "docblock.h"
#include "docimageblock.h"
#include "doclayer.h"
#include "docpagescene.h"
#include "docpassage.h"
#include "docpathblock.h"
#include "docsealblock.h"
#include "doctable.h"
#include "doctextblock.h"
#include "tempcanvas.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "packagesnapshot.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

namespace {
const double kA4Width = 210;
const double kA4Height = 297;
const double kForegroundZ = 1000;
const double kBodyZ = 0;
const double kBackgroundZ = -1000;
const double kCanvasZ = 2000;
const double kTableShare = 0.8;
const double kMinimumImageSide = 5;
enum DrawnContent { DrawnText = 0, DrawnTable = 2, DrawnSeal = 3 };
const QString kSealMaker = QStringLiteral("Varnel技术");
const double kLargeSealShare = 0.8;
// Results of a placement that fails before the seal engine signs.
const long kNoPackage = 3;
const long kWriteFailed = 4;
const long kRefused = 5;
const long kNoPicture = 6;

// The seal's names, dates and check, one line each.
QString sealTip(const CT_SealData& record, QString signedAt)
{
    const QString name = record.sealName.isEmpty() ? QStringLiteral("kongkong") : record.sealName;
    const QString check =
        record.docChanged ? QStringLiteral("文件盖章后文件更改过！") : QStringLiteral("文件盖章后没有更改过！");
    return QStringLiteral("印章名字：") + name + QStringLiteral("\n印章创建时间：") + record.makeDate
           + QStringLiteral("\n印章有效起始时间：") + record.validFrom + QStringLiteral("\n印章有效终止时间：")
           + record.validTo + QStringLiteral("\n\n签章盖章时间：") + signedAt.replace(QLatin1Char('T'), QLatin1Char(' '))
           + QLatin1Char('\n') + check;
}

QString untilZero(const QByteArray& text)
{
    return QString::fromLatin1(text.constData());
}

// What a placement may change in the passage, put back unless it is kept.
struct PassageSeals
{
    explicit PassageSeals(DocPassage& passage)
        : passage(passage), list(passage.getSignatures()),
          count(list ? list->SignatureEntries->size() : 0), location(passage.getSignatureInfo())
    {
    }
    void restore() const
    {
        if (passage.getSignatures() != list)
            passage.keepSignatures(nullptr);
        passage.addSignatures(list);
        while (list && list->SignatureEntries->size() > count)
            delete list->SignatureEntries->takeLast();
        passage.setSignatureInfo(location);
    }
    DocPassage& passage;
    Signatures* list;
    int count;
    ST_Loc location;
};

// A zoomed length in whole pixels, held to what a widget can take; the tolerance keeps a zoom that
// came back to 1 through several steps from losing a pixel.
int zoomedLength(int length, double zoom)
{
    return int(std::floor(std::min(length * zoom, double(QWIDGETSIZE_MAX)) + 1e-7));
}
}

DocPage::DocPage(QWidget* parent)
    : QGraphicsView(parent)
{
    build(kA4Width, kA4Height, 1.0);
    setAttribute(Qt::WA_MouseTracking);
}

DocPage::DocPage(double width, double height, double scale, QWidget* parent)
    : QGraphicsView(parent)
{
    build(width, height, scale);
    hide();
}

DocPage::~DocPage()
{
    // Removed frames go first: their layer is still there to forget them.
    for (const QPointer<DocBlock>& block : qAsConst(removedBlocks)) {
        if (block && !block->scene())
            delete block.data();
    }
    delete foregroundLayer;
    delete bodyLayer;
    delete backgroundLayer;
    delete canvas;
    setScene(nullptr);
    delete pageScene;
    delete mainMenu;
    delete insertMenu;
    delete pageMenu;
    delete insertBlockInfo;
    clearSealDatas();
    delete sealDatas;
    SecretText::wipe(pin);
}

void DocPage::build(double width, double height, double scale)
{
    // The view has no frame: it would cover a pixel of the page at each edge.
    setFrameShape(QFrame::NoFrame);
    setSize(width, height);
    this->scale = scale;
    init();
    canvas = new TempCanvas;
    canvas->setZValue(kCanvasZ);
    // Hidden until drawing mode, which sizes it to the page.
    canvas->setVisible(false);
    pageScene->addItem(canvas);
    connect(canvas, &TempCanvas::sigCreatePath, this, &DocPage::onCreatePath);
}

void DocPage::init()
{
    editedAble = true;
    setWindowFlags(Qt::WindowFlags());
    pageScene = new DocPageScene;
    pageScene->setSceneRect(QRectF(QPointF(0, 0), getSize()));
    setScene(pageScene);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    foregroundLayer = new DocLayer(Foreground);
    bodyLayer = new DocLayer(Body);
    backgroundLayer = new DocLayer(Background);
    const QList<QPair<DocLayer*, double>> layers = {
        {foregroundLayer, kForegroundZ}, {bodyLayer, kBodyZ}, {backgroundLayer, kBackgroundZ}};
    for (const auto& entry : layers) {
        entry.first->setPage(this);
        entry.first->setZValue(entry.second);
    }
    sealDatas = new QVector<CT_SealData*>;
    isUsingWorkingArea = false;
    contentWidth = QWidget::width();
    contentHeight = QWidget::height();
    contentX = 0;
    contentY = 0;
    initMenu();
}

void DocPage::initMenu()
{
    mainMenu = new QMenu(QStringLiteral("主菜单"));
    insertMenu = new QMenu(QStringLiteral("插入"));
    pageMenu = new QMenu(QStringLiteral("页"));
    textBlockAction = new QAction(QStringLiteral("文本模块"), this);
    imageBlockAction = new QAction(QStringLiteral("图片模块"), this);
    tableAction = new QAction(QStringLiteral("表格"), this);
    settingAction = new QAction(QStringLiteral("设置"), this);
    beforeAction = new QAction(QStringLiteral("之前"), this);
    afterAction = new QAction(QStringLiteral("之后"), this);
    deletePageAction = new QAction(QStringLiteral("删除这页"), this);
    pageSettingAction = new QAction(QStringLiteral("页设置"), this);
    connect(imageBlockAction, &QAction::triggered, this, &DocPage::addImage);
    connect(tableAction, &QAction::triggered, this, &DocPage::addTable);
    connect(beforeAction, &QAction::triggered, this, &DocPage::insertPageBefore);
    connect(afterAction, &QAction::triggered, this, &DocPage::insertPageAfter);
    connect(deletePageAction, &QAction::triggered, this, &DocPage::remove);
    connect(pageSettingAction, &QAction::triggered, this, &DocPage::dialogPageSetting);
    pageMenu->addActions({afterAction, beforeAction, settingAction});
    insertMenu->addActions({textBlockAction, imageBlockAction, tableAction});
    insertMenu->addMenu(pageMenu);
}

DocPassage* DocPage::getPassage() const
{
    return passage;
}

QSize DocPage::getSize() const
{
    return QSize(UnitTool::mmToPixel(pageWidth), UnitTool::mmToPixel(pageHeight));
}

QImage DocPage::renderArea(const QRect& area) const
{
    QImage image(area.size(), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(viewport()->palette().color(viewport()->backgroundRole()));
    QList<DocBlock*> marked;
    for (QGraphicsItem* item : pageScene->items(area)) {
        if (item->type() == DocBlock::Type)
            marked.append(static_cast<DocBlock*>(item));
    }
    for (DocBlock* block : qAsConst(marked))
        block->setFocusMarksShown(false);
    QPainter painter(&image);
    pageScene->render(&painter, QRectF(QPointF(0, 0), area.size()), area);
    painter.end();
    for (DocBlock* block : qAsConst(marked))
        block->setFocusMarksShown(true);
    return image;
}

double DocPage::getWidth() const
{
    return pageWidth;
}

double DocPage::getHeight() const
{
    return pageHeight;
}

double DocPage::getZoom() const
{
    return zoom;
}

bool DocPage::hasBlock(DocBlock* block) const
{
    return foregroundLayer->hasBlock(block) || bodyLayer->hasBlock(block) || backgroundLayer->hasBlock(block);
}

DocLayer* DocPage::getForegroundLayer() const
{
    return foregroundLayer;
}

DocLayer* DocPage::getBodyLayer() const
{
    return bodyLayer;
}

DocLayer* DocPage::getBackgroundLayer() const
{
    return backgroundLayer;
}

DocLayer* DocPage::getLayer(DocPage::Layer layer) const
{
    if (layer == Foreground)
        return foregroundLayer;
    if (layer == Body)
        return bodyLayer;
    return backgroundLayer;
}

void DocPage::setPageNo(int pageNo)
{
    this->pageNo = pageNo;
}

int DocPage::getCurrentPageNo() const
{
    return pageNo;
}

DocPage* DocPage::getCurrentPage()
{
    return this;
}

void DocPage::setCurrentPageLiving(bool living)
{
    currentPageLiving = living;
}

void DocPage::SetPageStatu(int statu)
{
    pageStatu = statu;
}

int DocPage::GetPageStatu() const
{
    return pageStatu;
}

bool DocPage::isEditedAble() const
{
    return editedAble;
}

DocPage::BlockFlag DocPage::getBlockFlag() const
{
    return blockFlag;
}

void DocPage::setSize(double width, double height)
{
    pageWidth = width;
    pageHeight = height;
    applyZoomedSize();
    if (pageScene)
        pageScene->setSceneRect(QRectF(QPointF(0, 0), getSize()));
    setBackgroundRole(QPalette::BrightText);
    setAutoFillBackground(true);
    if (drawModel)
        fitCanvas();
}

void DocPage::applyZoomedSize()
{
    const QSize size = getSize();
    setFixedSize(zoomedLength(size.width(), zoom), zoomedLength(size.height(), zoom));
}

void DocPage::fitCanvas()
{
    const QSize size = getSize();
    canvas->resizeImage(size.width(), size.height());
}

void DocPage::setScale(double scale)
{
    const double next = zoom * scale;
    if (!std::isfinite(next) || !(next > 0))
        return;
    zoom = next;
    setTransform(QTransform::fromScale(zoom, zoom));
    applyZoomedSize();
    viewport()->update();
    update();
}

void DocPage::setPassage(DocPassage* passage)
{
    this->passage = passage;
}

void DocPage::addBlock(DocBlock* block, DocPage::Layer layer)
{
    if (!block)
        return;
    if (block->scene() != pageScene)
        pageScene->addItem(block);
    removedBlocks.removeAll(block);
    connect(block, &DocBlock::signals_blockRemoved, this, &DocPage::keepRemovedBlock, Qt::UniqueConnection);
    relayBlockSignals(block);
    if (layer == Foreground || layer == Body || layer == Background) {
        getLayer(layer)->addBlock(block);
        block->setZValue(layer == Foreground ? kForegroundZ : layer == Body ? kBodyZ : kBackgroundZ);
        return;
    }
    // On no layer the scene keeps it.
    if (DocLayer* previous = block->getLayer())
        previous->removeBlock(block);
    block->setLayer(nullptr);
}

void DocPage::relayBlockSignals(DocBlock* block)
{
    if (DocTextBlock* text = block->getTextBlock())
        emit signals_insertTextBlock(text);
    if (!passage)
        return;
    const Qt::ConnectionType unique = Qt::UniqueConnection;
    if (DocTextBlock* text = block->getTextBlock()) {
        relayFormats(text);
        connect(text, &DocTextBlock::signals_currentTextBlock, passage, &DocPassage::signals_currentTextBlock, unique);
    } else if (DocTable* table = block->getTableBlock()) {
        relayFormats(table);
        connect(table, &DocTable::signals_currentTable, passage, &DocPassage::signals_currentTableBlock, unique);
    } else if (DocImageBlock* image = block->getImageBlock()) {
        connect(image, &DocImageBlock::signals_currrentImageBlock, passage, &DocPassage::signals_currentImageBlock,
                unique);
    } else if (DocPathBlock* path = block->getPathBlock()) {
        connect(path, &DocPathBlock::signals_currrentPathBlock, passage, &DocPassage::signals_currentPathBlock, unique);
    } else if (DocSealBlock* seal = block->getSealBlock()) {
        connect(seal, &DocSealBlock::signals_currrentSealBlock, passage, &DocPassage::signals_currentSealBlock, unique);
    }
}

void DocPage::relayFormats(DocTextBlock* text)
{
    connect(text, &DocTextBlock::signals_currentBlockFormatChanged, passage,
            &DocPassage::signals_currentBlockFormatChanged, Qt::UniqueConnection);
    connect(text, &DocTextBlock::signals_currentCharFormatChanged, passage,
            &DocPassage::signals_currentCharFormatChanged, Qt::UniqueConnection);
}

QPointF DocPage::tablePosition() const
{
    const double side = tableSide();
    return QPointF((width() - side) * 0.5, (height() - side) * 0.5);
}

double DocPage::tableSide() const
{
    return kTableShare * width();
}

void DocPage::addTable()
{
    qDebug() << "insert Table";
    DocBlock* frame = new DocBlock;
    frame->setWidget(new DocTable);
    frame->SetChange(1);
    const QPointF at = tablePosition();
    frame->setPos(at.x(), at.y());
    frame->resize(tableSide(), tableSide());
    addBlock(frame, insertInfo().layer);
}

void DocPage::addPathTable()
{
    qDebug() << "insert Table";
    DocBlock* frame = new DocBlock;
    DocPathBlock* path = new DocPathBlock;
    frame->setWidget(path);
    frame->SetChange(1);
    path->AddPaths();
    const QPointF at = tablePosition();
    frame->setPos(at.x(), at.y());
    frame->resize(width(), path->GetPathTableH());
    addBlock(frame, insertInfo().layer);
}

void DocPage::addImage()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open File"), QDir::homePath());
    if (path.isEmpty())
        return;
    QPixmap pixmap(path);
    if (pixmap.isNull()) {
        QMessageBox::information(this, tr("OFD"), tr("Cannot open file %1.").arg(path), QMessageBox::Ok);
        return;
    }
    DocBlock* frame = new DocBlock;
    frame->SetChange(1);
    DocImageBlock* image = new DocImageBlock;
    image->setImage(pixmap);
    frame->setWidget(image);
    frame->setPos(width() * 0.5, height() * 0.5);
    frame->resize(pixmap.size());
    addBlock(frame, insertInfo().layer);
}

void DocPage::onCreatePath(const QPointF& startPoint, const QPointF& endPos)
{
    if (startPoint == endPos)
        return;
    // The ends relative to the line's bounding box.
    const double sx = endPos.x() <= startPoint.x() ? startPoint.x() - endPos.x() : 0;
    const double ex = endPos.x() <= startPoint.x() ? 0 : endPos.x() - startPoint.x();
    const double sy = endPos.y() <= startPoint.y() ? startPoint.y() - endPos.y() : 0;
    const double ey = endPos.y() <= startPoint.y() ? 0 : endPos.y() - startPoint.y();
    const QPointF start(UnitTool::pixelToMM(sx), UnitTool::pixelToMM(sy));
    const QPointF end(UnitTool::pixelToMM(ex), UnitTool::pixelToMM(ey));
    const QString text =
        QStringLiteral("M %1 %2 L %3 %4").arg(start.x()).arg(start.y()).arg(end.x()).arg(end.y());
    qDebug() << "onCreatePath" << text;
    DocBlock* frame = new DocBlock;
    DocPathBlock* path = new DocPathBlock;
    frame->setWidget(path);
    path->AddLines(start, end);
    QPainterPath line(startPoint);
    line.lineTo(endPos);
    const QRectF box = line.boundingRect();
    path->resizeImage(int(box.width()), int(box.height()));
    path->GetCurrPos(text);
    // After the buffer, which grows the widget by its margin: the frame keeps the line's box.
    frame->setPos(box.x(), box.y());
    frame->resize(box.size());
    addBlock(frame, Body);
}

void DocPage::keepRemovedBlock(DocBlock* block)
{
    if (!removedBlocks.contains(block))
        removedBlocks.append(block);
}

void DocPage::changeBlockLayer(DocBlock* block, DocPage::Layer layer)
{
    if (!hasBlock(block)) {
        qDebug() << "this page does not has this block.";
        return;
    }
    DocLayer* current = block->getLayer();
    if (!current) {
        qDebug() << "This block has no layer";
        return;
    }
    current->removeBlock(block);
    getLayer(layer)->addBlock(block);
}

void DocPage::addItem(QGraphicsItem* item)
{
    pageScene->addItem(item);
}

QGraphicsProxyWidget* DocPage::addWidget(QWidget* widget, Qt::WindowFlags wFlags)
{
    return pageScene->addWidget(widget, wFlags);
}

QGraphicsProxyWidget* DocPage::addWidget(QWidget* widget)
{
    return pageScene->addWidget(widget);
}

void DocPage::setBlockFlag(DocPage::BlockFlag flag)
{
    blockFlag = flag;
}

void DocPage::setInsertBlockType(DocPage::InsertBlockInfo blockInfo)
{
    if (!insertBlockInfo)
        insertBlockInfo = new InsertBlockInfo;
    *insertBlockInfo = blockInfo;
}

DocPage::InsertBlockInfo DocPage::insertInfo() const
{
    return insertBlockInfo ? *insertBlockInfo : InsertBlockInfo();
}

void DocPage::remove()
{
    if (passage)
        passage->removePage(this);
}

void DocPage::setWorkingArea(bool isUsingWorkingArea, double contentWidth, double contentHeight, double contentX,
                             double contentY)
{
    this->isUsingWorkingArea = isUsingWorkingArea;
    this->contentWidth = contentWidth;
    this->contentHeight = contentHeight;
    this->contentX = contentX;
    this->contentY = contentY;
}

bool DocPage::usesWorkingArea() const
{
    return isUsingWorkingArea;
}

QRectF DocPage::getWorkingArea() const
{
    return QRectF(contentX, contentY, contentWidth, contentHeight);
}

void DocPage::insertPageBefore()
{
    if (passage)
        passage->insertPage(nullptr, passage->getLastedActivedPageIndex());
}

void DocPage::insertPageAfter()
{
    if (passage)
        passage->insertPage(nullptr, passage->getLastedActivedPageIndex() + 1);
}

void DocPage::dialogPageSetting()
{
    if (passage)
        passage->activatePageDialog();
}

void DocPage::setEditedAble(bool flag)
{
    editedAble = flag;
    if (!flag)
        blockFlag = Idle;
}

void DocPage::onChangeDrawStatus(bool status)
{
    drawModel = status;
    if (status)
        fitCanvas();
    canvas->setVisible(status);
}

QMenu* DocPage::getMenu(QList<QGraphicsItem*>& items)
{
    mainMenu->clear();
    if (items.isEmpty()) {
        addPageEntries();
        return mainMenu;
    }
    if (items.size() == 1) {
        DocBlock* frame = qgraphicsitem_cast<DocBlock*>(items.first());
        return frame ? frame->getMenu() : mainMenu;
    }
    for (QGraphicsItem* item : qAsConst(items)) {
        if (DocBlock* frame = qgraphicsitem_cast<DocBlock*>(item))
            mainMenu->addMenu(frame->getMenu());
    }
    mainMenu->addSeparator();
    addPageEntries();
    return mainMenu;
}

void DocPage::addPageEntries()
{
    mainMenu->addMenu(insertMenu);
    mainMenu->addAction(deletePageAction);
    mainMenu->addAction(pageSettingAction);
}

void DocPage::contextMenuEvent(QContextMenuEvent* event)
{
    if (!editedAble)
        return;
    QList<QGraphicsItem*> found = items(event->pos());
    QMenu* menu = getMenu(found);
    startPos = event->pos();
    menu->exec(event->globalPos());
}

DocBlock* DocPage::frameAt(const QPointF& point) const
{
    const QList<QGraphicsItem*> found = pageScene->items(point, Qt::IntersectsItemShape, Qt::DescendingOrder);
    return found.isEmpty() ? nullptr : qgraphicsitem_cast<DocBlock*>(found.first());
}

void DocPage::mousePressEvent(QMouseEvent* event)
{
    const QPointF pointer = mapToScene(event->pos());
    if (blockFlag == PlacingSeal) {
        if (insertInfo().blockType == DrawnSeal && addSeal(pointer) != 0) {
            blockFlag = Idle;
            viewport()->setCursor(Qt::ArrowCursor);
            return;
        }
        finishSealPlacing();
    }
    if (drawModel)
        canvas->doPressEvent(pointer);
    if (!editedAble)
        return;
    if (blockFlag == ReadyToDraw) {
        blockFlag = Drawing;
        startPos = pointer;
        currentPos = pointer;
    } else if (blockFlag == Idle) {
        pressIdle(pointer);
    }
    QGraphicsView::mousePressEvent(event);
    viewport()->update();
}

void DocPage::finishSealPlacing()
{
    blockFlag = Idle;
    viewport()->setCursor(Qt::ArrowCursor);
    if (passage)
        connect(this, &DocPage::signals_FinshSigned, passage, &DocPassage::signals_FinshSeal, Qt::UniqueConnection);
    emit signals_FinshSigned();
}

void DocPage::pressIdle(const QPointF& pointer)
{
    startPos = pointer;
    DocBlock* frame = frameAt(pointer);
    if (!frame)
        return;
    currentBlock = frame;
    // The frame shows this cursor over the zone that moves it.
    if (frame->cursor().shape() == Qt::SizeAllCursor) {
        blockFlag = Moving;
    } else if (frame->isImageBlock() && frame->currentStatus(frame->mapFromScene(pointer)) == DocBlock::Resizing) {
        blockFlag = ResizingImage;
        startPos = frame->pos();
        qDebug() << "oh yeah" << "old pos:" << startPos;
    }
}

void DocPage::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pointer = mapToScene(event->pos());
    if (drawModel) {
        canvas->doMoveEvent(pointer);
        viewport()->update();
    }
    if (!editedAble)
        return;
    QGraphicsView::mouseMoveEvent(event);
    if (blockFlag == Drawing) {
        currentPos = pointer;
        viewport()->update();
    } else if (blockFlag == Moving) {
        currentPos = pointer;
        if (currentBlock) {
            const QPointF moved = currentBlock->pos() + currentPos - startPos;
            currentBlock->setPos(moved.x(), moved.y());
        }
        else
            blockFlag = Idle;
        startPos = pointer;
        viewport()->update();
    } else if (blockFlag == ResizingImage) {
        currentPos = pointer;
        resizeImageFrame();
    } else if (blockFlag == Idle) {
        startPos = pointer;
        DocBlock* frame = frameAt(pointer);
        if (frame && frame->isSealBlock())
            GetCurrentSealData(frame, startPos);
    }
}

void DocPage::resizeImageFrame()
{
    if (!currentBlock || !currentBlock->isImageBlock())
        return;
    DocImageBlock* image = currentBlock->getImageBlock();
    double w = currentPos.x() - startPos.x();
    double h = currentPos.y() - startPos.y();
    const double ratio = image->getWidthHeightRatio();
    if (image->isWidthHeightRatioLocked() && ratio > 0) {
        if (h * ratio > w)
            h = w / ratio;
        else
            w = h * ratio;
    }
    currentBlock->resize(std::max(w, kMinimumImageSide), std::max(h, kMinimumImageSide));
}

void DocPage::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF pointer = mapToScene(event->pos());
    if (drawModel)
        canvas->doReleaseEvent(pointer);
    if (!editedAble)
        return;
    if (blockFlag == Drawing)
        addDrawnBlock(pointer);
    if (blockFlag != Idle) {
        blockFlag = Idle;
        viewport()->setCursor(Qt::ArrowCursor);
    }
    viewport()->update();
    QGraphicsView::mouseReleaseEvent(event);
}

void DocPage::addDrawnBlock(const QPointF& pointer)
{
    QPointF corner = startPos;
    QPointF end = pointer;
    const QRectF box = UnitTool::getBox(corner, end);
    DocBlock* block = new DocBlock;
    const int content = insertInfo().blockType;
    if (content == DrawnText)
        block->setWidget(new DocTextBlock(static_cast<QWidget*>(nullptr)));
    else if (content == DrawnTable)
        block->setWidget(new DocTable);
    block->setPos(box.x(), box.y());
    block->resize(box.size());
    block->SetChange(1);
    addBlock(block, insertInfo().layer);
}

void DocPage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (editedAble)
        QGraphicsView::mouseDoubleClickEvent(event);
}

void DocPage::focusInEvent(QFocusEvent* event)
{
    if (editedAble)
        QGraphicsView::focusInEvent(event);
    currentPageLiving = true;
    emit signals_page_actived(this);
}

void DocPage::focusOutEvent(QFocusEvent* event)
{
    currentPageLiving = false;
    if (editedAble)
        QGraphicsView::focusOutEvent(event);
}

void DocPage::paintEvent(QPaintEvent* event)
{
    QGraphicsView::paintEvent(event);
    if (blockFlag != Drawing)
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(Qt::blue));
    painter.drawRect(UnitTool::getBox(mapFromScene(startPos), mapFromScene(currentPos)));
}

QString DocPage::GetSealImg(QString picturePath, QString sealFile)
{
    CT_SealData record(QString(), 0, 0, picturePath, QString(), QString(), QString(), QByteArray(), QByteArray(),
                       QString(), 0, 0, QString(), QString(), QByteArray());
    SealDo seal;
    {
        const SealParamsScope params(seal);
        qDebug() << "sealdata TempPath" << sealFile;
        SealDo::GetSealFilePath(sealFile, &record);
    }
    sealPath = sealFile;
    return record.picPath;
}

void DocPage::GetSignCert(QString path)
{
    certPath = path;
}

long DocPage::LoginCert()
{
    SealDo seal;
    seal.setSealPathFile(sealPath);
    seal.setSignCertPathFile(certPath);
    bool accepted = false;
    QString typed = QInputDialog::getText(nullptr, QStringLiteral("证书PIN码输入"), QStringLiteral("请输入证书PIN码"),
                                          QLineEdit::Password, QString(), &accepted);
    if (!accepted)
        return -6;
    if (typed.isEmpty()) {
        QMessageBox::information(nullptr, QStringLiteral("错误提示"), QStringLiteral("证书PIN码为空！"), QMessageBox::Ok);
        return 1;
    }
    const long result = seal.Logon(typed);
    SecretText::wipe(pin);
    // A copy of its own, so that wiping it later reaches the only storage it has.
    pin = QString(typed.constData(), typed.size());
    SecretText::wipe(typed);
    return result;
}

int DocPage::GetHashAlgorithm(QString name)
{
    return DocSealBlock::GetHashAlgorithm(name);
}

int DocPage::VerifyAllFileHash(References* references)
{
    if (!references || !references->ReferenceList)
        return 1;
    const int selector = GetHashAlgorithm(references->CheckMethod);
    for (const CT_Reference* reference : *references->ReferenceList) {
        if (!reference)
            return 1;
        const QString path = reference->FileRef.absolutePath;
        // The list changes with every seal, so it is never part of the check.
        if (path.lastIndexOf(QLatin1String("/Signatures.xml")) > 0)
            continue;
        const QByteArray digest = SealDo::DigestFile(path, selector);
        qDebug() << "DigestFile = " << digest;
        if (untilZero(digest) != reference->CheckValue)
            return 1;
    }
    return 0;
}

const Signature* DocPage::signatureOnPage(const CT_Signature* entry) const
{
    const Signature* signature =
        entry && entry->SignatureList && !entry->SignatureList->isEmpty() ? entry->SignatureList->first() : nullptr;
    const CT_StampAnnot* stamp = signature && signature->SignedInfo ? signature->SignedInfo->StampAnnot : nullptr;
    if (!stamp || stamp->PageRef.isNull || stamp->PageRef.id != pageNo)
        return nullptr;
    return signature;
}

bool DocPage::sealHit(const Signature& signature, QPointF point) const
{
    const ST_Box& box = signature.SignedInfo->StampAnnot->Boundary;
    const int left = UnitTool::mmToPixel(box.x);
    const int right = UnitTool::mmToPixel(box.x + box.width);
    const int top = UnitTool::mmToPixel(box.y);
    const int bottom = UnitTool::mmToPixel(box.y + box.height);
    return left < point.x() && point.x() < right && top < point.y() && point.y() < bottom;
}

CT_SealData* DocPage::sealRecord(const Signature& signature, bool checkFiles)
{
    auto* record = new CT_SealData(QString(), 0, 0, QString(), QString(), QString(), QString(), QByteArray(),
                                   QByteArray(), QString(), 0, 0, QString(), QString(), QByteArray());
    CT_SignedInfo* info = signature.SignedInfo;
    if (checkFiles)
        record->docChanged = VerifyAllFileHash(info ? info->References : nullptr) != 0;
    record->setSignedInfo(info);
    DocSealBlock::readSignedValue(signature.SignedValue.absolutePath, record);
    return record;
}

void DocPage::clearSealDatas()
{
    qDeleteAll(*sealDatas);
    sealDatas->clear();
}

QVector<CT_SealData*>* DocPage::GetALLSealData()
{
    const Signatures* signatures = passage ? passage->getSignatures() : nullptr;
    if (!signatures)
        return sealDatas;
    clearSealDatas();
    for (const CT_Signature* entry : *signatures->SignatureEntries) {
        if (const Signature* signature = signatureOnPage(entry))
            sealDatas->append(sealRecord(*signature, true));
    }
    return sealDatas;
}

void DocPage::GetCurrentSealData(DocBlock* block, QPointF point)
{
    const Signatures* signatures = passage ? passage->getSignatures() : nullptr;
    if (!signatures)
        return;
    for (const CT_Signature* entry : *signatures->SignatureEntries) {
        const Signature* signature = signatureOnPage(entry);
        if (!signature || !sealHit(*signature, point))
            continue;
        const std::unique_ptr<CT_SealData> record(sealRecord(*signature, true));
        const QString info = sealTip(*record, signature->SignedInfo->SignatureDateTime);
        if (!record->picPath.isEmpty())
            QFile::remove(record->picPath);
        qDebug() << "info" << info;
        block->setToolTip(info);
    }
}

void DocPage::GetPointSealData()
{
    const Signatures* signatures = passage ? passage->getSignatures() : nullptr;
    if (!signatures)
        return;
    for (const CT_Signature* entry : *signatures->SignatureEntries) {
        const Signature* signature = signatureOnPage(entry);
        if (signature && sealHit(*signature, startPos))
            emit signals_currentSealDataBlock(sealRecord(*signature, false));
    }
}

void DocPage::GetSelectSignature(DocPage* page)
{
    const std::unique_ptr<QVector<DocBlock*>> frames(page->getBodyLayer()->getBlocks());
    for (DocBlock* frame : *frames) {
        if (frame->isSealBlock())
            frame->getSealBlock();
    }
}

void DocPage::GetCertInfos(QString cert, long length, CertDetailInfo_st& info)
{
    if (!cert.isEmpty())
        SealDo::getCertInfo(cert, length, info);
}

void DocPage::deleteCertDetail(CertDetailInfo_st& info)
{
    SealDo::UndeleteCertDetail(info);
}

long DocPage::VerifyCertsValiditys(QString cert, long length)
{
    if (cert.isEmpty())
        return -2;
    return SealDo::VerifyCertsValidity(cert, int(length));
}

long DocPage::addSeal(QPointF qpoint)
{
    if (!passage || PackagePath::findRoot(passage->getCurrTempPath()).isEmpty()) {
        qWarning() << "No package to seal in the working folder";
        return kNoPackage;
    }
    const PackageSnapshot snapshot(PackagePath::findRoot(passage->getCurrTempPath()));
    const PassageSeals before(*passage);
    auto seal = std::make_unique<DocSealBlock>();
    std::unique_ptr<CT_SealData> record;
    long result = kRefused;
    try {
        result = placeSeal(*seal, qpoint, record);
    } catch (const Exception& e) {
        qWarning().noquote() << "Seal refused:" << e.getMessage();
    } catch (const std::exception& e) {
        qWarning() << "Seal refused:" << e.what();
    }
    if (result != 0) {
        before.restore();
        if (!snapshot.restore())
            qWarning() << "The working folder could not be fully restored";
        return result;
    }
    const CT_Signature* entry = passage->getSignatures()->SignatureEntries->last();
    seal->setSignedValuePath(entry->SignatureList->first()->SignedValue.absolutePath);
    auto* frame = new DocBlock;
    seal->setCT_SealData(record.release());
    frame->setWidget(seal.release());
    showSeal(*frame, qpoint);
    addBlock(frame, Background);
    return 0;
}

long DocPage::placeSeal(DocSealBlock& seal, QPointF point, std::unique_ptr<CT_SealData>& record)
{
    SealDo sealDo;
    const SealParamsScope params(sealDo);
    sealDo.setSealPathFile(sealPath);
    sealDo.setSignCertPathFile(certPath);
    sealDo.setPin(pin);
    const QString refusal = sealDo.SigningRefusal();
    if (!refusal.isEmpty()) {
        qWarning().noquote() << "Seal refused:" << refusal;
        return kRefused;
    }
    if (!seal.Signseal(passage, point, pageNo))
        return kWriteFailed;
    auto made = std::make_unique<CT_SealData>(QString(), 0, 0, QString(), QString(), QString(), QString(),
                                              QByteArray(), QByteArray(), QString(), 0, 0, QString(), QString(),
                                              QByteArray());
    const long signedResult = Doc_OFDConvertor::signLastEntry(sealDo, *passage->getSignatures(), *made);
    const bool shown = signedResult == 0 && !QPixmap(made->picPath).isNull();
    if (!shown) {
        if (!made->picPath.isEmpty())
            QFile::remove(made->picPath);
        return signedResult != 0 ? signedResult : kNoPicture;
    }
    made->sealMaker = kSealMaker;
    record = std::move(made);
    return 0;
}

void DocPage::showSeal(DocBlock& frame, QPointF point)
{
    DocSealBlock* seal = frame.getSealBlock();
    QPixmap picture(seal->getImagePath());
    seal->addSealIma(picture);
    const int w = picture.width();
    const int h = picture.height();
    // A picture larger than the view is shown at 0.8 of the view, its ratio kept.
    const double factor =
        w <= width() && h <= height() ? 1.0 : kLargeSealShare * std::min(double(width()) / w, double(height()) / h);
    const int shownWidth = int(w * factor);
    const int shownHeight = int(h * factor);
    frame.setPos(int(point.x()) - shownWidth / 2, int(point.y()) - shownHeight / 2);
    frame.resize(shownWidth, shownHeight);
}

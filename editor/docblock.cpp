/*
 * Frames one piece of page content, such as text, an image, a table, a path or a seal, as a
 * graphics item that can be focused, resized, restacked and moved between layers. A typed
 * setWidget call ties content and frame to each other, and the pointer it stores later decides the
 * menu and the mouse zones. Page and passage are reached through the layer, so a frame without a
 * layer has neither and takes no focus. A left release sets the status that later mouse moves, the
 * cursor and painting go by; the change state is only kept here for others to read.
 */
#include "docblock.h"

#include "blocksizeandpossettingdialog.h"
#include "docimageblock.h"
#include "doclayer.h"
#include "docpage.h"
#include "docpathblock.h"
#include "docsealblock.h"
#include "doctable.h"
#include "doctextblock.h"

#include <QAction>
#include <QCursor>
#include <QDebug>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QPen>

namespace {
const double kCorner = 15;
const double kInitialZ = 200;
// Far above the initial value, so a focused frame comes to the front of frames resting at 200.
const double kFocusedZ = 2000;
}

DocBlock::DocBlock(QGraphicsItem* parent, Qt::WindowFlags flags)
    : QGraphicsProxyWidget(parent, flags),
      sizePosAction(new QAction(QStringLiteral("大小和位置调整"))),
      deleteAction(new QAction(QStringLiteral("删除"))),
      foregroundAction(newLayerAction(QStringLiteral("前景层"), &DocBlock::moveToForeground)),
      bodyAction(newLayerAction(QStringLiteral("正文层"), &DocBlock::moveToBody)),
      backgroundAction(newLayerAction(QStringLiteral("背景层"), &DocBlock::moveToBackground)),
      menu(new QMenu),
      layerMenu(new QMenu(QStringLiteral("子菜单")))
{
    layerMenu->addActions({foregroundAction, bodyAction, backgroundAction});
    setVisible(true);
    setZValue(kInitialZ);
    // Added to the flags already set; assigning the two alone would clear those of the proxy
    // widget.
    setFlags(QGraphicsItem::flags() | ItemIsSelectable | ItemIsFocusable);
    setAcceptHoverEvents(true);
    connect(deleteAction, &QAction::triggered, this, &DocBlock::remove);
    connect(sizePosAction, &QAction::triggered, this, &DocBlock::sizeAndPositionDialog);
}

DocBlock::~DocBlock()
{
    // A frame deleted while listed must not stay behind in its layer.
    if (layer)
        layer->removeBlock(this);
    // The menus and actions are created without a parent, so nothing else deletes them.
    delete menu;
    delete layerMenu;
    delete sizePosAction;
    delete deleteAction;
    delete foregroundAction;
    delete bodyAction;
    delete backgroundAction;
}

// Checkable, because getMenu ticks the entry of the current layer. It runs while the members are
// still being initialised, so it must not rely on any of them.
QAction* DocBlock::newLayerAction(const QString& text, void (DocBlock::*slot)())
{
    QAction* action = new QAction(text);
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, slot);
    return action;
}

int DocBlock::type() const
{
    return Type;
}

void DocBlock::setLayer(DocLayer* layer)
{
    this->layer = layer;
}

DocLayer* DocBlock::getLayer() const
{
    return layer;
}

// A frame that is in no layer yet counts as body.
DocPage::Layer DocBlock::Layer() const
{
    return layer ? layer->getLayerType() : DocPage::Body;
}

DocPage* DocBlock::getPage() const
{
    return layer ? layer->getPage() : nullptr;
}

DocPassage* DocBlock::getPassage() const
{
    DocPage* page = getPage();
    return page ? page->getPassage() : nullptr;
}

void DocBlock::SetChange(int change)
{
    this->change = change;
}

int DocBlock::GetBlockChange() const
{
    return change;
}

void DocBlock::resize(double w, double h)
{
    QGraphicsProxyWidget::resize(w, h);
    // The requested size is kept, although Qt may hold the real one at the content's minimum.
    // Zones and painting read frameSize; resizeAtLeastMinimum raises the request beforehand for
    // callers who cannot be sure of theirs.
    frameSize = QSizeF(w, h);
    emit signal_resize(pos().x(), pos().y(), w, h);
}

void DocBlock::resize(QSizeF size)
{
    resize(size.width(), size.height());
}

void DocBlock::resizeAtLeastMinimum(double w, double h)
{
    const QSizeF minimum = effectiveSizeHint(Qt::MinimumSize);
    resize(qMax(w, minimum.width()), qMax(h, minimum.height()));
}

void DocBlock::sizeAndPositionDialog()
{
    // Nothing of this frame is touched after exec: it may have been deleted meanwhile.
    BlockSizeAndPosSettingDialog* dialog = BlockSizeAndPosSettingDialog::getInstance();
    dialog->init(this);
    dialog->exec();
}

void DocBlock::setZValue(double z)
{
    QGraphicsProxyWidget::setZValue(z);
    // Remembered as the height to return to when focus is lost. The focus handlers call the base
    // class instead, so that the temporary 2000 is not recorded here.
    restingZValue = z;
}

void DocBlock::setPos(double x, double y)
{
    QGraphicsProxyWidget::setPos(x, y);
}

// Takes the frame out of scene and layer but does not delete it. The signal comes last, so
// receivers get a frame that has already left the scene.
void DocBlock::remove()
{
    if (scene())
        scene()->removeItem(this);
    if (layer)
        layer->removeBlock(this);
    emit signals_blockRemoved(this);
}

void DocBlock::setWidget(QWidget* widget)
{
    QGraphicsProxyWidget::setWidget(widget);
    // The proxy takes the content's focus policy; a frame takes focus whatever it carries.
    setFlag(ItemIsFocusable);
}

void DocBlock::setWidget(DocTextBlock* textBlock)
{
    qDebug() << "set text block widget";
    if (!textBlock) {
        qDebug() << "text block is null";
        return;
    }
    textBlock->setBlock(this);
    this->textBlock = textBlock;
    // The cast picks the QWidget overload; without it the call would choose this same function
    // again and never end.
    setWidget(static_cast<QWidget*>(textBlock));
}

void DocBlock::setWidget(DocImageBlock* imageBlock)
{
    if (!imageBlock)
        return;
    imageBlock->setBlock(this);
    this->imageBlock = imageBlock;
    setWidget(static_cast<QWidget*>(imageBlock));
}

void DocBlock::setWidget(DocTable* table)
{
    if (!table)
        return;
    table->setBlock(this);
    this->table = table;
    setWidget(static_cast<QWidget*>(table));
}

void DocBlock::setWidget(DocPathBlock* pathBlock)
{
    if (!pathBlock)
        return;
    pathBlock->setBlock(this);
    this->pathBlock = pathBlock;
    setWidget(static_cast<QWidget*>(pathBlock));
}

void DocBlock::setWidget(DocSealBlock* SealBlock)
{
    if (!SealBlock)
        return;
    SealBlock->setBlock(this);
    sealBlock = SealBlock;
    setWidget(static_cast<QWidget*>(SealBlock));
}

bool DocBlock::isTextBlock() const
{
    return textBlock;
}

bool DocBlock::isImageBlock() const
{
    return imageBlock;
}

bool DocBlock::isPathBlock() const
{
    return pathBlock;
}

bool DocBlock::isSealBlock() const
{
    return sealBlock;
}

bool DocBlock::isTableBlock() const
{
    return table;
}

DocTextBlock* DocBlock::getTextBlock() const
{
    return textBlock;
}

DocImageBlock* DocBlock::getImageBlock() const
{
    return imageBlock;
}

DocPathBlock* DocBlock::getPathBlock() const
{
    return pathBlock;
}

DocSealBlock* DocBlock::getSealBlock() const
{
    return sealBlock;
}

DocTable* DocBlock::getTableBlock() const
{
    return table;
}

void DocBlock::setShowBoundaryBox(bool flag)
{
    showBoundaryBox = flag;
}

void DocBlock::setFocusMarksShown(bool shown)
{
    focusMarksShown = shown;
}

// True in the triangle at the bottom right corner where the distances to the right and bottom
// edges add up to less than 15. In a frame of 100 by 50 the point (95, 45) gives 5 + 5 and is
// inside, (90, 42) gives 10 + 8 and is not.
bool DocBlock::isInResizeArea(QPointF point) const
{
    const QSizeF current = size();
    return point.x() - current.width() + kCorner > current.height() - point.y();
}

int DocBlock::currentStatus(QPointF pos) const
{
    // Tested first because the corner overlaps the moving zones below, which would otherwise claim
    // it.
    if (isInResizeArea(pos))
        return Resizing;
    if (!hasTextArea())
        return QRectF(QPointF(0, 0), frameSize).contains(pos) ? Moving : None;
    // Content that handles the mouse itself leaves only the border for moving: strips 10 pixels
    // wide, 5 on either side of each edge. Images, paths and seals are movable over their whole
    // surface.
    const double w = frameSize.width();
    const double h = frameSize.height();
    const QRectF strips[] = {QRectF(-5, 0, 10, h), QRectF(w - 5, 0, 10, h), QRectF(0, -5, w, 10),
                             QRectF(0, h - 5, w, 10)};
    for (const QRectF& strip : strips) {
        if (strip.contains(pos))
            return Moving;
    }
    // Over the text, which the editor handles.
    return None;
}

bool DocBlock::hasTextArea() const
{
    return textBlock || table;
}

// Ticks the current layer, then answers the content's menu with the frame's entries added. A
// seal's menu is returned as it is, and content without a menu, such as a path, gets the frame's
// own empty one.
QMenu* DocBlock::getMenu()
{
    const DocPage::Layer current = Layer();
    foregroundAction->setChecked(current == DocPage::Foreground);
    bodyAction->setChecked(current == DocPage::Body);
    backgroundAction->setChecked(current == DocPage::Background);
    // A seal's menu is the frame's whole menu.
    if (sealBlock)
        return sealBlock->getMenu();
    QMenu* content = nullptr;
    if (textBlock)
        content = textBlock->getMenu();
    else if (table)
        content = table->getMenu();
    else if (imageBlock)
        content = imageBlock->getMenu();
    if (!content) {
        menu->clear();
        return menu;
    }
    // Images go without the size and position entry; text and tables get it.
    addFrameEntries(content, !imageBlock);
    return content;
}

void DocBlock::addFrameEntries(QMenu* content, bool withSizeEntry)
{
    content->addSeparator();
    if (withSizeEntry)
        content->addAction(sizePosAction);
    content->addMenu(layerMenu);
    content->addAction(deleteAction);
}

void DocBlock::moveToLayer(DocPage::Layer target)
{
    DocPage* page = getPage();
    // Choosing the current layer again does nothing, so the frame keeps its place there; without a
    // page there is nothing to move between.
    if (page && Layer() != target)
        page->changeBlockLayer(this, target);
}

void DocBlock::moveToForeground()
{
    moveToLayer(DocPage::Foreground);
}

void DocBlock::moveToBody()
{
    moveToLayer(DocPage::Body);
}

void DocBlock::moveToBackground()
{
    moveToLayer(DocPage::Background);
}

bool DocBlock::onEditablePage() const
{
    DocPage* page = getPage();
    return page && page->isEditedAble();
}

void DocBlock::focusInEvent(QFocusEvent* event)
{
    // Returning before the base class is called keeps the focus from reaching the content on a
    // page that cannot be edited.
    if (!onEditablePage())
        return;
    QGraphicsProxyWidget::focusInEvent(event);
    focused = true;
    QGraphicsProxyWidget::setZValue(kFocusedZ);
    update();
}

void DocBlock::focusOutEvent(QFocusEvent* event)
{
    if (!onEditablePage())
        return;
    QGraphicsProxyWidget::focusOutEvent(event);
    focused = false;
    QGraphicsProxyWidget::setZValue(restingZValue);
    update();
}

void DocBlock::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    // The proxy sets the content's cursor on hover: the frame's zones come after it.
    QGraphicsProxyWidget::hoverMoveEvent(event);
    // zone is where the pointer is now, status the zone of the last left release. A status of
    // resizing or moving keeps its cursor wherever the pointer goes, while the zone alone counts
    // only when the frame has focus.
    const int zone = currentStatus(event->pos());
    if (status == Resizing || (zone == Resizing && focused))
        setCursor(Qt::SizeFDiagCursor);
    else if (status == Moving || (zone == Moving && focused))
        setCursor(Qt::SizeAllCursor);
    else if (status == None && textBlock)
        setCursor(Qt::IBeamCursor);
}

void DocBlock::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (status == Resizing) {
        // Width and height are checked separately, and a value not above the minimum leaves the
        // old one: with a minimum of 50 by 20 and a frame of 80 by 40, the pointer at (60, 10)
        // gives 60 by 40. The position counts from the frame's top left corner, so it can serve
        // directly as the size.
        const QSizeF minimum = effectiveSizeHint(Qt::MinimumSize);
        QSizeF next = frameSize;
        if (event->pos().x() > minimum.width())
            next.setWidth(event->pos().x());
        if (event->pos().y() > minimum.height())
            next.setHeight(event->pos().y());
        resize(next);
        setCursor(Qt::SizeFDiagCursor);
    }
    QGraphicsProxyWidget::mouseMoveEvent(event);
}

void DocBlock::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsProxyWidget::mousePressEvent(event);
    // The frame keeps the press whatever its content does, so that the release that arms its zones reaches it.
    event->accept();
}

void DocBlock::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // The zone under a left release becomes the status and stays until the next one, so a release
    // in the corner starts resizing and a release elsewhere ends it. Other buttons leave it alone.
    if (event->button() == Qt::LeftButton)
        status = currentStatus(event->pos());
    QGraphicsProxyWidget::mouseReleaseEvent(event);
}

void DocBlock::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // Ends here without the base class, so the content does not receive the double click.
    event->accept();
}

void DocBlock::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QGraphicsProxyWidget::paint(painter, option, widget);
    if (focused && focusMarksShown && status != Moving)
        paintHandle(painter);
    if (showBoundaryBox) {
        painter->setPen(QPen(Qt::black));
        painter->setBrush(Qt::NoBrush);
        // One pixel less each way, as drawRect with a thin pen covers one more than the size it is
        // given; the right and bottom lines thus stay inside the frame.
        painter->drawRect(QRect(0, 0, int(frameSize.width()) - 1, int(frameSize.height()) - 1));
    }
}

void DocBlock::paintHandle(QPainter* painter) const
{
    const int w = int(frameSize.width());
    const int h = int(frameSize.height());
    painter->setPen(QPen(Qt::black));
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Three parallel diagonals across the bottom right corner; in a frame of 100 by 50 the longest
    // runs from (85, 49) to (99, 35).
    for (int step : {15, 10, 5})
        painter->drawLine(QPoint(w - step, h - 1), QPoint(w - 1, h - step));
    // Switched off again because paint may draw the boundary box next with the same painter.
    painter->setRenderHint(QPainter::Antialiasing, false);
}

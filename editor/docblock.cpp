#include "docblock.h"

#include "doclayer.h"
#include "docpage.h"

#include <QAction>
#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QPen>

namespace {
const double kCorner = 15;
const double kInitialZ = 200;
const double kFocusedZ = 2000;
}

DocBlock::DocBlock(QGraphicsItem* parent, Qt::WindowFlags flags)
    : QGraphicsProxyWidget(parent, flags),
      deleteAction(new QAction(QStringLiteral("删除"))),
      foregroundAction(newLayerAction(QStringLiteral("前景层"), &DocBlock::moveToForeground)),
      bodyAction(newLayerAction(QStringLiteral("正文层"), &DocBlock::moveToBody)),
      backgroundAction(newLayerAction(QStringLiteral("背景层"), &DocBlock::moveToBackground)),
      menu(new QMenu)
{
    setVisible(true);
    setZValue(kInitialZ);
    setFlags(QGraphicsItem::flags() | ItemIsSelectable | ItemIsFocusable);
    setAcceptHoverEvents(true);
    connect(deleteAction, &QAction::triggered, this, &DocBlock::remove);
}

DocBlock::~DocBlock()
{
    // A frame deleted while listed must not stay behind in its layer.
    if (layer)
        layer->removeBlock(this);
    delete menu;
    delete deleteAction;
    delete foregroundAction;
    delete bodyAction;
    delete backgroundAction;
}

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
    frameSize = QSizeF(w, h);
    emit signal_resize(pos().x(), pos().y(), w, h);
}

void DocBlock::resize(QSizeF size)
{
    resize(size.width(), size.height());
}

void DocBlock::setZValue(double z)
{
    QGraphicsProxyWidget::setZValue(z);
    restingZValue = z;
}

void DocBlock::setPos(double x, double y)
{
    QGraphicsProxyWidget::setPos(x, y);
}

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

void DocBlock::setShowBoundaryBox(bool flag)
{
    showBoundaryBox = flag;
}

bool DocBlock::isInResizeArea(QPointF point) const
{
    const QSizeF current = size();
    return point.x() - current.width() + kCorner > current.height() - point.y();
}

int DocBlock::currentStatus(QPointF pos) const
{
    if (isInResizeArea(pos))
        return Resizing;
    if (QRectF(QPointF(0, 0), frameSize).contains(pos))
        return Moving;
    return None;
}

QMenu* DocBlock::getMenu()
{
    menu->clear();
    return menu;
}

void DocBlock::moveToLayer(DocPage::Layer target)
{
    DocPage* page = getPage();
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
    const int zone = currentStatus(event->pos());
    if (status == Resizing || (zone == Resizing && focused))
        setCursor(Qt::SizeFDiagCursor);
    else if (status == Moving || (zone == Moving && focused))
        setCursor(Qt::SizeAllCursor);
}

void DocBlock::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (status == Resizing) {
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
    if (event->button() == Qt::LeftButton)
        status = currentStatus(event->pos());
    QGraphicsProxyWidget::mouseReleaseEvent(event);
}

void DocBlock::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
}

void DocBlock::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QGraphicsProxyWidget::paint(painter, option, widget);
    if (focused && status != Moving)
        paintHandle(painter);
    if (showBoundaryBox) {
        painter->setPen(QPen(Qt::black));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRect(0, 0, int(frameSize.width()) - 1, int(frameSize.height()) - 1));
    }
}

void DocBlock::paintHandle(QPainter* painter) const
{
    const int w = int(frameSize.width());
    const int h = int(frameSize.height());
    painter->setPen(QPen(Qt::black));
    painter->setRenderHint(QPainter::Antialiasing, true);
    for (int step : {15, 10, 5})
        painter->drawLine(QPoint(w - step, h - 1), QPoint(w - 1, h - step));
    painter->setRenderHint(QPainter::Antialiasing, false);
}

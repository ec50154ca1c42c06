/*
 * Paints a clickable picture whose look follows from the enabled, hovered and pressed states. The
 * mouse handlers change the flags and ask for a repaint, and paintEvent picks picture and colours
 * from them. A click is reported on release, not on press.
 */
#include "rdtoolbaritem.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>

RdToolBarItem::RdToolBarItem(QWidget* parent)
    : QWidget(parent)
    , m_bgColor(Qt::white)
    , m_hoverBgColor(241, 249, 246)
    , m_borderColor(Qt::transparent)
    , m_hoverBorderColor(162, 219, 188)
{
}

void RdToolBarItem::setNormalImage(const QString& path)
{
    // A failed load leaves a null pixmap of size 0, so only the background is drawn. The setters
    // do not ask for a repaint.
    m_normalImage.load(path);
}

void RdToolBarItem::setPressImage(const QString& path)
{
    m_pressImage.load(path);
}

void RdToolBarItem::setDisableImage(const QString& path)
{
    m_disableImage.load(path);
}

void RdToolBarItem::setImages(const QString& path, const QString& disabledPath)
{
    setNormalImage(path);
    setPressImage(path);
    setDisableImage(disabledPath);
}

void RdToolBarItem::setStatusTips(const QString& tips)
{
    m_statusTips = tips;
}

void RdToolBarItem::mousePressEvent(QMouseEvent*)
{
    // Cleared so that the button returns to its normal look after the release, until the pointer
    // enters again.
    m_hovered = false;
    m_pressed = true;
    update();
}

void RdToolBarItem::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    // Releasing outside the button cancels the click.
    if (rect().contains(event->localPos().toPoint()))
        emit sigClicked();
    update();
}

// Disabled buttons still get enter and leave events, unlike mouse presses.
void RdToolBarItem::enterEvent(QEvent*)
{
    if (!isEnabled())
        return;
    m_hovered = true;
    update();
    emit sigHovered(m_statusTips);
}

void RdToolBarItem::leaveEvent(QEvent*)
{
    if (!isEnabled())
        return;
    m_hovered = false;
    update();
    emit sigLeaved();
}

void RdToolBarItem::paintEvent(QPaintEvent*)
{
    QColor border = m_borderColor;
    QColor background = m_bgColor;
    const QPixmap* image = &m_normalImage;
    // Disabled wins over both flags and keeps the normal colours.
    if (!isEnabled()) {
        image = &m_disableImage;
    } else if (m_hovered || m_pressed) {
        border = m_hoverBorderColor;
        background = m_hoverBgColor;
        image = &m_pressImage;
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, 1));
    painter.setBrush(background);
    painter.drawRect(rect());
    // Centred at its own size, without scaling: a picture 24 wide in a button 30 wide starts at 15
    // - 12 = 3.
    painter.drawPixmap(width() / 2 - image->width() / 2, height() / 2 - image->height() / 2, *image);
}

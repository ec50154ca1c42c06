/*
 * Paints a banner from its colour, icon and text members, back to front: gradient, line, icon,
 * text.
 */
#include "tipswidget.h"

#include <QBrush>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QRect>

TipsWidget::TipsWidget(QWidget* parent)
    : QWidget(parent)
{
}

void TipsWidget::paintEvent(QPaintEvent* event)
{
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a pen the rectangle gets no outline.
    painter.setPen(Qt::NoPen);

    QLinearGradient gradient(w / 2, 0, w / 2, h);
    gradient.setColorAt(0, topColor);
    gradient.setColorAt(1, bottomColor);
    painter.setBrush(QBrush(gradient));
    painter.drawRect(0, 0, w, h);

    painter.setPen(QPen(lineColor));
    painter.drawLine(0, h, w, h);

    // Centres the icon vertically: a 22 pixel icon in a height of 40 starts at y 9.
    painter.drawPixmap(10, h / 2 - icon.height() / 2, icon);

    QFont font;
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(QPen(Qt::black));
    // Both corner points belong to the rectangle, so 10 pixels stay free on the right.
    painter.drawText(QRect(QPoint(40, 0), QPoint(w - 11, h - 1)), Qt::AlignLeft | Qt::AlignVCenter, text);

    QWidget::paintEvent(event);
}

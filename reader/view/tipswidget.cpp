/*
 * Paints a gradient band, then an icon centred vertically at the left and a text beside it, from
 * public fields read at each paint.
 */
#include "tipswidget.h"

#include "rdutility.h"

#include <QFont>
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
    RdUtility::getInstance()->paintGradientBand(painter, size(), topColor, bottomColor, lineColor);

    painter.drawPixmap(10, h / 2 - icon.height() / 2, icon);

    QFont font;
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(QPen(Qt::black));
    // Starting at 40 leaves room for the icon; the corners are inclusive, so ten pixels stay free
    // at the right.
    painter.drawText(QRect(QPoint(40, 0), QPoint(w - 11, h - 1)), Qt::AlignLeft | Qt::AlignVCenter, text);

    QWidget::paintEvent(event);
}

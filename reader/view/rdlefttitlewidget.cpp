/*
 * Places the label and the button by hand at each resize and paints the white ground and line
 * beneath them. A click only flips a flag and emits sigCollected; hiding the two children is left
 * to the owner, through setItemVisible.
 */
#include "rdlefttitlewidget.h"

#include "rdutility.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {
const int kMargin = 20;
const QColor kLineColor(180, 180, 180);
}

RdLeftTitleWidget::RdLeftTitleWidget(QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_button(new QPushButton(this))
{
    m_title->setStyleSheet(QStringLiteral("color:rgb(100, 100, 100);"));
    m_title->setFont(RdUtility::getInstance()->getFont(14, false));
    m_button->setStyleSheet(QStringLiteral(
        "QPushButton { border-image: url(:/icons/source/icons/btn_ret_normal.png); }"
        "QPushButton:hover { border-image: url(:/icons/source/icons/btn_ret_press.png); }"
        "QPushButton:pressed { border-image: url(:/icons/source/icons/btn_ret_press.png); }"));
    connect(m_button, &QPushButton::clicked, this, &RdLeftTitleWidget::onClicked);
}

void RdLeftTitleWidget::setTitle(const QString& title)
{
    m_title->setText(title);
}

void RdLeftTitleWidget::setItemVisible(bool visible)
{
    m_title->setVisible(visible);
    m_button->setVisible(visible);
}

void RdLeftTitleWidget::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(rect());
    painter.setPen(kLineColor);
    painter.drawLine(kMargin, h, w - kMargin, h);
}

void RdLeftTitleWidget::resizeEvent(QResizeEvent*)
{
    // Built from two corner points that both belong to the rectangle: x runs from 20 to 119, a
    // width of 100.
    m_title->setGeometry(QRect(QPoint(kMargin, 2), QPoint(119, height() - 1)));
    // Leaves 10 pixels to the right of the button and centres it: in a row of 202 by 40 it starts
    // at 181, 10.
    m_button->setGeometry(width() - 21, height() / 2 - 10, 11, 20);
}

void RdLeftTitleWidget::onClicked()
{
    // The value alternates with the clicks, true first, and is not reset when the panel opens
    // again.
    m_toggled = !m_toggled;
    emit sigCollected(m_toggled);
}

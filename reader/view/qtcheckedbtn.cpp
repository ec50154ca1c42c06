/*
 * Keeps a checked state, flips or sets it on a press, and paints background, centred icon and
 * border lines to match. The setters that change the look store a value and call update(), so
 * several calls in a row end in one repaint. Only a mouse press emits sigChecked; setChecked
 * changes the state silently.
 */
#include "qtcheckedbtn.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor kLineColor(217, 217, 217);
}

QtCheckedBtn::QtCheckedBtn(QWidget* parent)
    : QWidget(parent)
{
}

void QtCheckedBtn::setBtnType(CheckBtnType type)
{
    m_type = type;
}

void QtCheckedBtn::setIcon(const QImage& icon)
{
    m_icon = icon;
    update();
}

void QtCheckedBtn::setCheckIcon(const QImage& icon)
{
    m_checkIcon = icon;
    update();
}

void QtCheckedBtn::setNormalBgColor(const QColor& color)
{
    m_normalBgColor = color;
    update();
}

void QtCheckedBtn::setCheckedBgColor(const QColor& color)
{
    m_checkedBgColor = color;
    update();
}

void QtCheckedBtn::setBgColor(const QColor& color)
{
    setNormalBgColor(color);
    setCheckedBgColor(color);
}

void QtCheckedBtn::setChecked(bool checked)
{
    m_checked = checked;
    update();
}

bool QtCheckedBtn::isChecked() const
{
    return m_checked;
}

void QtCheckedBtn::setText(const QString& text)
{
    m_text = text;
    update();
}

QString QtCheckedBtn::text() const
{
    return m_text;
}

void QtCheckedBtn::mousePressEvent(QMouseEvent*)
{
    // The new state is stored before the signal goes out, so a slot that calls isChecked() reads
    // it and one that calls setChecked() can still overrule it.
    if (m_type != CheckOnly) {
        m_checked = !m_checked;
        emit sigChecked(m_checked);
    } else if (!m_checked) {
        m_checked = true;
        emit sigChecked(true);
    }
    update();
}

// The press was handled here; its release does not travel on to the document tab.
void QtCheckedBtn::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void QtCheckedBtn::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_checked ? m_checkedBgColor : m_normalBgColor);
    painter.drawRect(rect());

    const QImage& icon = m_checked ? m_checkIcon : m_icon;
    // Whole-number halves centre the icon: 35 pixels of width and a 20 pixel icon give x = 17 - 10
    // = 7.
    painter.drawImage(w / 2 - icon.width() / 2, h / 2 - icon.height() / 2, icon);

    painter.setPen(kLineColor);
    painter.drawLine(0, 0, w, 0);
    painter.drawLine(0, h, w, h);
    if (!m_checked)
        painter.drawLine(w, 0, w, h);
}

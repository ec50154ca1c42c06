/*
 * Sends both pointer events through one setter, which stores the flag before emitting, so a
 * receiver that asks getEnterStatus reads the new state.
 */
#include "rddragwidget.h"

RdDragWidget::RdDragWidget(QWidget* parent)
    : QWidget(parent)
{
}

bool RdDragWidget::getEnterStatus() const
{
    return m_enterStatus;
}

void RdDragWidget::enterEvent(QEvent*)
{
    setEnterStatus(true);
}

void RdDragWidget::leaveEvent(QEvent*)
{
    setEnterStatus(false);
}

void RdDragWidget::setEnterStatus(bool enter)
{
    m_enterStatus = enter;
    setCursor(enter ? Qt::SplitHCursor : Qt::ArrowCursor);
    emit sigStatusChange(enter);
}

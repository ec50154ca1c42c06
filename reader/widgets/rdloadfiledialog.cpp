/*
 * Shows progress that the caller pushes in through setValue; the dialog itself neither loads
 * anything nor closes when 100 is reached.
 */
#include "rdloadfiledialog.h"

#include <QLabel>
#include <QProgressBar>

namespace {
const int kBarWidth = 200;
const int kBarHeight = 20;
const int kLabelHeight = 30;
}

RdLoadFileDialog::RdLoadFileDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowCloseButtonHint)
    , m_progressBar(new QProgressBar(this))
    , m_label(new QLabel(tr("File is loading"), this))
{
    m_progressBar->setRange(0, 100);
}

void RdLoadFileDialog::setValue(int value)
{
    // QProgressBar ignores a value outside its range and keeps showing the last one.
    m_progressBar->setValue(value);
}

void RdLoadFileDialog::resizeEvent(QResizeEvent*)
{
    // In a window of 300 by 100 the bar starts at (50, 40) and the label above it at (50, 10).
    m_progressBar->setGeometry(width() / 2 - kBarWidth / 2, height() / 2 - kBarHeight / 2, kBarWidth, kBarHeight);
    m_label->setGeometry(m_progressBar->x(), m_progressBar->y() - kLabelHeight, kBarWidth, kLabelHeight);
}

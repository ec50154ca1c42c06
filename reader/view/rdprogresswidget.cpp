/*
 * Draws a translucent veil with a centred panel and lays a progress bar, a title and a percentage
 * over it. Progress enters through setProgress, which shows the widget, clamps the value and hands
 * it to setValue to update bar and label together. The panel is painted while the children are
 * positioned on resize; both work from the widget's centre, so their constants must be changed
 * together.
 */
#include "rdprogresswidget.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QRect>
#include <QTimer>

namespace {
const int kBarWidth = 460;
const int kBarHeight = 10;
const int kPanelWidth = 690;
const int kPanelHeight = 80;
const int kHideDelayMs = 300;
const QString kLabelStyle = QStringLiteral("color:rgb(100, 100, 100)");
}

RdProgressWidget::RdProgressWidget(QWidget* parent)
    : QWidget(parent)
{
    // Pages show while the rest load: scrolling and clicks reach them through the veil.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    initUi();
}

void RdProgressWidget::initUi()
{
    m_progressBar = new QProgressBar(this);
    m_progressBar->setRange(0, 100);
    m_progressBar->setStyleSheet(QStringLiteral(
        "QProgressBar {border: 1px solid gray;border-radius: 5px;}"
        "QProgressBar::chunk {background:rgb(6, 176, 37);width: 20px;}"));
    m_progressBar->setTextVisible(false);

    QFont font;
    font.setPixelSize(16);

    m_titleLabel = new QLabel(tr("File is loading"), this);
    m_titleLabel->setFont(font);
    m_titleLabel->setStyleSheet(kLabelStyle);

    m_percentLabel = new QLabel(this);
    m_percentLabel->setFont(font);
    m_percentLabel->setStyleSheet(kLabelStyle);
    m_percentLabel->setAlignment(Qt::AlignCenter);
}

void RdProgressWidget::setValue(int value)
{
    m_value = value;
    m_progressBar->setValue(value);
    m_percentLabel->setText(QStringLiteral("%1%").arg(value));
}

void RdProgressWidget::setProgress(double value)
{
    if (!isVisible())
        show();
    // Clamped first: a value outside int would make the conversion undefined.
    setValue(int(qBound(0.0, value, 100.0)));
    // The conversion above truncates, so 99.6 still reads 99% and the overlay stays up. The short
    // delay lets the full bar be seen before it goes.
    if (value == 100.0)
        QTimer::singleShot(kHideDelayMs, this, &QWidget::hide);
}

void RdProgressWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    painter.setBrush(QBrush(Qt::black));
    painter.setOpacity(0.2);
    painter.drawRect(0, 0, width(), height());

    // Opacity stays set on the painter, so without this the panel would be as faint as the veil.
    painter.setOpacity(1.0);
    painter.setBrush(QBrush(QColor(231, 231, 231)));
    const QRect panel((width() - kPanelWidth) / 2, (height() - kPanelHeight) / 2, kPanelWidth, kPanelHeight);
    painter.drawRoundedRect(panel, 8, 8);

    QWidget::paintEvent(event);
}

void RdProgressWidget::resizeEvent(QResizeEvent* event)
{
    // In a 1000 x 600 widget the bar lies at (270, 305), ten pixels below centre, inside a panel
    // spanning 155 to 845 across and 260 to 340 down. The percentage starts at the bar's right
    // end, x 730, and the title's box ends at its top edge.
    const QRect bar(width() / 2 - kBarWidth / 2, height() / 2 - kBarHeight / 2 + 10, kBarWidth, kBarHeight);
    m_progressBar->setGeometry(bar);
    m_percentLabel->setGeometry(bar.x() + bar.width(), bar.y() - 5, 60, 20);
    m_titleLabel->setGeometry(bar.x(), bar.y() - 30, bar.width(), 30);
    QWidget::resizeEvent(event);
}

/*
 * Shows one page picture fitted into a box and reports the press that selects it. The picture is
 * scaled once, in setImage, and painting only centres the result, so the widget needs its final
 * size before an image is set.
 */
#include "rdthumbnailitem.h"

#include <QColor>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace {
const QColor kBoxColor(231, 231, 231);
const QColor kCheckedFrame(59, 183, 119);
const QColor kFrame(200, 200, 200);
const int kFrameWidth = 5;
}

RdThumbnailItem::RdThumbnailItem(QWidget* parent)
    : QWidget(parent)
{
}

void RdThumbnailItem::setImage(const QImage& image)
{
    m_image = adjustImage(image);
    update();
}

QImage RdThumbnailItem::adjustImage(const QImage& image) const
{
    if (image.isNull())
        return QImage();
    // The smaller ratio keeps the whole page inside: a 600 x 800 image in a 160 x 104 item scales
    // by 0.13 to 78 x 104.
    const double scale = qMin(double(width()) / image.width(), double(height()) / image.height());
    const int w = int(std::round(image.width() * scale));
    const int h = int(std::round(image.height() * scale));
    return image.scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void RdThumbnailItem::setChecked(bool checked)
{
    m_checked = checked;
    update();
}

bool RdThumbnailItem::isChecked() const
{
    return m_checked;
}

void RdThumbnailItem::setID(int id)
{
    m_id = id;
}

int RdThumbnailItem::id() const
{
    return m_id;
}

void RdThumbnailItem::mousePressEvent(QMouseEvent*)
{
    // Pressing an item that is already checked emits nothing, so the selection is announced once.
    if (!m_checked) {
        m_checked = true;
        emit sigClicked();
    }
    update();
}

void RdThumbnailItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBoxColor);
    painter.drawRect(rect());

    painter.setBrush(Qt::NoBrush);
    painter.drawImage(width() / 2 - m_image.width() / 2, height() / 2 - m_image.height() / 2, m_image);

    // Drawn last to lie over the picture; the pen is centred on the widget's edge, so about half
    // its width shows.
    painter.setPen(QPen(m_checked ? kCheckedFrame : kFrame, kFrameWidth));
    painter.drawRect(rect());
}

/*
 * Turns a press, moves and a release into the two ends of one line. A press arms the gesture, the
 * first move makes the line visible, and the release reports the ends and resets the state. The
 * image only provides the bounding rectangle; paint draws the line directly.
 */
#include "tempcanvas.h"

#include <QImage>
#include <QPainter>

TempCanvas::TempCanvas(QGraphicsItem* parent)
    : QGraphicsObject(parent)
{
}

TempCanvas::~TempCanvas()
{
    releaseImage();
}

void TempCanvas::releaseImage()
{
    // The painter is ended and deleted before its image, because a QPainter must not outlive the
    // device it paints on.
    if (imagePainter)
        imagePainter->end();
    delete imagePainter;
    imagePainter = nullptr;
    delete image;
    image = nullptr;
}

void TempCanvas::resizeImage(int width, int height)
{
    // Must come before the image changes, since boundingRect is taken from it.
    prepareGeometryChange();
    releaseImage();
    image = new QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::transparent);
    imagePainter = new QPainter(image);
    imagePainter->setRenderHint(QPainter::Antialiasing);
}

void TempCanvas::doPressEvent(const QPointF& point)
{
    startPoint = point;
    isPressed = true;
}

void TempCanvas::doMoveEvent(const QPointF& point)
{
    if (!isPressed)
        return;
    isDrawing = true;
    endPos = point;
    update();
}

void TempCanvas::doReleaseEvent(const QPointF& point)
{
    if (!isPressed)
        return;
    endPos = point;
    // Sent before the reset below, because the signal passes references to these members.
    emit sigCreatePath(startPoint, endPos);
    startPoint = QPointF();
    endPos = QPointF();
    isPressed = false;
    isDrawing = false;
    update();
}

void TempCanvas::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    if (isDrawing)
        painter->drawLine(startPoint, endPos);
}

QRectF TempCanvas::boundingRect() const
{
    return image ? QRectF(0, 0, image->width(), image->height()) : QRectF();
}

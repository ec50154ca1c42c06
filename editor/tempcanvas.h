#ifndef TEMPCANVAS_H
#define TEMPCANVAS_H

#include <QGraphicsObject>
#include <QPointF>

class QImage;
class QPainter;

// The rubber band of a straight line drawn on a page: the page forwards press, move and release in
// scene pixels; the line shows while the button is held and its two ends leave through sigCreatePath.
class TempCanvas : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit TempCanvas(QGraphicsItem* parent = nullptr);
    ~TempCanvas() override;

    // A new transparent backing image of that size; it sets the canvas's extent.
    void resizeImage(int width, int height);
    void doPressEvent(const QPointF& point);
    void doMoveEvent(const QPointF& point);
    void doReleaseEvent(const QPointF& point);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QRectF boundingRect() const override;

signals:
    void sigCreatePath(const QPointF& startPoint, const QPointF& endPos);

private:
    void releaseImage();

    QImage* image = nullptr;          // owned
    QPainter* imagePainter = nullptr; // owned, open on image
    QPointF startPoint;
    QPointF endPos;
    bool isPressed = false;
    bool isDrawing = false;
};

#endif

/*
 * Renders a graphics scene holding one path item into a white image and measures which pixels were
 * inked. The scene is drawn at one pixel per unit, so item positions can be compared with pixel
 * bounds directly.
 */
#include "linevectoritem.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QtTest>

namespace {
// The bounds of the pixels that are not white.
QRect inkedBounds(const QImage& image)
{
    // Starts as a null rectangle; the first inked pixel replaces it, and an image without ink
    // returns it still empty.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}
}

class TestLineVectorItem : public QObject
{
    Q_OBJECT
private slots:
    void drawsPathFromItsOrigin();
    void emptyPathDrawsNothing();

private:
    QImage render(QGraphicsScene& scene);
};

QImage TestLineVectorItem::render(QGraphicsScene& scene)
{
    QImage image(200, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter, QRectF(0, 0, 200, 120), QRectF(0, 0, 200, 120));
    painter.end();
    return image;
}

void TestLineVectorItem::drawsPathFromItsOrigin()
{
    QGraphicsScene scene(0, 0, 200, 120);
    auto* item = new LineVectorItem(nullptr, Qt::Window);
    scene.addItem(item);
    // The path spans 50 by 30 units. Drawn from its own origin at item position 10, 10 it must run
    // to 60, 40, whatever its absolute start of 100, 50.
    QPainterPath path(QPointF(100, 50));
    path.lineTo(150, 80);
    item->setPath(path);
    item->setPos(10, 10);
    item->resize(60, 40);
    // The window flag given to the constructor must not turn the item into a window.
    QVERIFY(!item->isWindow());

    const QRect inked = inkedBounds(render(scene));
    QVERIFY(!inked.isEmpty());
    // Antialiasing may touch one pixel beyond each end.
    QVERIFY2(qAbs(inked.left() - 10) <= 1 && qAbs(inked.top() - 10) <= 1, qPrintable(QString::number(inked.left())));
    QVERIFY2(qAbs(inked.right() - 60) <= 1 && qAbs(inked.bottom() - 40) <= 1,
             qPrintable(QString("%1, %2").arg(inked.right()).arg(inked.bottom())));
}

void TestLineVectorItem::emptyPathDrawsNothing()
{
    QGraphicsScene scene(0, 0, 200, 120);
    auto* item = new LineVectorItem;
    scene.addItem(item);
    item->setPos(10, 10);
    item->resize(60, 40);
    QVERIFY(inkedBounds(render(scene)).isEmpty());
}

QTEST_MAIN(TestLineVectorItem)
#include "tst_linevectoritem.moc"

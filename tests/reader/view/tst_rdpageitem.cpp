/*
 * Tests the image, page, root and seal items of the view inside plain graphics scenes, without a
 * view widget. Pixel tests draw a scene into an image with renderScene(), and interaction tests
 * send synthetic mouse events to the scene, which routes them to the items under the pointer.
 * Signal spies and the page's child items then show what a click did. Items added to a scene
 * belong to it and are created with new, while pages used without a scene live on the stack and
 * destroy their child seals with them.
 */
#include "rdimageitem.h"
#include "rdpageitem.h"
#include "rdrootitem.h"
#include "rdsealitem.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Lets QtTest keep the button in a QVariant, which the button column of stampRelease_data() relies
// on.
Q_DECLARE_METATYPE(Qt::MouseButton)

namespace {
// Differs from the white of a page and the grey of the root item, so a pixel of this colour was
// painted by no item.
const QColor kBackdrop(10, 20, 30);

QImage solidImage(int w, int h, const QColor& color)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

QImage renderScene(QGraphicsScene& scene, const QRectF& source)
{
    // The image has the size of the source area, so scene units map one to one to pixels. The
    // callers' areas start at (0, 0), which lets them use scene coordinates directly as pixel
    // coordinates.
    QImage out(source.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    out.fill(kBackdrop);
    QPainter painter(&out);
    scene.render(&painter, QRectF(out.rect()), source, Qt::IgnoreAspectRatio);
    return out;
}

void sendMouse(QGraphicsScene& scene, QEvent::Type type, const QPointF& scenePos,
               Qt::MouseButton button = Qt::NoButton)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(scenePos);
    event.setScreenPos(scenePos.toPoint());
    event.setButton(button);
    // Only a press reports its button as held down; at a release it is already up. A move carries
    // no buttons either, and the scene turns such a move into hover events for the items below
    // when no item has grabbed the mouse.
    event.setButtons(type == QEvent::GraphicsSceneMousePress ? Qt::MouseButtons(button) : Qt::NoButton);
    event.setAccepted(false);
    QCoreApplication::sendEvent(&scene, &event);
}

// The press has to come first: the scene sends a release to the item that grabbed the mouse on the
// press, so a release alone would reach no item.
void click(QGraphicsScene& scene, const QPointF& scenePos, Qt::MouseButton button)
{
    sendMouse(scene, QEvent::GraphicsSceneMousePress, scenePos, button);
    sendMouse(scene, QEvent::GraphicsSceneMouseRelease, scenePos, button);
}
}

class TestRdPageItem : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void setImage_data();
    void setImage();
    void setBoundingRectSignalsOnlyChanges();
    void pageRendersWhite();
    void rootItemPaint_data();
    void rootItemPaint();
    void sealHoverAndCheckedPixels();
    void stampRelease_data();
    void stampRelease();
    void releaseOutsideStampingDoesNothing();
    void stampingCursor();
    void checkedSealIsExclusive();
    void uncheckAllForgetsCheckedSeal();
    void sealClickReachesPage();
    void removeLastSeal();

private:
    QString writeSealPicture(int side);

    // Holds the seal pictures and is deleted together with the test object.
    QTemporaryDir m_dir;
};

void TestRdPageItem::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// Creates each picture once per side length and then reuses the file, so tests and data rows
// asking for the same size share it.
QString TestRdPageItem::writeSealPicture(int side)
{
    const QString path = m_dir.filePath(QStringLiteral("seal%1.png").arg(side));
    if (!QFileInfo::exists(path))
        solidImage(side, side, Qt::red).save(path);
    return path;
}

void TestRdPageItem::setImage_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QSize>("size");
    QTest::newRow("null image") << QImage() << QSize(0, 0);
    QTest::newRow("30 x 20") << solidImage(30, 20, Qt::blue) << QSize(30, 20);
}

// An item without a picture reports a width of -1, while a null image gives 0 x 0. Setting a
// picture also sets the bounding rectangle, but without emitting sigBoundingRectChange.
void TestRdPageItem::setImage()
{
    QFETCH(QImage, image);
    QFETCH(QSize, size);
    RdImageItem item;
    QCOMPARE(item.width(), -1);
    QSignalSpy changed(&item, &RdImageItem::sigBoundingRectChange);
    item.setImage(image);
    QCOMPARE(QSize(item.width(), item.height()), size);
    QCOMPARE(item.boundingRect(), QRectF(QPointF(0, 0), QSizeF(size)));
    QCOMPARE(changed.count(), 0);
}

// Setting the rectangle it already has is silent; a different one signals once. The rectangle can
// grow apart from the picture: at 80 x 60 the item's width() still gives the picture's 40.
void TestRdPageItem::setBoundingRectSignalsOnlyChanges()
{
    RdImageItem item;
    item.setImage(solidImage(40, 30, Qt::blue));
    QSignalSpy changed(&item, &RdImageItem::sigBoundingRectChange);
    item.setBoundingRect(QRectF(0, 0, 40, 30));
    QCOMPARE(changed.count(), 0);
    item.setBoundingRect(QRectF(0, 0, 80, 60));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(item.boundingRect(), QRectF(0, 0, 80, 60));
    QCOMPARE(item.width(), 40);
}

void TestRdPageItem::pageRendersWhite()
{
    QImage picture = solidImage(200, 300, Qt::transparent);
    // The temporary painter ends with this statement, so the drawing is finished before the
    // picture is given to the page.
    QPainter(&picture).fillRect(50, 50, 20, 20, Qt::red);
    QGraphicsScene scene;
    auto* page = new RdPageItem;
    page->setImage(picture);
    scene.addItem(page);
    page->setPos(10, 10);

    // The page at (10, 10) covers 10 to 209 across and 10 to 309 down. Its red square, at 50 to 69
    // in the picture, therefore lies at 60 to 79 in the scene, and the transparent rest must
    // appear white, not as backdrop.
    const QImage out = renderScene(scene, QRectF(0, 0, 220, 320));
    QCOMPARE(out.pixelColor(5, 5), kBackdrop);
    QCOMPARE(out.pixelColor(11, 11), QColor(Qt::white));
    QCOMPARE(out.pixelColor(200, 300), QColor(Qt::white));
    QCOMPARE(out.pixelColor(65, 65), QColor(Qt::red));
}

void TestRdPageItem::rootItemPaint_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QColor>("color");
    QTest::newRow("never set") << QRectF() << kBackdrop;
    QTest::newRow("set") << QRectF(0, 0, 50, 50) << QColor(231, 231, 231);
}

void TestRdPageItem::rootItemPaint()
{
    QFETCH(QRectF, rect);
    QFETCH(QColor, color);
    QGraphicsScene scene;
    auto* root = new RdRootItem;
    // A null rectangle stands for a root item whose rectangle was never set; such an item must
    // paint nothing and leave the backdrop visible.
    if (!rect.isNull())
        root->setBoundingRect(rect);
    scene.addItem(root);
    QCOMPARE(renderScene(scene, QRectF(0, 0, 50, 50)).pixelColor(25, 25), color);
}

void TestRdPageItem::sealHoverAndCheckedPixels()
{
    QGraphicsScene scene;
    auto* page = new RdPageItem;
    page->setImage(solidImage(300, 300, Qt::white));
    scene.addItem(page);
    RdSealItem* seal = page->addSealItem(solidImage(40, 40, Qt::blue), QPointF(100, 100), 0);
    const QRectF area(0, 0, 300, 300);
    const QImage plain = renderScene(scene, area);
    // A blue picture at opacity 0.78 over the white page.
    const QColor centre = plain.pixelColor(120, 120);
    // With opacity 0.78 over white, red becomes 255 x 0.22, about 56, while blue stays at 255. The
    // margin of 2 absorbs rounding.
    QVERIFY(qAbs(centre.red() - 56) <= 2 && centre.blue() == 255);
    QCOMPARE(plain.pixelColor(100, 120), plain.pixelColor(120, 120));

    page->setSealChecked(0, true);
    const QImage checked = renderScene(scene, area);
    // Column 100 is the seal's left edge, which had the same colour as its centre before and now
    // has to show a dark border. The centre gains more than 20 in red, meaning that more of the
    // white page shines through.
    QVERIFY(checked.pixelColor(100, 120).lightness() < 80);
    QVERIFY(checked.pixelColor(120, 120).red() > centre.red() + 20);

    page->setSealChecked(0, false);
    QCOMPARE(renderScene(scene, area), plain);

    sendMouse(scene, QEvent::GraphicsSceneMouseMove, QPointF(120, 120));
    QVERIFY(seal->isHighlighted());
    // Hovering must look exactly like being checked, and leaving the seal must restore the plain
    // picture, so whole images are compared.
    QCOMPARE(renderScene(scene, area), checked);
    sendMouse(scene, QEvent::GraphicsSceneMouseMove, QPointF(250, 250));
    QVERIFY(!seal->isHighlighted());
    QCOMPARE(renderScene(scene, area), plain);
}

// The numbers are the seals on the page, the finish signals and the cancel signals expected after
// one click in stamping mode.
void TestRdPageItem::stampRelease_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("seals");
    QTest::addColumn<int>("finished");
    QTest::addColumn<int>("cancelled");
    QTest::newRow("left places a seal") << Qt::LeftButton << 1 << 1 << 0;
    QTest::newRow("right cancels") << Qt::RightButton << 0 << 0 << 1;
    QTest::newRow("middle ends silently") << Qt::MiddleButton << 0 << 0 << 0;
}

void TestRdPageItem::stampRelease()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, seals);
    QFETCH(int, finished);
    QFETCH(int, cancelled);
    QGraphicsScene scene;
    auto* page = new RdPageItem;
    page->setImage(solidImage(600, 800, Qt::white));
    page->setCurrentIndex(2);
    scene.addItem(page);
    page->setSealStatus(true, writeSealPicture(161), 5);
    QSignalSpy finish(page, &RdPageItem::sigStampFinish);
    QSignalSpy cancel(page, &RdPageItem::sigCancelStamp);

    click(scene, QPointF(100, 200), button);
    QCOMPARE(finish.count(), finished);
    QCOMPARE(cancel.count(), cancelled);
    RdSealItem* seal = page->getSealItem(5);
    QCOMPARE(seal != nullptr, seals == 1);
    if (seal) {
        // The seal is centred on the click with whole-number halving: 161 / 2 gives 80, so a click
        // at (100, 200) puts the corner at (20, 120). An odd side makes a switch to fractional
        // halving visible, as that would give 19.5.
        QCOMPARE(seal->pos(), QPointF(20, 120));
        QCOMPARE(seal->width(), 161);
        QCOMPARE(finish.first().at(0).toInt(), 2);
        // The signal carries the page index and the clicked point, not the corner of the seal.
        QCOMPARE(finish.first().at(1).toPointF(), QPointF(100, 200));
    }

    // Stamping has ended whatever the button: the next left click places nothing.
    click(scene, QPointF(300, 300), Qt::LeftButton);
    QCOMPARE(finish.count(), finished);
    // Seals are the page's only children here, so the child count equals the number of seals.
    QCOMPARE(page->childItems().size(), seals);
}

void TestRdPageItem::releaseOutsideStampingDoesNothing()
{
    QGraphicsScene scene;
    auto* page = new RdPageItem;
    page->setImage(solidImage(300, 300, Qt::white));
    scene.addItem(page);
    QSignalSpy finish(page, &RdPageItem::sigStampFinish);
    QSignalSpy cancel(page, &RdPageItem::sigCancelStamp);
    click(scene, QPointF(100, 100), Qt::LeftButton);
    click(scene, QPointF(100, 100), Qt::RightButton);
    QCOMPARE(finish.count() + cancel.count(), 0);
    QVERIFY(page->childItems().isEmpty());
}

// While stamping, the cursor is the seal picture in its full size. Both ways out bring back the
// arrow: switching the status off and placing the seal.
void TestRdPageItem::stampingCursor()
{
    QGraphicsScene scene;
    auto* page = new RdPageItem;
    page->setImage(solidImage(300, 300, Qt::white));
    scene.addItem(page);
    QCOMPARE(page->cursor().shape(), Qt::ArrowCursor);
    page->setSealStatus(true, writeSealPicture(161), 0);
    QCOMPARE(page->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(page->cursor().pixmap().size(), QSize(161, 161));
    page->setSealStatus(false, QString(), -1);
    QCOMPARE(page->cursor().shape(), Qt::ArrowCursor);
    page->setSealStatus(true, writeSealPicture(161), 0);
    click(scene, QPointF(150, 150), Qt::LeftButton);
    QCOMPARE(page->cursor().shape(), Qt::ArrowCursor);
}

void TestRdPageItem::checkedSealIsExclusive()
{
    RdPageItem page;
    RdSealItem* one = page.addSealItem(solidImage(10, 10, Qt::red), QPointF(0, 0), 1);
    RdSealItem* two = page.addSealItem(solidImage(10, 10, Qt::red), QPointF(20, 0), 2);
    QCOMPARE(page.getSealItem(2), two);
    QCOMPARE(page.getSealItem(3), nullptr);
    // No seal has index 3, so this call has nothing to check, and the calls after it have to work
    // as usual.
    page.setSealChecked(3, true);

    page.setSealChecked(1, true);
    page.setSealChecked(2, true);
    // Checking seal 2 has released seal 1. Checking seal 2 once more must keep it highlighted
    // instead of toggling it.
    QVERIFY(!one->isHighlighted());
    QVERIFY(two->isHighlighted());
    page.setSealChecked(2, true);
    QVERIFY(two->isHighlighted());
    page.setSealChecked(2, false);
    QVERIFY(!two->isHighlighted());
}

void TestRdPageItem::uncheckAllForgetsCheckedSeal()
{
    RdPageItem page;
    RdSealItem* one = page.addSealItem(solidImage(10, 10, Qt::red), QPointF(0, 0), 1);
    RdSealItem* two = page.addSealItem(solidImage(10, 10, Qt::red), QPointF(20, 0), 2);
    page.setSealChecked(2, true);
    // This overload without an index switches all seals at once. It is not exclusive, so both are
    // highlighted together.
    page.setSealChecked(true);
    QVERIFY(one->isHighlighted() && two->isHighlighted());
    page.setSealChecked(false);
    QVERIFY(!one->isHighlighted() && !two->isHighlighted());
    // Seal 2 is no longer remembered, so checking seal 1 leaves its highlight alone.
    page.setSealChecked(true);
    page.setSealChecked(1, true);
    QVERIFY(two->isHighlighted());
}

// Only a left click on a seal emits sigSealClicked, with the page index first and the seal index
// second. Outside stamping mode that click places nothing.
void TestRdPageItem::sealClickReachesPage()
{
    QGraphicsScene scene;
    auto* page = new RdPageItem;
    page->setImage(solidImage(300, 300, Qt::white));
    page->setCurrentIndex(3);
    scene.addItem(page);
    page->addSealItem(solidImage(40, 40, Qt::blue), QPointF(100, 100), 7);
    QSignalSpy clicked(page, &RdPageItem::sigSealClicked);
    QSignalSpy finish(page, &RdPageItem::sigStampFinish);

    click(scene, QPointF(120, 120), Qt::RightButton);
    QCOMPARE(clicked.count(), 0);
    click(scene, QPointF(120, 120), Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first(), QVariantList({3, 7}));
    QCOMPARE(finish.count(), 0);

    // In stamping mode the same click also goes on to the page and places a new seal there.
    page->setSealStatus(true, writeSealPicture(20), 8);
    click(scene, QPointF(120, 120), Qt::LeftButton);
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(finish.count(), 1);
    QVERIFY(page->getSealItem(8));
}

void TestRdPageItem::removeLastSeal()
{
    RdPageItem page;
    QCOMPARE(page.lastSealItem(), nullptr);
    RdSealItem* kept = page.addSealItem(solidImage(10, 10, Qt::red), QPointF(0, 0), 1);
    // Both seals have index 1 on purpose: lastSealItem() has to go by the order of adding, not by
    // the index.
    RdSealItem* placed = page.addSealItem(solidImage(10, 10, Qt::red), QPointF(20, 0), 1);
    QCOMPARE(page.lastSealItem(), placed);
    page.setSealChecked(true);
    RdPageItem other;
    RdSealItem* foreign = other.addSealItem(solidImage(10, 10, Qt::red), QPointF(0, 0), 1);
    // Removing a seal that belongs to another page must change nothing; it stays the last seal of
    // its own page.
    page.removeSealItem(foreign);
    QCOMPARE(other.lastSealItem(), foreign);

    // The seal is highlighted when it is removed. Afterwards the earlier one is last again, is the
    // only child left and is found under the shared index 1. The pointer to the removed seal is
    // not used any more.
    page.removeSealItem(placed);
    QCOMPARE(page.lastSealItem(), kept);
    QCOMPARE(page.childItems(), QList<QGraphicsItem*>{kept});
    QCOMPARE(page.getSealItem(1), kept);
}

// Supplies the application object that the cursors and their pixmaps need before any test runs.
QTEST_MAIN(TestRdPageItem)
#include "tst_rdpageitem.moc"

/*
 * Tests frames by their stacking values, mouse zones, signals and the pixels they leave in a grab
 * of the page. Apart from newFrame, the tests put frames on a fresh DocPage with addFrame, then
 * read their state or send mouse events through the page. Tests that depend on focus call
 * showActive() first, because a graphics item does not report focus while its scene is inactive.
 * At zoom 1 the points sent to the page equal scene coordinates.
 */
#include "PageInput.h"
#include "docblock.h"
#include "doclayer.h"
#include "docpage.h"

#include <QMenu>
#include <QPointer>
#include <QtTest>

#include <memory>

using namespace PageInput;

namespace {
// Content that counts the double clicks it sees.
class CountingWidget : public QWidget
{
public:
    int doubleClicks = 0;

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override { ++doubleClicks; }
};

// Something drawn in black, antialiased or not, at or right beside the point.
bool isDark(const QImage& image, QPoint at)
{
    // The 3 by 3 search absorbs a line that lands a pixel off. Only brightness counts: pure red
    // has a grey value of 87 and would pass as dark, so the callers use white or empty content.
    int darkest = 255;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx)
            darkest = qMin(darkest, qGray(image.pixel(at + QPoint(dx, dy))));
    }
    return darkest < 180;
}
}

class TestDocBlock : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newFrame();
    void zones_data();
    void zones();
    void stackingFollowsLayerAndFocus();
    void frameOnNoLayerIgnoresFocus();
    void redFrameAtZoom_data();
    void redFrameAtZoom();
    void foremostLayerShows();
    void gripOnlyWhenFocusedAndNotMoving();
    void boundaryBox();
    void cornerDragKeepsContentMinimum();
    void doubleClickIsSwallowed();
    void menuWithoutContentIsEmpty();
    void removedFrameLivesUntilItsPage();

private:
    void showActive();
    std::unique_ptr<DocPage> page;
};

void TestDocBlock::init()
{
    page.reset(new DocPage);
}

void TestDocBlock::cleanup()
{
    page.reset();
}

// Waits for the window to become active before it moves the focus to the page. Without the wait, a
// frame's hasFocus() would depend on how fast the window system reacts.
void TestDocBlock::showActive()
{
    page->show();
    page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    page->setFocus();
}

void TestDocBlock::newFrame()
{
    DocBlock frame;
    // 65537 is QGraphicsItem::UserType + 1, in the range Qt leaves to custom items.
    QCOMPARE(frame.type(), 65537);
    // 200 is the value of a frame that no layer has taken in; joining a layer replaces it with the
    // layer's own value.
    QCOMPARE(frame.zValue(), 200.0);
    QCOMPARE(int(frame.Layer()), 0);
    QVERIFY(!frame.getPage());
    QVERIFY(!frame.getPassage());
    QCOMPARE(frame.GetBlockChange(), 0);
    QVERIFY(frame.isVisible());
    QSignalSpy removed(&frame, &DocBlock::signals_blockRemoved);
    frame.remove();
    QCOMPARE(removed.count(), 1);
    QSignalSpy resized(&frame, &DocBlock::signal_resize);
    frame.setPos(4, 5);
    frame.resize(30, 20);
    // The spy already listens during setPos(), so a count of one means that moving alone sends
    // nothing. The arguments are the position, then the size.
    QCOMPARE(resized.count(), 1);
    QCOMPARE(resized.first(), (QList<QVariant>{4.0, 5.0, 30.0, 20.0}));
}

void TestDocBlock::zones_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("zone");
    QTest::addColumn<bool>("corner");
    // The frame is 100 by 50. The corner points have x + y of 136 and 160, the others 134 or less,
    // so the rows bracket a slanted border, not a square zone.
    QTest::newRow("corner, 7 in") << QPointF(93, 43) << 1 << true;
    QTest::newRow("8 in: area") << QPointF(92, 42) << 2 << false;
    QTest::newRow("middle") << QPointF(50, 25) << 2 << false;
    QTest::newRow("left of the frame") << QPointF(-3, 25) << 0 << false;
    QTest::newRow("above the frame") << QPointF(-10, -10) << 0 << false;
    QTest::newRow("right of the frame, below the diagonal") << QPointF(150, 10) << 1 << true;
}

void TestDocBlock::zones()
{
    QFETCH(QPointF, point);
    QFETCH(int, zone);
    QFETCH(bool, corner);
    DocBlock* frame = addFrame(page.get(), QRectF(0, 0, 100, 50), nullptr);
    frame->SetChange(1);
    QCOMPARE(frame->currentStatus(point), zone);
    QCOMPARE(frame->isInResizeArea(point), corner);
    QCOMPARE(frame->GetBlockChange(), 1);
}

void TestDocBlock::stackingFollowsLayerAndFocus()
{
    showActive();
    DocBlock* back = addFrame(page.get(), QRectF(10, 10, 50, 50), nullptr, DocPage::Background);
    DocBlock* body = addFrame(page.get(), QRectF(100, 10, 50, 50), nullptr, DocPage::Body);
    DocBlock* front = addFrame(page.get(), QRectF(200, 10, 50, 50), nullptr, DocPage::Foreground);
    QCOMPARE(back->zValue(), -1000.0);
    QCOMPARE(body->zValue(), 0.0);
    QCOMPARE(front->zValue(), 1000.0);
    // 42 differs from the body layer's 0. It shows that a frame losing focus gets back the value
    // it had before, not the one of its layer.
    body->setZValue(42);
    body->setFocus();
    QVERIFY(body->hasFocus());
    QCOMPARE(body->zValue(), 2000.0);
    front->setFocus();
    QCOMPARE(front->zValue(), 2000.0);
    QCOMPARE(body->zValue(), 42.0);
    page->setEditedAble(false);
    body->setFocus();
    QCOMPARE(body->zValue(), 42.0);
}

void TestDocBlock::frameOnNoLayerIgnoresFocus()
{
    showActive();
    // 3 leads to no layer: the page puts the frame in its scene but lists it nowhere, so it keeps
    // 200 whether focused or not.
    DocBlock* frame = addFrame(page.get(), QRectF(10, 10, 50, 50), nullptr, static_cast<DocPage::Layer>(3));
    QVERIFY(!frame->getLayer());
    QCOMPARE(frame->zValue(), 200.0);
    frame->setFocus();
    QCOMPARE(frame->zValue(), 200.0);
    QVERIFY(page->scene()->items().contains(frame));
}

void TestDocBlock::redFrameAtZoom_data()
{
    QTest::addColumn<double>("zoom");
    QTest::newRow("1") << 1.0;
    QTest::newRow("1.25") << 1.25;
}

void TestDocBlock::redFrameAtZoom()
{
    QFETCH(double, zoom);
    page->setScale(zoom);
    addFrame(page.get(), QRectF(100, 100, 50, 40), colourWidget(Qt::red));
    const QImage shot = page->grab().toImage();
    // QRect corners are inclusive, hence the - 1. At zoom 1.25 the frame spans x 125 to 186 (187.5
    // cut to 187, less 1) and y 125 to 174. The probes sit 1 pixel inside and 2 outside, which
    // leaves room for a blended edge.
    const QRect expected(QPoint(int(100 * zoom), int(100 * zoom)), QPoint(int(150 * zoom) - 1, int(140 * zoom) - 1));
    QVERIFY(near(shot, expected.topLeft() + QPoint(1, 1), Qt::red));
    QVERIFY(near(shot, expected.bottomRight() - QPoint(1, 1), Qt::red));
    QVERIFY(near(shot, expected.topLeft() - QPoint(2, 2), Qt::white));
    QVERIFY(near(shot, expected.bottomRight() + QPoint(2, 2), Qt::white));
}

void TestDocBlock::foremostLayerShows()
{
    // The three frames cover the same area and red is added first, so insertion order alone would
    // leave blue on top. Only the stacking values bring red forward.
    DocBlock* red = addFrame(page.get(), QRectF(100, 100, 50, 40), colourWidget(Qt::red), DocPage::Foreground);
    addFrame(page.get(), QRectF(100, 100, 50, 40), colourWidget(Qt::green), DocPage::Body);
    addFrame(page.get(), QRectF(100, 100, 50, 40), colourWidget(Qt::blue), DocPage::Background);
    QVERIFY(near(page->grab().toImage(), QPoint(125, 120), Qt::red));
    page->changeBlockLayer(red, DocPage::Background);
    QVERIFY(near(page->grab().toImage(), QPoint(125, 120), Qt::green));
    QCOMPARE(red->zValue(), -1000.0);
    QVERIFY(page->getBackgroundLayer()->hasBlock(red));
    QVERIFY(!page->getForegroundLayer()->hasBlock(red));
}

void TestDocBlock::gripOnlyWhenFocusedAndNotMoving()
{
    showActive();
    DocBlock* frame = addFrame(page.get(), QRectF(100, 100, 100, 50), colourWidget(Qt::white));
    const QPoint onGrip(100 + 100 - 8, 100 + 50 - 8);
    QVERIFY(!isDark(page->grab().toImage(), onGrip));
    frame->setFocus();
    QVERIFY(frame->hasFocus());
    QVERIFY(isDark(page->grab().toImage(), onGrip));
    // A click in the frame arms moving: the grip goes.
    click(page.get(), QPoint(130, 120));
    QVERIFY(frame->hasFocus());
    QVERIFY(!isDark(page->grab().toImage(), onGrip));
}

void TestDocBlock::boundaryBox()
{
    DocBlock* frame = addFrame(page.get(), QRectF(100, 100, 50, 40), nullptr);
    QVERIFY(!isDark(page->grab().toImage(), QPoint(100, 120)));
    frame->setShowBoundaryBox(true);
    const QImage shot = page->grab().toImage();
    for (QPoint edge : {QPoint(100, 120), QPoint(149, 120), QPoint(125, 100), QPoint(125, 139)})
        QVERIFY2(isDark(shot, edge), qPrintable(QStringLiteral("%1,%2").arg(edge.x()).arg(edge.y())));
    QVERIFY(!isDark(shot, QPoint(125, 120)));
    // isDark() reads x 150 to 152 here, so the line must not spill over the right edge.
    QVERIFY(!isDark(shot, QPoint(151, 120)));
}

void TestDocBlock::cornerDragKeepsContentMinimum()
{
    showActive();
    QWidget* content = colourWidget(Qt::white);
    content->setMinimumWidth(50);
    DocBlock* frame = addFrame(page.get(), QRectF(100, 100, 100, 50), content);
    QSignalSpy resized(frame, &DocBlock::signal_resize);
    const QPoint corner(100 + 95, 100 + 45);
    click(page.get(), corner);
    press(page.get(), corner);
    // Measured from the frame's top left corner, the pointer asks for 30 by 80. A width of 30 is
    // under the content's minimum of 50, so the width stays at 100 and is not clamped to 50, while
    // the height still follows to 80.
    drag(page.get(), QPoint(100 + 30, 100 + 80));
    release(page.get(), QPoint(100 + 30, 100 + 80));
    QCOMPARE(frame->size(), QSizeF(100, 80));
    QCOMPARE(frame->pos(), QPointF(100, 100));
    QVERIFY(resized.count() >= 1);
    QCOMPARE(resized.last(), (QList<QVariant>{100.0, 100.0, 100.0, 80.0}));
}

void TestDocBlock::doubleClickIsSwallowed()
{
    showActive();
    CountingWidget* content = new CountingWidget;
    addFrame(page.get(), QRectF(100, 100, 100, 50), content);
    click(page.get(), QPoint(120, 120));
    // Qt's own order for a double click is press, release, double click, release; click() has sent
    // the first two.
    send(page.get(), QEvent::MouseButtonDblClick, QPoint(120, 120), Qt::LeftButton, Qt::LeftButton);
    release(page.get(), QPoint(120, 120));
    QCOMPARE(content->doubleClicks, 0);
}

void TestDocBlock::menuWithoutContentIsEmpty()
{
    DocBlock* frame = addFrame(page.get(), QRectF(0, 0, 10, 10), nullptr);
    QMenu* menu = frame->getMenu();
    QVERIFY(menu->actions().isEmpty());
    // The second call returns the same object, so callers share the menu and must not delete it.
    QCOMPARE(frame->getMenu(), menu);
}

void TestDocBlock::removedFrameLivesUntilItsPage()
{
    QPointer<DocBlock> frame = addFrame(page.get(), QRectF(0, 0, 10, 10), colourWidget(Qt::red));
    QSignalSpy removed(frame.data(), &DocBlock::signals_blockRemoved);
    frame->remove();
    // Removing twice is allowed but signals twice, so a receiver has to cope with repeats.
    frame->remove();
    QCOMPARE(removed.count(), 2);
    QVERIFY(!frame->scene());
    QVERIFY(!page->hasBlock(frame));
    // Out of the scene and the layer lists, the frame still exists; destroying the page destroys
    // it too.
    QVERIFY(!frame.isNull());
    page.reset();
    QVERIFY(frame.isNull());
}

QTEST_MAIN(TestDocBlock)
#include "tst_docblock.moc"

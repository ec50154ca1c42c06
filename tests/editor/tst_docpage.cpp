/*
 * Tests the page as a whole: size and zoom, its three layers, drawing and moving frames with the
 * mouse, line mode and the context menus. Mouse input goes through the page, whose block flag runs
 * from ReadyToDraw over Drawing, or from Idle over Moving, and back to Idle on release. The
 * results are then read from the layers, from the frames or from a grab. Positions sent to the
 * page are view pixels while frames keep scene units, so the two differ once the page is zoomed.
 */
#include "PageInput.h"
#include "docblock.h"
#include "doclayer.h"
#include "docpage.h"
#include "tempcanvas.h"

#include <QAction>
#include <QMenu>
#include <QtTest>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>

using namespace PageInput;

namespace {
QVector<DocBlock*> blocksOf(DocLayer* layer)
{
    std::unique_ptr<QVector<DocBlock*>> blocks(layer->getBlocks());
    return *blocks;
}

// The scene also lists hidden items, so the canvas is found before line mode has ever shown it.
// Null if the scene has none.
TempCanvas* canvasOf(DocPage* page)
{
    for (QGraphicsItem* item : page->scene()->items()) {
        if (TempCanvas* canvas = dynamic_cast<TempCanvas*>(item))
            return canvas;
    }
    return nullptr;
}

// Something drawn there in black, antialiased or not.
bool hasInk(const QImage& image, const QRect& area)
{
    // Any colour with a grey value under 200 counts, red and blue included, so the area must be
    // clear of coloured frames. It must also lie inside the image.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 200)
                return true;
        }
    }
    return false;
}
}

class TestDocPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newPages();
    void zoomIsTheViewTransform();
    void refusedZoomFactors_data();
    void refusedZoomFactors();
    void layersAndLayerChanges();
    void drawingAFrame_data();
    void drawingAFrame();
    void blueRectangleWhileDrawing();
    void movingAFrame();
    void notEditableEndsMoveAndStartsNothing();
    void lineDrawingMode();
    void menus();

private:
    void showActive();
    void moveFrameBy(DocBlock* frame, QPoint by);
    std::unique_ptr<DocPage> page;
};

void TestDocPage::init()
{
    page.reset(new DocPage);
}

void TestDocPage::cleanup()
{
    page.reset();
}

void TestDocPage::showActive()
{
    page->show();
    page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    page->setFocus();
}

void TestDocPage::newPages()
{
    // Sizes are set in millimetres and turned into pixels at 96 per inch: 210 / 25.4 * 96 = 793.7,
    // rounded to 794, and 297 gives 1122.5, rounded to 1123.
    QCOMPARE(page->getSize(), QSize(794, 1123));
    QCOMPARE(page->size(), QSize(794, 1123));
    QCOMPARE(page->sceneRect(), QRectF(0, 0, 794, 1123));
    QCOMPARE(page->getWidth(), 210.0);
    QCOMPARE(page->getHeight(), 297.0);
    QVERIFY(page->isEditedAble());
    QCOMPARE(page->getCurrentPageNo(), 1);
    QCOMPARE(page->GetPageStatu(), 0);
    QCOMPARE(int(page->getBlockFlag()), int(DocPage::Idle));
    QVERIFY(!page->getPassage());
    // Qt sets this attribute on an explicit show() or hide(), so a new page must have called
    // neither.
    QVERIFY(!page->testAttribute(Qt::WA_WState_ExplicitShowHide));
    QVERIFY(canvasOf(page.get()) && !canvasOf(page.get())->isVisible());
    DocPage sized(100, 50, 2.0, nullptr);
    QVERIFY(sized.isHidden());
    QCOMPARE(sized.getSize(), QSize(378, 189));
    QCOMPARE(sized.size(), QSize(378, 189));
    // The third constructor argument, 2.0, changes neither the zoom nor the size: 100 mm is still
    // 378 pixels.
    QCOMPARE(sized.getZoom(), 1.0);
}

void TestDocPage::zoomIsTheViewTransform()
{
    page->setScale(1.25);
    QCOMPARE(page->size(), QSize(992, 1403));
    // A new size keeps the zoom: the widget stays at 992 by 1403 while the scene is measured
    // unzoomed.
    page->setSize(210, 297);
    QCOMPARE(page->size(), QSize(992, 1403));
    QCOMPARE(page->transform().m11(), 1.25);
    QCOMPARE(page->sceneRect(), QRectF(0, 0, 794, 1123));
    page->setSize(100, 100);
    QCOMPARE(page->size(), QSize(472, 472));
    // Factors multiply: 1.25 * 0.8 = 1, so the 100 mm page is back at 378 pixels. Taken as an
    // absolute zoom, 0.8 would give about 302.
    page->setScale(0.8);
    QCOMPARE(page->size(), QSize(378, 378));
    // Huge pages are held to what a widget can be before the conversion to int.
    page->setSize(1e12, 1e12);
    QCOMPARE(page->getSize(), QSize(INT_MAX, INT_MAX));
}

void TestDocPage::refusedZoomFactors_data()
{
    QTest::addColumn<double>("factor");
    QTest::newRow("0") << 0.0;
    QTest::newRow("-1") << -1.0;
    // NaN compares false with everything, so a plain "factor <= 0" test would let it through. Like
    // 0 and infinity, it would leave the view with a transform that can't be inverted.
    QTest::newRow("NaN") << std::nan("");
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
}

void TestDocPage::refusedZoomFactors()
{
    QFETCH(double, factor);
    page->setScale(factor);
    QCOMPARE(page->getZoom(), 1.0);
    QCOMPARE(page->size(), QSize(794, 1123));
    QCOMPARE(page->transform(), QTransform());
}

void TestDocPage::layersAndLayerChanges()
{
    QCOMPARE(int(page->getForegroundLayer()->getLayerType()), int(DocPage::Foreground));
    QCOMPARE(int(page->getBodyLayer()->getLayerType()), int(DocPage::Body));
    QCOMPARE(int(page->getBackgroundLayer()->getLayerType()), int(DocPage::Background));
    // An unknown value falls back to the background here, whereas adding a frame with an unknown
    // layer, as further down, lists it nowhere.
    QCOMPARE(page->getLayer(static_cast<DocPage::Layer>(7)), page->getBackgroundLayer());
    QCOMPARE(page->getBodyLayer()->getPage(), page.get());

    DocBlock* frame = addFrame(page.get(), QRectF(0, 0, 10, 10), nullptr, DocPage::Background);
    QCOMPARE(frame->zValue(), -1000.0);
    QCOMPARE(blocksOf(page->getBackgroundLayer()), QVector<DocBlock*>{frame});
    page->changeBlockLayer(frame, DocPage::Foreground);
    QCOMPARE(frame->zValue(), 1000.0);
    QVERIFY(blocksOf(page->getBackgroundLayer()).isEmpty());
    QCOMPARE(blocksOf(page->getForegroundLayer()), QVector<DocBlock*>{frame});
    QVERIFY(page->hasBlock(frame));

    // Added again, to another layer: listed once, in the new one.
    page->addBlock(frame, DocPage::Body);
    QVERIFY(!page->getForegroundLayer()->hasBlock(frame));
    QCOMPARE(blocksOf(page->getBodyLayer()), QVector<DocBlock*>{frame});

    DocPage other;
    DocBlock* foreign = addFrame(&other, QRectF(0, 0, 10, 10), nullptr, DocPage::Body);
    // A page only moves frames that its own layers list; the other page's frame keeps its layer
    // and its value of 0.
    page->changeBlockLayer(foreign, DocPage::Foreground);
    QVERIFY(other.getBodyLayer()->hasBlock(foreign));
    QCOMPARE(foreign->zValue(), 0.0);

    DocBlock* loose = addFrame(page.get(), QRectF(0, 0, 10, 10), nullptr, static_cast<DocPage::Layer>(3));
    QVERIFY(!page->hasBlock(loose));
    QCOMPARE(loose->zValue(), 200.0);
    // Called by name through the meta-object. A frame without a layer has nothing to move from, so
    // it stays unlisted.
    QMetaObject::invokeMethod(loose, "moveToForeground");
    QVERIFY(!page->hasBlock(loose));
}

void TestDocPage::drawingAFrame_data()
{
    QTest::addColumn<bool>("withSettings");
    QTest::addColumn<int>("layer");
    QTest::addColumn<double>("z");
    QTest::addColumn<bool>("text");
    QTest::newRow("no insert settings: a text frame on the body") << false << int(DocPage::Body) << 0.0 << true;
    QTest::newRow("type 1 on the body") << true << int(DocPage::Body) << 0.0 << false;
    QTest::newRow("type 1 in the foreground") << true << int(DocPage::Foreground) << 1000.0 << false;
}

void TestDocPage::drawingAFrame()
{
    QFETCH(bool, withSettings);
    QFETCH(int, layer);
    QFETCH(double, z);
    QFETCH(bool, text);
    if (withSettings)
        page->setInsertBlockType(DocPage::InsertBlockInfo(static_cast<DocPage::Layer>(layer), 1));
    page->setBlockFlag(DocPage::ReadyToDraw);
    press(page.get(), QPoint(300, 400));
    QCOMPARE(int(page->getBlockFlag()), int(DocPage::Drawing));
    drag(page.get(), QPoint(250, 380));
    // The drag runs up and to the left, from (300, 400) to (200, 350), so the corners have to be
    // swapped to give position (200, 350) and size 100 by 50. The release point counts, not the
    // last drag point at (250, 380).
    release(page.get(), QPoint(200, 350));
    QCOMPARE(int(page->getBlockFlag()), int(DocPage::Idle));
    const QVector<DocBlock*> drawn = blocksOf(page->getLayer(static_cast<DocPage::Layer>(layer)));
    QCOMPARE(drawn.size(), 1);
    QCOMPARE(drawn.first()->pos(), QPointF(200, 350));
    QCOMPARE(drawn.first()->size(), QSizeF(100, 50));
    QCOMPARE(drawn.first()->GetBlockChange(), 1);
    QCOMPARE(drawn.first()->zValue(), z);
    QCOMPARE(drawn.first()->isTextBlock(), text);
    // Only the text frame comes with content; type 1 leaves the frame empty.
    QCOMPARE(bool(drawn.first()->widget()), text);
}

void TestDocPage::blueRectangleWhileDrawing()
{
    page->setBlockFlag(DocPage::ReadyToDraw);
    press(page.get(), QPoint(100, 100));
    drag(page.get(), QPoint(200, 160));
    const QImage shot = page->grab().toImage();
    // The rectangle runs from (100, 100) to (200, 160). The two areas surround the middle of its
    // top edge, (150, 100), and of its right edge, (200, 130), with a pixel of tolerance.
    QVERIFY(hasColour(shot, QRect(149, 99, 3, 3), Qt::blue));
    QVERIFY(hasColour(shot, QRect(199, 129, 3, 3), Qt::blue));
    // Inside there must be no blue: the rectangle is an outline without a fill.
    QVERIFY(!hasColour(shot, QRect(140, 120, 20, 20), Qt::blue));
    release(page.get(), QPoint(200, 160));
    QVERIFY(!hasColour(page->grab().toImage(), QRect(149, 99, 3, 3), Qt::blue));
}

// Click to arm moving, hover to show the move cursor, then drag.
void TestDocPage::moveFrameBy(DocBlock* frame, QPoint by)
{
    // The point 20 in from the frame's top left keeps clear of the resize corner. It is mapped to
    // view pixels so that the helper works at any zoom; the distance to move is in view pixels as
    // well.
    const QPoint grab = page->mapFromScene(frame->pos() + QPointF(20, 20));
    click(page.get(), grab);
    hover(page.get(), grab + QPoint(1, 1));
    QCOMPARE(int(frame->cursor().shape()), int(Qt::SizeAllCursor));
    press(page.get(), grab + QPoint(1, 1));
    QCOMPARE(int(page->getBlockFlag()), int(DocPage::Moving));
    drag(page.get(), grab + QPoint(1, 1) + by);
    release(page.get(), grab + QPoint(1, 1) + by);
    QCOMPARE(int(page->getBlockFlag()), int(DocPage::Idle));
}

void TestDocPage::movingAFrame()
{
    showActive();
    DocBlock* frame = addFrame(page.get(), QRectF(100, 100, 50, 40), colourWidget(Qt::red));
    moveFrameBy(frame, QPoint(30, 20));
    // A failed check inside moveFrameBy() only returns from that helper, so the caller has to ask
    // before it goes on.
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(frame->pos(), QPointF(130, 120));
    page->setScale(1.25);
    // At zoom 1.25, 25 view pixels are 25 / 1.25 = 20 scene units, which takes the frame from
    // (130, 120) to (150, 140).
    moveFrameBy(frame, QPoint(25, 25));
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(frame->pos(), QPointF(150, 140));
}

void TestDocPage::notEditableEndsMoveAndStartsNothing()
{
    showActive();
    DocBlock* frame = addFrame(page.get(), QRectF(100, 100, 50, 40), colourWidget(Qt::red));
    click(page.get(), QPoint(120, 120));
    hover(page.get(), QPoint(121, 121));
    press(page.get(), QPoint(121, 121));
    QCOMPARE(int(page->getBlockFlag()), int(DocPage::Moving));
    // The button is still down when editing is switched off. The move has to end at once, or the
    // drag that follows would shift the frame.
    page->setEditedAble(false);
    QCOMPARE(int(page->getBlockFlag()), int(DocPage::Idle));
    drag(page.get(), QPoint(151, 141));
    release(page.get(), QPoint(151, 141));
    QCOMPARE(frame->pos(), QPointF(100, 100));
    page->setBlockFlag(DocPage::ReadyToDraw);
    press(page.get(), QPoint(300, 300));
    release(page.get(), QPoint(350, 350));
    // The flag can still be set on a page that is not editable, but a press doesn't advance it to
    // Drawing, and the body layer keeps its one frame.
    QCOMPARE(int(page->getBlockFlag()), int(DocPage::ReadyToDraw));
    QCOMPARE(blocksOf(page->getBodyLayer()).size(), 1);
}

void TestDocPage::lineDrawingMode()
{
    showActive();
    DocBlock* frame = addFrame(page.get(), QRectF(50, 50, 50, 40), colourWidget(Qt::red));
    // Moving is tried before and after line mode, to show that leaving the mode gives the mouse
    // back to the frames.
    moveFrameBy(frame, QPoint(10, 10));
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(frame->pos(), QPointF(60, 60));

    TempCanvas* canvas = canvasOf(page.get());
    QSignalSpy created(canvas, &TempCanvas::sigCreatePath);
    page->onChangeDrawStatus(true);
    QVERIFY(canvas->isVisible());
    QCOMPARE(canvas->boundingRect(), QRectF(0, 0, 794, 1123));
    press(page.get(), QPoint(600, 900));
    drag(page.get(), QPoint(700, 900));
    // Checks around (650, 900), the middle of the line, before the button is released; the red
    // frame is far away and can't be taken for ink.
    QVERIFY(hasInk(page->grab().toImage(), QRect(649, 899, 3, 3)));
    release(page.get(), QPoint(700, 900));
    QCOMPARE(created.count(), 1);
    QCOMPARE(created.first(), (QList<QVariant>{QPointF(600, 900), QPointF(700, 900)}));
    // The rubber band is gone; the line stays as a path frame.
    QCOMPARE(blocksOf(page->getBodyLayer()).size(), 2);
    // Layers list frames in the order they were added, so the last one is the new line.
    QVERIFY(blocksOf(page->getBodyLayer()).last()->isPathBlock());

    page->onChangeDrawStatus(false);
    QVERIFY(!canvas->isVisible());
    moveFrameBy(frame, QPoint(10, 10));
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(frame->pos(), QPointF(70, 70));
}

void TestDocPage::menus()
{
    QList<QGraphicsItem*> none;
    QMenu* menu = page->getMenu(none);
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    QCOMPARE(texts, (QStringList{"插入", "删除这页", "页设置"}));
    QStringList inserts;
    for (QAction* action : menu->actions().first()->menu()->actions())
        inserts << action->text();
    QCOMPARE(inserts, (QStringList{"文本模块", "图片模块", "表格", "页"}));
    QStringList pageEntries;
    // The last insert entry is itself a submenu, which holds the places where a page can go.
    for (QAction* action : menu->actions().first()->menu()->actions().last()->menu()->actions())
        pageEntries << action->text();
    QCOMPARE(pageEntries, (QStringList{"之后", "之前", "设置"}));

    DocBlock* first = addFrame(page.get(), QRectF(0, 0, 10, 10), nullptr);
    DocBlock* second = addFrame(page.get(), QRectF(0, 0, 10, 10), nullptr);
    QList<QGraphicsItem*> one{first};
    // For a single frame the page passes on that frame's own menu instead of wrapping it.
    QCOMPARE(page->getMenu(one), first->getMenu());
    QList<QGraphicsItem*> canvasOnly{canvasOf(page.get())};
    // The canvas is a scene item but not a frame, so it yields no entries, not even those of the
    // page.
    QVERIFY(page->getMenu(canvasOnly)->actions().isEmpty());

    QList<QGraphicsItem*> two{first, second};
    const QList<QAction*> entries = page->getMenu(two)->actions();
    QCOMPARE(entries.size(), 6);
    // With several frames under the pointer, each one's menu becomes a submenu, in the order of
    // the list, and the page entries follow after the separator.
    QCOMPARE(entries[0]->menu(), first->getMenu());
    QCOMPARE(entries[1]->menu(), second->getMenu());
    QVERIFY(entries[2]->isSeparator());
    QCOMPARE(entries[3]->text(), QStringLiteral("插入"));
    QCOMPARE(entries[4]->text(), QStringLiteral("删除这页"));
    QCOMPARE(entries[5]->text(), QStringLiteral("页设置"));
    // Without a passage the page entries do nothing.
    entries[4]->trigger();
    entries[5]->trigger();
}

QTEST_MAIN(TestDocPage)
#include "tst_docpage.moc"

/*
 * Drives a document view and its scene through Qt events and public calls, then checks page
 * positions, painted pixels, scroll values and emitted signals. Each test builds its own view or
 * scene, and many fill it through addPortraitPages, so the page tops 5, 1133 and 2261 recur in the
 * expected numbers. Tests that scroll, click or turn the wheel call showView first, because the
 * scroll ranges depend on the laid out viewport. Tests share only the list of failed connects,
 * which cleanup checks, and the seal picture in the temporary directory.
 */
#include "ofddrawdata.h"
#include "rddocscene.h"
#include "rddocview.h"
#include "rdpageitem.h"
#include "rdsealitem.h"

#include <QPainterPath>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>

// addColumn and QFETCH need the flags as a metatype, and the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace {
const QSizeF kA4(794, 1123);
const QSizeF kA4Landscape(1123, 794);
const QColor kBackdrop(231, 231, 231);

// Entries are added but not removed, so one failed connect also fails the tests that run after it.
QStringList connectWarnings;
QtMessageHandler previousHandler = nullptr;

// A failed connect only prints a warning: collect them, so that any one fails the test.
void watchConnects(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("QObject::connect")))
        connectWarnings.append(message);
    // Passes on every message, the collected ones too, so the test log still shows them.
    previousHandler(type, context, message);
}

// The path starts at the origin and pos moves it to its place on the page: a box at 300,400 of 200
// x 300 gives pos 300,400 and a path from 0,0 to 200,300.
OfdDrawData* redSquare(const QRectF& box)
{
    auto* data = new OfdDrawData(OfdDrawData::Path);
    data->pos = box.topLeft();
    data->bounds = QRectF(QPointF(0, 0), box.size());
    data->fill = true;
    data->fillColor = Qt::red;
    data->path = new QPainterPath;
    data->path->addRect(data->bounds);
    return data;
}

// With three pages the tops are 5, 5 + 1123 + 5 = 1133 and 2261, and the last page ends at 3384.
// The square covers x 300 to 500 and y 400 to 700 of each page.
void addPortraitPages(RdDocScene* scene, int count)
{
    for (int i = 0; i < count; ++i)
        scene->addOfdPage(kA4, {redSquare(QRectF(300, 400, 200, 300))});
}

// The window is smaller than an A4 page in both directions, which gives both scroll bars a range.
// The result is false if the window is not exposed in time, so callers wrap it in QVERIFY.
bool showView(RdDocView& view)
{
    view.resize(600, 400);
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

// Scrolls the point into sight and answers where it lies in the viewport.
QPoint bringIntoView(RdDocView& view, const QPointF& scenePoint)
{
    // Has to come before the mapping, which depends on the scroll position.
    view.centerOn(scenePoint);
    return view.mapFromScene(scenePoint);
}

// Sends the event straight to the viewport, so its handlers have finished when this returns.
void turnWheel(RdDocView& view, const QPoint& at, int delta, Qt::KeyboardModifiers modifiers, bool* accepted = nullptr)
{
    QWheelEvent event(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    // Cleared first, so that an accepted event afterwards shows that a handler took it.
    event.setAccepted(false);
    QCoreApplication::sendEvent(view.viewport(), &event);
    if (accepted)
        *accepted = event.isAccepted();
}

// Recognises stamping by the cursor: one made from a picture has the shape BitmapCursor, the stock
// cursors have others.
bool isStamping(const RdPageItem* page)
{
    return page->cursor().shape() == Qt::BitmapCursor;
}
}

// QtTest runs the slots in the order declared, initTestCase first and cleanup after each test
// function or data row. A slot ending in _data supplies the rows that its namesake fetches.
class TestRdDocView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void pagesStackAndCentre();
    void sceneRectFollowsPages();
    void pageByPos_data();
    void pageByPos();
    void pageLookupOutOfRange();
    void pageImage();
    void viewShowsPageOnBackdrop();
    void stampPlacesSealAfterDelay();
    void rightReleaseCancelsEverywhere();
    void pressReportsScrollPage();
    void updatePageItemRestacks();
    void wheel_data();
    void wheel();
    void wheelZoomKeepsPointUnderPointer();
    void zoom_data();
    void zoom();
    void pageTracking_data();
    void pageTracking();
    void turnToPage_data();
    void turnToPage();
    void enterClearsCheckedSeal();

private:
    QString sealPicture();

    // Removed together with the test object, so the seal picture lasts through all tests.
    QTemporaryDir m_dir;
};

void TestRdDocView::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The returned handler is kept because watchConnects calls it for each message.
    previousHandler = qInstallMessageHandler(watchConnects);
}

void TestRdDocView::cleanup()
{
    QVERIFY2(connectWarnings.isEmpty(), qPrintable(connectWarnings.join(QLatin1Char('\n'))));
}

QString TestRdDocView::sealPicture()
{
    const QString path = m_dir.filePath(QStringLiteral("seal.png"));
    // Written on the first call and reused by later ones, so the tests do not depend on which of
    // them runs first.
    if (!QFileInfo::exists(path)) {
        // The odd side has no whole half: 161 / 2 is 80.5, and stampPlacesSealAfterDelay expects
        // an offset of 80.
        QImage seal(161, 161, QImage::Format_ARGB32);
        seal.fill(Qt::blue);
        seal.save(path);
    }
    return path;
}

void TestRdDocView::pagesStackAndCentre()
{
    RdDocScene scene;
    scene.addOfdPage(kA4, {});
    scene.addOfdPage(kA4, {});
    scene.addOfdPage(kA4Landscape, {});
    scene.addPageItem(QImage(100, 50, QImage::Format_RGB32));
    const QList<RdPageItem*> pages = scene.getListPageItem();
    QCOMPARE(pages.size(), 4);
    QList<qreal> tops;
    for (const RdPageItem* page : pages)
        tops << page->y();
    // Each top is the previous top plus that page's height plus a gap of 5: 2261 + 794 + 5 = 3060
    // for the page after the landscape one.
    QCOMPARE(tops, QList<qreal>({5, 1133, 2261, 3060}));
    for (int i = 0; i < pages.size(); ++i)
        QCOMPARE(pages.at(i)->getCurrentIndex(), i);

    // Every page is centred on the widest one at once, in whole pixels.
    QCOMPARE(scene.sceneRect(), QRectF(0, 0, 1123, 3110));
    // Half the spare width, rounded down: (1123 - 794) / 2 = 164.5 gives 164, and (1123 - 100) / 2
    // = 511.5 gives 511 for the image page.
    QCOMPARE(pages.at(0)->x(), 164.0);
    QCOMPARE(pages.at(1)->x(), 164.0);
    QCOMPARE(pages.at(2)->x(), 0.0);
    QCOMPARE(pages.at(3)->x(), 511.0);
}

void TestRdDocView::sceneRectFollowsPages()
{
    RdDocScene scene;
    QSignalSpy changed(&scene, &QGraphicsScene::sceneRectChanged);
    // Something that is no page lies beyond them: the rectangle is the pages' alone.
    scene.addRect(QRectF(5000, 9000, 10, 10));
    // The height grows by the gap and the new page, 1128 + 5 + 100 = 1233, with no gap after the
    // last page. The width is that of the widest page so far, so the narrow second page leaves it
    // at 794.
    const struct
    {
        QSizeF size;
        QRectF rect;
    } steps[] = {
        {kA4, QRectF(0, 0, 794, 1128)},
        {QSizeF(300, 100), QRectF(0, 0, 794, 1233)},
        {kA4Landscape, QRectF(0, 0, 1123, 2032)},
        {kA4, QRectF(0, 0, 1123, 3160)},
    };
    for (const auto& step : steps) {
        scene.addOfdPage(step.size, {});
        QCOMPARE(scene.sceneRect(), step.rect);
        // One signal per added page. The next line takes it out of the spy, so the count starts
        // from zero at each step.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.takeFirst().first().toRectF(), step.rect);
    }
    QList<qreal> lefts;
    for (const RdPageItem* page : scene.getListPageItem())
        lefts << page->x();
    // The third page widened the scene, so the earlier ones moved too: the 300 wide page now lies
    // at (1123 - 300) / 2, rounded down to 411.
    QCOMPARE(lefts, QList<qreal>({164, 411, 0, 164}));
}

void TestRdDocView::pageByPos_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("page");
    // No page has this index, so getting it back shows that the lookup fell back to the current
    // page instead of finding one.
    const int current = 7;
    QTest::newRow("above the first page") << 2 << current;
    QTest::newRow("first page") << 10 << 0;
    // The first page ends at 5 + 1123 = 1128 and the second starts at 1133, so 1130 lies on
    // neither.
    QTest::newRow("gap below the first page") << 1130 << current;
    QTest::newRow("second page") << 1500 << 1;
    QTest::newRow("top of the third page") << 2261 << 2;
    QTest::newRow("below the last page") << 5000 << current;
}

void TestRdDocView::pageByPos()
{
    QFETCH(int, y);
    QFETCH(int, page);
    RdDocScene scene;
    addPortraitPages(&scene, 3);
    scene.setPage(7);
    QCOMPARE(scene.getPageByPos(y), page);
}

void TestRdDocView::pageLookupOutOfRange()
{
    RdDocScene scene;
    addPortraitPages(&scene, 3);
    QVERIFY(!scene.getPage(-1));
    QVERIFY(!scene.getPage(3));
    scene.setPage(1);
    // An index without a page answers 0 and leaves the current page alone, whereas a valid one
    // also makes that page current, as the last two checks show.
    QCOMPARE(scene.getPageY(-1), 0);
    QCOMPARE(scene.getPageY(3), 0);
    QCOMPARE(scene.curPage(), 1);
    QCOMPARE(scene.getPageY(2), 2261);
    QCOMPARE(scene.curPage(), 2);
}

void TestRdDocView::pageImage()
{
    // The view is not shown here: a page image does not need a window.
    RdDocView view;
    addPortraitPages(view.getScene(), 2);
    QVERIFY(view.getPageImage(2).isNull());
    QVERIFY(view.getPageImage(-1).isNull());
    const QImage page = view.getPageImage(1);
    QCOMPARE(page.size(), kA4.toSize());
    // The middle of the red square, which spans 300 to 500 across and 400 to 700 down.
    QCOMPARE(page.pixelColor(400, 550), QColor(Qt::red));
    QCOMPARE(page.pixelColor(100, 100), QColor(Qt::white));
    // The last pixel of the page, to prove that the white reaches the far corner.
    QCOMPARE(page.pixelColor(793, 1122), QColor(Qt::white));
}

void TestRdDocView::viewShowsPageOnBackdrop()
{
    RdDocView view;
    view.getScene()->addOfdPage(QSizeF(300, 200), {redSquare(QRectF(100, 50, 100, 100))});
    QVERIFY(showView(view));
    const QImage shot = view.viewport()->grab().toImage();
    // The page is smaller than the window, so its place in the viewport is looked up and the
    // sample points are taken relative to it.
    const QPoint page = view.mapFromScene(view.getScene()->getPage(0)->pos());
    QCOMPARE(shot.pixelColor(page + QPoint(150, 100)), QColor(Qt::red));
    QCOMPARE(shot.pixelColor(page + QPoint(50, 100)), QColor(Qt::white));
    QCOMPARE(shot.pixelColor(page + QPoint(250, 180)), QColor(Qt::white));
    QCOMPARE(shot.pixelColor(page - QPoint(5, 5)), kBackdrop);
    QCOMPARE(shot.pixelColor(shot.width() - 2, shot.height() - 2), kBackdrop);
}

void TestRdDocView::stampPlacesSealAfterDelay()
{
    RdDocView view;
    RdDocScene* scene = view.getScene();
    addPortraitPages(scene, 3);
    RdPageItem* target = scene->getPage(2);
    // A fourth page below the target, so that the target is not simply the last one.
    scene->addOfdPage(kA4, {});
    QVERIFY(showView(view));
    QSignalSpy finished(&view, &RdDocView::sigStampFinish);
    // The point has whole coordinates and the zoom is 1, so the trip through viewport pixels loses
    // nothing and the exact comparisons below hold.
    const QPoint at = bringIntoView(view, target->mapToScene(QPointF(100, 200)));
    view.stampFile(sealPicture(), 4);
    for (const RdPageItem* page : scene->getListPageItem())
        QVERIFY(isStamping(page));

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    for (const RdPageItem* page : scene->getListPageItem())
        QVERIFY(!isStamping(page));
    RdSealItem* seal = target->getSealItem(4);
    QVERIFY(seal);
    // The seal is centred on the click: 100 - 80 and 200 - 80, with 80 as the whole part of half
    // its side.
    QCOMPARE(seal->pos(), QPointF(20, 120));
    // The seal is in place at once, but the signal must not be sent from within the click.
    QCOMPARE(finished.count(), 0);
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(clock.elapsed() >= 95);
    QCOMPARE(finished.first().at(0).toInt(), 2);
    // The signal carries the clicked point in page coordinates, not the corner of the seal.
    QCOMPARE(finished.first().at(1).toPointF(), QPointF(100, 200));
    // Waits longer again, to catch a signal sent a second time.
    QTest::qWait(150);
    QCOMPARE(finished.count(), 1);
}

void TestRdDocView::rightReleaseCancelsEverywhere()
{
    RdDocView view;
    RdDocScene* scene = view.getScene();
    addPortraitPages(scene, 3);
    QVERIFY(showView(view));
    QSignalSpy finished(&view, &RdDocView::sigStampFinish);
    const QPoint at = bringIntoView(view, scene->getPage(1)->mapToScene(QPointF(100, 200)));
    view.stampFile(sealPicture(), 0);
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, at);
    for (const RdPageItem* page : scene->getListPageItem()) {
        QVERIFY(!isStamping(page));
        QVERIFY(!page->getSealItem(0));
    }
    // A signal sent late would slip past an immediate check, so the count is read only after a
    // wait.
    QTest::qWait(150);
    QCOMPARE(finished.count(), 0);
}

void TestRdDocView::pressReportsScrollPage()
{
    RdDocView view;
    RdDocScene* scene = view.getScene();
    addPortraitPages(scene, 3);
    QVERIFY(showView(view));
    const QPointF scenePoint = scene->getPage(1)->mapToScene(QPointF(100, 200));
    const QPoint at = bringIntoView(view, scenePoint);
    QSignalSpy pressed(&view, &RdDocView::sigSealDataWithNoRect);
    view.stampFile(sealPicture(), 0);

    // Without a current page the press is ignored, but stamping stays on: the second click places
    // the seal without another stampFile. It is set after scrolling, since scrolling changes the
    // current page.
    scene->setPage(-1);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(pressed.count(), 0);
    QVERIFY(!scene->getPage(1)->getSealItem(0));

    // The page sent is the one the scroll position lies on, not the one under the pointer.
    scene->setPage(0);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed.first().at(0).toInt(), 0);
    // This signal gives the point in scene coordinates, unlike sigStampFinish, which gives it
    // relative to the page.
    QCOMPARE(pressed.first().at(1).toPointF(), scenePoint);
    QVERIFY(scene->getPage(1)->getSealItem(0));
}

void TestRdDocView::updatePageItemRestacks()
{
    RdDocView view;
    const QImage image(600, 1190, QImage::Format_RGB32);
    for (int i = 0; i < 4; ++i)
        view.addPageImage(QImage(500, 1000, QImage::Format_RGB32));
    view.updatesPageImage(image, 3);
    // There is no page 7, so this call must leave the result of the one before it as it is.
    view.updatesPageImage(image, 7);
    const RdPageItem* page = view.getScene()->getPage(3);
    // 3 * (1190 + 5) = 3585, and with the height of 1190 the scene ends at 4775.
    QCOMPARE(page->y(), 3585.0);
    QCOMPARE(page->height(), 1190);
    // The scene grows to the wider page, and the other pages centre on it.
    QCOMPARE(view.getScene()->sceneRect(), QRectF(0, 0, 600, 4775));
    QCOMPARE(page->x(), 0.0);
    QCOMPARE(view.getScene()->getPage(0)->x(), 50.0);
}

void TestRdDocView::wheel_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("zoomIns");
    QTest::addColumn<int>("zoomOuts");
    QTest::newRow("Ctrl, up") << Qt::KeyboardModifiers(Qt::ControlModifier) << 120 << 1 << 0;
    QTest::newRow("Ctrl, down") << Qt::KeyboardModifiers(Qt::ControlModifier) << -120 << 0 << 1;
    // Only a delta above zero zooms in, so zero falls to the other side.
    QTest::newRow("Ctrl, no turn counts as out") << Qt::KeyboardModifiers(Qt::ControlModifier) << 0 << 0 << 1;
    QTest::newRow("no Ctrl scrolls") << Qt::KeyboardModifiers() << -120 << 0 << 0;
}

void TestRdDocView::wheel()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, delta);
    QFETCH(int, zoomIns);
    QFETCH(int, zoomOuts);
    RdDocView view;
    addPortraitPages(view.getScene(), 3);
    QVERIFY(showView(view));
    // Nothing is connected to the zoom signals but the spies, so the view keeps its scale in this
    // test.
    QSignalSpy in(&view, &RdDocView::sigZoomIn);
    QSignalSpy out(&view, &RdDocView::sigZoomOut);
    bool accepted = false;
    turnWheel(view, QPoint(300, 200), delta, modifiers, &accepted);
    QCOMPARE(in.count(), zoomIns);
    QCOMPARE(out.count(), zoomOuts);
    const bool zooming = zoomIns + zoomOuts > 0;
    if (zooming)
        QVERIFY(accepted);
    // A turn either zooms or scrolls, never both: with Ctrl the bar has to stay at 0.
    QCOMPARE(view.verticalScrollBar()->value() > 0, !zooming);
}

void TestRdDocView::wheelZoomKeepsPointUnderPointer()
{
    RdDocView view;
    addPortraitPages(view.getScene(), 3);
    QVERIFY(showView(view));
    // The view only asks for a zoom and the receiver applies it. The call is direct, so the new
    // scale is set by the time turnWheel returns.
    connect(&view, &RdDocView::sigZoomIn, &view, [&view]() { view.setZoomScale(2.0); });
    view.verticalScrollBar()->setValue(1000);
    view.horizontalScrollBar()->setValue(50);
    const QPoint at(250, 150);
    const QPointF before = view.mapToScene(at);
    turnWheel(view, at, 120, Qt::ControlModifier);
    QCOMPARE(view.getZoomScale(), 2.0);
    const QPointF after = view.mapToScene(at);
    // Scroll bars hold whole pixels, and at scale 2 a pixel is half a scene unit: half a unit off
    // on each axis adds up to the 1.0 allowed.
    QVERIFY2((after - before).manhattanLength() <= 1.0, qPrintable(QStringLiteral("%1,%2 -> %3,%4")
                                                                   .arg(before.x()).arg(before.y())
                                                                   .arg(after.x()).arg(after.y())));
}

// The zoom is kept between 0.1 and 8. The column zoom is the value reported and scale the one in
// the transform, which setZoomValue leaves at 1.
void TestRdDocView::zoom_data()
{
    QTest::addColumn<bool>("matrix"); // setZoomScale, else setZoomValue
    QTest::addColumn<QList<double>>("factors");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("scale");
    QTest::newRow("not cumulative") << true << QList<double>{2.0, 1.5} << 1.5 << 1.5;
    QTest::newRow("below 10 %") << true << QList<double>{0.05} << 0.1 << 0.1;
    QTest::newRow("above 800 %") << true << QList<double>{9.0} << 8.0 << 8.0;
    QTest::newRow("zero is ignored") << true << QList<double>{2.0, 0.0} << 2.0 << 2.0;
    QTest::newRow("negative is ignored") << true << QList<double>{2.0, -1.0} << 2.0 << 2.0;
    // NaN makes every comparison false, so a test for values at or below zero does not catch it.
    QTest::newRow("NaN is ignored") << true << QList<double>{2.0, std::nan("")} << 2.0 << 2.0;
    QTest::newRow("value only") << false << QList<double>{1.5} << 1.5 << 1.0;
    QTest::newRow("value clamped") << false << QList<double>{20.0} << 8.0 << 1.0;
    QTest::newRow("value, zero ignored") << false << QList<double>{3.0, 0.0} << 3.0 << 1.0;
}

void TestRdDocView::zoom()
{
    QFETCH(bool, matrix);
    QFETCH(QList<double>, factors);
    QFETCH(double, zoom);
    QFETCH(double, scale);
    RdDocView view;
    QCOMPARE(view.getZoomScale(), 1.0);
    for (double factor : factors) {
        if (matrix)
            view.setZoomScale(factor);
        else
            view.setZoomValue(factor);
    }
    QCOMPARE(view.getZoomScale(), zoom);
    QCOMPARE(view.transform(), QTransform::fromScale(scale, scale));
}

void TestRdDocView::pageTracking_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QList<int>>("sceneYs");
    QTest::addColumn<QList<int>>("reported");
    QTest::newRow("within the first page") << 1.0 << QList<int>{300, 500} << QList<int>();
    QTest::newRow("into the second page, once") << 1.0 << QList<int>{1200, 1300} << QList<int>{1};
    QTest::newRow("the gap keeps the page") << 1.0 << QList<int>{1130} << QList<int>();
    QTest::newRow("down and back") << 1.0 << QList<int>{2300, 100} << QList<int>{2, 0};
    // Scene y 1100 is scroll value 2200 at this zoom. Taken as a scene position, that would lie on
    // the second page, so the value has to be divided by the zoom first.
    QTest::newRow("zoom 2, first page") << 2.0 << QList<int>{600, 1100} << QList<int>();
    QTest::newRow("zoom 2, second page") << 2.0 << QList<int>{1200} << QList<int>{1};
    QTest::newRow("zoom 2, third page") << 2.0 << QList<int>{2300} << QList<int>{2};
    // Scroll value 1150 here, which would be the second page if the zoom were left out.
    QTest::newRow("zoom 0.5, third page") << 0.5 << QList<int>{2300} << QList<int>{2};
}

void TestRdDocView::pageTracking()
{
    QFETCH(double, zoom);
    QFETCH(QList<int>, sceneYs);
    QFETCH(QList<int>, reported);
    RdDocView view;
    addPortraitPages(view.getScene(), 3);
    QVERIFY(showView(view));
    view.setZoomScale(zoom);
    // Brings the view to a known start before the spy exists, so that reports from the set-up are
    // not counted.
    view.verticalScrollBar()->setValue(0);
    view.getScene()->setPage(0);
    QSignalSpy changed(&view, &RdDocView::sigScrollChange);
    for (int y : sceneYs) {
        view.verticalScrollBar()->setValue(int(y * zoom));
        // A scroll bar clamps what it is given, so this proves that the position was reached.
        QCOMPARE(view.verticalScrollBar()->value(), int(y * zoom));
    }
    QList<int> pages;
    for (const QList<QVariant>& arguments : changed)
        pages << arguments.first().toInt();
    QCOMPARE(pages, reported);
}

void TestRdDocView::turnToPage_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("value");
    QTest::newRow("zoom 1") << 1.0 << 2261;
    QTest::newRow("zoom 2") << 2.0 << 4522;
    // 2261 * 1.1 = 2487.1 becomes 2488. Cut to 2487 it would map back to about 2260.9, in the gap
    // above the page.
    QTest::newRow("zoom 1.1 rounds up") << 1.1 << 2488;
}

void TestRdDocView::turnToPage()
{
    QFETCH(double, zoom);
    QFETCH(int, value);
    RdDocView view;
    addPortraitPages(view.getScene(), 3);
    QVERIFY(showView(view));
    view.setZoomScale(zoom);
    QSignalSpy changed(&view, &RdDocView::sigScrollChange);
    view.turnToPage(2);
    QCOMPARE(view.verticalScrollBar()->value(), value);
    QCOMPARE(view.getScene()->curPage(), 2);
    // The jump changes the current page without reporting a scroll to it.
    QCOMPARE(changed.count(), 0);
    // A page that does not exist lies at 0.
    view.turnToPage(9);
    QCOMPARE(view.verticalScrollBar()->value(), 0);
}

void TestRdDocView::enterClearsCheckedSeal()
{
    RdDocView view;
    addPortraitPages(view.getScene(), 2);
    view.addSeal(sealPicture(), QRectF(50, 60, 0, 0), 1, 3);
    // Page 5 does not exist. Adding and selecting a seal there must do nothing, and must not
    // disturb the seal with the same number on page 1.
    view.addSeal(sealPicture(), QRectF(50, 60, 0, 0), 5, 3);
    view.selectSeal(1, 3);
    view.selectSeal(5, 3);
    RdSealItem* seal = view.getScene()->getPage(1)->getSealItem(3);
    QVERIFY(seal);
    QCOMPARE(seal->pos(), QPointF(50, 60));
    QVERIFY(seal->isHighlighted());
    // Sent by hand, because the view is not shown and no pointer enters it.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&view, &enter);
    QVERIFY(!seal->isHighlighted());
}

QTEST_MAIN(TestRdDocView)
#include "tst_rddocview.moc"

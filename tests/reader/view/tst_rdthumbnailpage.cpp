/*
 * Checks how thumbnails are scaled, painted, stacked and marked. Most tests add images to an
 * RdThumbnailPage and then look up its items through the scroll area, since the helpers read
 * positions and marks from the real child widgets. Painting is judged by single pixels of a
 * grabbed item, and clicks are judged by the marks together with the recorded sigItemClicked
 * signals. Expected sizes rest on an item of 160 x 104 and a gap of 10 between items.
 */
#include "rdthumbnailitem.h"
#include "rdthumbnailpage.h"

#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QImage solid(int w, int h, const QColor& color = Qt::red)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// findChildren returns children in the order they were added to the parent, so the list index
// matches the page index the tests use.
QList<RdThumbnailItem*> itemsOf(RdThumbnailPage& page)
{
    return page.findChild<QScrollArea*>()->widget()->findChildren<RdThumbnailItem*>();
}

int contentHeight(RdThumbnailPage& page)
{
    return page.findChild<QScrollArea*>()->widget()->height();
}

QList<bool> marks(RdThumbnailPage& page)
{
    QList<bool> checked;
    for (RdThumbnailItem* item : itemsOf(page))
        checked.append(item->isChecked());
    return checked;
}
}

class TestRdThumbnailPage : public QObject
{
    Q_OBJECT
private slots:
    void fitting_data();
    void fitting();
    void painting();
    void contentHeight_data();
    void contentHeight();
    void pressMovesTheMark();
    void markFromOutside();
    void addFromFile();
};

void TestRdThumbnailPage::fitting_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("fitted");
    // The height limits here: 1000 * 104 / 1414 is 73.55, cut to 73.
    QTest::newRow("A4 portrait") << QSize(1000, 1414) << QSize(73, 104);
    QTest::newRow("landscape") << QSize(2000, 1000) << QSize(160, 80);
    // Small images are enlarged to the item as well: 16 x 8 grows tenfold to 160 x 80.
    QTest::newRow("small") << QSize(16, 8) << QSize(160, 80);
    QTest::newRow("null") << QSize() << QSize(0, 0);
}

void TestRdThumbnailPage::fitting()
{
    QFETCH(QSize, image);
    QFETCH(QSize, fitted);
    RdThumbnailItem item;
    item.resize(160, 104);
    // QSize() is invalid and stands for the null image, which must come back as an empty size and
    // not cause a division by zero.
    const QImage source = image.isValid() ? solid(image.width(), image.height()) : QImage();
    QCOMPARE(item.adjustImage(source).size(), fitted);
}

void TestRdThumbnailPage::painting()
{
    RdThumbnailItem item;
    item.resize(160, 104);
    item.setImage(solid(1000, 1414, Qt::blue));
    QImage shot = item.grab().toImage();
    // The fitted picture is 73 wide, so x = 80 hits the picture, x = 20 the grey beside it and x =
    // 1 the frame. Checking the item changes the frame colour, which is why x = 1 is probed again
    // below.
    QCOMPARE(shot.pixelColor(80, 52), QColor(Qt::blue));
    QCOMPARE(shot.pixelColor(20, 52), QColor(231, 231, 231));
    QCOMPARE(shot.pixelColor(1, 52), QColor(200, 200, 200));

    item.setChecked(true);
    shot = item.grab().toImage();
    QCOMPARE(shot.pixelColor(1, 52), QColor(59, 183, 119));
}

void TestRdThumbnailPage::contentHeight_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("height");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("one") << 1 << 104;
    // Five items of 104 and four gaps of 10 give 560; there is no gap after the last one.
    QTest::newRow("five") << 5 << 560;
}

void TestRdThumbnailPage::contentHeight()
{
    QFETCH(int, count);
    QFETCH(int, height);
    RdThumbnailPage page;
    page.resize(200, 400);
    page.show();
    for (int i = 0; i < count; ++i)
        page.addItem(solid(100, 141));
    // The leading :: picks the free helper, because inside the class the test slot of the same
    // name hides it.
    QCOMPARE(::contentHeight(page), height);
    page.resize(220, 300);
    QCOMPARE(::contentHeight(page), height);
    const QList<RdThumbnailItem*> items = itemsOf(page);
    // After the resize to 220 the items are centred at (220 - 160) / 2 = 30, and each starts 104 +
    // 10 = 114 below the one before.
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(items.at(i)->geometry(), QRect(30, 114 * i, 160, 104));
}

void TestRdThumbnailPage::pressMovesTheMark()
{
    RdThumbnailPage page;
    page.resize(200, 400);
    for (int i = 0; i < 5; ++i)
        page.addItem(solid(100, 141));
    QSignalSpy clicked(&page, &RdThumbnailPage::sigItemClicked);
    const QList<RdThumbnailItem*> items = itemsOf(page);

    QTest::mouseClick(items.at(1), Qt::LeftButton, {}, QPoint(80, 52));
    QTest::mouseClick(items.at(3), Qt::LeftButton, {}, QPoint(80, 52));
    QCOMPARE(marks(page), (QList<bool>{false, false, false, true, false}));
    // Pressing the item that is already marked keeps the mark and sends no signal, so three clicks
    // give a count of two.
    QTest::mouseClick(items.at(3), Qt::LeftButton, {}, QPoint(80, 52));
    QCOMPARE(marks(page), (QList<bool>{false, false, false, true, false}));
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(clicked.at(0).at(0).toInt(), 1);
    QCOMPARE(clicked.at(1).at(0).toInt(), 3);
}

void TestRdThumbnailPage::markFromOutside()
{
    RdThumbnailPage page;
    // A null image still makes an item, so indexes 0 to 3 exist without any picture.
    for (int i = 0; i < 4; ++i)
        page.addItem(QImage());
    QSignalSpy clicked(&page, &RdThumbnailPage::sigItemClicked);
    page.setItemChecked(2);
    page.setItemChecked(2);
    QCOMPARE(marks(page), (QList<bool>{false, false, true, false}));
    // Indexes -1 and 4 lie just outside the four items; both setters must ignore them and leave
    // the mark on item 2.
    page.setItemChecked(-1);
    page.setItemChecked(4);
    page.setItemImage(4, solid(10, 10));
    page.setItemImage(-1, solid(10, 10));
    QCOMPARE(marks(page), (QList<bool>{false, false, true, false}));
    page.setItemChecked(0);
    QCOMPARE(marks(page), (QList<bool>{true, false, false, false}));
    // Marks set by code stay silent; the signal is kept for clicks, so a listener that sets the
    // mark itself does not trigger itself again.
    QCOMPARE(clicked.count(), 0);
}

void TestRdThumbnailPage::addFromFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("page.png");
    QVERIFY(solid(200, 100, Qt::green).save(path));
    RdThumbnailPage page;
    // A missing file and a folder both fail to load as an image, and neither may leave an empty
    // item behind.
    page.addItem(dir.filePath("missing.png"));
    page.addItem(dir.path());
    QCOMPARE(itemsOf(page).size(), 0);
    page.addItem(path);
    QCOMPARE(itemsOf(page).size(), 1);
    // 200 x 100 is fitted to 160 x 80, so the middle of the item lies inside the picture.
    QCOMPARE(itemsOf(page).at(0)->grab().toImage().pixelColor(80, 52), QColor(Qt::green));
}

QTEST_MAIN(TestRdThumbnailPage)
#include "tst_rdthumbnailpage.moc"

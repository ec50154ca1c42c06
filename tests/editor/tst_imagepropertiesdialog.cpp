/*
 * Drives the image properties dialog through DocImageBlock::setImageProperties and checks what it
 * shows and what it does to the frame. Typically a test builds a frame with picture() on a fresh
 * page, gives whenOpen a callback that works the controls and closes the dialog, and then calls
 * the opener. The callback has to be in place first, because the opener returns only once the
 * dialog is gone. The dialog works in millimetres and percentages while the frame is in pixels at
 * 96 to the inch, so 200 pixels read as 200 * 25.4 / 96 = 52.92 mm.
 */
#include "DialogInput.h"
#include "docblock.h"
#include "docimageblock.h"
#include "docpage.h"
#include "imagepropertiesdialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace DialogInput;

namespace {
const double kMinimum = -1; // stands for the frame's minimum width
}

class TestImagePropertiesDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void editsThroughTheOpener_data();
    void editsThroughTheOpener();
    void noNaturalSize();
    void oneInstance();
    void imageDeletedWhileOpen();
    void secondTargetLeavesTheFirst();

private:
    DocImageBlock* picture(const QRectF& frame, int naturalWidth = 400, int naturalHeight = 300);
    std::unique_ptr<DocPage> page;
};

void TestImagePropertiesDialog::init()
{
    page.reset(new DocPage);
}

// A natural width of 0 leaves the block without a picture, which noNaturalSize relies on. The
// default picture is 400x300, so a 200x150 frame shows it at 50 %.
DocImageBlock* TestImagePropertiesDialog::picture(const QRectF& frame, int naturalWidth, int naturalHeight)
{
    DocImageBlock* image = new DocImageBlock;
    if (naturalWidth > 0) {
        QPixmap pixmap(naturalWidth, naturalHeight);
        pixmap.fill(Qt::red);
        image->setImage(pixmap);
    }
    DocBlock* block = new DocBlock;
    block->setWidget(image);
    block->setPos(frame.x(), frame.y());
    block->resize(frame.size());
    page->addBlock(block, DocPage::Body);
    return image;
}

void TestImagePropertiesDialog::editsThroughTheOpener_data()
{
    QTest::addColumn<QRectF>("start");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("unlock");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QVariantMap>("shown");
    QTest::addColumn<QRectF>("expected");
    QTest::addColumn<bool>("lockedAfter");

    const QRectF half(0, 0, 200, 150);
    QTest::newRow("untouched") << half << "" << "" << false << "ok"
                               << QVariantMap{{"WidthInPercentage", 50.0}, {"HeightInPercentage", 50.0},
                                              {"WidthInMM", 52.92}, {"xInMM", 0.0}}
                               << half << true;
    // 100 mm is 377.95 pixels, and the locked 4:3 ratio gives a height of 75 mm or 283.46 pixels;
    // the frame ends at whole pixels, 378x283. The percentage is 377.95 / 400 = 94.49.
    QTest::newRow("locked width 100 mm") << half << "WidthInMM" << "100" << false << "ok"
                                         << QVariantMap{{"HeightInMM", 75.0}, {"WidthInPercentage", 94.49},
                                                        {"HeightInPercentage", 94.49}}
                                         << QRectF(0, 0, 378, 283) << true;
    QTest::newRow("50 % unlocked") << QRectF(0, 0, 300, 150) << "WidthInPercentage" << "50" << true << "ok"
                                   << QVariantMap{{"WidthInMM", 52.92}, {"HeightInMM", 39.69}} << half << false;
    // Ten percent of a 210 mm wide page is 21 mm, or 79.37 pixels, which lands on 79.
    QTest::newRow("x 10 % of the page") << half << "xInPercentage" << "10" << false << "ok"
                                        << QVariantMap{{"xInMM", 21.0}} << QRectF(79, 0, 200, 150) << true;
    QTest::newRow("placed frame") << QRectF(38, 76, 200, 150) << "" << "" << false << "ok"
                                  << QVariantMap{{"xInMM", 10.05}, {"yInMM", 20.11}, {"xInPercentage", 4.79}}
                                  << QRectF(38, 76, 200, 150) << true;
    QTest::newRow("minus refused") << half << "xInMM" << "-5" << false << "ok" << QVariantMap{{"xInMM", 0.0}}
                                   << half << true;
    // The sixth digit would pass the limit, so 10000 mm stays, which is 37795 pixels. With the
    // lock off the height keeps its 150.
    QTest::newRow("digit past 10000 refused") << half << "WidthInMM" << "100001" << true << "ok"
                                              << QVariantMap{{"WidthInMM", 10000.0}} << QRectF(0, 0, 37795, 150)
                                              << false;
    QTest::newRow("width 0 gives the minimum") << half << "WidthInMM" << "0" << true << "ok" << QVariantMap()
                                               << QRectF(0, 0, kMinimum, 150) << false;
    // Fractional geometry exposes any write-back, since whole pixels would differ from it. These
    // rows also click the ratio lock off and expect it to be on afterwards, so an unapplied close
    // discards that too.
    const QRectF odd(10.5, 20.25, 200.5, 99.75);
    for (const char* how : {"cancel", "escape", "close"})
        QTest::newRow(how) << odd << "WidthInMM" << "100" << true << how << QVariantMap() << odd << true;
}

void TestImagePropertiesDialog::editsThroughTheOpener()
{
    QFETCH(QRectF, start);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, unlock);
    QFETCH(QString, how);
    QFETCH(QVariantMap, shown);
    QFETCH(QRectF, expected);
    QFETCH(bool, lockedAfter);

    DocImageBlock* image = picture(start);
    DocBlock* frame = image->getBlock();
    // The minimum width can be asked for only once the frame exists, so the data row carries -1,
    // which no other row expects as a width, and it is replaced here.
    if (expected.width() == kMinimum)
        expected.setWidth(frame->effectiveSizeHint(Qt::MinimumSize).width());
    QString label;
    QVariantMap seen;
    whenOpen([&](QWidget* dialog) {
        label = dialog->findChild<QLabel*>(QStringLiteral("InitialSize"))->text();
        if (unlock)
            clickAt(dialog, dialog->findChild<QCheckBox*>(QStringLiteral("LockRatio")));
        if (!field.isEmpty())
            type(dialog, field, text);
        // Values are rounded to hundredths to match the literals in the rows. The local map hides
        // the helper of the same name, hence the qualified call.
        for (const QString& name : shown.keys())
            seen[name] = std::round(DialogInput::shown(dialog, name) * 100) / 100;
        finish(dialog, how);
    });
    image->setImageProperties();
    // The label gives the size the dialog opened with, so this text holds just for rows that start
    // at 200x150.
    if (start == QRectF(0, 0, 200, 150))
        QCOMPARE(label, QStringLiteral("Width: 52.9167 mm, Height: 39.6875 mm"));
    QCOMPARE(seen, shown);
    QCOMPARE(QRectF(frame->pos(), frame->size()), expected);
    QCOMPARE(image->isWidthHeightRatioLocked(), lockedAfter);
}

// Without a picture there is nothing to take a percentage of: both percentages stay at 0 and
// typing 50 moves nothing. Typing 100 mm then changes the width alone, to 378 pixels, even though
// the test never touches the ratio lock.
void TestImagePropertiesDialog::noNaturalSize()
{
    DocImageBlock* image = picture(QRectF(0, 0, 200, 150), 0, 0);
    QVariantMap seen;
    whenOpen([&](QWidget* dialog) {
        seen["opened"] = DialogInput::shown(dialog, QStringLiteral("WidthInPercentage"));
        type(dialog, QStringLiteral("WidthInPercentage"), QStringLiteral("50"));
        type(dialog, QStringLiteral("HeightInPercentage"), QStringLiteral("50"));
        seen["width"] = DialogInput::shown(dialog, QStringLiteral("WidthInMM"));
        type(dialog, QStringLiteral("WidthInMM"), QStringLiteral("100"));
        seen["height"] = DialogInput::shown(dialog, QStringLiteral("HeightInMM"));
        seen["percent"] = DialogInput::shown(dialog, QStringLiteral("WidthInPercentage"));
        finish(dialog, QStringLiteral("ok"));
    });
    image->setImageProperties();
    QCOMPARE(seen, (QVariantMap{{"opened", 0.0}, {"width", 52.92}, {"height", 39.69}, {"percent", 0.0}}));
    QCOMPARE(image->getBlock()->size(), QSizeF(378, 150));
}

void TestImagePropertiesDialog::oneInstance()
{
    ImagePropertiesDialog* first = ImagePropertiesDialog::getInstance();
    QCOMPARE(ImagePropertiesDialog::getInstance(), first);
    // The first dialog is still alive after this call, so the second must have another address,
    // and the test deletes both itself.
    ImagePropertiesDialog::DestoryInstance();
    ImagePropertiesDialog* second = ImagePropertiesDialog::getInstance();
    QVERIFY(second != first);
    delete first;
    delete second;
    // The second dialog was deleted without DestoryInstance, so getInstance has to make a new one.
    // Addresses are not compared here because a freed one may be reused.
    ImagePropertiesDialog* third = ImagePropertiesDialog::getInstance();
    DocImageBlock* image = picture(QRectF(0, 0, 200, 150));
    bool same = false;
    whenOpen([&](QWidget* dialog) {
        same = dialog == third;
        type(dialog, QStringLiteral("xInPercentage"), QStringLiteral("10"));
        finish(dialog, QStringLiteral("ok"));
    });
    image->setImageProperties();
    QVERIFY(same);
    QCOMPARE(image->getBlock()->pos(), QPointF(79, 0));
}

void TestImagePropertiesDialog::imageDeletedWhileOpen()
{
    DocImageBlock* image = picture(QRectF(0, 0, 200, 150));
    // Starting from true makes the test fail if the callback never runs.
    bool stillOpen = true;
    whenOpen([&](QWidget* dialog) {
        type(dialog, QStringLiteral("WidthInMM"), QStringLiteral("100"));
        DocBlock* frame = image->getBlock();
        // There is no finish() in this callback: the dialog has to close by itself when its frame
        // goes, with an edit still pending. Nothing may use the image pointer after the delete.
        frame->remove();
        delete frame;
        stillOpen = dialog->isVisible();
    });
    image->setImageProperties();
    QVERIFY(!stillOpen);
}

void TestImagePropertiesDialog::secondTargetLeavesTheFirst()
{
    const QRectF odd(10.5, 20.25, 200.5, 99.75);
    DocImageBlock* a = picture(odd);
    DocImageBlock* b = picture(QRectF(0, 0, 200, 150));
    // A listener of the dialog's own keeps hearing it across targets.
    QSignalSpy sent(ImagePropertiesDialog::getInstance(), &ImagePropertiesDialog::changeImageProperties);
    whenOpen([](QWidget* dialog) { finish(dialog, QStringLiteral("cancel")); });
    a->setImageProperties();
    whenOpen([&](QWidget* dialog) {
        // Calling init for a while the dialog is open for b must not redirect the edit: the 10 %
        // goes to b, and a keeps its fractional geometry.
        ImagePropertiesDialog::getInstance()->init(a);
        type(dialog, QStringLiteral("xInPercentage"), QStringLiteral("10"));
        finish(dialog, QStringLiteral("ok"));
    });
    b->setImageProperties();
    QCOMPARE(QRectF(a->getBlock()->pos(), a->getBlock()->size()), odd);
    QCOMPARE(b->getBlock()->pos(), QPointF(79, 0));
    // Cancel sends nothing and OK sends once, so a count of 1 shows that changing targets neither
    // drops this listener nor doubles the signal.
    QCOMPARE(sent.count(), 1);
}

QTEST_MAIN(TestImagePropertiesDialog)
#include "tst_imagepropertiesdialog.moc"

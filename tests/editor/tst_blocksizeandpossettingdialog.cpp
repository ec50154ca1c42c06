/*
 * Opens the size and position dialog through a frame, works its fields as a user would and checks
 * the frame's geometry afterwards. A test queues its handler with whenOpen before calling the
 * opener, and its checks run once the opener returns. The fields hold whole millimetres while
 * frames are measured in pixels, so the expected numbers include what converting both ways loses.
 * The later tests turn to the shared dialog instance: releasing it, deleting it, and changing or
 * losing its target while it is open.
 */
#include "DialogInput.h"
#include "EditorProbe.h"
#include "PageInput.h"
#include "blocksizeandpossettingdialog.h"
#include "docblock.h"
#include "docpage.h"
#include "doctextblock.h"

#include <QtTest>

#include <memory>

using namespace DialogInput;
using namespace EditorProbe;
using namespace PageInput;

namespace {
// The data rows are built without a frame to ask, so editsThroughTheOpener replaces this with the
// size hint of its own frame.
const double kMinimum = -1; // stands for the frame's minimum width
}

class TestBlockSizeAndPosSettingDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void editsThroughTheOpener_data();
    void editsThroughTheOpener();
    void menuEntryOpensIt();
    void oneInstance();
    void frameDeletedWhileOpen();
    void releasedWhileOpen();
    void secondTargetLeavesTheFirst();

private:
    DocBlock* frame(const QRectF& rect);
    std::unique_ptr<DocPage> page;
};

void TestBlockSizeAndPosSettingDialog::init()
{
    // QtTest calls this before each test function and each data row, so frames from one row never
    // reach the next.
    page.reset(new DocPage);
}

DocBlock* TestBlockSizeAndPosSettingDialog::frame(const QRectF& rect)
{
    return addFrame(page.get(), rect, colourWidget(Qt::red));
}

void TestBlockSizeAndPosSettingDialog::editsThroughTheOpener_data()
{
    QTest::addColumn<QRectF>("start");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("how");
    QTest::addColumn<double>("shownWidth");
    QTest::addColumn<double>("shownX");
    QTest::addColumn<QRectF>("expected");

    const QRectF square(0, 0, 378, 378);
    QTest::newRow("378 px is 100 mm") << square << "" << "" << "ok" << 100.0 << 0.0 << square;
    // 200 px is 52.9 mm; the field shows 52, and OK writes back 196.5 px rounded to 197, so
    // accepting without an edit can still change a frame.
    QTest::newRow("200 px cut to 52 mm") << QRectF(0, 0, 200, 378) << "" << "" << "ok" << 52.0 << 0.0
                                         << QRectF(0, 0, 197, 378);
    // The fraction is cut, not rounded: 50 mm gives 189 px, where 51 mm would give 193.
    QTest::newRow("typed 50.75") << square << "widthValue" << "50.75" << "ok" << 100.0 << 0.0
                                 << QRectF(0, 0, 189, 378);
    QTest::newRow("left of the page") << QRectF(-30, 0, 378, 378) << "" << "" << "ok" << 100.0 << 0.0 << square;
    QTest::newRow("minus refused") << square << "xValue" << "-5" << "ok" << 100.0 << 0.0 << square;
    QTest::newRow("digit past 1000 refused") << square << "widthValue" << "10001" << "ok" << 100.0 << 0.0
                                             << QRectF(0, 0, 3780, 378);
    QTest::newRow("width 0 gives the minimum") << square << "widthValue" << "0" << "ok" << 100.0 << 0.0
                                               << QRectF(0, 0, kMinimum, 378);
    // Fractional geometry reveals any write by a dismissed dialog: 10.5 and 200.5 px show as 2 and
    // 53 mm, and writing those back would lose the fractions.
    const QRectF odd(10.5, 20.25, 200.5, 99.75);
    for (const char* how : {"cancel", "escape", "close"})
        QTest::newRow(how) << odd << "widthValue" << "80" << how << 53.0 << 2.0 << odd;
}

void TestBlockSizeAndPosSettingDialog::editsThroughTheOpener()
{
    QFETCH(QRectF, start);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, how);
    QFETCH(double, shownWidth);
    QFETCH(double, shownX);
    QFETCH(QRectF, expected);

    DocBlock* block = frame(start);
    if (expected.width() == kMinimum)
        expected.setWidth(block->effectiveSizeHint(Qt::MinimumSize).width());
    // No row expects -1, so a handler that never ran fails the comparisons below.
    double width = -1;
    double x = -1;
    // Queued first because the results are read as soon as the opener returns; the captures are
    // references to locals of this call.
    whenOpen([&](QWidget* dialog) {
        width = shown(dialog, QStringLiteral("widthValue"));
        x = shown(dialog, QStringLiteral("xValue"));
        if (!field.isEmpty())
            type(dialog, field, text);
        finish(dialog, how);
    });
    block->sizeAndPositionDialog();
    QCOMPARE(width, shownWidth);
    QCOMPARE(x, shownX);
    QCOMPARE(QRectF(block->pos(), block->size()), expected);
}

void TestBlockSizeAndPosSettingDialog::menuEntryOpensIt()
{
    DocBlock* block = addFrame(page.get(), QRectF(0, 0, 200, 378), nullptr);
    block->setWidget(new DocTextBlock(nullptr));
    bool opened = false;
    whenOpen([&](QWidget* dialog) {
        opened = dialog == BlockSizeAndPosSettingDialog::getInstance();
        type(dialog, QStringLiteral("xValue"), QStringLiteral("10"));
        finish(dialog, QStringLiteral("ok"));
    });
    actionNamed(block->getMenu(), QStringLiteral("大小和位置调整"))->trigger();
    QVERIFY(opened);
    // 10 mm is 37.8 px, rounded to 38.
    QCOMPARE(block->pos().x(), 38.0);
}

void TestBlockSizeAndPosSettingDialog::oneInstance()
{
    BlockSizeAndPosSettingDialog* first = BlockSizeAndPosSettingDialog::getInstance();
    QCOMPARE(BlockSizeAndPosSettingDialog::getInstance(), first);
    BlockSizeAndPosSettingDialog::DestoryInsatance();
    QPointer<BlockSizeAndPosSettingDialog> second = BlockSizeAndPosSettingDialog::getInstance();
    // The first dialog is still alive here, so the new one cannot have reused its address.
    QVERIFY(second != first);
    delete first;
    // Deleted without DestoryInsatance: getInstance must notice and supply a usable dialog, not a
    // dangling pointer.
    delete second.data();
    BlockSizeAndPosSettingDialog* third = BlockSizeAndPosSettingDialog::getInstance();
    QVERIFY(third);
    DocBlock* block = frame(QRectF(0, 0, 200, 378));
    whenOpen([&](QWidget* dialog) {
        QCOMPARE(dialog, third);
        finish(dialog, QStringLiteral("ok"));
    });
    block->sizeAndPositionDialog();
    QCOMPARE(block->size().width(), 197.0);
}

void TestBlockSizeAndPosSettingDialog::frameDeletedWhileOpen()
{
    DocBlock* block = frame(QRectF(0, 0, 200, 378));
    bool stillOpen = true;
    whenOpen([&](QWidget* dialog) {
        type(dialog, QStringLiteral("widthValue"), QStringLiteral("80"));
        block->remove();
        delete block;
        // Read inside the handler, so the dialog has to close during the deletion itself, not on a
        // later event.
        stillOpen = dialog->isVisible();
    });
    block->sizeAndPositionDialog();
    QVERIFY(!stillOpen);
    QVERIFY(!BlockSizeAndPosSettingDialog::getInstance()->isVisible());
}

void TestBlockSizeAndPosSettingDialog::releasedWhileOpen()
{
    DocBlock* block = frame(QRectF(0, 0, 200, 378));
    QPointer<BlockSizeAndPosSettingDialog> released;
    whenOpen([&](QWidget* dialog) {
        released = BlockSizeAndPosSettingDialog::getInstance();
        BlockSizeAndPosSettingDialog::DestoryInsatance();
        finish(dialog, QStringLiteral("ok"));
    });
    block->sizeAndPositionDialog();
    QCOMPARE(block->size().width(), 197.0);
    QVERIFY(BlockSizeAndPosSettingDialog::getInstance() != released);
    // The QPointer is null if the dialog is already gone, and deleting null does nothing.
    delete released.data();
}

void TestBlockSizeAndPosSettingDialog::secondTargetLeavesTheFirst()
{
    const QRectF odd(10.5, 20.25, 200.5, 99.75);
    DocBlock* a = frame(odd);
    DocBlock* b = frame(QRectF(0, 0, 200, 378));
    whenOpen([](QWidget* dialog) { finish(dialog, QStringLiteral("cancel")); });
    a->sizeAndPositionDialog();
    whenOpen([&](QWidget* dialog) {
        // Retargets the dialog while it is open for b; OK must still write to b and leave a's
        // fractions alone.
        BlockSizeAndPosSettingDialog::getInstance()->init(a);
        finish(dialog, QStringLiteral("ok"));
    });
    b->sizeAndPositionDialog();
    QCOMPARE(QRectF(a->pos(), a->size()), odd);
    QCOMPARE(b->size().width(), 197.0);
}

QTEST_MAIN(TestBlockSizeAndPosSettingDialog)
#include "tst_blocksizeandpossettingdialog.moc"

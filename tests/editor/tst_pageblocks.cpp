/*
 * Exercises a page and the text, table, image and path frames on it with real mouse, keyboard,
 * menu and file dialog input. Before each test init() makes a passage holding one page; frames
 * then come either from place(), which adds them directly, or from the page's own drawing and
 * insert commands. Results are read back through the layers with blocksOf(), through signals
 * relayed up to the passage, and through pixels of the grabbed or saved page. Tests that depend on
 * keyboard focus call showActive() before they click.
 */
#include "CT_Path.h"
#include "EditorProbe.h"
#include "PageInput.h"
#include "docblock.h"
#include "doclayer.h"
#include "docimageblock.h"
#include "docpage.h"
#include "docpassage.h"
#include "docpathblock.h"
#include "doctable.h"
#include "doctextblock.h"

#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <memory>

using namespace EditorProbe;
using namespace PageInput;

namespace {
// getBlocks() hands over a heap-allocated vector, which is freed here after copying. The copy
// holds the same block pointers, so it is a snapshot of the list and not of the blocks.
QVector<DocBlock*> blocksOf(DocLayer* layer)
{
    std::unique_ptr<QVector<DocBlock*>> blocks(layer->getBlocks());
    return *blocks;
}

// Any kind other than the three named gives a path block. The image is 40x20, and resizingAnImage
// depends on that 2:1 ratio.
QWidget* contentOf(const QString& kind)
{
    // The cast selects the constructor that takes a parent widget.
    if (kind == QLatin1String("text"))
        return new DocTextBlock(static_cast<QWidget*>(nullptr));
    if (kind == QLatin1String("table"))
        return new DocTable;
    if (kind == QLatin1String("image")) {
        DocImageBlock* image = new DocImageBlock;
        QPixmap pixmap(40, 20);
        pixmap.fill(Qt::red);
        image->setImage(pixmap);
        return image;
    }
    return new DocPathBlock;
}

// A frame of that kind, embedded through the overload of its content type.
DocBlock* frameOf(const QString& kind)
{
    DocBlock* frame = new DocBlock;
    QWidget* content = contentOf(kind);
    // An overload is picked at compile time from the static type, so the content must be cast back
    // from QWidget* before the call. The last branch takes whatever the others did not, in line
    // with the fallback in contentOf().
    if (DocTable* table = qobject_cast<DocTable*>(content))
        frame->setWidget(table);
    else if (DocTextBlock* text = qobject_cast<DocTextBlock*>(content))
        frame->setWidget(text);
    else if (DocImageBlock* image = qobject_cast<DocImageBlock*>(content))
        frame->setWidget(image);
    else
        frame->setWidget(qobject_cast<DocPathBlock*>(content));
    return frame;
}

const QColor kGrid(158, 82, 10);
}

class TestPageBlocks : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void relays_data();
    void relays();
    void textFocusOrder();
    void typingGrowsTheFrame();
    void frameMenus_data();
    void frameMenus();
    void drawnLine();
    void drawnFrames_data();
    void drawnFrames();
    void addTable();
    void addPathTable();
    void addImage();
    void addImageRefusesANonPicture();
    void resizingAnImage_data();
    void resizingAnImage();
    void pageShowsAndSavesItsBlocks();

private:
    void showActive();
    DocBlock* place(const QString& kind, const QRectF& rect, DocPage::Layer layer = DocPage::Body);
    std::unique_ptr<DocPassage> passage;
    // Not owned here: cleanup() resets the passage alone, and init() assigns a new page before the
    // pointer is used again.
    DocPage* page = nullptr;
    // Shared by the tests of one run and removed with the test object, so tests that write files
    // use different names in it.
    QTemporaryDir dir;
};

// A click as the window system delivers it, which gives focus by the widgets' focus policies.
void clickInto(DocPage* page, QPoint at)
{
    QTest::mouseClick(page->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void TestPageBlocks::init()
{
    // The spies made from signal names record these arguments.
    qRegisterMetaType<DocTextBlock*>();
    qRegisterMetaType<DocTable*>();
    qRegisterMetaType<DocImageBlock*>();
    qRegisterMetaType<DocPathBlock*>();
    passage.reset(DocPassage::createEmptyPassage());
    page = new DocPage;
    passage->addPage(page);
}

void TestPageBlocks::cleanup()
{
    passage.reset();
}

// A widget gets keyboard focus only in an active window, and the focus signals and typed keys
// under test depend on it.
void TestPageBlocks::showActive()
{
    passage->resize(900, 700);
    passage->show();
    passage->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(passage.get()));
}

DocBlock* TestPageBlocks::place(const QString& kind, const QRectF& rect, DocPage::Layer layer)
{
    DocBlock* frame = frameOf(kind);
    frame->setPos(rect.x(), rect.y());
    frame->resize(rect.size());
    page->addBlock(frame, layer);
    return frame;
}

void TestPageBlocks::relays_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("signalNames");
    QTest::addColumn<bool>("moved");
    // The signal that carries the content pointer has to come last in each list, because relays()
    // reads the argument of the last spy.
    const QStringList text = {"signals_currentBlockFormatChanged(QTextBlockFormat)",
                              "signals_currentCharFormatChanged(QTextCharFormat)",
                              "signals_currentTextBlock(DocTextBlock*)"};
    const QStringList table = {"signals_currentBlockFormatChanged(QTextBlockFormat)",
                               "signals_currentCharFormatChanged(QTextCharFormat)",
                               "signals_currentTableBlock(DocTable*)"};
    for (bool moved : {false, true}) {
        const char* where = moved ? ", after a layer change" : "";
        QTest::addRow("text%s", where) << "text" << text << moved;
        QTest::addRow("table%s", where) << "table" << table << moved;
        QTest::addRow("image%s", where) << "image" << QStringList{"signals_currentImageBlock(DocImageBlock*)"} << moved;
        QTest::addRow("path%s", where) << "path" << QStringList{"signals_currentPathBlock(DocPathBlock*)"} << moved;
    }
}

void TestPageBlocks::relays()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, signalNames);
    QFETCH(bool, moved);
    showActive();
    // The spy must exist before place(), since the page emits this signal while the frame is being
    // added.
    QSignalSpy inserted(page, &DocPage::signals_insertTextBlock);
    DocBlock* frame = place(kind, QRectF(100, 100, 200, 60));
    QWidget* content = frame->widget();
    QCOMPARE(inserted.count(), kind == QLatin1String("text") ? 1 : 0);
    // The move comes before the other spies are made, so whatever it emits is not counted. What is
    // tested is that the relays still work, and fire once, after a layer change.
    if (moved)
        page->changeBlockLayer(frame, DocPage::Foreground);
    std::vector<std::unique_ptr<QSignalSpy>> relayed;
    std::vector<std::unique_ptr<QSignalSpy>> emitted;
    const QStringList sourceNames = {"signals_currentBlockFormatChanged(QTextBlockFormat)",
                                     "signals_currentCharFormatChanged(QTextCharFormat)"};
    for (const QString& name : signalNames) {
        // A signal name given as a string needs the leading "2" that the SIGNAL() macro would add.
        relayed.emplace_back(new QSignalSpy(passage.get(), QByteArray("2") + name.toLatin1()));
        QString source = name;
        // Some content signals are spelled differently from those of the passage, for instance
        // currentTable for currentTableBlock, and currrentImageBlock with three r's for
        // currentImageBlock. The text names match no pattern and pass unchanged.
        source.replace(QStringLiteral("currentTableBlock"), QStringLiteral("currentTable"))
            .replace(QStringLiteral("currentImageBlock"), QStringLiteral("currrentImageBlock"))
            .replace(QStringLiteral("currentPathBlock"), QStringLiteral("currrentPathBlock"));
        emitted.emplace_back(new QSignalSpy(content, QByteArray("2") + source.toLatin1()));
    }
    clickInto(page, QPoint(150, 115));
    for (size_t i = 0; i < relayed.size(); ++i) {
        // Requiring an emission first keeps the next check from passing on 0 == 0. Equal counts
        // then show that nothing is lost and nothing is connected twice.
        QVERIFY2(emitted[i]->count() > 0, qPrintable(signalNames.at(int(i))));
        QCOMPARE(relayed[i]->count(), emitted[i]->count());
    }
    // constData() points at the pointer stored in the variant. Reading it as QObject* serves all
    // four content types, provided QObject is the first base of the class.
    const QVariant last = relayed.back()->last().first();
    QCOMPARE(*static_cast<QObject* const*>(last.constData()), static_cast<QObject*>(content));
}

void TestPageBlocks::textFocusOrder()
{
    showActive();
    DocBlock* frame = place(QStringLiteral("text"), QRectF(100, 100, 200, 60));
    QStringList order;
    DocTextBlock* text = frame->getTextBlock();
    connect(passage.get(), &DocPassage::signals_currentBlockFormatChanged, this, [&order] { order << "block"; });
    connect(passage.get(), &DocPassage::signals_currentCharFormatChanged, this, [&order] { order << "char"; });
    connect(passage.get(), &DocPassage::signals_currentTextBlock, this, [&order, text](DocTextBlock* current) {
        order << (current == text ? "text" : "other");
    });
    clickInto(page, QPoint(150, 115));
    // Just the first three are compared; the formats have to arrive before the block itself, and
    // later repeats do not matter.
    QCOMPARE(order.mid(0, 3), (QStringList{"block", "char", "text"}));
}

void TestPageBlocks::typingGrowsTheFrame()
{
    showActive();
    DocBlock* frame = place(QStringLiteral("text"), QRectF(100, 100, 300, 20));
    DocTextBlock* text = frame->getTextBlock();
    // The frame starts only 20 high, from 100 to 120, so the click goes to 105 here and not to 115
    // as in the taller frames.
    clickInto(page, QPoint(150, 105));
    QVERIFY(text->hasFocus());
    QTest::keyClicks(page, QStringLiteral("Hello world"));
    QCOMPARE(text->getType(), QStringLiteral("DocTextBlockHello"));
    QTest::keyClick(page, Qt::Key_Return);
    QTest::keyClicks(page, QStringLiteral("two"));
    QTest::keyClick(page, Qt::Key_Return);
    QTest::keyClicks(page, QStringLiteral("three"));
    // The frame follows the height of the document plus 10, cut to a whole number.
    const int grown = int(text->document()->size().height() + 10);
    QVERIFY(grown > 30);
    QCOMPARE(int(frame->size().height()), grown);
    // Ten backspaces remove "three", a line break, "two" and the other line break (5 + 1 + 3 + 1),
    // which leaves one line. The frame keeps its height: it grows with the text but does not
    // shrink.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(page, Qt::Key_Backspace);
    QCOMPARE(int(frame->size().height()), grown);
}

void TestPageBlocks::frameMenus_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("head");
    QTest::addColumn<QStringList>("tail");
    const QStringList edit = {"剪切", "复制", "粘贴", "全选", "-", "粗体", "斜体", "设置字体颜色", "-", "字体窗口测试", "段落"};
    const QStringList frameEntries = {"-", "大小和位置调整", "子菜单", "删除"};
    QTest::newRow("text") << "text" << edit << frameEntries;
    QTest::newRow("table") << "table" << edit << frameEntries;
    // An image menu has no entry for size and position, and a path frame yields an empty menu.
    QTest::newRow("image") << "image" << QStringList{"更改图片", "图片属性"} << QStringList{"-", "子菜单", "删除"};
    QTest::newRow("path") << "path" << QStringList() << QStringList();
}

void TestPageBlocks::frameMenus()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, head);
    QFETCH(QStringList, tail);
    // Foreground is used because Body is the default of place(); a menu that ticked the default
    // layer would then be caught.
    DocBlock* frame = place(kind, QRectF(10, 10, 200, 60), DocPage::Foreground);
    QList<QGraphicsItem*> items = {frame};
    QMenu* menu = page->getMenu(items);
    const QStringList found = entries(menu);
    if (head.isEmpty()) {
        QVERIFY(found.isEmpty());
        return;
    }
    // The start and the end of the menu are compared separately, so entries between them are left
    // open.
    QCOMPARE(found.mid(0, head.size()), head);
    QCOMPARE(found.mid(found.size() - tail.size()), tail);
    QMenu* layers = actionNamed(menu, QStringLiteral("子菜单"))->menu();
    QCOMPARE(entries(layers), (QStringList{"前景层", "正文层", "背景层"}));
    QVERIFY(actionNamed(layers, QStringLiteral("前景层"))->isChecked());
    QVERIFY(!actionNamed(layers, QStringLiteral("背景层"))->isChecked());
    actionNamed(layers, QStringLiteral("背景层"))->trigger();
    QCOMPARE(frame->Layer(), DocPage::Background);
}

void TestPageBlocks::drawnLine()
{
    page->onChangeDrawStatus(true);
    // A click without a drag must not leave an empty line behind.
    click(page, QPoint(300, 300));
    QVERIFY(blocksOf(page->getBodyLayer()).isEmpty());
    // The line is drawn from upper right to lower left, so the frame must be normalised: its
    // corner is the smaller x and y, (40, 50), and its size 60x30.
    press(page, QPoint(100, 50));
    drag(page, QPoint(70, 60));
    release(page, QPoint(40, 80));
    const QVector<DocBlock*> drawn = blocksOf(page->getBodyLayer());
    QCOMPARE(drawn.size(), 1);
    DocBlock* frame = drawn.first();
    QVERIFY(frame->isPathBlock());
    QCOMPARE(frame->pos(), QPointF(40, 50));
    QCOMPARE(frame->size(), QSizeF(60, 30));
    QCOMPARE(frame->GetBlockChange(), 0);
    DocPathBlock* path = frame->getPathBlock();
    QCOMPARE(path->getCTPaths().size(), 1);
    // Path data is in millimetres relative to the frame: 60 pixels are 15.875 mm and 30 are
    // 7.9375. It begins at the right edge, which keeps the direction of the drag.
    QCOMPARE(path->getCTPaths().first()->AbbreviatedData, QStringLiteral("M 15.875 0 L 0 7.9375 C"));
    QCOMPARE(path->getCanvas()->size(), QSize(65, 35));
    // At x = 30 the line from (60, 0) to (0, 30) is at y = 15, so it may colour either
    // neighbouring row. Pixel (10, 5) lies on the opposite diagonal and must stay clear, which
    // rules out a mirrored line.
    QVERIFY(qAlpha(path->getCanvas()->pixel(30, 14)) > 100 || qAlpha(path->getCanvas()->pixel(30, 15)) > 100);
    QCOMPARE(qAlpha(path->getCanvas()->pixel(10, 5)), 0);
}

void TestPageBlocks::drawnFrames_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("text");
    QTest::addColumn<bool>("table");
    QTest::newRow("text") << 0 << true << false;
    QTest::newRow("table") << 2 << false << true;
}

void TestPageBlocks::drawnFrames()
{
    QFETCH(int, type);
    QFETCH(bool, text);
    QFETCH(bool, table);
    // Type 0 draws a text frame and type 2 a table. Both values have to be set before the press,
    // and the layer given here decides where the frame ends up.
    page->setInsertBlockType(DocPage::InsertBlockInfo(DocPage::Foreground, type));
    page->setBlockFlag(DocPage::ReadyToDraw);
    press(page, QPoint(300, 400));
    drag(page, QPoint(250, 380));
    release(page, QPoint(200, 350));
    const QVector<DocBlock*> drawn = blocksOf(page->getForegroundLayer());
    QCOMPARE(drawn.size(), 1);
    QCOMPARE(drawn.first()->pos(), QPointF(200, 350));
    QCOMPARE(drawn.first()->isTextBlock(), text);
    QCOMPARE(drawn.first()->isTableBlock(), table);
    QCOMPARE(drawn.first()->GetBlockChange(), 1);
}

void TestPageBlocks::addTable()
{
    // The type is 0, as for text, yet the menu entry must insert a table; the layer is still taken
    // from this setting.
    page->setInsertBlockType(DocPage::InsertBlockInfo(DocPage::Background, 0));
    QList<QGraphicsItem*> none;
    actionNamed(actionNamed(page->getMenu(none), QStringLiteral("插入"))->menu(), QStringLiteral("表格"))->trigger();
    const QVector<DocBlock*> added = blocksOf(page->getBackgroundLayer());
    QCOMPARE(added.size(), 1);
    DocBlock* frame = added.first();
    QVERIFY(frame->isTableBlock());
    // The table is placed as a centred square of 0.8 page widths, then its height shrinks to the
    // document while the position stays. On a page 794 wide the side is 635.2 and the frame width
    // 635.
    const double side = 0.8 * page->width();
    QCOMPARE(frame->pos(), QPointF((page->width() - side) / 2, (page->height() - side) / 2));
    QCOMPARE(frame->size().width(), double(int(side)));
    QCOMPARE(int(frame->size().height()), int(frame->getTableBlock()->document()->size().height()));
    QVERIFY(frame->size().height() < side / 2);
    QCOMPARE(frame->GetBlockChange(), 1);
}

void TestPageBlocks::addPathTable()
{
    page->addPathTable();
    const QVector<DocBlock*> added = blocksOf(page->getBodyLayer());
    QCOMPARE(added.size(), 1);
    DocBlock* frame = added.first();
    QVERIFY(frame->isPathBlock());
    QCOMPARE(frame->size(), QSizeF(page->width(), 76));
    QCOMPARE(frame->GetBlockChange(), 1);
    const QPoint origin = frame->pos().toPoint();
    const QImage shot = page->grab().toImage();
    // The frame lies at a fractional position: the line may fall on either of two rows.
    QVERIFY(hasColour(shot, QRect(origin + QPoint(100, 37), QSize(1, 3)), kGrid, 60));
    // The line runs at half of the 76 pixel height, near row 38. Rows 34, 35, 41 and 42 must be
    // free of its colour, so a thick or filled shape would fail.
    QVERIFY(!hasColour(shot, QRect(origin + QPoint(100, 34), QSize(1, 2)), kGrid, 60));
    QVERIFY(!hasColour(shot, QRect(origin + QPoint(100, 41), QSize(1, 2)), kGrid, 60));
}

void TestPageBlocks::addImage()
{
    const QString file = dir.filePath(QStringLiteral("pic.png"));
    QPixmap pixmap(60, 30);
    pixmap.fill(Qt::red);
    QVERIFY(pixmap.save(file));
    // The answer is arranged beforehand because addImage() opens a modal file dialog and waits for
    // it.
    answerModals({chooseFile(file)});
    page->addImage();
    const QVector<DocBlock*> added = blocksOf(page->getBodyLayer());
    QCOMPARE(added.size(), 1);
    DocBlock* frame = added.first();
    QVERIFY(frame->isImageBlock());
    // The top left corner of the image goes to the middle of the page; the image itself is not
    // centred on that point.
    QCOMPARE(frame->pos(), QPointF(397, 561.5));
    QCOMPARE(frame->size(), QSizeF(60, 30));
    QCOMPARE(frame->GetBlockChange(), 1);
    QCOMPARE(frame->getImageBlock()->getWidthHeightRatio(), 2.0);
}

void TestPageBlocks::addImageRefusesANonPicture()
{
    const QString file = dir.filePath(QStringLiteral("notes.txt"));
    QVERIFY(writeFile(file, "not a picture"));
    QString title;
    QString text;
    // Answers are listed in the order the dialogs appear: the file choice, then the message whose
    // title and text are copied out.
    answerModals({chooseFile(file), readMessage(&title, &text)});
    page->addImage();
    QCOMPARE(title, QStringLiteral("OFD"));
    QCOMPARE(text, QStringLiteral("Cannot open file %1.").arg(file));
    QVERIFY(blocksOf(page->getBodyLayer()).isEmpty());
}

void TestPageBlocks::resizingAnImage_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QSizeF>("size");
    // The frame starts at (100, 100) with ratio 2:1. Dragging to (200, 180) spans 100x80, where
    // the width limits the result to 100x50; (200, 140) spans 100x40, where the height limits it
    // to 80x40.
    QTest::newRow("locked, wide drag") << true << QPoint(200, 180) << QSizeF(100, 50);
    QTest::newRow("locked, flat drag") << true << QPoint(200, 140) << QSizeF(80, 40);
    QTest::newRow("unlocked") << false << QPoint(200, 180) << QSizeF(100, 80);
    // A pointer beyond the opposite corner would give a negative size; the frame stops at 5x5,
    // where the ratio is no longer kept.
    QTest::newRow("up-left of the corner") << true << QPoint(50, 50) << QSizeF(5, 5);
}

void TestPageBlocks::resizingAnImage()
{
    QFETCH(bool, locked);
    QFETCH(QPoint, to);
    QFETCH(QSizeF, size);
    DocBlock* frame = place(QStringLiteral("image"), QRectF(100, 100, 40, 20));
    frame->getImageBlock()->setWidthHeightRatioLocked(locked);
    QSignalSpy resized(frame, &DocBlock::signal_resize);
    // The press lands 2 pixels inside the lower right corner at (140, 120), which starts a resize
    // instead of a move.
    press(page, QPoint(138, 118));
    QCOMPARE(int(page->getBlockFlag()), int(DocPage::ResizingImage));
    drag(page, to);
    release(page, to);
    QCOMPARE(int(page->getBlockFlag()), int(DocPage::Idle));
    QCOMPARE(frame->size(), size);
    // Arguments 2 and 3 of the signal are the width and height, and the last emission has to agree
    // with the final size.
    QCOMPARE(resized.last().at(2).toDouble(), size.width());
    QCOMPARE(resized.last().at(3).toDouble(), size.height());
    QCOMPARE(frame->pos(), QPointF(100, 100));
}

void TestPageBlocks::pageShowsAndSavesItsBlocks()
{
    DocBlock* textFrame = place(QStringLiteral("text"), QRectF(20, 20, 200, 40));
    DocTextBlock* text = textFrame->getTextBlock();
    QFont font = text->font();
    // Large bold text gives solid strokes, so dark pixels can be found in the grab and in the
    // JPEG.
    font.setPointSize(20);
    text->document()->setDefaultFont(font);
    text->setContent(QStringLiteral("Hello"));
    QTextCursor cursor(text->document());
    cursor.select(QTextCursor::Document);
    text->textBold(cursor);
    // Setting the font, setting the content and placing the frame leave no undo step; making the
    // text bold adds the single one.
    QCOMPARE(passage->getUndoStack()->count(), 1);
    place(QStringLiteral("image"), QRectF(300, 20, 40, 20));
    page->addPathTable();
    // The path table was added last and so is the last block of the body layer. The offset (100,
    // 38) points at its middle line.
    const QPoint grid = blocksOf(page->getBodyLayer()).last()->pos().toPoint() + QPoint(100, 38);
    const QImage shot = page->grab().toImage();
    QVERIFY(hasColour(shot, QRect(20, 20, 100, 35), Qt::black, 90));
    QVERIFY(near(shot, QPoint(320, 30), Qt::red));
    QVERIFY(hasColour(shot, QRect(grid - QPoint(0, 1), QSize(1, 3)), kGrid, 60));
    const QString folder = passage->savePageAsImage(page, dir.filePath(QStringLiteral("doc/OFD.xml")));
    QVERIFY(!folder.isEmpty());
    // The file name is appended directly, so the returned folder has to end with a separator. The
    // same coordinates are checked as in the grab, so the page must be saved at the same scale.
    const QImage saved(folder + QStringLiteral("1.jpg"));
    QVERIFY(hasColour(saved, QRect(20, 20, 100, 35), Qt::black, 90));
    QVERIFY(near(saved, QPoint(320, 30), Qt::red));
    QVERIFY(hasColour(saved, QRect(grid - QPoint(0, 1), QSize(1, 3)), kGrid, 60));
    // Destroying the passage here makes its teardown after a save part of the test; the reset in
    // cleanup() then finds nothing to delete.
    passage.reset();
}

QTEST_MAIN(TestPageBlocks)
#include "tst_pageblocks.moc"

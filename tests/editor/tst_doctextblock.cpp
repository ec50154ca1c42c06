/*
 * Checks a text block of the page editor: its links to frame, page and passage, its character
 * formatting, its menu entries and its work without a frame. Before each test init builds a new
 * passage with one page, one frame and a block holding "Hello world"; cleanup drops the passage
 * afterwards. The tests format through a cursor, read the result back by character position
 * counted from 0, and look at the passage's undo stack to see which changes became commands.
 * Turning bold on adds a command there, while italic and underline leave the stack empty.
 */
#include "EditorProbe.h"
#include "PageInput.h"
#include "docblock.h"
#include "docpage.h"
#include "docpassage.h"
#include "doctextblock.h"

#include <QClipboard>
#include <QColorDialog>
#include <QPointer>
#include <QUndoStack>
#include <QtTest>

#include <memory>

using namespace EditorProbe;
using namespace PageInput;

namespace {
// Weights on the font scale of 0 to 99, where QFont::Normal is 50 and QFont::Bold is 75.
const int kBold = 75;
const int kNormal = 50;

QTextCursor selectAll(DocTextBlock* text)
{
    QTextCursor cursor(text->document());
    cursor.select(QTextCursor::Document);
    return cursor;
}

// Takes the position of a character, counted from 0. A cursor without a selection reports the
// format of the character before it, so the cursor goes one step further: character 0 is read from
// cursor position 1, and the last one of "Hello world", 10, from position 11.
QTextCharFormat formatAt(DocTextBlock* text, int position)
{
    QTextCursor cursor(text->document());
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

int weightAt(DocTextBlock* text, int position)
{
    return formatAt(text, position).fontWeight();
}
}

class TestDocTextBlock : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void typeAndContent();
    void bold_data();
    void bold();
    void boldUndoRedo();
    void undoAfterTheBlockIsGone_data();
    void undoAfterTheBlockIsGone();
    void italicAndUnderline_data();
    void italicAndUnderline();
    void wordUnderTheCursor();
    void pasteFollowsTheClipboard();
    void cancelledColourChangesNothing();
    void blockWithoutFrame();

private:
    std::unique_ptr<DocPassage> passage;
    // Set anew by init; do not use it once cleanup has dropped the passage.
    DocPage* page = nullptr;
    QPointer<DocBlock> frame;
    // A QPointer turns null when its object is deleted, which undoAfterTheBlockIsGone uses to see
    // whether the block went with its frame.
    QPointer<DocTextBlock> text;
};

// The block is linked through frame and page to the passage before it gets its text. The tests
// count commands from 0, so nothing done here may push one onto the undo stack.
void TestDocTextBlock::init()
{
    passage.reset(DocPassage::createEmptyPassage());
    page = new DocPage;
    passage->addPage(page);
    text = new DocTextBlock(static_cast<QWidget*>(nullptr));
    frame = addFrame(page, QRectF(10, 10, 200, 40), nullptr);
    frame->setWidget(text.data());
    text->setContent(QStringLiteral("Hello world"));
}

void TestDocTextBlock::cleanup()
{
    passage.reset();
}

void TestDocTextBlock::typeAndContent()
{
    QCOMPARE(text->getType(), QStringLiteral("DocTextBlockHello"));
    // 5 + 1 + 5 characters; the paragraph end that the document keeps after them is not counted.
    QCOMPARE(text->getContentLength(), 11);
    QCOMPARE(text->getBlock(), frame.data());
    QCOMPARE(text->getPage(), page);
    QCOMPARE(text->getPassage(), passage.get());
    QVERIFY(frame->isTextBlock());
    QCOMPARE(frame->getTextBlock(), text.data());
    QVERIFY(!frame->getTableBlock());
}

// Mode 0 toggles, 1 sets and -1 clears; another value, here 5, leaves the weight alone. The last
// column is the number of commands expected on the undo stack: one when normal text becomes bold,
// none when bold is taken away or nothing changes.
void TestDocTextBlock::bold_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("commands");
    QTest::newRow("toggle on normal") << kNormal << 0 << kBold << 1;
    QTest::newRow("toggle on bold") << kBold << 0 << kNormal << 0;
    QTest::newRow("on, normal") << kNormal << 1 << kBold << 1;
    QTest::newRow("on, bold") << kBold << 1 << kBold << 0;
    QTest::newRow("off, normal") << kNormal << -1 << kNormal << 0;
    QTest::newRow("off, bold") << kBold << -1 << kNormal << 0;
    QTest::newRow("unknown mode") << kNormal << 5 << kNormal << 0;
}

void TestDocTextBlock::bold()
{
    QFETCH(int, before);
    QFETCH(int, mode);
    QFETCH(int, after);
    QFETCH(int, commands);
    QTextCursor cursor = selectAll(text);
    QTextCharFormat start;
    start.setFontWeight(before);
    // The starting weight goes straight into the document and not through the block, so the stack
    // count at the end covers textBold alone.
    cursor.mergeCharFormat(start);
    text->textBold(cursor, mode);
    QCOMPARE(weightAt(text, 0), after);
    // Positions 0 and 10 are the first and last of the 11 characters, so the change has to reach
    // both ends of the selection.
    QCOMPARE(weightAt(text, 10), after);
    QCOMPARE(passage->getUndoStack()->count(), commands);
}

void TestDocTextBlock::boldUndoRedo()
{
    QTextCursor cursor = selectAll(text);
    text->textBold(cursor);
    QCOMPARE(weightAt(text, 3), kBold);
    QCOMPARE(passage->getUndoStack()->count(), 1);
    passage->getUndoStack()->undo();
    QCOMPARE(weightAt(text, 3), kNormal);
    passage->getUndoStack()->redo();
    QCOMPARE(weightAt(text, 3), kBold);
    // Toggling bold off changes the weight but leaves the count at 1, in line with the "toggle on
    // bold" row of bold_data.
    text->textBold(cursor);
    QCOMPARE(weightAt(text, 3), kNormal);
    QCOMPARE(passage->getUndoStack()->count(), 1);
}

void TestDocTextBlock::undoAfterTheBlockIsGone_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("after 删除") << false;
    QTest::newRow("after deleting the frame") << true;
}

// The bold command stays on the stack after its block has left the page. One undo and one redo
// must then run without touching a deleted block, and must still restore bold if the block is
// alive.
void TestDocTextBlock::undoAfterTheBlockIsGone()
{
    QFETCH(bool, deleted);
    QTextCursor cursor = selectAll(text);
    text->textBold(cursor);
    actionNamed(frame->getMenu(), QStringLiteral("删除"))->trigger();
    QVERIFY(!page->hasBlock(frame));
    // The menu entry takes the frame off the page without deleting it. Deleting it by hand takes
    // the text block along, so the QPointer is null in exactly that row.
    if (deleted)
        delete frame.data();
    QCOMPARE(text.isNull(), deleted);
    passage->getUndoStack()->undo();
    passage->getUndoStack()->redo();
    if (!deleted)
        QCOMPARE(weightAt(text, 3), kBold);
}

void TestDocTextBlock::italicAndUnderline_data()
{
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("before");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("after");
    // Seven rows for each of the two styles, 14 in all. The modes mean the same as for bold, and 7
    // stands for an unknown one that must keep the style as it was.
    for (bool underline : {false, true}) {
        const char* name = underline ? "underline" : "italic";
        QTest::addRow("%s on, set", name) << underline << true << 1 << true;
        QTest::addRow("%s on, plain", name) << underline << false << 1 << true;
        QTest::addRow("%s off, plain", name) << underline << false << -1 << false;
        QTest::addRow("%s off, set", name) << underline << true << -1 << false;
        QTest::addRow("%s toggle, plain", name) << underline << false << 0 << true;
        QTest::addRow("%s toggle, set", name) << underline << true << 0 << false;
        QTest::addRow("%s unknown mode", name) << underline << true << 7 << true;
    }
}

void TestDocTextBlock::italicAndUnderline()
{
    QFETCH(bool, underline);
    QFETCH(bool, before);
    QFETCH(int, mode);
    QFETCH(bool, after);
    QTextCursor cursor = selectAll(text);
    QTextCharFormat start;
    if (underline)
        start.setFontUnderline(before);
    else
        start.setFontItalic(before);
    cursor.mergeCharFormat(start);
    if (underline)
        text->textUnderline(cursor, mode);
    else
        text->textItalic(cursor, mode);
    const QTextCharFormat format = formatAt(text, 2);
    QCOMPARE(underline ? format.fontUnderline() : format.fontItalic(), after);
    // The style is checked besides the flag, since underlining is stored as a style: set means a
    // single line, cleared means no line.
    if (underline)
        QCOMPARE(format.underlineStyle(), after ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline);
    QCOMPARE(passage->getUndoStack()->count(), 0);
}

void TestDocTextBlock::wordUnderTheCursor()
{
    QTextCursor cursor(text->document());
    // Position 8 lies within "world", which covers characters 6 to 10. Nothing is selected, so the
    // format has to spread over that word and stop before "Hello", whose last letter is character
    // 4.
    cursor.setPosition(8);
    text->setTextCursor(cursor);
    QTextCharFormat format;
    format.setFontItalic(true);
    text->mergeFormatOnWordOrSelection(format);
    QVERIFY(!formatAt(text, 4).fontItalic());
    QVERIFY(formatAt(text, 6).fontItalic());
    QVERIFY(formatAt(text, 10).fontItalic());
}

// The menu is fetched again after each clipboard change, so the state read belongs to the
// clipboard of that moment. The final clear keeps the "x" from reaching later tests.
void TestDocTextBlock::pasteFollowsTheClipboard()
{
    QApplication::clipboard()->clear();
    QVERIFY(!actionNamed(frame->getMenu(), QStringLiteral("粘贴"))->isEnabled());
    QApplication::clipboard()->setText(QStringLiteral("x"));
    QVERIFY(actionNamed(frame->getMenu(), QStringLiteral("粘贴"))->isEnabled());
    QApplication::clipboard()->clear();
}

void TestDocTextBlock::cancelledColourChangesNothing()
{
    text->selectAll();
    const QBrush before = formatAt(text, 2).foreground();
    bool seen = false;
    // Registered before the trigger, because the modal dialog holds up the call that opens it. The
    // flag stays false if no modal appears or if it is not a colour dialog.
    answerModals({[&seen](QWidget* modal) { seen = qobject_cast<QColorDialog*>(modal); }});
    actionNamed(text->getMenu(), QStringLiteral("设置字体颜色"))->trigger();
    QVERIFY(seen);
    QCOMPARE(formatAt(text, 2).foreground(), before);
}

// Without a frame there is no way to a passage and its undo stack, so the getters give null and
// textBold has to change the document all the same. The stack checked at the end belongs to the
// fixture's passage, which must not notice.
void TestDocTextBlock::blockWithoutFrame()
{
    DocTextBlock loose(static_cast<QWidget*>(nullptr));
    loose.setContent(QStringLiteral("abc"));
    QVERIFY(!loose.getLayer());
    QVERIFY(!loose.getPage());
    QVERIFY(!loose.getPassage());
    QTextCursor cursor(loose.document());
    cursor.select(QTextCursor::Document);
    loose.textBold(cursor);
    QCOMPARE(weightAt(&loose, 1), kBold);
    QCOMPARE(passage->getUndoStack()->count(), 0);
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// after it.
QTEST_MAIN(TestDocTextBlock)
#include "tst_doctextblock.moc"

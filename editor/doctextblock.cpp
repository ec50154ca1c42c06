/*
 * A rich text edit that changes the format of its text and reports the format at its cursor. Bold,
 * italic and underline build a format holding just that property and merge it through
 * mergeFormatOnWordOrSelection(). On cursor moves checkCurrentFormat() compares the format there
 * with the stored blockFormat and charFormat and signals what differs; gaining focus on an
 * editable page signals everything. The frame, page and passage are reached through `block`, which
 * is null until setBlock(); without it the text has no undo stack to push to, no frame to grow,
 * and focus events are dropped.
 */
#include "doctextblock.h"

#include "docblock.h"
#include "doclayer.h"
#include "docpage.h"
#include "docpassage.h"
#include "fontsettingdialog.h"
#include "paragraphformatdialog.h"
#include "settextblodcmd.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDebug>
#include <QMenu>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextFrame>
#include <QUndoStack>

namespace {
const int kBold = QFont::Bold;     // 75
const int kNormal = QFont::Normal; // 50
const int kGrowthMargin = 10;

// The new value of an on/off property by mode: 0 toggles, 1 on, -1 off; others leave it unset.
bool switchedValue(int mode, bool old, bool* value)
{
    if (mode == 0)
        *value = !old;
    else if (mode == 1 || mode == -1)
        *value = mode == 1;
    else
        return false;
    return true;
}
}

DocTextBlock::DocTextBlock(QWidget* parent)
    : QTextEdit(parent)
{
    init();
    // Must follow init(): the menu is filled with the actions that initAcitons() creates there.
    initNotUseInSun();
}

DocTextBlock::DocTextBlock(double)
    : QTextEdit(nullptr)
{
    init();
}

void DocTextBlock::init()
{
    setMinimumSize(5, 5);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setFrameShape(QFrame::NoFrame);
    initFormat();
    connect(this, &QTextEdit::cursorPositionChanged, this, &DocTextBlock::checkCurrentFormat);
    initAcitons();
    qDebug() << "text block init finished";
}

void DocTextBlock::initFormat()
{
    // Margins and padding are all zeroed so that the text starts at the edge of the frame and the
    // document height read by textBlockSizeChanged() holds no extra space.
    document()->setDocumentMargin(0);
    QTextFrameFormat rootFormat = document()->rootFrame()->frameFormat();
    rootFormat.setMargin(0);
    rootFormat.setPadding(0);
    document()->rootFrame()->setFrameFormat(rootFormat);
    storeCursorFormats();
}

void DocTextBlock::storeCursorFormats()
{
    blockFormat = textCursor().blockFormat();
    charFormat = textCursor().charFormat();
}

QAction* DocTextBlock::newAction(const QString& text, void (DocTextBlock::*slot)())
{
    QAction* action = new QAction(text, this);
    if (slot)
        connect(action, &QAction::triggered, this, slot);
    return action;
}

void DocTextBlock::initAcitons()
{
    cutAction = new QAction(QStringLiteral("剪切"), this);
    copyAction = new QAction(QStringLiteral("复制"), this);
    pasteAction = new QAction(QStringLiteral("粘贴"), this);
    selectAllAction = new QAction(QStringLiteral("全选"), this);
    connect(cutAction, &QAction::triggered, this, &QTextEdit::cut);
    connect(copyAction, &QAction::triggered, this, &QTextEdit::copy);
    connect(pasteAction, &QAction::triggered, this, &QTextEdit::paste);
    connect(selectAllAction, &QAction::triggered, this, &QTextEdit::selectAll);

    boldAction = newAction(QStringLiteral("粗体"), static_cast<void (DocTextBlock::*)()>(&DocTextBlock::textBold));
    QFont boldFont;
    boldFont.setWeight(kBold);
    boldAction->setFont(boldFont);
    underlineAction =
        newAction(QStringLiteral("下划线"), static_cast<void (DocTextBlock::*)()>(&DocTextBlock::textUnderline));
    QFont underlineFont;
    underlineFont.setUnderline(true);
    underlineAction->setFont(underlineFont);
    italicAction =
        newAction(QStringLiteral("斜体"), static_cast<void (DocTextBlock::*)()>(&DocTextBlock::textItalic));
    QFont italicFont;
    italicFont.setItalic(true);
    italicAction->setFont(italicFont);
    colorAction = newAction(QStringLiteral("设置字体颜色"),
                            static_cast<void (DocTextBlock::*)()>(&DocTextBlock::setTextColor));
    for (QAction* action : {boldAction, underlineAction, italicAction, colorAction})
        action->setPriority(QAction::LowPriority);
    paragraphAction = newAction(QStringLiteral("段落"), &DocTextBlock::textParagraph);
    fontDialogAction = newAction(QStringLiteral("字体窗口测试"), &DocTextBlock::customFontDialog);
}

void DocTextBlock::initNotUseInSun()
{
    menu = new QMenu(tr("DocTextBlock"), this);
    addEditEntries(menu);
    connect(this, &QTextEdit::textChanged, this, &DocTextBlock::textBlockSizeChanged);
}

void DocTextBlock::addEditEntries(QMenu* target)
{
    target->addActions({cutAction, copyAction, pasteAction, selectAllAction});
    target->addSeparator();
    target->addActions({boldAction, italicAction, colorAction});
    target->addSeparator();
    target->addActions({fontDialogAction, paragraphAction});
    // The clipboard is looked at only while a menu is being filled, so paste keeps this state
    // until the next filling. A clipboard holding only an image gives an empty text.
    const QString clipboardText = QApplication::clipboard()->text();
    pasteAction->setEnabled(!clipboardText.isEmpty());
}

DocBlock* DocTextBlock::getBlock() const
{
    return block;
}

DocLayer* DocTextBlock::getLayer() const
{
    return block ? block->getLayer() : nullptr;
}

DocPage* DocTextBlock::getPage() const
{
    return block ? block->getPage() : nullptr;
}

DocPassage* DocTextBlock::getPassage() const
{
    return block ? block->getPassage() : nullptr;
}

QString DocTextBlock::getContent() const
{
    return document()->toPlainText();
}

int DocTextBlock::getContentLength() const
{
    return getContent().length();
}

QString DocTextBlock::getType() const
{
    return tr("DocTextBlock") + getContent().left(5);
}

// Refills the one menu on each call, so that its title follows the present text and its paste
// entry the present clipboard. clear() deletes the separators, which the menu owns, but keeps the
// actions, which belong to this block. The block also owns the menu, so callers must not delete
// it.
QMenu* DocTextBlock::getMenu()
{
    if (!menu)
        return nullptr;
    menu->clear();
    menu->setTitle(getType());
    addEditEntries(menu);
    return menu;
}

// Inserts at the cursor without clearing the text first: a selection is replaced, all other text
// stays.
void DocTextBlock::setContent(QString content)
{
    textCursor().insertText(content);
}

void DocTextBlock::setBlock(DocBlock* block)
{
    this->block = block;
    // A frame made lower than its text is raised again. The unique connection keeps a second call
    // with the same frame from running the check twice for each resize.
    connect(block, &DocBlock::signal_resize, this, &DocTextBlock::textBlockSizeChanged, Qt::UniqueConnection);
}

void DocTextBlock::remove()
{
    emit signals_remove(this);
}

void DocTextBlock::showBoundaryFrame(bool show)
{
    if (block)
        block->setShowBoundaryBox(show);
}

void DocTextBlock::textBold()
{
    QTextCursor cursor = textCursor();
    textBold(cursor, 0);
}

void DocTextBlock::textBold(QTextCursor& cursor)
{
    textBold(cursor, 0);
}

// The format at the cursor decides for the whole range, so a mixed selection ends up uniform. Only
// a weight of exactly 75 counts as bold: toggling text of weight 63 gives 75, and toggling again
// gives 50. Modes 1 and -1 set the weight whatever it was.
void DocTextBlock::textBold(QTextCursor& cursor, int mode)
{
    const QTextCharFormat old = cursor.charFormat();
    const bool wasBold = old.hasProperty(QTextFormat::FontWeight) && old.fontWeight() == kBold;
    bool bold = false;
    QTextCharFormat format;
    if (switchedValue(mode, wasBold, &bold))
        format.setFontWeight(bold ? kBold : kNormal);
    mergeFormatOnWordOrSelection(cursor, format);
    // Only a change to bold is undoable: undo sets the weight back to normal.
    if (wasBold || !format.hasProperty(QTextFormat::FontWeight) || !bold)
        return;
    DocPassage* passage = getPassage();
    if (!passage)
        return;
    // The stack takes ownership of the command and runs its redo() at once inside push(), so
    // redo() has to cope with text that the merge above has already made bold.
    passage->getUndoStack()->push(new SetTextBlodCmd(this, cursor));
    qDebug() << "stack size:" << passage->getUndoStack()->count();
}

void DocTextBlock::textItalic()
{
    QTextCharFormat format;
    format.setFontItalic(!currentCharFormat().fontItalic());
    mergeFormatOnWordOrSelection(format);
}

void DocTextBlock::textItalic(QTextCursor& cursor)
{
    textItalic(cursor, 0);
}

void DocTextBlock::textItalic(QTextCursor& cursor, int mode)
{
    bool italic = false;
    if (!switchedValue(mode, cursor.charFormat().fontItalic(), &italic))
        return;
    QTextCharFormat format;
    format.setFontItalic(italic);
    mergeFormatOnWordOrSelection(cursor, format);
}

void DocTextBlock::textUnderline()
{
    QTextCharFormat format;
    format.setUnderlineStyle(currentCharFormat().fontUnderline() ? QTextCharFormat::NoUnderline
                                                                 : QTextCharFormat::SingleUnderline);
    mergeFormatOnWordOrSelection(format);
}

void DocTextBlock::textUnderline(QTextCursor& cursor)
{
    textUnderline(cursor, 0);
}

void DocTextBlock::textUnderline(QTextCursor& cursor, int mode)
{
    bool underline = false;
    if (!switchedValue(mode, cursor.charFormat().fontUnderline(), &underline))
        return;
    QTextCharFormat format;
    format.setUnderlineStyle(underline ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline);
    mergeFormatOnWordOrSelection(cursor, format);
}

void DocTextBlock::setTextColor()
{
    const QColor color =
        QColorDialog::getColor(textColor(), nullptr, tr("Choose a Color"), QColorDialog::ShowAlphaChannel);
    if (!color.isValid())
        return;
    QTextCharFormat format;
    format.setForeground(QBrush(color));
    // Colours the selection, or without one just the text typed next; unlike in textItalic(), the
    // word at the cursor is left alone.
    mergeCurrentCharFormat(format);
}

void DocTextBlock::setTextColor(QTextCursor& cursor, QColor color)
{
    QTextCharFormat format;
    format.setForeground(QBrush(color));
    mergeFormatOnWordOrSelection(cursor, format);
}

// With no selection the word at the cursor is formatted: in "one two" with the cursor inside
// "two", "one" stays as it is. The word is selected on a copy, so the visible cursor does not
// move.
void DocTextBlock::mergeFormatOnWordOrSelection(const QTextCharFormat& format)
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        qDebug() << "cursor has no selection!";
        cursor.select(QTextCursor::WordUnderCursor);
    }
    cursor.mergeCharFormat(format);
    // Also changes the edit's own current format, so that text typed next carries on in the new
    // style.
    mergeCurrentCharFormat(format);
}

// Selects no word, unlike the overload above: without a selection only the format held by the
// passed cursor changes, which then applies to text inserted through it.
void DocTextBlock::mergeFormatOnWordOrSelection(QTextCursor& cursor, const QTextCharFormat& format)
{
    if (!cursor.hasSelection())
        qDebug() << "cursor has no selection!";
    cursor.mergeCharFormat(format);
}

void DocTextBlock::mergeBlockFormatOnBlock(const QTextBlockFormat& format)
{
    textCursor().mergeBlockFormat(format);
}

void DocTextBlock::mergeBlockFormatOnBlock(QTextCursor& cursor, const QTextBlockFormat& format)
{
    cursor.select(QTextCursor::BlockUnderCursor);
    cursor.mergeBlockFormat(format);
}

// Replaces the format instead of merging it: whatever `format` leaves unset, such as a colour, is
// lost from the text, so pass a complete one.
void DocTextBlock::setCharFormatOnWordOrSelection(const QTextCharFormat& format)
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    cursor.setCharFormat(format);
    setCurrentCharFormat(format);
    emit signals_currentCharFormatChanged(format);
}

void DocTextBlock::setCharFormatOnWordOrSelection(QTextCursor& cursor, const QTextCharFormat& format)
{
    if (!cursor.hasSelection()) {
        qDebug() << "cursor has no selection!";
        cursor.select(QTextCursor::WordUnderCursor);
    }
    cursor.setCharFormat(format);
    setCurrentCharFormat(format);
}

void DocTextBlock::setCharFormatOnSelection(QTextCharFormat& format)
{
    QTextCursor cursor = textCursor();
    cursor.setCharFormat(format);
    // textCursor() returns a copy. Without a selection the new format is held only by that copy,
    // so it must be set back to take effect on typing.
    setTextCursor(cursor);
}

void DocTextBlock::mergeCharFormatOnSelection(QTextCharFormat& format)
{
    QTextCursor cursor = textCursor();
    cursor.mergeCharFormat(format);
    setTextCursor(cursor);
}

void DocTextBlock::serCharFormatOnSelection(QTextCursor& cursor, QTextCharFormat& format)
{
    cursor.setCharFormat(format);
}

void DocTextBlock::setTextBlockFormat(QTextBlockFormat& format)
{
    QTextCursor cursor = textCursor();
    setTextBlockFormat(cursor, format);
    emit signals_currentBlockFormatChanged(format);
}

// Replaces the entire format of the paragraphs the selection touches, so unset properties fall
// back to their defaults. A cursor passed without a selection comes back with the word selected.
void DocTextBlock::setTextBlockFormat(QTextCursor& cursor, QTextBlockFormat& format)
{
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    cursor.setBlockFormat(format);
}

// Starts from the full format at the cursor, so its colour and other properties spread over the
// selection together with the font.
void DocTextBlock::setFont(QFont font)
{
    QTextCharFormat format = textCursor().charFormat();
    format.setFont(font);
    mergeFormatOnWordOrSelection(format);
}

void DocTextBlock::setFont(QTextCursor& cursor, QFont font)
{
    QTextCharFormat format = cursor.charFormat();
    format.setFont(font);
    mergeFormatOnWordOrSelection(cursor, format);
}

void DocTextBlock::setFont(QString fontName)
{
    QTextCursor cursor = textCursor();
    QTextCharFormat format = cursor.charFormat();
    QFont font = format.font();
    font.setFamily(fontName);
    format.setFont(font);
    mergeFormatOnWordOrSelection(cursor, format);
}

void DocTextBlock::textParagraph()
{
    // Nothing of this block is touched after exec: it may have been deleted meanwhile.
    ParagraphFormatDialog* dialog = ParagraphFormatDialog::getInstance();
    QTextBlockFormat format = textCursor().blockFormat();
    dialog->init(format, this);
    dialog->exec();
}

void DocTextBlock::customFontDialog()
{
    // Nothing of this block is touched after exec: it may have been deleted meanwhile.
    FontSettingDialog* dialog = FontSettingDialog::getInstance();
    // Has to come before exec(), because the shared dialog ignores init() while it is visible.
    dialog->init(this);
    dialog->exec();
}

// Moving from plain into bold text of one paragraph signals the character format once; further
// moves inside the bold text signal only the current block, which is sent on every call.
void DocTextBlock::checkCurrentFormat()
{
    const QTextCursor cursor = textCursor();
    if (cursor.charFormat() != charFormat) {
        qDebug() << "charFormat changes! " << "And emit signal signals_currentCharFormatChanged!";
        charFormat = cursor.charFormat();
        emit signals_currentCharFormatChanged(charFormat);
    } else {
        qDebug() << "charFormat does not change!";
    }
    if (cursor.blockFormat() != blockFormat) {
        qDebug() << "blockFormat changes! " << "And emit signal signals_currentBlockFormatChanged!";
        blockFormat = cursor.blockFormat();
        emit signals_currentBlockFormatChanged(blockFormat);
    } else {
        qDebug() << "blockFormat does not change!";
    }
    emit signals_currentTextBlock(this);
    qDebug() << "check format";
}

// Compares nothing, unlike checkCurrentFormat(): when focus arrives, the receivers may still show
// another text block's format, even if this one's has not changed.
void DocTextBlock::emitFormatSignals()
{
    storeCursorFormats();
    emit signals_currentBlockFormatChanged(blockFormat);
    emit signals_currentCharFormatChanged(charFormat);
    emit signals_currentTextBlock(this);
}

void DocTextBlock::textBlockSizeChanged()
{
    if (!block)
        return;
    // A document 90.4 high needs int(100.4) = 100. A frame of 99.4 rounds to 99 and is raised to
    // 100; one of 99.5 rounds to 100 and stays. A frame higher than needed is not lowered.
    const int needed = int(document()->size().height() + kGrowthMargin);
    const QSizeF frame = block->size();
    if (int(frame.height() + 0.5) < needed)
        block->resize(int(frame.width() + 0.5), needed);
}

bool DocTextBlock::onEditablePage() const
{
    DocPage* page = getPage();
    return page && page->isEditedAble();
}

void DocTextBlock::focusInEvent(QFocusEvent* event)
{
    // The event is dropped before QTextEdit sees it, so on a page that cannot be edited no
    // boundary appears and no format is reported.
    if (!onEditablePage())
        return;
    showBoundaryFrame(true);
    emitFormatSignals();
    QTextEdit::focusInEvent(event);
}

void DocTextBlock::focusOutEvent(QFocusEvent* event)
{
    if (!onEditablePage())
        return;
    showBoundaryFrame(false);
    QTextEdit::focusOutEvent(event);
}

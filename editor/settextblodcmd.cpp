/*
 * An undo step that merges bold, or normal weight on undo, into the text at its stored cursor.
 */
#include "settextblodcmd.h"

#include "doctextblock.h"

#include <QFont>
#include <QTextCharFormat>

SetTextBlodCmd::SetTextBlodCmd(DocTextBlock* block, QTextCursor& cursor, QUndoCommand*)
    : QUndoCommand(nullptr), block(block), cursor(cursor)
{
}

SetTextBlodCmd::~SetTextBlodCmd() = default;

void SetTextBlodCmd::undo()
{
    applyWeight(QFont::Normal);
}

void SetTextBlodCmd::redo()
{
    applyWeight(QFont::Bold);
}

void SetTextBlodCmd::applyWeight(int weight)
{
    if (!block)
        return;
    // The format holds the weight alone, so the merge carries no other character property.
    QTextCharFormat format;
    format.setFontWeight(weight);
    block->mergeFormatOnWordOrSelection(cursor, format);
}

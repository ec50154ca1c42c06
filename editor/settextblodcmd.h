#ifndef SETTEXTBLODCMD_H
#define SETTEXTBLODCMD_H

#include <QPointer>
#include <QTextCursor>
#include <QUndoCommand>

class DocTextBlock;

// Bold on a selection of a text block, undone by setting the weight back to normal. It outlives its
// block on the passage's undo stack: once the block is gone, undo and redo do nothing.
class SetTextBlodCmd : public QUndoCommand
{
public:
    // The parent is not used: the stack owns the command.
    SetTextBlodCmd(DocTextBlock* block, QTextCursor& cursor, QUndoCommand* parent = nullptr);
    ~SetTextBlodCmd() override;

    void undo() override;
    void redo() override;

private:
    void applyWeight(int weight);

    QPointer<DocTextBlock> block;
    QTextCursor cursor;
};

#endif

#ifndef DOCTEXTBLOCK_H
#define DOCTEXTBLOCK_H

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextEdit>

class DocBlock;
class DocLayer;
class DocPage;
class DocPassage;
class QAction;
class QMenu;

// The rich text a frame carries: formats on the word under the cursor or the selection, an undoable
// bold, a context menu, and a frame that grows with the text. It reports the format at the cursor and
// itself as the current block; the page relays that to the passage.
class DocTextBlock : public QTextEdit
{
    Q_OBJECT
public:
    // The editor's text block: with menu and growth.
    explicit DocTextBlock(QWidget* parent);
    // The table's base: no menu, no growth; the number is not used.
    explicit DocTextBlock(double);

    DocBlock* getBlock() const;
    DocLayer* getLayer() const;
    DocPage* getPage() const;
    DocPassage* getPassage() const;
    QString getContent() const;
    int getContentLength() const;
    virtual QString getType() const;
    virtual QMenu* getMenu();

public slots:
    void setContent(QString content);
    virtual void setBlock(DocBlock* block);
    void remove();
    void showBoundaryFrame(bool show);

    void textBold();
    void textBold(QTextCursor& cursor);
    void textBold(QTextCursor& cursor, int mode);
    void textItalic();
    void textItalic(QTextCursor& cursor);
    void textItalic(QTextCursor& cursor, int mode);
    void textUnderline();
    void textUnderline(QTextCursor& cursor);
    void textUnderline(QTextCursor& cursor, int mode);
    void setTextColor();
    void setTextColor(QTextCursor& cursor, QColor color);

    void mergeFormatOnWordOrSelection(const QTextCharFormat& format);
    void mergeFormatOnWordOrSelection(QTextCursor& cursor, const QTextCharFormat& format);
    void mergeBlockFormatOnBlock(const QTextBlockFormat& format);
    void mergeBlockFormatOnBlock(QTextCursor& cursor, const QTextBlockFormat& format);
    void setCharFormatOnWordOrSelection(const QTextCharFormat& format);
    void setCharFormatOnWordOrSelection(QTextCursor& cursor, const QTextCharFormat& format);
    void setCharFormatOnSelection(QTextCharFormat& format);
    // Only the properties the format holds change; a mixed selection keeps the rest of its runs.
    void mergeCharFormatOnSelection(QTextCharFormat& format);
    void serCharFormatOnSelection(QTextCursor& cursor, QTextCharFormat& format);
    void setTextBlockFormat(QTextBlockFormat& format);
    void setTextBlockFormat(QTextCursor& cursor, QTextBlockFormat& format);
    void setFont(QFont font);
    void setFont(QTextCursor& cursor, QFont font);
    void setFont(QString fontName);
    void textParagraph();
    void customFontDialog();

signals:
    void signals_remove(DocTextBlock* textBlock);
    void signals_setZValue(double z);
    void signals_currentCharFormatChanged(QTextCharFormat fmt);
    void signals_currentBlockFormatChanged(QTextBlockFormat fmt);
    void signals_currentTextBlock(DocTextBlock* textBlock);

protected slots:
    void checkCurrentFormat();
    virtual void emitFormatSignals();
    void textBlockSizeChanged();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Fills `target` with the clipboard and format entries shared with the table.
    void addEditEntries(QMenu* target);
    void storeCursorFormats();

    DocBlock* block = nullptr;
    QTextBlockFormat blockFormat;
    QTextCharFormat charFormat;

private:
    void init();
    void initFormat();
    void initAcitons();
    void initNotUseInSun();
    QAction* newAction(const QString& text, void (DocTextBlock::*slot)());
    bool onEditablePage() const;

    QAction* cutAction;
    QAction* copyAction;
    QAction* pasteAction;
    QAction* selectAllAction;
    QAction* boldAction;
    QAction* underlineAction;
    QAction* italicAction;
    QAction* colorAction;
    QAction* paragraphAction;
    QAction* fontDialogAction;
    QMenu* menu = nullptr; // child of the block; only for the editor's text block
};

#endif

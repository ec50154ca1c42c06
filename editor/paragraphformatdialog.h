#ifndef PARAGRAPHFORMATDIALOG_H
#define PARAGRAPHFORMATDIALOG_H

#include <QDialog>
#include <QMetaObject>
#include <QPointer>
#include <QTextBlockFormat>

class DocTextBlock;
namespace Ui {
class ParagraphFormatDialog;
}

// The one modal dialog that edits the paragraph at a text block's cursor: alignment, indents, space
// before and after, line spacing. OK sends a new block format with these properties alone.
class ParagraphFormatDialog : public QDialog
{
    Q_OBJECT
public:
    static ParagraphFormatDialog* getInstance();
    // Forgets the instance; the next getInstance builds a new one.
    static void DestoryInstance();
    ~ParagraphFormatDialog() override;

    // Binds the dialog to the text block and fills the form; while the dialog is open it changes nothing.
    void init(QTextBlockFormat& format, DocTextBlock* block);
    void init(const QTextBlockFormat& format);
    QTextBlockFormat getQTextBlockFormat() const;

signals:
    void finished(QTextBlockFormat& blockFotmat);

public slots:
    void finished_slots(int value);

private:
    ParagraphFormatDialog();
    void forgetBlock();

    Ui::ParagraphFormatDialog* ui;
    QPointer<DocTextBlock> block;
    QMetaObject::Connection blockGone;
    QMetaObject::Connection formatSent;
    static ParagraphFormatDialog* m_instance;
};

#endif

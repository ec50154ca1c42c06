#ifndef BLOCKSIZEANDPOSSETTINGDIALOG_H
#define BLOCKSIZEANDPOSSETTINGDIALOG_H

#include <QDialog>
#include <QMetaObject>
#include <QPointer>

class DocBlock;
namespace Ui {
class BlockSizeAndPosSettingDialog;
}

// The one modal dialog that sets a frame's width, height and position in whole millimetres.
class BlockSizeAndPosSettingDialog : public QDialog
{
    Q_OBJECT
public:
    static BlockSizeAndPosSettingDialog* getInstance();
    // Forgets the instance; the next getInstance builds a new one.
    static void DestoryInsatance();
    ~BlockSizeAndPosSettingDialog() override;

    // Binds the dialog to the frame and fills the form; while the dialog is open it changes nothing.
    void init(DocBlock* block);
    void setUI(int width, int height, int x, int y);

public slots:
    void slot_finished(int value);

private:
    BlockSizeAndPosSettingDialog();

    Ui::BlockSizeAndPosSettingDialog* ui;
    QPointer<DocBlock> block;
    QMetaObject::Connection blockGone;
    static BlockSizeAndPosSettingDialog* m_instance;
};

#endif

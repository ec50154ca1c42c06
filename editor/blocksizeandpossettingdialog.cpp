/*
 * Edits the size and position of one frame through a shared form. init binds the frame and
 * converts its pixels to millimetres; closing the dialog leads to slot_finished, which converts
 * back and applies the values if the dialog was accepted. Each binding lasts until the dialog
 * finishes or init binds anew.
 */
#include "blocksizeandpossettingdialog.h"

#include "docblock.h"
#include "ui_blocksizeandpossettingdialog.h"

#include "UnitTool.h"

BlockSizeAndPosSettingDialog* BlockSizeAndPosSettingDialog::m_instance = nullptr;

BlockSizeAndPosSettingDialog* BlockSizeAndPosSettingDialog::getInstance()
{
    if (!m_instance)
        m_instance = new BlockSizeAndPosSettingDialog;
    return m_instance;
}

void BlockSizeAndPosSettingDialog::DestoryInsatance()
{
    m_instance = nullptr;
}

BlockSizeAndPosSettingDialog::BlockSizeAndPosSettingDialog()
    : ui(new Ui::BlockSizeAndPosSettingDialog)
{
    ui->setupUi(this);
    // finished is emitted for accepting and rejecting alike, so the binding is released either
    // way.
    connect(this, &QDialog::finished, this, &BlockSizeAndPosSettingDialog::slot_finished);
}

BlockSizeAndPosSettingDialog::~BlockSizeAndPosSettingDialog()
{
    if (m_instance == this)
        m_instance = nullptr;
    delete ui;
}

void BlockSizeAndPosSettingDialog::init(DocBlock* block)
{
    if (isVisible())
        return;
    // Otherwise the deletion of a previously bound frame would reject the dialog while it serves
    // another.
    disconnect(blockGone);
    this->block = block;
    if (!block)
        return;
    // A frame deleted while the dialog is open closes it unapplied.
    blockGone = connect(block, &QObject::destroyed, this, &QDialog::reject);
    // The conversion to int drops fractions: 10.9 mm is shown as 10.
    setUI(int(UnitTool::pixelToMM(block->size().width())), int(UnitTool::pixelToMM(block->size().height())),
          int(UnitTool::pixelToMM(block->pos().x())), int(UnitTool::pixelToMM(block->pos().y())));
}

void BlockSizeAndPosSettingDialog::setUI(int width, int height, int x, int y)
{
    ui->widthValue->setValue(width);
    ui->heightValue->setValue(height);
    ui->xValue->setValue(x);
    ui->yValue->setValue(y);
}

void BlockSizeAndPosSettingDialog::slot_finished(int value)
{
    // Kept in a local because the binding is cleared before the result is examined.
    DocBlock* target = block;
    disconnect(blockGone);
    block = nullptr;
    // 1 is QDialog::Accepted. A rejection, including the one caused by a deleted frame, leaves
    // here.
    if (value != 1 || !target)
        return;
    const auto pixels = [](const QDoubleSpinBox* field) { return UnitTool::mmToPixel(int(field->value())); };
    target->resizeAtLeastMinimum(pixels(ui->widthValue), pixels(ui->heightValue));
    target->setPos(pixels(ui->xValue), pixels(ui->yValue));
}

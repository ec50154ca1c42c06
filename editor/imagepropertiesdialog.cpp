/*
 * Edits the size and position of one picture through pairs of fields, millimetres beside percent.
 * After init has bound the picture and filled the form, a finished edit updates the working value
 * in millimetres and emits a valueChanged signal, whose slot rewrites both fields of the pair and,
 * under the ratio lock, the other dimension too. OK converts the millimetre fields to pixels and
 * sends them to the picture; every finish of the dialog then unbinds it.
 */
#include "imagepropertiesdialog.h"

#include "docimageblock.h"
#include "docpage.h"
#include "ui_imagepropertiesdialog.h"

#include "UnitTool.h"

#include <cmath>

namespace {
// The share of a whole of 0 is shown as 0: no NaN or infinity reaches a field.
double percent(double part, double whole)
{
    // The division may run against 0, since the check below throws such a result away. 50 of 200
    // gives 25.
    const double share = part * 100 / whole;
    return whole > 0 && std::isfinite(share) ? share : 0;
}

// The length a percentage stands for; against a whole of 0 the current length stays.
double fromPercent(double share, double whole, double current)
{
    // 25 percent of 210 is 52.5.
    const double length = share * whole / 100;
    return whole > 0 && std::isfinite(length) ? length : current;
}
}

ImagePropertiesDialog* ImagePropertiesDialog::m_instance = nullptr;

ImagePropertiesDialog* ImagePropertiesDialog::getInstance()
{
    if (!m_instance)
        m_instance = new ImagePropertiesDialog;
    return m_instance;
}

void ImagePropertiesDialog::DestoryInstance()
{
    m_instance = nullptr;
}

ImagePropertiesDialog::ImagePropertiesDialog()
    : ui(new Ui::ImagePropertiesDialog)
{
    // Creates the widgets, so it has to come before initConnect uses them.
    ui->setupUi(this);
    initConnect();
}

ImagePropertiesDialog::~ImagePropertiesDialog()
{
    // A dialog already forgotten by DestoryInstance must not clear the pointer to its successor.
    if (m_instance == this)
        m_instance = nullptr;
    delete ui;
}

void ImagePropertiesDialog::initConnect()
{
    connect(this, &ImagePropertiesDialog::valueChanged_x, this, &ImagePropertiesDialog::slots_valueChanged_x);
    connect(this, &ImagePropertiesDialog::valueChanged_y, this, &ImagePropertiesDialog::slots_valueChanged_y);
    connect(this, &ImagePropertiesDialog::valueChanged_width, this, &ImagePropertiesDialog::slots_valueChanged_width);
    connect(this, &ImagePropertiesDialog::valueChanged_height, this,
            &ImagePropertiesDialog::slots_valueChanged_height);
    // editingFinished comes from the user's Enter or loss of focus, not from setValue, so the
    // slots can refill the fields without starting a new round.
    connect(ui->xInMM, &QDoubleSpinBox::editingFinished, this, &ImagePropertiesDialog::editfinished_MM_x);
    connect(ui->yInMM, &QDoubleSpinBox::editingFinished, this, &ImagePropertiesDialog::editfinished_MM_y);
    connect(ui->xInPercentage, &QDoubleSpinBox::editingFinished, this,
            &ImagePropertiesDialog::editfinished_percentage_x);
    connect(ui->yInPercentage, &QDoubleSpinBox::editingFinished, this,
            &ImagePropertiesDialog::editfinished_percentage_y);
    connect(ui->WidthInMM, &QDoubleSpinBox::editingFinished, this, &ImagePropertiesDialog::editfinished_MM_width);
    connect(ui->HeightInMM, &QDoubleSpinBox::editingFinished, this, &ImagePropertiesDialog::editfinished_MM_height);
    connect(ui->WidthInPercentage, &QDoubleSpinBox::editingFinished, this,
            &ImagePropertiesDialog::editfinished_percentage_width);
    connect(ui->HeightInPercentage, &QDoubleSpinBox::editingFinished, this,
            &ImagePropertiesDialog::editfinished_percentage_height);
    connect(ui->LockRatio, &QCheckBox::stateChanged, this, &ImagePropertiesDialog::lockRatioStateChanged);
    connect(this, &QDialog::finished, this, &ImagePropertiesDialog::finished_slots);
}

void ImagePropertiesDialog::init(DocImageBlock* image)
{
    if (isVisible())
        return;
    // Drops the previous picture's connections; otherwise a second init without a close between
    // would send the OK to both pictures.
    forgetImage();
    this->image = image;
    if (!image)
        return;
    // A picture deleted while the dialog is open closes it unapplied.
    imageGone = connect(image, &QObject::destroyed, this, &QDialog::reject);
    // The natural and page sizes are read before the form is filled, because the percentages are
    // computed from them.
    naturalWidth = image->getRealWidth();
    naturalHeight = image->getRealHeight();
    const DocPage* page = image->getPage();
    // A picture without a page gets 0 here: its position percentages show 0, and editing them
    // leaves the position unchanged.
    pageWidth = page ? page->getWidth() : 0;
    pageHeight = page ? page->getHeight() : 0;
    width = UnitTool::pixelToMM(image->width());
    height = UnitTool::pixelToMM(image->height());
    x = UnitTool::pixelToMM(image->x());
    y = UnitTool::pixelToMM(image->y());
    ui->InitialSize->setText(tr("Width: ") + QString::number(width, 'g', 6) + tr(" mm") + tr(", Height: ")
                             + QString::number(height, 'g', 6) + tr(" mm"));
    slots_valueChanged_x(x);
    slots_valueChanged_y(y);
    // The size fields are set directly rather than through their slots: `locked` still belongs to
    // the previous picture, and a lock would recompute the other side from the ratio.
    ui->WidthInMM->setValue(width);
    ui->WidthInPercentage->setValue(percent(width, naturalWidth));
    ui->HeightInMM->setValue(height);
    ui->HeightInPercentage->setValue(percent(height, naturalHeight));
    // Assigned by hand because setChecked raises no stateChanged when the box already has that
    // state.
    locked = image->isWidthHeightRatioLocked();
    ui->LockRatio->setChecked(locked);
    propertiesSent = connect(this, &ImagePropertiesDialog::changeImageProperties, image,
                             &DocImageBlock::imagePropertiesChanged);
}

void ImagePropertiesDialog::forgetImage()
{
    // The picture may be half destroyed here (QWidget announces its end early), so it is not asked for.
    disconnect(imageGone);
    // Disconnecting a connection that was never made or is already cut does nothing, so this may
    // run with no picture bound.
    disconnect(propertiesSent);
    image = nullptr;
}

void ImagePropertiesDialog::slots_valueChanged_x(double x)
{
    ui->xInMM->setValue(x);
    ui->xInPercentage->setValue(percent(x, pageWidth));
}

void ImagePropertiesDialog::slots_valueChanged_y(double y)
{
    ui->yInMM->setValue(y);
    ui->yInPercentage->setValue(percent(y, pageHeight));
}

void ImagePropertiesDialog::slots_valueChanged_width(double width)
{
    ui->WidthInMM->setValue(width);
    ui->WidthInPercentage->setValue(percent(width, naturalWidth));
    // With a natural side of 0 there is no ratio to keep, so the other side stays as under an open
    // lock.
    if (!locked || naturalWidth <= 0 || naturalHeight <= 0)
        return;
    // Here `height` is the field and `width` the parameter. A natural 100 by 50 with width 80
    // gives 50 / 100 * 80 = 40, so both percentages show 80. The other pair is set directly: if
    // both size slots emitted for each other, they would recurse.
    height = naturalHeight / naturalWidth * width;
    ui->HeightInMM->setValue(height);
    ui->HeightInPercentage->setValue(percent(height, naturalHeight));
}

void ImagePropertiesDialog::slots_valueChanged_height(double height)
{
    ui->HeightInMM->setValue(height);
    ui->HeightInPercentage->setValue(percent(height, naturalHeight));
    if (!locked || naturalWidth <= 0 || naturalHeight <= 0)
        return;
    width = naturalWidth / naturalHeight * height;
    ui->WidthInMM->setValue(width);
    ui->WidthInPercentage->setValue(percent(width, naturalWidth));
}

void ImagePropertiesDialog::editfinished_MM_x()
{
    x = ui->xInMM->value();
    emit valueChanged_x(x);
}

void ImagePropertiesDialog::editfinished_MM_y()
{
    y = ui->yInMM->value();
    emit valueChanged_y(y);
}

void ImagePropertiesDialog::editfinished_percentage_x()
{
    // On a page 210 wide, 10 percent gives 21 mm. With a page width of 0, x stays and the signal
    // puts the percentage back to 0.
    x = fromPercent(ui->xInPercentage->value(), pageWidth, x);
    emit valueChanged_x(x);
}

void ImagePropertiesDialog::editfinished_percentage_y()
{
    y = fromPercent(ui->yInPercentage->value(), pageHeight, y);
    emit valueChanged_y(y);
}

void ImagePropertiesDialog::editfinished_MM_width()
{
    width = ui->WidthInMM->value();
    emit valueChanged_width(width);
}

void ImagePropertiesDialog::editfinished_MM_height()
{
    height = ui->HeightInMM->value();
    emit valueChanged_height(height);
}

void ImagePropertiesDialog::editfinished_percentage_width()
{
    // The percentage refers to the natural width, not the current one: 50 percent of a natural 80
    // is 40, whatever the width was before.
    width = fromPercent(ui->WidthInPercentage->value(), naturalWidth, width);
    emit valueChanged_width(width);
}

void ImagePropertiesDialog::editfinished_percentage_height()
{
    height = fromPercent(ui->HeightInPercentage->value(), naturalHeight, height);
    emit valueChanged_height(height);
}

void ImagePropertiesDialog::lockRatioStateChanged(int locked)
{
    // The state is 0 only for an unchecked box. Locking changes no size by itself; the ratio takes
    // effect at the next size edit.
    this->locked = locked != 0;
}

void ImagePropertiesDialog::finished_slots(int value)
{
    // 1 is QDialog::Accepted. The values come from the fields, so the picture gets the numbers as
    // displayed, with the spin boxes' rounding and limits.
    if (value == 1 && image)
        emit changeImageProperties(UnitTool::mmToPixel(ui->WidthInMM->value()),
                                   UnitTool::mmToPixel(ui->HeightInMM->value()),
                                   UnitTool::mmToPixel(ui->xInMM->value()), UnitTool::mmToPixel(ui->yInMM->value()),
                                   ui->LockRatio->isChecked());
    // Comes after the signal, which needs the connection that this cuts.
    forgetImage();
}

/*
 * Carries a paragraph's format into the form and, on OK, out to the bound text block as a fresh
 * QTextBlockFormat. Binding makes two connections to the block, one for its destruction and one
 * for the new format, and forgetBlock cuts both at every close. The format leaves through the
 * class's own finished signal, which is sent from the slot on QDialog's finished(int).
 */
#include "paragraphformatdialog.h"

#include "doctextblock.h"
#include "ui_paragraphformatdialog.h"

#include <QDebug>

namespace {
// Item index of the alignment list to the alignment it sends, and back.
const int kAlignments[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify};
const int kAlignmentCount = int(sizeof kAlignments / sizeof kAlignments[0]);
// Line height types 0 to 3 double as item indexes of the line height list; a higher type shows as
// no selection.
const int kLineHeightTypes = 4;

// Only the horizontal bits are compared: Qt::AlignCenter, 0x84, leaves 4 under the mask, which is
// AlignHCenter, index 2. An unset property reads as 0 and shows as left; a mix that matches no
// entry gives -1, an empty selection.
int alignmentIndex(int stored)
{
    if (stored == 0)
        return 0;
    const int horizontal = stored & 0x1f;
    for (int index = 0; index < kAlignmentCount; ++index) {
        if (kAlignments[index] == horizontal)
            return index;
    }
    return -1;
}
}

ParagraphFormatDialog* ParagraphFormatDialog::m_instance = nullptr;

ParagraphFormatDialog* ParagraphFormatDialog::getInstance()
{
    if (!m_instance)
        m_instance = new ParagraphFormatDialog;
    return m_instance;
}

void ParagraphFormatDialog::DestoryInstance()
{
    m_instance = nullptr;
}

ParagraphFormatDialog::ParagraphFormatDialog()
    : ui(new Ui::ParagraphFormatDialog)
{
    ui->setupUi(this);
    init(QTextBlockFormat());
}

ParagraphFormatDialog::~ParagraphFormatDialog()
{
    // A dialog that was already forgotten must not clear the pointer to its successor.
    if (m_instance == this)
        m_instance = nullptr;
    delete ui;
}

void ParagraphFormatDialog::init(QTextBlockFormat& format, DocTextBlock* block)
{
    if (isVisible())
        return;
    // An earlier block still connected would get this block's format as well.
    forgetBlock();
    init(format);
    this->block = block;
    if (!block)
        return;
    // A text block deleted while the dialog is open closes it unapplied.
    blockGone = connect(block, &QObject::destroyed, this, &QDialog::reject);
    // The name finished means the format signal here, since it hides QDialog's finished(int). The
    // cast picks one overload of setTextBlockFormat.
    formatSent = connect(this, &ParagraphFormatDialog::finished, block,
            static_cast<void (DocTextBlock::*)(QTextBlockFormat&)>(&DocTextBlock::setTextBlockFormat));
}

void ParagraphFormatDialog::init(const QTextBlockFormat& format)
{
    ui->comboHAlignment->setCurrentIndex(alignmentIndex(format.intProperty(QTextFormat::BlockAlignment)));
    ui->paraIndent->setValue(format.indent());
    ui->doubleFirstIndent->setValue(format.textIndent());
    ui->doubleBefor->setValue(format.topMargin());
    ui->doubleAfter->setValue(format.bottomMargin());
    const int type = format.lineHeightType();
    ui->comboLineHeight->setCurrentIndex(type >= 0 && type < kLineHeightTypes ? type : -1);
    ui->doubleLineHight->setValue(format.lineHeight());
    qDebug() << "LineHeightType" << type << "Value" << format.lineHeight();
    // This runs for each binding, so the connection is made unique to keep a single one.
    connect(this, &QDialog::finished, this, &ParagraphFormatDialog::finished_slots, Qt::UniqueConnection);
}

void ParagraphFormatDialog::forgetBlock()
{
    // The block may be half destroyed here, so it is not asked for.
    disconnect(blockGone);
    disconnect(formatSent);
    block = nullptr;
}

QTextBlockFormat ParagraphFormatDialog::getQTextBlockFormat() const
{
    QTextBlockFormat format;
    const int alignment = ui->comboHAlignment->currentIndex();
    // With no alignment selected, 0 is sent, which alignmentIndex shows as left.
    format.setProperty(QTextFormat::BlockAlignment, alignment >= 0 ? kAlignments[alignment] : 0);
    format.setIndent(ui->paraIndent->value());
    format.setTextIndent(ui->doubleFirstIndent->value());
    format.setTopMargin(ui->doubleBefor->value());
    format.setBottomMargin(ui->doubleAfter->value());
    const int type = ui->comboLineHeight->currentIndex();
    // With no type selected, neither the height nor its type enters the format.
    if (type >= 0)
        format.setLineHeight(ui->doubleLineHight->value(), type);
    return format;
}

void ParagraphFormatDialog::finished_slots(int value)
{
    // The value 1 is QDialog::Accepted.
    if (value == 1 && block) {
        QTextBlockFormat format = getQTextBlockFormat();
        emit finished(format);
    }
    forgetBlock();
}

/*
 * Edits a copy of a text block's character format in one shared dialog and sends back what
 * changed. init(block) must run before the dialog is shown: it connects sendFont to the block and
 * fills the controls from the format at its cursor. The slot of a changed control then writes its
 * property into charFormat and refreshes the preview. On closing, finished_slots() sends the
 * properties in which charFormat differs from filledFormat, and the block merges them into its
 * selection.
 */
#include "fontsettingdialog.h"

#include "doctextblock.h"
#include "ui_fontsettingdialog.h"

#include <QTextCursor>
#include <QtMath>

namespace {
// The bold box is ticked from this weight on: 57 leaves it clear, 58 ticks it.
const int kBoldFrom = 58;
const int kBold = QFont::Bold;     // 75
const int kNormal = QFont::Normal; // 50

// Point sizes of the size list's items, in item order.
const double kSizes[] = {42, 36, 27.5, 24, 21, 18, 16, 15, 14, 12, 10.5, 9, 7.5, 6.5, 5.25, 4.5, 5, 5.5, 6.5,
                         7.5, 8, 9, 10, 10.5, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// What an unset property of the controls means, so that switching a box on and off again is no change.
QTextCharFormat controlDefaults()
{
    QTextCharFormat defaults;
    defaults.setFontWeight(kNormal);
    defaults.setFontItalic(false);
    defaults.setUnderlineStyle(QTextCharFormat::NoUnderline);
    defaults.setFontFixedPitch(false);
    return defaults;
}
}

FontSettingDialog* FontSettingDialog::m_instance = nullptr;

FontSettingDialog* FontSettingDialog::getInstance()
{
    if (!m_instance)
        m_instance = new FontSettingDialog;
    return m_instance;
}

void FontSettingDialog::DestoryInstance()
{
    m_instance = nullptr;
}

FontSettingDialog::FontSettingDialog()
    : ui(new Ui::FontSettingDialog)
{
    ui->setupUi(this);
    init();
    initConnect();
}

FontSettingDialog::~FontSettingDialog()
{
    // After DestoryInstance() another dialog may be the shared one; its pointer must not be
    // cleared here.
    if (m_instance == this)
        m_instance = nullptr;
    delete ui;
}

void FontSettingDialog::init()
{
    for (int index = 0; index < int(sizeof kSizes / sizeof kSizes[0]); ++index)
        sizes.insert(index, kSizes[index]);
}

void FontSettingDialog::initConnect()
{
    connect(ui->comboFont, &QFontComboBox::currentFontChanged, this, &FontSettingDialog::updateFontFamily);
    connect(ui->comboFontSize, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FontSettingDialog::updateFontSizeF);
    connect(ui->checkBold, &QCheckBox::stateChanged, this, &FontSettingDialog::updateBold);
    connect(ui->checkItalic, &QCheckBox::stateChanged, this, &FontSettingDialog::updateItalic);
    connect(ui->checkUnderline, &QCheckBox::stateChanged, this, &FontSettingDialog::updateUnderline);
    connect(ui->checkFixedWidth, &QCheckBox::stateChanged, this, &FontSettingDialog::updatefixedPitch);
    connect(ui->intFontWeight, QOverload<int>::of(&QSpinBox::valueChanged), this, &FontSettingDialog::updateWeight);
    connect(ui->doubleFontSpace, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &FontSettingDialog::updateWordSpacing);
    connect(this, &FontSettingDialog::signal_updatePreview, this, &FontSettingDialog::updatePreview);
    connect(this, &QDialog::finished, this, &FontSettingDialog::finished_slots);
}

void FontSettingDialog::init(DocTextBlock* block)
{
    // An open dialog keeps its block; switching now would send one block's changes to another.
    if (isVisible())
        return;
    // Drops the former block's connections, or its selection would take this block's changes too.
    forgetBlock();
    this->block = block;
    if (!block)
        return;
    // A text block deleted while the dialog is open closes it unapplied: it is forgotten first, since
    // this dialog applies on every close.
    blockGone = connect(block, &QObject::destroyed, this, [this] {
        forgetBlock();
        reject();
    });
    fontSent = connect(this, &FontSettingDialog::sendFont, block, &DocTextBlock::mergeCharFormatOnSelection);
    changeCharFormat(block->textCursor().charFormat());
}

void FontSettingDialog::forgetBlock()
{
    // The block may be half destroyed here, so it is not asked for.
    disconnect(blockGone);
    disconnect(fontSent);
    block = nullptr;
}

// Returns the first match in item order, so 12 gives item 9 although item 25 has the same size. A
// size not in the list gives -1, which clears the combo box's choice.
int FontSettingDialog::comboIndex(double pointSize) const
{
    for (auto it = sizes.constBegin(); it != sizes.constEnd(); ++it) {
        if (qAbs(it.value() - pointSize) < 0.01)
            return it.key();
    }
    return -1;
}

double FontSettingDialog::pointSizeF(int index) const
{
    return sizes.value(index, -1);
}

void FontSettingDialog::changeCharFormat(const QTextCharFormat& format)
{
    charFormat = format;
    // Taken before the controls are set, because their slots write into charFormat while they are
    // being filled.
    const QFont font = charFormat.font();
    ui->comboFont->setCurrentFont(font);
    ui->comboFontSize->setCurrentIndex(comboIndex(font.pointSizeF()));
    ui->checkBold->setChecked(charFormat.fontWeight() >= kBoldFrom);
    ui->checkItalic->setChecked(font.style() != QFont::StyleNormal);
    ui->checkUnderline->setChecked(font.underline());
    ui->doubleFontSpace->setValue(font.letterSpacing());
    ui->label_5->hide();
    ui->doubleFontStretch->hide();
    ui->checkFixedWidth->hide();
    ui->intFontWeight->setValue(charFormat.fontWeight());
    ui->checkFixedWidth->setChecked(font.fixedPitch());
    // Copied only now, after the slots run by filling the controls have written into charFormat,
    // so those writes do not count as changes made by the user.
    filledFormat = charFormat;
    emit signal_updatePreview(charFormat);
}

void FontSettingDialog::refresh()
{
    emit signal_updatePreview(charFormat);
}

void FontSettingDialog::updatePreview(QTextCharFormat format)
{
    QTextCursor cursor(ui->textBrowser->document());
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(format);
}

void FontSettingDialog::updateFontFamily(QFont font)
{
    charFormat.setFontFamily(font.family());
    refresh();
}

void FontSettingDialog::updateFontSizeF(int index)
{
    // No item, or a pixel-sized font: the size stays as it is.
    const double points = pointSizeF(index);
    if (points > 0)
        charFormat.setFontPointSize(points);
    refresh();
}

// A weight already on the right side of the limit is kept: ticking at 63 stays 63, ticking at 50
// gives 75, and clearing at 63 gives 50.
void FontSettingDialog::updateBold(int state)
{
    int weight = charFormat.fontWeight();
    if (state == Qt::Unchecked && weight >= kBoldFrom)
        weight = kNormal;
    else if (state == Qt::Checked && weight < kBoldFrom)
        weight = kBold;
    else if (state == Qt::PartiallyChecked)
        weight = kNormal;
    if (weight != charFormat.fontWeight())
        charFormat.setFontWeight(weight);
    // Runs updateWeight(), which sets the box in turn; the round ends because the controls signal
    // only real changes.
    ui->intFontWeight->setValue(weight);
    refresh();
}

void FontSettingDialog::updateItalic(int state)
{
    charFormat.setFontItalic(state == Qt::Checked);
    refresh();
}

void FontSettingDialog::updateUnderline(int state)
{
    charFormat.setUnderlineStyle(state == Qt::Checked ? QTextCharFormat::SingleUnderline
                                                      : QTextCharFormat::NoUnderline);
    refresh();
}

void FontSettingDialog::updatefixedPitch(int state)
{
    charFormat.setFontFixedPitch(state == Qt::Checked);
    refresh();
}

void FontSettingDialog::updateWeight(int weight)
{
    charFormat.setFontWeight(weight);
    ui->checkBold->setChecked(weight >= kBoldFrom);
    refresh();
}

void FontSettingDialog::updateWordSpacing(double d)
{
    // The value is a percentage of the normal spacing, so 100 changes nothing; the type is set
    // with it because the number could otherwise be read as pixels.
    charFormat.setFontLetterSpacingType(QFont::PercentageSpacing);
    charFormat.setFontLetterSpacing(d);
    refresh();
}

void FontSettingDialog::updateFontStrech(int i)
{
    charFormat.setFontStretch(i);
    refresh();
}

// Ticking italic over text of sizes 12 and 18 sends only that property, so both sizes survive.
QTextCharFormat FontSettingDialog::changedProperties() const
{
    const QTextCharFormat defaults = controlDefaults();
    QTextCharFormat changed;
    const QMap<int, QVariant> properties = charFormat.properties();
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
        const int id = it.key();
        // A property unset when the dialog was filled counts as its default: ticking italic and
        // clearing it again leaves false, equal to the default, and is not sent.
        const QVariant before = filledFormat.hasProperty(id) ? filledFormat.property(id) : defaults.property(id);
        if (before != it.value())
            changed.setProperty(id, it.value());
    }
    return changed;
}

void FontSettingDialog::finished_slots(int)
{
    if (block) {
        QTextCharFormat changed = changedProperties();
        // Sent before forgetBlock() cuts the connection. With nothing changed the format is empty
        // and merging it has no effect.
        emit sendFont(changed);
    }
    forgetBlock();
}

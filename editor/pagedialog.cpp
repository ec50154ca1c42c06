/*
 * Sets the page size and working area of chosen pages, and the defaults of a document. init binds
 * a passage and a page and fills two tabs of like fields, which the helpers reach through
 * PageFields so that the same code serves both. The radio buttons decide which pages are meant,
 * numbered from 1. On OK the page list is worked out anew and sent to the passage, followed by the
 * defaults if that tab was touched; every finish of the dialog then drops the binding.
 */
#include "pagedialog.h"

#include "docpage.h"
#include "docpassage.h"
#include "ui_pagedialog.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {
// A named paper size in millimetres. The name is the untranslated source text; it is translated
// only when it is compared.
struct Preset
{
    const char* name;
    double width;
    double height;
};

// "Customized" is no preset: choosing it leaves the sizes as they are.
const Preset kPresets[] = {{QT_TRANSLATE_NOOP("PageDialog", "A4"), 210, 297},
                           {QT_TRANSLATE_NOOP("PageDialog", "A3"), 297, 420},
                           {QT_TRANSLATE_NOOP("PageDialog", "A5"), 148, 210},
                           {QT_TRANSLATE_NOOP("PageDialog", "Letter"), 216, 279},
                           {QT_TRANSLATE_NOOP("PageDialog", "16K"), 184, 260},
                           {QT_TRANSLATE_NOOP("PageDialog", "32K"), 130, 184}};

// The fields of one tab.
struct PageFields
{
    QDoubleSpinBox* width;
    QDoubleSpinBox* height;
    QCheckBox* box;
    QDoubleSpinBox* areaWidth;
    QDoubleSpinBox* areaHeight;
    QDoubleSpinBox* areaX;
    QDoubleSpinBox* areaY;
};

PageFields currentFields(Ui::PageDialog* ui)
{
    // The order must follow the members of PageFields: a swapped pair of spin boxes would still
    // compile.
    return {ui->CurrentPageSizeWidth, ui->CurrentPageSizeHeight, ui->CurrentSetWorkingAreaChecked,
            ui->CurrentWorkingAreaWidth, ui->CurrentWorkingAreaHeight, ui->CurrentWorkingAreaX,
            ui->CurrentWorkingAreaY};
}

PageFields defaultFields(Ui::PageDialog* ui)
{
    return {ui->DefaultPageSizeWidth, ui->DefaultPageSizeHeight, ui->DefaultSetWorkingAreaChecked,
            ui->DefaultWorkingAreaWidth, ui->DefaultWorkingAreaHeight, ui->DefaultWorkingAreaX,
            ui->DefaultWorkingAreaY};
}

// Shown as whole millimetres.
int rounded(double value)
{
    // Adds a half and cuts the fraction, which rounds to nearest from 0 upwards: 209.6 gives 210,
    // and so does 210.4.
    return int(value + 0.5);
}

void fill(const PageFields& fields, double width, double height, bool usingArea, const QRectF& area)
{
    fields.width->setValue(rounded(width));
    fields.height->setValue(rounded(height));
    // setChecked raises no clicked signal, so switchArea does not run and the area values set
    // below stand.
    fields.box->setChecked(usingArea);
    fields.areaWidth->setValue(rounded(area.width()));
    fields.areaHeight->setValue(rounded(area.height()));
    fields.areaX->setValue(rounded(area.x()));
    fields.areaY->setValue(rounded(area.y()));
}

void enableArea(const PageFields& fields, bool enabled)
{
    for (QDoubleSpinBox* field : {fields.areaWidth, fields.areaHeight, fields.areaX, fields.areaY})
        field->setEnabled(enabled);
}

// Without a working area it is the whole page.
void switchArea(const PageFields& fields, bool checked)
{
    // Checking the box only opens the fields, which keep their values. Unchecking also overwrites
    // them: a 210 by 297 page gives an area of 210 by 297 at 0, 0.
    enableArea(fields, checked);
    if (checked)
        return;
    fields.areaWidth->setValue(fields.width->value());
    fields.areaHeight->setValue(fields.height->value());
    fields.areaX->setValue(0);
    fields.areaY->setValue(0);
}

void applyPreset(const PageFields& fields, const QString& text)
{
    for (const Preset& preset : kPresets) {
        // The text comes from the combo box in the user's language, so the translated name is
        // compared. A text that matches no preset ends the loop with the sizes untouched.
        if (PageDialog::tr(preset.name) == text) {
            // On the current page's tab setValue raises no editingFinished, so filling in a preset
            // does not turn the selection into "Customized".
            fields.width->setValue(preset.width);
            fields.height->setValue(preset.height);
            return;
        }
    }
}
}

PageDialog* PageDialog::m_instance = nullptr;

PageDialog* PageDialog::getInstance()
{
    if (!m_instance)
        m_instance = new PageDialog;
    return m_instance;
}

void PageDialog::DestoryInstance()
{
    m_instance = nullptr;
}

PageDialog::PageDialog()
    : ui(new Ui::PageDialog)
{
    // Also connects the slots named by the pattern on_object_signal, so renaming such a slot or
    // its widget breaks the link without a compile error.
    ui->setupUi(this);
    initConnect();
}

PageDialog::~PageDialog()
{
    // False for a dialog that DestoryInstance has let go of, so destroying it late leaves a newer
    // instance in place.
    if (m_instance == this)
        m_instance = nullptr;
    delete ui;
}

void PageDialog::initConnect()
{
    // toggled also fires for the button being switched off, which is why the handlers return early
    // on an unchecked state.
    connect(ui->CurrentPageRadioButton, &QRadioButton::toggled, this, &PageDialog::onCurrentPageRadioButtonToggled);
    connect(ui->AllPagesRadioButton, &QRadioButton::toggled, this, &PageDialog::onAllPagesRadioButtonToggled);
    connect(ui->PageRangeRadioButton, &QRadioButton::toggled, this, &PageDialog::onPageRangeRadioButtonToggled);
    connect(ui->SpecificPageRadioButton, &QRadioButton::toggled, this,
            &PageDialog::onSpecificPageRadioButtonToggled);
    // These two are connected by name as well, so each click runs them twice, to the same result.
    connect(ui->CurrentSetWorkingAreaChecked, &QCheckBox::clicked, this,
            &PageDialog::on_CurrentSetWorkingAreaChecked_clicked);
    connect(ui->DefaultSetWorkingAreaChecked, &QCheckBox::clicked, this,
            &PageDialog::on_DefaultSetWorkingAreaChecked_clicked);
    // editingFinished rather than valueChanged: the user's own edit has to select "Customized",
    // while sizes set by code must not.
    connect(ui->CurrentPageSizeHeight, &QDoubleSpinBox::editingFinished, this,
            &PageDialog::on_CurrentPageSize_valueChanged);
    connect(ui->CurrentPageSizeWidth, &QDoubleSpinBox::editingFinished, this,
            &PageDialog::on_CurrentPageSize_valueChanged);
    connect(ui->OkAndCancel, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->OkAndCancel, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QSpinBox* bound : {ui->PageRangeLowerBound, ui->PageRangeUpperBound}) {
        // Connected before the list handler and so run first: the bounds are settled when the list
        // is built from them.
        connect(bound, QOverload<int>::of(&QSpinBox::valueChanged), this, &PageDialog::page_range_range_changed);
        connect(bound, QOverload<int>::of(&QSpinBox::valueChanged), this, &PageDialog::changed_page_range_changed);
    }
    connect(this, &QDialog::finished, this, &PageDialog::finished_slots);
    // valueChanged also fires for setValue, so filling the form raises defaultChanged too; init
    // lowers it afterwards.
    for (QDoubleSpinBox* field : {ui->DefaultPageSizeWidth, ui->DefaultPageSizeHeight, ui->DefaultWorkingAreaHeight,
                                  ui->DefaultWorkingAreaWidth, ui->DefaultWorkingAreaX, ui->DefaultWorkingAreaY})
        connect(field, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &PageDialog::on_DefaultSizeChanged);
}

void PageDialog::init(DocPassage* passage, DocPage* page, double default_width, double default_height,
                      bool default_isUsingWorkingArea, double default_contentWidth, double default_contentHeight,
                      double default_contentX, double default_contentY)
{
    // An open dialog keeps its targets and whatever the user has entered so far.
    if (isVisible())
        return;
    forgetPassage();
    this->passage = passage;
    currentPage = page;
    pageList.clear();
    // With either one missing, the form stays as it was and no connection to a passage is made
    // below.
    if (!passage || !page)
        return;
    // A passage or page deleted while the dialog is open closes it unapplied.
    for (QObject* target : {static_cast<QObject*>(passage), static_cast<QObject*>(page)})
        targetConnections << connect(target, &QObject::destroyed, this, [this] {
            // Unbinds before closing, so that finished_slots, run by reject, finds no passage and
            // does not ask a dying one for its pages.
            forgetPassage();
            reject();
        });
    ui->CurrentPageRadioButton->setChecked(true);
    // Called by hand because setChecked raises no toggled when the button is already checked; the
    // inputs of the other choices would then keep their old state.
    onCurrentPageRadioButtonToggled(true);
    // Has to come before the fill: a changed index may write a preset's sizes into the fields,
    // which the page's own sizes then replace.
    ui->CurrentSelectPageSize->setCurrentIndex(0);
    fill(currentFields(ui), page->getWidth(), page->getHeight(), page->usesWorkingArea(), page->getWorkingArea());
    fill(defaultFields(ui), default_width, default_height, default_isUsingWorkingArea,
         QRectF(default_contentX, default_contentY, default_contentWidth, default_contentHeight));
    // The boxes were set by code, not clicked, so the area fields are enabled or disabled here.
    enableArea(currentFields(ui), page->usesWorkingArea());
    enableArea(defaultFields(ui), default_isUsingWorkingArea);
    // Lowered after the default tab is filled, since the filling itself may have raised it.
    defaultChanged = false;
    // Kept with the destroyed connections, so that forgetPassage cuts them all and a later OK does
    // not reach an earlier passage.
    targetConnections << connect(this, &PageDialog::modifyPageSize, passage, &DocPassage::modifyPageSize)
                      << connect(this, &PageDialog::modifyDefaultPageSize, passage,
                                 &DocPassage::modifyDefaultPageSize);
}

// Runs at the start of init, after every finish and when a target is destroyed. With nothing bound
// the list is empty and the call changes nothing.
void PageDialog::forgetPassage()
{
    // The passage or page may be half destroyed here, so neither is asked for.
    for (const QMetaObject::Connection& connection : qAsConst(targetConnections))
        disconnect(connection);
    targetConnections.clear();
    passage = nullptr;
    currentPage = nullptr;
}

int PageDialog::pageCount() const
{
    return passage ? passage->getPages()->size() : 0;
}

int PageDialog::currentPageNumber() const
{
    // indexOf counts from 0 and gives -1 for a page not in the list, so the third page gives 3 and
    // a missing one 0, which callers take as no page.
    return passage && currentPage ? passage->getPages()->indexOf(currentPage) + 1 : 0;
}

void PageDialog::on_CurrentSelectPageSize_currentIndexChanged(QString text)
{
    applyPreset(currentFields(ui), text);
}

void PageDialog::on_DefaultSelectPageSize_currentIndexChanged(QString text)
{
    applyPreset(defaultFields(ui), text);
    // A choice in the combo box counts as a change even if the sizes stay the same.
    defaultChanged = true;
}

void PageDialog::on_CurrentSetWorkingAreaChecked_clicked(bool checked)
{
    switchArea(currentFields(ui), checked);
}

void PageDialog::on_DefaultSetWorkingAreaChecked_clicked(bool checked)
{
    switchArea(defaultFields(ui), checked);
    defaultChanged = true;
}

void PageDialog::on_DefaultSizeChanged(double)
{
    defaultChanged = true;
}

void PageDialog::on_CurrentPageSize_valueChanged()
{
    // A combo box without this entry gives -1, which clears the selection. With it, the index
    // change reaches applyPreset, which finds no such preset and keeps the typed sizes.
    const int customized = ui->CurrentSelectPageSize->findText(tr("Customized"),
                                                                Qt::MatchExactly | Qt::MatchCaseSensitive);
    ui->CurrentSelectPageSize->setCurrentIndex(customized);
}

void PageDialog::on_SpecificPageCheckBox_clicked(bool checked)
{
    setSpecificPageEnabled(checked);
}

void PageDialog::setRangeEnabled(bool enabled)
{
    ui->PageRangeLowerBound->setEnabled(enabled);
    ui->PageRangeUpperBound->setEnabled(enabled);
}

void PageDialog::setSpecificPageEnabled(bool enabled)
{
    ui->SpecificPage->setEnabled(enabled);
    // What was typed is lost when another choice is made; coming back starts with an empty field.
    if (!enabled)
        ui->SpecificPage->clear();
}

void PageDialog::onCurrentPageRadioButtonToggled(bool checked)
{
    if (!checked)
        return;
    setRangeEnabled(false);
    setSpecificPageEnabled(false);
}

void PageDialog::onAllPagesRadioButtonToggled(bool checked)
{
    // All pages need no further input either, so the same fields are switched off.
    onCurrentPageRadioButtonToggled(checked);
}

void PageDialog::onPageRangeRadioButtonToggled(bool checked)
{
    if (!checked)
        return;
    setRangeEnabled(true);
    // At least 1, so that the spin boxes get a valid range even without a passage.
    const int count = qMax(pageCount(), 1);
    // Both ranges are opened first, as an earlier use may have narrowed them and setValue would be
    // held to the old limits.
    ui->PageRangeUpperBound->setRange(1, count);
    ui->PageRangeLowerBound->setRange(1, count);
    // The upper bound first: the range rule holds the lower one below it.
    ui->PageRangeUpperBound->setValue(count);
    // In a document of 12 pages with page 4 current, the bounds become 4 and 12. A current page
    // number of 0 is raised to 1.
    ui->PageRangeLowerBound->setValue(qBound(1, currentPageNumber(), count));
    // Called by hand, along with the next one, because setValue raises no signal for a value the
    // field already holds.
    page_range_range_changed();
    changed_page_range_changed();
    setSpecificPageEnabled(false);
}

void PageDialog::onSpecificPageRadioButtonToggled(bool checked)
{
    if (!checked)
        return;
    setRangeEnabled(false);
    setSpecificPageEnabled(true);
}

void PageDialog::page_range_range_changed()
{
    // Each bound limits the other, so they can meet but not cross. With 12 pages and bounds 3 and
    // 8, the lower may go from 1 to 8 and the upper from 3 to 12.
    ui->PageRangeLowerBound->setRange(1, ui->PageRangeUpperBound->value());
    ui->PageRangeUpperBound->setRange(ui->PageRangeLowerBound->value(), qMax(pageCount(), 1));
}

void PageDialog::changed_page_range_changed()
{
    pageList.clear();
    // Both ends are included: bounds 3 and 5 give 3, 4, 5.
    for (int number = ui->PageRangeLowerBound->value(); number <= ui->PageRangeUpperBound->value(); ++number)
        pageList << number;
}

void PageDialog::emitInformation()
{
}

// Numbers and ranges ("1, 3, 5-7") separated by commas, ASCII or full-width, or blanks; what cannot be
// read and numbers outside the document are dropped.
QVector<int> PageDialog::specificPages() const
{
    // A run of separators counts as one, so "1, 3" has two parts. Blanks also split around a
    // hyphen: "5 - 7" gives pages 5 and 7 without 6.
    static const QRegularExpression separators(QStringLiteral("[,\\x{ff0c}\\s]+"));
    // The anchors demand a full match, so a part such as "5-" is dropped whole.
    static const QRegularExpression part(QStringLiteral("^(\\d+)(?:-(\\d+))?$"));
    const int count = pageCount();
    // A set, so that a page named twice or covered by overlapping ranges is listed once.
    QSet<int> numbers;
    for (const QString& each : ui->SpecificPage->text().split(separators, Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = part.match(each);
        if (!match.hasMatch())
            continue;
        bool firstRead = false;
        bool lastRead = true;
        const int first = match.captured(1).toInt(&firstRead);
        // A single number is a range with equal ends. toInt fails on digits too large for an int,
        // and the part is then skipped.
        const int last = match.capturedLength(2) ? match.captured(2).toInt(&lastRead) : first;
        if (!firstRead || !lastRead)
            continue;
        // Clipping before the loop keeps a huge upper end from being counted through. With 12
        // pages, "5-99" gives 5 to 12, "0-2" gives 1 and 2, and "7-5" gives nothing.
        for (int number = qMax(first, 1); number <= qMin(last, count); ++number)
            numbers.insert(number);
    }
    QVector<int> sorted(numbers.begin(), numbers.end());
    // The set has no order of its own; "5-7, 3, 6" comes out as 3, 5, 6, 7.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

void PageDialog::caculatePages()
{
    // Starts from an empty list, because the range fields may have filled it before another choice
    // was made.
    pageList.clear();
    const int count = pageCount();
    if (ui->CurrentPageRadioButton->isChecked()) {
        // A bound page that is not in the passage has number 0 and leaves the list empty.
        if (currentPageNumber() > 0)
            pageList << currentPageNumber();
    } else if (ui->AllPagesRadioButton->isChecked()) {
        for (int number = 1; number <= count; ++number)
            pageList << number;
    } else if (ui->PageRangeRadioButton->isChecked()) {
        // Held to the current count, which may be smaller than when the bounds were set.
        const int last = qMin(ui->PageRangeUpperBound->value(), count);
        for (int number = qMax(ui->PageRangeLowerBound->value(), 1); number <= last; ++number)
            pageList << number;
    } else if (ui->SpecificPageRadioButton->isChecked()) {
        pageList = specificPages();
    }
}

void PageDialog::finished_slots(int value)
{
    // 1 is QDialog::Accepted; any other result skips straight to the unbinding.
    if (value == 1 && passage) {
        caculatePages();
        // The list goes out by address and stays the dialog's own: the next init empties it.
        emit modifyPageSize(&pageList, ui->CurrentPageSizeWidth->value(), ui->CurrentPageSizeHeight->value(),
                            ui->CurrentSetWorkingAreaChecked->isChecked(), ui->CurrentWorkingAreaWidth->value(),
                            ui->CurrentWorkingAreaHeight->value(), ui->CurrentWorkingAreaX->value(),
                            ui->CurrentWorkingAreaY->value());
        // An untouched default tab sends nothing, so the passage's defaults are not overwritten
        // with the rounded values shown there.
        if (defaultChanged)
            emit modifyDefaultPageSize(ui->DefaultPageSizeWidth->value(), ui->DefaultPageSizeHeight->value(),
                                       ui->DefaultSetWorkingAreaChecked->isChecked(),
                                       ui->DefaultWorkingAreaWidth->value(), ui->DefaultWorkingAreaHeight->value(),
                                       ui->DefaultWorkingAreaX->value(), ui->DefaultWorkingAreaY->value());
    }
    // Comes last, since the signals above travel over the connections it cuts.
    forgetPassage();
}

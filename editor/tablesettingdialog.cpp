/*
 * Shows a table's measures in a form and writes them back when the dialog closes. init copies them
 * from the table and its block into members, lengths in millimetres; closing reads the form into
 * the same members and hands them on in pixels. Column widths take their own path: equal columns
 * are just a flag, while custom widths stay as the table gave them until the user drags a column,
 * and are then measured from the view. The header signal and two flags tell such a drag from the
 * dialog's own layout.
 */
#include "tablesettingdialog.h"

#include "docblock.h"
#include "doctable.h"
#include "ui_tablesettingdialog.h"

#include "UnitTool.h"

#include <QColorDialog>
#include <QEvent>
#include <QHeaderView>
#include <QTextTable>

TableSettingDialog* TableSettingDialog::m_instance = nullptr;

TableSettingDialog* TableSettingDialog::getInstance()
{
    if (!m_instance)
        m_instance = new TableSettingDialog;
    return m_instance;
}

// If the dialog is already open, it comes back still bound to the table it was opened for.
TableSettingDialog* TableSettingDialog::getInstance(DocTable* table)
{
    TableSettingDialog* dialog = getInstance();
    dialog->init(table);
    return dialog;
}

void TableSettingDialog::destroyInstance()
{
    delete m_instance;
    m_instance = nullptr;
}

TableSettingDialog::TableSettingDialog()
    : ui(new Ui::TableSettingDialog)
{
    ui->setupUi(this);
    // clicked is sent for the user's clicks and not for setChecked, so init calls the column slots
    // itself.
    connect(ui->balanceCol, &QRadioButton::clicked, this, &TableSettingDialog::slot_selectBalanceCol);
    connect(ui->customCol, &QRadioButton::clicked, this, &TableSettingDialog::slot_selectCustomCol);
    connect(ui->table_color, &QPushButton::clicked, this, &TableSettingDialog::setColor);
    connect(this, &QDialog::finished, this, &TableSettingDialog::finished_slots);
    connect(ui->setTableCellWidth->horizontalHeader(), &QHeaderView::sectionResized, this,
            &TableSettingDialog::noteSectionResized);
    // A view on a tab never shown reports a default width: custom columns are laid out again once
    // its real width is known.
    ui->setTableCellWidth->viewport()->installEventFilter(this);
}

TableSettingDialog::~TableSettingDialog()
{
    if (m_instance == this)
        m_instance = nullptr;
    delete ui;
}

void TableSettingDialog::init(DocTable* table)
{
    if (isVisible())
        return;
    // Cuts the connection to an earlier table, whose deletion would otherwise close the dialog for
    // this one.
    forgetTable();
    this->table = table;
    if (!table)
        return;
    // A table deleted while the dialog is open closes it unapplied: it is forgotten first, since this
    // dialog applies on every close.
    tableGone = connect(table, &QObject::destroyed, this, [this] {
        forgetTable();
        reject();
    });
    const DocBlock* block = table->getBlock();
    // Without a block the measures show as 0, and closing applies nothing.
    width = block ? UnitTool::pixelToMM(block->size().width()) : 0;
    x = block ? UnitTool::pixelToMM(block->pos().x()) : 0;
    y = block ? UnitTool::pixelToMM(block->pos().y()) : 0;
    padding = UnitTool::pixelToMM(table->getTable()->format().cellPadding());
    colour = table->getTableColor();
    balanced = table->isDefaultStyle();
    columnWidths = table->getColumnWidth();
    ui->tableWidth->setValue(width);
    ui->table_x->setValue(x);
    ui->table_y->setValue(y);
    ui->cellPadding->setValue(padding);
    if (balanced) {
        ui->balanceCol->setChecked(true);
        slot_selectBalanceCol();
    } else {
        ui->customCol->setChecked(true);
        slot_selectCustomCol();
    }
}

void TableSettingDialog::forgetTable()
{
    // The table may be half destroyed here, so it is not asked for.
    disconnect(tableGone);
    table = nullptr;
}

void TableSettingDialog::slot_selectBalanceCol()
{
    // Set before the view changes, so that noteSectionResized ignores the resizes that stretching
    // causes.
    balanced = true;
    QTableWidget* view = ui->setTableCellWidth;
    view->clear();
    view->setColumnCount(table ? table->getTable()->columns() : 0);
    view->horizontalHeader()->setStretchLastSection(false);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

void TableSettingDialog::slot_selectCustomCol()
{
    balanced = false;
    // Choosing custom columns starts again from the table's own widths and drops earlier drags.
    userResized = false;
    if (table)
        columnWidths = table->getColumnWidth();
    QTableWidget* view = ui->setTableCellWidth;
    view->clear();
    const int columns = table ? table->getTable()->columns() : 0;
    view->setColumnCount(columns);
    QStringList numbers;
    for (int column = 0; column < columns; ++column)
        numbers << QString::number(column + 1);
    view->setHorizontalHeaderLabels(numbers);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->horizontalHeader()->setStretchLastSection(true);
    layOutCustomColumns();
}

// Column widths are read as percentages of the visible width. In a view 400 pixels wide, shares of
// 25, 25 and 50 give the first two columns 100 pixels each, and the last fills the remaining 200.
// A column without a stored width counts as 0.
void TableSettingDialog::layOutCustomColumns()
{
    QTableWidget* view = ui->setTableCellWidth;
    const int visibleWidth = view->viewport()->width();
    const int last = view->columnCount() - 1;
    // Marks the resizes below as the dialog's own; without it they would count as a drag and end
    // the automatic layout.
    layingOut = true;
    for (int column = 0; column < last; ++column) {
        const double share = column < columnWidths.size() ? columnWidths.at(column).rawValue() : 0;
        view->setColumnWidth(column, int(visibleWidth * share / 100));
    }
    // The last section stretches over the rest, but never below the size it is given here: the least.
    if (last >= 0)
        view->setColumnWidth(last, view->horizontalHeader()->minimumSectionSize());
    layingOut = false;
}

// Lays the custom columns out again when the view is shown or resized, but not after a drag, which
// would be lost. The event is passed on, so the view still handles it.
bool TableSettingDialog::eventFilter(QObject* watched, QEvent* event)
{
    const bool sized = event->type() == QEvent::Resize || event->type() == QEvent::Show;
    if (watched == ui->setTableCellWidth->viewport() && sized && !balanced && !userResized
        && ui->setTableCellWidth->isVisible())
        layOutCustomColumns();
    return QDialog::eventFilter(watched, event);
}

void TableSettingDialog::noteSectionResized(int column)
{
    // The last section stretches with the view; only the others are the user's.
    if (!layingOut && !balanced && column < ui->setTableCellWidth->columnCount() - 1)
        userResized = true;
}

// Turns section sizes into percentages of their sum: 150, 50 and 200 pixels make 37.5, 12.5 and
// 50. The last section is counted too, so the shares add up to 100; if the sum is 0, each share is
// 0.
QVector<QTextLength> TableSettingDialog::measuredColumnWidths() const
{
    const QHeaderView* header = ui->setTableCellWidth->horizontalHeader();
    const int columns = ui->setTableCellWidth->columnCount();
    double sum = 0;
    for (int column = 0; column < columns; ++column)
        sum += header->sectionSize(column);
    QVector<QTextLength> measured;
    for (int column = 0; column < columns; ++column)
        measured << QTextLength(QTextLength::PercentageLength, sum > 0 ? header->sectionSize(column) / sum * 100 : 0);
    return measured;
}

void TableSettingDialog::setColor()
{
    // A cancelled colour dialog returns an invalid colour, and the old one stays. The table gets
    // the choice only when this dialog closes.
    const QColor chosen = QColorDialog::getColor(colour, nullptr, tr("Choose table border color"));
    if (chosen.isValid())
        colour = chosen;
}

void TableSettingDialog::finished_slots(int)
{
    // Taken before forgetTable clears the member. After a table's deletion the member is already
    // null, so nothing is applied.
    DocTable* target = table;
    forgetTable();
    DocBlock* block = target ? target->getBlock() : nullptr;
    if (!block)
        return;
    width = ui->tableWidth->value();
    padding = ui->cellPadding->value();
    x = ui->table_x->value();
    y = ui->table_y->value();
    // Widths the user did not drag go back as they were read. Measuring them would add the view's
    // rounding: 33.3 percent of 200 pixels is laid out as 66, which would return as 33.
    if (!balanced && userResized)
        columnWidths = measuredColumnWidths();
    // The table is not made narrower than its block's minimum width, however small the number
    // entered.
    target->setTableWidth(qMax(double(UnitTool::mmToPixel(width)), block->effectiveSizeHint(Qt::MinimumSize).width()));
    target->setCellPadding(UnitTool::mmToPixel(padding));
    block->setPos(UnitTool::mmToPixel(x), UnitTool::mmToPixel(y));
    target->setTableColor(colour);
    target->setDefaultStyle(balanced);
    if (!balanced)
        target->setColumnWidth(columnWidths);
    target->setTableColor(colour);
}

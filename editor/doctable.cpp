/*
 * Keeps one table inside a text document and edits it at the cursor. An editing command first lets
 * selectedCells turn the cursor into a first row, a first column and two counts, which are members
 * shared by the commands and valid only right after that call. Column changes then end in
 * updateStyle, which applies either equal widths or the stored ones. Changes of the text and
 * resizes of the surrounding block both lead to blockSizeChanged, which fits the block's height to
 * the document, while another handler holds the cursor inside the table.
 */
#include "doctable.h"

#include "docblock.h"
#include "tablesettingdialog.h"

#include <QAction>
#include <QMenu>
#include <QTextTable>

#include <algorithm>

namespace {
const int kMinCount = 1;
// The insert form's limit; larger tables take seconds to lay out.
const int kMaxCount = 99;
const double kCellPadding = 5;
const int kSnapBand = 5;

// Counts from outside are forced into the range: 0 or -3 becomes 1 and 500 becomes 99.
int heldCount(int count)
{
    return std::clamp(count, kMinCount, kMaxCount);
}
}

DocTable::DocTable(QWidget*)
    : DocTable(3, 4)
{
}

// The base class is built first, so its document and cursor exist when the table is inserted.
DocTable::DocTable(int rows, int columns)
    : DocTextBlock(0.0), table(textCursor().insertTable(heldCount(rows), heldCount(columns)))
{
    // The cursor moves into the first cell before init connects this class's handlers, so they do
    // not run for it.
    setTextCursor(table->firstCursorPosition());
    init();
}

DocTable::~DocTable() = default;

// Styling comes before the connections, so it does not start a size adjustment. The actions must
// exist before the menu and the connections use them.
void DocTable::init()
{
    setMinimumSize(50, 10);
    defaultStyle = true;
    numRows = 1;
    numColumns = 1;
    firstRow = 0;
    firstColumn = 0;
    updateStyle();
    setCellPadding(kCellPadding);
    initAction();
    initMenu();
    initConnection();
}

void DocTable::initAction()
{
    insertRowBeforeAction = new QAction(tr("insert row before"), this);
    insertRowAfterAction = new QAction(tr("insert row after"), this);
    insertColBeforeAction = new QAction(tr("insert Col Before"), this);
    insertColAfterAction = new QAction(tr("insert Col After"), this);
    mergeCellsAction = new QAction(tr("Merge Cells"), this);
    splitCellsAction = new QAction(tr("Split Cells"), this);
    delRowAction = new QAction(tr("delete row"), this);
    delColAction = new QAction(tr("delete column"), this);
    tableSettingAction = new QAction(tr("table setting"), this);
}

void DocTable::initMenu()
{
    tableMenu = new QMenu(tr("DocTable"), this);
    insertMenu = new QMenu(tr("Insert Row or Col"), this);
    insertMenu->addActions({insertRowBeforeAction, insertRowAfterAction, insertColBeforeAction, insertColAfterAction});
    fillMenu(true);
}

void DocTable::initConnection()
{
    connect(insertRowBeforeAction, &QAction::triggered, this, &DocTable::insertRowBefore);
    connect(insertRowAfterAction, &QAction::triggered, this, &DocTable::insertRowAfter);
    connect(insertColBeforeAction, &QAction::triggered, this, &DocTable::insertColBefore);
    connect(insertColAfterAction, &QAction::triggered, this, &DocTable::insertColAfter);
    connect(mergeCellsAction, &QAction::triggered, this, &DocTable::mergeCells);
    connect(splitCellsAction, &QAction::triggered, this, &DocTable::splitCells);
    connect(delRowAction, &QAction::triggered, this, &DocTable::delRow);
    connect(delColAction, &QAction::triggered, this, &DocTable::delCol);
    connect(tableSettingAction, &QAction::triggered, this, &DocTable::tableSetting);
    connect(this, &QTextEdit::textChanged, this, &DocTable::blockSizeChanged);
    connect(this, &QTextEdit::cursorPositionChanged, this, &DocTable::checkCursorInTable);
}

// Clearing the menu keeps the actions and the submenu, since the menu does not own them, so the
// same objects are added each time.
void DocTable::fillMenu(bool withCellEntries)
{
    tableMenu->clear();
    tableMenu->setTitle(getType());
    addEditEntries(tableMenu);
    tableMenu->addSeparator();
    tableMenu->addAction(tableSettingAction);
    tableMenu->addMenu(insertMenu);
    if (withCellEntries)
        tableMenu->addActions({mergeCellsAction, splitCellsAction});
    tableMenu->addActions({delRowAction, delColAction});
}

QString DocTable::getType() const
{
    return tr("DocTable");
}

QColor DocTable::getTableColor() const
{
    return table->format().borderBrush().color();
}

// These are the widths in the table's format, not the stored list; in the default style they are
// equal percentages.
QVector<QTextLength> DocTable::getColumnWidth() const
{
    return table->format().columnWidthConstraints();
}

QTextTable* DocTable::getTable() const
{
    return table;
}

bool DocTable::isDefaultStyle() const
{
    return defaultStyle;
}

QMenu* DocTable::getMenu()
{
    QTextCursor cursor = textCursor();
    selectedCells(cursor);
    // The counts come from the selection, or from the span of the cell at the cursor. A cursor in
    // a merged cell therefore also brings up the merge and split entries, and the cell can be
    // split again.
    fillMenu(numRows > 1 || numColumns > 1);
    return tableMenu;
}

void DocTable::setTable(int rows, int columns)
{
    table->resize(heldCount(rows), heldCount(columns));
}

// Starts from the current format, so the cell padding survives, while border and spacing are
// replaced. Four columns get 25 percent each; the count is not 0 because the table keeps at least
// one column.
void DocTable::setDefaultStyle()
{
    QTextTableFormat format = table->format();
    const int columns = table->columns();
    format.setColumnWidthConstraints(
        QVector<QTextLength>(columns, QTextLength(QTextLength::PercentageLength, 100.0 / columns)));
    format.setBorderBrush(QBrush(Qt::black));
    format.setBorder(1.0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setCellSpacing(0);
    table->setFormat(format);
}

// Switching the style off changes nothing on screen by itself; the current format stays until
// other widths are applied.
void DocTable::setDefaultStyle(bool flag)
{
    defaultStyle = flag;
    if (flag)
        updateStyle();
}

// The widths are copied and kept even while the default style is on, but they show only once it is
// off.
void DocTable::setColumnWidth(QVector<QTextLength>& vector)
{
    columnWidths = vector;
    updateStyle();
}

void DocTable::updateStyle()
{
    if (defaultStyle) {
        setDefaultStyle();
        return;
    }
    // A width list must have one entry for each column. With 3 widths for 4 columns the format is
    // left as it is.
    if (columnWidths.size() != table->columns())
        return;
    QTextTableFormat format = table->format();
    format.setColumnWidthConstraints(columnWidths);
    table->setFormat(format);
}

// The dialog is one shared instance, so init has to point it at this table before it opens.
void DocTable::tableSetting()
{
    // Nothing of this table is touched after exec: it may have been deleted meanwhile.
    TableSettingDialog* dialog = TableSettingDialog::getInstance();
    dialog->init(this);
    dialog->exec();
}

void DocTable::setBlock(DocBlock* block)
{
    this->block = block;
    // The unique connection keeps a second call with the same block from running the handler twice
    // for each resize.
    connect(block, &DocBlock::signal_resize, this, &DocTable::blockSizeChanged, Qt::UniqueConnection);
}

void DocTable::setCellPadding(double cellpadding)
{
    QTextTableFormat format = table->format();
    format.setCellPadding(cellpadding);
    table->setFormat(format);
}

void DocTable::setTableColor(QColor color)
{
    QTextTableFormat format = table->format();
    format.setBorderBrush(QBrush(color));
    table->setFormat(format);
}

void DocTable::setTableWidth(double width)
{
    if (block)
        block->resize(width, block->size().height());
}

void DocTable::insertRowBefore()
{
    insertRow(textCursor(), -1);
}

void DocTable::insertRowAfter()
{
    insertRow(textCursor(), 1);
}

// Works from the first selected row in both directions: with first row 2, -1 inserts at index 2
// and 1 inserts at index 3. Other flags insert nothing.
void DocTable::insertRow(QTextCursor cursor, int flag)
{
    selectedCells(cursor);
    if (flag == -1)
        table->insertRows(firstRow, 1);
    else if (flag == 1)
        table->insertRows(firstRow + 1, 1);
}

void DocTable::insertColBefore()
{
    insertCol(textCursor(), -1);
}

void DocTable::insertColAfter()
{
    insertCol(textCursor(), 1);
}

void DocTable::insertCol(QTextCursor cursor, int flag)
{
    selectedCells(cursor);
    if (flag == -1)
        table->insertColumns(firstColumn, 1);
    else if (flag == 1)
        table->insertColumns(firstColumn + 1, 1);
    else
        return;
    // The old and the new column share the old one's width.
    if (!defaultStyle && firstColumn >= 0 && firstColumn < columnWidths.size()) {
        // The widths count as percentages, and halving keeps their sum: 40 and 60 with the first
        // column chosen become 20, 20 and 60. Both halves are equal, so one insert position serves
        // for before and after. The list has to grow before updateStyle, which ignores a list of
        // the wrong length.
        const QTextLength half(QTextLength::PercentageLength, columnWidths.at(firstColumn).rawValue() / 2);
        columnWidths[firstColumn] = half;
        columnWidths.insert(firstColumn, half);
    }
    updateStyle();
}

void DocTable::mergeCells()
{
    table->mergeCells(textCursor());
}

void DocTable::splitCells()
{
    QTextCursor cursor = textCursor();
    selectedCells(cursor);
    // Asking for a span of 1 x 1 breaks a merged cell up completely, so a 2 x 2 cell becomes four.
    // Qt leaves a cell that spans nothing unchanged.
    table->splitCell(firstRow, firstColumn, 1, 1);
}

// Removes one row, the first of the selection, however many are selected.
void DocTable::delRow()
{
    QTextCursor cursor = textCursor();
    selectedCells(cursor);
    // Qt deletes the table with its last row.
    if (table->rows() > 1 && firstRow >= 0 && firstRow < table->rows())
        table->removeRows(firstRow, 1);
}

void DocTable::delCol()
{
    QTextCursor cursor = textCursor();
    selectedCells(cursor);
    // The last column has to stay, because Qt would delete the table with it and leave `table`
    // dangling.
    if (table->columns() <= 1 || firstColumn < 0 || firstColumn >= table->columns())
        return;
    table->removeColumns(firstColumn, 1);
    // The stored list may be empty or shorter than the table, for example when no widths were ever
    // set. The remaining columns keep their widths: 20, 30, 50 without the second becomes 20, 50.
    if (firstColumn < columnWidths.size())
        columnWidths.remove(firstColumn);
    updateStyle();
}

// Qt sets all four values to -1 when the cursor selects no cells; the cell at the cursor then
// supplies them. A caret in a cell merged over rows 1 and 2 gives first row 1 and a count of 2.
void DocTable::selectedCells(QTextCursor& cursor)
{
    cursor.selectedTableCells(&firstRow, &numRows, &firstColumn, &numColumns);
    if (firstRow != -1 || numRows != -1 || firstColumn != -1 || numColumns != -1)
        return;
    // A cursor outside the table stands for the first cell, where the table puts it back.
    QTextTableCell cell = table->cellAt(cursor);
    if (!cell.isValid())
        cell = table->cellAt(0, 0);
    firstRow = cell.row();
    numRows = cell.rowSpan();
    firstColumn = cell.column();
    numColumns = cell.columnSpan();
}

// The document also has positions before and after the table that the cursor could reach. Moving
// it back triggers this handler again, which then finds it inside and stops.
void DocTable::checkCursorInTable()
{
    const int position = textCursor().position();
    if (position < table->firstPosition() || position > table->lastPosition())
        setTextCursor(table->firstCursorPosition());
}

void DocTable::blockSizeChanged()
{
    // Text can change before setBlock has supplied a block.
    if (!block)
        return;
    const int tableHeight = int(document()->size().height());
    const QSizeF frame = block->size();
    const int d = int(frame.height() + 0.5) - tableHeight;
    // Small differences are tolerated: a frame 100.4 high rounds to 100, so a document of 104
    // changes nothing and one of 110 resizes it. After a resize the difference is 0, so the call
    // that the block's resize signal brings back ends here.
    if (d < -kSnapBand || d > kSnapBand)
        block->resize(int(frame.width() + 0.5), tableHeight);
}

void DocTable::emitFormatSignals()
{
    // The formats are stored first because the signals below pass on these members.
    storeCursorFormats();
    emit signals_currentBlockFormatChanged(blockFormat);
    emit signals_currentCharFormatChanged(charFormat);
    emit signals_currentTable(this);
}

void DocTable::focusInEvent(QFocusEvent* event)
{
    // Listeners learn of this table and its formats before the base class handles the focus.
    emitFormatSignals();
    QTextEdit::focusInEvent(event);
}

void DocTable::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
}

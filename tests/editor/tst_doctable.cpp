/*
 * Checks a table editor placed in a frame on a page: its size limits, column widths, cursor
 * handling, menus and the way the frame adapts to it. init() builds a fresh page, frame and table
 * for each run, and the tests then act on the table through its cursor, since inserting, deleting,
 * merging and splitting work at the cursor position. Column widths are percentages, and whether
 * they are spread evenly or kept as given depends on the default style switch.
 */
#include "EditorProbe.h"
#include "PageInput.h"
#include "docblock.h"
#include "docpage.h"
#include "doctable.h"

#include <QTextTable>
#include <QtTest>

#include <memory>

using namespace EditorProbe;
using namespace PageInput;

namespace {
// Reduces the widths to plain numbers for easy comparison; the length type is lost, so newTable()
// checks it separately.
QVector<double> percentages(const QVector<QTextLength>& widths)
{
    QVector<double> values;
    for (const QTextLength& width : widths)
        values << width.rawValue();
    return values;
}

QVector<QTextLength> lengths(const QVector<double>& values)
{
    QVector<QTextLength> widths;
    for (double value : values)
        widths << QTextLength(QTextLength::PercentageLength, value);
    return widths;
}

// Places a cursor without a selection in the cell, replacing any earlier selection. The row and
// column must exist in the current table.
void putCursorIn(DocTable* table, int row, int column)
{
    table->setTextCursor(table->getTable()->cellAt(row, column).firstCursorPosition());
}
}

class TestDocTable : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newTable();
    void heldSizes_data();
    void heldSizes();
    void insertColumns_data();
    void insertColumns();
    void deleteColumnWithCustomWidths();
    void onlyRowAndColumnStay();
    void insertRows();
    void frameFollowsTheTable();
    void cursorStaysInTheTable();
    void mergeAndSplitInTheMenu();
    void frameMenu();

private:
    std::unique_ptr<DocPage> page;
    DocTable* table = nullptr;
    DocBlock* frame = nullptr;
};

// Runs before every test and data row. The table is set into the frame last, so the tests start
// with the two already linked.
void TestDocTable::init()
{
    page.reset(new DocPage);
    table = new DocTable;
    frame = addFrame(page.get(), QRectF(10, 10, 400, 100), nullptr);
    frame->setWidget(table);
}

// Only the page is deleted here. The table and frame pointers must not be used afterwards; the
// next init() assigns them again.
void TestDocTable::cleanup()
{
    page.reset();
}

void TestDocTable::newTable()
{
    const QTextTableFormat format = table->getTable()->format();
    QCOMPARE(table->getTable()->rows(), 3);
    QCOMPARE(table->getTable()->columns(), 4);
    // Four columns share 100 percent evenly.
    QCOMPARE(percentages(table->getColumnWidth()), (QVector<double>{25, 25, 25, 25}));
    QCOMPARE(table->getColumnWidth().first().type(), QTextLength::PercentageLength);
    QCOMPARE(format.border(), 1.0);
    QCOMPARE(format.borderStyle(), QTextFrameFormat::BorderStyle_Solid);
    QCOMPARE(table->getTableColor(), QColor(Qt::black));
    QCOMPARE(format.cellSpacing(), 0.0);
    QCOMPARE(format.cellPadding(), 5.0);
    QCOMPARE(table->minimumSize(), QSize(50, 10));
    QCOMPARE(table->getType(), QStringLiteral("DocTable"));
    QVERIFY(frame->isTableBlock());
    QVERIFY(!frame->isTextBlock());
    QVERIFY(!frame->getTextBlock());
}

// Rows and columns are each limited to the range 1 to 99, so 0 and -1 become 1, and 1000 becomes
// 99.
void TestDocTable::heldSizes_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("heldRows");
    QTest::addColumn<int>("heldColumns");
    QTest::newRow("none") << 0 << 0 << 1 << 1;
    QTest::newRow("negative") << -1 << 3 << 1 << 3;
    QTest::newRow("huge") << 1000 << 1000 << 99 << 99;
    QTest::newRow("in range") << 2 << 7 << 2 << 7;
}

void TestDocTable::heldSizes()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, heldRows);
    QFETCH(int, heldColumns);
    // The limits must hold on both routes, in the constructor and when an existing table is
    // replaced through setTable.
    DocTable made(rows, columns);
    QCOMPARE(made.getTable()->rows(), heldRows);
    QCOMPARE(made.getTable()->columns(), heldColumns);
    table->setTable(rows, columns);
    QCOMPARE(table->getTable()->rows(), heldRows);
    QCOMPARE(table->getTable()->columns(), heldColumns);
}

void TestDocTable::insertColumns_data()
{
    QTest::addColumn<QVector<double>>("custom");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("after");
    QTest::addColumn<QVector<double>>("widths");
    // In the default style all columns are evened out again: 100 / 5 = 20 each.
    QTest::newRow("default style, before the second") << QVector<double>() << 1 << false
                                                      << QVector<double>{20, 20, 20, 20, 20};
    // With custom widths the column at the cursor shares its width with the new one and the others
    // keep theirs. Here 40 becomes 20 and 20.
    QTest::newRow("custom, after the first") << QVector<double>{40, 30, 30} << 0 << true
                                             << QVector<double>{20, 20, 30, 30};
    // The last column's 30 is split into 15 and 15, so the sum stays 100.
    QTest::newRow("custom, before the last") << QVector<double>{40, 30, 30} << 2 << false
                                             << QVector<double>{40, 30, 15, 15};
}

void TestDocTable::insertColumns()
{
    QFETCH(QVector<double>, custom);
    QFETCH(int, column);
    QFETCH(bool, after);
    QFETCH(QVector<double>, widths);
    if (!custom.isEmpty()) {
        // The column count has to match first, because setColumnWidth ignores a list of another
        // length. The default style is switched off so that the insertion does not even out the
        // widths.
        table->setTable(3, custom.size());
        table->setDefaultStyle(false);
        QVector<QTextLength> given = lengths(custom);
        table->setColumnWidth(given);
    }
    putCursorIn(table, 0, column);
    if (after)
        table->insertColAfter();
    else
        table->insertColBefore();
    QCOMPARE(percentages(table->getColumnWidth()), widths);
}

void TestDocTable::deleteColumnWithCustomWidths()
{
    table->setTable(2, 3);
    table->setDefaultStyle(false);
    QVector<QTextLength> given = lengths({20, 30, 50});
    table->setColumnWidth(given);
    putCursorIn(table, 0, 0);
    table->delCol();
    QCOMPARE(table->getTable()->columns(), 2);
    // The remaining columns keep their own shares; 30 and 50 are not stretched to fill 100.
    QCOMPARE(percentages(table->getColumnWidth()), (QVector<double>{30, 50}));
    // Widths whose count does not match are not applied.
    QVector<QTextLength> wrong = lengths({10, 10, 80});
    table->setColumnWidth(wrong);
    QCOMPARE(percentages(table->getColumnWidth()), (QVector<double>{30, 50}));
}

void TestDocTable::onlyRowAndColumnStay()
{
    table->setTable(1, 1);
    putCursorIn(table, 0, 0);
    // Removing all rows or columns of a QTextTable deletes the table itself, so the last row and
    // the last column have to be refused.
    table->delRow();
    table->delCol();
    QTextTable* kept = table->getTable();
    QCOMPARE(kept->rows(), 1);
    QCOMPARE(kept->columns(), 1);
    // Exactly one child frame shows that the table is still there and that no second one was added
    // beside it.
    QCOMPARE(table->document()->rootFrame()->childFrames().size(), 1);
    // The insertions are checked through the earlier pointer, which proves that the same table
    // object is still in use.
    table->insertRowAfter();
    table->insertColAfter();
    QCOMPARE(kept->rows(), 2);
    QCOMPARE(kept->columns(), 2);
}

void TestDocTable::insertRows()
{
    putCursorIn(table, 1, 0);
    table->insertRowBefore();
    QCOMPARE(table->getTable()->rows(), 4);
    // The position values 3 for a row and 0 for a column select no insertion, so the table stays
    // at 4 rows and its original 4 columns.
    table->insertRow(table->textCursor(), 3);
    QCOMPARE(table->getTable()->rows(), 4);
    table->insertCol(table->textCursor(), 0);
    QCOMPARE(table->getTable()->columns(), 4);
}

void TestDocTable::frameFollowsTheTable()
{
    frame->resize(400, 500);
    // The height is read after the resize because the frame width can change how the cells wrap.
    // It is cut to a whole number since the document size is fractional.
    const int tableHeight = int(table->document()->size().height());
    QCOMPARE(int(frame->size().height()), tableHeight);
    // A small surplus is left alone: 3 extra units stay, while 6 make the frame snap back to the
    // height of the table.
    frame->resize(400, tableHeight + 3);
    QCOMPARE(int(frame->size().height()), tableHeight + 3);
    frame->resize(400, tableHeight + 6);
    QCOMPARE(int(frame->size().height()), tableHeight);
    table->setTableWidth(300);
    QCOMPARE(frame->size().width(), 300.0);
}

void TestDocTable::cursorStaysInTheTable()
{
    // Starting in the last cell shows that a cursor outside the table is sent to the first cell
    // and does not simply stay where it was.
    putCursorIn(table, 2, 3);
    QTextCursor behind(table->document());
    // A text document always has a paragraph after a table, so its end lies outside the cells.
    behind.movePosition(QTextCursor::End);
    table->setTextCursor(behind);
    const QTextTableCell cell = table->getTable()->cellAt(table->textCursor());
    QCOMPARE(cell.row(), 0);
    QCOMPARE(cell.column(), 0);
}

void TestDocTable::mergeAndSplitInTheMenu()
{
    putCursorIn(table, 0, 0);
    QStringList menu = entries(table->getMenu());
    QVERIFY(!menu.contains(QStringLiteral("Merge Cells")));
    QVERIFY(!menu.contains(QStringLiteral("Split Cells")));
    QTextCursor cursor = table->getTable()->cellAt(0, 0).firstCursorPosition();
    // With the anchor in the first cell and the position in the second, the selection covers both,
    // which mergeCells needs.
    cursor.setPosition(table->getTable()->cellAt(0, 1).firstPosition(), QTextCursor::KeepAnchor);
    table->setTextCursor(cursor);
    // The menu has to be fetched again because its entries depend on the selection. Merge and
    // split both appear as soon as cells are selected, even before anything has been merged.
    menu = entries(table->getMenu());
    QCOMPARE(menu.mid(menu.indexOf(QStringLiteral("table setting"))),
             (QStringList{QStringLiteral("table setting"), QStringLiteral("Insert Row or Col"),
                          QStringLiteral("Merge Cells"), QStringLiteral("Split Cells"), QStringLiteral("delete row"),
                          QStringLiteral("delete column")}));
    table->mergeCells();
    QCOMPARE(table->getTable()->cellAt(0, 0).columnSpan(), 2);
    // Dropping the selection shows that splitting needs only a cursor inside the merged cell.
    putCursorIn(table, 0, 0);
    table->splitCells();
    QCOMPARE(table->getTable()->cellAt(0, 0).columnSpan(), 1);
}

void TestDocTable::frameMenu()
{
    const QStringList menu = entries(frame->getMenu());
    // Only the two ends of the menu are fixed: cut, copy, paste and select all at the top; size
    // and position, submenu and delete at the bottom. What lies between may vary.
    QCOMPARE(menu.mid(0, 5), (QStringList{QStringLiteral("剪切"), QStringLiteral("复制"), QStringLiteral("粘贴"),
                                          QStringLiteral("全选"), QStringLiteral("-")}));
    QCOMPARE(menu.mid(menu.size() - 4), (QStringList{QStringLiteral("-"), QStringLiteral("大小和位置调整"),
                                                     QStringLiteral("子菜单"), QStringLiteral("删除")}));
    // The underline entry must not be offered for a table.
    QVERIFY(!menu.contains(QStringLiteral("下划线")));
    QCOMPARE(frame->getMenu()->title(), QStringLiteral("DocTable"));
}

QTEST_MAIN(TestDocTable)
#include "tst_doctable.moc"

#ifndef DOCTABLE_H
#define DOCTABLE_H

#include "doctextblock.h"

#include <QTextLength>
#include <QVector>

class QTextTable;

// A text block whose document holds one table, filled in place: rows and columns added and removed,
// cells merged and split, column widths equal (the default style) or as set, and a frame as tall as
// the table. The table always keeps at least one row and one column.
class DocTable : public DocTextBlock
{
    Q_OBJECT
public:
    // A table of 3 rows and 4 columns; the parent is not used.
    explicit DocTable(QWidget* parent = nullptr);
    // Both counts held to 1..99.
    DocTable(int rows, int columns);
    ~DocTable() override;

    QString getType() const override;
    QColor getTableColor() const;
    QVector<QTextLength> getColumnWidth() const;
    QMenu* getMenu() override;
    QTextTable* getTable() const;
    // The value last given to setDefaultStyle.
    bool isDefaultStyle() const;

public slots:
    void setTable(int rows, int columns);
    void setDefaultStyle();
    void setDefaultStyle(bool flag);
    void setColumnWidth(QVector<QTextLength>& vector);
    void setBlock(DocBlock* block) override;
    void setCellPadding(double cellpadding);
    void setTableColor(QColor color);
    void setTableWidth(double width);
    void insertRowBefore();
    void insertRowAfter();
    void insertRow(QTextCursor cursor, int flag);
    void insertColBefore();
    void insertColAfter();
    void insertCol(QTextCursor cursor, int flag);
    void mergeCells();
    void splitCells();
    void delRow();
    void delCol();
    void updateStyle();
    void tableSetting();

signals:
    void signals_currentTable(DocTable* table);

protected:
    void emitFormatSignals() override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private slots:
    void checkCursorInTable();
    void blockSizeChanged();

private:
    void init();
    void initAction();
    void initMenu();
    void initConnection();
    void fillMenu(bool withCellEntries);
    void selectedCells(QTextCursor& cursor);

    QTextTable* table;
    QVector<QTextLength> columnWidths;
    bool defaultStyle = true;
    int firstRow = 0;
    int firstColumn = 0;
    int numRows = 1;
    int numColumns = 1;
    QMenu* tableMenu = nullptr;  // child of the table
    QMenu* insertMenu = nullptr; // child of the table
    QAction* insertRowBeforeAction = nullptr;
    QAction* insertRowAfterAction = nullptr;
    QAction* insertColBeforeAction = nullptr;
    QAction* insertColAfterAction = nullptr;
    QAction* mergeCellsAction = nullptr;
    QAction* splitCellsAction = nullptr;
    QAction* delRowAction = nullptr;
    QAction* delColAction = nullptr;
    QAction* tableSettingAction = nullptr;
};

#endif

#ifndef TABLESETTINGDIALOG_H
#define TABLESETTINGDIALOG_H

#include <QColor>
#include <QDialog>
#include <QMetaObject>
#include <QPointer>
#include <QTextLength>
#include <QVector>

class DocTable;
namespace Ui {
class TableSettingDialog;
}

// The one modal dialog that sets a table's width, position, cell padding, border colour and column
// widths (equal, or dragged in a small column view). It applies on every close, OK or Cancel.
class TableSettingDialog : public QDialog
{
    Q_OBJECT
public:
    static TableSettingDialog* getInstance();
    static TableSettingDialog* getInstance(DocTable* table);
    // Deletes the instance and forgets it.
    static void destroyInstance();
    ~TableSettingDialog() override;

    // Binds the dialog to the table and fills the form; while the dialog is open it changes nothing.
    void init(DocTable* table);

public slots:
    void slot_selectBalanceCol();
    void slot_selectCustomCol();
    void setColor();
    void finished_slots(int value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TableSettingDialog();
    void forgetTable();
    void layOutCustomColumns();
    void noteSectionResized(int column);
    QVector<QTextLength> measuredColumnWidths() const;

    Ui::TableSettingDialog* ui;
    QPointer<DocTable> table;
    QMetaObject::Connection tableGone;
    double width = 0; // mm
    double x = 0;
    double y = 0;
    double padding = 0;
    bool balanced = true;
    QColor colour;
    QVector<QTextLength> columnWidths;
    // Custom columns follow the view's width until the user resizes one.
    bool userResized = false;
    bool layingOut = false;
    static TableSettingDialog* m_instance;
};

#endif

#ifndef INSERTTABLEDIALOG_H
#define INSERTTABLEDIALOG_H

#include <QDialog>

namespace Ui {
class InsertTableDialog;
}

// Asks for the row and column count and the overall size in millimetres of a new table; the caller
// reads the form's widgets by object name after exec.
class InsertTableDialog : public QDialog
{
    Q_OBJECT
public:
    explicit InsertTableDialog(QWidget* parent = nullptr);
    ~InsertTableDialog() override;

private:
    Ui::InsertTableDialog* ui; // owned
};

#endif

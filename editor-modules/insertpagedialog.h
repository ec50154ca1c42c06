#ifndef INSERTPAGEDIALOG_H
#define INSERTPAGEDIALOG_H

#include <QDialog>

namespace Ui {
class InsertPageDialog;
}

// The frame of an insert-page dialog: OK and Cancel only.
class InsertPageDialog : public QDialog
{
    Q_OBJECT
public:
    explicit InsertPageDialog(QWidget* parent = nullptr);
    ~InsertPageDialog() override;

private:
    Ui::InsertPageDialog* ui; // owned
};

#endif

/*
 * Builds the form that callers read and deletes it with the dialog.
 */
#include "inserttabledialog.h"
#include "ui_inserttabledialog.h"

InsertTableDialog::InsertTableDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::InsertTableDialog)
{
    ui->setupUi(this);
}

InsertTableDialog::~InsertTableDialog()
{
    delete ui;
}

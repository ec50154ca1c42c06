/*
 * Builds the form with the dialog and deletes it with it.
 */
#include "insertpagedialog.h"
#include "ui_insertpagedialog.h"

InsertPageDialog::InsertPageDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::InsertPageDialog)
{
    ui->setupUi(this);
}

InsertPageDialog::~InsertPageDialog()
{
    delete ui;
}

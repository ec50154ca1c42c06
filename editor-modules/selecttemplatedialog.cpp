/*
 * Lets the user page through template pictures and emits the index of the one on display when the
 * dialog is accepted. The constructor loads the pictures, and the two step slots move currentIndex
 * within their range and redraw through showTemplate.
 */
#include "selecttemplatedialog.h"
#include "ui_selecttemplatedialog.h"

#include <QDebug>

namespace {
// The position in this list is the index createTemplate sends, so reordering changes what
// listeners receive. The blank in the second name belongs to the resource's real name.
const char* const kTemplatePaths[] = {
    ":/template_icon/template_icons/template_1.png",
    ":/template_icon/template_icons/template_2 .png",
    ":/template_icon/template_icons/template_3.png",
    ":/template_icon/template_icons/template_4.png",
    ":/template_icon/template_icons/template_5.png",
};
}

SelectTemplateDialog::SelectTemplateDialog(QWidget* parent, PassageMainWindow* mainWindow)
    : QDialog(parent), ui(new Ui::SelectTemplateDialog), mainWindow(mainWindow)
{
    ui->setupUi(this);
    ui->CountLabel->setAlignment(Qt::AlignCenter);
    for (const char* path : kTemplatePaths)
        templates.append(QPixmap(QString::fromUtf8(path)));
    // Needs the filled list, since showTemplate reads the entry at currentIndex.
    showTemplate();

    connect(ui->NextTemplateButton, &QPushButton::clicked, this, &SelectTemplateDialog::nextTemplate);
    connect(ui->LastTemplateButton, &QPushButton::clicked, this, &SelectTemplateDialog::lastTemplate);
    // After the form's own connection to accept, so the dialog is closed when the signal goes out.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &SelectTemplateDialog::emitCreateTemplateSignal);
}

SelectTemplateDialog::~SelectTemplateDialog()
{
    delete ui;
}

void SelectTemplateDialog::showTemplate()
{
    ui->TemplateIcon->setPixmap(templates.at(currentIndex));
    // The index counts from 0 but the label from 1: index 0 of five shows "1/5".
    ui->CountLabel->setText(QStringLiteral("%1/%2").arg(currentIndex + 1).arg(templates.size()));
}

void SelectTemplateDialog::nextTemplate()
{
    // Stops at the last picture instead of wrapping round.
    if (currentIndex + 1 >= templates.size())
        return;
    ++currentIndex;
    showTemplate();
}

void SelectTemplateDialog::lastTemplate()
{
    if (currentIndex <= 0)
        return;
    --currentIndex;
    showTemplate();
}

void SelectTemplateDialog::emitCreateTemplateSignal()
{
    qDebug() << "Emit create template signal.";
    emit createTemplate(currentIndex);
}

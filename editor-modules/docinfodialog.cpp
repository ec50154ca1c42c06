/*
 * Shows a document's information record in a form and writes each change straight back into it.
 * The public init stores the record and fills the form; from then on the text signals of the line
 * edits call the edit slots, which do nothing while no record is set. Closing the dialog drops the
 * record, so init must be called again before each showing. One shared instance is made on demand
 * and forgets itself when deleted.
 */
#include "docinfodialog.h"
#include "ui_docinfodialog.h"

#include "CT_DocInfo.h"

#include <QDebug>
#include <QUuid>

DocInfoDialog* DocInfoDialog::m_instance = nullptr;

DocInfoDialog* DocInfoDialog::getInstance()
{
    // The shared dialog is made on the first call and has no parent, so no other widget deletes
    // it.
    if (!m_instance)
        m_instance = new DocInfoDialog;
    return m_instance;
}

void DocInfoDialog::DestoryInstance()
{
    m_instance = nullptr;
}

DocInfoDialog::DocInfoDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::DocInfoDialog)
{
    ui->setupUi(this);
    init();
}

DocInfoDialog::~DocInfoDialog()
{
    // A dialog constructed directly isn't the shared one, and its end must leave the shared
    // pointer alone.
    if (m_instance == this)
        m_instance = nullptr;
    delete ui;
}

void DocInfoDialog::init(CT_DocInfo* record)
{
    // Set before the form is filled: filling fires the edit slots, which would otherwise write the
    // new texts into the previous record.
    docInfo = record;
    initUi();
}

void DocInfoDialog::init()
{
    connect(ui->title, &QLineEdit::textChanged, this, &DocInfoDialog::editTitle);
    connect(ui->author, &QLineEdit::textChanged, this, &DocInfoDialog::editAuthor);
    connect(ui->subject, &QLineEdit::textChanged, this, &DocInfoDialog::editSubject);
    connect(ui->abstract_2, &QLineEdit::textChanged, this, &DocInfoDialog::editAbstract);
    connect(ui->fileType, &QLineEdit::textChanged, this, &DocInfoDialog::editFileType);
    connect(ui->fileCover, &QLineEdit::textChanged, this, &DocInfoDialog::editFileCover);
    connect(ui->btn_uuid, &QPushButton::pressed, this, &DocInfoDialog::resetDocId);
    // A closed dialog must not write into a record that its owner may free afterwards.
    connect(this, &QDialog::finished, this, [this] { docInfo = nullptr; });
}

// The line edits write their texts back while they are filled: the cover comes back normalised.
void DocInfoDialog::initUi()
{
    if (!docInfo)
        return;
    ui->docId->setText(docInfo->DocID);
    ui->title->setText(docInfo->Title);
    ui->author->setText(docInfo->Author);
    ui->subject->setText(docInfo->Subject);
    ui->abstract_2->setText(docInfo->Abstract);
    ui->fileType->setText(docInfo->DocUsage);
    ui->fileCover->setText(docInfo->Cover.absolutePath);
    ui->creationDate->setText(docInfo->CreationDate);
    ui->modDate->setText(docInfo->ModDate);
    ui->createApp->setText(docInfo->Creator);
    ui->creatorVersion->setText(docInfo->CreatorVersion);
}

void DocInfoDialog::editTitle(const QString& text)
{
    if (docInfo)
        docInfo->Title = text;
}

void DocInfoDialog::editAuthor(const QString& text)
{
    if (docInfo)
        docInfo->Author = text;
}

void DocInfoDialog::editSubject(const QString& text)
{
    if (docInfo)
        docInfo->Subject = text;
}

void DocInfoDialog::editAbstract(const QString& text)
{
    if (docInfo)
        docInfo->Abstract = text;
}

void DocInfoDialog::editFileType(const QString& text)
{
    if (docInfo)
        docInfo->DocUsage = text;
}

void DocInfoDialog::editFileCover(const QString& text)
{
    if (docInfo)
        docInfo->Cover = ST_Loc(QStringLiteral("Cover"), text);
}

void DocInfoDialog::resetDocId()
{
    if (!docInfo)
        return;
    // Id128 gives 32 hexadecimal digits without braces or hyphens.
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    qDebug() << "new uuid:" << id;
    docInfo->setDocID(id);
    ui->docId->setText(id);
}

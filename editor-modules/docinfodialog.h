#ifndef DOCINFODIALOG_H
#define DOCINFODIALOG_H

#include <QDialog>

class CT_DocInfo;
namespace Ui {
class DocInfoDialog;
}

// The process-wide dialog that shows a document's information and edits it in place as the user
// types; OK and Cancel only close it. Until init gives it a record, it changes nothing.
class DocInfoDialog : public QDialog
{
    Q_OBJECT
public:
    static DocInfoDialog* getInstance();
    // Forgets the dialog so that the next getInstance makes a new one; the old one is not deleted.
    static void DestoryInstance();

    explicit DocInfoDialog(QWidget* parent = nullptr);
    ~DocInfoDialog() override;

    // The record is not owned; the dialog forgets it when it closes.
    void init(CT_DocInfo* docInfo);

public slots:
    void editTitle(const QString& text);
    void editAuthor(const QString& text);
    void editSubject(const QString& text);
    void editAbstract(const QString& text);
    void editFileType(const QString& text);
    void editFileCover(const QString& text);
    void resetDocId();

private:
    void init();
    void initUi();

    static DocInfoDialog* m_instance;
    Ui::DocInfoDialog* ui; // owned
    CT_DocInfo* docInfo = nullptr;
};

#endif

#ifndef SELECTTEMPLATEDIALOG_H
#define SELECTTEMPLATEDIALOG_H

#include <QDialog>
#include <QPixmap>
#include <QVector>

class PassageMainWindow;
namespace Ui {
class SelectTemplateDialog;
}

// Steps through the five page templates and announces the one shown when the user presses OK;
// whoever listens makes the page.
class SelectTemplateDialog : public QDialog
{
    Q_OBJECT
public:
    // The window is kept for the listener's sake; the dialog calls nothing on it.
    SelectTemplateDialog(QWidget* parent, PassageMainWindow* mainWindow);
    ~SelectTemplateDialog() override;

signals:
    void createTemplate(int index);

private slots:
    void nextTemplate();
    void lastTemplate();
    void emitCreateTemplateSignal();

private:
    void showTemplate();

    Ui::SelectTemplateDialog* ui; // owned
    PassageMainWindow* mainWindow;
    int currentIndex = 0;
    QVector<QPixmap> templates; // empty pictures where a resource is missing
};

#endif

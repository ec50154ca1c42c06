#ifndef SEALSIGNINFOSHOWDIALOG_H
#define SEALSIGNINFOSHOWDIALOG_H

#include <QDialog>

class CT_SealData;
namespace Ui {
class SealSignInfoSHowDialog;
}

// The process-wide dialog that shows one seal: its picture and a read-only text with maker, name,
// dates and signing time. Filling it neither shows nor raises it.
class SealSignInfoSHowDialog : public QDialog
{
    Q_OBJECT
public:
    static SealSignInfoSHowDialog* getInstance();

    explicit SealSignInfoSHowDialog(QWidget* parent = nullptr);
    ~SealSignInfoSHowDialog() override;

public slots:
    // A null record changes nothing.
    void slots_ShowSealInfo(CT_SealData* psealdata);

private:
    static SealSignInfoSHowDialog* instance;
    Ui::SealSignInfoSHowDialog* ui; // owned
};

#endif

#ifndef RDAGREEMENTDIALOG_H
#define RDAGREEMENTDIALOG_H

#include "rdbasedialog.h"

#include <QFont>
#include <QImage>

class QAbstractButton;
class QLabel;
class QRadioButton;
class QTextEdit;

// The terms of use shown on first start. OK works only while "&Agree" is chosen and then sends
// sigAccepted; the owner records the acceptance and calls setAccept(true) before closing the dialog.
// Finishing it any other way (Esc, "Cnacel", the close button) is a refusal: sigRefused, and the
// application quits 500 ms later.
class RdAgreementDialog : public RdBaseDialog
{
    Q_OBJECT
public:
    explicit RdAgreementDialog(QWidget* parent = nullptr);

    void setAccept(bool accepted);
    // Every way of closing a dialog ends here, Esc included, which bypasses closeEvent.
    void done(int result) override;

signals:
    void sigRefused();
    // Declared for callers; the dialog never sends it.
    void sigClose();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUi();
    void onButtonToggled(QAbstractButton* button, bool checked);

    QLabel* m_headingLabel = nullptr;
    QLabel* m_noteLabel = nullptr;
    QTextEdit* m_agreementView = nullptr;
    QRadioButton* m_agreeButton = nullptr;
    QRadioButton* m_disagreeButton = nullptr;
    QFont m_headerFont;
    QImage m_logo;
    bool m_accepted = false;
};

#endif

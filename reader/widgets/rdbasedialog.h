#ifndef RDBASEDIALOG_H
#define RDBASEDIALOG_H

#include <QDialog>
#include <QFont>

class QDialogButtonBox;
class QLabel;
class QPushButton;

// A white dialog frame with an "OK" and a "Cnacel" button near the bottom and a one-line tips label
// above them, sized by the screen scale factor. OK starts disabled; pressing it sends sigAccepted.
class RdBaseDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RdBaseDialog(QWidget* parent = nullptr);

    // An empty text changes nothing; success shows the text green, otherwise red.
    void setTips(const QString& text, bool success);
    void setTitle(const QString& title);
    // Hides the tips label.
    virtual void initNormal();

signals:
    void sigAccepted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    void initButton();
    // Truncated like every scaled length of these dialogs.
    int scaled(double length) const;

    double m_scaleFactor = 1.0;
    QFont m_font;
    QDialogButtonBox* m_buttonBox = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QLabel* m_tipsLabel = nullptr;
};

#endif

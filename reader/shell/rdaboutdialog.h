#ifndef RDABOUTDIALOG_H
#define RDABOUTDIALOG_H

#include <QDialog>

class QLabel;

// The product picture, the product name with the version and the ownership notice.
class RdAboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RdAboutDialog(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_pictureLabel;
    QLabel* m_versionLabel;
    QLabel* m_noticeLabel;
};

#endif

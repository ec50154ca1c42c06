#ifndef RDSHOWCERTIFICATIONRESULTS_H
#define RDSHOWCERTIFICATIONRESULTS_H

#include <QDialog>
#include <QFont>

#include <memory>

class CT_SealData;
class QLabel;
class QPushButton;
class RdAttributeDialog;

// The small "签名验证状态" window: the verdict on one signature with its two reasons, and a way on to
// the signature's full properties.
class RdShowcertificationresults : public QDialog
{
    Q_OBJECT
public:
    explicit RdShowcertificationresults(QWidget* parent = nullptr);
    ~RdShowcertificationresults() override;

    // The record stays the caller's and must outlive the dialog's use of it; null changes nothing.
    void onShowSealInfo(CT_SealData* record);

public slots:
    void onShowSignData();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUi();

    QLabel* m_iconLabel = nullptr;
    QLabel* m_textLabel = nullptr;
    QPushButton* m_propertiesButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QFont m_font;
    CT_SealData* m_record = nullptr; // not owned
    std::unique_ptr<RdAttributeDialog> m_attributeDialog; // a window of its own, without parent
};

#endif

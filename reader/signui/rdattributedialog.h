#ifndef RDATTRIBUTEDIALOG_H
#define RDATTRIBUTEDIALOG_H

#include <QByteArray>
#include <QDialog>

class CT_SealData;
class QLabel;
class QPushButton;
class QTabWidget;
class QTextEdit;
class RdCertificateDialog;
struct CertDetailInfo_st;

// The "属性" window of one seal or signature: validity and signer, timestamp, seal (OFD only) and the
// signer certificate's level, with the way on to the certificates themselves.
class RdAttributeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RdAttributeDialog(QWidget* parent = nullptr);

    // Selects the page now and again whenever the dialog is shown.
    void setCurrentIndex(int index);

    // 1 to 4 from the certificate-policies text of a signer certificate, 0 for none; null counts as empty.
    static int GetCertLevel(const char* policies);
    void ShowCertLevelPic(int level);

public slots:
    // Null changes nothing. The record is read now and not kept.
    void onShowSealInfo(CT_SealData* psealdata);
    void onShowTsaCert();
    void onShowSignCert();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void initAttributeWidget();
    void initTimestampWidget();
    void initSealWidget();
    void initCertLevelWidget();
    void initUi();
    QWidget* newPage();
    QTextEdit* newBox(QWidget* page, bool bordered) const;
    QLabel* newCaption(const QString& text, QWidget* page) const;
    QPushButton* newGreenButton(const QString& text, QWidget* page) const;

    void showSeal(const CT_SealData& record, const QString& signDate);
    void showValidity(const CT_SealData& record, const QString& signDate, const QString& algorithm);
    void showDetails(const CT_SealData& record, const QString& signDate);
    void showTimestamp(const CT_SealData& record, const QString& signDate);
    void showLevel(const CT_SealData& record);
    void openViewer(const QByteArray& bytes, CertDetailInfo_st& certificate, bool trusted);

    void layoutAttributePage(int x);
    void layoutTimestampPage(int x);
    void layoutSealPage(int x);
    void layoutLevelPage(int x);

    QTabWidget* m_tabWidget = nullptr;
    int m_currentIndex = 0;

    QWidget* m_attributePage = nullptr;
    QLabel* m_statusIcon = nullptr;
    QTextEdit* m_validityBox = nullptr;
    QLabel* m_validityCaption = nullptr;
    QTextEdit* m_detailsBox = nullptr;
    QLabel* m_signerCaption = nullptr;
    QTextEdit* m_signerBox = nullptr;
    QPushButton* m_signerCertButton = nullptr;

    QWidget* m_timestampPage = nullptr;
    QLabel* m_timestampIcon = nullptr;
    QTextEdit* m_timestampBox = nullptr;
    QPushButton* m_timestampCertButton = nullptr;

    QWidget* m_sealPage = nullptr;
    QTextEdit* m_sealBox = nullptr;
    QLabel* m_sealPictureCaption = nullptr;
    QLabel* m_sealPicture = nullptr;
    QPushButton* m_sealCertButton = nullptr;

    QWidget* m_levelPage = nullptr;
    QLabel* m_levelPicture = nullptr;
    QTextEdit* m_levelBox = nullptr;
    QPushButton* m_levelCertButton = nullptr;

    QByteArray m_tsaChain;
    QByteArray m_signerCert;
    int m_signerKind = 2; // 1 PDF, 2 OFD
    bool m_signerTrusted = false;
    RdCertificateDialog* m_certDialog = nullptr;
};

// True when the whole text is one of the EV certificate policies.
bool IsEvOid(const QString& text);

#endif

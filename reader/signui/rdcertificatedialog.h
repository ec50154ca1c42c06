#ifndef RDCERTIFICATEDIALOG_H
#define RDCERTIFICATEDIALOG_H

#include "rdcerttexts.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class RdEditWidget;
class RdTreeWidget;
struct CertDetailInfo_st;
struct TreeInfo;

// The "Certificate information" window: one certificate in detail, the chain it belongs to, and saving
// it as a ".cer" file. Owners call setCert (when they have the certificate), setCerInfo, addCertChain,
// then exec().
class RdCertificateDialog : public QDialog
{
    Q_OBJECT
public:
    enum TypeCerInfo {
        VersionField = 0,
        SerialField = 1,
        SignAlgorithmField = 2,
        IssuerField = 3,
        SubjectField = 5,
        NotBeforeField = 6,
        NotAfterField = 7,
        PublicKeyAlgorithmField = 8,
        PublicKeyField = 9,
        KeyUsageField = 10,
        ExtKeyUsageField = 11,
        BasicConstraintsField = 12,
        SubjectKeyIdField = 13,
        AuthorityKeyIdField = 14,
        AuthorityInfoAccessField = 15,
        CrlDistPointsField = 16,
        CertPoliciesField = 17,
        CertSignAlgorithmField = 18,
        CertSignValueField = 19
    };

    explicit RdCertificateDialog(QWidget* parent = nullptr);

    // What "Ok" saves, for this opening only: a Base64 certificate (OFD) or a PEM chain (PDF).
    void setCert(QByteArray bytes, int length);
    // Fills the common page; trusted says whether the signer's identity is valid. Nothing of the
    // record is kept but copies of its texts.
    void setCerInfo(const CertDetailInfo_st& info, bool trusted);
    // The chain, signer first; rebuilds the chain tree and the field values.
    void addCertChain(const QList<CertDetailInfo_st>& chain);
    QString GetExtkeyusage(const CertDetailInfo_st& info) const;

public slots:
    void onTreeClicked(int type, int index);
    void onSaveSignCert();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void initUi();
    void initCommonWidget();
    RdEditWidget* newPanel(const QString& title, const QStringList& rows);
    void initDetailWidget();
    void initFieldTreeWidget();
    void initNameTables();
    void showCommon(const RdCertTexts& info, bool trusted);
    void showChain(const QList<RdCertTexts>& chain);
    QString extKeyUsageLines(const QStringList& oids) const;
    TreeInfo* newNode(const QString& text) const;
    QList<TreeInfo*> createTreeInfoList(const QStringList& names, const QList<int>& types) const;
    QMap<TypeCerInfo, QString> fieldTexts(const RdCertTexts& info) const;
    QString keyUsageText(quint16 usage) const;
    QString extKeyUsageNames(const QStringList& oids) const;
    void onTabChanged(int index);
    void onChainItemClicked(QTreeWidgetItem* item, int column);
    void clearCert();
    void layoutCommonPage(int x);
    void layoutDetailPage(int x);

    QTabWidget* m_tabWidget = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QWidget* m_commonPage = nullptr;
    QLabel* m_identityLabel = nullptr;
    QLineEdit* m_extKeyUsageLine = nullptr;
    RdEditWidget* m_issuedToPanel = nullptr;
    RdEditWidget* m_issuerPanel = nullptr;
    RdEditWidget* m_validityPanel = nullptr;
    RdEditWidget* m_fingerprintPanel = nullptr;
    QWidget* m_detailPage = nullptr;
    QLabel* m_structureLabel = nullptr;
    QTreeWidget* m_chainTree = nullptr;
    QLabel* m_fieldsLabel = nullptr;
    RdTreeWidget* m_fieldTree = nullptr;
    QLabel* m_valueLabel = nullptr;
    QTextEdit* m_valuePane = nullptr;
    QMap<int, QString> m_keyUsageNames;
    QMap<QString, QString> m_extKeyUsageNames;
    QMap<QTreeWidgetItem*, QMap<TypeCerInfo, QString>> m_fieldValues;
    QTreeWidgetItem* m_currentCertItem = nullptr;
    QString m_serialInFocus;
    QByteArray m_cert;
};

#endif

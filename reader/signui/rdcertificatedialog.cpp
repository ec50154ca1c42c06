/*
 * Shows one certificate on a summary tab and its chain on a detail tab, and saves the
 * certificate's bytes on request. Records arrive as CertDetailInfo_st and are turned into
 * RdCertTexts before display. setCerInfo fills the summary and remembers the serial number;
 * addCertChain then builds the chain tree and uses that serial to find the certificate in focus,
 * so it has to come second. Field texts are worked out once per chain entry and looked up when a
 * field is clicked. The bytes to save travel separately through setCert and are dropped when the
 * dialog is hidden.
 */
#include "rdcertificatedialog.h"

#include "CertDetailInfo.h"
#include "rdeditwidget.h"
#include "rdfilechooser.h"
#include "rdtreewidget.h"
#include "treeinfo.h"

#include <QHideEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

namespace {
const QString kFolderIcon = QStringLiteral(":/icons/source/icons/folder_closed.png");
const QString kCertIcon = QStringLiteral(":/icons/source/icons/cert16.png");
// Width of every row on both pages; resizeEvent centres a column of this width.
const int kPaneWidth = 500;
const int kLabelHeight = 30;

// The line of the common page for each extended key usage it names.
const QPair<const char*, const char*> kExtKeyUsageLines[] = {
    {"1.3.6.1.5.5.7.3.1", "服务器身份认证\n"}, {"1.3.6.1.5.5.7.3.2", "客户端身份验证\n"},
    {"1.3.6.1.5.5.7.3.3", "代码签名验证\n"},   {"1.3.6.1.5.5.7.3.4", "安全电子邮件\n"},
    {"1.3.6.1.5.5.7.3.8", "时间戳签名验证\n"}, {"1.3.6.1.5.5.7.3.9", "OCSP验证\n"},
};

// In the order the key usage summary lists them.
const int kKeyUsageBits[] = {1, 2, 4, 8, 16, 32, 64, 128, 32768};

// OFD records carry one certificate as Base64 text, PDF records a PEM chain. Files get DER or the
// PEM as it is, both of which other certificate tools read.
QByteArray certificateFileBytes(const QByteArray& cert)
{
    // PEM is recognised by its header anywhere in the bytes, so text ahead of the first block does
    // not matter and a chain is written whole.
    if (cert.contains("-----BEGIN"))
        return cert;
    // Base64 text may carry a terminating NUL and whatever follows it in its buffer; only the part
    // before the NUL is decoded.
    const int end = cert.indexOf('\0');
    QByteArray compact = end < 0 ? cert : cert.left(end);
    // The strict decoding below rejects any character outside the alphabet, so blanks and line
    // breaks have to go first.
    compact.replace(' ', "").replace('\r', "").replace('\n', "").replace('\t', "");
    const QByteArray::FromBase64Result der =
        QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    // Bytes that do not decode, or decode to nothing, come back as they were handed in, including
    // anything after a NUL.
    return der && !der.decoded.isEmpty() ? der.decoded : cert;
}

// QSaveFile writes to a temporary file and replaces the target only in commit(). A failed open or
// a short write stops the chain before that, so a file already at the path keeps its old content.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Gives the y for the next row: the widget's bottom edge plus the gap. It reads the current
// geometry, so the widget must have been placed and sized first.
int below(const QWidget* widget, int gap)
{
    return widget->y() + widget->height() + gap;
}
}

// The tab widget comes first because both pages are created as its children, and the pages must
// exist before initUi adds them as tabs. The name tables are needed only once a chain is shown.
RdCertificateDialog::RdCertificateDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowCloseButtonHint)
{
    m_tabWidget = new QTabWidget(this);
    initCommonWidget();
    initDetailWidget();
    initUi();
    initNameTables();
}

void RdCertificateDialog::initUi()
{
    setWindowTitle(tr("Certificate information"));
    // The order fixes the indexes: the detail page becomes 1, which onTabChanged tests for.
    m_tabWidget->addTab(m_commonPage, tr("Common"));
    m_tabWidget->addTab(m_detailPage, tr("Detail"));
    connect(m_tabWidget, &QTabWidget::currentChanged, this, &RdCertificateDialog::onTabChanged);

    m_okButton = new QPushButton(tr("Ok"), this);
    m_okButton->setStyleSheet(QStringLiteral(
        "QPushButton { background-color:rgb(59, 183, 119); border-radius:3px;color:white; }"
        "QPushButton:hover { background-color:rgb(74, 202, 109); border-radius:3px;color:white; }"
        "QPushButton:pressed { background-color:rgb(148, 205, 164); border-radius:3px;color:white; }"));
    // Stays disabled until setCert receives bytes, as there is nothing to save before that.
    m_okButton->setEnabled(false);
    connect(m_okButton, &QPushButton::clicked, this, &RdCertificateDialog::onSaveSignCert);

    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setStyleSheet(QStringLiteral(
        "QPushButton { background-color:rgb(225, 225, 225); border:1px solid rgb(150, 150, 150); "
        "border-radius:3px; }"
        "QPushButton:hover { background-color:rgb(200, 200, 200); border-radius:3px; }"
        "QPushButton:pressed { background-color:rgb(188, 188, 188); border-radius:3px; }"));
    // Hiding also runs hideEvent, so cancelling drops the bytes held for saving.
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::hide);
}

void RdCertificateDialog::initCommonWidget()
{
    m_commonPage = new QWidget(m_tabWidget);
    m_identityLabel = new QLabel(tr("The identity of the signer is unknown"), m_commonPage);
    m_extKeyUsageLine = new QLineEdit(m_commonPage);
    m_extKeyUsageLine->setReadOnly(true);
    m_extKeyUsageLine->setStyleSheet(QStringLiteral("background:rgb(240, 240, 240);"));

    const QString commonName = tr("common name");
    const QString organization = tr("organization");
    const QString unit = tr("Organizational Unit");
    // The rows of each panel stand in the same order as the values showCommon passes to
    // setInputText; a row added or moved here needs the same change there.
    m_issuedToPanel = newPanel(tr("Issued to"), {commonName, organization, unit, tr("serial")});
    m_issuerPanel = newPanel(tr("Issuer"), {commonName, organization, unit});
    m_validityPanel = newPanel(tr("Expiration date"), {tr("Issue date"), tr("deadline")});
    m_fingerprintPanel = newPanel(tr("Fingerprint"), {tr("SM3 Fingerprint"), tr("SHA-1 Fingerprint")});
}

RdEditWidget* RdCertificateDialog::newPanel(const QString& title, const QStringList& rows)
{
    auto* panel = new RdEditWidget(m_commonPage);
    panel->setTitle(title);
    panel->addInputItems(rows);
    return panel;
}

void RdCertificateDialog::initDetailWidget()
{
    m_detailPage = new QWidget(m_tabWidget);
    m_structureLabel = new QLabel(tr("Structure"), m_detailPage);

    m_chainTree = new QTreeWidget(m_detailPage);
    m_chainTree->setObjectName(QStringLiteral("chainTree"));
    m_chainTree->setHeaderHidden(true);
    m_chainTree->setColumnCount(1);
    connect(m_chainTree, &QTreeWidget::itemClicked, this, &RdCertificateDialog::onChainItemClicked);

    m_fieldsLabel = new QLabel(QStringLiteral("证书字段"), m_detailPage);
    m_fieldTree = new RdTreeWidget(m_detailPage);
    initFieldTreeWidget();
    connect(m_fieldTree, &RdTreeWidget::sigItemClicked, this, &RdCertificateDialog::onTreeClicked);

    m_valueLabel = new QLabel(tr("Field value"), m_detailPage);
    m_valuePane = new QTextEdit(m_detailPage);
    m_valuePane->setObjectName(QStringLiteral("valuePane"));
    m_valuePane->setReadOnly(true);
    m_valuePane->setStyleSheet(QStringLiteral("font-size:12px; color:rgb(50, 50, 50)"));
}

TreeInfo* RdCertificateDialog::newNode(const QString& text) const
{
    auto* node = new TreeInfo;
    node->text = text;
    node->iconPath = kFolderIcon;
    return node;
}

// Builds the clickable leaves, pairing names and types by position. The type is the TypeCerInfo
// key under which fieldTexts stores the value. If types is shorter than names, value(i) gives the
// remaining leaves 0 instead of reading past the end.
QList<TreeInfo*> RdCertificateDialog::createTreeInfoList(const QStringList& names, const QList<int>& types) const
{
    QList<TreeInfo*> leaves;
    for (int i = 0; i < names.size(); ++i) {
        TreeInfo* leaf = newNode(names.at(i));
        leaf->hasData = true;
        leaf->type = types.value(i);
        leaves.append(leaf);
    }
    return leaves;
}

// Nests the fields as X.509 does: the certificate body runs from version to extensions, and beside
// it stand the signature algorithm and signature value. A new leaf needs its own TypeCerInfo and
// an entry in fieldTexts, otherwise clicking it shows an empty value.
void RdCertificateDialog::initFieldTreeWidget()
{
    TreeInfo* validity = newNode(tr("Expiration date"));
    validity->children = createTreeInfoList({tr("Effective date"), tr("Expire date")},
                                            {NotBeforeField, NotAfterField});
    TreeInfo* publicKey = newNode(tr("User public key"));
    publicKey->children = createTreeInfoList({tr("User public key algorithm"), tr("User public key")},
                                             {PublicKeyAlgorithmField, PublicKeyField});
    TreeInfo* extensions = newNode(tr("Expand"));
    extensions->children = createTreeInfoList(
        {tr("Usage"), tr("Extended key usage"), tr("Certificate basic constraints"), tr("User Identifier"),
         tr("Issuer Identifier"), tr("Issuer information access"), tr("CRL"), tr("Certificate strategy")},
        {KeyUsageField, ExtKeyUsageField, BasicConstraintsField, SubjectKeyIdField, AuthorityKeyIdField,
         AuthorityInfoAccessField, CrlDistPointsField, CertPoliciesField});

    TreeInfo* certificate = newNode(tr("Certificate"));
    certificate->children = createTreeInfoList({tr("Version"), tr("Serial"), tr("Certificate algorithm"), tr("Issuer")},
                                               {VersionField, SerialField, SignAlgorithmField, IssuerField});
    certificate->children << validity << createTreeInfoList({tr("User")}, {SubjectField}) << publicKey
                          << extensions;

    TreeInfo* head = newNode(QStringLiteral("333"));
    head->children << certificate
                   << createTreeInfoList({tr("Certificate algorithm"), tr("Certificate value")},
                                         {CertSignAlgorithmField, CertSignValueField});
    TreeInfo* root = newNode(QString());
    root->children << head;
    m_fieldTree->showData(root);
    m_fieldTree->setExpandAll();
}

// Keys are the single-bit masks tested by keyUsageText and the dotted OIDs looked up by
// extKeyUsageNames. The tr() texts are fixed here, in the language active when the dialog is
// constructed.
void RdCertificateDialog::initNameTables()
{
    m_keyUsageNames = {{128, "Digial Signature"}, {64, "Non Pepudiation"},  {32, "Key Encipherment"},
                       {16, "Data Encipherment"}, {8, "Key Agreement"},     {4, "Key Certificate Signature"},
                       {2, "CRL Signature"},      {1, "Encipher Only"},     {32768, "Decipher Only"}};
    m_extKeyUsageNames = {{"1.3.6.1.5.5.7.3.1", tr("Server auth")}, {"1.3.6.1.5.5.7.3.2", tr("Client auth")},
                          {"1.3.6.1.5.5.7.3.3", tr("Code sign")},   {"1.3.6.1.5.5.7.3.4", tr("Secure email")},
                          {"1.3.6.1.5.5.7.3.8", tr("Timestamp")},   {"1.3.6.1.5.5.7.3.9", tr("OCSP sign")}};
}

// Keeps at most length bytes: 10 bytes with length 4 leave the first 4, and a length beyond the
// size keeps them all. A zero or negative length empties the store. The save button follows the
// result, so it is enabled exactly when there is something to save.
void RdCertificateDialog::setCert(QByteArray bytes, int length)
{
    m_cert = length > 0 ? bytes.left(length) : QByteArray();
    m_okButton->setEnabled(!m_cert.isEmpty());
}

void RdCertificateDialog::clearCert()
{
    setCert(QByteArray(), 0);
}

void RdCertificateDialog::setCerInfo(const CertDetailInfo_st& info, bool trusted)
{
    showCommon(RdCertTexts::fromDetail(info), trusted);
}

// The trusted flag is the caller's verdict and only chooses the identity text; nothing is verified
// here.
void RdCertificateDialog::showCommon(const RdCertTexts& info, bool trusted)
{
    m_identityLabel->setText(trusted ? tr("Signer's identity is valid") : tr("The identity of the signer is unknown"));
    // showChain compares each chain entry with this serial, so it must be set before the chain is
    // built.
    m_serialInFocus = info.serialNumber;
    m_extKeyUsageLine->setText(extKeyUsageLines(info.extKeyUsage));
    m_fieldTree->setHeadText(info.subjectCN, QString());
    m_issuedToPanel->setInputText({info.subjectCN, info.subjectO, info.subjectOU, info.serialNumber});
    m_issuerPanel->setInputText({info.issuerCN, info.issuerO, info.issuerOU});
    m_validityPanel->setInputText({info.notBefore, info.notAfter});
    m_fingerprintPanel->setInputText({info.sm3Thumbprint, info.sha1Thumbprint});
    m_tabWidget->setCurrentWidget(m_commonPage);
}

QString RdCertificateDialog::GetExtkeyusage(const CertDetailInfo_st& info) const
{
    return extKeyUsageLines(RdCertTexts::fromDetail(info).extKeyUsage);
}

// Keeps the order of the certificate's OIDs, not that of the table. Client authentication followed
// by server authentication gives those two lines in that order. An OID missing from the table adds
// nothing, and one listed twice appears twice.
QString RdCertificateDialog::extKeyUsageLines(const QStringList& oids) const
{
    QString text;
    for (const QString& oid : oids) {
        for (const auto& line : kExtKeyUsageLines) {
            if (oid == QLatin1String(line.first)) {
                text += QString::fromUtf8(line.second);
                break;
            }
        }
    }
    return text;
}

void RdCertificateDialog::addCertChain(const QList<CertDetailInfo_st>& chain)
{
    QList<RdCertTexts> texts;
    for (const CertDetailInfo_st& info : chain)
        texts.append(RdCertTexts::fromDetail(info));
    showChain(texts);
}

// Expects the certificate nearest the signer first and walks the list backwards, hanging each
// entry under the one before. For A, B, C the tree has C at the top, B below it and A innermost.
void RdCertificateDialog::showChain(const QList<RdCertTexts>& chain)
{
    // Clearing deletes the tree items, while the value map is keyed by their addresses and
    // m_currentCertItem points to one of them. All three are reset together so that no pointer to
    // a deleted item remains.
    m_chainTree->clear();
    m_fieldValues.clear();
    m_currentCertItem = nullptr;

    QTreeWidgetItem* parentItem = nullptr;
    for (auto entry = chain.crbegin(); entry != chain.crend(); ++entry) {
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(m_chainTree);
        item->setText(0, entry->subjectCN);
        item->setIcon(0, QIcon(kCertIcon));
        item->setSelected(true);
        m_fieldValues.insert(item, fieldTexts(*entry));
        // If several entries carry the serial, the last one visited wins, which is the one closest
        // to the front of the list. With no match the pointer stays null and no item is made
        // current below.
        if (entry->serialNumber == m_serialInFocus)
            m_currentCertItem = item;
        parentItem = item;
    }

    m_chainTree->expandAll();
    if (m_currentCertItem) {
        m_chainTree->setCurrentItem(m_currentCertItem);
        m_fieldTree->setHeadText(m_currentCertItem->text(0), QString());
    }
    m_fieldTree->updateCurTreeData();
}

QMap<RdCertificateDialog::TypeCerInfo, QString> RdCertificateDialog::fieldTexts(const RdCertTexts& info) const
{
    // The key size is the record's own: a fixed "2048" would be wrong for every other RSA key.
    const QString keyAlgorithm = info.keyType == QLatin1String("SM2")
        ? tr("National Secret Algorithm%1 (256 Bits)").arg(info.keyType)
        : info.keyType + (info.keyBits > 0 ? QString("(%1 Bits)").arg(info.keyBits) : QString());
    // X.509 counts versions from zero, so a stored 2 is shown as V3. The signature algorithm fills
    // two fields because the tree lists it both inside the certificate body and beside the
    // signature value.
    return {{VersionField, QString("V%1").arg(info.version + 1)},
            {SerialField, info.serialNumber},
            {SignAlgorithmField, info.signAlgName},
            {IssuerField, info.issuer},
            {SubjectField, info.subject},
            {NotBeforeField, info.notBefore},
            {NotAfterField, info.notAfter},
            {PublicKeyAlgorithmField, keyAlgorithm},
            {PublicKeyField, info.publicKey},
            {KeyUsageField, keyUsageText(info.keyUsage)},
            {ExtKeyUsageField, extKeyUsageNames(info.extKeyUsage)},
            {BasicConstraintsField, info.basicConstraints},
            {SubjectKeyIdField, info.subjectKeyId},
            {AuthorityKeyIdField, info.authorityKeyId},
            {AuthorityInfoAccessField, info.authorityInfoAccess},
            {CrlDistPointsField, info.crlDistPoints},
            {CertPoliciesField, info.certPolicies},
            {CertSignAlgorithmField, info.signAlgName},
            {CertSignValueField, info.signatureValue}};
}

// Joins the names of the set bits in kKeyUsageBits order and appends the raw value in hexadecimal.
// Usage 6 has bits 2 and 4 and gives "CRL Signature, Key Certificate Signature (6)"; usage 0 gives
// just "(0)". Bits without a name still show in the number.
QString RdCertificateDialog::keyUsageText(quint16 usage) const
{
    QString text;
    for (int bit : kKeyUsageBits) {
        if (usage & bit)
            text += m_keyUsageNames.value(bit) + ", ";
    }
    // Each name ends in a comma and a space. Removing one character at size - 2 takes the last
    // comma and leaves the space before the bracket.
    if (!text.isEmpty())
        text.remove(text.size() - 2, 1);
    return text + QString("(%1)").arg(usage, 0, 16);
}

// Works like extKeyUsageLines but takes the translated names for the detail page; unknown OIDs are
// skipped, so the result can be empty.
QString RdCertificateDialog::extKeyUsageNames(const QStringList& oids) const
{
    QString text;
    for (const QString& oid : oids) {
        const auto name = m_extKeyUsageNames.constFind(oid);
        if (name != m_extKeyUsageNames.constEnd())
            text += *name + "\n";
    }
    return text;
}

// The value belongs to the chain tree's current item, so that item decides whose field is shown.
// With no current item, or a type that has no entry, both lookups fall back to defaults and the
// pane is emptied.
void RdCertificateDialog::onTreeClicked(int type, int)
{
    m_valuePane->setText(m_fieldValues.value(m_chainTree->currentItem()).value(TypeCerInfo(type)));
}

void RdCertificateDialog::onChainItemClicked(QTreeWidgetItem* item, int column)
{
    m_fieldTree->setHeadText(item->text(column), QString());
    m_fieldTree->updateCurTreeData();
}

// Coming to the detail page makes the certificate in focus current again, even if another chain
// entry was picked earlier.
void RdCertificateDialog::onTabChanged(int index)
{
    if (index == 1 && m_currentCertItem)
        m_chainTree->setCurrentItem(m_currentCertItem);
}

// Saves the bytes given to setCert, whichever chain entry is selected. An empty path from the
// chooser ends the save without a message, and a failed write is reported with the path. The
// dialog stays open in each case.
void RdCertificateDialog::onSaveSignCert()
{
    if (m_cert.isEmpty())
        return;
    const QString path = RdFileChooser::getSaveFileName(this, QStringLiteral("另存为"), tr("cer files(*.cer)"),
                                                        QStringLiteral("cer"));
    if (path.isEmpty())
        return;
    if (!writeFile(path, certificateFileBytes(m_cert)))
        QMessageBox::warning(this, QStringLiteral("错误提示"), QStringLiteral("证书保存失败：%1").arg(path));
}

// Only a hide made by the application clears the bytes; a spontaneous one, such as minimising
// through the window system, keeps them. The owner therefore has to call setCert again for every
// new opening.
void RdCertificateDialog::hideEvent(QHideEvent* event)
{
    // The next opening saves only what its owner hands over for it.
    if (!event->spontaneous())
        clearCert();
    QDialog::hideEvent(event);
}

// All geometry is set by hand here, as no layout manager is used. The button row takes the bottom
// 50 pixels: buttons 28 high, 12 below the tabs and 10 above the edge.
void RdCertificateDialog::resizeEvent(QResizeEvent*)
{
    m_okButton->setGeometry(346, height() - 38, 80, 28);
    m_cancelButton->setGeometry(m_okButton->x() + m_okButton->width() + 10, m_okButton->y(), 80, 28);
    // The pages are sized by the tab widget; their rows are centred on its width.
    m_tabWidget->setGeometry(0, 0, width(), height() - 50);
    // A width of 600 gives x = 300 - 250 = 50. Below 500 x turns negative and the rows are cut off
    // on both sides.
    const int x = m_tabWidget->width() / 2 - kPaneWidth / 2;
    layoutCommonPage(x);
    layoutDetailPage(x);
}

// Places the rows from top to bottom, since each position is read from the row above: the label
// ends at 30, the usage line at 60, and the first panel starts at 70. Panels keep their own
// height, so a taller one pushes the later ones down.
void RdCertificateDialog::layoutCommonPage(int x)
{
    m_identityLabel->setGeometry(x, 0, kPaneWidth, kLabelHeight);
    m_extKeyUsageLine->setGeometry(x, below(m_identityLabel, 0), kPaneWidth, kLabelHeight);
    int y = below(m_extKeyUsageLine, 10);
    for (RdEditWidget* panel : {m_issuedToPanel, m_issuerPanel, m_validityPanel, m_fingerprintPanel}) {
        panel->setFixedWidth(kPaneWidth);
        panel->move(x, y);
        y = below(panel, 0);
    }
}

// The same top-down chaining with fixed heights: the chain tree covers 50 to 130, the field tree
// 170 to 426 and the value pane 466 to 562. Changing one height moves everything beneath it.
void RdCertificateDialog::layoutDetailPage(int x)
{
    m_structureLabel->setGeometry(x, 20, kPaneWidth, kLabelHeight);
    m_chainTree->setGeometry(x, below(m_structureLabel, 0), kPaneWidth, 80);
    m_fieldsLabel->setGeometry(x, below(m_chainTree, 10), kPaneWidth, kLabelHeight);
    m_fieldTree->setGeometry(x, below(m_fieldsLabel, 0), kPaneWidth, 256);
    m_valueLabel->setGeometry(x, below(m_fieldTree, 10), kPaneWidth, kLabelHeight);
    m_valuePane->setGeometry(x, below(m_valueLabel, 0), kPaneWidth, 96);
}

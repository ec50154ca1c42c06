/*
 * Builds a dialog of four tabs once and refills it for each seal record given to onShowSealInfo.
 * That call writes the texts and icons and keeps the signer's certificate, its kind and its trust,
 * and the timestamp chain, so the certificate buttons work later without the record. Certificate
 * details from the engine are released as soon as their texts are copied. Positions are set by
 * hand in resizeEvent, where the signature page comes first because the others take coordinates
 * from its boxes.
 */
#include "rdattributedialog.h"

#include "CT_SealData.h"
#include "CT_SignedInfo.h"
#include "CertDetailInfo.h"
#include "SealChecks.h"
#include "SealDo.h"
#include "rdcerttexts.h"
#include "rdcertificatedialog.h"

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>
#include <QTextEdit>

namespace {
// IsEvOid compares whole texts with these rows. The row count must match the list: spare rows
// would be empty strings, and an empty text would then match. Each row has 32 characters with the
// terminator; the longest entry takes 29.
const char ev_oids[46][32] = {
    "1.3.6.1.4.1.83629.14",          "1.2.156.947213.14",            "1.2.392.200091.100.721.1",
    "1.2.616.1.113527.2.5.1.1",      "1.3.159.1.17.1",               "1.3.171.1.1.10.5.2",
    "1.3.6.1.4.1.13177.10.1.3.10",   "1.3.6.1.4.1.14370.1.6",        "1.3.6.1.4.1.14777.6.1.1",
    "1.3.6.1.4.1.14777.6.1.2",       "1.3.6.1.4.1.17326.10.14.2.1.2", "1.3.6.1.4.1.17326.10.14.2.2.2",
    "1.3.6.1.4.1.17326.10.8.12.1.2", "1.3.6.1.4.1.17326.10.8.12.2.2", "1.3.6.1.4.1.22234.2.5.2.3.1",
    "1.3.6.1.4.1.23223.1.1.1",       "1.3.6.1.4.1.29836.1.10",       "1.3.6.1.4.1.34697.2.1",
    "1.3.6.1.4.1.34697.2.2",         "1.3.6.1.4.1.34697.2.3",        "1.3.6.1.4.1.34697.2.4",
    "1.3.6.1.4.1.40869.1.1.22.3",    "1.3.6.1.4.1.4146.1.1",         "1.3.6.1.4.1.4788.2.202.1",
    "1.3.6.1.4.1.6334.1.100.1",      "1.3.6.1.4.1.6449.1.2.1.5.1",   "1.3.6.1.4.1.782.1.2.1.8.1",
    "1.3.6.1.4.1.7879.13.24.1",      "1.3.6.1.4.1.8024.0.2.100.1.2", "2.16.156.112554.3",
    "2.16.528.1.1003.1.2.7",         "2.16.578.1.26.1.3.3",          "2.16.756.1.83.21.0",
    "2.16.756.1.89.1.2.1.1",         "2.16.756.5.14.7.4.8",          "2.16.792.3.0.4.1.1.4",
    "2.16.840.1.113733.1.7.23.6",    "2.16.840.1.113733.1.7.48.1",   "2.16.840.1.114028.10.1.2",
    "2.16.840.1.114171.500.9",       "2.16.840.1.114404.1.1.2.4.1",  "2.16.840.1.114412.2.1",
    "2.16.840.1.114413.1.7.23.3",    "2.16.840.1.114414.1.7.23.3",   "2.16.840.1.114414.1.7.24.3",
    "2.23.140.1.1",
};

// Levels 1 to 4 of the two national arcs and the CA/Browser Forum; the first match decides.
const QStringList kLevelPolicies[] = {
    {"1.3.6.1.4.1.83629.11", "1.2.156.947213.11", "2.23.140.1.2.1"},
    {"1.3.6.1.4.1.83629.12", "1.2.156.947213.12", "2.23.140.1.2.3"},
    {"1.3.6.1.4.1.83629.13", "1.2.156.947213.13", "2.23.140.1.2.2"},
    {"1.3.6.1.4.1.83629.14", "1.2.156.947213.14"},
};

// Indexed by level: entry 0 is for an unknown level, entries 1 to 4 for the levels GetCertLevel
// finds.
const char* const kLevelPictures[] = {
    ":/icons/source/icons/lv_Question_1.png", ":/icons/source/icons/lv1_1.png", ":/icons/source/icons/lv2_1.png",
    ":/icons/source/icons/lv3_1.png",         ":/icons/source/icons/lv4_1.png",
};

const QString kBorderStyle = QStringLiteral("border:1px solid rgb(150, 150, 150)");
const QString kGreenStyle = QStringLiteral("background-color:rgb(59, 183, 119)");
const QSize kCertDialogSize(530, 680);
const int kBoxWidth = 480;
const int kButtonWidth = 120;
const int kButtonHeight = 30;

// Chain results of the seal engine.
const int kCertNotYetValid = 9;
const int kCertExpired = 10;

// What is said of the seal itself: valid, or why not.
QString sealState(const CT_SealData& record)
{
    // Only these three problems concern the seal. Any other problem, such as one with the
    // document, leaves this line at valid. The match is by text, so the record must hold exactly
    // the wording SealChecks returns.
    const QStringList sealProblems{SealChecks::outsideValidityText(), SealChecks::signerNotListedText(),
                                   SealChecks::makerSignatureText()};
    return sealProblems.contains(record.problem) ? QStringLiteral("印章无效（%1）").arg(record.problem)
                                                 : QStringLiteral("印章有效");
}

bool isPdf(const CT_SealData& record)
{
    return record.sealKind == 1;
}

QString signingDate(const CT_SealData& record)
{
    // PDF records carry the time themselves; for others it is read from the signed info the record
    // points to, and a null pointer gives an empty text. signingAlgorithm chooses in the same way.
    if (isPdf(record))
        return record.signTime;
    return record.signedInfo ? record.signedInfo->getSignatureDateTime() : QString();
}

QString signingAlgorithm(const CT_SealData& record)
{
    if (isPdf(record))
        return record.signMethod;
    return record.signedInfo ? record.signedInfo->SignatureMethod : QString();
}

QString sealNameText(const CT_SealData& record)
{
    // Stands in for an empty name, both on the seal page and in the signer line of the level page.
    return record.sealName.isEmpty() ? QStringLiteral("kongkong") : record.sealName;
}

QString identityText(const CT_SealData& record)
{
    // Three outcomes: 0 is verified, 9 and 10 are invalid, and every other result, 5 for instance,
    // counts as not yet verified.
    if (record.certStatus == 0)
        return QStringLiteral("签名者的身份已验证");
    // The signer's certificate was not yet or no longer valid when the document was signed.
    if (record.certStatus == kCertNotYetValid || record.certStatus == kCertExpired)
        return QStringLiteral("签名者的身份无效");
    return QStringLiteral("签名者的身份尚未被验证");
}

// The chain's first certificate; the engine's buffers are released before returning.
RdCertTexts firstCertificateTexts(const QByteArray& chain)
{
    CertDetailInfo_st info{};
    SealDo::getSignCertFromCertChain(chain.constData(), chain.size(), info);
    // The texts must be taken before the next line releases the buffers they are read from.
    const RdCertTexts texts = RdCertTexts::fromDetail(info);
    SealDo::UndeleteCertDetail(info);
    return texts;
}

int below(const QWidget* widget, int gap)
{
    // The y coordinate that leaves gap pixels under widget: one at y 20 with height 22 and a gap
    // of 10 gives 52. The widget must already have its final geometry.
    return widget->y() + widget->height() + gap;
}
}

// True only when the whole text equals one identifier; a text that lists several, or has a line
// break at its end, does not match.
bool IsEvOid(const QString& text)
{
    for (const char* oid : ev_oids) {
        if (text == QLatin1String(oid))
            return true;
    }
    return false;
}

RdAttributeDialog::RdAttributeDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowCloseButtonHint)
    , m_certDialog(new RdCertificateDialog(this))
{
    m_certDialog->hide();
    m_certDialog->resize(kCertDialogSize);
    // Must exist before the init calls, since newPage makes each page its child. initUi comes last
    // because it adds the finished pages as tabs.
    m_tabWidget = new QTabWidget(this);
    initAttributeWidget();
    initTimestampWidget();
    initSealWidget();
    initCertLevelWidget();
    initUi();
}

QWidget* RdAttributeDialog::newPage()
{
    return new QWidget(m_tabWidget);
}

QTextEdit* RdAttributeDialog::newBox(QWidget* page, bool bordered) const
{
    auto* box = new QTextEdit(page);
    box->setReadOnly(true);
    if (bordered)
        box->setStyleSheet(kBorderStyle);
    return box;
}

QLabel* RdAttributeDialog::newCaption(const QString& text, QWidget* page) const
{
    auto* caption = new QLabel(text, page);
    QFont font = caption->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Bold);
    caption->setFont(font);
    caption->setStyleSheet(QStringLiteral("color:rgb(100, 100, 100);"));
    return caption;
}

QPushButton* RdAttributeDialog::newGreenButton(const QString& text, QWidget* page) const
{
    auto* button = new QPushButton(text, page);
    button->setStyleSheet(kGreenStyle);
    return button;
}

void RdAttributeDialog::initAttributeWidget()
{
    m_attributePage = newPage();
    m_statusIcon = new QLabel(m_attributePage);
    m_validityBox = newBox(m_attributePage, true);
    m_validityCaption = newCaption(QStringLiteral("有效性小结"), m_attributePage);
    m_detailsBox = newBox(m_attributePage, true);
    m_signerCaption = newCaption(QStringLiteral("签名者信息"), m_attributePage);
    m_signerBox = newBox(m_attributePage, false);
    m_signerCertButton = newGreenButton(QStringLiteral("显示签章证书"), m_attributePage);
    connect(m_signerCertButton, &QPushButton::clicked, this, &RdAttributeDialog::onShowSignCert);
}

void RdAttributeDialog::initTimestampWidget()
{
    m_timestampPage = newPage();
    m_timestampIcon = new QLabel(m_timestampPage);
    m_timestampIcon->setPixmap(QPixmap(QStringLiteral(":/icons/source/icons/T_1.png")));
    m_timestampBox = newBox(m_timestampPage, true);
    m_timestampCertButton = newGreenButton(QStringLiteral("显示时间戳证书"), m_timestampPage);
    // Hidden until showTimestamp meets a record with a timestamp.
    m_timestampCertButton->hide();
    connect(m_timestampCertButton, &QPushButton::clicked, this, &RdAttributeDialog::onShowTsaCert);
}

void RdAttributeDialog::initSealWidget()
{
    m_sealPage = newPage();
    m_sealBox = newBox(m_sealPage, false);
    m_sealPictureCaption = new QLabel(QStringLiteral("印章图片"), m_sealPage);
    m_sealPicture = new QLabel(m_sealPage);
    m_sealCertButton = new QPushButton(tr("Show seal certificate"), m_sealPage);
    m_sealCertButton->hide();
}

void RdAttributeDialog::initCertLevelWidget()
{
    m_levelPage = newPage();
    m_levelPicture = new QLabel(m_levelPage);
    // Needs the label made just above; level 0 shows the unknown picture until a record sets
    // another.
    ShowCertLevelPic(0);
    m_levelBox = newBox(m_levelPage, true);
    m_levelCertButton = newGreenButton(QStringLiteral("显示签名证书"), m_levelPage);
    // The same slot as the button on the signature page: both open the signer's certificate of the
    // record shown last.
    connect(m_levelCertButton, &QPushButton::clicked, this, &RdAttributeDialog::onShowSignCert);
}

void RdAttributeDialog::initUi()
{
    setWindowTitle(QStringLiteral("属性"));
    // The order of these calls fixes the numbers setCurrentIndex takes: 0 signature, 1 timestamp,
    // 2 seal, 3 certificate level.
    m_tabWidget->addTab(m_attributePage, QStringLiteral("签名属性"));
    m_tabWidget->addTab(m_timestampPage, QStringLiteral("时间戳"));
    m_tabWidget->addTab(m_sealPage, QStringLiteral("印章"));
    m_tabWidget->addTab(m_levelPage, QStringLiteral("证书级别"));
}

void RdAttributeDialog::setCurrentIndex(int index)
{
    // Kept as well as applied, because showEvent selects it again whenever the dialog is shown. A
    // tab the user clicked is not stored here, so it does not survive hiding and showing the
    // dialog.
    m_currentIndex = index;
    m_tabWidget->setCurrentIndex(index);
}

void RdAttributeDialog::showEvent(QShowEvent* event)
{
    m_tabWidget->setCurrentIndex(m_currentIndex);
    QDialog::showEvent(event);
}

// Refills all pages from one record; null leaves the dialog as it was. The signing time is worked
// out once and passed on, so the pages cannot disagree about it.
void RdAttributeDialog::onShowSealInfo(CT_SealData* psealdata)
{
    if (!psealdata)
        return;
    const CT_SealData& record = *psealdata;
    const QString signDate = signingDate(record);
    showSeal(record, signDate);
    showValidity(record, signDate, signingAlgorithm(record));
    showDetails(record, signDate);
    m_signerBox->setText(identityText(record));
    showTimestamp(record, signDate);
    showLevel(record);
    // Kept for onShowSignCert, which runs on a later click and must not depend on the record still
    // being alive.
    m_signerCert = record.signCert;
    m_signerKind = record.sealKind;
    // The same test as the verified case of identityText, so the viewer and the signature page
    // agree.
    m_signerTrusted = record.certStatus == 0;
}

void RdAttributeDialog::showSeal(const CT_SealData& record, const QString& signDate)
{
    // A path that is empty or cannot be loaded gives a null pixmap, which clears the picture of
    // the record before.
    m_sealPicture->setPixmap(QPixmap(record.picPath));
    const bool pdf = isPdf(record);
    // PDF records get no seal description, so their tab is disabled and the function returns
    // before writing the text.
    m_tabWidget->setTabEnabled(m_tabWidget->indexOf(m_sealPage), !pdf);
    if (pdf)
        return;
    m_sealBox->setText(sealState(record) + QStringLiteral("，由 ") + record.sealMaker + QStringLiteral(" 制作\n")
                       + QStringLiteral("印章名称：") + sealNameText(record) + "\n" + QStringLiteral("印章制作日期：")
                       + record.makeDate + "\n" + QStringLiteral("印章有效日期：") + record.validFrom
                       + QStringLiteral("至") + record.validTo + "\n\n" + QStringLiteral("签章日期：") + signDate);
}

void RdAttributeDialog::showValidity(const CT_SealData& record, const QString& signDate, const QString& algorithm)
{
    QString text;
    // The error icon is the starting value; only a valid record replaces it, with a separate icon
    // when certifyMode is 1.
    QString icon = QStringLiteral(":/icons/source/icons/signerror_1.png");
    if (record.isValid()) {
        text = record.sealMaker.isEmpty() ? QStringLiteral("签名有效\n")
                                          : QStringLiteral("文档验证有效，由 %1 验证\n").arg(record.sealMaker);
        icon = record.certifyMode == 1 ? QStringLiteral(":/icons/source/icons/certify_22.png")
                                       : QStringLiteral(":/icons/source/icons/signature_1.png");
    } else {
        text = QStringLiteral("签名无效\n");
        // The reason, when there is one, gets a line of its own between the verdict and the
        // signing time.
        if (!record.problem.isEmpty())
            text += record.problem + "\n";
    }
    m_statusIcon->setPixmap(QPixmap(icon));
    // arg works on the literal alone, before it is joined to text, so a percent sign in the
    // problem or maker text is not taken for a marker. Filling both markers in one call protects
    // the date and algorithm likewise.
    m_validityBox->setText(text + QStringLiteral("签名时间：%1\n签名算法：%2").arg(signDate, algorithm));
}

void RdAttributeDialog::showDetails(const CT_SealData& record, const QString& signDate)
{
    // For PDF records made by RdPdfSealRecords, docChanged is set for every status but valid, so
    // this line says changed for any failed signature.
    QString text = record.docChanged ? QStringLiteral("文档签名后已被更改") : QStringLiteral("文档自验证后未被更改");
    text += "\n\n\n" + identityText(record) + "\n\n\n";
    // States where the signing time comes from: a timestamp, or else the clock of the signer's
    // computer.
    text += record.hasTimestamp ? QStringLiteral("签名包含受信任的时间戳\n")
                                : QStringLiteral("签名时间来着签名者本地计算机上的时钟\n");
    text += QStringLiteral("签名时间: %1\n\n\n").arg(signDate);
    // For PDF page records this value is the signature's ltv field; only 1 adds the line.
    if (record.certLevel == 1)
        text += QStringLiteral("签名已启用LTV");
    if (record.certStatus != 0)
        text += QStringLiteral("印章验证错误");
    m_detailsBox->setText(text);
}

void RdAttributeDialog::showTimestamp(const CT_SealData& record, const QString& signDate)
{
    m_timestampIcon->setPixmap(QPixmap(QStringLiteral(":/icons/source/icons/T_1.png")));
    m_timestampCertButton->setVisible(record.hasTimestamp);
    // Emptied when there is no timestamp, so that the chain of an earlier record does not linger.
    m_tsaChain = record.hasTimestamp ? record.tsaCert : QByteArray();
    if (!record.hasTimestamp) {
        m_timestampBox->setText(QStringLiteral("签名时间: %1,签名时间来着签名者本地计算机上的时钟").arg(signDate));
        return;
    }
    // The authority is named by the first certificate of its chain. For PDF records signDate is
    // already the timestamp's time here, since pageRecord put it in place of the signer's.
    m_timestampBox->setText(QStringLiteral("时间戳有效，由 %1\n签名时间戳时间：%2，此时间来源于受信任的时间戳，防伪造，"
                                           "防篡改，不可抵赖")
                                .arg(firstCertificateTexts(m_tsaChain).subjectCN, signDate));
}

void RdAttributeDialog::showLevel(const CT_SealData& record)
{
    // A record that names a seal maker is described from its own fields; no certificate is read
    // and no level worked out. The rest of the function serves records without one, PDF records
    // among them, as baseRecord sets no maker.
    if (!record.sealMaker.isEmpty()) {
        m_levelBox->setText(QStringLiteral("签名者：%1, 单位：%2").arg(sealNameText(record), record.sealMaker));
        return;
    }
    const RdCertTexts signer = firstCertificateTexts(record.signCert);
    // The temporary bytes last until the whole statement ends, so the pointer stays good during
    // the call.
    ShowCertLevelPic(GetCertLevel(signer.certPolicies.toLocal8Bit().constData()));
    m_levelBox->setText(QStringLiteral("签名者：%1, 单位：%2, 身份真实可信").arg(signer.subjectCN, signer.subjectO));
}

// Answers 1 to 4, or 0 for unknown. Levels are tried upwards and the first one found in the text
// wins: a text holding both "1.2.156.947213.11" and "1.2.156.947213.13" gives 1. The last number
// of an identifier is not always its level: "2.23.140.1.2.2" is found only in the third list and
// gives 3.
int RdAttributeDialog::GetCertLevel(const char* policies)
{
    // Line breaks are removed so that a single identifier followed by one can still equal an entry
    // in IsEvOid.
    const QString text = QString::fromLocal8Bit(policies).remove('\n');
    for (int level = 1; level <= 4; ++level) {
        for (const QString& policy : kLevelPolicies[level - 1]) {
            if (text.contains(policy))
                return level;
        }
    }
    // Reached only when no level list matched; a text equal to one listed identifier then counts
    // as level 4.
    return IsEvOid(text) ? 4 : 0;
}

void RdAttributeDialog::ShowCertLevelPic(int level)
{
    // Keeps the index inside the table: 4 picks the last picture, while -1 or 7 falls back to
    // entry 0.
    const bool known = level >= 1 && level <= 4;
    m_levelPicture->setPixmap(QPixmap(QString::fromLatin1(kLevelPictures[known ? level : 0])));
}

void RdAttributeDialog::onShowSignCert()
{
    CertDetailInfo_st signer{};
    // Kind 2 holds one certificate in Base64, which is plain ASCII and survives the Latin-1
    // conversion unchanged. For other kinds the bytes are a chain and the signer is its first
    // certificate.
    if (m_signerKind == 2)
        SealDo::getCertInfo(QString::fromLatin1(m_signerCert.constData()), m_signerCert.size(), signer);
    else
        SealDo::getSignCertFromCertChain(m_signerCert.constData(), m_signerCert.size(), signer);
    // Also releases the buffers of signer, so nothing is left to free here.
    openViewer(m_signerCert, signer, m_signerTrusted);
}

void RdAttributeDialog::onShowTsaCert()
{
    CertDetailInfo_st authority{};
    // Uses the chain showTimestamp kept; the button is visible only while the record shown has a
    // timestamp.
    SealDo::getSignCertFromCertChain(m_tsaChain.constData(), m_tsaChain.size(), authority);
    openViewer(m_tsaChain, authority, true);
}

// Releases the record's buffers: the viewer keeps copies of the texts only.
void RdAttributeDialog::openViewer(const QByteArray& bytes, CertDetailInfo_st& certificate, bool trusted)
{
    // Filled from the same bytes as the certificate, but with buffers of its own, which are
    // released separately below.
    QList<CertDetailInfo_st> chain;
    SealDo::getCertChainInfo(bytes.constData(), bytes.size(), chain);
    m_certDialog->setCert(bytes, bytes.size());
    m_certDialog->setCerInfo(certificate, trusted);
    // When no chain could be listed, the certificate itself becomes a list of one, so the viewer
    // still gets an entry.
    m_certDialog->addCertChain(chain.isEmpty() ? QList<CertDetailInfo_st>{certificate} : chain);
    // Released before exec, which blocks until the viewer is closed; after this line the caller
    // must not use certificate.
    SealDo::UndeleteCertDetail(certificate);
    // In the fallback case chain is still empty, so the certificate's buffers are released once,
    // by the call above.
    for (CertDetailInfo_st& entry : chain)
        SealDo::UndeleteCertDetail(entry);
    m_certDialog->exec();
}

void RdAttributeDialog::resizeEvent(QResizeEvent*)
{
    // The pages are sized by the tab widget; their boxes are centred on its width.
    m_tabWidget->setGeometry(0, 0, width(), height() - 40);
    // Left edge that centres a box: at a width of 530 it is 265 - 240 = 25. Below 480 it turns
    // negative and the boxes are cut off on both sides.
    const int x = m_tabWidget->width() / 2 - kBoxWidth / 2;
    // Must run before the other three, which read the positions of m_validityBox or m_signerBox
    // set here.
    layoutAttributePage(x);
    layoutTimestampPage(x);
    layoutSealPage(x);
    layoutLevelPage(x);
}

// Stacks the parts from top to bottom, each placed under the one before, so the order of the calls
// matters. The tops come out as 20 for the icon, 52 validity box, 131 caption, 161 details, 356
// caption, 386 signer box and 451 button; a changed height moves everything after it.
void RdAttributeDialog::layoutAttributePage(int x)
{
    m_statusIcon->setGeometry(x, 20, 22, 22);
    m_validityBox->setGeometry(x, below(m_statusIcon, 10), kBoxWidth, 74);
    m_validityCaption->setGeometry(x, below(m_validityBox, 5), kBoxWidth, 30);
    m_detailsBox->setGeometry(x, below(m_validityCaption, 0), kBoxWidth, 190);
    m_signerCaption->setGeometry(x, below(m_detailsBox, 5), kBoxWidth, 30);
    m_signerBox->setGeometry(x, below(m_signerCaption, 0), kBoxWidth, 60);
    m_signerCertButton->setGeometry(m_tabWidget->width() / 2 - kButtonWidth / 2, below(m_signerBox, 5), kButtonWidth,
                                    kButtonHeight);
}

void RdAttributeDialog::layoutTimestampPage(int x)
{
    m_timestampIcon->setGeometry(x, 20, 24, 20);
    // The position comes from a box on another page. It is relative to that page, so the same
    // numbers put this box at the same spot here: top 52, and with a height of 100 the button
    // below starts at 167.
    m_timestampBox->setGeometry(QRect(m_validityBox->pos(), QSize(kBoxWidth, 100)));
    m_timestampCertButton->setGeometry(220, below(m_timestampBox, 15), kButtonWidth, kButtonHeight);
}

void RdAttributeDialog::layoutSealPage(int x)
{
    // Starts at 52 like the boxes of the other pages and is 210 high, so the caption 20 pixels
    // below it begins at 282.
    m_sealBox->setGeometry(QRect(m_validityBox->pos(), QSize(kBoxWidth, 210)));
    m_sealPictureCaption->setGeometry(x, below(m_sealBox, 20), 200, 30);
    // Half the picture's width of 200 is taken off the middle to centre it; its top lies at half
    // the tab widget's height, so it moves down as the dialog grows.
    m_sealPicture->setGeometry(m_tabWidget->width() / 2 - 100, m_tabWidget->height() / 2, 200, 200);
    m_sealCertButton->setGeometry(m_tabWidget->width() / 2 - kButtonWidth / 2, below(m_signerBox, 15), kButtonWidth,
                                  kButtonHeight);
}

void RdAttributeDialog::layoutLevelPage(int x)
{
    m_levelPicture->setGeometry(x, 20, 24, 17);
    // Same place and size as the timestamp box, which puts the button at 167 on this page too.
    m_levelBox->setGeometry(QRect(m_validityBox->pos(), QSize(kBoxWidth, 100)));
    m_levelCertButton->setGeometry(220, below(m_levelBox, 15), kButtonWidth, kButtonHeight);
}

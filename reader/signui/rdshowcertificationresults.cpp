/*
 * Shows the verdict on one signature record as an icon with a few lines of text, and leads on to a
 * properties dialog for the same record. onShowSealInfo has to run before the window is shown: it
 * fills both labels and stores the record pointer that onShowSignData later passes on. The
 * properties dialog is built once, in the constructor, and reused for each opening.
 */
#include "rdshowcertificationresults.h"

#include "CT_SealData.h"
#include "rdattributedialog.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {
const QSize kAttributeSize(530, 560);
const int kButtonWidth = 80;
const int kButtonHeight = 23;
}

RdShowcertificationresults::RdShowcertificationresults(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
    , m_attributeDialog(std::make_unique<RdAttributeDialog>())
{
    m_attributeDialog->resize(kAttributeSize);
    setWindowTitle(QStringLiteral("签名验证状态"));
    setFixedSize(380, 140);
    initUi();
}

// Defined here because deleting through the unique_ptr needs the complete RdAttributeDialog type,
// which the header only declares.
RdShowcertificationresults::~RdShowcertificationresults() = default;

void RdShowcertificationresults::initUi()
{
    m_font.setPixelSize(12);
    m_font.setWeight(QFont::Bold);

    m_iconLabel = new QLabel(this);
    m_iconLabel->setPixmap(QPixmap(QStringLiteral(":/icons/source/icons/icon_no_sign.png")));
    m_textLabel = new QLabel(this);
    for (QLabel* label : {m_iconLabel, m_textLabel}) {
        label->setFont(m_font);
        label->setAlignment(Qt::AlignLeft);
    }

    m_propertiesButton = new QPushButton(tr("显示签名属性"), this);
    m_propertiesButton->setStyleSheet(QStringLiteral("background-color:rgb(59, 183, 119)"));
    connect(m_propertiesButton, &QPushButton::clicked, this, &RdShowcertificationresults::onShowSignData);
    m_cancelButton = new QPushButton(tr("取消"), this);
    m_cancelButton->setStyleSheet(QStringLiteral("background-color:rgb(195, 195, 195)"));
    // Hiding also ends a running exec(), and keeps the labels and the record for the next showing.
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::hide);
}

void RdShowcertificationresults::onShowSealInfo(CT_SealData* record)
{
    if (!record)
        return;
    const bool passes = record->isValid();
    QString icon = QStringLiteral(":/icons/source/icons/signerror_1.png");
    // The certify mode matters only for a record that passes; a failed one gets the same error
    // icon in either mode.
    if (passes)
        icon = record->certifyMode == 1 ? QStringLiteral(":/icons/source/icons/certify_22.png")
                                        : QStringLiteral(":/icons/source/icons/signature_1.png");
    m_iconLabel->setPixmap(QPixmap(icon));

    QString text = passes ? tr("签章验证成功") : tr("签章验证失败");
    text += "\n";
    // The change and identity lines come from their own fields, not from the verdict, so they are
    // shown for passing and failing records alike.
    text += record->docChanged ? QStringLiteral("-文档自签名后已被更改或损坏") : QStringLiteral("-文档自验证后未被修改");
    text += "\n";
    text += record->certStatus != 0 ? QStringLiteral("-签名者的身份不信任\n") : QStringLiteral("-签名者的身份真实可信");
    if (!record->problem.isEmpty())
        text += QStringLiteral("\n-") + record->problem;
    m_textLabel->setText(text);
    m_record = record;
}

void RdShowcertificationresults::onShowSignData()
{
    // The hide comes first because exec() below blocks until the properties dialog closes, and
    // this window would otherwise stay up behind it.
    hide();
    m_attributeDialog->onShowSealInfo(m_record);
    // Puts back the starting size if the user resized the dialog during an earlier opening.
    m_attributeDialog->resize(kAttributeSize);
    m_attributeDialog->exec();
}

void RdShowcertificationresults::resizeEvent(QResizeEvent*)
{
    m_iconLabel->setGeometry(20, 10, 40, 40);
    // The label reaches down behind the buttons. They are created after it, so they are stacked
    // above it and still receive their clicks.
    m_textLabel->setGeometry(60, 10, 320, 330);
    m_propertiesButton->setGeometry(width() / 2, height() - 37, kButtonWidth, kButtonHeight);
    m_cancelButton->setGeometry(width() / 2 + 90, height() - 37, kButtonWidth, kButtonHeight);
}

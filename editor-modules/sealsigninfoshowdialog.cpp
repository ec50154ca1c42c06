/*
 * Fills a shared dialog with the picture and description of one seal. slots_ShowSealInfo loads the
 * picture and lets sealText compose the text, which takes its last line from signingTime.
 * getInstance creates the dialog on first use, and the destructor clears the shared pointer again.
 */
#include "sealsigninfoshowdialog.h"
#include "ui_sealsigninfoshowdialog.h"

#include "CT_SealData.h"
#include "CT_SignedInfo.h"

#include <QPixmap>

namespace {
// The record's own time; without one, the signed information's, read without changing the model.
QString signingTime(const CT_SealData& seal)
{
    // Tests for null, not empty: a time set to an empty string is shown as it is.
    if (!seal.signTime.isNull())
        return seal.signTime;
    if (!seal.signedInfo)
        return QString();
    // replace works in place, hence the copy. "2024-01-02T10:20:30" becomes "2024-01-02 10:20:30".
    return QString(seal.signedInfo->SignatureDateTime).replace(QLatin1Char('T'), QLatin1Char(' '));
}

QString sealText(const CT_SealData& seal)
{
    const QString name = seal.sealName.isEmpty() ? QStringLiteral("kongkong") : seal.sealName;
    return QStringLiteral("印章有效，由 ") + seal.sealMaker + QStringLiteral(" 制作\n")
           + QStringLiteral("印章名称：") + name + QLatin1Char('\n')
           + QStringLiteral("印章制作日期：") + seal.makeDate + QLatin1Char('\n')
           + QStringLiteral("印章有效日期：") + seal.validFrom + QStringLiteral("至") + seal.validTo
           + QStringLiteral("\n\n") + QStringLiteral("签章日期：") + signingTime(seal);
}
}

SealSignInfoSHowDialog* SealSignInfoSHowDialog::instance = nullptr;

SealSignInfoSHowDialog* SealSignInfoSHowDialog::getInstance()
{
    if (!instance)
        instance = new SealSignInfoSHowDialog;
    return instance;
}

SealSignInfoSHowDialog::SealSignInfoSHowDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::SealSignInfoSHowDialog)
{
    ui->setupUi(this);
}

SealSignInfoSHowDialog::~SealSignInfoSHowDialog()
{
    // The constructor is public, so other dialogs may exist; destroying one of them must not
    // forget the shared one.
    if (instance == this)
        instance = nullptr;
    delete ui;
}

// Plain text: maker and name come from the seal file, whose markup must not change what is shown.
void SealSignInfoSHowDialog::slots_ShowSealInfo(CT_SealData* psealdata)
{
    if (!psealdata)
        return;
    ui->label->setPixmap(QPixmap(psealdata->picPath));
    ui->textEdit->setPlainText(sealText(*psealdata));
}

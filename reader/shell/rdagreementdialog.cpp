/*
 * Shows the terms of use with two radio buttons that switch the OK button. The widgets are created
 * once in initUi and placed by hand in resizeEvent, while paintEvent draws the white header band,
 * the logo and the two separator lines at offsets that must fit that placement. The outcome hangs
 * on m_accepted: the owner sets it through setAccept before the dialog finishes, and done reads
 * it.
 */
#include "rdagreementdialog.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>

namespace {
const char kLogoPath[] = ":/resource/icons/logo.png";
const int kQuitDelayMs = 500;

// Supplied by the product's owner; shown as it is in every language.
QString termsOfUse()
{
    return QStringLiteral(
        "欢迎使用 Fennick 阅读器。运行本软件并选择“同意”，即表示您已阅读并接受以下条款：\n"
        "\n"
        "1. 本软件用于阅读 OFD 与 PDF 文档、查看和验证其中的电子印章与数字签名，以及为文档加盖电子印章。\n"
        "2. 不得利用本软件侵犯他人隐私或其他合法权益，不得用于任何违法用途。\n"
        "3. 未经发行方书面许可，不得复制、分发或出售本软件的全部或部分。\n"
        "4. 不得对本软件进行反向工程、反编译或反汇编。\n"
        "5. 本软件按“现状”提供，发行方不作任何明示或默示的担保。\n"
        "6. 发行方不保证本软件在所有系统与环境中都能得到预期的结果。\n"
        "7. 只有经发行方签名发布的软件副本才是正版；请勿使用来源不明的副本。\n"
        "8. 发行方会定期发布更新，以修正问题并改进功能。\n"
        "9. 在法律允许的范围内，发行方不对使用或无法使用本软件造成的任何损失承担责任。\n"
        "10. 本协议条款的解释权归发行方所有。\n"
        "11. 本协议自您同意之日起生效，适用中华人民共和国法律，争议由发行方所在地法院管辖。\n"
        "12. 如您在使用中发现问题或有任何建议，欢迎通过“意见反馈”告诉我们。\n");
}
}

RdAgreementDialog::RdAgreementDialog(QWidget* parent)
    : RdBaseDialog(parent)
{
    initUi();
}

void RdAgreementDialog::setAccept(bool accepted)
{
    m_accepted = accepted;
}

// The result code does not decide: even an accepting result counts as a refusal while m_accepted
// is false. setAccept(true) therefore has to come before the call that closes the dialog.
void RdAgreementDialog::done(int result)
{
    RdBaseDialog::done(result);
    if (m_accepted)
        return;
    emit sigRefused();
    // The timer is bound to the dialog, so it fires only if the dialog still exists after the
    // delay and an event loop is running.
    QTimer::singleShot(kQuitDelayMs, this, []() { QCoreApplication::quit(); });
}

void RdAgreementDialog::initUi()
{
    // The second argument of tr is a disambiguation that helps to pick the translation; it is not
    // shown itself.
    setWindowTitle(tr("Agreement", "许可协议"));
    const QImage logo(QString::fromLatin1(kLogoPath));
    // A picture that fails to load leaves m_logo null, which paintEvent tests before drawing. The
    // aspect ratio is kept, so the result can be narrower than the box; paintEvent aligns it by
    // its real width.
    if (!logo.isNull())
        m_logo = logo.scaled(scaled(98), scaled(40), Qt::KeepAspectRatio, Qt::SmoothTransformation);

    m_headingLabel = new QLabel(tr("Please read the following information before use", "使用前请阅读下面信息"), this);
    m_noteLabel = new QLabel(tr("Please read the following license agreement carefully. You must agree to the "
                                "terms of these agreements before using the software",
                                "请仔细阅读下列许可协议。您在使用软件之前必须同意这些协议条款"),
                             this);

    m_font.setPixelSize(scaled(12));
    m_agreementView = new QTextEdit(this);
    m_agreementView->setReadOnly(true);
    m_agreementView->setPlainText(termsOfUse());
    m_agreementView->setFont(m_font);

    m_agreeButton = new QRadioButton(tr("&Agree"), this);
    m_disagreeButton = new QRadioButton(tr("&Disagree"), this);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(m_agreeButton);
    group->addButton(m_disagreeButton);
    m_disagreeButton->setChecked(true);
    connect(group, QOverload<QAbstractButton*, bool>::of(&QButtonGroup::buttonToggled), this,
            &RdAgreementDialog::onButtonToggled);

    m_headerFont.setWeight(75);
}

// A switch between the two buttons toggles both, so this runs twice. It reads the state of the
// agree button instead of the arguments, which makes the order of the two calls irrelevant.
void RdAgreementDialog::onButtonToggled(QAbstractButton*, bool)
{
    m_okButton->setEnabled(m_agreeButton->isChecked());
}

void RdAgreementDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.fillRect(QRect(0, 0, width(), scaled(54)), Qt::white);

    painter.setPen(Qt::black);
    painter.setFont(m_headerFont);
    painter.drawText(QRect(scaled(20), 0, scaled(100), scaled(20)), Qt::AlignLeft | Qt::AlignVCenter,
                     tr("Agreement"));
    if (!m_logo.isNull())
        painter.drawImage(int(width() - 20 * m_scaleFactor - m_logo.width()), 0, m_logo);

    painter.setPen(Qt::gray);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(0, scaled(55), width(), scaled(55));
    // Separates the text from the button box, which resizeEvent keeps 6 units above the bottom
    // edge; change both together.
    const int lowerLine = int(height() - 52 * m_scaleFactor);
    painter.drawLine(0, lowerLine, width(), lowerLine);
}

// The text view is sized first because its width gives x for the whole column. Where scaling
// leaves lengths unchanged and the width is 500, x is 250 - 208 = 42, the note covers 60 to 80,
// the view 85 to 255, and the radio buttons start at 265 and 290.
void RdAgreementDialog::resizeEvent(QResizeEvent*)
{
    m_agreementView->resize(scaled(417), scaled(170));
    const int x = width() / 2 - m_agreementView->width() / 2;
    m_noteLabel->setGeometry(x, scaled(60), width() - x, scaled(20));
    m_headingLabel->setGeometry(x, scaled(13), scaled(200), scaled(30));
    m_agreementView->move(x, int(m_noteLabel->y() + m_noteLabel->height() + 5 * m_scaleFactor));

    const int agreeY = int(m_agreementView->y() + m_agreementView->height() + 10 * m_scaleFactor);
    m_agreeButton->setGeometry(x, agreeY, scaled(200), scaled(25));
    m_disagreeButton->setGeometry(x, agreeY + m_agreeButton->height(), scaled(200), scaled(25));

    // The buttons get their size before adjustSize, since the box derives its own size from them
    // and is then centred by it.
    m_okButton->setFixedSize(scaled(100), scaled(27));
    m_cancelButton->setFixedSize(scaled(100), scaled(27));
    m_buttonBox->adjustSize();
    m_buttonBox->move(width() / 2 - m_buttonBox->width() / 2,
                      int(height() - m_buttonBox->height() - 6 * m_scaleFactor));
}

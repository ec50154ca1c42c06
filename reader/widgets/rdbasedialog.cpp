/*
 * Provides the shared frame of a dialog: two buttons, a message label and a white background. The
 * constructor creates the controls, and resizeEvent places them from the bottom edge upwards in
 * scaled lengths. Derived dialogs can reach the controls directly, and must enable OK before it
 * can be pressed.
 */
#include "rdbasedialog.h"

#include "rdutility.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

// The font's size goes through scaled, so m_scaleFactor has to stay declared before m_font:
// members are initialised in declaration order.
RdBaseDialog::RdBaseDialog(QWidget* parent)
    : QDialog(parent)
    , m_scaleFactor(RdUtility::getInstance()->getScaleFactor())
    , m_font(RdUtility::getInstance()->getFont(scaled(12), false))
{
    initButton();
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
}

void RdBaseDialog::setTips(const QString& text, bool success)
{
    if (text.isEmpty())
        return;
    m_tipsLabel->setStyleSheet(QStringLiteral("color:%1;").arg(success ? QStringLiteral("rgb(52, 153, 58)")
                                                                      : QStringLiteral("red")));
    m_tipsLabel->setText(text);
    m_tipsLabel->show();
}

void RdBaseDialog::setTitle(const QString& title)
{
    setWindowTitle(title);
}

void RdBaseDialog::initNormal()
{
    m_tipsLabel->hide();
}

void RdBaseDialog::initButton()
{
    m_buttonBox = new QDialogButtonBox(this);
    m_buttonBox->setCenterButtons(true);
    m_okButton = m_buttonBox->addButton(tr("OK"), QDialogButtonBox::YesRole);
    m_cancelButton = m_buttonBox->addButton(tr("Cnacel"), QDialogButtonBox::NoRole);
    // The yes role triggers accepted, which is only passed on: OK does not close the dialog by
    // itself, whereas the other button rejects it.
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &RdBaseDialog::sigAccepted);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &RdBaseDialog::reject);
    m_okButton->setFocusPolicy(Qt::NoFocus);
    m_cancelButton->setFocusPolicy(Qt::NoFocus);
    m_okButton->setEnabled(false);

    m_tipsLabel = new QLabel(this);
    m_tipsLabel->setStyleSheet(QStringLiteral("color:red;"));
    m_tipsLabel->setAlignment(Qt::AlignCenter);
    m_tipsLabel->setFont(m_font);
}

int RdBaseDialog::scaled(double length) const
{
    return int(length * m_scaleFactor);
}

void RdBaseDialog::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect(), Qt::white);
    QDialog::paintEvent(event);
}

void RdBaseDialog::resizeEvent(QResizeEvent*)
{
    // With a factor of 1.5 the buttons become 97 x 34, as 97.5 and 34.5 are truncated.
    m_okButton->setFixedSize(scaled(65), scaled(23));
    m_cancelButton->setFixedSize(scaled(65), scaled(23));
    // The order matters: the box must have its new height before it is moved up from the bottom,
    // and the label's position is taken from where the box ends up.
    m_buttonBox->adjustSize();
    m_buttonBox->move(scaled(124), int(height() - m_buttonBox->height() - 3 * m_scaleFactor));
    m_tipsLabel->setGeometry(0, m_buttonBox->y() - scaled(25), width(), scaled(25));
}

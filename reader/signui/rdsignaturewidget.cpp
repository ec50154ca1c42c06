/*
 * Offers two rows, each a label above a path field with a button. A click on a row's button leads
 * through chooseFile, which stores the chosen path in the member it was given, and then to a
 * signal that puts the path into the row. Presets send the same signals without storing anything,
 * so the getters stay empty until the user picks a file.
 */
#include "rdsignaturewidget.h"

#include "rdfilechooser.h"
#include "rdselectitem.h"

#include <QDir>
#include <QLabel>

namespace {
const int kLabelWidth = 60;
const int kRowWidth = 220;
const int kRowHeight = 30;
}

RdSignatureWidget::RdSignatureWidget(QWidget* parent)
    : QWidget(parent)
    , m_certLabel(new QLabel(tr("Certificate:"), this))
    , m_stampLabel(new QLabel(tr("Stamp:"), this))
    , m_certChooser(new RdSelectItem(this))
    , m_sealChooser(new RdSelectItem(this))
{
    connect(m_certChooser, &RdSelectItem::sigClicked, this, &RdSignatureWidget::SetCertPath);
    connect(m_sealChooser, &RdSelectItem::sigClicked, this, &RdSignatureWidget::SetStampPath);
    // The rows listen to this widget's own signals, so one emit updates the field and informs
    // outside listeners together.
    connect(this, &RdSignatureWidget::signals_setCertPath, m_certChooser, &RdSelectItem::SetCertPaths);
    connect(this, &RdSignatureWidget::signals_setStampPath, m_sealChooser, &RdSelectItem::SetStampPaths);
}

void RdSignatureWidget::initCertPath(QString path)
{
    // An empty preset is ignored and does not clear a path already on show.
    if (!path.isEmpty())
        emit signals_setCertPath(path);
}

void RdSignatureWidget::initSealstampPath(QString path)
{
    if (!path.isEmpty())
        emit signals_setStampPath(path);
}

QString RdSignatureWidget::getCerPath() const
{
    return m_certPath;
}

QString RdSignatureWidget::getSealPath() const
{
    return m_sealPath;
}

void RdSignatureWidget::SetCertPath()
{
    // chooseFile writes to the member before the signal goes out, so a slot that calls getCerPath
    // already gets the new path.
    if (chooseFile(QStringLiteral("Cert Files(*.cer *.pfx *.pem)"), m_certPath))
        emit signals_setCertPath(m_certPath);
}

void RdSignatureWidget::SetStampPath()
{
    if (chooseFile(QStringLiteral("Seal/Pic Files(*.esl *.png)"), m_sealPath))
        emit signals_setStampPath(m_sealPath);
}

bool RdSignatureWidget::chooseFile(const QString& filter, QString& path)
{
    const QString chosen =
        RdFileChooser::getOpenFileName(this, QStringLiteral("打开文件"), QDir::homePath(), filter);
    if (chosen.isEmpty())
        return false;
    path = chosen;
    return true;
}

void RdSignatureWidget::resizeEvent(QResizeEvent* event)
{
    // 110 is half of kRowWidth, which centres the rows: at width 300 they start at x 40. Each
    // later position is computed from the widget placed just before it, so the order of these
    // calls matters; the tops come out at 17, 47, 87 and 117.
    m_certLabel->setGeometry(width() / 2 - 110, 17, kLabelWidth, kRowHeight);
    m_certChooser->setGeometry(m_certLabel->x(), m_certLabel->y() + kRowHeight, kRowWidth, kRowHeight);
    m_stampLabel->setGeometry(m_certLabel->x(), m_certChooser->y() + kRowHeight + 10, kLabelWidth, kRowHeight);
    m_sealChooser->setGeometry(m_stampLabel->x(), m_stampLabel->y() + kRowHeight, kRowWidth, kRowHeight);
    QWidget::resizeEvent(event);
}

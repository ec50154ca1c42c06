/*
 * Presents the update check as a dialog with two states, told apart by m_newVersion. It opens as
 * "latest version" with a closing button; onCheckFinish switches it to the new version and stores
 * the installer's path. From then on the same button leads to startInstaller, which verifies the
 * installer before launching it. No layout is used: resizeEvent places the widgets.
 */
#include "rdversionupdatedialog.h"

#include "rdinstallerlauncher.h"
#include "rdlog.h"
#include "rdutility.h"
#include "rdversion.h"
#include "rdversionupdate.h"

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>

namespace {
// Both sizes are fixed: resizeEvent moves these two widgets but never stretches them, while the
// labels take the full width.
const QSize kNotesSize(405, 215);
const QSize kButtonSize(253, 37);
}

RdVersionUpdateDialog::RdVersionUpdateDialog(QWidget* parent, const QByteArray& publisherKey)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
    , m_titleLabel(new QLabel(tr("This is the latest version"), this))
    , m_latestLabel(new QLabel(tr("Latest version:"), this))
    , m_currentLabel(new QLabel(tr("Current version: %1").arg(RdVersion::getInstance()->getVerNum()), this))
    , m_notesView(new QTextEdit(this))
    , m_actionButton(new QPushButton(tr("Close", "关闭"), this))
    , m_checker(new RdVersionUpdate(this))
    , m_installerCheck(publisherKey)
{
    initUi();
    connect(m_checker, &RdVersionUpdate::sigCheckedFinish, this, &RdVersionUpdateDialog::onCheckFinish);
    connect(m_actionButton, &QPushButton::clicked, this, &RdVersionUpdateDialog::onActionClicked);
}

void RdVersionUpdateDialog::checkVersion()
{
    m_checker->checkVersion();
}

// Stays true once a newer version was reported; another check does not reset it.
bool RdVersionUpdateDialog::isNewVersion() const
{
    return m_newVersion;
}

void RdVersionUpdateDialog::initUi()
{
    const RdUtility* utility = RdUtility::getInstance();
    m_titleLabel->setStyleSheet(QStringLiteral("color:rgb(0, 192, 128);"));
    m_titleLabel->setFont(utility->getFont(20, true));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_latestLabel->setFont(utility->getFont(14, false));
    m_latestLabel->setAlignment(Qt::AlignCenter);
    // No newer number is known yet; onCheckFinish fills the label and shows it.
    m_latestLabel->hide();
    m_currentLabel->setFont(utility->getFont(14, false));
    m_currentLabel->setAlignment(Qt::AlignCenter);
    m_notesView->setReadOnly(true);
    m_notesView->setFont(utility->getFont(12, false));
}

// Runs only when a newer version was found. appPath can be empty after a failed download; the
// button still becomes "Update", and startInstaller's failure branch allows for the empty path.
void RdVersionUpdateDialog::onCheckFinish(const QString& verNum, const QString& log, const QString& appPath)
{
    m_latestLabel->setText(tr("Latest version: %1").arg(verNum));
    m_latestLabel->show();
    m_titleLabel->setText(tr("New version", "有新版本了"));
    // The server's notes are shown as they are, never as markup.
    m_notesView->setPlainText(log);
    m_appPath = appPath;
    m_actionButton->setText(tr("Update"));
    // Set before the signal, so that a receiver asking isNewVersion gets true.
    m_newVersion = true;
    emit sigCheckFinish();
}

void RdVersionUpdateDialog::onActionClicked()
{
    if (m_newVersion)
        startInstaller();
    else
        close();
}

void RdVersionUpdateDialog::startInstaller()
{
    qCDebug(lcReader) << "installer:" << m_appPath;
    // Checked at each click, right before the start, not once after the download.
    if (!m_installerCheck.verify(m_appPath)) {
        // Never kept: the next check fetches both files again.
        if (!m_appPath.isEmpty()) {
            QFile::remove(m_appPath);
            // The signature goes with its installer, so that neither is paired with a later
            // download of the other.
            QFile::remove(RdInstallerCheck::signaturePath(m_appPath));
        }
        showError(QStringLiteral("更新程序未通过签名校验，已停止安装。请稍后重新检查更新。"));
        return;
    }
    if (!RdInstallerLauncher::start(m_appPath))
        showError(QStringLiteral("更新程序无法启动。"));
}

void RdVersionUpdateDialog::showError(const QString& text)
{
    // Window-modal and not blocking: the dialog stays usable once the message is closed.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("错误提示"), text, QMessageBox::Ok, this);
    // open() returns at once, so the box must outlive this function: it lives on the heap and
    // deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Qt sends a resize event before a widget is first shown, so the first layout happens here too.
// The labels stack from the top at y 15, 55 and 85; the notes start at 125. The hidden label keeps
// its 30 pixels, so nothing moves when it appears.
void RdVersionUpdateDialog::resizeEvent(QResizeEvent*)
{
    m_titleLabel->setGeometry(0, 15, width(), 40);
    m_latestLabel->setGeometry(0, m_titleLabel->y() + m_titleLabel->height(), width(), 30);
    m_currentLabel->setGeometry(0, m_latestLabel->y() + m_latestLabel->height(), width(), 30);
    m_notesView->setGeometry(QRect(QPoint(width() / 2 - kNotesSize.width() / 2,
                                          m_currentLabel->y() + m_currentLabel->height() + 10),
                                   kNotesSize));
    // Centred, 20 pixels above the lower edge: a dialog of 600 by 420 puts the button at x 300 -
    // 126 = 174 and y 420 - 20 - 37 = 363.
    m_actionButton->setGeometry(QRect(QPoint(width() / 2 - kButtonSize.width() / 2,
                                             height() - 20 - kButtonSize.height()),
                                      kButtonSize));
}

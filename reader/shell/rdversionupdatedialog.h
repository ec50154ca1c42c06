#ifndef RDVERSIONUPDATEDIALOG_H
#define RDVERSIONUPDATEDIALOG_H

#include "rdinstallercheck.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTextEdit;
class RdVersionUpdate;

// Shows the result of the update check. Until a newer version is reported its button closes the
// dialog; afterwards it shows the new version with its notes, and "Update" starts the installer,
// but only when its signature verifies.
class RdVersionUpdateDialog : public QDialog
{
    Q_OBJECT
public:
    // publisherKey: the PEM public key installers must be signed with; empty for the built-in one.
    explicit RdVersionUpdateDialog(QWidget* parent = nullptr, const QByteArray& publisherKey = QByteArray());

    void checkVersion();
    bool isNewVersion() const;

signals:
    void sigCheckFinish();

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void onCheckFinish(const QString& verNum, const QString& log, const QString& appPath);

private:
    void initUi();
    void onActionClicked();
    void startInstaller();
    void showError(const QString& text);

    QLabel* m_titleLabel;
    QLabel* m_latestLabel;
    QLabel* m_currentLabel;
    QTextEdit* m_notesView;
    QPushButton* m_actionButton;
    RdVersionUpdate* m_checker;
    RdInstallerCheck m_installerCheck;
    QString m_appPath;
    bool m_newVersion = false;
};

#endif

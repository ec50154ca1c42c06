#ifndef RDVERSIONUPDATE_H
#define RDVERSIONUPDATE_H

#include <QObject>
#include <QString>

class TLHttpDownLoad;

// Asks the update server whether a newer version exists: downloads the update description, and when
// it announces a newer version, the installer and its detached signature "<installer>.sig". Reports
// through sigCheckedFinish once both have ended. Everything lands in a private per-user folder, so
// that no planted file passes for a finished download. GUI thread; downloads run on the downloader's.
class RdVersionUpdate : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(RdVersionUpdate)
public:
    explicit RdVersionUpdate(QObject* parent = nullptr);
    ~RdVersionUpdate() override;

    // Starts a check and returns at once; without an update server address nothing is contacted.
    void checkVersion();
    void parseInfoFile(const QString& path);

    // Under the user's cache folder; empty when it cannot be made private.
    static QString downloadFolder();

signals:
    // appPath is empty when the installer download failed.
    void sigCheckedFinish(QString verNum, QString log, QString appPath);

private slots:
    void onDownloadFinish(QString url, double percent, QString file);

private:
    void fetchSignature(const QString& installer);
    static int versionNumber(const QString& version);

    TLHttpDownLoad* m_downloader; // owned; no parent, so that it can live on its own thread
    QString m_infoUrl;
    QString m_appUrl;
    bool m_newVersion = false;
    QString m_currentVersion;
    QString m_newVersionNum;
    QString m_log;
    QString m_appPath; // the installer while its signature is being fetched
};

#endif

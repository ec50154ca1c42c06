#ifndef TLHTTPDOWNLOAD_H
#define TLHTTPDOWNLOAD_H

#include <QMap>
#include <QMutex>
#include <QNetworkReply>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class QFile;
class QNetworkAccessManager;
class QThread;

// Downloads files over HTTP on a worker thread into "<name>.temp", continues a partial file with
// a range request, and moves a complete file to its name. Public calls come from any thread and
// are queued to the worker; results come back as signals.
class TLHttpDownLoad : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(TLHttpDownLoad)
public:
    // Without a thread the downloader starts its own. It must have no parent to move there.
    explicit TLHttpDownLoad(QThread *thread = nullptr, QObject *parent = nullptr);
    // Stops every download on the worker thread and joins an own thread.
    ~TLHttpDownLoad() override;

    // 1 no folder, 2 temporary file not writable, 3 bad address, 4 already running,
    // 5 already complete (sigFinished is sent before the return), 6 queued.
    int downLoad(const QString &url, const QString &name, const QString &path, bool resume);
    // Takes over a running reply of the downloader's thread; the name comes from Content-Disposition.
    int downLoad(QNetworkReply *reply, const QString &path);
    void stopDownLoad(const QString &url);
    void stopAllDownLoad();
    bool getUrlSize(const QString &url);
    bool setTempDir(const QString &dir);
    static QString splitUrlToName(const QString &url);
    bool isDownLoading(const QString &url);
    QString downLoadingTempFile(const QString &url);

signals:
    void sigFinished(const QString &url, double percent, const QString &file);
    void sigDownloadProgress(const QString &url, qint64 receive, qint64 total, const QString &file);
    void sigDownLoadPercent(const QString &url, double percent, const QString &file);
    void sigUrlSize(const QString &url, qint64 size);
    void sigError(const QString &url, int type);
    void sigToDownLoad(const QString &url, const QString &name, const QString &path);
    void sigToDownLoad(QNetworkReply *reply, const QString &path);
    void sigToStopDownLoad(const QString &url);
    void sigToStopAllDownLoad();
    void sigToGetUrlSize(const QString &url);

private slots:
    void onDownLoad(const QString &file, const QString &name, const QString &path);
    void onDownLoad(QNetworkReply *reply, const QString &path);
    void onStopDownLoad(const QString &url);
    void onStopAllDownLoad();
    void onGetUrlSize(const QString &url);
    void onReadyRead();
    void onError(QNetworkReply::NetworkError error);
    void onDownloadProgress(qint64 received, qint64 total);
    void onFinished();
    void onDownloadProgressGetSize(qint64 received, qint64 total);

private:
    struct DownLoadFileInfo
    {
        QFile *file = nullptr;        // owned; the temporary file, opened for appending
        qint64 size = 0;              // expected size of the whole file, 0 while unknown
        QNetworkReply *reply = nullptr;
        qint64 offset = 0;            // bytes already on disk when the request was made
        QString url;                  // as the caller named it; redirects do not change it
        bool bodyChecked = false;     // whether the answer to a range request was looked at
    };

    void toDownLoad(const QString &url, const QString &name, const QString &path);
    void toGetUrlSize(const QString &url);
    void startReply(DownLoadFileInfo *info, bool withErrors);
    void finishReply(QNetworkReply *reply);
    void completeDownload(DownLoadFileInfo *info);
    void checkBodyStart(DownLoadFileInfo *info);
    void deleteInfo(DownLoadFileInfo *info);
    void toClearDownLoadList();
    bool isUrlDownloading(const QString &url);
    bool reserveUrl(const QString &url);
    void releaseUrl(const QString &url);
    DownLoadFileInfo *runningInfo(const QString &url) const; // m_lock held; first in table order
    DownLoadFileInfo *findInfo(QNetworkReply *reply);
    DownLoadFileInfo *takeInfo(QNetworkReply *reply);
    QString tempDir();
    void runOnWorker(const std::function<void()> &work);

    static bool isDownloadableUrl(const QString &url);
    static bool isUsableName(const QString &name);
    static QString nameFromReply(QNetworkReply *reply);
    static QString uniqueName(const QString &folder, const QString &name);
    static QString finalPath(const QString &folder, const QString &name);
    static QString tempPath(const QString &folder, const QString &name);

    QThread *m_ownThread;                         // owned, or null with a thread of the caller
    QMap<QNetworkReply *, DownLoadFileInfo *> m_replies; // owns the records; under m_lock
    QSet<QString> m_queued;                       // URLs queued but not yet started; under m_lock
    QNetworkAccessManager *m_manager;             // owned, lives on the worker thread
    QString m_tempDir;                            // under m_lock
    QMutex m_lock;
};

#endif

#ifndef RDHTTPMANAGER_H
#define RDHTTPMANAGER_H

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QString>

// Posts JSON bodies to the monitoring server and hands each reply body back. The server's
// certificate is always verified: a TLS error fails the post. GUI thread only.
class RdHttpManager : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(RdHttpManager)
public:
    explicit RdHttpManager(QObject *parent = nullptr);

    // The address of the following posts; an empty one contacts nothing.
    void setUrl(const QString &url);
    void doPost(const QByteArray &body);

    // True for a JSON object whose "code" is 0 or absent.
    static bool isSuccessReply(const QByteArray &reply);

signals:
    void sigPostFinish(const QByteArray &result);
    // The HTTP status of a post that did not answer 200 (0 without an answer); before its sigPostFinish.
    void sigError(int code);

private slots:
    void onFinished();
    void onPostFinish(QNetworkReply *reply);
    void onPostError(QNetworkReply::NetworkError error);

private:
    QString m_url;
    QNetworkAccessManager m_manager;
};

#endif

/*
 * Sends bodies as asynchronous JSON posts and turns the replies into signals. doPost reads the
 * address set by setUrl at the moment of the call and returns without waiting. When a reply
 * finishes, onFinished schedules its deletion and onPostFinish emits sigError for a status other
 * than 200, then sigPostFinish in either case, so a receiver must judge the body, for which
 * isSuccessReply exists.
 */
#include "rdhttpmanager.h"

#include "rdlog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkRequest>
#include <QSslError>
#include <QSslSocket>
#include <QStringList>
#include <QUrl>

RdHttpManager::RdHttpManager(QObject *parent)
    : QObject(parent)
{
    // Redirects are followed, but not from https to http.
    m_manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    qCDebug(lcReader) << "QSslSocket=" << QSslSocket::sslLibraryBuildVersionString();
    qCDebug(lcReader) << "OpenSSL支持情况:" << (QSslSocket::supportsSsl() ? "true" : "false");
}

void RdHttpManager::setUrl(const QString &url)
{
    m_url = url;
}

void RdHttpManager::doPost(const QByteArray &body)
{
    qCDebug(lcHttpBody) << "post data:" << body;
    QNetworkRequest request(QUrl(m_url, QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json;charset=utf-8"));
    QNetworkReply *reply = m_manager.post(request, body);
    connect(reply, &QNetworkReply::finished, this, &RdHttpManager::onFinished);
    connect(reply, &QObject::destroyed, this, []() { qCDebug(lcReader) << "RdHttpManager: reply released"; });
    // Only logged: the errors are not ignored, so the handshake fails and so does the post.
    connect(reply, &QNetworkReply::sslErrors, this, [](const QList<QSslError> &errors) {
        QStringList texts;
        for (const QSslError &error : errors)
            texts << error.errorString();
        qCDebug(lcReader) << "ssl error" << texts.join(QLatin1Char('\n'));
    });
}

// An object such as {} or {"code":0} passes and {"code":5} does not; an array or malformed JSON
// fails before the code is looked at.
bool RdHttpManager::isSuccessReply(const QByteArray &reply)
{
    const QJsonDocument document = QJsonDocument::fromJson(reply);
    if (!document.isObject())
        return false;
    const QJsonObject object = document.object();
    if (!object.contains(QLatin1String("code")))
        return true;
    const QJsonValue code = object.value(QLatin1String("code"));
    return !code.isDouble() || code.toDouble() == 0.0;
}

void RdHttpManager::onFinished()
{
    // sender() is set only while a signal is being delivered, so a direct call ends here.
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // The reply is still emitting and is read below, so its deletion waits for the event loop.
    reply->deleteLater();
    onPostFinish(reply);
}

void RdHttpManager::onPostFinish(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        emit sigError(status);
    const QByteArray body = reply->readAll();
    qCDebug(lcReader) << "onFinished" << "status code" << status;
    qCDebug(lcHttpBody) << "post result:" << body;
    emit sigPostFinish(body);
}

void RdHttpManager::onPostError(QNetworkReply::NetworkError error)
{
    qCDebug(lcReader) << "onPostError" << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
}

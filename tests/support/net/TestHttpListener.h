#ifndef TESTHTTPLISTENER_H
#define TESTHTTPLISTENER_H

#include "TestHttpRequest.h"
#include "TestHttpResponse.h"

#include <QHash>
#include <QMutex>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

// The listening socket of the test server; lives on the server's thread. Routes and the request
// record are shared with the test thread under a lock.
class TestHttpListener : public QTcpServer
{
    Q_OBJECT
    Q_DISABLE_COPY(TestHttpListener)
public:
    explicit TestHttpListener(QObject *parent = nullptr);

    void setTls(const QSslCertificate &certificate, const QSslKey &key);
    void setRoute(const QByteArray &path, const TestHttpHandler &handler);
    void setRequestLimit(int limit);
    QList<TestHttpRequest> requests() const;

    // Records the request and asks its route; past the request limit every answer is 503.
    TestHttpResponse dispatch(const TestHttpRequest &request);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    mutable QMutex m_lock;
    QHash<QByteArray, TestHttpHandler> m_routes;
    QList<TestHttpRequest> m_requests;
    int m_limit = 200;
    QSslCertificate m_certificate;
    QSslKey m_key;
};

#endif

/*
 * Accepts connections and decides what each request gets. Every accepted socket is handed to its
 * own connection object, which calls back into dispatch() once a request is complete. The mutex
 * guards the routes, the record, the limit and the TLS identity, which the test thread may change
 * while the server runs.
 */
#include "TestHttpListener.h"

#include "TestHttpConnection.h"

#include <QMutexLocker>
#include <QSslSocket>

TestHttpListener::TestHttpListener(QObject *parent)
    : QTcpServer(parent)
{
}

void TestHttpListener::setTls(const QSslCertificate &certificate, const QSslKey &key)
{
    QMutexLocker locker(&m_lock);
    m_certificate = certificate;
    m_key = key;
}

void TestHttpListener::setRoute(const QByteArray &path, const TestHttpHandler &handler)
{
    QMutexLocker locker(&m_lock);
    m_routes.insert(path, handler);
}

void TestHttpListener::setRequestLimit(int limit)
{
    QMutexLocker locker(&m_lock);
    m_limit = limit;
}

QList<TestHttpRequest> TestHttpListener::requests() const
{
    QMutexLocker locker(&m_lock);
    return m_requests;
}

TestHttpResponse TestHttpListener::dispatch(const TestHttpRequest &request)
{
    TestHttpHandler handler;
    {
        QMutexLocker locker(&m_lock);
        // Refused requests are not recorded, so the record never grows past the limit: with a
        // limit of 2, the third request gets 503 and the count stays 2.
        if (m_requests.size() >= m_limit) {
            TestHttpResponse refused;
            refused.status = 503;
            return refused;
        }
        m_requests.append(request);
        handler = m_routes.value(request.path);
    }
    if (!handler) {
        TestHttpResponse missing;
        missing.status = 404;
        return missing;
    }
    // The handler runs unlocked: it may be slow or look at the server itself.
    return handler(request);
}

void TestHttpListener::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // The connection takes the socket and connects its signals before the handshake starts, so a
    // handshake error also cleans it up.
    new TestHttpConnection(socket, this);
    QMutexLocker locker(&m_lock);
    if (m_certificate.isNull())
        return;
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    socket->startServerEncryption();
}

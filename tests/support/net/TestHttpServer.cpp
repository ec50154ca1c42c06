/*
 * Runs a listener on its own thread and gives the test thread a simple front to it. Routes, TLS
 * and the limit pass through to the listener; start() opens a free local port, and stop() keeps a
 * copy of the recorded requests before the listener goes. A server runs once: after stop() there
 * is no listener, so it cannot start again and new routes are ignored.
 */
#include "TestHttpServer.h"

#include "TestHttpListener.h"

#include <openssl/crypto.h>

#include <QHostAddress>

TestHttpServer::TestHttpServer()
    : m_listener(new TestHttpListener)
{
    m_thread.setObjectName(QStringLiteral("TestHttpServer"));
    m_listener->moveToThread(&m_thread);
    // Handlers may use the crypto library; its per-thread state must go before stop() returns,
    // not in a thread-exit handler that the process may outrun.
    QObject::connect(&m_thread, &QThread::finished, [] { OPENSSL_thread_stop(); });
}

TestHttpServer::~TestHttpServer()
{
    stop();
    // Matters only when the server never ran; stop() has otherwise handed the listener over and
    // set the pointer to null.
    delete m_listener;
}

bool TestHttpServer::setTls(const QByteArray &certificatePem, const QByteArray &keyPem)
{
    const QSslCertificate certificate(certificatePem, QSsl::Pem);
    // QSslKey must be told the algorithm, so EC is tried first and RSA when that gives a null key.
    QSslKey key(keyPem, QSsl::Ec, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyPem, QSsl::Rsa, QSsl::Pem);
    if (!m_listener || certificate.isNull() || key.isNull())
        return false;
    m_listener->setTls(certificate, key);
    m_tls = true;
    return true;
}

void TestHttpServer::route(const QByteArray &path, const TestHttpHandler &handler)
{
    if (m_listener)
        m_listener->setRoute(path, handler);
}

void TestHttpServer::route(const QByteArray &path, const TestHttpResponse &response)
{
    route(path, [response](const TestHttpRequest &) { return response; });
}

void TestHttpServer::setRequestLimit(int limit)
{
    if (m_listener)
        m_listener->setRequestLimit(limit);
}

bool TestHttpServer::start()
{
    if (!m_listener || m_thread.isRunning())
        return false;
    m_thread.start();
    TestHttpListener *listener = m_listener;
    // Listening must happen on the listener's own thread. The blocking call needs that thread's
    // event loop, hence the start just before, and it returns with m_port filled in. Port 0 asks
    // the system for a free port, so a result of 0 can stand for failure.
    QMetaObject::invokeMethod(
        listener,
        [listener]() {
            return listener->listen(QHostAddress(QHostAddress::LocalHost), 0) ? listener->serverPort() : quint16(0);
        },
        Qt::BlockingQueuedConnection, &m_port);
    return m_port != 0;
}

void TestHttpServer::stop()
{
    if (!m_thread.isRunning())
        return;
    m_stoppedRequests = m_listener->requests();
    // Deferred deletes run when the thread ends: the listener, its connections and sockets go there.
    m_listener->deleteLater();
    m_listener = nullptr;
    m_thread.quit();
    // Waiting ensures that no handler is still running when stop() returns, and that the thread
    // has ended before its QThread is destroyed.
    m_thread.wait();
}

quint16 TestHttpServer::port() const
{
    return m_port;
}

QString TestHttpServer::url(const QByteArray &path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_port)
        .arg(QString::fromLatin1(path));
}

QList<TestHttpRequest> TestHttpServer::requests() const
{
    return m_listener ? m_listener->requests() : m_stoppedRequests;
}

int TestHttpServer::requestCount() const
{
    return requests().size();
}

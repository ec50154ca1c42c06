#ifndef TESTHTTPSERVER_H
#define TESTHTTPSERVER_H

#include "TestHttpRequest.h"
#include "TestHttpResponse.h"

#include <QString>
#include <QThread>

class TestHttpListener;

// An HTTP/1.1 server for tests on 127.0.0.1, on a port the system chooses, running on its own
// thread: blocking clients on the test thread and Qt clients in the test's event loop both work.
// Unknown paths answer 404; every connection answers one request and closes.
class TestHttpServer
{
    Q_DISABLE_COPY(TestHttpServer)
public:
    TestHttpServer();
    ~TestHttpServer();

    // Before start: serve HTTPS with this PEM certificate and key.
    bool setTls(const QByteArray &certificatePem, const QByteArray &keyPem);
    // Routes match the path without its query; they may change while the server runs.
    void route(const QByteArray &path, const TestHttpHandler &handler);
    void route(const QByteArray &path, const TestHttpResponse &response);
    // Requests beyond the limit are answered 503 and not recorded (default 200).
    void setRequestLimit(int limit);

    bool start();
    void stop();

    quint16 port() const;
    QString url(const QByteArray &path) const;
    // What was received, in order; after stop, what was received until then.
    QList<TestHttpRequest> requests() const;
    int requestCount() const;

private:
    QThread m_thread;
    TestHttpListener *m_listener; // lives on m_thread, deleted there
    quint16 m_port = 0;
    bool m_tls = false;
    QList<TestHttpRequest> m_stoppedRequests;
};

#endif

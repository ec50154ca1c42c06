#ifndef TESTHTTPCONNECTION_H
#define TESTHTTPCONNECTION_H

#include "TestHttpRequest.h"
#include "TestHttpResponse.h"

#include <QObject>

class QSslSocket;
class TestHttpListener;

// One client connection: reads one request, answers it and closes ("Connection: close").
// A connection lives at most a fixed time, so no client or handler keeps it open for ever.
class TestHttpConnection : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(TestHttpConnection)
public:
    // Takes the socket as its child; the listener is the parent.
    TestHttpConnection(QSslSocket *socket, TestHttpListener *listener);

private slots:
    void onReadyRead();

private:
    bool parseHead(int headEnd);
    void refuse(int status);
    void answer(const TestHttpResponse &response);
    void sendHead(const TestHttpResponse &response);
    void sendBody(const TestHttpResponse &response, int offset);

    QSslSocket *m_socket;
    TestHttpListener *m_listener;
    QByteArray m_buffer;
    TestHttpRequest m_request;
    qint64 m_bodyLength = -1; // known once the head is read
    bool m_answered = false;
};

#endif

/*
 * Serves one HTTP exchange on a socket, driven by the event loop. Incoming bytes gather in a
 * buffer until the head and then the announced body are complete; the request goes to the
 * listener, and its response is sent after an optional delay, whole or in timed pieces. Errors in
 * the request take the same answering path. Disconnection, a socket error or the lifetime timer
 * deletes the object, and with it the socket.
 */
#include "TestHttpConnection.h"

#include "TestHttpListener.h"

#include <QSslSocket>
#include <QTimer>

namespace {
const int kMaxHead = 64 * 1024;
const qint64 kMaxBody = 16 * 1024 * 1024;
const int kMaxLifeMs = 30000;
// Kept below the lifetime limit, so even the longest single delay can end before the connection is
// deleted.
const int kMaxDelayMs = 20000;

bool hasNoBody(int status)
{
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}
}

TestHttpConnection::TestHttpConnection(QSslSocket *socket, TestHttpListener *listener)
    : QObject(listener), m_socket(socket), m_listener(listener)
{
    socket->setParent(this);
    connect(socket, &QSslSocket::readyRead, this, &TestHttpConnection::onReadyRead);
    connect(socket, &QSslSocket::disconnected, this, &QObject::deleteLater);
    connect(socket, &QSslSocket::errorOccurred, this, &QObject::deleteLater);
    QTimer::singleShot(kMaxLifeMs, this, &QObject::deleteLater);
}

void TestHttpConnection::onReadyRead()
{
    // One request is served per connection, so later bytes are read and dropped.
    if (m_answered) {
        m_socket->readAll();
        return;
    }
    m_buffer += m_socket->readAll();
    // A negative length means the head is not parsed yet; later calls skip straight to the body.
    if (m_bodyLength < 0) {
        const int headEnd = m_buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (m_buffer.size() > kMaxHead)
                refuse(431);
            return;
        }
        if (!parseHead(headEnd))
            return;
        // The 4 is the blank line's "\r\n\r\n": for "GET / HTTP/1.1" headEnd is 14 and 18 bytes
        // go, leaving only body bytes.
        m_buffer.remove(0, headEnd + 4);
    }
    if (m_buffer.size() < m_bodyLength)
        return;
    m_request.body = m_buffer.left(int(m_bodyLength));
    m_buffer.clear();
    answer(m_listener->dispatch(m_request));
}

bool TestHttpConnection::parseHead(int headEnd)
{
    const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
    const QList<QByteArray> start = lines.first().trimmed().split(' ');
    if (start.size() != 3 || !start[2].startsWith("HTTP/1.")) {
        refuse(400);
        return false;
    }
    m_request.method = start[0];
    m_request.target = start[1];
    const int query = m_request.target.indexOf('?');
    m_request.path = query < 0 ? m_request.target : m_request.target.left(query);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            m_request.headers.append(qMakePair(lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()));
    }
    // Only bodies with a Content-Length can be read, so a transfer coding is refused.
    if (m_request.hasHeader("Transfer-Encoding")) {
        refuse(501);
        return false;
    }
    bool ok = true;
    m_bodyLength = m_request.hasHeader("Content-Length") ? m_request.header("Content-Length").toLongLong(&ok) : 0;
    // Text that is not a number, a negative length and one above 16 MiB all end in 413. A missing
    // header counts as length 0.
    if (!ok || m_bodyLength < 0 || m_bodyLength > kMaxBody) {
        refuse(413);
        return false;
    }
    return true;
}

void TestHttpConnection::refuse(int status)
{
    TestHttpResponse response;
    response.status = status;
    answer(response);
}

void TestHttpConnection::answer(const TestHttpResponse &response)
{
    // Set before the timer starts, so data arriving during the delay cannot trigger a second
    // answer.
    m_answered = true;
    QTimer::singleShot(qBound(0, response.delayMs, kMaxDelayMs), this, [this, response]() {
        sendHead(response);
        sendBody(response, 0);
    });
}

void TestHttpConnection::sendHead(const TestHttpResponse &response)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Test\r\n";
    bool hasLength = false;
    for (const auto &h : response.headers) {
        head += h.first + ": " + h.second + "\r\n";
        hasLength = hasLength || h.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    if (!hasLength && !hasNoBody(response.status))
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    m_socket->write(head);
}

// Sends one piece and schedules the next. With a 10-byte body and chunkSize 4 the offsets are 0, 4
// and 8, the last piece has 2 bytes, and next becomes 12, which closes the connection. Closing
// waits for pending writes.
void TestHttpConnection::sendBody(const TestHttpResponse &response, int offset)
{
    if (m_request.method == "HEAD" || hasNoBody(response.status)) {
        m_socket->disconnectFromHost();
        return;
    }
    const int piece = response.chunkSize > 0 ? response.chunkSize : response.body.size();
    m_socket->write(response.body.mid(offset, piece));
    const int next = offset + piece;
    if (next >= response.body.size()) {
        m_socket->disconnectFromHost();
        return;
    }
    QTimer::singleShot(qBound(0, response.chunkDelayMs, kMaxDelayMs), this,
                       [this, response, next]() { sendBody(response, next); });
}

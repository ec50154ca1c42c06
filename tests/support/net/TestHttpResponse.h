#ifndef TESTHTTPRESPONSE_H
#define TESTHTTPRESPONSE_H

#include <QByteArray>
#include <QList>
#include <QPair>

#include <functional>

struct TestHttpRequest;

// What a route answers. Content-Length is added unless the headers carry one.
struct TestHttpResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;      // wait before the status line
    int chunkSize = 0;    // above 0: the body leaves in pieces of this size ...
    int chunkDelayMs = 0; // ... with this pause between them

    TestHttpResponse &withHeader(const QByteArray &name, const QByteArray &value);

    static TestHttpResponse ok(const QByteArray &body);
    static TestHttpResponse redirect(const QByteArray &location, int status = 302);
    // The content, or the part a "Range: bytes=N-" or "bytes=N-M" header asks for (206, or 416).
    static TestHttpResponse content(const TestHttpRequest &request, const QByteArray &content);
};

// Runs on the server's thread.
using TestHttpHandler = std::function<TestHttpResponse(const TestHttpRequest &)>;

#endif

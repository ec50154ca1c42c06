/*
 * Builds the common kinds of response for route handlers. Partial content starts from the full 200
 * answer and is cut down only when the Range header parses and fits, so an unsupported range still
 * gets everything.
 */
#include "TestHttpResponse.h"

#include "TestHttpRequest.h"

namespace {

// Parses "bytes=N-" and "bytes=N-M"; false for anything else.
bool parseRange(const QByteArray &value, qint64 *first, qint64 *last)
{
    const QByteArray prefix("bytes=");
    if (!value.startsWith(prefix))
        return false;
    const QList<QByteArray> parts = value.mid(prefix.size()).trimmed().split('-');
    // "bytes=0-1,4-5" splits into three parts and is refused here; "bytes=-5" has two, but its
    // empty first part fails as a number.
    if (parts.size() != 2)
        return false;
    bool ok = false;
    *first = parts[0].toLongLong(&ok);
    if (!ok || *first < 0)
        return false;
    *last = -1;
    if (parts[1].isEmpty())
        return true;
    *last = parts[1].toLongLong(&ok);
    return ok && *last >= *first;
}

}

TestHttpResponse &TestHttpResponse::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append(qMakePair(name, value));
    return *this;
}

TestHttpResponse TestHttpResponse::ok(const QByteArray &body)
{
    TestHttpResponse r;
    r.body = body;
    return r;
}

TestHttpResponse TestHttpResponse::redirect(const QByteArray &location, int status)
{
    TestHttpResponse r;
    r.status = status;
    r.withHeader("Location", location);
    return r;
}

TestHttpResponse TestHttpResponse::content(const TestHttpRequest &request, const QByteArray &content)
{
    TestHttpResponse r = ok(content);
    r.withHeader("Accept-Ranges", "bytes");
    qint64 first = 0;
    qint64 last = 0;
    if (!parseRange(request.header("Range"), &first, &last))
        return r;
    const qint64 size = content.size();
    // The first offset must lie inside the content, so empty content gives 416 for every parsed
    // range.
    if (first >= size) {
        r.status = 416;
        r.body.clear();
        r.withHeader("Content-Range", "bytes */" + QByteArray::number(size));
        return r;
    }
    // An open end (-1) or one past the content becomes the last byte. For 10 bytes, "bytes=4-"
    // gives 4 to 9, which is 6 bytes and "bytes 4-9/10".
    if (last < 0 || last >= size)
        last = size - 1;
    r.status = 206;
    r.body = content.mid(int(first), int(last - first + 1));
    r.withHeader("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
                     + QByteArray::number(size));
    return r;
}

#ifndef TESTHTTPREQUEST_H
#define TESTHTTPREQUEST_H

#include <QByteArray>
#include <QList>
#include <QPair>

// One request as the test server received it.
struct TestHttpRequest
{
    QByteArray method;
    QByteArray target; // as sent, query included
    QByteArray path;   // the target without its query
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name (compared without case), or an empty value.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

#endif

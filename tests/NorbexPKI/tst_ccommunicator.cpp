/*
 * Sends requests through CCommunicator to a local test server and checks the return code, the
 * buffer handed back and what the server received. fetch() wraps one SenRecvEx call and reports it
 * as an Outcome; the tests that set their own headers call SenRecvEx directly. The plain HTTP
 * tests share one server, whose request log keeps growing, so they compare counts before and after
 * or look at the last request. The TLS test starts a server of its own for each row.
 */
#include "common/CCommunicator.h"

#include "TestHttpServer.h"
#include "TestTlsCa.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Result of one fetch(). The -1 defaults differ from anything a completed call should report, so a
// value that was not written can be recognised.
struct Outcome
{
    int result = -1;
    QByteArray body;
    int length = -1;
    bool bodyUntouched = true;
};

// Only the address matters: it marks an output pointer that the call has left alone. The value is
// not read.
const unsigned char kUntouched = 0;

// A null url is passed on as a null pointer, which selects the communicator's default address, and
// an empty ca as no CA data. The three header arguments are always null here. The timeout is in
// seconds.
Outcome fetch(CCommunicator &communicator, const QByteArray &url, bool post = false, const QByteArray &body = {},
              const QByteArray &ca = {}, int timeout = 10)
{
    Outcome outcome;
    // Starting from the marker rather than from null also reveals a call that fails but still
    // overwrites the pointer.
    unsigned char *received = const_cast<unsigned char *>(&kUntouched);
    outcome.result = communicator.SenRecvEx(
        url.isNull() ? nullptr : url.constData(), reinterpret_cast<const unsigned char *>(body.constData()),
        body.size(), ca.isEmpty() ? nullptr : reinterpret_cast<const unsigned char *>(ca.constData()), ca.size(),
        &received, &outcome.length, post, nullptr, nullptr, nullptr, timeout);
    outcome.bodyUntouched = received == &kUntouched;
    if (!outcome.bodyUntouched) {
        outcome.body = QByteArray(reinterpret_cast<const char *>(received), outcome.length);
        // The received buffer belongs to the caller and is released with delete[] once it has been
        // copied.
        delete[] received;
    }
    return outcome;
}

}

class TestCCommunicator : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void get_data();
    void get();
    void fileUrlIsRefused();
    void nullUrlUsesDefault();
    void postSendsBodyAndHeaders();
    void headersDoNotSurviveTheirRequest();
    void closedPortFailsQuickly();
    void timeoutEndsSlowAnswer();
    void oversizedBodyIsRefused();
    void tls_data();
    void tls();

private:
    QByteArray url(const QByteArray &path) const { return m_server.url(path).toUtf8(); }

    TestHttpServer m_server;
};

void TestCCommunicator::initTestCase()
{
    // Proxy settings from the environment could send the requests somewhere other than the local
    // server.
    for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    m_server.route("/doc", TestHttpResponse::ok("document"));
    m_server.route("/empty", TestHttpResponse::ok(QByteArray()));
    m_server.route("/moved", TestHttpResponse::redirect("/doc"));
    m_server.route("/to-file", TestHttpResponse::redirect("file:///etc/hostname"));
    m_server.route("/to-ldap", TestHttpResponse::redirect("ldap://127.0.0.1/"));
    m_server.route("/loop", TestHttpResponse::redirect("/loop"));
    m_server.route("/echo", [](const TestHttpRequest &r) { return TestHttpResponse::ok("got " + r.body); });
    TestHttpResponse slow = TestHttpResponse::ok("late");
    // Four seconds lies beyond the one-second limit used in timeoutEndsSlowAnswer() but within
    // fetch()'s default of ten.
    slow.delayMs = 4000;
    m_server.route("/slow", slow);
    // One byte more than 64 MiB, that is 67,108,865 bytes, to land just past the size limit.
    m_server.route("/huge", [](const TestHttpRequest &) {
        return TestHttpResponse::ok(QByteArray(64 * 1024 * 1024 + 1, 'x'));
    });
    QVERIFY(m_server.start());
}

void TestCCommunicator::get_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("body");
    // Number of requests that must reach the server, which tells a redirect that was followed from
    // one that was refused.
    QTest::addColumn<int>("requests");
    QTest::newRow("200") << QByteArray("/doc") << 1 << QByteArray("document") << 1;
    QTest::newRow("404") << QByteArray("/missing") << 0 << QByteArray() << 1;
    // One request for /moved and one for /doc.
    QTest::newRow("302 is followed") << QByteArray("/moved") << 1 << QByteArray("document") << 2;
    // The server sees just the first request, and the call as a whole fails instead of returning
    // the redirect's own answer.
    QTest::newRow("redirect to file://") << QByteArray("/to-file") << 0 << QByteArray() << 1;
    QTest::newRow("redirect to ldap://") << QByteArray("/to-ldap") << 0 << QByteArray() << 1;
    // The first request plus ten followed redirects make 11.
    QTest::newRow("redirect loop stops after 10") << QByteArray("/loop") << 0 << QByteArray() << 11;
}

void TestCCommunicator::get()
{
    QFETCH(QByteArray, path);
    QFETCH(int, result);
    QFETCH(QByteArray, body);
    QFETCH(int, requests);
    // The server is shared with the other tests, so only the increase counts.
    const int before = m_server.requestCount();
    CCommunicator communicator("");
    const Outcome outcome = fetch(communicator, url(path));
    QCOMPARE(outcome.result, result);
    QCOMPARE(outcome.body, body);
    // In these rows an empty body goes with a failure, and a failure must leave both the caller's
    // pointer and the length as they were.
    QCOMPARE(outcome.bodyUntouched, body.isEmpty());
    QCOMPARE(outcome.length, result ? body.size() : -1);
    QCOMPARE(m_server.requestCount() - before, requests);
}

void TestCCommunicator::fileUrlIsRefused()
{
    QTemporaryDir dir;
    QFile file(dir.filePath("secret"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file exists and can be read, so a failure comes from the URL's scheme and not from a
    // missing file.
    file.write("secret");
    file.close();
    CCommunicator communicator("");
    const Outcome outcome = fetch(communicator, QUrl::fromLocalFile(file.fileName()).toEncoded());
    QCOMPARE(outcome.result, 0);
    QVERIFY(outcome.bodyUntouched);
}

void TestCCommunicator::nullUrlUsesDefault()
{
    CCommunicator communicator(url("/doc").toStdString());
    // A default-constructed QByteArray is null, not merely empty, so fetch() passes a null pointer
    // and the address given to the constructor is used.
    const Outcome outcome = fetch(communicator, QByteArray());
    QCOMPARE(outcome.result, 1);
    QCOMPARE(outcome.body, QByteArray("document"));
}

void TestCCommunicator::postSendsBodyAndHeaders()
{
    CCommunicator communicator("");
    const QByteArray query("\x30\x03\x02\x01\x01", 5);
    unsigned char *received = nullptr;
    int length = 0;
    // Called directly because fetch() has no way to pass the content type, the accepted type and
    // the host name.
    QCOMPARE(communicator.SenRecvEx(url("/echo").constData(), reinterpret_cast<const unsigned char *>(query.constData()),
                                    query.size(), nullptr, 0, &received, &length, true,
                                    "application/timestamp-query", "application/timestamp-reply", "tsa.example", 10),
             1);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(received), length), "got " + query);
    delete[] received;
    const TestHttpRequest request = m_server.requests().constLast();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.body, query);
    QCOMPARE(request.header("Content-Type"), QByteArray("application/timestamp-query"));
    QCOMPARE(request.header("Accept"), QByteArray("application/timestamp-reply"));
    // The given host name replaces the one from the URL in the header only; the connection still
    // goes to the local server.
    QCOMPARE(request.header("Host"), QByteArray("tsa.example"));
    QCOMPARE(request.header("User-Agent"), QByteArray("curl"));
}

// Uses one communicator twice: a POST with its own headers, then a plain GET. Any setting that
// stuck to the object would show up in the second request.
void TestCCommunicator::headersDoNotSurviveTheirRequest()
{
    CCommunicator communicator("");
    unsigned char *received = nullptr;
    int length = 0;
    QCOMPARE(communicator.SenRecvEx(url("/echo").constData(), reinterpret_cast<const unsigned char *>("q"), 1,
                                    nullptr, 0, &received, &length, true, "text/plain", "text/plain",
                                    "other.example", 10),
             1);
    delete[] received;
    const Outcome second = fetch(communicator, url("/doc"));
    QCOMPARE(second.result, 1);
    const TestHttpRequest request = m_server.requests().constLast();
    QCOMPARE(request.method, QByteArray("GET"));
    QVERIFY(!request.hasHeader("Content-Type"));
    QCOMPARE(request.header("Accept"), QByteArray("*/*"));
    // Back to the address and port from the URL, with nothing left of other.example.
    QCOMPARE(request.header("Host"), QByteArray("127.0.0.1:") + QByteArray::number(m_server.port()));
}

void TestCCommunicator::closedPortFailsQuickly()
{
    // Listening on port 0 lets the system pick a free port. Once the probe is closed, nothing
    // should be listening there and a connection is refused.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    CCommunicator communicator("");
    QElapsedTimer clock;
    clock.start();
    // The 30-second limit is well above the 10 seconds checked below, so a call that waited for
    // its time-out would be caught.
    const Outcome outcome = fetch(communicator, "http://127.0.0.1:" + QByteArray::number(port) + "/x", false, {}, {}, 30);
    QCOMPARE(outcome.result, 0);
    QVERIFY2(clock.elapsed() < 10000, "a refused connection must not wait for the time-out");
}

void TestCCommunicator::timeoutEndsSlowAnswer()
{
    CCommunicator communicator("");
    // The server answers after four seconds and the limit is one, so "late" must not arrive as a
    // success.
    QCOMPARE(fetch(communicator, url("/slow"), false, {}, {}, 1).result, 0);
}

void TestCCommunicator::oversizedBodyIsRefused()
{
    CCommunicator communicator("");
    const Outcome outcome = fetch(communicator, url("/huge"));
    QCOMPARE(outcome.result, 0);
    // Data received before the limit was hit must not reach the caller either.
    QVERIFY(outcome.bodyUntouched);
}

void TestCCommunicator::tls_data()
{
    QTest::addColumn<bool>("giveCa");
    QTest::addColumn<bool>("rightCa");
    QTest::addColumn<int>("result");
    QTest::newRow("issuing CA given") << true << true << 1;
    QTest::newRow("other CA given") << true << false << 0;
    // rightCa has no effect in this row, as no CA is passed. The test issuer is unknown to the
    // system, so the connection must fail.
    QTest::newRow("system CAs only") << false << false << 0;
}

void TestCCommunicator::tls()
{
    QFETCH(bool, giveCa);
    QFETCH(bool, rightCa);
    QFETCH(int, result);
    TestTlsCa issuer("Test Root A");
    // A valid CA that did not issue the server's certificate, for the row that must be rejected.
    TestTlsCa stranger("Test Root B");
    QVERIFY(issuer.isValid() && stranger.isValid());
    const TestTlsCa::Identity identity = issuer.issueServer();
    TestHttpServer server;
    QVERIFY(server.setTls(identity.certificatePem, identity.keyPem));
    server.route("/doc", TestHttpResponse::ok("secure"));
    QVERIFY(server.start());

    // CA data must stay in memory: nothing may be written into the working directory.
    QTemporaryDir work;
    const QString oldCurrent = QDir::currentPath();
    // In an empty working directory any file created through a relative name shows up in
    // leftovers, hidden ones included.
    QVERIFY(QDir::setCurrent(work.path()));
    CCommunicator communicator("");
    const QByteArray ca = giveCa ? (rightCa ? issuer : stranger).certificatePem() : QByteArray();
    const Outcome outcome = fetch(communicator, server.url("/doc").toUtf8(), false, {}, ca);
    const QStringList leftovers = QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Restored ahead of the comparisons, because a failing QCOMPARE returns at once and would
    // leave the process in the temporary directory.
    QDir::setCurrent(oldCurrent);

    QCOMPARE(outcome.result, result);
    QCOMPARE(outcome.body, result ? QByteArray("secure") : QByteArray());
    QCOMPARE(leftovers, QStringList());
}

QTEST_GUILESS_MAIN(TestCCommunicator)
#include "tst_ccommunicator.moc"

/*
 * Runs the HTTP client against a local test server and checks how a post ends. A post is expected
 * to finish with one sigPostFinish carrying the body, preceded by sigError when the reply isn't a
 * plain 200 or no reply came at all. The tests share one server, so they look at its latest
 * request or compare counts taken before and after. The TLS test starts its own server, and the
 * static reply check is tested without any network.
 */
#include "rdhttpmanager.h"

#include "TestHttpServer.h"
#include "TestTlsCa.h"

#include <QLoggingCategory>
#include <QSslConfiguration>
#include <QtTest>

namespace {

// Lives on the test thread; keeps what the client reports.
class Recorder : public QObject
{
public:
    // Passing this as the context object ends both connections when the recorder is destroyed. In
    // the tests the recorder is declared after the client, so it goes first.
    explicit Recorder(RdHttpManager *client)
    {
        connect(client, &RdHttpManager::sigError, this, [this](int code) { errors.append(code); });
        connect(client, &RdHttpManager::sigPostFinish, this, [this](const QByteArray &body) {
            bodies.append(body);
            // Notes how many errors had arrived when the body came, which is how a test sees the
            // order of the two signals. For a 500 the value must be 1; it would be 0 if the finish
            // signal came first.
            errorsAtFinish.append(errors.size());
        });
    }

    QList<int> errors;
    QList<QByteArray> bodies;
    QList<int> errorsAtFinish;
};

// Global because a Qt message handler is a plain function and can't carry state of its own.
QStringList g_messages;

void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages.append(message);
}

}

class TestRdHttpManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void replies_data();
    void replies();
    void emptyAddressContactsNothing();
    void postsInFlightEndSeparately();
    void tls_data();
    void tls();
    void successReply_data();
    void successReply();
    void bodiesStayOutOfDebugOutput();

private:
    TestHttpServer m_server;
};

void TestRdHttpManager::initTestCase()
{
    // Proxy settings from the environment could send the requests elsewhere instead of straight to
    // the local server.
    qunsetenv("https_proxy");
    qunsetenv("http_proxy");
    // Answers with the posted body inside the JSON, so a test can tell which post a reply belongs
    // to: posting 1 gives {"code":0,"echo":1}.
    m_server.route("/receiveLog", [](const TestHttpRequest &r) {
        return TestHttpResponse::ok("{\"code\":0,\"echo\":" + r.body + '}');
    });
    QVERIFY(m_server.start());
}

void TestRdHttpManager::replies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QList<int>>("errors");
    QTest::newRow("200") << 200 << QByteArray("{\"code\":0}") << QList<int>();
    // Only 200 passes silently. Other statuses are reported with their own number, even 201 and
    // 204, which HTTP itself counts as success.
    QTest::newRow("201") << 201 << QByteArray("{\"code\":0}") << QList<int>{201};
    QTest::newRow("204") << 204 << QByteArray() << QList<int>{204};
    // The body is still delivered after an error status, so a caller can't take a non-empty body
    // as a sign of success.
    QTest::newRow("500") << 500 << QByteArray("<html>down</html>") << QList<int>{500};
}

void TestRdHttpManager::replies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QList<int>, errors);
    TestHttpResponse answer = TestHttpResponse::ok(body);
    answer.status = status;
    // Registered again for every row, so that the one path gives the current row's answer.
    m_server.route("/answer", answer);
    RdHttpManager client;
    Recorder recorder(&client);
    client.setUrl(m_server.url("/answer"));
    client.doPost("{\"type\":\"logReq\"}");
    // Keeps the event loop running until the reply is in. The checks after it need no further
    // waiting, because an error must already have been recorded by then.
    QTRY_COMPARE(recorder.bodies.size(), 1);
    QCOMPARE(recorder.bodies[0], body);
    QCOMPARE(recorder.errors, errors);
    QCOMPARE(recorder.errorsAtFinish[0], errors.size());
    const TestHttpRequest request = m_server.requests().constLast();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.body, QByteArray("{\"type\":\"logReq\"}"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json;charset=utf-8"));
}

// A client that was never given an address still ends the post: error 0, as there is no HTTP
// status, and then an empty body. Code that waits for sigPostFinish is therefore not left hanging.
void TestRdHttpManager::emptyAddressContactsNothing()
{
    const int requests = m_server.requestCount();
    RdHttpManager client;
    Recorder recorder(&client);
    client.doPost("{}");
    QTRY_COMPARE(recorder.bodies.size(), 1);
    QCOMPARE(recorder.bodies[0], QByteArray());
    QCOMPARE(recorder.errors, QList<int>{0});
    QCOMPARE(m_server.requestCount(), requests);
}

void TestRdHttpManager::postsInFlightEndSeparately()
{
    RdHttpManager client;
    Recorder recorder(&client);
    client.setUrl(m_server.url("/receiveLog"));
    client.doPost("1");
    // The address is changed while the first post is still under way. That post must keep the
    // address it started with, and the second gets 404 because /missing has no route.
    client.setUrl(m_server.url("/missing"));
    client.doPost("2");
    QTRY_COMPARE(recorder.bodies.size(), 2);
    QCOMPARE(recorder.errors, QList<int>{404});
    // Either reply may arrive first, so the echoed body is looked for anywhere in the list instead
    // of at a fixed index.
    QVERIFY(recorder.bodies.contains("{\"code\":0,\"echo\":1}"));
}

void TestRdHttpManager::tls_data()
{
    QTest::addColumn<bool>("trusted");
    // This row runs before the trusted one, since the trusted row changes the process-wide TLS
    // configuration and doesn't change it back.
    QTest::newRow("CA not trusted") << false;
    QTest::newRow("test CA trusted") << true;
}

void TestRdHttpManager::tls()
{
    QFETCH(bool, trusted);
    TestTlsCa ca(trusted ? "Trusted Test Root" : "Unknown Test Root");
    QVERIFY(ca.isValid());
    const TestTlsCa::Identity identity = ca.issueServer();
    TestHttpServer server;
    QVERIFY(server.setTls(identity.certificatePem, identity.keyPem));
    server.route("/receiveFeedback", TestHttpResponse::ok("{\"msg\":\"ok\"}"));
    QVERIFY(server.start());
    if (trusted) {
        // Only this test process trusts the test CA.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(QSslCertificate::fromData(ca.certificatePem()));
        // Has to happen before the post is sent, as the client is given no configuration of its
        // own here and depends on the default one.
        QSslConfiguration::setDefaultConfiguration(configuration);
    }

    RdHttpManager client;
    Recorder recorder(&client);
    client.setUrl(server.url("/receiveFeedback"));
    client.doPost("{\"desc\":\"hello\"}");
    QTRY_COMPARE(recorder.bodies.size(), 1);
    // The handshake fails before any HTTP is exchanged. That gives error 0 instead of a status, an
    // empty body, and a server that has counted no request.
    if (!trusted) {
        QCOMPARE(recorder.errors, QList<int>{0});
        QCOMPARE(recorder.bodies[0], QByteArray());
        QCOMPARE(server.requestCount(), 0);
        return;
    }
    QCOMPARE(recorder.errors, QList<int>());
    QCOMPARE(recorder.bodies[0], QByteArray("{\"msg\":\"ok\"}"));
    QVERIFY(RdHttpManager::isSuccessReply(recorder.bodies[0]));
    QCOMPARE(server.requests().value(0).body, QByteArray("{\"desc\":\"hello\"}"));
}

// The rows pin down the rule: the reply must be a JSON object, and it fails only if its code is a
// number other than 0. A missing code, or one that isn't a number such as "x", passes. An empty
// body, an array and HTML fail.
void TestRdHttpManager::successReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("success");
    QTest::newRow("code 0") << QByteArray("{\"code\":0,\"msg\":\"ok\"}") << true;
    QTest::newRow("no code") << QByteArray("{\"msg\":\"ok\"}") << true;
    QTest::newRow("code 1") << QByteArray("{\"code\":1,\"msg\":\"bad\"}") << false;
    QTest::newRow("code -5") << QByteArray("{\"code\":-5}") << false;
    QTest::newRow("code not a number") << QByteArray("{\"code\":\"x\"}") << true;
    QTest::newRow("empty body") << QByteArray() << false;
    QTest::newRow("array") << QByteArray("[0]") << false;
    QTest::newRow("html") << QByteArray("<html></html>") << false;
}

void TestRdHttpManager::successReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, success);
    QCOMPARE(RdHttpManager::isSuccessReply(reply), success);
}

void TestRdHttpManager::bodiesStayOutOfDebugOutput()
{
    const QByteArray body("{\"contact\":\"private-contact-13800000000\"}");
    RdHttpManager client;
    Recorder recorder(&client);
    client.setUrl(m_server.url("/receiveLog"));
    g_messages.clear();
    // From here until the old handler is put back, messages are collected and not printed.
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    client.doPost(body);
    // The first reply must be in before the category is switched on, otherwise that reply would be
    // logged too and spoil the count.
    QTRY_COMPARE(recorder.bodies.size(), 1);
    QLoggingCategory::setFilterRules("fennick.http.body.debug=true");
    client.doPost(body);
    QTRY_COMPARE(recorder.bodies.size(), 2);
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);

    const QStringList mentions = g_messages.filter("private-contact");
    QVERIFY2(!mentions.isEmpty(), "the body category is expected to log when switched on");
    // Switched on, the second post logs its body and its reply: two lines, none from the first.
    QCOMPARE(mentions.size(), 2);
}

// The client needs an event loop but no windows, so a core application is enough.
QTEST_GUILESS_MAIN(TestRdHttpManager)
#include "tst_rdhttpmanager.moc"

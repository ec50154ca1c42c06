/*
 * Follows a post from its trigger to its outcome, with a real client, a TLS test server and the
 * feedback dialog joined by the poster. Committing the form must send a feedback request and bring
 * the result back to the tips line, while the usage record is governed by a flag in the settings
 * file. The static functions that build the JSON bodies are also compared text for text. The
 * server runs for the whole class, whereas the settings file is recreated before every test, and a
 * test that needs other settings changes them before it creates the poster.
 */
#include "rdfeedbackdialog.h"
#include "rdhttpmanager.h"
#include "rdmonitorpost.h"
#include "rdservicesettings.h"

#include "TestHttpServer.h"
#include "TestTlsCa.h"
#include "TestWidgets.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {

// The shortest time the form must stay open after a successful send. Failed forms are watched for
// 100 ms longer than this to show that they don't close.
const int kCloseDelayMs = 800;

QLabel* tipsLabel(const RdFeedBackDialog& dialog)
{
    return lastDirectChild<QLabel>(dialog);
}

QPushButton* commitButton(const RdFeedBackDialog& dialog)
{
    return dialog.findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
}

// Builds the expected user part of a body by hand, with the keys in the alphabetical order in
// which QJsonObject writes them. The contact is inserted as it is, so callers must pass it already
// escaped for JSON. The device values come from the machine running the test, which lets the
// comparison hold on any computer.
QByteArray userInfo(const QByteArray& contact)
{
    return "{\"contact\":\"" + contact + "\",\"country\":\"CN\",\"deviceId\":\"" + RdMonitorPost::getMacID().toUtf8()
        + "\",\"deviceName\":\"" + QHostInfo::localHostName().toUtf8() + "\",\"platform\":\""
        + RdMonitorPost::platformName(QSysInfo::productVersion()).toUtf8() + "\"}";
}

const QByteArray kProductInfo("{\"product\":\"Fennick\",\"version\":\"1.0.1.5\"}");

// A null QVariant removes the key, which is how a test gets a setting that is missing and not just
// empty. The QSettings object writes its changes to the file when it is destroyed at the end of
// the function, so a later reader finds them there.
void writeSetting(const QString& key, const QVariant& value)
{
    QSettings settings(RdServiceSettings::file(), QSettings::IniFormat);
    if (value.isNull())
        settings.remove(key);
    else
        settings.setValue(key, value);
}

QStringList g_messages;

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_messages.append(message);
}

// Opens the file afresh, so it sees what was stored and not a value held by the test. A missing
// key reads as an empty string, which is what the row without a flag expects.
QString usageFlag()
{
    return QSettings(RdServiceSettings::file(), QSettings::IniFormat).value("Info/buserStat").toString();
}

}

class TestRdMonitorPost : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void platformName_data();
    void platformName();
    void usageBody();
    void feedbackBody_data();
    void feedbackBody();
    void bodiesStayOutOfDebugOutput();
    void feedbackReply_data();
    void feedbackReply();
    void untrustedServer();
    void noMonitorAddress();
    void usageRecord_data();
    void usageRecord();

private:
    // Sends the form as the user would and waits for the outcome on the tips line.
    void commitFeedback(RdFeedBackDialog& dialog, const QString& text);

    // Signs the certificate of m_server. Its root is added to the process's default TLS
    // configuration in initTestCase, so a server signed by another authority is still refused.
    TestTlsCa m_ca{"Monitor Test Root"};
    TestHttpServer m_server;
    QTemporaryDir m_dir;
};

// The certificate must be in place before the server starts, and the authority must be known to
// the process before the first client connects.
void TestRdMonitorPost::initTestCase()
{
    qunsetenv("https_proxy");
    qunsetenv("http_proxy");
    QVERIFY(m_ca.isValid());
    const TestTlsCa::Identity identity = m_ca.issueServer();
    QVERIFY(m_server.setTls(identity.certificatePem, identity.keyPem));
    QVERIFY(m_server.start());
    // Only this test process trusts the test CA.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromData(m_ca.certificatePem()));
    QSslConfiguration::setDefaultConfiguration(configuration);
}

// Deleting the file keeps a flag or address from an earlier row out of this one. setFile comes
// before writeSetting because writeSetting asks RdServiceSettings for the path.
void TestRdMonitorPost::init()
{
    QFile::remove(m_dir.filePath("setting.ini"));
    RdServiceSettings::setFile(m_dir.filePath("setting.ini"));
    writeSetting("Server/monitor", m_server.url(""));
}

void TestRdMonitorPost::cleanup()
{
    RdServiceSettings::setFile(QString());
}

void TestRdMonitorPost::platformName_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("platform");
    QTest::newRow("10") << "10" << "Windows 10";
    // The minor version is dropped, so 8.1 becomes Windows 8, and the service pack in the next row
    // goes the same way.
    QTest::newRow("8.1") << "8.1" << "Windows 8";
    QTest::newRow("7 sp 1, other case") << "7 sp 1" << "Windows 7";
    // A version that isn't recognised comes back unchanged, without a Windows prefix. That covers
    // other systems too, such as 12 on Debian.
    QTest::newRow("20") << "20" << "20";
    QTest::newRow("debian") << "12" << "12";
    QTest::newRow("empty") << "" << "";
}

void TestRdMonitorPost::platformName()
{
    QFETCH(QString, version);
    QFETCH(QString, platform);
    QCOMPARE(RdMonitorPost::platformName(version), platform);
}

void TestRdMonitorPost::usageBody()
{
    QByteArray body;
    // A fixed date and time makes the whole body predictable. The argument is optional, and
    // bodiesStayOutOfDebugOutput leaves it out.
    RdMonitorPost::SetuserStatParameter(body, QDateTime(QDate(2021, 3, 2), QTime(14, 5, 9)));
    QCOMPARE(body, "{\"bizType\":\"userStat\",\"desc\":\"\",\"level\":\"info\",\"productInfo\":" + kProductInfo
                 + ",\"time\":\"2021-03-02 14:05::09\",\"type\":\"logReq\",\"userInfo\":" + userInfo("") + "}");
}

void TestRdMonitorPost::feedbackBody_data()
{
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QString>("desc");
    QTest::addColumn<QByteArray>("contactJson");
    QTest::addColumn<QByteArray>("descJson");
    QTest::newRow("no contact") << "" << "打不开" << QByteArray("") << QByteArray("打不开");
    // The contact and the description each have a column with their escaped form: a quote gains a
    // backslash, and a line break becomes a backslash followed by n.
    QTest::newRow("quotes and lines") << "qq \"1\"" << "a\nb" << QByteArray("qq \\\"1\\\"") << QByteArray("a\\nb");
}

void TestRdMonitorPost::feedbackBody()
{
    QFETCH(QString, contact);
    QFETCH(QString, desc);
    QFETCH(QByteArray, contactJson);
    QFETCH(QByteArray, descJson);
    QByteArray body;
    // The contact goes first and the description second, both as plain text. The escaping expected
    // below is the function's own work.
    RdMonitorPost::SetUserSuggestParameter(contact, desc, "suggestion", body);
    QCOMPARE(body, "{\"desc\":\"" + descJson + "\",\"msgType\":\"suggestion\",\"productInfo\":" + kProductInfo
                 + ",\"type\":\"feedbackReq\",\"userInfo\":" + userInfo(contactJson) + "}");
}

void TestRdMonitorPost::bodiesStayOutOfDebugOutput()
{
    // Fetched before the list is cleared, so nothing logged during this call can end up among the
    // messages under test.
    const QString mac = RdMonitorPost::getMacID();
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    QByteArray body;
    RdMonitorPost::SetUserSuggestParameter("private-contact-13800000000", "text", "bug", body);
    RdMonitorPost::SetuserStatParameter(body);
    // Keeps a copy of what was logged with the category off. The list goes on growing once the
    // category is switched on.
    const QStringList quiet = g_messages;
    QLoggingCategory::setFilterRules("fennick.http.body.debug=true");
    RdMonitorPost::SetUserSuggestParameter("private-contact-13800000000", "text", "bug", body);
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);

    QVERIFY(quiet.filter("private-contact").isEmpty());
    QVERIFY(quiet.filter(QHostInfo::localHostName()).isEmpty());
    // An empty string is contained in every message, so filtering by an empty address would match
    // all of them and fail for no reason.
    if (!mac.isEmpty())
        QVERIFY(quiet.filter(mac).isEmpty());
    // The two calls with the category off added no mention, so the single one comes from the call
    // made after it was switched on.
    QCOMPARE(g_messages.filter("private-contact").size(), 1);
}

// A new dialog has an empty tips line, so the first text to appear there is the outcome of this
// post. The wait also keeps the event loop running, without which no reply could arrive.
void TestRdMonitorPost::commitFeedback(RdFeedBackDialog& dialog, const QString& text)
{
    dialog.show();
    dialog.findChild<QTextEdit*>()->setPlainText(text);
    QTest::mouseClick(commitButton(dialog), Qt::LeftButton);
    QTRY_VERIFY(!tipsLabel(dialog)->text().isEmpty());
}

void TestRdMonitorPost::feedbackReply_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("success");
    // Whether to watch a failed form for longer than the closing delay (once is enough).
    QTest::addColumn<bool>("watch");
    QTest::newRow("code 0") << 200 << QByteArray("{\"code\":0,\"msg\":\"ok\"}") << true << false;
    QTest::newRow("no code") << 200 << QByteArray("{\"msg\":\"received\"}") << true << false;
    // A message alone doesn't make a success: the non-zero code decides. This is the row that is
    // watched past the closing delay.
    QTest::newRow("code 1 with msg") << 200 << QByteArray("{\"code\":1,\"msg\":\"bad\"}") << false << true;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>ok</html>") << false << false;
    QTest::newRow("empty after an error") << 500 << QByteArray() << false << false;
}

void TestRdMonitorPost::feedbackReply()
{
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(bool, success);
    QFETCH(bool, watch);
    TestHttpResponse answer = TestHttpResponse::ok(reply);
    answer.status = status;
    m_server.route("/receiveFeedback", answer);
    RdHttpManager client;
    RdFeedBackDialog dialog;
    // Connects nothing until both ends exist, so it is declared last, and it is destroyed first,
    // while the client and the dialog are still there.
    RdMonitorPost poster(&client, &dialog);
    // The server keeps the requests of earlier tests, so the count before sending is also the
    // index of the request this test is about to cause.
    const int before = m_server.requestCount();
    QElapsedTimer clock;
    // Started before the click, so the measured time covers the sending as well as the closing
    // delay.
    clock.start();
    commitFeedback(dialog, "页面显示不全");

    const TestHttpRequest request = m_server.requests().value(before);
    QCOMPARE(request.path, QByteArray("/receiveFeedback"));
    // A new form starts with the bug type selected, hence the msgType. Only the start is compared,
    // as feedbackBody covers a whole body.
    QVERIFY(request.body.startsWith("{\"desc\":\"页面显示不全\",\"msgType\":\"bug\","));
    if (!success) {
        QCOMPARE(tipsLabel(dialog)->text(), QString("Network error, sending failed"));
        QCOMPARE(tipsLabel(dialog)->styleSheet(), QString("color:red;"));
        QVERIFY(commitButton(dialog)->isEnabled());
        if (watch)
            QTest::qWait(kCloseDelayMs + 100);
        QVERIFY(dialog.isVisible());
        // The text survives a failure, so the user can send it again without retyping it.
        QCOMPARE(dialog.getContent(), QString("页面显示不全"));
        return;
    }
    QCOMPARE(tipsLabel(dialog)->text(), QString("Sent successfully"));
    QCOMPARE(tipsLabel(dialog)->styleSheet(), QString("color:rgb(52, 153, 58);"));
    // The form has to be still open when the result appears, otherwise the user would never get to
    // read it. After the delay it closes by itself.
    QVERIFY(dialog.isVisible());
    QTRY_VERIFY(!dialog.isVisible());
    // A lower bound only: less than 800 ms would mean that the form closed too early.
    QVERIFY(clock.elapsed() >= kCloseDelayMs);
    // The form is already reset once it has closed, so opening it again starts with an empty
    // description and no old result.
    QCOMPARE(dialog.getContent(), QString());
    QCOMPARE(tipsLabel(dialog)->text(), QString());
}

void TestRdMonitorPost::untrustedServer()
{
    // A fresh authority that is never added to the TLS configuration, unlike m_ca.
    TestTlsCa unknown("Unknown Test Root");
    const TestTlsCa::Identity identity = unknown.issueServer();
    TestHttpServer server;
    QVERIFY(server.setTls(identity.certificatePem, identity.keyPem));
    server.route("/receiveFeedback", TestHttpResponse::ok("{\"code\":0}"));
    QVERIFY(server.start());
    // Replaces the address written by init, so that the feedback goes to this test's own server.
    writeSetting("Server/monitor", server.url(""));

    RdHttpManager client;
    QSignalSpy errors(&client, &RdHttpManager::sigError);
    RdFeedBackDialog dialog;
    RdMonitorPost poster(&client, &dialog);
    commitFeedback(dialog, "text");
    QCOMPARE(errors.count(), 1);
    // Error 0 stands for a post that ended without an HTTP status: the connection was refused
    // during the TLS handshake, so the server counted no request.
    QCOMPARE(errors.at(0).at(0).toInt(), 0);
    QCOMPARE(tipsLabel(dialog)->text(), QString("Network error, sending failed"));
    QVERIFY(commitButton(dialog)->isEnabled());
    QCOMPARE(server.requestCount(), 0);
}

// With the address missing altogether, the user gets the same message as for a network failure and
// can press the button again.
void TestRdMonitorPost::noMonitorAddress()
{
    writeSetting("Server/monitor", QVariant());
    const int before = m_server.requestCount();
    RdHttpManager client;
    RdFeedBackDialog dialog;
    RdMonitorPost poster(&client, &dialog);
    commitFeedback(dialog, "text");
    QCOMPARE(tipsLabel(dialog)->text(), QString("Network error, sending failed"));
    QVERIFY(commitButton(dialog)->isEnabled());
    QCOMPARE(m_server.requestCount(), before);
}

void TestRdMonitorPost::usageRecord_data()
{
    // Held as a QVariant so that the last row can pass a null one, which removes the key.
    QTest::addColumn<QVariant>("flag");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("posted");
    QTest::addColumn<QString>("flagAfter");
    QTest::newRow("success") << QVariant("0") << 200 << QByteArray("{\"code\":0}") << true << "1";
    QTest::newRow("no code") << QVariant("0") << 200 << QByteArray("{}") << true << "1";
    // After a refusal the flag stays 0, so a later call would post the record again. Only an
    // accepted reply turns it into 1.
    QTest::newRow("code 1") << QVariant("0") << 200 << QByteArray("{\"code\":1}") << true << "0";
    QTest::newRow("empty reply") << QVariant("0") << 502 << QByteArray() << true << "0";
    // The flag is compared as text: only exactly 0 sends the record. 00 and false aren't taken as
    // equal to it, and a missing flag sends nothing either.
    QTest::newRow("flag 00") << QVariant("00") << 200 << QByteArray("{\"code\":0}") << false << "00";
    QTest::newRow("flag false") << QVariant("false") << 200 << QByteArray("{\"code\":0}") << false << "false";
    QTest::newRow("flag 1") << QVariant("1") << 200 << QByteArray("{\"code\":0}") << false << "1";
    QTest::newRow("no flag") << QVariant() << 200 << QByteArray("{\"code\":0}") << false << "";
}

void TestRdMonitorPost::usageRecord()
{
    QFETCH(QVariant, flag);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(bool, posted);
    QFETCH(QString, flagAfter);
    writeSetting("Info/buserStat", flag);
    TestHttpResponse answer = TestHttpResponse::ok(reply);
    answer.status = status;
    m_server.route("/receiveLog", answer);
    RdHttpManager client;
    // The client signals the end of every post, so this spy shows both that a post finished and,
    // in the other rows, that none was made.
    QSignalSpy finished(&client, &RdHttpManager::sigPostFinish);
    RdFeedBackDialog dialog;
    RdMonitorPost poster(&client, &dialog);
    const int before = m_server.requestCount();
    poster.postUsageRecord();
    if (posted) {
        QTRY_COMPARE(finished.count(), 1);
        const TestHttpRequest request = m_server.requests().value(before);
        QCOMPARE(request.path, QByteArray("/receiveLog"));
        QVERIFY(request.body.startsWith("{\"bizType\":\"userStat\","));
    } else {
        // There is no signal to wait for when nothing is sent, so an unwanted post gets 100 ms to
        // show itself.
        QTest::qWait(100);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(m_server.requestCount(), before);
    }
    QCOMPARE(usageFlag(), flagAfter);
    // The feedback form has nothing to do with the usage record.
    QCOMPARE(tipsLabel(dialog)->text(), QString());
}

QTEST_MAIN(TestRdMonitorPost)
#include "tst_rdmonitorpost.moc"

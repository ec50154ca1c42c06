/*
 * Runs the downloader against a local HTTP server and checks its return codes, its signals and the
 * files it leaves behind. A download grows in a file ending in ".temp" and gets its final name
 * when it is complete; a stopped one keeps that file for a later resume. Signals are gathered by a
 * Recorder, so most tests start a download and then poll the recorder's lists. The server and the
 * home folder last for the whole run, while each test or data row gets a fresh target folder.
 */
#include "tlhttpdownload.h"

#include "TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One sigFinished report. A percent of 1.0 or more comes with the final file, less than that with
// the partial file after a stop, and -1.0 with an empty file name after a failure.
struct Finish
{
    QString url;
    double percent;
    QString file;
};

// Lives on the test thread, so the downloader's signals arrive queued.
class Recorder : public QObject
{
public:
    // Passing this as the context makes the lambdas run on the recorder's thread. The lists are
    // therefore used by one thread only and need no lock. It also means that the event loop must
    // run before queued signals are seen.
    explicit Recorder(TLHttpDownLoad *downloader)
    {
        connect(downloader, &TLHttpDownLoad::sigFinished, this,
                [this](const QString &url, double percent, const QString &file) {
                    finished.append({url, percent, file});
                });
        connect(downloader, &TLHttpDownLoad::sigError, this,
                [this](const QString &url, int type) { errors.append(qMakePair(url, type)); });
        connect(downloader, &TLHttpDownLoad::sigDownloadProgress, this, [this]() { ++progress; });
        connect(downloader, &TLHttpDownLoad::sigUrlSize, this,
                [this](const QString &, qint64 size) { sizes.append(size); });
    }

    QList<Finish> finished;
    QList<QPair<QString, int>> errors;
    int progress = 0;
    QList<qint64> sizes;
};

// The marker text tells a missing file from an empty one when contents are compared.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), qint64(data.size()));
}

}

class TestTLHttpDownLoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void resume_data();
    void resume();
    void completeFileIsReportedAtOnce();
    void existingFileGetsUniqueName();
    void answers_data();
    void answers();
    void runningUrlIsRefused();
    void refused_data();
    void refused();
    void contentDisposition_data();
    void contentDisposition();
    void defaultFolder();
    void urlSize();
    void destructionDuringDownload();

private:
    QString url(const QByteArray &path) const { return m_server.url(path); }
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Hidden files are listed too, so a leftover under a dotted name would not go unnoticed.
    QStringList files() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_home;
    TestHttpServer m_server;
    QByteArray m_content;
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestTLHttpDownLoad::initTestCase()
{
    qunsetenv("http_proxy");
    // The downloader makes its default folder under the home folder: keep that out of the real one.
    QVERIFY(m_home.isValid());
    qputenv("HOME", QFile::encodeName(m_home.path()));
    // 3000 bytes that run through the alphabet, so a part written at the wrong place shows up.
    // Byte 1000, where the resume test continues, is "m", since 1000 % 26 is 12.
    for (int i = 0; i < 3000; ++i)
        m_content += char('a' + i % 26);
    const QByteArray content = m_content;
    m_server.route("/setup.exe", [content](const TestHttpRequest &r) { return TestHttpResponse::content(r, content); });
    // This answer is fixed and does not look at the request, so it sends the whole content even
    // when a range was asked for.
    m_server.route("/whole.exe", TestHttpResponse::ok(content));
    m_server.route("/moved.exe", TestHttpResponse::redirect("/setup.exe"));
    m_server.route("/loop.exe", TestHttpResponse::redirect("/loop.exe"));
    TestHttpResponse failure = TestHttpResponse::ok("oops");
    failure.status = 500;
    m_server.route("/error.exe", failure);
    // 200 pieces of 1024 bytes at 100 ms each take about 20 seconds, long enough for a test to act
    // while the download is running.
    TestHttpResponse slow = TestHttpResponse::ok(QByteArray(200 * 1024, 's'));
    slow.chunkSize = 1024;
    slow.chunkDelayMs = 100;
    m_server.route("/slow.bin", slow);
    QVERIFY(m_server.start());
}

void TestTLHttpDownLoad::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

// Each row starts with 1000 bytes in the partial file. The "z" bytes in the second row would be
// visible if they survived. In the third row the server sends all 3000 bytes, which must replace
// the partial file: appending would give 4000. An empty range means that no Range header is
// expected.
void TestTLHttpDownLoad::resume_data()
{
    QTest::addColumn<QByteArray>("route");
    QTest::addColumn<bool>("resume");
    QTest::addColumn<QByteArray>("partial");
    QTest::addColumn<QByteArray>("range");
    const QByteArray part = m_content.left(1000);
    QTest::newRow("continues") << QByteArray("/setup.exe") << true << part << QByteArray("bytes=1000-");
    QTest::newRow("no resume deletes the partial file")
        << QByteArray("/setup.exe") << false << QByteArray(1000, 'z') << QByteArray();
    QTest::newRow("server ignores the range") << QByteArray("/whole.exe") << true << part << QByteArray("bytes=1000-");
}

void TestTLHttpDownLoad::resume()
{
    QFETCH(QByteArray, route);
    QFETCH(bool, resume);
    QFETCH(QByteArray, partial);
    QFETCH(QByteArray, range);
    writeFile(path("setup.exe.temp"), partial);
    TLHttpDownLoad downloader;
    Recorder recorder(&downloader);
    // The tests see 6 whenever a download has been started; its result follows by signal.
    QCOMPARE(downloader.downLoad(url(route), "setup.exe", m_dir->path(), resume), 6);
    QTRY_COMPARE(recorder.finished.size(), 1);
    QCOMPARE(recorder.finished[0].url, url(route));
    QCOMPARE(recorder.finished[0].file, path("setup.exe"));
    QVERIFY(recorder.finished[0].percent >= 1.0);
    QCOMPARE(readFile(path("setup.exe")), m_content);
    // The partial file must be gone once the final one is in place.
    QCOMPARE(files(), QStringList{"setup.exe"});
    QCOMPARE(m_server.requests().constLast().header("Range"), range);
}

void TestTLHttpDownLoad::completeFileIsReportedAtOnce()
{
    writeFile(path("setup.exe"), "done");
    const int requests = m_server.requestCount();
    TLHttpDownLoad downloader;
    Recorder recorder(&downloader);
    QCOMPARE(downloader.downLoad(url("/setup.exe"), "setup.exe", m_dir->path(), true), 5);
    // Checked without waiting: with resume on and the final file present, the signal arrives
    // before downLoad() returns, and the server is not contacted. The file's content is not
    // compared with the server's, so "done" stays.
    QCOMPARE(recorder.finished.size(), 1);
    QCOMPARE(recorder.finished[0].percent, 1.0);
    QCOMPARE(recorder.finished[0].file, path("setup.exe"));
    QCOMPARE(m_server.requestCount(), requests);
    QCOMPARE(readFile(path("setup.exe")), QByteArray("done"));
}

void TestTLHttpDownLoad::existingFileGetsUniqueName()
{
    writeFile(path("setup.exe"), "old");
    TLHttpDownLoad downloader;
    Recorder recorder(&downloader);
    // Without a name the one in the address is used. As resume is off, the existing file is
    // neither reported nor overwritten, and the new one gets a digit before its extension.
    QCOMPARE(downloader.downLoad(url("/setup.exe"), QString(), m_dir->path(), false), 6);
    QTRY_COMPARE(recorder.finished.size(), 1);
    QVERIFY2(QRegularExpression("/setup\\d\\.exe$").match(recorder.finished[0].file).hasMatch(),
             qPrintable(recorder.finished[0].file));
    QCOMPARE(readFile(recorder.finished[0].file), m_content);
    QCOMPARE(readFile(path("setup.exe")), QByteArray("old"));
}

// An error of 0 stands for a download that succeeds. The redirect loop ends with the code of the
// redirect itself, 302.
void TestTLHttpDownLoad::answers_data()
{
    QTest::addColumn<QByteArray>("route");
    QTest::addColumn<int>("error");
    QTest::newRow("404") << QByteArray("/nothing.exe") << 404;
    QTest::newRow("500") << QByteArray("/error.exe") << 500;
    QTest::newRow("redirect loop") << QByteArray("/loop.exe") << 302;
    QTest::newRow("302 is followed") << QByteArray("/moved.exe") << 0;
}

void TestTLHttpDownLoad::answers()
{
    QFETCH(QByteArray, route);
    QFETCH(int, error);
    TLHttpDownLoad downloader;
    Recorder recorder(&downloader);
    QCOMPARE(downloader.downLoad(url(route), QString(), m_dir->path(), false), 6);
    QTRY_COMPARE(recorder.finished.size(), 1);
    if (!error) {
        QCOMPARE(recorder.errors.size(), 0);
        QCOMPARE(readFile(recorder.finished[0].file), m_content);
        return;
    }
    QCOMPARE(recorder.finished[0].percent, -1.0);
    QCOMPARE(recorder.finished[0].file, QString());
    // A failure sends two signals, and the error may arrive after the finish, so it is polled for
    // separately.
    QTRY_COMPARE(recorder.errors.size(), 1);
    QCOMPARE(recorder.errors[0], qMakePair(url(route), error));
    // A failed download leaves nothing behind, not even a partial file.
    QCOMPARE(files(), QStringList());
}

void TestTLHttpDownLoad::runningUrlIsRefused()
{
    TLHttpDownLoad downloader;
    Recorder recorder(&downloader);
    QCOMPARE(downloader.downLoad(url("/slow.bin"), QString(), m_dir->path(), false), 6);
    // The first download of this address is still running, so the second call is turned down with
    // 4 and does not disturb it.
    QCOMPARE(downloader.downLoad(url("/slow.bin"), QString(), m_dir->path(), false), 4);
    // Once progress has been reported, data has arrived, and the stop below hits a download in
    // full flow.
    QTRY_VERIFY(recorder.progress > 0);
    QVERIFY(downloader.isDownLoading(url("/slow.bin")));
    QCOMPARE(downloader.downLoadingTempFile(url("/slow.bin")), path("slow.bin.temp"));
    downloader.stopDownLoad(url("/slow.bin"));
    QTRY_COMPARE(recorder.finished.size(), 1);
    QVERIFY(recorder.finished[0].percent < 1.0);
    // After a stop the report names the partial file, which stays on disk.
    QCOMPARE(recorder.finished[0].file, path("slow.bin.temp"));
    QVERIFY(QFile::exists(path("slow.bin.temp")));
    QVERIFY(!downloader.isDownLoading(url("/slow.bin")));
}

// The column sizeQuery tells whether getUrlSize() accepts the same address. It needs neither a
// file name nor a folder, so the last two rows are refused as downloads but allowed as size
// queries.
void TestTLHttpDownLoad::refused_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("sizeQuery");
    QTest::newRow("empty address") << QString() << true << 3 << false;
    QTest::newRow("local file") << QString("file:///etc/hostname") << true << 3 << false;
    QTest::newRow("other scheme") << QString("ftp://127.0.0.1/x.bin") << true << 3 << false;
    QTest::newRow("no file name") << url("/") << true << 3 << true;
    QTest::newRow("missing folder") << url("/setup.exe") << false << 1 << true;
}

void TestTLHttpDownLoad::refused()
{
    QFETCH(QString, address);
    QFETCH(bool, folder);
    QFETCH(int, code);
    QFETCH(bool, sizeQuery);
    const int requests = m_server.requestCount();
    TLHttpDownLoad downloader;
    Recorder recorder(&downloader);
    const QString target = folder ? m_dir->path() : m_dir->filePath("absent");
    QCOMPARE(downloader.downLoad(address, QString(), target, false), code);
    QCOMPARE(downloader.getUrlSize(address), sizeQuery);
    // Gives a queued signal time to arrive, so that the empty list means something.
    QTest::qWait(50);
    QCOMPARE(recorder.finished.size(), 0);
    QCOMPARE(files(), QStringList());
    // An accepted size query does reach the server, so the count is compared only when both calls
    // were refused.
    if (!sizeQuery)
        QCOMPARE(m_server.requestCount(), requests);
}

// Only the last part of the name sent by the server is kept, with both kinds of slash taken as
// separators: "../../x" becomes "x". If nothing usable remains, as with ".." or an empty name, the
// last part of the address is used, "named".
void TestTLHttpDownLoad::contentDisposition_data()
{
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QString>("name");
    QTest::newRow("climbs out") << QByteArray("attachment; filename=\"../../x\"") << "x";
    QTest::newRow("backslashes") << QByteArray("attachment; filename=..\\..\\y.txt") << "y.txt";
    QTest::newRow("only dots") << QByteArray("attachment; filename=\"..\"") << "named";
    QTest::newRow("empty") << QByteArray("attachment; filename=\"\"") << "named";
    QTest::newRow("plain") << QByteArray("attachment; filename=\"report.pdf\"") << "report.pdf";
}

void TestTLHttpDownLoad::contentDisposition()
{
    QFETCH(QByteArray, disposition);
    QFETCH(QString, name);
    m_server.route("/named", TestHttpResponse::ok(m_content).withHeader("Content-Disposition", disposition));
    // Two levels deep on purpose: from a/b a name such as "../../x" would land in m_dir, where the
    // listings at the end would find it.
    const QString folder = path("a/b");
    QVERIFY(QDir().mkpath(folder));
    // Adopted replies must live on the downloader's thread: run it on this one.
    TLHttpDownLoad downloader(QThread::currentThread());
    Recorder recorder(&downloader);
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url("/named"))));
    // The name is read when the reply is taken over: its headers must be there by then.
    QSignalSpy headers(reply, &QNetworkReply::metaDataChanged);
    QVERIFY(headers.wait());
    QCOMPARE(downloader.downLoad(reply, folder), 6);
    QTRY_COMPARE(recorder.finished.size(), 1);
    QCOMPARE(recorder.finished[0].file, folder + '/' + name);
    QCOMPARE(readFile(folder + '/' + name), m_content);
    // The three listings together show that the one expected file was made and nothing was left in
    // the folders above.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{name});
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"a"});
    QCOMPARE(QDir(path("a")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"b"});
}

void TestTLHttpDownLoad::defaultFolder()
{
    TLHttpDownLoad downloader;
    Recorder recorder(&downloader);
    // The constructor alone makes the default folder under HOME, which is why HOME is set before
    // any downloader exists.
    QVERIFY(QDir(m_home.filePath("downloadtemp")).exists());
    // A refused folder leaves the earlier one in force, as the next download shows: with an empty
    // folder argument it still lands in downloadtemp.
    QVERIFY(!downloader.setTempDir(QString()));
    QCOMPARE(downloader.downLoad(url("/setup.exe"), QString(), QString(), false), 6);
    QTRY_COMPARE(recorder.finished.size(), 1);
    QCOMPARE(recorder.finished[0].file, m_home.filePath("downloadtemp/setup.exe"));
    // Neither level of this path exists yet, so it has to be made on the way before the second
    // download can succeed.
    QVERIFY(downloader.setTempDir(path("other/place")));
    QCOMPARE(downloader.downLoad(url("/setup.exe"), QString(), QString(), false), 6);
    QTRY_COMPARE(recorder.finished.size(), 2);
    QCOMPARE(recorder.finished[1].file, path("other/place/setup.exe"));
}

void TestTLHttpDownLoad::urlSize()
{
    TLHttpDownLoad downloader;
    Recorder recorder(&downloader);
    QVERIFY(downloader.getUrlSize(url("/setup.exe")));
    // The size arrives by signal, 3000 for this route.
    QTRY_COMPARE(recorder.sizes, QList<qint64>{m_content.size()});
}

void TestTLHttpDownLoad::destructionDuringDownload()
{
    auto *downloader = new TLHttpDownLoad;
    Recorder recorder(downloader);
    QCOMPARE(downloader->downLoad(url("/slow.bin"), QString(), m_dir->path(), true), 6);
    // Waits until data is flowing, so that the deletion interrupts a real transfer and there is a
    // partial file to keep.
    QTRY_VERIFY(recorder.progress > 0);
    // The files are checked right after this, so the destructor has to end the download before it
    // returns.
    delete downloader;
    // The partial file stays for a later resume.
    QVERIFY(QFile::exists(path("slow.bin.temp")));
    QVERIFY(!QFile::exists(path("slow.bin")));
}

// Runs with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestTLHttpDownLoad)
#include "tst_tlhttpdownload.moc"

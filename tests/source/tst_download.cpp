/*
 * Runs the download and cache path functions against a local HTTP server, and checks the returned
 * paths, the files left on disk and the number of requests the server saw. Small helpers turn C
 * buffers and return codes into Qt values, with a null string standing for a refusal. Time limits,
 * the online budget and the memory of failed addresses outlive a single call, so tests put limits
 * back and use addresses of their own. Comparing the temp folder before and after a call shows
 * whether a file was left behind.
 */
#include "helpers/download.h"

#include "TestHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

namespace {

// cleanup() sets these three values after each test, and the rows of the size test are built from
// the last: 10 * 1024 * 1024 is 10485760 bytes.
const long kDefaultConnectMs = 10000;
const long kDefaultTotalMs = 30000;
const long kDefaultMaxBytes = 10L * 1024 * 1024;

// Sets an environment variable for one test, then puts the old value back.
class EnvGuard
{
public:
    // The old value is read in the initialisers, before the body changes the variable. m_had tells
    // a variable that was unset from one that was set but empty.
    EnvGuard(const char *name, const QByteArray &value)
        : m_name(name), m_saved(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        // A null array removes the variable for the test instead of setting it to nothing.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Guards for the same variable may be nested. They are destroyed in reverse order, so the
    // inner one puts back the outer one's value and the outer one the original.
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char *m_name;
    QByteArray m_saved;
    bool m_had;
};

// A null program folder is passed on as a null pointer, an empty one as an empty string. The
// encoded name sits in a variable so that its pointer holds during the call.
QString configPath(const QString &programFolder, const char *sub)
{
    char buf[FNK_PATH_SIZE];
    const QByteArray folder = QFile::encodeName(programFolder);
    const char *path = fnk_config_path_in(buf, sizeof(buf), programFolder.isNull() ? nullptr : folder.constData(), sub);
    return path ? QFile::decodeName(path) : QString();
}

// The size passed on may be smaller than the real buffer, to try out the limit, but must not
// exceed FNK_PATH_SIZE, the room there is. Null and empty keys stay distinct.
QString cacheFile(const char *folder, const QByteArray &key, size_t size = FNK_PATH_SIZE)
{
    char buf[FNK_PATH_SIZE];
    return fnk_cache_file_path(folder, key.isNull() ? nullptr : key.constData(), buf, size) ? QString(buf) : QString();
}

// 1 and the file's content, or 0 and nothing.
QPair<int, QByteArray> fetch(const QString &url)
{
    char path[FNK_PATH_SIZE];
    const int ok = download_to_file(url.toUtf8().constData(), path, sizeof(path));
    if (!ok)
        return {ok, QByteArray()};
    QFile file(QString::fromUtf8(path));
    file.open(QIODevice::ReadOnly);
    const QByteArray content = file.readAll();
    // Removed at once, so that callers can expect the same temp folder listing before and after a
    // successful fetch.
    file.remove();
    return {ok, content};
}

// QDir sorts the names, so two listings can be compared directly.
QStringList tempFiles()
{
    return QDir(QString::fromUtf8(get_temp_path())).entryList(QDir::Files);
}

}

class TestDownload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void configInProgramFolder();
    void configFallsBackToUserCache();
    void configWithoutAnyFolder();
    void configRefusesOtherSubfolders_data();
    void configRefusesOtherSubfolders();
    void cacheFoldersOfTheProgram();
    void cacheFileNames_data();
    void cacheFileNames();
    void downloadsIntoTemp();
    void downloadHandsOutTheBody();
    void refusesOtherSchemes_data();
    void refusesOtherSchemes();
    void doesNotFollowRedirects();
    void sizeCap_data();
    void sizeCap();
    void slowServerTimesOutAndIsNotAskedAgain();
    void budgetCutsTheTransferAndMarksNothing();

private:
    QTemporaryDir m_dir;
    // One server serves the whole run. A route stays until it is set again, which the slow server
    // tests use to change an answer.
    TestHttpServer m_server;
};

void TestDownload::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_server.route("/ca.crt", TestHttpResponse::ok("issuer certificate"));
    m_server.route("/moved", TestHttpResponse::redirect("/ca.crt"));
    QVERIFY(m_server.start());
    // Checked early because tempFiles() depends on it: without a path it would list the current
    // folder.
    QVERIFY(get_temp_path());
}

// Runs after failed tests too, so a limit of 300 ms does not carry over into the next one.
void TestDownload::cleanup()
{
    fnk_download_set_limits(kDefaultConnectMs, kDefaultTotalMs, kDefaultMaxBytes);
}

void TestDownload::configInProgramFolder()
{
    const QString program = m_dir.filePath("program");
    QVERIFY(QDir().mkpath(program));
    // The result ends in a slash, so a file name can be appended directly.
    QCOMPARE(configPath(program, "/AIA"), program + "/Config/AIA/");
    QVERIFY(QFileInfo(program + "/Config/AIA").isDir());
    // A second call finds the folders made.
    QCOMPARE(configPath(program, "/AIA"), program + "/Config/AIA/");
}

void TestDownload::configFallsBackToUserCache()
{
    // A plain file in place of the program folder: no folder can be made below it, not even by a
    // user whom permission bits would not stop.
    QFile blocker(m_dir.filePath("not-a-folder"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString cache = m_dir.filePath("xdg-cache");
    EnvGuard xdg("XDG_CACHE_HOME", QFile::encodeName(cache));

    QCOMPARE(configPath(blocker.fileName(), "/Crls"), cache + "/fennick/Config/Crls/");
    // In Qt's permission values 0x0070 stands for the group and 0x0007 for others. Their part must
    // be empty on all three levels, not just on the last folder.
    for (const QString &folder : {cache + "/fennick", cache + "/fennick/Config", cache + "/fennick/Config/Crls"})
        QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());

    // Without XDG_CACHE_HOME the user's ~/.cache is used; a program folder too long is no folder.
    EnvGuard noXdg("XDG_CACHE_HOME", QByteArray());
    EnvGuard home("HOME", QFile::encodeName(m_dir.filePath("home")));
    QVERIFY(QDir().mkpath(m_dir.filePath("home")));
    QCOMPARE(configPath(QString(5000, 'p'), "/Ocsps"), m_dir.filePath("home") + "/.cache/fennick/Config/Ocsps/");
}

void TestDownload::configWithoutAnyFolder()
{
    QFile blocker(m_dir.filePath("plain-file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    {
        // Neither place works here, as both lie at or below a plain file. The block ends the guard
        // before the variable is changed again.
        EnvGuard xdg("XDG_CACHE_HOME", QFile::encodeName(blocker.fileName() + "/cache"));
        QCOMPARE(configPath(blocker.fileName(), "/AIA"), QString());
    }
    // With neither variable set and no program folder given, there is no place left to try.
    EnvGuard noXdg("XDG_CACHE_HOME", QByteArray());
    EnvGuard noHome("HOME", QByteArray());
    QCOMPARE(configPath(QString(), "/AIA"), QString());
}

void TestDownload::configRefusesOtherSubfolders_data()
{
    QTest::addColumn<QByteArray>("sub");
    QTest::newRow("no slash") << QByteArray("AIA");
    QTest::newRow("parent") << QByteArray("/..");
    QTest::newRow("itself") << QByteArray("/.");
    // Followed literally, this would climb out of the program folder.
    QTest::newRow("two levels") << QByteArray("/AIA/../../x");
    QTest::newRow("slash only") << QByteArray("/");
}

void TestDownload::configRefusesOtherSubfolders()
{
    QFETCH(QByteArray, sub);
    // The temporary folder itself is usable, so a refusal can only come from the subfolder's name.
    QCOMPARE(configPath(m_dir.path(), sub.constData()), QString());
}

void TestDownload::cacheFoldersOfTheProgram()
{
    // The folders are made beside the test program, so its own folder must be writable.
    const QString program = QCoreApplication::applicationDirPath();
    // The four pointers are collected before any is read, so a buffer shared between the functions
    // would show up as a wrong path below.
    const QList<QPair<const char *, QString>> folders = {
        {get_aias_path(), "/Config/AIA/"},
        {get_crls_path(), "/Config/Crls/"},
        {get_ocsps_path(), "/Config/Ocsps/"},
        {get_temp_path(), "/Config/Temp/"},
    };
    for (const auto &folder : folders) {
        QVERIFY(folder.first);
        QCOMPARE(QString::fromUtf8(folder.first), program + folder.second);
        QVERIFY(QFileInfo(folder.first).isDir());
    }
    // QCOMPARE compares two C strings by their text, so this checks that asking again gives the
    // same path, not the same pointer.
    QCOMPARE(get_aias_path(), folders.first().first);
}

void TestDownload::cacheFileNames_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("path");

    const QByteArray folder = "/cache/AIA/";
    // 15 characters and 300 more make 315, longer than the 255 many file systems allow for one
    // name.
    const QByteArray longUrl = "http://ca.test/" + QByteArray(300, 'a');
    const QString hashed = "/cache/AIA/sha256-" + QString(QCryptographicHash::hash(longUrl, QCryptographicHash::Sha256).toHex());
    // Slash, colon and question mark each become an underscore, so "://" turns into three; dot and
    // equals sign stay.
    QTest::newRow("url") << folder << QByteArray("http://ca.test:80/ca?x=1") << FNK_PATH_SIZE
                         << "/cache/AIA/http___ca.test_80_ca_x=1";
    QTest::newRow("url and serial") << folder << QByteArray("http://ocsp.test/01:A2") << FNK_PATH_SIZE
                                    << "/cache/AIA/http___ocsp.test_01_A2";
    QTest::newRow("long url") << folder << longUrl << FNK_PATH_SIZE << hashed;
    const QByteArray midUrl = "http://ca.test/" + QByteArray(100, 'b');
    // The readable path would take 11 + 115 characters, too many for 100 bytes. The hashed one
    // takes 11 + 7 + 64 = 82 and its end mark, which fits.
    QTest::newRow("path too long for the name")
        << folder << midUrl << 100
        << "/cache/AIA/sha256-" + QString(QCryptographicHash::hash(midUrl, QCryptographicHash::Sha256).toHex());
    // The hashed path needs 83 bytes with its end mark, so 80 are too few and the answer is a
    // refusal, not a cut name.
    QTest::newRow("too long even hashed") << folder << longUrl << 80 << QString();
    // This key and the next would name the folder itself and its parent, and replacing characters
    // would not change them.
    QTest::newRow("dot") << folder << QByteArray(".") << FNK_PATH_SIZE << QString();
    QTest::newRow("dot dot") << folder << QByteArray("..") << FNK_PATH_SIZE << QString();
    // Once the slash is replaced, the leading dots are part of an ordinary file name.
    QTest::newRow("dots and slash") << folder << QByteArray("../x") << FNK_PATH_SIZE << "/cache/AIA/.._x";
    QTest::newRow("empty key") << folder << QByteArray("") << FNK_PATH_SIZE << QString();
    QTest::newRow("no key") << folder << QByteArray() << FNK_PATH_SIZE << QString();
    QTest::newRow("no folder") << QByteArray() << QByteArray("http://ca.test/") << FNK_PATH_SIZE << QString();
}

void TestDownload::cacheFileNames()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, key);
    QFETCH(int, size);
    QFETCH(QString, path);
    QCOMPARE(cacheFile(folder.isNull() ? nullptr : folder.constData(), key, size_t(size)), path);
}

void TestDownload::downloadsIntoTemp()
{
    char path[FNK_PATH_SIZE];
    QCOMPARE(download_to_file(m_server.url("/ca.crt").toUtf8().constData(), path, sizeof(path)), 1);
    const QFileInfo info(QString::fromUtf8(path));
    QCOMPARE(info.absolutePath() + "/", QString::fromUtf8(get_temp_path()));
    QVERIFY(info.fileName().startsWith("temp-"));
    // "temp-" has five characters, which leaves six that vary from file to file.
    QCOMPARE(info.fileName().size(), 11);
    QFile file(info.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("issuer certificate"));
    QVERIFY(file.remove());

    // The output must hold the path: a buffer too small is refused before anything is made.
    const QStringList before = tempFiles();
    // Eight bytes cannot hold even the file name of eleven characters.
    char small[8];
    QCOMPARE(download_to_file(m_server.url("/ca.crt").toUtf8().constData(), small, sizeof(small)), 0);
    QCOMPARE(tempFiles(), before);
}

void TestDownload::downloadHandsOutTheBody()
{
    const QStringList before = tempFiles();
    unsigned char *body = nullptr;
    int length = 0;
    // Success is 0 here, while download_to_file returns 1 for it.
    QCOMPARE(download(m_server.url("/ca.crt").toUtf8().constData(), &body, &length), 0);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(body), length), QByteArray("issuer certificate"));
    // The body belongs to the caller and is released with free(), not delete.
    free(body);
    QCOMPARE(tempFiles(), before);
}

void TestDownload::refusesOtherSchemes_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("file") << "file:///etc/hostname";
    QTest::newRow("FILE") << "FILE:///etc/hostname";
    QTest::newRow("ftp") << "ftp://127.0.0.1/ca.crt";
    QTest::newRow("no scheme") << "/etc/hostname";
    QTest::newRow("empty") << "";
}

void TestDownload::refusesOtherSchemes()
{
    QFETCH(QString, url);
    const QStringList before = tempFiles();
    // An address that is turned down gives 0 and must leave no file behind.
    QCOMPARE(fetch(url).first, 0);
    QCOMPARE(tempFiles(), before);
}

void TestDownload::doesNotFollowRedirects()
{
    // Counted as a difference, since earlier tests have already asked the server. Following the
    // redirect would have made two requests instead of one.
    const int before = m_server.requestCount();
    const auto result = fetch(m_server.url("/moved"));
    // The transfer completed: the file holds the redirect's answer, which no loader takes.
    QCOMPARE(result.first, 1);
    QCOMPARE(m_server.requestCount(), before + 1);
    QCOMPARE(m_server.requests().last().path, QByteArray("/moved"));
}

void TestDownload::sizeCap_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("result");
    QTest::newRow("10 MB") << int(kDefaultMaxBytes) << 1;
    QTest::newRow("one byte more") << int(kDefaultMaxBytes + 1) << 0;
}

void TestDownload::sizeCap()
{
    QFETCH(int, size);
    QFETCH(int, result);
    // Each size has its own address, so the two rows cannot affect each other.
    const QByteArray path = "/big-" + QByteArray::number(size);
    m_server.route(path, TestHttpResponse::ok(QByteArray(size, 'x')));
    const QStringList before = tempFiles();
    const auto fetched = fetch(m_server.url(path));
    QCOMPARE(fetched.first, result);
    if (result)
        QCOMPARE(fetched.second.size(), size);
    // Also holds for the refused row: what had arrived before the cap was reached is gone.
    QCOMPARE(tempFiles(), before);
}

void TestDownload::slowServerTimesOutAndIsNotAskedAgain()
{
    TestHttpResponse slow = TestHttpResponse::ok("late");
    // The answer comes after 3000 ms but the limit is 300 ms. Returning in under 2000 ms proves
    // that the call did not wait for it and leaves room for a slow machine.
    slow.delayMs = 3000;
    m_server.route("/slow", slow);
    fnk_download_set_limits(kDefaultConnectMs, 300, kDefaultMaxBytes);
    const QStringList before = tempFiles();
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(fetch(m_server.url("/slow")).first, 0);
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(tempFiles(), before);

    // The server answers at once now, but the failed address is not asked again.
    m_server.route("/slow", TestHttpResponse::ok("quick"));
    const int requests = m_server.requestCount();
    QCOMPARE(fetch(m_server.url("/slow")).first, 0);
    QCOMPARE(m_server.requestCount(), requests);
    // Another query makes another address, so the failure is remembered for the full address and
    // not for the server.
    QCOMPARE(fetch(m_server.url("/slow?other")), qMakePair(1, QByteArray("quick")));
}

void TestDownload::budgetCutsTheTransferAndMarksNothing()
{
    TestHttpResponse slow = TestHttpResponse::ok("late");
    slow.delayMs = 3000;
    m_server.route("/budget", slow);
    // The budget is set first, then begun; the downloads up to its end share the 300 ms.
    fnk_online_set_budget(300);
    fnk_online_budget_begin();
    QCOMPARE(fetch(m_server.url("/budget")).first, 0);
    QCOMPARE(fnk_online_left(), 0L);
    // A spent budget asks nothing at all.
    const int requests = m_server.requestCount();
    // This address works in other tests, so only the spent budget can be the cause.
    QCOMPARE(fetch(m_server.url("/ca.crt")).first, 0);
    QCOMPARE(m_server.requestCount(), requests);
    fnk_online_budget_end();
    // Put back here because cleanup() restores the transfer limits but not the budget.
    fnk_online_set_budget(10000);

    // Cut short by the budget, the address still counts as good.
    m_server.route("/budget", TestHttpResponse::ok("quick"));
    // The opposite of the time limit test, where the same kind of slow answer blocks the address
    // afterwards.
    QCOMPARE(fetch(m_server.url("/budget")), qMakePair(1, QByteArray("quick")));
}

// A core application is enough, as nothing here draws; no display is needed.
QTEST_GUILESS_MAIN(TestDownload)
#include "tst_download.moc"

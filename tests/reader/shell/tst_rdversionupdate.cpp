/*
 * Drives the update check, its dialog and the private download folder against a local HTTP server,
 * with a signing key made for the run. A check fetches a description, then the installer and its
 * signature, and reports through a signal; the dialog verifies and launches only when its button
 * is clicked. The launcher is replaced by a function that records paths in m_started, so no
 * installer runs. Before each test and each data row, init() empties the cache and puts back the
 * settings, the record and the default server answers, so a test changes only what it is about.
 */
#include "rdinstallercheck.h"
#include "rdinstallerlauncher.h"
#include "rdprivatefolder.h"
#include "rdservicesettings.h"
#include "rdversionupdate.h"
#include "rdversionupdatedialog.h"

#include "TestHttpServer.h"
#include "TestTranslator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// An Ed25519 key made for the test run, standing in for the publisher's.
class TestSigner
{
public:
    TestSigner()
        : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"))
    {
    }
    ~TestSigner() { EVP_PKEY_free(m_key); }
    // The destructor frees the raw key, so a copy would free it a second time.
    Q_DISABLE_COPY(TestSigner)

    QByteArray publicKeyPem() const
    {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, m_key);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        // The bytes still belong to the BIO, so they are copied before BIO_free releases them.
        const QByteArray pem(data, int(size));
        BIO_free(bio);
        return pem;
    }

    QByteArray sign(const QByteArray& message) const
    {
        // An Ed25519 signature has exactly 64 bytes. EVP_DigestSign takes the size as the room
        // available and writes back the length used.
        QByteArray signature(64, '\0');
        size_t size = size_t(signature.size());
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        // No digest is named because Ed25519 does its own hashing, and the message has to be
        // passed in one call, without separate updates. A failure gives an empty array.
        const bool ok = EVP_DigestSignInit_ex(context, nullptr, nullptr, nullptr, nullptr, m_key, nullptr) == 1
            && EVP_DigestSign(context, reinterpret_cast<uchar*>(signature.data()), &size,
                              reinterpret_cast<const uchar*>(message.constData()), size_t(message.size()))
                == 1;
        EVP_MD_CTX_free(context);
        return ok ? signature : QByteArray();
    }

private:
    EVP_PKEY* m_key;
};

// The child text goes in as it is, without escaping, so a caller can pass several elements, as the
// row "no desp-cn first" does.
QByteArray updateXml(const QByteArray& version, const QByteArray& firstChild = "<desp-cn>修复了若干问题</desp-cn>")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config><file name=\"Fennick\"><version num=\"" + version
        + "\">" + firstChild + "</version></file></config>\n";
}

// A failed check leaves only this helper: the test is marked as failed, but its caller carries on.
// The folder must exist already, since QFile does not make it.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), qint64(data.size()));
}

// The marker text keeps a file that can't be opened apart from one that is empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Finds a label by its place among the dialog's direct children, so the labels inside a message
// box are not counted. The tests rely on this order: 0 is the headline, 1 the latest version and 2
// the current one. An index out of range gives null.
QLabel* label(const QWidget& dialog, int index)
{
    return dialog.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).value(index);
}

// The folder where an announced version's installer lands.
QString versionFolder(const QString& number)
{
    return RdVersionUpdate::downloadFolder() + '/' + number;
}

}

class TestRdVersionUpdate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void announcedVersion_data();
    void announcedVersion();
    void description_data();
    void description();
    void dialogBeforeReport();
    void update();
    void refusedInstaller_data();
    void refusedInstaller();
    void launcherFailure();
    void staleDescriptionIsNotReused();
    void completeInstallerIsReportedAtOnce();
    void noUpdateServerContactsNothing();
    void privateFolder_data();
    void privateFolder();

private:
    void serve(const QByteArray& installer, const QByteArray& signature);
    QString installerPath() const;

    QTemporaryDir m_home;
    TestHttpServer m_server;
    TestSigner m_signer;
    // 17 bytes repeated 300 times make 5100, enough for refusedInstaller_data() to change a byte
    // in the middle.
    const QByteArray m_installer = QByteArray("#!/bin/sh\nexit 0\n").repeated(300);
    QStringList m_started;
    TestTranslator m_translator;
};

void TestRdVersionUpdate::initTestCase()
{
    // A proxy named in the environment must not come between the tests and the local server.
    qunsetenv("http_proxy");
    // Downloads stay in the test's own folders: the downloader's default under HOME, ours in the cache.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath("cache")));
    const char* dialog = "RdVersionUpdateDialog";
    m_translator.add(dialog, "New version", "有新版本了", "有新版本了");
    m_translator.add(dialog, "Latest version: %1", "最新版本:%1");
    m_translator.add(dialog, "Current version: %1", "当前版本:%1");
    m_translator.add(dialog, "This is the latest version", "当前已是最新版本");
    m_translator.add(dialog, "Close", "关闭", "关闭");
    m_translator.add(dialog, "Update", "更新");
    QVERIFY(QCoreApplication::installTranslator(&m_translator));
    QVERIFY(m_server.start());
    // Stays in place for the whole run. A test that sets another function has to put this one
    // back, or later tests would find m_started empty.
    RdInstallerLauncher::setStartFunction([this](const QString& installer) {
        m_started.append(installer);
        return true;
    });
}

void TestRdVersionUpdate::init()
{
    // An installer left by an earlier row would be reported without a download, as
    // completeInstallerIsReportedAtOnce() shows.
    QDir(m_home.filePath("cache")).removeRecursively();
    RdServiceSettings::setFile(m_home.filePath("setting.ini"));
    // The temporary QSettings object writes its value out when it is destroyed at the end of this
    // statement, so the address is in the file before a checker reads it. setFile() has to come
    // first, as file() supplies the path.
    QSettings(RdServiceSettings::file(), QSettings::IniFormat).setValue("Server/update", m_server.url(""));
    m_started.clear();
    m_server.route("/dd/Quillmark.update.xml", TestHttpResponse::ok(updateXml("1.0.1.5")));
    serve(m_installer, m_signer.sign(m_installer));
}

void TestRdVersionUpdate::cleanup()
{
    RdServiceSettings::setFile(QString());
}

// An empty installer is answered 404.
void TestRdVersionUpdate::serve(const QByteArray& installer, const QByteArray& signature)
{
    // The handler answers requests after serve() has returned, so it holds its own copy of the
    // installer.
    m_server.route("/dd/PellowSetup.exe", [installer](const TestHttpRequest& request) {
        TestHttpResponse response = TestHttpResponse::content(request, installer);
        if (installer.isEmpty())
            response.status = 404;
        return response;
    });
    // An empty signature is still answered as a success, with an empty body; only the installer
    // has a 404 case.
    m_server.route("/dd/PellowSetup.exe.sig", TestHttpResponse::ok(signature));
}

QString TestRdVersionUpdate::installerPath() const
{
    return versionFolder("1015") + "/PellowSetup.exe";
}

void TestRdVersionUpdate::announcedVersion_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("newer");
    QTest::newRow("1.0.1.5") << QByteArray("1.0.1.5") << true;
    QTest::newRow("1.0.0.1") << QByteArray("1.0.0.1") << true;
    QTest::newRow("1.0.0.0") << QByteArray("1.0.0.0") << false;
    QTest::newRow("1.0.0") << QByteArray("1.0.0") << false;
    QTest::newRow("not a number") << QByteArray("v2") << false;
}

void TestRdVersionUpdate::announcedVersion()
{
    QFETCH(QByteArray, version);
    QFETCH(bool, newer);
    const QString number = QString::fromLatin1(version).remove('.');
    const QString file = m_home.filePath("update.xml");
    writeFile(file, updateXml(version));
    RdVersionUpdate checker;
    QSignalSpy reported(&checker, &RdVersionUpdate::sigCheckedFinish);
    checker.parseInfoFile(file);
    if (!newer) {
        // The installer download would have made its folder before parseInfoFile returned.
        QVERIFY(!QFileInfo::exists(versionFolder(number)));
        return;
    }
    // wait() sees only signals that arrive after it has started, so this also relies on the report
    // coming later than the return of parseInfoFile().
    QVERIFY(reported.wait(5000));
    const QString installer = versionFolder(number) + "/PellowSetup.exe";
    QCOMPARE(reported.at(0), (QList<QVariant>{QString::fromLatin1(version), "修复了若干问题", installer}));
    // By the time of the report both files must be complete, the signature beside the installer.
    QCOMPARE(readFile(installer), m_installer);
    QCOMPARE(readFile(RdInstallerCheck::signaturePath(installer)), m_signer.sign(m_installer));
}

void TestRdVersionUpdate::description_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("comment before file") << QByteArray(
        "<config><!-- note --><file name=\"a\"><version num=\"9.9.9.9\"><desp-cn>x</desp-cn></version></file></config>");
    QTest::newRow("other element first") << QByteArray(
        "<config><notice/><file name=\"a\"><version num=\"9.9.9.9\"><desp-cn>x</desp-cn></version></file></config>");
    QTest::newRow("other root") << QByteArray(
        "<update><file name=\"a\"><version num=\"9.9.9.9\"><desp-cn>x</desp-cn></version></file></update>");
    QTest::newRow("no desp-cn first") << updateXml("9.9.9.9", "<desp-en>x</desp-en><desp-cn>x</desp-cn>");
    QTest::newRow("upper-case tag") << QByteArray(
        "<config><File name=\"a\"><version num=\"9.9.9.9\"><desp-cn>x</desp-cn></version></File></config>");
    QTest::newRow("not XML") << QByteArray("<config><file");
    QTest::newRow("empty") << QByteArray();
}

void TestRdVersionUpdate::description()
{
    QFETCH(QByteArray, content);
    const QString file = m_home.filePath("update.xml");
    writeFile(file, content);
    RdVersionUpdate checker;
    checker.parseInfoFile(file);
    // The same checker also has to cope with a file that does not exist, after it has turned down
    // the first one.
    checker.parseInfoFile(m_home.filePath("missing.xml"));
    QVERIFY(!QFileInfo::exists(versionFolder("9999")));
}

// Before any report the dialog says that the version is current and offers only to close. The
// label for the latest version is hidden but keeps its place, from 55 to 85, so the one below does
// not move up. The button is centred: (456 - 253) / 2 is 101.5, placed at 102.
void TestRdVersionUpdate::dialogBeforeReport()
{
    RdVersionUpdateDialog dialog;
    dialog.resize(456, 478);
    dialog.show();
    QVERIFY(!dialog.isNewVersion());
    QCOMPARE(label(dialog, 0)->text(), QString("当前已是最新版本"));
    QCOMPARE(label(dialog, 0)->geometry(), QRect(0, 15, 456, 40));
    QVERIFY(label(dialog, 1)->isHidden());
    QCOMPARE(label(dialog, 1)->geometry(), QRect(0, 55, 456, 30));
    QCOMPARE(label(dialog, 2)->text(), QString("当前版本:1.0.0.0"));
    QCOMPARE(label(dialog, 2)->geometry(), QRect(0, 85, 456, 30));
    QCOMPARE(dialog.findChild<QTextEdit*>()->geometry(), QRect(26, 125, 405, 215));
    QPushButton* button = dialog.findChild<QPushButton*>();
    QCOMPARE(button->geometry(), QRect(102, 421, 253, 37));
    QCOMPARE(button->text(), QString("关闭"));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
}

// The path that succeeds: check, report, click, launch. The dialog is given the public half of the
// key that signed the served installer, so verification passes.
void TestRdVersionUpdate::update()
{
    RdVersionUpdateDialog dialog(nullptr, m_signer.publicKeyPem());
    QSignalSpy finished(&dialog, &RdVersionUpdateDialog::sigCheckFinish);
    dialog.show();
    dialog.checkVersion();
    QVERIFY(finished.wait(5000));
    QVERIFY(dialog.isNewVersion());
    QCOMPARE(label(dialog, 0)->text(), QString("有新版本了"));
    QVERIFY(label(dialog, 1)->isVisible());
    QCOMPARE(label(dialog, 1)->text(), QString("最新版本:1.0.1.5"));
    QCOMPARE(dialog.findChild<QTextEdit*>()->toPlainText(), QString("修复了若干问题"));
    QPushButton* button = dialog.findChild<QPushButton*>();
    QCOMPARE(button->text(), QString("更新"));

    QTest::mouseClick(button, Qt::LeftButton);
    // Compared without waiting, so verification and launch have to be done within the click.
    // Afterwards the dialog stays open and shows no message.
    QCOMPARE(m_started, QStringList{installerPath()});
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.findChild<QMessageBox*>());
}

void TestRdVersionUpdate::refusedInstaller_data()
{
    QTest::addColumn<QByteArray>("installer");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<bool>("otherKey");
    QByteArray tamperedSignature = m_signer.sign(m_installer);
    // Flips a single bit and keeps the length at 64, so only the content of the signature can be
    // at fault.
    tamperedSignature[10] = char(tamperedSignature[10] ^ 0x01);
    QByteArray tamperedInstaller = m_installer;
    // Byte 100 is the "0" of an "exit 0" (5 * 17 + 15), so the letter surely changes it while the
    // size stays the same.
    tamperedInstaller[100] = 'X';
    QTest::newRow("tampered installer") << tamperedInstaller << m_signer.sign(m_installer) << false;
    QTest::newRow("tampered signature") << m_installer << tamperedSignature << false;
    QTest::newRow("no signature") << m_installer << QByteArray() << false;
    // The added line break makes 65 bytes: a correct signature with something after it must not
    // pass.
    QTest::newRow("signature too long") << m_installer << m_signer.sign(m_installer) + '\n' << false;
    // Installer and signature match each other here; it is the dialog that holds the wrong public
    // key.
    QTest::newRow("another key") << m_installer << m_signer.sign(m_installer) << true;
    // The empty installer makes serve() answer 404.
    QTest::newRow("installer download failed") << QByteArray() << m_signer.sign(m_installer) << false;
}

void TestRdVersionUpdate::refusedInstaller()
{
    QFETCH(QByteArray, installer);
    QFETCH(QByteArray, signature);
    QFETCH(bool, otherKey);
    // Replaces the answers set by init(), so it must come before the check.
    serve(installer, signature);
    const TestSigner other;
    RdVersionUpdateDialog dialog(nullptr, otherKey ? other.publicKeyPem() : m_signer.publicKeyPem());
    QSignalSpy finished(&dialog, &RdVersionUpdateDialog::sigCheckFinish);
    dialog.show();
    dialog.checkVersion();
    // The check reports its end even when the installer could not be downloaded. The refusal comes
    // only with the click.
    QVERIFY(finished.wait(5000));
    QTest::mouseClick(dialog.findChild<QPushButton*>(), Qt::LeftButton);
    QVERIFY(m_started.isEmpty());
    const QMessageBox* message = dialog.findChild<QMessageBox*>();
    QVERIFY(message);
    // The click has returned while the message is still open, so the message must not block in an
    // event loop of its own.
    QVERIFY(message->isVisible());
    QVERIFY(message->text().contains("签名校验"));
    // A refused installer is not kept for the next check.
    QVERIFY(!QFileInfo::exists(installerPath()));
}

void TestRdVersionUpdate::launcherFailure()
{
    RdInstallerLauncher::setStartFunction([](const QString&) { return false; });
    RdVersionUpdateDialog dialog(nullptr, m_signer.publicKeyPem());
    QSignalSpy finished(&dialog, &RdVersionUpdateDialog::sigCheckFinish);
    dialog.checkVersion();
    QVERIFY(finished.wait(5000));
    QTest::mouseClick(dialog.findChild<QPushButton*>(), Qt::LeftButton);
    // Put back before the checks, because a failing one returns at once and would leave later
    // tests with the failing launcher.
    RdInstallerLauncher::setStartFunction([this](const QString& installer) {
        m_started.append(installer);
        return true;
    });
    QVERIFY(dialog.findChild<QMessageBox*>());
    // Unlike a refused installer, one that passed verification but did not start stays on disk.
    QVERIFY(QFileInfo::exists(installerPath()));
}

void TestRdVersionUpdate::staleDescriptionIsNotReused()
{
    const QString stale = RdVersionUpdate::downloadFolder() + "/Quillmark.update.xml";
    writeFile(stale, updateXml("9.9.9.9"));
    m_server.route("/dd/Quillmark.update.xml", TestHttpResponse::ok(updateXml("1.0.0")));
    // The server counts over the whole run, so the tests look at the difference.
    const int before = m_server.requestCount();
    RdVersionUpdate checker;
    QSignalSpy reported(&checker, &RdVersionUpdate::sigCheckedFinish);
    checker.checkVersion();
    QTRY_COMPARE(readFile(stale), updateXml("1.0.0"));
    QCOMPARE(m_server.requests().value(before).path, QByteArray("/dd/Quillmark.update.xml"));
    // A Range header would mean that the old file was being continued instead of fetched anew.
    QVERIFY(!m_server.requests().value(before).hasHeader("Range"));
    // Leaves time for an unwanted report or a second request to show up before they are ruled out.
    QTest::qWait(100);
    QCOMPARE(reported.count(), 0);
    QCOMPARE(m_server.requestCount(), before + 1);
}

void TestRdVersionUpdate::completeInstallerIsReportedAtOnce()
{
    // The version folder has to exist before writeFile() can put an installer into it.
    QVERIFY(RdPrivateFolder::ensure(versionFolder("1015")));
    const QByteArray kept = "an installer fetched earlier";
    writeFile(installerPath(), kept);
    // The signature belongs to the kept bytes, which differ from m_installer. A fresh download of
    // the usual installer would therefore be noticed.
    serve(kept, m_signer.sign(kept));
    const int before = m_server.requestCount();
    RdVersionUpdateDialog dialog(nullptr, m_signer.publicKeyPem());
    QSignalSpy finished(&dialog, &RdVersionUpdateDialog::sigCheckFinish);
    dialog.checkVersion();
    QVERIFY(finished.wait(5000));
    QList<QByteArray> paths;
    for (const TestHttpRequest& request : m_server.requests().mid(before))
        paths.append(request.path);
    // The installer itself is not requested again, but its signature is fetched each time it is
    // offered.
    QCOMPARE(paths, (QList<QByteArray>{"/dd/Quillmark.update.xml", "/dd/PellowSetup.exe.sig"}));
    QTest::mouseClick(dialog.findChild<QPushButton*>(), Qt::LeftButton);
    QCOMPARE(m_started, QStringList{installerPath()});
}

void TestRdVersionUpdate::noUpdateServerContactsNothing()
{
    QSettings(RdServiceSettings::file(), QSettings::IniFormat).remove("Server/update");
    const int before = m_server.requestCount();
    RdVersionUpdateDialog dialog(nullptr, m_signer.publicKeyPem());
    dialog.checkVersion();
    // A request that must not happen gives no signal to wait for, hence the fixed delay.
    QTest::qWait(200);
    QCOMPARE(m_server.requestCount(), before);
    QVERIFY(!dialog.isNewVersion());
}

// A folder that is missing or has too wide a mode is put right; whatever is not a real folder of
// the current user is refused.
void TestRdVersionUpdate::privateFolder_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("missing") << "missing" << true;
    QTest::newRow("own, open to others") << "open" << true;
    QTest::newRow("link to an own folder") << "link" << false;
    QTest::newRow("a file") << "file" << false;
    QTest::newRow("empty path") << "empty" << false;
    QTest::newRow("another user's folder") << "foreign" << false;
}

void TestRdVersionUpdate::privateFolder()
{
    QFETCH(QString, setup);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    QString path = dir.filePath("parent/app");
    // Only the parent is made here, so the row "missing" leaves the last step to ensure().
    QVERIFY(QDir().mkpath(dir.filePath("parent")));
    if (setup == "open") {
        QVERIFY(QDir().mkdir(path));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0777) == 0);
    } else if (setup == "link") {
        QVERIFY(QDir().mkdir(dir.filePath("target")));
        QVERIFY(QFile::link(dir.filePath("target"), path));
    } else if (setup == "file") {
        writeFile(path, "x");
    } else if (setup == "empty") {
        path.clear();
    } else if (setup == "foreign") {
        // As root, a folder handed to "nobody"; otherwise one of root's.
        QVERIFY(QDir().mkdir(path));
        if (::geteuid() != 0)
            path = QStringLiteral("/");
        else
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    }
    QCOMPARE(RdPrivateFolder::ensure(path), accepted);
    if (!accepted)
        return;
    struct stat info;
    // lstat() does not follow links, so a link to a folder would not pass as a folder.
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    // All permission bits are compared, the special ones too: 0777 in the row "own, open to
    // others" must have become 0700.
    QCOMPARE(info.st_mode & 07777, mode_t(0700));
}

QTEST_MAIN(TestRdVersionUpdate)
#include "tst_rdversionupdate.moc"

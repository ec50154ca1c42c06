#include "PackageFixture.h"
#include "PdfFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {
const int kStartMs = 60000;
const int kEndMs = 2000;

bool writeEmpty(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}
}

// The real program, started as a user would on a document: what it prints, how it ends on a
// termination signal, and what it leaves in the temporary folder.
class TestProgramLifetime : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void terminate_data();
    void terminate();
    void debugLines();
    void staleRoots();

private:
    // Starts the program on `document` in an empty folder, with the agreement accepted and its
    // temporary folder in m_temp; true once the document is unpacked or copied there.
    bool start(QProcess& process, const QString& document, const QByteArray& rules = QByteArray());
    // The working roots in m_temp.
    QStringList roots() const;
    // The root that holds a working folder or copy for `document`'s name; empty while none does.
    QString rootWith(const QString& name, const QStringList& besides = {}) const;

    QTemporaryDir m_dir;
    QString m_program;
    QString m_temp;
    QString m_ofd;
    QString m_pdf;
};

void TestProgramLifetime::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The program's folder is a private copy: its records go there and nowhere else.
    const QString folder = m_dir.filePath("program");
    QVERIFY(QDir().mkpath(folder));
    m_program = folder + "/fennick";
    if (::link(QFile::encodeName(FENNICK_PROGRAM).constData(), QFile::encodeName(m_program).constData()) != 0)
        QVERIFY(QFile::copy(FENNICK_PROGRAM, m_program));
    QFile record(folder + "/settings.ini");
    QVERIFY(record.open(QIODevice::WriteOnly) && record.write("[General]\nuse=1\n") > 0);
    record.close();
    m_temp = m_dir.filePath("tmp");
    QVERIFY(QDir().mkpath(m_temp));
    m_ofd = m_dir.filePath("letter.ofd");
    QVERIFY(PackageFixture::writeZip(m_ofd, PackageFixture::generated(2)));
    m_pdf = m_dir.filePath("leaflet.pdf");
    QVERIFY(PdfFixture::writePages(m_pdf, 2));
}

QStringList TestProgramLifetime::roots() const
{
    return QDir(m_temp).entryList({"fennick-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

QString TestProgramLifetime::rootWith(const QString& name, const QStringList& besides) const
{
    for (const QString& root : roots()) {
        if (besides.contains(root))
            continue;
        for (const QString& entry : entries(QDir(m_temp).filePath(root))) {
            if (entry.startsWith(name))
                return root;
        }
    }
    return QString();
}

bool TestProgramLifetime::start(QProcess& process, const QString& document, const QByteArray& rules)
{
    const QString startFolder = m_dir.filePath("start");
    QDir().mkpath(startFolder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", m_temp);
    environment.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.remove("QT_LOGGING_RULES");
    if (!rules.isEmpty())
        environment.insert("QT_LOGGING_RULES", QString::fromLatin1(rules));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(startFolder);
    const QStringList before = roots();
    process.start(m_program, {document});
    if (!process.waitForStarted())
        return false;
    const QString name = QFileInfo(document).completeBaseName();
    QDeadlineTimer deadline(kStartMs);
    while (rootWith(name, before).isEmpty() && !deadline.hasExpired() && process.state() == QProcess::Running)
        QTest::qWait(20);
    // Past the opening, into the event loop.
    QTest::qWait(300);
    return process.state() == QProcess::Running && !rootWith(name, before).isEmpty();
}

void TestProgramLifetime::terminate_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("pdf");
    QTest::newRow("SIGTERM, OFD") << int(SIGTERM) << false;
    QTest::newRow("SIGTERM, PDF") << int(SIGTERM) << true;
    QTest::newRow("SIGINT, OFD") << int(SIGINT) << false;
    QTest::newRow("SIGHUP, PDF") << int(SIGHUP) << true;
}

// A termination signal ends the program as "不保存" would: exit code 0 within two seconds, its
// working root gone, nothing printed and nothing written where it was started.
void TestProgramLifetime::terminate()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, pdf);
    QProcess process;
    QVERIFY2(start(process, pdf ? m_pdf : m_ofd), process.readAllStandardError().constData());
    QCOMPARE(roots().size(), 1);
    QVERIFY(::kill(pid_t(process.processId()), signalNumber) == 0);
    QVERIFY(process.waitForFinished(kEndMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // The root's lock file beside it goes as well.
    QCOMPARE(entries(m_temp), QStringList());
    QCOMPARE(process.readAllStandardError(), QByteArray());
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    QCOMPARE(entries(m_dir.filePath("start")), QStringList());
}

// Debug lines are off by default and come with QT_LOGGING_RULES.
void TestProgramLifetime::debugLines()
{
    QProcess process;
    QVERIFY(start(process, m_ofd, "fennick.*.debug=true"));
    QVERIFY(::kill(pid_t(process.processId()), SIGTERM) == 0);
    QVERIFY(process.waitForFinished(kEndMs));
    const QByteArray printed = process.readAllStandardError();
    QVERIFY2(printed.contains("fennick.ofd: "), printed.constData());
    QVERIFY2(printed.contains("fennick.reader: "), printed.constData());
}

// A killed program leaves its root; the next start removes it, and only it: a running instance's
// root, a root without a lock file, a link with the root's name (and a free lock beside it) and a
// folder of another name pattern stay.
void TestProgramLifetime::staleRoots()
{
    QProcess killed;
    QVERIFY(start(killed, m_ofd));
    const QString killedRoot = roots().value(0);
    QVERIFY(::kill(pid_t(killed.processId()), SIGKILL) == 0);
    QVERIFY(killed.waitForFinished(kEndMs));
    QCOMPARE(roots(), QStringList{killedRoot});
    QVERIFY(QFileInfo(QDir(m_temp).filePath(killedRoot + ".lock")).isFile());

    const QDir temp(m_temp);
    const QString elsewhere = m_dir.filePath("elsewhere");
    QVERIFY(QDir().mkpath(elsewhere + "/inside"));
    QVERIFY(QFile::link(elsewhere, temp.filePath("fennick-linkxx")));
    QVERIFY(writeEmpty(temp.filePath("fennick-linkxx.lock")));
    QVERIFY(QDir().mkpath(temp.filePath("fennick-nolock/inside")));
    QVERIFY(QDir().mkpath(temp.filePath("fennick-other-name/inside")));
    QVERIFY(writeEmpty(temp.filePath("fennick-other-name.lock")));

    QProcess running;
    QVERIFY(start(running, m_pdf));
    const QString runningRoot = rootWith("leaflet");
    QVERIFY(!roots().contains(killedRoot));
    QVERIFY(!QFileInfo::exists(temp.filePath(killedRoot + ".lock")));
    QProcess next;
    QVERIFY(start(next, m_ofd));
    QVERIFY(roots().contains(runningRoot));
    QVERIFY(QFileInfo(elsewhere + "/inside").isDir());
    QVERIFY(QFileInfo(temp.filePath("fennick-linkxx")).isSymLink());
    QVERIFY(QFileInfo(temp.filePath("fennick-nolock/inside")).isDir());
    QVERIFY(QFileInfo(temp.filePath("fennick-other-name/inside")).isDir());

    for (QProcess* process : {&running, &next}) {
        ::kill(pid_t(process->processId()), SIGTERM);
        QVERIFY(process->waitForFinished(kEndMs));
        QCOMPARE(process->exitCode(), 0);
    }
    QFile::remove(temp.filePath("fennick-linkxx"));
    QFile::remove(temp.filePath("fennick-linkxx.lock"));
    QFile::remove(temp.filePath("fennick-other-name.lock"));
    QDir(temp.filePath("fennick-nolock")).removeRecursively();
    QDir(temp.filePath("fennick-other-name")).removeRecursively();
    QCOMPARE(entries(m_temp), QStringList());
}

QTEST_MAIN(TestProgramLifetime)
#include "tst_programlifetime.moc"

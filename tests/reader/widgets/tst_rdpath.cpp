/*
 * Checks which folder RdPath returns for each path type, that the folder is created, and that
 * RdUtility gives the same answer. The table takes its places from the environment and is kept in
 * a shared instance, so the environment is changed first and releaseResource then forces a
 * rebuild. Relative entries depend on the current directory, which the tests therefore switch and
 * put back.
 */
#include "rdpath.h"
#include "rdutility.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Every folder the table names is redirected into a temporary tree before the table is built.
class TestRdPath : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void paths_data();
    void paths();
    void relativeFoldersLandInWorkingDirectory();
    void typeWithoutEntry_data();
    void typeWithoutEntry();
    void releaseBuildsAFreshTable();

private:
    QTemporaryDir m_root;
    QString m_oldCurrent;
};

void TestRdPath::initTestCase()
{
    QVERIFY(m_root.isValid());
    for (const char* name : {"home", "tmp", "work", "config"})
        QVERIFY(QDir(m_root.path()).mkdir(QString::fromLatin1(name)));
    // On Unix, Qt takes the home and temporary folders from HOME and TMPDIR. The empty
    // configuration folder holds no user-dirs.dirs, so Desktop and Documents fall back to their
    // default names below HOME.
    qputenv("HOME", m_root.filePath("home").toUtf8());
    qputenv("TMPDIR", m_root.filePath("tmp").toUtf8());
    qputenv("XDG_CONFIG_HOME", m_root.filePath("config").toUtf8());
    m_oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_root.filePath("work")));
    // Drops a table that may have been built from the real folders.
    RdPath::releaseResource();
}

void TestRdPath::cleanupTestCase()
{
    RdUtility::releaseSource();
    RdPath::releaseResource();
    // Leaves the temporary tree before m_root removes it in its destructor.
    QDir::setCurrent(m_oldCurrent);
}

void TestRdPath::paths_data()
{
    const QString app = QCoreApplication::applicationName();
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    // These two stay relative, so they are created in whatever directory is current at the time of
    // the call.
    QTest::newRow("profiles") << int(ProfilesPath) << QStringLiteral("profiles");
    QTest::newRow("cache") << int(CachePath) << QStringLiteral("cache");
    QTest::newRow("temp") << int(TempPath) << m_root.filePath("tmp/") + app;
    QTest::newRow("home") << int(HomePath) << m_root.filePath("home/") + app;
    QTest::newRow("app dir") << int(AppDirPath) << QCoreApplication::applicationDirPath();
    QTest::newRow("desktop") << int(DesktopPath) << m_root.filePath("home/Desktop");
    QTest::newRow("documents") << int(DocumentsPath) << m_root.filePath("home/Documents/") + app;
}

void TestRdPath::paths()
{
    QFETCH(int, type);
    QFETCH(QString, expected);
    const QString folder = RdPath::getInstance()->path(PathType(type));
    QCOMPARE(folder, expected);
    // Asking for a path also creates the folder; initTestCase made just the four parents.
    QVERIFY(QDir(folder).exists());
    QCOMPARE(RdUtility::getInstance()->path(PathType(type)), expected);
}

void TestRdPath::relativeFoldersLandInWorkingDirectory()
{
    const QDir fresh(m_root.filePath("fresh"));
    QVERIFY(QDir().mkpath(fresh.path()) && QDir::setCurrent(fresh.path()));
    QCOMPARE(RdPath::getInstance()->path(ProfilesPath), QStringLiteral("profiles"));
    // The second call meets a folder that already exists and must return the same name.
    QCOMPARE(RdPath::getInstance()->path(ProfilesPath), QStringLiteral("profiles"));
    // Listed before the directory is switched back, and compared afterwards, so that a mismatch
    // does not leave later tests in the wrong directory.
    const QStringList created = fresh.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QVERIFY(QDir::setCurrent(m_root.filePath("work")));
    QCOMPARE(created, QStringList{"profiles"});
    QVERIFY(QFileInfo(fresh.filePath("profiles")).isDir());
}

void TestRdPath::typeWithoutEntry_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("0") << 0;
    QTest::newRow("8") << 8;
}

void TestRdPath::typeWithoutEntry()
{
    QFETCH(int, type);
    const QStringList before = QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // A type without an entry gives an empty string, and the listings before and after show that
    // no folder was made for it.
    QCOMPARE(RdPath::getInstance()->path(PathType(type)), QString());
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void TestRdPath::releaseBuildsAFreshTable()
{
    const QString other = m_root.filePath("other-tmp");
    QVERIFY(QDir().mkpath(other));
    qputenv("TMPDIR", other.toUtf8());
    // Changing TMPDIR has no effect on a table already built; the next getInstance after the
    // release reads the new value.
    RdPath::releaseResource();
    QCOMPARE(RdPath::getInstance()->path(TempPath), other + "/" + QCoreApplication::applicationName());
    // Restores the common temporary folder and drops the table again, since it still points to
    // other-tmp.
    qputenv("TMPDIR", m_root.filePath("tmp").toUtf8());
    RdPath::releaseResource();
}

QTEST_MAIN(TestRdPath)
#include "tst_rdpath.moc"

/*
 * Checks the helpers of RdUtility: screen scaling, text measuring, identifiers, opening a file's
 * folder, and copying or deleting directories. initTestCase points the temporary directory at
 * m_root, and init gives each run its own current directory below it, so the file tests can use
 * short relative names. The helpers write small trees and read them back, and the tests compare
 * what was changed with what had to stay. RdUtility is a shared instance whose scale factor
 * survives between tests, so a test that needs the initial value releases it first.
 */
#include "rdurlopener.h"
#include "rdutility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {
// Creates the missing parent folders as well. The QFile closes at the end of the function, so the
// content is on disk when the caller goes on.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // The marker tells a file that cannot be opened from one that is empty, and shows up clearly
    // in a failed comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// source: a.txt, .hidden, sub/b.txt, sub/deeper/c.txt
void makeSourceTree(const QString& root)
{
    writeFile(root + "/a.txt", "a");
    writeFile(root + "/.hidden", "h");
    writeFile(root + "/sub/b.txt", "b");
    writeFile(root + "/sub/deeper/c.txt", "c");
}

// Hidden entries are listed too; otherwise a leftover .hidden would go unnoticed and the folder
// would look empty.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}
}

class TestRdUtility : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void scaleFactor_data();
    void scaleFactor();
    void scaleFactorOfTheOffscreenScreen();
    void screenGeometry();
    void fontsAndWidths();
    void uuid();
    void locateFileLocation_data();
    void locateFileLocation();

    void copyDirectory_data();
    void copyDirectory();
    void copyDirectoryRefuses_data();
    void copyDirectoryRefuses();
    void cleanAndRemove_data();
    void cleanAndRemove();
    void removeDeletesLinksWithoutFollowing();
    void refusedFolders_data();
    void refusedFolders();

private:
    QTemporaryDir m_root;
    QString m_work;
    QString m_oldCurrent;
};

void TestRdUtility::initTestCase()
{
    QVERIFY(m_root.isValid());
    // Makes m_root the temporary directory of this process, which is the folder that
    // refusedFolders tries to delete.
    qputenv("TMPDIR", m_root.path().toUtf8());
    m_oldCurrent = QDir::currentPath();
}

void TestRdUtility::cleanupTestCase()
{
    // Shared state outlives the test object, so the opener, both instances and the current
    // directory are reset here.
    RdUrlOpener::setOpenFunction({});
    RdUtility::releaseSource();
    RdPath::releaseResource();
    QDir::setCurrent(m_oldCurrent);
}

// Each test works in a fresh folder that is also the current directory.
void TestRdUtility::init()
{
    // init runs once per data row, and the counter gives each row a new name: case1, case2 and so
    // on.
    static int round = 0;
    m_work = m_root.filePath(QString("case%1").arg(++round));
    QVERIFY(QDir().mkpath(m_work));
    QVERIFY(QDir::setCurrent(m_work));
}

void TestRdUtility::scaleFactor_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<double>("factor");
    QTest::newRow("full hd") << QSize(1920, 1080) << 1.0;
    // The factor is the smaller of width / 1920 and height / 1080. Here 1366 / 1920 is 0.7115 and
    // 768 / 1080 is 0.7111, so the height decides; in the tall row it is the width.
    QTest::newRow("laptop") << QSize(1366, 768) << 768 / 1080.0;
    QTest::newRow("4k") << QSize(3840, 2160) << 2.0;
    QTest::newRow("tall") << QSize(1080, 1920) << 1080 / 1920.0;
}

void TestRdUtility::scaleFactor()
{
    QFETCH(QSize, screen);
    QFETCH(double, factor);
    RdUtility* utility = RdUtility::getInstance();
    utility->computeScaleFactor(screen);
    QCOMPARE(utility->getScaleFactor(), factor);
}

void TestRdUtility::scaleFactorOfTheOffscreenScreen()
{
    // Drops the factor left by the rows above, so that the new instance computes it from the
    // screen. The offscreen platform offers 800 x 600, and 800 / 1920 = 0.417 is below 600 / 1080
    // = 0.556.
    RdUtility::releaseSource();
    QCOMPARE(RdUtility::getInstance()->getScaleFactor(), 800 / 1920.0);
}

void TestRdUtility::screenGeometry()
{
    RdUtility* utility = RdUtility::getInstance();
    QCOMPARE(utility->getScreenIndex(), 0);
    QCOMPARE(utility->getDesktopRect(), QRect(0, 0, 800, 600));
    QCOMPARE(utility->getDesktopSize(), QSize(800, 600));
    QVERIFY(!utility->getDesktopAvailableSize().isEmpty());
}

void TestRdUtility::fontsAndWidths()
{
    RdUtility* utility = RdUtility::getInstance();
    const QFont bold = utility->getFont(14, true);
    QCOMPARE(bold.pixelSize(), 14);
    // 75 and 50 are the Qt 5 values of QFont::Bold and QFont::Normal.
    QCOMPARE(bold.weight(), 75);
    QCOMPARE(utility->getFont(12, false).weight(), 50);

    QCOMPARE(utility->calStringWidth(bold, QString()), 0);
    QVERIFY(utility->calStringWidth(bold, "签名有效") > utility->calStringWidth(bold, "签名"));

    const QString text = "The document has not been modified since this signature was applied";
    const QString elided = utility->getElideText(text, bold, 80, Qt::ElideRight);
    // U+2026 is the ellipsis character; its own width counts towards the limit of 80 checked next.
    QVERIFY(elided.endsWith(QChar(0x2026)));
    QVERIFY(utility->calStringWidth(bold, elided) <= 80);
}

void TestRdUtility::uuid()
{
    const QString first = RdUtility::getInstance()->uuid();
    // The expected form is upper case with hyphens and without the braces that QUuid::toString
    // adds by default.
    QVERIFY2(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                 .match(first)
                 .hasMatch(),
             qPrintable(first));
    QVERIFY(RdUtility::getInstance()->uuid() != first);
}

void TestRdUtility::locateFileLocation_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << "docs";
    // A hash, a question mark and a percent sign have a meaning in URLs. A folder name pasted into
    // a URL string would be cut or decoded there, for example %25 to a single %.
    QTest::newRow("hash") << "a#b";
    QTest::newRow("question mark") << "what?";
    QTest::newRow("percent") << "100%25 sure";
    QTest::newRow("chinese") << "合同 2024";
}

void TestRdUtility::locateFileLocation()
{
    QFETCH(QString, folder);
    QList<QUrl> opened;
    // Records the URL in place of opening a file manager. The lambda refers to the local list, so
    // the function is reset before the list goes out of scope.
    RdUrlOpener::setOpenFunction([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    const QString absolute = m_work + "/" + folder;
    RdUtility::getInstance()->locateFileLocation(absolute + "/contract.ofd");
    // The same file given relative to the current directory, which is m_work, must lead to the
    // same absolute folder.
    RdUtility::getInstance()->locateFileLocation(folder + "/contract.ofd");
    RdUrlOpener::setOpenFunction({});

    QCOMPARE(opened.size(), 2);
    for (const QUrl& url : opened) {
        QVERIFY(url.isLocalFile());
        QCOMPARE(url.toLocalFile(), absolute);
    }
}

void TestRdUtility::copyDirectory_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QByteArray>("sameName");
    QTest::newRow("keep existing") << false << QByteArray("old");
    QTest::newRow("overwrite") << true << QByteArray("a");
}

void TestRdUtility::copyDirectory()
{
    QFETCH(bool, overwrite);
    QFETCH(QByteArray, sameName);
    makeSourceTree("source");
    // The target already holds one file with a name from the source and one of its own, so the
    // copy has to merge: overwrite decides about a.txt, and mine.txt stays in both rows.
    writeFile("target/a.txt", "old");
    writeFile("target/mine.txt", "mine");

    QVERIFY(RdUtility::getInstance()->copyDirectory("source", "target", overwrite));
    QCOMPARE(readFile("target/a.txt"), sameName);
    QCOMPARE(readFile("target/mine.txt"), QByteArray("mine"));
    QCOMPARE(readFile("target/.hidden"), QByteArray("h"));
    QCOMPARE(readFile("target/sub/b.txt"), QByteArray("b"));
    QCOMPARE(readFile("target/sub/deeper/c.txt"), QByteArray("c"));
    QCOMPARE(readFile("source/a.txt"), QByteArray("a"));
}

void TestRdUtility::copyDirectoryRefuses_data()
{
    QTest::addColumn<QString>("target");
    // The copy makes the target folder itself but not a missing parent, so nowhere must not
    // appear.
    QTest::newRow("missing parent") << "nowhere/target";
    QTest::newRow("itself") << "source";
    // A copy into its own source could meet its own output while walking the tree, so it has to be
    // refused before anything is created.
    QTest::newRow("inside the source") << "source/sub/copy";
}

void TestRdUtility::copyDirectoryRefuses()
{
    QFETCH(QString, target);
    makeSourceTree("source");
    QVERIFY(!RdUtility::getInstance()->copyDirectory("source", target, true));
    QVERIFY(!QFileInfo::exists("nowhere"));
    QVERIFY(!QFileInfo::exists("source/sub/copy"));
    QCOMPARE(readFile("source/a.txt"), QByteArray("a"));
    QCOMPARE(readFile("source/sub/deeper/c.txt"), QByteArray("c"));
}

void TestRdUtility::cleanAndRemove_data()
{
    QTest::addColumn<bool>("remove");
    QTest::newRow("clean") << false;
    QTest::newRow("remove") << true;
}

void TestRdUtility::cleanAndRemove()
{
    QFETCH(bool, remove);
    makeSourceTree("victim");
    writeFile("neighbour/keep.txt", "keep");
    if (remove)
        RdUtility::getInstance()->removeDirectory("victim");
    else
        RdUtility::getInstance()->cleanDirectory("victim");

    // Cleaning empties the folder and keeps it; removing takes the folder as well.
    QCOMPARE(QFileInfo::exists("victim"), !remove);
    if (!remove)
        QCOMPARE(entries("victim"), QStringList());
    QCOMPARE(readFile("neighbour/keep.txt"), QByteArray("keep"));

    // A folder that does not exist is accepted quietly and is not created by the call.
    RdUtility::getInstance()->removeDirectory("never-existed");
    QVERIFY(!QFileInfo::exists("never-existed"));
}

void TestRdUtility::removeDeletesLinksWithoutFollowing()
{
    writeFile("outside/precious.txt", "precious");
    writeFile("victim/own.txt", "own");
    // The link points to an absolute path, so it resolves wherever it lies. Following it during
    // the removal would delete precious.txt outside the victim folder.
    QVERIFY(QFile::link(m_work + "/outside", "victim/folder-link"));
    QVERIFY(QFile::link(m_work + "/outside/precious.txt", "victim/file-link"));

    RdUtility::getInstance()->removeDirectory("victim");
    QVERIFY(!QFileInfo::exists("victim"));
    QCOMPARE(readFile("outside/precious.txt"), QByteArray("precious"));
}

void TestRdUtility::refusedFolders_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("empty: the current directory") << QString();
    QTest::newRow("the temporary directory") << m_root.path();
    // case1 was made by the first init, so this path leads back to m_root. A plain comparison of
    // strings would miss that the two are the same folder.
    QTest::newRow("the temporary directory, other spelling") << m_root.path() + "/case1/..";
}

void TestRdUtility::refusedFolders()
{
    QFETCH(QString, folder);
    writeFile("kept.txt", "kept");
    RdUtility::getInstance()->cleanDirectory(folder);
    RdUtility::getInstance()->removeDirectory(folder);
    // Read by absolute path, so the check does not depend on the current directory.
    QCOMPARE(readFile(m_work + "/kept.txt"), QByteArray("kept"));
    QVERIFY(QFileInfo(m_root.path()).isDir());
}

QTEST_MAIN(TestRdUtility)
#include "tst_rdutility.moc"

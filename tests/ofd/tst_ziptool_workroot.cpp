/*
 * Tests WorkRoot, which hands out new folders and files below one private folder in the temporary
 * directory. Most tests call it directly and then look at the file system for names, modes and
 * leftovers. They share the root of this process, and the tests that spoil or remove it rely on
 * path() making another one. Removal at exit can't be seen from inside, so the program starts
 * itself again with a flag, and that child makes a root, prints it and ends.
 */
#include "WorkRoot.h"

#include <QtTest>

#include <QMutex>
#include <QSet>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
// Passed as the child's only argument; main() looks for it before anything else.
const char kChildFlag[] = "--make-root-and-exit";

// Uses lstat, so a symbolic link reports itself and not its target. A path that can't be examined
// gives 0, which matches none of the expected modes.
mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// Run as a child: makes a root with some content, prints it and leaves it to the exit hook.
int makeRootAndExit()
{
    const QString folder = WorkRoot::createFolder(QStringLiteral("child"));
    WorkRoot::createFile(QStringLiteral("Pic"), QString(), QStringLiteral(".png"));
    // Goes to standard output as raw bytes in the file system's encoding; the parent reads them
    // back with decodeName. No newline follows the second path, so the parent gets exactly two
    // parts.
    QFile out;
    out.open(stdout, QIODevice::WriteOnly);
    out.write(QFile::encodeName(WorkRoot::path() + QLatin1Char('\n') + folder));
    return 0;
}
}

class TestWorkRoot : public QObject
{
    Q_OBJECT
private slots:
    void rootIsPrivate();
    void foldersAreNewAndNamed_data();
    void foldersAreNewAndNamed();
    void filesAreNewAndNamed();
    void subfolderMustBeOurs_data();
    void subfolderMustBeOurs();
    void concurrentCallersGetDistinctPaths();
    void contains_data();
    void contains();
    void foreignRootIsReplaced();
    void removeRootThenRecreate();
    void rootRemovedAtExit();
};

void TestWorkRoot::rootIsPrivate()
{
    const QString root = WorkRoot::path();
    QVERIFY(!root.isEmpty());
    QCOMPARE(QFileInfo(root).path(), QDir::tempPath());
    QVERIFY(QFileInfo(root).isDir());
    // The mask drops the file type but keeps the set-id and sticky bits, so those must be clear as
    // well.
    QCOMPARE(modeOf(root) & 07777, mode_t(0700));
    QCOMPARE(WorkRoot::path(), root);
}

void TestWorkRoot::foldersAreNewAndNamed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("plain") << "sample_v1_ofd" << "sample_v1_ofd-";
    QTest::newRow("empty") << "" << "-";
    // Each of these characters takes 3 bytes in UTF-8, so the name asks for 900 bytes where a file
    // name may have 255. The 66 characters expected at the start are 198 bytes, which leaves 57
    // for what makes the name unique.
    QTest::newRow("long chinese") << QString(300, QChar(0x5408)) << QString(66, QChar(0x5408));
    // An empty prefix marks a name that must be refused; the other rows expect folders.
    QTest::newRow("slash") << "a/b" << "";
}

void TestWorkRoot::foldersAreNewAndNamed()
{
    QFETCH(QString, name);
    QFETCH(QString, prefix);
    const QString first = WorkRoot::createFolder(name);
    const QString second = WorkRoot::createFolder(name);
    if (prefix.isEmpty()) {
        QVERIFY(first.isEmpty());
        return;
    }
    QVERIFY(first != second);
    for (const QString &folder : {first, second}) {
        const QFileInfo info(folder);
        QCOMPARE(info.path(), WorkRoot::path());
        QVERIFY(info.fileName().startsWith(prefix));
        QVERIFY(info.fileName().toUtf8().size() <= 255);
        // Compares the whole mode, type included, so a link to a folder would not pass.
        QCOMPARE(modeOf(folder), mode_t(S_IFDIR | 0700));
    }
}

void TestWorkRoot::filesAreNewAndNamed()
{
    const QString first = WorkRoot::createFile(QStringLiteral("Pic"), QStringLiteral("seal"), QStringLiteral(".png"));
    const QString second = WorkRoot::createFile(QStringLiteral("Pic"), QStringLiteral("seal"), QStringLiteral(".png"));
    const QString plain = WorkRoot::createFile(QString(), QStringLiteral("copy-"), QStringLiteral(".pdf"));
    QVERIFY(!first.isEmpty() && first != second);
    for (const QString &file : {first, second}) {
        const QFileInfo info(file);
        QCOMPARE(info.path(), WorkRoot::path() + QStringLiteral("/Pic"));
        QVERIFY(info.fileName().startsWith(QStringLiteral("seal")));
        QVERIFY(info.fileName().endsWith(QStringLiteral(".png")));
        QCOMPARE(modeOf(file), mode_t(S_IFREG | 0600));
        QCOMPARE(info.size(), qint64(0));
    }
    // An empty subfolder name puts the file directly in the root.
    QCOMPARE(QFileInfo(plain).path(), WorkRoot::path());
}

void TestWorkRoot::subfolderMustBeOurs_data()
{
    QTest::addColumn<QString>("subfolder");
    // What to put in the subfolder's place beforehand; empty for names that must be refused by
    // themselves.
    QTest::addColumn<QString>("occupant");
    QTest::newRow("link") << "LinkPic" << "link";
    QTest::newRow("file") << "FilePic" << "file";
    QTest::newRow("open to others") << "OpenPic" << "open";
    QTest::newRow("nested") << "a/b" << "";
    QTest::newRow("dot dot") << ".." << "";
    QTest::newRow("dot") << "." << "";
}

void TestWorkRoot::subfolderMustBeOurs()
{
    QFETCH(QString, subfolder);
    QFETCH(QString, occupant);
    QTemporaryDir outside;
    const QString path = WorkRoot::path() + QLatin1Char('/') + subfolder;
    // The occupant is made before createFile() is called, so each case meets something already
    // there. The open folder needs chmod after mkdir, because the process's umask narrows the mode
    // a new folder gets.
    if (occupant == QLatin1String("link"))
        QVERIFY(QFile::link(outside.path(), path));
    else if (occupant == QLatin1String("file"))
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    else if (occupant == QLatin1String("open"))
        QVERIFY(QDir().mkdir(path) && ::chmod(QFile::encodeName(path).constData(), 0777) == 0);
    QVERIFY(WorkRoot::createFile(subfolder, QStringLiteral("x"), QString()).isEmpty());
    // For the link this shows that nothing was written through it into the other folder.
    QVERIFY(QDir(outside.path()).isEmpty());
}

void TestWorkRoot::concurrentCallersGetDistinctPaths()
{
    QMutex mutex;
    QSet<QString> paths;
    int made = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The two create calls run outside the lock so that threads really overlap in them; the
        // mutex covers only the set and the counter.
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                const QString folder = WorkRoot::createFolder(QStringLiteral("same"));
                const QString file = WorkRoot::createFile(QStringLiteral("Pic"), QStringLiteral("p"), QString());
                QMutexLocker lock(&mutex);
                paths << folder << file;
                made += 2;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // 8 threads with 50 rounds of two paths make 800; any path given out twice would leave the set
    // smaller.
    QCOMPARE(paths.size(), made);
    // Checked apart from the count, since a single failed call would add one empty string and keep
    // the numbers equal.
    QVERIFY(!paths.contains(QString()));
}

void TestWorkRoot::contains_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("inside");
    const QString root = WorkRoot::path();
    const QString folder = WorkRoot::createFolder(QStringLiteral("contains"));
    // The link leads to the root's own parent, so a path below it leaves the root although its
    // text starts inside.
    QFile::link(QDir::tempPath(), folder + QStringLiteral("/up"));
    QTest::newRow("folder") << folder << true;
    QTest::newRow("missing below") << root + "/not/made/yet" << true;
    QTest::newRow("the link itself") << folder + "/up" << true;
    QTest::newRow("root") << root << false;
    QTest::newRow("root with slash") << root + "/" << false;
    // Resolved step by step: "x/.." is the root again, the next ".." is the temporary directory,
    // and "y" lies there.
    QTest::newRow("climbing out") << root + "/x/../../y" << false;
    // Catches a comparison of text without the separating slash.
    QTest::newRow("sibling with same start") << root + "-other/x" << false;
    QTest::newRow("temporary directory") << QDir::tempPath() << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("below a link") << folder + "/up/x" << false;
    QTest::newRow("missing below a link") << folder + "/up/a/b" << false;
}

void TestWorkRoot::contains()
{
    QFETCH(QString, path);
    QFETCH(bool, inside);
    QCOMPARE(WorkRoot::contains(path), inside);
}

void TestWorkRoot::foreignRootIsReplaced()
{
    const QString old = WorkRoot::path();
    // Any mode but 0700 will do: the next path() must give up this folder and make a new one.
    QVERIFY(::chmod(QFile::encodeName(old).constData(), 0755) == 0);
    const QString fresh = WorkRoot::path();
    QVERIFY(!fresh.isEmpty() && fresh != old);
    QVERIFY(!WorkRoot::contains(old + QStringLiteral("/x")));
    // The given-up folder still exists and is removed here by the test.
    QVERIFY(QDir(old).removeRecursively());
}

void TestWorkRoot::removeRootThenRecreate()
{
    const QString old = WorkRoot::path();
    const QString folder = WorkRoot::createFolder(QStringLiteral("gone"));
    WorkRoot::removeRoot();
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!QFileInfo::exists(old));
    QVERIFY(!WorkRoot::contains(folder));
    const QString fresh = WorkRoot::path();
    QVERIFY(QFileInfo(fresh).isDir());
    // The new root has another name, so paths kept from before the removal don't come back to
    // life.
    QVERIFY(fresh != old);
}

void TestWorkRoot::rootRemovedAtExit()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag)});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    // First the root, then the folder made in it.
    const QStringList printed = QFile::decodeName(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    QCOMPARE(printed.size(), 2);
    QVERIFY(printed.at(1).startsWith(printed.at(0) + QLatin1Char('/')));
    QVERIFY(!QFileInfo::exists(printed.at(0)));
}

int main(int argc, char **argv)
{
    // Handled before the test library sees the arguments, as it would reject an option it does not
    // know. Returning from main() then runs the exit hooks.
    if (argc == 2 && qstrcmp(argv[1], kChildFlag) == 0)
        return makeRootAndExit();
    QCoreApplication app(argc, argv);
    TestWorkRoot test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ziptool_workroot.moc"

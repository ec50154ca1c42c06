/*
 * Checks unpacking, packing and deleting of work folders against real files on disk. Archives are
 * built with the fixtures, unpacked into a folder that ZipTool makes below the work root, and the
 * folder is then read back and compared with what should be there. Other tests pack a folder and
 * look at the archive's list, or make packing fail and require the old archive to be unchanged. A
 * folder outside the work root, holding one known file, shows whether anything was written or
 * deleted where it should not be.
 */
#include "HostileArchive.h"
#include "PackageFixture.h"
#include "WorkRoot.h"
#include "ZipFixture.h"
#include "ZipTool.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
using Files = PackageFixture::Files;

// What lies below a folder: file names with their bytes, links marked as such.
Files contents(const QString &folder)
{
    Files files;
    // A link is recorded under its own name with a marker instead of data, so a link left behind
    // by unpacking shows up as a difference.
    for (const ZipFixture::Entry &entry : ZipFixture::folderEntries(folder))
        files[entry.name] = entry.symlink ? QByteArray("<link>") : entry.data;
    return files;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened from looking like an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // Opening a file does not create its folders, so they are made first. A short write counts as
    // failure.
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Builds the list that extractDir is expected to return, as absolute paths in sorted order so that
// the order of unpacking does not matter.
QStringList absolutePaths(const QString &folder, const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names)
        paths << folder + QLatin1Char('/') + name;
    return sorted(paths);
}
}

class TestZipTool : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void folderNames_data();
    void folderNames();
    void sameNameNeverSharesFolder();

    void extractAndSaveSample();
    void hostileArchive();
    void linkEntryBlocksOnlyItsOwnPath();
    void entryNames_data();
    void entryNames();
    void damagedEntryIsSkipped();
    void brokenFiles_data();
    void brokenFiles();
    void zipBombRefused();

    void repackListsExactlyTheFiles();
    void repackReplacesExistingArchive();
    void packIntoItsOwnFolder();
    void deleteSource_data();
    void deleteSource();
    void failedPackKeepsTarget_data();
    void failedPackKeepsTarget();
    void unreadableFileKeepsTarget();
    void directoryTargetRefused();

    void deleteFolderRemovesTreeNotLinkTargets();
    void deleteFolderOnLinkRemovesLinkOnly();
    void deleteFolderRefuses_data();
    void deleteFolderRefuses();
    void deleteFolderMissingPath();

private:
    // QTest uses one object for all slots, so this folder and the archives in it last for the
    // whole run and are removed at the end. Tests therefore write their input afresh and do not
    // rely on finding the folder empty.
    QTemporaryDir m_dir;
    QString m_outside;
};

// QTest calls this before each test and each data row, so the file outside is put back even if an
// earlier test damaged it.
void TestZipTool::init()
{
    QVERIFY(m_dir.isValid());
    m_outside = m_dir.path() + QStringLiteral("/outside");
    QVERIFY(writeFile(m_outside + QStringLiteral("/keep.txt"), "outside"));
}

void TestZipTool::folderNames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("prefix");
    // The prefix is the file name with its dots turned into underscores, plus a dash; the folders
    // leading to the file play no part.
    QTest::newRow("dots") << "/home/u/a.b.ofd" << "a_b_ofd-";
    QTest::newRow("no suffix") << "/home/u/report" << "report-";
    QTest::newRow("no folder") << "sample.v1.ofd" << "sample_v1_ofd-";
    QTest::newRow("chinese") << "/srv/合同.2023.ofd" << "合同_2023_ofd-";
    // A name of two dots becomes two underscores, so it cannot lead to the parent folder. With no
    // file name at all, in the next row, just the dash is left.
    QTest::newRow("dot dot") << "/x/.." << "__-";
    QTest::newRow("folder only") << "/x/" << "-";
}

void TestZipTool::folderNames()
{
    QFETCH(QString, file);
    QFETCH(QString, prefix);
    const QString folder = ZipTool().FilePathToFloderPath(file);
    const QFileInfo info(folder);
    QVERIFY(info.isDir());
    QVERIFY(!info.isSymLink());
    // The new folder must lie directly below the work root, wherever the archive itself is.
    QCOMPARE(info.path(), WorkRoot::path());
    QVERIFY2(info.fileName().startsWith(prefix), qPrintable(info.fileName()));
    // Something must follow the prefix, since two archives with equal names would otherwise get
    // the same folder.
    QVERIFY(info.fileName().size() > prefix.size());
}

void TestZipTool::sameNameNeverSharesFolder()
{
    const ZipTool tool;
    const QString first = tool.FilePathToFloderPath(QStringLiteral("/home/a/contract.ofd"));
    // The file left in the first folder would betray a second call that reused or cleared that
    // folder.
    QVERIFY(writeFile(first + QStringLiteral("/old.xml"), "old"));
    const QString second = tool.FilePathToFloderPath(QStringLiteral("/home/b/contract.ofd"));
    QVERIFY(!first.isEmpty());
    QVERIFY(first != second);
    // Hidden and System are named because the default filter would pass over hidden files and
    // broken links.
    QVERIFY(QDir(second).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    QCOMPARE(readFile(first + QStringLiteral("/old.xml")), QByteArray("old"));
}

void TestZipTool::extractAndSaveSample()
{
    const Files sample = PackageFixture::sampleV1();
    const QString zipPath = m_dir.path() + QStringLiteral("/sample.v1.ofd");
    QVERIFY(PackageFixture::writeZip(zipPath, sample));

    const ZipTool tool;
    const QString folder = tool.FilePathToFloderPath(zipPath);
    QVERIFY(QFileInfo(folder).fileName().startsWith(QStringLiteral("sample_v1_ofd")));
    // extractDir reports the files it wrote as absolute paths.
    QCOMPARE(sorted(ZipTool::extractDir(zipPath, folder)), absolutePaths(folder, sample.keys()));
    QCOMPARE(contents(folder), sample);

    const QString saved = m_dir.path() + QStringLiteral("/Doc_2023.ofd");
    QVERIFY(ZipTool::compressDir(saved, folder, false));
    // Names inside the archive are relative to the packed folder. The comparison relies on keys()
    // being in sorted order.
    QCOMPARE(sorted(ZipTool::getFileList(saved)), sample.keys());
    const QString reopened = tool.FilePathToFloderPath(saved);
    QVERIFY(QFileInfo(reopened).fileName().startsWith(QStringLiteral("Doc_2023_ofd")));
    // Unpacking the saved archive into another folder closes the circle: names and bytes must
    // equal the sample that was first packed.
    ZipTool::extractDir(saved, reopened);
    QCOMPARE(contents(reopened), sample);
}

void TestZipTool::hostileArchive()
{
    const QString zipPath = m_dir.path() + QStringLiteral("/hostile.ofd");
    QVERIFY(ZipFixture::zipEntries(zipPath, HostileArchive::traversalEntries(m_outside)));
    const QString folder = ZipTool().FilePathToFloderPath(zipPath);
    // Places where an entry that climbs up or has an absolute path could land. A file may already
    // exist there on the machine, so its presence is noted before unpacking and compared
    // afterwards instead of being required to be absent.
    const QStringList watched = {WorkRoot::path() + QStringLiteral("/evil.txt"), QDir::tempPath() + QStringLiteral("/evil.txt"),
                                 QStringLiteral("/abs/evil.txt"), QStringLiteral("/evil.txt")};
    QVector<bool> before;
    for (const QString &path : watched)
        before << QFileInfo::exists(path);

    const QStringList written = ZipTool::extractDir(zipPath, folder);

    // The one harmless entry is still unpacked; the others neither stop it nor appear in the
    // result.
    QCOMPARE(written, QStringList{folder + QStringLiteral("/OFD.xml")});
    QCOMPARE(contents(folder).keys(), QStringList{QStringLiteral("OFD.xml")});
    QCOMPARE(contents(m_outside).keys(), QStringList{QStringLiteral("keep.txt")});
    for (int i = 0; i < watched.size(); ++i)
        QCOMPARE(QFileInfo::exists(watched.at(i)), before.at(i));
}

void TestZipTool::linkEntryBlocksOnlyItsOwnPath()
{
    const QString zipPath = m_dir.path() + QStringLiteral("/links.ofd");
    // The first entry is a link, with its target path as data. The two entries below it, one
    // written with a slash and one with a backslash, must be dropped along with it, or they would
    // land outside. "lnkother.xml" merely begins with the same letters and must be kept, so paths
    // have to be compared by whole components.
    QVERIFY(ZipFixture::zipEntries(zipPath, {{QStringLiteral("Doc_0/lnk"), QFile::encodeName(m_outside), true},
                                             {QStringLiteral("Doc_0/lnk/y/z.xml"), "below", false},
                                             {QStringLiteral("Doc_0/lnk\\w.xml"), "below", false},
                                             {QStringLiteral("Doc_0/lnkother.xml"), "sibling", false},
                                             {QStringLiteral("Doc_0/real.xml"), "real", false}}));
    const QString folder = ZipTool().FilePathToFloderPath(zipPath);
    ZipTool::extractDir(zipPath, folder);
    QCOMPARE(contents(folder), (Files{{QStringLiteral("Doc_0/lnkother.xml"), "sibling"}, {QStringLiteral("Doc_0/real.xml"), "real"}}));
    QCOMPARE(contents(m_outside).keys(), QStringList{QStringLiteral("keep.txt")});
}

void TestZipTool::entryNames_data()
{
    // An empty second column means that the entry must be refused.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "Doc_0/a.xml" << "Doc_0/a.xml";
    QTest::newRow("chinese") << "Doc_0/资源/图片.png" << "Doc_0/资源/图片.png";
    QTest::newRow("hidden") << ".keep" << ".keep";
    // Dots are refused just where they make up a whole component, "." or "..", so names that
    // contain or begin with them pass.
    QTest::newRow("dots in a name") << "..hidden/x..y" << "..hidden/x..y";
    // A colon after a digit is an ordinary name, while a letter with a colon, as in the drive rows
    // below, is refused.
    QTest::newRow("digit colon") << "1:2.txt" << "1:2.txt";
    // Backslashes count as separators, which is also why the last row is seen as climbing up and
    // the unc row as absolute.
    QTest::newRow("backslashes") << "Doc_0\\b.xml" << "Doc_0/b.xml";
    QTest::newRow("up") << "../evil.txt" << "";
    QTest::newRow("up inside") << "a/../b.txt" << "";
    QTest::newRow("dot") << "./x.txt" << "";
    QTest::newRow("dot inside") << "a/./x.txt" << "";
    QTest::newRow("empty component") << "a//x.txt" << "";
    QTest::newRow("absolute") << "/abs/evil.txt" << "";
    QTest::newRow("unc") << "\\\\server\\share.txt" << "";
    QTest::newRow("drive") << "C:/evil.txt" << "";
    QTest::newRow("drive relative") << "c:evil.txt" << "";
    QTest::newRow("backslash up") << "a\\..\\..\\evil.txt" << "";
}

void TestZipTool::entryNames()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    const QString zipPath = m_dir.path() + QStringLiteral("/names.ofd");
    // The plain entry in front shows that a refused name does not make the whole archive fail.
    QVERIFY(ZipFixture::zipEntries(zipPath, {{QStringLiteral("OFD.xml"), "root", false}, {name, "entry", false}}));
    const QString folder = ZipTool().FilePathToFloderPath(zipPath);
    ZipTool::extractDir(zipPath, folder);
    Files expected{{QStringLiteral("OFD.xml"), "root"}};
    if (!written.isEmpty())
        expected[written] = "entry";
    QCOMPARE(contents(folder), expected);
}

void TestZipTool::damagedEntryIsSkipped()
{
    // Random bytes hardly shrink when packed, so the entry stays close to 64 KiB and a spot 30000
    // bytes past its name is still inside its data. The fixed seed gives the same bytes on each
    // run.
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    QRandomGenerator random(7);
    random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    const QString zipPath = m_dir.path() + QStringLiteral("/damaged.ofd");
    QVERIFY(ZipFixture::zipEntries(zipPath, {{QStringLiteral("OFD.xml"), "root", false},
                                             {QStringLiteral("Doc_0/big.bin"), noise, false},
                                             {QStringLiteral("Doc_0/after.xml"), "after", false}}));
    QFile file(zipPath);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The name also stands in the directory at the end of the archive; indexOf finds the first
    // one, which is in front of the data.
    const int middle = bytes.indexOf("Doc_0/big.bin") + 30000;
    // XOR with a nonzero value is sure to change the byte, and the file keeps its length.
    bytes[middle] = char(bytes.at(middle) ^ 0x55);
    QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
    // Closing flushes the changed bytes before the archive is opened again by name.
    file.close();

    const QString folder = ZipTool().FilePathToFloderPath(zipPath);
    // The entry behind the damaged one must still be unpacked, and the damaged one must be missing
    // from the returned list.
    QCOMPARE(sorted(ZipTool::extractDir(zipPath, folder)),
             absolutePaths(folder, {QStringLiteral("Doc_0/after.xml"), QStringLiteral("OFD.xml")}));
    // No partly written big.bin may remain on disk either.
    QCOMPARE(contents(folder).keys(), sorted({QStringLiteral("OFD.xml"), QStringLiteral("Doc_0/after.xml")}));
}

void TestZipTool::brokenFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QMap<QString, QByteArray> files = HostileArchive::brokenFiles();
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.value();
}

void TestZipTool::brokenFiles()
{
    QFETCH(QByteArray, bytes);
    const QString zipPath = m_dir.path() + QStringLiteral("/broken.ofd");
    QVERIFY(writeFile(zipPath, bytes));
    const QString folder = ZipTool().FilePathToFloderPath(zipPath);
    QVERIFY(ZipTool::extractDir(zipPath, folder).isEmpty());
    QVERIFY(contents(folder).isEmpty());
    QVERIFY(ZipTool::getFileList(zipPath).isEmpty());
    // Reading a file that is no proper archive must not alter it.
    QCOMPARE(readFile(zipPath), bytes);
}

void TestZipTool::zipBombRefused()
{
    const qint64 entryBytes = 1 << 20;
    const QString zipPath = m_dir.path() + QStringLiteral("/bomb.ofd");
    // The division rounds down and one entry is added, so the total lies above the limit in any
    // case: if the limit held 10 entries, 11 would be written.
    QVERIFY(HostileArchive::zipBomb(zipPath, int(ZipTool::kMaxUnpackedBytes / entryBytes) + 1, entryBytes));
    // The shift binds tighter than the comparison, so the bound is 10 MiB. The archive has to be
    // small for the test to show that the unpacked size is what counts.
    QVERIFY(QFileInfo(zipPath).size() < 10 << 20);
    const QString folder = ZipTool().FilePathToFloderPath(zipPath);
    QVERIFY(ZipTool::extractDir(zipPath, folder).isEmpty());
    // Refusal covers the whole archive: the entries that would still have fitted must not be left
    // behind.
    QVERIFY(contents(folder).isEmpty());
}

void TestZipTool::repackListsExactlyTheFiles()
{
    const QString folder = WorkRoot::createFolder(QStringLiteral("repack"));
    // Hidden and empty files belong in the archive just like ordinary ones.
    QVERIFY(writeFile(folder + QStringLiteral("/.keep"), ""));
    QVERIFY(writeFile(folder + QStringLiteral("/OFD.xml"), "root"));
    QVERIFY(writeFile(folder + QStringLiteral("/Doc_0/.hidden/x.xml"), "x"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/Doc_0/Empty")));
    // The links to a folder and to a file, and the named pipe, must be left out. Opening a pipe
    // that has no writer blocks, so packing would hang if it tried to read it.
    QVERIFY(QFile::link(m_outside, folder + QStringLiteral("/Doc_0/outside")));
    QVERIFY(QFile::link(m_outside + QStringLiteral("/keep.txt"), folder + QStringLiteral("/keep.txt")));
    ::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe")).constData(), 0600);

    const QString zipPath = m_dir.path() + QStringLiteral("/repack.ofd");
    QVERIFY(ZipTool::compressDir(zipPath, folder, false));
    // An empty folder has no file to carry its path, so it gets an entry of its own with a
    // trailing slash. Doc_0 needs none, as its contents name it.
    QCOMPARE(sorted(ZipTool::getFileList(zipPath)),
             sorted({QStringLiteral(".keep"), QStringLiteral("OFD.xml"), QStringLiteral("Doc_0/.hidden/x.xml"),
                     QStringLiteral("Doc_0/Empty/")}));
}

void TestZipTool::repackReplacesExistingArchive()
{
    const QString folder = WorkRoot::createFolder(QStringLiteral("replace"));
    QVERIFY(PackageFixture::writeFolder(folder, {{QStringLiteral("OFD.xml"), "new"}}));
    const QString zipPath = m_dir.path() + QStringLiteral("/replace.ofd");
    QVERIFY(ZipFixture::zipEntries(zipPath, {{QStringLiteral("old.xml"), "old", false}}));
    QVERIFY(ZipTool::compressDir(zipPath, folder, false));
    // old.xml must be gone, which shows that the archive is replaced and not added to.
    QCOMPARE(ZipTool::getFileList(zipPath), QStringList{QStringLiteral("OFD.xml")});
    // The trailing star would also catch a helper file named after the target, and none may
    // remain.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("replace.ofd*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("replace.ofd")});
}

void TestZipTool::packIntoItsOwnFolder()
{
    const QString folder = WorkRoot::createFolder(QStringLiteral("self"));
    QVERIFY(PackageFixture::writeFolder(folder, {{QStringLiteral("OFD.xml"), "x"}}));
    const QString zipPath = folder + QStringLiteral("/self.ofd");
    // In the second pass the archive from the first already lies in the folder being packed. It
    // must not pack itself, so the list stays the same.
    for (int pass = 0; pass < 2; ++pass) {
        QVERIFY(ZipTool::compressDir(zipPath, folder, false));
        QCOMPARE(ZipTool::getFileList(zipPath), QStringList{QStringLiteral("OFD.xml")});
    }
}

void TestZipTool::deleteSource_data()
{
    QTest::addColumn<bool>("deleteSource");
    QTest::newRow("keep") << false;
    QTest::newRow("delete") << true;
}

void TestZipTool::deleteSource()
{
    QFETCH(bool, deleteSource);
    const QString folder = WorkRoot::createFolder(QStringLiteral("save"));
    QVERIFY(PackageFixture::writeFolder(folder, {{QStringLiteral("OFD.xml"), "x"}}));
    // Deleting is asked for by the last argument and is expected after a successful pack; the
    // tests below cover what happens after a failure.
    QVERIFY(ZipTool::compressDir(m_dir.path() + QStringLiteral("/save.ofd"), folder, deleteSource));
    QCOMPARE(QFileInfo::exists(folder), !deleteSource);
}

void TestZipTool::failedPackKeepsTarget_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("folder is a file") << "file.txt";
    // The test turns the empty string into a null path instead of joining it to the temporary
    // folder, which would name a folder that exists.
    QTest::newRow("empty path") << "";
}

void TestZipTool::failedPackKeepsTarget()
{
    QFETCH(QString, source);
    const QString target = m_dir.path() + QStringLiteral("/target.ofd");
    QVERIFY(PackageFixture::writeZip(target, PackageFixture::sampleV1()));
    QVERIFY(writeFile(m_dir.path() + QStringLiteral("/file.txt"), "text"));
    const QByteArray original = readFile(target);
    // Taken after the input files are written, so that any later difference comes from the failed
    // pack.
    const QStringList listing = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    const QString folder = source.isEmpty() ? QString() : m_dir.path() + QLatin1Char('/') + source;
    // Has to come before the call. It keeps the expected warning out of the log and also fails the
    // test if no such warning is given.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot pack "));
    QVERIFY(!ZipTool::compressDir(target, folder, true));
    QCOMPARE(readFile(target), original);
    // With deletion asked for, file.txt must survive as well, and no half-written archive may be
    // left beside the target.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), listing);
}

void TestZipTool::unreadableFileKeepsTarget()
{
    // Root is not held back by file permissions, so the failure could not be brought about.
    if (::geteuid() == 0)
        QSKIP("root reads every file");
    const QString folder = WorkRoot::createFolder(QStringLiteral("unreadable"));
    QVERIFY(writeFile(folder + QStringLiteral("/A.xml"), "a"));
    QVERIFY(writeFile(folder + QStringLiteral("/B.xml"), "b"));
    // Write permission alone makes B.xml unreadable while A.xml can be read, so the folder as such
    // is fine and the fault lies in one file.
    QVERIFY(QFile::setPermissions(folder + QStringLiteral("/B.xml"), QFileDevice::WriteOwner));
    const QString target = m_dir.path() + QStringLiteral("/target.ofd");
    QVERIFY(writeFile(target, "original"));
    QVERIFY(!ZipTool::compressDir(target, folder, true));
    QCOMPARE(readFile(target), QByteArray("original"));
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("target.ofd*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("target.ofd")});
    // Deletion was asked for, but the source must outlive a failed pack, or its contents would be
    // lost.
    QVERIFY(QFileInfo::exists(folder));
}

void TestZipTool::directoryTargetRefused()
{
    const QString folder = WorkRoot::createFolder(QStringLiteral("dirtarget"));
    QVERIFY(PackageFixture::writeFolder(folder, {{QStringLiteral("OFD.xml"), "x"}}));
    const QString target = m_dir.path() + QStringLiteral("/folder.ofd");
    // Creating the inner file also makes folder.ofd a directory, so the target name is taken by a
    // folder with content.
    QVERIFY(writeFile(target + QStringLiteral("/inside.txt"), "inside"));
    QVERIFY(!ZipTool::compressDir(target, folder, true));
    QCOMPARE(readFile(target + QStringLiteral("/inside.txt")), QByteArray("inside"));
    QVERIFY(QFileInfo::exists(folder));
}

void TestZipTool::deleteFolderRemovesTreeNotLinkTargets()
{
    const QString folder = WorkRoot::createFolder(QStringLiteral("delete"));
    QVERIFY(writeFile(folder + QStringLiteral("/.hidden"), "h"));
    QVERIFY(writeFile(folder + QStringLiteral("/a/b/c/deep.xml"), "d"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/empty")));
    // A deletion that followed the links would reach the outside folder, either through the
    // directory link or through the file link below.
    QVERIFY(QFile::link(m_outside, folder + QStringLiteral("/a/outside")));
    QVERIFY(QFile::link(m_outside + QStringLiteral("/keep.txt"), folder + QStringLiteral("/file-link")));
    ZipTool::deleteFolder(folder);
    QVERIFY(!QFileInfo::exists(folder));
    // Content is compared, not just presence, so an emptied file would be noticed too.
    QCOMPARE(contents(m_outside), (Files{{QStringLiteral("keep.txt"), "outside"}}));
}

void TestZipTool::deleteFolderOnLinkRemovesLinkOnly()
{
    const QString link = WorkRoot::path() + QStringLiteral("/link-to-outside");
    QVERIFY(QFile::link(m_outside, link));
    ZipTool::deleteFolder(link);
    // exists() follows a link and would speak of its target, so the link itself is asked for.
    QVERIFY(!QFileInfo(link).isSymLink());
    QCOMPARE(contents(m_outside), (Files{{QStringLiteral("keep.txt"), "outside"}}));
}

void TestZipTool::deleteFolderRefuses_data()
{
    QTest::addColumn<QString>("path");
    // deleteFolder gives the test no result to check, so each row names a path that must still
    // exist afterwards.
    QTest::addColumn<QString>("survivor");
    const QString root = WorkRoot::path();
    const QString folder = WorkRoot::createFolder(QStringLiteral("through"));
    // The two link rows get a link each, so the outcome of one cannot spoil the other.
    QFile::link(m_outside, folder + QStringLiteral("/link"));
    QFile::link(m_outside, folder + QStringLiteral("/other"));
    // Qt takes an empty path as the current directory, so that is what must survive in this row
    // and the next.
    QTest::newRow("empty") << QString() << QDir::currentPath();
    QTest::newRow("relative dot") << "." << QDir::currentPath();
    QTest::newRow("temporary directory") << QDir::tempPath() << root;
    // Folders below the root may be deleted, but the root itself may not.
    QTest::newRow("the root") << root << root;
    QTest::newRow("outside") << m_outside << m_outside + "/keep.txt";
    // This path begins with the text of the root and then steps out through "..", so comparing the
    // beginning of the string would not be enough.
    QTest::newRow("climbing out") << root + "/../" + QFileInfo(m_dir.path()).fileName() << m_outside + "/keep.txt";
    // The trailing "/." makes the path mean the folder behind the link, unlike a path that ends in
    // the link itself, where just the link is removed.
    QTest::newRow("through a link") << folder + "/link/." << m_outside + "/keep.txt";
    QTest::newRow("below a link") << folder + "/other/keep.txt" << m_outside + "/keep.txt";
}

void TestZipTool::deleteFolderRefuses()
{
    QFETCH(QString, path);
    QFETCH(QString, survivor);
    ZipTool::deleteFolder(path);
    QVERIFY(QFileInfo::exists(survivor));
}

void TestZipTool::deleteFolderMissingPath()
{
    // Nothing is compared: the test passes if deleting a path that does not exist simply returns.
    ZipTool::deleteFolder(WorkRoot::path() + QStringLiteral("/never-made"));
}

QTEST_GUILESS_MAIN(TestZipTool)
#include "tst_ziptool.moc"

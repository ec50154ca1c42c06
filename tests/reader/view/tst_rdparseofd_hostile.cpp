/*
 * Feeds the loader packages built to exhaust memory, disk or time and checks that each ends in a
 * bounded result: an empty page, a picture left out, a capped page or a clean failure. load()
 * writes a package, runs it through a recorder and removes the file. Two tests replace the package
 * reader or the free space probe with the functions below; both are global to the process, so
 * cleanup() resets them after every row.
 */
#include "HostilePackage.h"
#include "LoadRecorder.h"
#include "UnitTool.h"
#include "WorkRoot.h"
#include "ZipTool.h"
#include "ofddrawdata.h"
#include "rddocscene.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <new>

namespace {
// Simulates memory running out while the package is read; it never returns a document.
OFD* failingReader(const QString&)
{
    throw std::bad_alloc();
}

// The probe is a plain function pointer, so its answer travels through this variable, set before
// the load starts.
qint64 freeSpace = 0;

qint64 injectedFreeSpace(const QString&)
{
    return freeSpace;
}

QStringList rootEntries()
{
    return QDir(WorkRoot::path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Loads the package through a loader of its own; false when the load did not end.
bool load(LoadRecorder& recorder, const PackageFixture::Files& files)
{
    // Process id and counter keep the names apart, across loads and across test programs running
    // at once.
    static int serial = 0;
    const QString path = QDir::temp().filePath(QStringLiteral("hostile_%1_%2.ofd").arg(QCoreApplication::applicationPid()).arg(++serial));
    if (!PackageFixture::writeZip(path, files))
        return false;
    recorder.start(path);
    // A load that ended in failure counts as ended too; callers read the events to tell. The file
    // is removed only after the wait, since the loader may still be reading it.
    const bool ended = recorder.wait();
    QFile::remove(path);
    return ended;
}
}

class TestRdParseOfdHostile : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void declarationsLeaveThePageEmpty_data();
    void declarationsLeaveThePageEmpty();
    void picturesBeyondTheLimitsAreNotDecoded_data();
    void picturesBeyondTheLimitsAreNotDecoded();
    void smallPictureInAHugeBoxIsDrawnAtPaintTime();
    void pageObjectsAreCapped();
    void outOfMemoryFailsTheLoadOnly();
    void archiveBeyondTheFreeSpaceIsRefused_data();
    void archiveBeyondTheFreeSpaceIsRefused();
};

void TestRdParseOfdHostile::cleanup()
{
    RdParseOfd::setPackageReader(nullptr);
    ZipTool::setFreeSpaceProbe(nullptr);
}

void TestRdParseOfdHostile::declarationsLeaveThePageEmpty_data()
{
    QTest::addColumn<PackageFixture::Files>("files");
    QTest::newRow("declaration hiding deep nesting") << HostilePackage::declarationDepth();
    QTest::newRow("one large entity used many times") << HostilePackage::quadraticEntity();
}

void TestRdParseOfdHostile::declarationsLeaveThePageEmpty()
{
    QFETCH(PackageFixture::Files, files);
    LoadRecorder recorder;
    QVERIFY(load(recorder, files));
    QCOMPARE(recorder.events, QStringList({"sign", "page 0"}));
    // The load succeeds and the page arrives, but nothing is drawn on it.
    QVERIFY(recorder.records.at(0).isEmpty());
}

// The rows sit at the edges: 8193 by 1 has few pixels but too long a side, 8192 by 7813 makes
// 64,004,096 pixels and is just over, 8000 by 8000 makes exactly 64,000,000 and passes.
void TestRdParseOfdHostile::picturesBeyondTheLimitsAreNotDecoded_data()
{
    QTest::addColumn<QSize>("declared");
    QTest::addColumn<bool>("decoded");
    QTest::newRow("30000 a side") << QSize(30000, 30000) << false;
    QTest::newRow("8193 wide") << QSize(8193, 1) << false;
    QTest::newRow("8192 a side, over 64 megapixels") << QSize(8192, 7813) << false;
    QTest::newRow("64 megapixels") << QSize(8000, 8000) << true;
}

void TestRdParseOfdHostile::picturesBeyondTheLimitsAreNotDecoded()
{
    QFETCH(QSize, declared);
    QFETCH(bool, decoded);
    LoadRecorder recorder;
    QVERIFY(load(recorder, HostilePackage::image(declared.width(), declared.height(), 50, decoded)));
    QCOMPARE(recorder.records.size(), 1);
    QCOMPARE(recorder.records.at(0).size(), 1);
    const OfdDrawData* record = recorder.records.at(0).first();
    QCOMPARE(record->kind, int(OfdDrawData::Image));
    QCOMPARE(record->bounds.width(), double(UnitTool::mmToPixel(50)));
    // A refused picture keeps its record and its box of 50 mm; only the image is null, whose size
    // is 0 by 0.
    QCOMPARE(record->image.size(), decoded ? declared : QSize(0, 0));
}

void TestRdParseOfdHostile::smallPictureInAHugeBoxIsDrawnAtPaintTime()
{
    LoadRecorder recorder;
    QVERIFY(load(recorder, HostilePackage::image(1, 1, 8000, true)));
    QCOMPARE(recorder.records.at(0).size(), 1);
    const OfdDrawData* record = recorder.records.at(0).first();
    // Scaled up to the 8000 mm box at load time, this one pixel would become an enormous bitmap,
    // so the record must keep it as it is.
    QCOMPARE(record->image.size(), QSize(1, 1));
    RdDocScene scene;
    scene.addOfdPage(recorder.pages.at(0)->pageSize, recorder.takeRecords(0));
    const QImage page = scene.getPageImage(0);
    QVERIFY(!page.isNull());
    // The black pixel covers the page from the box's corner on.
    const int corner = UnitTool::mmToPixel(10);
    // Five pixels either side of the corner stay clear of a blended edge.
    QCOMPARE(page.pixelColor(corner + 5, corner + 5), QColor(Qt::black));
    QCOMPARE(page.pixelColor(corner - 5, corner - 5), QColor(Qt::white));
}

void TestRdParseOfdHostile::pageObjectsAreCapped()
{
    LoadRecorder recorder;
    QVERIFY(load(recorder, HostilePackage::manyEmptyImages(RdParseOfd::kMaxPageObjects + 1)));
    QCOMPARE(recorder.events, QStringList({"sign", "incomplete", "page 0"}));
    QCOMPARE(recorder.records.at(0).size(), RdParseOfd::kMaxPageObjects);
    // The reason counts pages from 1, so page 0 is named as the first.
    QVERIFY(recorder.incompleteReason.contains(QStringLiteral("第1页")));
}

void TestRdParseOfdHostile::outOfMemoryFailsTheLoadOnly()
{
    const QStringList before = rootEntries();
    RdParseOfd::setPackageReader(&failingReader);
    LoadRecorder recorder;
    QVERIFY(load(recorder, HostilePackage::image(1, 1, 10, true)));
    QCOMPARE(recorder.events, QStringList({"failed"}));
    QVERIFY(recorder.failure.contains(QStringLiteral("内存不足")));
    // The exception must be caught inside the loader, and the folder it had unpacked into must be
    // gone.
    QCOMPARE(rootEntries(), before);

    // The next load on the same machinery goes through.
    RdParseOfd::setPackageReader(nullptr);
    LoadRecorder next;
    QVERIFY(load(next, HostilePackage::image(1, 1, 10, true)));
    QCOMPARE(next.events, QStringList({"sign", "page 0"}));
}

void TestRdParseOfdHostile::archiveBeyondTheFreeSpaceIsRefused_data()
{
    QTest::addColumn<qint64>("free");
    QTest::addColumn<bool>("opens");
    const qint64 package = 64 * 1024; // more than the small package unpacks to
    // Free space equal to the margin leaves nothing for the package. An unknown amount, -1, must
    // not be taken for too little.
    QTest::newRow("no room beyond the margin") << ZipTool::kFreeSpaceMargin << false;
    QTest::newRow("room for the package") << ZipTool::kFreeSpaceMargin + package << true;
    QTest::newRow("free space unknown") << qint64(-1) << true;
}

void TestRdParseOfdHostile::archiveBeyondTheFreeSpaceIsRefused()
{
    QFETCH(qint64, free);
    QFETCH(bool, opens);
    freeSpace = free;
    ZipTool::setFreeSpaceProbe(&injectedFreeSpace);
    const QStringList before = rootEntries();
    LoadRecorder recorder;
    QVERIFY(load(recorder, HostilePackage::image(1, 1, 10, true)));
    QCOMPARE(!recorder.failed, opens);
    if (!opens) {
        QCOMPARE(recorder.failure, QStringLiteral("临时文件夹的可用空间不足，无法解压该文件"));
        QCOMPARE(rootEntries(), before);
    }
}

QTEST_MAIN(TestRdParseOfdHostile)
#include "tst_rdparseofd_hostile.moc"

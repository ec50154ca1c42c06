/*
 * Writes OFD packages to a temporary folder, loads them through RdParseOfd and compares what comes
 * back with fixed expectations. A LoadRecorder starts each load, waits for its end and keeps the
 * events, pages and draw records for the checks. The failure and deletion tests also list the
 * WorkRoot folder before and after, because a load that fails or is cut short has to leave nothing
 * there, while a finished one leaves an unpacked folder to be deleted.
 */
#include "HostileArchive.h"
#include "LoadRecorder.h"
#include "PackageFixture.h"
#include "UnitTool.h"
#include "WorkRoot.h"
#include "ZipTool.h"
#include "ZipFixture.h"
#include "ofddrawdata.h"
#include "rddocscene.h"
#include "rdpkidelegate.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QStringList loggedThreadWarnings;

// A message handler is a plain function and carries no state, so matches go to the list above,
// which init() empties before each data row. While this handler is installed, other messages are
// dropped, not passed on.
void catchThreadWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && message.contains(QLatin1String("QThread")))
        loggedThreadWarnings << message;
}

int px(double mm)
{
    return UnitTool::mmToPixel(mm);
}

// Returns an empty path when the package cannot be written. The loader answers an empty name with
// a lone failed event, so a test that expects pages then fails in its own comparison.
QString writePackage(const QTemporaryDir& dir, const PackageFixture::Files& files, const QString& name = "doc.ofd")
{
    const QString path = dir.filePath(name);
    return PackageFixture::writeZip(path, files) ? path : QString();
}

// Builds the event list of a full load. For 31 pages it holds 65 entries: progress 20, sign, a
// page and a progress event for each page, then progress 100. For 30 pages it holds just sign and
// the 30 pages.
QStringList expectedEvents(int pages)
{
    const bool progress = pages > 30;
    QStringList events;
    if (progress)
        events << progressEvent(20);
    events << QStringLiteral("sign");
    for (int j = 0; j < pages; ++j) {
        events << QStringLiteral("page %1").arg(j);
        // The 75.0 keeps the division in floating point: page 1 of 31 gives about 22.4, where
        // whole numbers would give 22.
        if (progress)
            events << progressEvent(j * 75.0 / pages + 20);
    }
    if (progress)
        events << progressEvent(100);
    return events;
}

QStringList rootEntries()
{
    return QDir(WorkRoot::path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The page's Content.xml with its own page box.
QByteArray withArea(QByteArray content, const QByteArray& box)
{
    return content.replace("<ofd:Content>", "<ofd:Area><ofd:PhysicalBox>" + box + "</ofd:PhysicalBox></ofd:Area>\n<ofd:Content>");
}

// Coordinates are relative to each Boundary, so the path fills its 40 by 30 mm box. Five
// characters need four advances: "g 4 9" repeats 9 four times and puts them at 0, 9, 18, 27 and 36
// mm.
const QString kRedSquareAndText = QStringLiteral(
    "<ofd:Layer ID=\"1\" Type=\"Body\">\n"
    "<ofd:PathObject ID=\"2\" Boundary=\"20 20 40 30\" Fill=\"true\">\n"
    "<ofd:FillColor Value=\"255 0 0\"/>\n"
    "<ofd:AbbreviatedData>M 0 0 L 40 0 L 40 30 L 0 30 C</ofd:AbbreviatedData>\n"
    "</ofd:PathObject>\n"
    "<ofd:TextObject ID=\"3\" Boundary=\"20 80 60 12\" Size=\"8\">\n"
    "<ofd:FillColor Value=\"0 0 0\"/>\n"
    "<ofd:TextCode X=\"0\" Y=\"9\" DeltaX=\"g 4 9\">合同文本签</ofd:TextCode>\n"
    "</ofd:TextObject>\n"
    "</ofd:Layer>\n");

// Counts pixels below half lightness. Pure red comes out at exactly 128 and is not counted, so the
// red square does not disturb a search for stray text. A box may run past the image, as it is
// clipped first; one wholly outside gives 0.
int darkPixels(const QImage& image, const QRect& box)
{
    const QRect area = box.intersected(image.rect());
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y).lightness() < 128 ? 1 : 0;
    }
    return n;
}
}

class TestRdParseOfd : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void queuedTypesRegistered();
    void signalOrder_data();
    void signalOrder();
    void unsignedPackage();
    void pageSize_data();
    void pageSize();
    void layerOrder();
    void recordsPaint();
    void failures_data();
    void failures();
    void deletedMidLoad_data();
    void deletedMidLoad();

private:
    QTemporaryDir m_dir;
};

void TestRdParseOfd::init()
{
    QVERIFY(m_dir.isValid());
    loggedThreadWarnings.clear();
}

// The loader lives in another thread, so its signals arrive queued, and Qt drops a queued call
// whose argument types are not registered by name. The loader is constructed first so that
// registrations made on construction count.
void TestRdParseOfd::queuedTypesRegistered()
{
    const RdParseOfd loader;
    QVERIFY(!loader.parent());
    QVERIFY(loader.thread() != QThread::currentThread());
    for (const char* name : {"PageInfo*", "Signatures*", "QList<OfdDrawData *>", "QSharedPointer<OFD>"})
        QVERIFY2(QMetaType::type(QMetaObject::normalizedType(name)) != QMetaType::UnknownType, name);
}

void TestRdParseOfd::signalOrder_data()
{
    QTest::addColumn<int>("pages");
    QTest::newRow("1 page") << 1;
    QTest::newRow("30 pages: no progress") << 30;
    QTest::newRow("31 pages: progress") << 31;
}

void TestRdParseOfd::signalOrder()
{
    QFETCH(int, pages);
    LoadRecorder recorder;
    recorder.start(writePackage(m_dir, PackageFixture::generated(pages)));
    QVERIFY(recorder.wait());
    QCOMPARE(recorder.events, expectedEvents(pages));
}

// An unsigned package still gets its sign event; what marks it is the null signatures pointer and
// the empty seal list of each page.
void TestRdParseOfd::unsignedPackage()
{
    const QString file = writePackage(m_dir, PackageFixture::generated(2));
    LoadRecorder recorder;
    recorder.start(file);
    QVERIFY(recorder.wait());
    QVERIFY(!recorder.signatures);
    QVERIFY(recorder.model);
    QVERIFY(WorkRoot::contains(recorder.tempPath));
    QVERIFY(QFile::exists(recorder.tempPath + "/OFD.xml"));
    QCOMPARE(recorder.pages.size(), 2);
    for (int j = 0; j < 2; ++j) {
        const PageInfo* page = recorder.pages.at(j);
        QCOMPARE(page->index, j);
        QCOMPARE(page->pageCount, 2);
        QCOMPARE(page->filePath, file);
        QCOMPARE(page->tempPath, recorder.tempPath);
        QVERIFY(page->pkiDelegate);
        QVERIFY(!page->pkiDelegate->parent());
        QVERIFY(page->pkiDelegate->getCtSealData().isEmpty());
        // 40 text lines, 20 paths and an image a page.
        QCOMPARE(recorder.records.at(j).size(), 61);
    }
    ZipTool::deleteFolder(recorder.tempPath);
}

// An empty commonBox removes the document's box and an empty pageBox leaves the page file alone.
// In the second row both boxes exist, so the page's 50 by 60.5 mm has to win over A4.
void TestRdParseOfd::pageSize_data()
{
    QTest::addColumn<QByteArray>("commonBox");
    QTest::addColumn<QByteArray>("pageBox");
    QTest::addColumn<QSizeF>("size");
    QTest::newRow("the document's box") << QByteArray("0 0 100 200") << QByteArray() << QSizeF(px(100), px(200));
    QTest::newRow("the page's own box") << QByteArray("0 0 210 297") << QByteArray("0 0 50 60.5")
                                        << QSizeF(px(50), px(60.5));
    QTest::newRow("no box: A4") << QByteArray() << QByteArray() << QSizeF(px(210), px(297));
}

void TestRdParseOfd::pageSize()
{
    QFETCH(QByteArray, commonBox);
    QFETCH(QByteArray, pageBox);
    QFETCH(QSizeF, size);
    PackageFixture::Files files = PackageFixture::generated(1);
    QByteArray& document = files["Doc_0/Document.xml"];
    const QByteArray a4 = "<ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox>";
    document.replace(a4, commonBox.isEmpty() ? QByteArray() : "<ofd:PhysicalBox>" + commonBox + "</ofd:PhysicalBox>");
    if (!pageBox.isEmpty())
        files["Doc_0/Pages/Page_0/Content.xml"] = withArea(files["Doc_0/Pages/Page_0/Content.xml"], pageBox);
    LoadRecorder recorder;
    recorder.start(writePackage(m_dir, files));
    QVERIFY(recorder.wait());
    QCOMPARE(recorder.pages.size(), 1);
    QCOMPARE(recorder.pages.first()->pageSize, size);
}

void TestRdParseOfd::layerOrder()
{
    LoadRecorder recorder;
    recorder.start(writePackage(m_dir, PackageFixture::sampleV1()));
    QVERIFY(recorder.wait());
    QCOMPARE(recorder.pages.size(), 2);
    // Going by the expected lists, 1 is a path, 2 an image and 0 a text. Page 0 yields two paths,
    // an image and three texts, the last of them from the foreground layer.
    QList<QList<int>> kinds;
    for (const QList<OfdDrawData*>& list : qAsConst(recorder.records)) {
        kinds.append(QList<int>());
        for (const OfdDrawData* data : list)
            kinds.last() << data->kind;
    }
    // Paths, images, texts within a layer; the foreground layer's text last.
    const QList<QList<int>> expected = {{1, 1, 2, 0, 0, 0}, {1, 0, 0}};
    QCOMPARE(kinds, expected);
}

void TestRdParseOfd::recordsPaint()
{
    LoadRecorder recorder;
    recorder.start(writePackage(m_dir, PackageFixture::onePage(QString(), kRedSquareAndText)));
    QVERIFY(recorder.wait());
    QCOMPARE(recorder.pages.size(), 1);
    RdDocScene scene;
    scene.addOfdPage(recorder.pages.first()->pageSize, recorder.takeRecords(0));
    const QImage page = scene.getPageImage(0);
    QCOMPARE(page.size(), QSize(px(210), px(297)));

    const QRect square(px(20), px(20), px(40), px(30));
    QCOMPARE(page.pixelColor(square.center()), QColor(Qt::red));
    const QRect text(px(20), px(80), px(60), px(12));
    QVERIFY2(darkPixels(page, text) > 200, qPrintable(QString::number(darkPixels(page, text))));
    // The strips above and below the text box each leave one pixel row uncounted next to it, for
    // soft glyph edges. The lower strip is a full page high and relies on darkPixels() to clip it.
    QCOMPARE(darkPixels(page, QRect(0, 0, page.width(), text.top() - 1)), 0);
    QCOMPARE(darkPixels(page, QRect(0, text.bottom() + 2, page.width(), page.height())), 0);
    QCOMPARE(page.pixelColor(px(100), px(40)), QColor(Qt::white));
    QCOMPARE(page.pixelColor(px(150), px(250)), QColor(Qt::white));
}

// Runs once for all rows, so the files go into m_dir, which outlives them. The outside folder with
// its single keep.txt is what the hostile archive aims at; failures() checks that nothing is added
// or lost there.
void TestRdParseOfd::failures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("outside");
    const QString outside = m_dir.filePath("outside");
    QDir().mkpath(outside);
    QFile keep(outside + "/keep.txt");
    keep.open(QIODevice::WriteOnly);
    keep.write("kept");
    keep.close();

    QTest::newRow("missing file") << m_dir.filePath("missing.ofd") << outside;
    QTest::newRow("empty name") << QString() << outside;
    QTest::newRow("a folder") << outside << outside;
    QTest::newRow("a folder with a slash") << outside + "/" << outside;
    const QMap<QString, QByteArray> broken = HostileArchive::brokenFiles();
    for (auto it = broken.cbegin(); it != broken.cend(); ++it) {
        const QString path = m_dir.filePath(QString(it.key()).replace(' ', '_') + ".ofd");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(it.value());
        file.close();
        QTest::newRow(qPrintable(it.key())) << path << outside;
    }
    const QString hostile = m_dir.filePath("hostile.ofd");
    ZipFixture::zipEntries(hostile, HostileArchive::traversalEntries(outside));
    QTest::newRow("hostile archive") << hostile << outside;
    // From here on the archives themselves are sound and the load has to fail on their contents,
    // after unpacking.
    PackageFixture::Files badLayer = PackageFixture::generated(1);
    badLayer["Doc_0/Pages/Page_0/Content.xml"].replace("Type=\"Body\"", "Type=\"Custom\"");
    QTest::newRow("bad layer type") << writePackage(m_dir, badLayer, "badlayer.ofd") << outside;
    PackageFixture::Files noPages = PackageFixture::generated(1);
    noPages.remove("Doc_0/Document.xml");
    QTest::newRow("no document file") << writePackage(m_dir, noPages, "nopages.ofd") << outside;
}

void TestRdParseOfd::failures()
{
    QFETCH(QString, path);
    QFETCH(QString, outside);
    const QStringList before = rootEntries();
    LoadRecorder recorder;
    recorder.start(path);
    QVERIFY(recorder.wait());
    // The failed event must be the only one: no sign, page or progress may come before it.
    QCOMPARE(recorder.events, QStringList{"failed"});
    QCOMPARE(recorder.failedPath, path);
    QVERIFY(!recorder.failure.isEmpty());
    QCOMPARE(rootEntries(), before);
    QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"keep.txt"});
    QVERIFY(!QFile::exists(QDir::temp().filePath("evil.txt")));
}

void TestRdParseOfd::deletedMidLoad_data()
{
    QTest::addColumn<int>("pagesBeforeDelete");
    QTest::newRow("before the load starts") << 0;
    QTest::newRow("after the first page") << 1;
}

void TestRdParseOfd::deletedMidLoad()
{
    QFETCH(int, pagesBeforeDelete);
    const QString file = writePackage(m_dir, PackageFixture::generated(31));
    const QStringList before = rootEntries();
    const QtMessageHandler previous = qInstallMessageHandler(catchThreadWarnings);
    {
        // The inner scope destroys the recorder while the handler is still installed, so thread
        // warnings raised during its teardown are caught too.
        LoadRecorder recorder;
        if (pagesBeforeDelete > 0) {
            // Queued, so the loader is deleted from the recorder's event loop and not inside its
            // own signal. Pages already queued behind the first one call deleteLoader() again,
            // which therefore has to bear repeated calls.
            connect(recorder.loader, &RdParseOfd::sigPageFinish, &recorder, [&recorder]() { recorder.deleteLoader(); },
                    Qt::QueuedConnection);
        }
        recorder.start(file);
        if (pagesBeforeDelete > 0)
            QTRY_VERIFY_WITH_TIMEOUT(!recorder.loader, 60000);
        else
            recorder.deleteLoader();
        // Runs the event loop a little longer so that signals queued before the deletion are still
        // delivered and recorded.
        QTest::qWait(50);
        // Whatever arrived is the start of a full load, in order.
        const QStringList full = expectedEvents(31);
        // Where the load stops depends on timing, so only the prefix is compared. No events at all
        // also match; more events than a full load do not, because mid() then returns the shorter
        // full list.
        QCOMPARE(recorder.events, full.mid(0, recorder.events.size()));
        QVERIFY(recorder.pages.size() >= pagesBeforeDelete);
        // The folder changes hands with the sign event. If that never arrived, nobody here knows
        // its path, and the last comparison demands that it was removed without help.
        if (recorder.events.contains("sign"))
            ZipTool::deleteFolder(recorder.tempPath);
    }
    qInstallMessageHandler(previous);
    QCOMPARE(loggedThreadWarnings, QStringList());
    QCOMPARE(rootEntries(), before);
}

QTEST_MAIN(TestRdParseOfd)
#include "tst_rdparseofd.moc"

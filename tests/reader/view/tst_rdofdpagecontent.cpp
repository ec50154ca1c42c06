/*
 * Checks how the pages of an OFD document become draw records and, for pictures, finished pixels.
 * The tests build a package in memory from small XML snippets. Three of them parse it, call
 * records() on an RdOfdPageContent made from the document and a converter, and compare fill
 * colours or record counts; the picture test writes a zip and samples the page rendered through
 * RdDocScene. The lists that records() returns are freed here by the caller.
 */
#include "Jbig2Fixture.h"
#include "LoadRecorder.h"
#include "PackageFixture.h"
#include "Pages.h"
#include "ParsedPackage.h"
#include "Document.h"
#include "UnitTool.h"
#include "ofddrawdata.h"
#include "rddocscene.h"
#include "rdofdconverter.h"
#include "rdofdpagecontent.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
const int kPages = 100;

int px(double mm)
{
    return UnitTool::mmToPixel(mm);
}

// The path is fixed at 10 by 10 and starts at 0 0 inside the boundary, so the boundary only moves
// it: "20 20 10 10" covers 20 to 30 on both axes. Other sizes need a path of their own.
QString square(const QString& boundary, const QString& rgb)
{
    return QStringLiteral("<ofd:PathObject Boundary=\"%1\" Fill=\"true\"><ofd:FillColor Value=\"%2\"/>"
                          "<ofd:AbbreviatedData>M 0 0 L 10 0 L 10 10 L 0 10 C</ofd:AbbreviatedData></ofd:PathObject>")
        .arg(boundary, rgb);
}

QString layerOf(const QString& objects)
{
    return QStringLiteral("<ofd:Layer ID=\"50\">%1</ofd:Layer>").arg(objects);
}

// The one-page package with its page repeated: pages 1 to n - 1 are copies of page 0.
PackageFixture::Files repeated(PackageFixture::Files files, int pages)
{
    // The ID and BaseLoc built here must agree with the file keys added below: for i = 5 the entry
    // has ID 1005 and points at Pages/Page_5/Content.xml.
    QString list;
    for (int i = 0; i < pages; ++i) {
        list += QStringLiteral("<ofd:Page ID=\"%1\" BaseLoc=\"Pages/Page_%2/Content.xml\"/>").arg(1000 + i).arg(i);
        files[QStringLiteral("Doc_0/Pages/Page_%1/Content.xml").arg(i)] = files["Doc_0/Pages/Page_0/Content.xml"];
    }
    QByteArray& document = files["Doc_0/Document.xml"];
    // 11 is the length of "<ofd:Pages>", so the replacement starts just behind the opening tag and
    // swaps the old page list for the new one, keeping both tags.
    const int from = document.indexOf("<ofd:Pages>") + 11;
    document.replace(from, document.indexOf("</ofd:Pages>") - from, list.toUtf8());
    return files;
}

// Keeps the order of the records, so a comparison checks stacking as well as colour. The records
// stay owned by the caller.
QList<QColor> fillColours(const QList<OfdDrawData*>& records)
{
    QList<QColor> colours;
    for (const OfdDrawData* data : records)
        colours << data->fillColor;
    return colours;
}

// Global because a Qt message handler is a plain function and cannot carry state of its own.
QStringList loggedWarnings;

void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        loggedWarnings << message;
}

// The scene lives only for this call; the image is returned by value. A failed load gives a null
// image, which the caller has to test for.
QImage loadedPage(const QString& package)
{
    RdDocScene scene;
    return loadSinglePage(package, scene) ? scene.getPageImage(0) : QImage();
}
}

class TestRdOfdPageContent : public QObject
{
    Q_OBJECT
private slots:
    void templatesConvertedOnce();
    void missingTemplate();
    void nesting_data();
    void nesting();
    void pictures();
};

// Background templates below the page, foreground ones above, each converted once for all pages.
void TestRdOfdPageContent::templatesConvertedOnce()
{
    const PackageFixture::Files files = PackageFixture::withTemplates(
        repeated(PackageFixture::onePage(QString(), layerOf(square("20 20 10 10", "0 0 255"))), kPages),
        layerOf(square("10 10 10 10", "255 0 0")), layerOf(square("30 30 10 10", "0 255 0")));
    const ParsedPackage package(files);
    const Document* document = package.document();
    QVERIFY(document && document->Pages->PageList->size() == kPages);
    const RdOfdConverter converter(document->IDTable);
    RdOfdPageContent content(document, converter);
    QList<OfdDrawData*> previous;
    for (const Page* page : *document->Pages->PageList) {
        const QList<OfdDrawData*> records = content.records(page);
        QCOMPARE(fillColours(records), QList<QColor>({Qt::red, Qt::blue, Qt::green}));
        // The previous page's records are still alive at this point, so a differing address proves
        // that the template's record is a new object for this page and not one shared between
        // pages. Deleting them before the check could let the allocator reuse the address.
        QVERIFY(previous.isEmpty() || records.first() != previous.first());
        qDeleteAll(previous);
        previous = records;
    }
    qDeleteAll(previous);
    // One background and one foreground template give 2 conversions, however many of the 100 pages
    // use them.
    QCOMPARE(content.templateConversions(), 2);
}

void TestRdOfdPageContent::missingTemplate()
{
    const QString layers = layerOf(square("20 20 10 10", "0 0 255"));
    PackageFixture::Files files = repeated(PackageFixture::onePage(QString(), layers), 2);
    // Both pages need the edit, as the copy was made before the reference to template 77 was put
    // in.
    for (const QString& name : {QString("Doc_0/Pages/Page_0/Content.xml"), QString("Doc_0/Pages/Page_1/Content.xml")})
        files[name].replace("<ofd:Content>", "<ofd:Template TemplateID=\"77\"/><ofd:Content>");
    const ParsedPackage package(files);
    const Document* document = package.document();
    QVERIFY(document);
    const RdOfdConverter converter(document->IDTable);
    RdOfdPageContent content(document, converter);
    loggedWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
    for (const Page* page : *document->Pages->PageList) {
        const QList<OfdDrawData*> records = content.records(page);
        QCOMPARE(fillColours(records), QList<QColor>({Qt::blue}));
        qDeleteAll(records);
    }
    qInstallMessageHandler(previous);
    // Two pages refer to the template but a single entry is expected: the warning comes once per
    // missing template, not once per page.
    QCOMPARE(loggedWarnings, QStringList("A page refers to a template the document does not hold: 77"));
}

void TestRdOfdPageContent::nesting_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("records");
    // The second number is the expected record count: the one square inside the blocks, or nothing
    // when the page is refused. The document itself must still load in both cases.
    QTest::newRow("200 blocks deep: drawn") << 200 << 1;
    QTest::newRow("300 blocks deep: the page file is refused") << 300 << 0;
}

void TestRdOfdPageContent::nesting()
{
    QFETCH(int, depth);
    QFETCH(int, records);
    const QString nested = QString("<ofd:PageBlock>").repeated(depth) + square("20 20 10 10", "0 0 255")
                           + QString("</ofd:PageBlock>").repeated(depth);
    const ParsedPackage package(PackageFixture::onePage(QString(), layerOf(nested)));
    const Document* document = package.document();
    QVERIFY(document);
    const RdOfdConverter converter(document->IDTable);
    RdOfdPageContent content(document, converter);
    const QList<OfdDrawData*> list = content.records(document->Pages->PageList->first());
    QCOMPARE(list.size(), records);
    qDeleteAll(list);
}

// A JBIG2 picture is black on transparent over what lies below; a picture that does not decode
// leaves its box empty with one log line, and the rest of the page is drawn.
void TestRdOfdPageContent::pictures()
{
    const QString resources = QStringLiteral(
        "<ofd:MultiMedias><ofd:MultiMedia ID=\"2\" Type=\"Image\" Format=\"GBIG2\"><ofd:MediaFile>code.jb2</ofd:MediaFile>"
        "</ofd:MultiMedia><ofd:MultiMedia ID=\"3\" Type=\"Image\"><ofd:MediaFile>broken.png</ofd:MediaFile>"
        "</ofd:MultiMedia></ofd:MultiMedias>");
    const QString yellow = QStringLiteral(
        "<ofd:PathObject Boundary=\"20 20 16 16\" Fill=\"true\"><ofd:FillColor Value=\"255 255 0\"/>"
        "<ofd:AbbreviatedData>M 0 0 L 16 0 L 16 16 L 0 16 C</ofd:AbbreviatedData></ofd:PathObject>");
    // Resource 2 lies exactly over the yellow square, so the yellow can show through it; resource
    // 3 has a box to itself, so nothing else colours it.
    const QString images = QStringLiteral("<ofd:ImageObject Boundary=\"20 20 16 16\" ResourceID=\"2\"/>"
                                          "<ofd:ImageObject Boundary=\"60 20 16 16\" ResourceID=\"3\"/>");
    PackageFixture::Files files =
        PackageFixture::onePage(resources, layerOf(yellow + images + square("100 20 10 10", "0 0 255")));
    files["Doc_0/Res/code.jb2"] = Jbig2Fixture::pageSegments(Jbig2Fixture::kSide, Jbig2Fixture::kSide, false);
    // The eight signature bytes mark the data as PNG, but no valid chunk follows, so decoding
    // fails. The explicit length fixes how many bytes are taken.
    files["Doc_0/Res/broken.png"] = QByteArray("\x89PNG\r\n\x1a\n", 8) + " cut short";
    QTemporaryDir dir;
    const QString package = dir.filePath("pictures.ofd");
    QVERIFY(PackageFixture::writeZip(package, files));

    // Has to be registered before the page is loaded. QtTest also fails the test if the message
    // never arrives, so this checks the log line too.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot decode the picture .*/broken.png$"));
    const QImage page = loadedPage(package);
    QVERIFY(!page.isNull());
    // The picture's quarters, sampled away from their edges.
    for (const double x : {3.5, 11.5}) {
        for (const double y : {3.5, 11.5}) {
            // A sample at 3.5 falls in the middle of picture column or row 3, and on the page at
            // 20 + 3.5 = 23.5 mm. Set pixels must be black, and clear ones must let the yellow
            // through.
            const QColor expected = Jbig2Fixture::isSet(int(x), int(y)) ? Qt::black : Qt::yellow;
            QCOMPARE(page.pixelColor(px(20 + x), px(20 + y)), expected);
        }
    }
    // The middle of the broken picture's box, 60 + 8 and 20 + 8, shows bare page. The blue square
    // checked next comes after that picture in the layer, so it proves that drawing went on.
    QCOMPARE(page.pixelColor(px(68), px(28)), QColor(Qt::white));
    QCOMPARE(page.pixelColor(px(105), px(25)), QColor(Qt::blue));
}

QTEST_MAIN(TestRdOfdPageContent)
#include "tst_rdofdpagecontent.moc"

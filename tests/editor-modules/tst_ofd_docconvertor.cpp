/*
 * Converts OFD packages built by PackageFixture into a DocPassage and checks the pages, the page
 * pictures, the text blocks and the colours that come out. A package is parsed into an OFD model
 * first, then ofd_to_doc turns the model into a passage and writes the pictures into a folder that
 * getPageImgPath names. A raw model pointer must outlive the passage, while a shared one is kept
 * alive by it. Text blocks are tested apart from this path, by handing a hand-made CT_Text to
 * insertCT_TextTest.
 */
#include "ofd_docconvertor.h"

#include "docblock.h"
#include "doclayer.h"
#include "docpage.h"
#include "docpassage.h"
#include "doctextblock.h"
#include "rdcenterwidget.h"
#include "rddocscene.h"
#include "rddocview.h"

#include "CT_Color.h"
#include "CT_DocInfo.h"
#include "CT_Layer.h"
#include "CT_Path.h"
#include "CT_Text.h"
#include "Document.h"
#include "ID_Table.h"
#include "OFD.h"
#include "OFDParser.h"
#include "Page.h"
#include "Pages.h"
#include "Res.h"
#include "Signatures.h"
#include "TextCode.h"
#include "UnitTool.h"
#include "WorkRoot.h"

#include "PackageFixture.h"
#include "ParsedPackage.h"
#include "TabLoader.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QSharedPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

namespace {
using Files = PackageFixture::Files;

const QString kPagePath = QStringLiteral("Doc_0/Pages/Page_0/Content.xml");

// Puts an Area element in front of the page's Content, so the page has a size of its own. The box
// is text, which lets a row pass values such as nan.
Files withArea(Files files, const QString& box)
{
    files[kPagePath].replace("<ofd:Content>",
                             QStringLiteral("<ofd:Area><ofd:PhysicalBox>%1</ofd:PhysicalBox></ofd:Area>\n<ofd:Content>")
                                 .arg(box)
                                 .toUtf8());
    return files;
}

// Cuts the single page entry out of the document. The blank after the searched name keeps the
// enclosing Pages element from matching, and the 2 takes the closing mark of the entry along.
Files withoutPages()
{
    Files files = PackageFixture::onePage(QString(), QString());
    QByteArray& document = files[QStringLiteral("Doc_0/Document.xml")];
    const int from = document.indexOf("<ofd:Page ");
    document.remove(from, document.indexOf("/>", from) + 2 - from);
    return files;
}

// What ImageMagick reads of an image file: "FORMAT WxH alpha".
QString identify(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %wx%h %A"), path});
    // A tool that does not start or does not end within 30 seconds gives an empty string, which
    // then fails the caller's prefix check.
    if (!process.waitForFinished(30000))
        return QString();
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

// Flattens transparency, so that a transparent background and a painted white one compare as
// equal. The result is RGB32, which differingPerMille relies on.
QImage onWhite(const QImage& image)
{
    QImage white(image.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    QPainter(&white).drawImage(0, 0, image);
    return white;
}

// The share of pixels, in thousandths, that differ by more than 32 levels in a channel.
int differingPerMille(const QImage& a, const QImage& b)
{
    // Different sizes count as a complete mismatch, above the tolerance of the callers.
    if (a.size() != b.size())
        return 1000;
    qint64 off = 0;
    for (int y = 0; y < a.height(); ++y) {
        // Reads whole pixels, so both images must have 32 bits per pixel; onWhite and shifted
        // deliver that.
        const QRgb* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (qAbs(qRed(p[x]) - qRed(q[x])) > 32 || qAbs(qGreen(p[x]) - qGreen(q[x])) > 32
                || qAbs(qBlue(p[x]) - qBlue(q[x])) > 32)
                ++off;
        }
    }
    // The division rounds down. A page of 794 x 1123 has 891662 pixels, so 891 differing ones
    // still give 0 and 892 give 1. The 64-bit types keep the products from overflowing.
    return int(off * 1000 / (qint64(a.width()) * a.height()));
}

// Moves the picture sideways and fills the uncovered strip with white, as a control for the pixel
// comparison.
QImage shifted(const QImage& image, int dx)
{
    QImage moved(image.size(), QImage::Format_RGB32);
    moved.fill(Qt::white);
    QPainter(&moved).drawImage(dx, 0, image);
    return moved;
}

// Takes over the vector that getBlocks allocates and returns a copy of it. Only the vector is
// freed here, not the blocks it points to.
QVector<DocBlock*> blocksOf(DocPage* page, DocPage::Layer layer)
{
    const std::unique_ptr<QVector<DocBlock*>> blocks(page->getLayer(layer)->getBlocks());
    return *blocks;
}

// Returns null when the block holds another kind of widget.
DocTextBlock* textOf(DocBlock* block)
{
    return qobject_cast<DocTextBlock*>(block->widget());
}

// The letter spacing of each character of the text block, in percent.
QVector<double> spacings(DocTextBlock* text)
{
    QVector<double> result;
    QTextCursor cursor(text->document());
    // A cursor reports the format of the character before it, so the positions start at 1. The
    // character count includes the closing paragraph mark: "abc" counts 4 and is read at 1, 2 and
    // 3, and an empty document yields no entry.
    for (int i = 1; i <= text->document()->characterCount() - 1; ++i) {
        cursor.setPosition(i);
        result.append(cursor.charFormat().fontLetterSpacing());
    }
    return result;
}

// The first baseline of the block in page pixels.
double firstBaseline(DocBlock* block)
{
    QTextDocument* document = textOf(block)->document();
    // Asking for the rectangle makes the document lay the block out. Without it the layout may
    // have no line yet for lineAt(0).
    document->documentLayout()->blockBoundingRect(document->firstBlock());
    const QTextLayout* layout = document->firstBlock().layout();
    const QTextLine line = layout->lineAt(0);
    // Adds up the offsets from the page to the block, to the paragraph, to the line and down to
    // its baseline.
    return block->pos().y() + layout->position().y() + line.y() + line.ascent();
}

// Builds a text object with one run, which the caller owns. The geometry is fixed: the box starts
// at 20, 30 mm and the run lies 5, 7 mm inside it, so the text starts at x = 25 mm with its
// baseline at y = 37 mm.
CT_Text* newText(double size, const QString& content, const QString& deltaX, const QString& deltaY)
{
    auto* text = new CT_Text;
    text->Boundary = ST_Box(20, 30, 100, 10);
    text->Size = size;
    auto* run = new TextCode;
    run->X = 5;
    run->Y = 7;
    run->Text = content;
    run->DeltaX = ST_Array(QStringLiteral("DeltaX"), deltaX);
    run->DeltaY = ST_Array(QStringLiteral("DeltaY"), deltaY);
    text->TextCodes->append(run);
    return text;
}

// Looks at the entry itself and does not follow a link. An entry that cannot be read gives 0,
// which no expected mode equals.
mode_t modeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}
}

class TestOfdDocConvertor : public QObject
{
    Q_OBJECT
private slots:
    void conversion_data();
    void conversion();
    void nullPackage();
    void pixelsMatchTheReader_data();
    void pixelsMatchTheReader();
    void textAboveEarlierPath();
    void folderInWorkingRoot();
    void folderOutsideWorkingRoot();
    void linkAtFolderNameNotFollowed();
    void sharedModelOutlivesCaller();
    void laterPagesOnlyOnce();
    void textBlocks_data();
    void textBlocks();
    void firstBaselineOnRun_data();
    void firstBaselineOnRun();
    void weightsAndLayers();
    void coloursThroughThePackage_data();
    void coloursThroughThePackage();
};

void TestOfdDocConvertor::conversion_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QVector<QSize>>("sizes");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("isSigned");
    // A4 at 96 pixels per inch: 210 mm * 96 / 25.4 = 793.7 and 297 mm gives 1122.5, rounded to 794
    // x 1123. The other sizes follow the same way, for example 100 mm to 378.
    const QSize a4(794, 1123);
    QTest::newRow("sampleV1") << PackageFixture::sampleV1() << QVector<QSize>{a4, a4} << QStringLiteral("采购合同 Purchase contract")
                              << true;
    QTest::newRow("generated 15") << PackageFixture::generated(15) << QVector<QSize>(15, a4)
                                  << QStringLiteral("生成的文档 15 pages") << false;
    QTest::newRow("no Area") << PackageFixture::onePage(QString(), QString()) << QVector<QSize>{a4} << QString()
                             << false;
    QTest::newRow("Area 100 x 50") << withArea(PackageFixture::onePage(QString(), QString()), "0 0 100 50")
                                   << QVector<QSize>{QSize(378, 189)} << QString() << false;
    // A box with a number that is not finite must give the same size as a page without an Area.
    QTest::newRow("Area not finite") << withArea(PackageFixture::onePage(QString(), QString()), "0 0 nan 50")
                                     << QVector<QSize>{a4} << QString() << false;
    // Even without pages a passage is expected, with empty lists and an existing picture folder.
    QTest::newRow("no pages") << withoutPages() << QVector<QSize>() << QString() << false;
    // Wider than a page image may be: the page comes without picture and snapshot.
    QTest::newRow("Area beyond 8192 px") << withArea(PackageFixture::onePage(QString(), QString()), "0 0 2200 100")
                                         << QVector<QSize>{QSize(8315, 378)} << QString() << false;
}

void TestOfdDocConvertor::conversion()
{
    QFETCH(Files, files);
    QFETCH(QVector<QSize>, sizes);
    QFETCH(QString, title);
    QFETCH(bool, isSigned);
    // Without the outside tool the other checks still run, and the row is reported as skipped only
    // at its end.
    const bool haveIdentify = !QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty();
    ParsedPackage package(files);
    QVERIFY(package.root());
    OFD_DocConvertor convertor;
    const std::unique_ptr<DocPassage> passage(convertor.ofd_to_doc(package.root()));
    QVERIFY(passage);
    QVERIFY(passage->isHidden());
    QCOMPARE(passage->getPages()->size(), sizes.size());
    QCOMPARE(passage->getPageImgCount(), sizes.size());
    QCOMPARE(passage->version, package.root()->Version);
    QCOMPARE(passage->docType, QStringLiteral("OFD"));
    // Rows without a title leave this comparison out.
    if (!title.isEmpty())
        QCOMPARE(passage->getDocInfo()->Title, title);
    QCOMPARE(passage->getPublicRes()->size(), package.document()->PublicResources->size());
    QCOMPARE(passage->getSignatures() != nullptr, isSigned);
    // The passage must hand out the parsed list itself, not a copy, since the pointers are
    // compared.
    if (isSigned)
        QCOMPARE(passage->getSignatures(), package.signatures());
    const QString folder = passage->getPageImgPath();
    QVERIFY(folder.endsWith(QLatin1Char('/')));
    QVERIFY(QFileInfo(folder).isDir());
    for (int i = 0; i < sizes.size(); ++i) {
        DocPage* page = passage->getPage(i);
        QCOMPARE(page->getSize(), sizes.at(i));
        QCOMPARE(page->getCurrentPageNo(), i + 1);
        // The first twelve pages are visible and later ones hidden. The row with 15 pages covers
        // both sides of that limit.
        QCOMPARE(page->isHidden(), i >= 12);
        // The two kinds of picture are numbered differently: the PNG of the first page is 0.png,
        // while its JPG is 1.jpg.
        const QString file = folder + QStringLiteral("%1.png").arg(i);
        // Such a page keeps its size and number, but neither of its two files may exist.
        if (sizes.at(i).width() > OFD_DocConvertor::kMaxImageSide) {
            QVERIFY(!QFileInfo::exists(file));
            QVERIFY(!QFileInfo::exists(folder + QStringLiteral("%1.jpg").arg(i + 1)));
            continue;
        }
        const QImage image(file);
        QCOMPARE(image.size(), sizes.at(i));
        QVERIFY(image.hasAlphaChannel());
        // The corner carries no content in these packages, so it must stay fully transparent; the
        // picture has no white background painted into it.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        if (haveIdentify)
            QVERIFY2(identify(file).startsWith(QStringLiteral("PNG %1x%2 ").arg(sizes.at(i).width()).arg(sizes.at(i).height())),
                     qPrintable(identify(file)));
    }
    // One picture too many would bear the page count as its name, which is 0.png for the package
    // without pages.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("%1.png").arg(sizes.size())));
    // A skip ends the function, so it has to stay behind the other checks.
    if (!haveIdentify)
        QSKIP("ImageMagick's identify is not installed");
}

void TestOfdDocConvertor::nullPackage()
{
    OFD_DocConvertor convertor;
    // The cast selects the overload for raw pointers; the next line goes through the one for
    // shared pointers. Both must answer a null model with a null passage.
    QCOMPARE(convertor.ofd_to_doc(static_cast<OFD*>(nullptr)), nullptr);
    QCOMPARE(convertor.ofd_to_doc(QSharedPointer<OFD>()), nullptr);
}

void TestOfdDocConvertor::pixelsMatchTheReader_data()
{
    QTest::addColumn<Files>("files");
    QTest::newRow("sampleV1") << PackageFixture::sampleV1();
    QTest::newRow("generated 3") << PackageFixture::generated(3);
}

// Sends the same files down two ways: zipped and loaded into a reader tab, and parsed and
// converted. Both pictures of a page are laid on white, and at most 5 per mille of the pixels may
// differ, which is up to 5349 of the 891662 on an A4 page.
void TestOfdDocConvertor::pixelsMatchTheReader()
{
    QFETCH(Files, files);
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("doc.ofd"));
    QVERIFY(PackageFixture::writeZip(zip, files));
    RdCenterWidget tab;
    QVERIFY(loadIntoTab(tab, zip));
    RdDocScene* scene = tab.findChild<RdDocView*>()->getScene();
    ParsedPackage package(files);
    OFD_DocConvertor convertor;
    const std::unique_ptr<DocPassage> passage(convertor.ofd_to_doc(package.root()));
    // An empty passage would otherwise pass, because the loop would compare nothing.
    QVERIFY(passage->getPages()->size() > 0);
    for (int i = 0; i < passage->getPages()->size(); ++i) {
        const QImage reader = onWhite(scene->getPageImage(i));
        const QImage ours = onWhite(QImage(passage->getPageImgPath() + QStringLiteral("%1.png").arg(i)));
        const int off = differingPerMille(ours, reader);
        QVERIFY2(off <= 5, qPrintable(QStringLiteral("page %1: %2 per mille differ").arg(i).arg(off)));
        // Shows that the tolerance can notice a misplaced page: moved by 3 pixels, the picture of
        // the first page must exceed the limit that it met in place. Later pages are not held to
        // this.
        const int moved = differingPerMille(shifted(ours, 3), reader);
        QVERIFY2(i > 0 || moved > 5, qPrintable(QStringLiteral("moved: %1 per mille differ").arg(moved)));
    }
}

// Within a layer texts lie above paths, whatever their order in the file.
void TestOfdDocConvertor::textAboveEarlierPath()
{
    // The blue text comes first and a red path filling the same box comes second. Painting in file
    // order would bury the text under the path.
    const QString objects = QStringLiteral(
        "<ofd:TextObject ID=\"1\" Boundary=\"10 10 100 20\" Size=\"15\">"
        "<ofd:FillColor Value=\"0 0 255\"/><ofd:TextCode X=\"0\" Y=\"14\">■■■■</ofd:TextCode></ofd:TextObject>"
        "<ofd:PathObject ID=\"2\" Boundary=\"10 10 100 20\" Fill=\"true\">"
        "<ofd:FillColor Value=\"255 0 0\"/><ofd:AbbreviatedData>M 0 0 L 100 0 L 100 20 L 0 20 C</ofd:AbbreviatedData>"
        "</ofd:PathObject>");
    ParsedPackage package(PackageFixture::onePage(QString(), QStringLiteral("<ofd:Layer ID=\"3\">%1</ofd:Layer>").arg(objects)));
    OFD_DocConvertor convertor;
    const std::unique_ptr<DocPassage> passage(convertor.ofd_to_doc(package.root()));
    const QImage image(passage->getPageImgPath() + QStringLiteral("0.png"));
    int blue = 0;
    int red = 0;
    // Scans exactly the box both objects share, 10 to 110 mm across and 10 to 30 mm down.
    for (int y = UnitTool::mmToPixel(10); y < UnitTool::mmToPixel(30); ++y) {
        for (int x = UnitTool::mmToPixel(10); x < UnitTool::mmToPixel(110); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each comparison adds 0 or 1. The wide thresholds leave out the blended pixels along
            // the glyph edges.
            blue += c.blue() > 200 && c.red() < 50;
            red += c.red() > 200 && c.blue() < 50;
        }
    }
    // Red must show up as well, otherwise blue could win merely because the path was not drawn.
    QVERIFY(red > 0);
    QVERIFY2(blue > 1000, qPrintable(QString::number(blue)));
}

void TestOfdDocConvertor::folderInWorkingRoot()
{
    const QString folder = WorkRoot::createFolder(QStringLiteral("conv"));
    QVERIFY(!folder.isEmpty());
    // Without a trailing slash, appending "img/" names a folder beside the package and not one
    // inside it.
    const QString clean = QDir::cleanPath(folder);
    QVERIFY(PackageFixture::writeFolder(clean, PackageFixture::sampleV1()));
    const QString expected = clean + QStringLiteral("img/");
    // The second round meets the folder and pictures left by the first. It must settle on the same
    // path again, still open to its owner only.
    for (int round = 0; round < 2; ++round) {
        const std::unique_ptr<OFD> model(OFDParser(clean + QStringLiteral("/OFD.xml")).ofd);
        QVERIFY(model);
        OFD_DocConvertor convertor;
        const std::unique_ptr<DocPassage> passage(convertor.ofd_to_doc(model.get()));
        QCOMPARE(passage->getPageImgPath(), expected);
        QCOMPARE(modeOf(expected), mode_t(0700));
        // Both names belong to the second page, as the PNG files count from 0 and the JPG files
        // from 1.
        QVERIFY(QFileInfo::exists(expected + QStringLiteral("1.png")));
        QVERIFY(QFileInfo::exists(expected + QStringLiteral("2.jpg")));
    }
    QVERIFY(WorkRoot::removePath(expected));
    QVERIFY(WorkRoot::removePath(clean));
}

// Here the pictures must go to a folder in the working root, and the package folder must hold the
// same files after the conversion as before it.
void TestOfdDocConvertor::folderOutsideWorkingRoot()
{
    ParsedPackage package(PackageFixture::movedTo(QStringLiteral("pkg/"), PackageFixture::sampleV1()),
                          QStringLiteral("pkg/OFD.xml"));
    QVERIFY(package.root());
    const Files before = PackageFixture::snapshot(package.folder());
    OFD_DocConvertor convertor;
    const std::unique_ptr<DocPassage> passage(convertor.ofd_to_doc(package.root()));
    const QString folder = passage->getPageImgPath();
    QVERIFY(WorkRoot::contains(folder));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("0.png")));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("1.jpg")));
    QCOMPARE(PackageFixture::snapshot(package.folder()), before);
    // The fixture does not clean up this folder, because it lies outside the package.
    QVERIFY(WorkRoot::removePath(folder));
}

// A link already occupies the name the pictures would normally get. The converter must pick
// another folder in the working root and leave both the link and its target as they were.
void TestOfdDocConvertor::linkAtFolderNameNotFollowed()
{
    const QString folder = QDir::cleanPath(WorkRoot::createFolder(QStringLiteral("conv")));
    QVERIFY(PackageFixture::writeFolder(folder, PackageFixture::onePage(QString(), QString())));
    QTemporaryDir elsewhere;
    // Creates the link under the picture folder's name, pointing to the empty directory elsewhere.
    QVERIFY(QFile::link(elsewhere.path(), folder + QStringLiteral("img")));
    const std::unique_ptr<OFD> model(OFDParser(folder + QStringLiteral("/OFD.xml")).ofd);
    OFD_DocConvertor convertor;
    const std::unique_ptr<DocPassage> passage(convertor.ofd_to_doc(model.get()));
    QVERIFY(passage->getPageImgPath() != folder + QStringLiteral("img/"));
    QVERIFY(WorkRoot::contains(passage->getPageImgPath()));
    QVERIFY(QFileInfo::exists(passage->getPageImgPath() + QStringLiteral("0.png")));
    // A file in here would mean that pictures were written through the link.
    QVERIFY(QDir(elsewhere.path()).isEmpty());
    QVERIFY(QFileInfo(folder + QStringLiteral("img")).isSymLink());
    WorkRoot::removePath(passage->getPageImgPath());
    WorkRoot::removePath(folder + QStringLiteral("img"));
    WorkRoot::removePath(folder);
}

// Passes the model as a shared pointer and then drops the caller's reference, so the passage has
// to keep the resources and signatures valid by itself.
void TestOfdDocConvertor::sharedModelOutlivesCaller()
{
    ParsedPackage files(PackageFixture::sampleV1());
    QSharedPointer<OFD> model(OFDParser(files.folder() + QStringLiteral("/OFD.xml")).ofd);
    QVERIFY(model);
    OFD_DocConvertor convertor;
    std::unique_ptr<DocPassage> passage(convertor.ofd_to_doc(model));
    // The weak pointer observes the model without keeping it alive.
    const QWeakPointer<OFD> watch = model;
    model.reset();
    QVERIFY(!watch.isNull());
    QVERIFY(passage->getPublicRes()->size() > 0);
    QVERIFY(!passage->getPublicRes()->first()->Fonts->isEmpty());
    QVERIFY(passage->getSignatures()->SignatureEntries->size() == 2);
    passage.reset();
    // The converter still exists at this point, so this also shows that it holds no reference of
    // its own.
    QVERIFY(watch.isNull());
}

// Calls ThreadShowPage by hand on a converted passage. Pages already present must not be added
// again, and removed ones must come back.
void TestOfdDocConvertor::laterPagesOnlyOnce()
{
    ParsedPackage package(PackageFixture::generated(13));
    OFD_DocConvertor convertor;
    const std::unique_ptr<DocPassage> passage(convertor.ofd_to_doc(package.root()));
    QVector<Page*>* pages = package.document()->Pages->PageList;
    // All 13 pages exist after the conversion, so this call must change nothing.
    convertor.ThreadShowPage(passage.get(), pages, 13);
    QCOMPARE(passage->getPages()->size(), 13);
    // Removing the last page first keeps index 11 valid for the next line.
    passage->removePage(12);
    passage->removePage(11);
    // The limit of 40 lies beyond the 13 pages. The call must stop at the end of the list and
    // refill the two gaps with pages numbered 12 and 13.
    convertor.ThreadShowPage(passage.get(), pages, 40);
    QCOMPARE(passage->getPages()->size(), 13);
    QCOMPARE(passage->getPage(11)->getCurrentPageNo(), 12);
    QCOMPARE(passage->getPage(12)->getCurrentPageNo(), 13);
}

void TestOfdDocConvertor::textBlocks_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("deltaX");
    QTest::addColumn<QString>("deltaY");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QVector<double>>("spacing");
    QTest::addColumn<double>("lineHeight");
    QTest::addColumn<int>("heightType");
    // This variable stands for single line spacing, where the height value plays no part; the rows
    // pair it with 0.
    const int fixed = QTextBlockFormat::SingleHeight;
    const int minimum = QTextBlockFormat::MinimumHeight;
    // An advance below one becomes a percentage, 0.5 giving 50, and larger ones are expected as
    // 100. Two advances serve three characters, so the last one also covers the final character.
    QTest::newRow("advances below one") << "abc" << "0.5 0.5" << "" << "abc" << QVector<double>{50, 50, 50} << 0.0 << fixed;
    QTest::newRow("g form") << "abc" << "g 2 4.2" << "" << "abc" << QVector<double>{100, 100, 100} << 0.0 << fixed;
    QTest::newRow("more advances than characters") << "ab" << "1 1 1" << "" << "ab" << QVector<double>{100, 100}
                                                   << 0.0 << fixed;
    // The g form repeats a value: "g 2 0.75" stands for 0.75 twice. The list is thus 0.25, 0.75,
    // 0.75, and the fourth character takes over the last value, giving 25, 75, 75, 75.
    QTest::newRow("mixed") << "abcd" << "0.25 g 2 0.75" << "" << "abcd" << QVector<double>{25, 75, 75, 75} << 0.0 << fixed;
    // A run without text still makes a block, but its advance has no effect: the line height type
    // stays at the minimum kind.
    QTest::newRow("empty run") << "" << "0.5" << "" << "" << QVector<double>() << 0.0 << minimum;
    QTest::newRow("DeltaY only") << "xy" << "" << "5 6" << "xy" << QVector<double>{100, 100} << 24.0 << minimum;
    QTest::newRow("DeltaX wins over DeltaY") << "xy" << "0.5" << "5 6" << "xy" << QVector<double>{50, 50} << 0.0 << fixed;
}

// Inserts one text object into a bare page, without a package, and reads the result back from the
// text document of the block.
void TestOfdDocConvertor::textBlocks()
{
    QFETCH(QString, content);
    QFETCH(QString, deltaX);
    QFETCH(QString, deltaY);
    QFETCH(QString, inserted);
    QFETCH(QVector<double>, spacing);
    QFETCH(double, lineHeight);
    QFETCH(int, heightType);
    const std::unique_ptr<CT_Text> text(newText(5.29, content, deltaX, deltaY));
    text->Italic = true;
    text->Weight = 700;
    DocPage page(nullptr);
    OFD_DocConvertor convertor;
    convertor.insertCT_TextTest(&page, DocPage::Foreground, text.get());
    const QVector<DocBlock*> blocks = blocksOf(&page, DocPage::Foreground);
    // One run makes one block, even when its text is empty.
    QCOMPARE(blocks.size(), 1);
    DocTextBlock* block = textOf(blocks.first());
    QCOMPARE(block->toPlainText(), inserted);
    QCOMPARE(spacings(block), spacing);
    const QTextBlockFormat format = block->document()->firstBlock().blockFormat();
    QCOMPARE(format.lineHeight(), lineHeight);
    QCOMPARE(format.lineHeightType(), heightType);
    // An empty document has no character whose font could be read.
    if (!inserted.isEmpty()) {
        QTextCursor cursor(block->document());
        cursor.setPosition(1);
        const QFont font = cursor.charFormat().font();
        // 5.29 mm is close to 20 pixels at 96 per inch.
        QCOMPARE(font.pixelSize(), UnitTool::mmToPixel(5.29));
        QVERIFY(font.italic());
        QCOMPARE(font.weight(), 75);
    }
    // The box starts at 20 mm and the run 5 mm further in.
    QCOMPARE(blocks.first()->pos().x(), double(UnitTool::mmToPixel(25)));
}

void TestOfdDocConvertor::firstBaselineOnRun_data()
{
    QTest::addColumn<double>("size");
    // 3.175 mm is exactly 12 pixels, whereas 10 mm is 37.8, so sizes with and without a rounding
    // error are both covered.
    QTest::newRow("3.175 mm") << 3.175;
    QTest::newRow("5.29 mm") << 5.29;
    QTest::newRow("10 mm") << 10.0;
}

// A text widget is placed by its top edge, but a run is given by its baseline. The test therefore
// adds up the laid out line and compares it with the run, with and without letter spacing.
void TestOfdDocConvertor::firstBaselineOnRun()
{
    QFETCH(double, size);
    for (const QString& deltaX : {QString(), QStringLiteral("0.5 0.5")}) {
        // Chinese and Latin letters may come from different fonts, which can change the ascent of
        // the line.
        const std::unique_ptr<CT_Text> text(newText(size, QStringLiteral("采购Agj"), deltaX, QString()));
        DocPage page(nullptr);
        OFD_DocConvertor convertor;
        convertor.insertCT_TextTest(&page, DocPage::Body, text.get());
        const QVector<DocBlock*> blocks = blocksOf(&page, DocPage::Body);
        QCOMPARE(blocks.size(), 1);
        // Box top plus the run's offset, both as set by newText.
        const double run = UnitTool::mmToPixel(30 + 7);
        QVERIFY2(qAbs(firstBaseline(blocks.first()) - run) <= 1,
                 qPrintable(QStringLiteral("%1 against %2").arg(firstBaseline(blocks.first())).arg(run)));
    }
}

void TestOfdDocConvertor::weightsAndLayers()
{
    OFD_DocConvertor convertor;
    // The results are Qt 5 font weights, 50 for normal and 75 for bold. Of the values tried, 500
    // is the lowest that turns bold.
    QCOMPARE(convertor.getWeight(400), 50);
    QCOMPARE(convertor.getWeight(500), 75);
    QCOMPARE(convertor.getWeight(900), 75);
    const struct
    {
        const char* type;
        DocPage::Layer layer;
    } kinds[] = {{"Body", DocPage::Body},
                 {"Foreground", DocPage::Foreground},
                 {"Background", DocPage::Background},
                 {"body", DocPage::Body},
                 {"", DocPage::Body}};
    for (const auto& kind : kinds) {
        CT_Layer layer(QStringLiteral("Body"), 0, nullptr);
        // Set after construction, so that the spellings no layer kind matches reach layerOf too.
        // "body" in lower case and the empty type must both end up as Body.
        layer.Type = QString::fromLatin1(kind.type);
        QCOMPARE(OFD_DocConvertor::layerOf(&layer), kind.layer);
    }
}

// Space 0 stands for a colour without a colour space; 50 and 51 are the identifiers declared in
// the package the test builds. A value with too few components for its space must come out black.
void TestOfdDocConvertor::coloursThroughThePackage_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("space");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("RGB without space") << "255 0 0" << 0 << QColor(Qt::red);
    // Without a space three components are expected, so two are not enough.
    QTest::newRow("two components without space") << "255 0" << 0 << QColor(Qt::black);
    QTest::newRow("Gray") << "128" << 50 << QColor(128, 128, 128);
    QTest::newRow("CMYK") << "0 255 255 0" << 51 << QColor::fromCmyk(0, 255, 255, 0);
    QTest::newRow("CMYK with three components") << "0 255 255" << 51 << QColor(Qt::black);
}

// The colour spaces are those of the converted package.
void TestOfdDocConvertor::coloursThroughThePackage()
{
    QFETCH(QString, value);
    QFETCH(int, space);
    QFETCH(QColor, colour);
    ParsedPackage package(PackageFixture::onePage(QStringLiteral("<ofd:ColorSpaces><ofd:ColorSpace ID=\"50\" Type=\"Gray\"/>"
                                                                 "<ofd:ColorSpace ID=\"51\" Type=\"CMYK\"/></ofd:ColorSpaces>"),
                                                  QString()));
    QVERIFY(package.root());
    OFD_DocConvertor convertor;
    const std::unique_ptr<DocPassage> passage(convertor.ofd_to_doc(package.root()));
    // The table of the parsed package lets the colour find its space by identifier. Space 0 goes
    // without a table.
    CT_Color color(value, 0, space, space ? package.document()->IDTable : nullptr, 255);
    QCOMPARE(convertor.ctColorToQColor(&color), colour);
    // A colour that is absent counts as black.
    QCOMPARE(convertor.ctColorToQColor(nullptr), QColor(Qt::black));
}

QTEST_MAIN(TestOfdDocConvertor)
#include "tst_ofd_docconvertor.moc"

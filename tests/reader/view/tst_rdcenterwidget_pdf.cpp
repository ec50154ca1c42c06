#include "CT_SealData.h"
#include "CryptoFixtures.h"
#include "FixtureFile.h"
#include "PdfFixture.h"
#include "PdfSamples.h"
#include "PdfSigner.h"
#include "TabProbe.h"
#include "TestHttpServer.h"
#include "TestTrust.h"
#include "rdcenterwidget.h"
#include "rddocscene.h"
#include "rddocview.h"
#include "rdpageitem.h"
#include "rdpdfdocument.h"
#include "rdpdfopening.h"
#include "rdsigntipswidget.h"
#include "rdthumbnailitem.h"

#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace TabProbe;

namespace {

const int kPages = 40;
const QByteArray kPin = "123456";
// The issuer's address answers this late: the verification waits for it.
const int kIssuerDelayMs = 3000;

int pdfPageCount(const QString& file)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {"--show-npages", file});
    if (!qpdf.waitForFinished())
        return -1;
    return qpdf.readAllStandardOutput().trimmed().toInt();
}

} // namespace

// The PDF road into a document tab: every page at its size at once, images rendered on demand for
// what is in view, the zoom, printing, and the verdict of the verification arriving later.
class TestRdCenterWidgetPdf : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pagesHaveTheirSizesAtOnce();
    void scrollingRendersWhatComesIntoView();
    void zoomRendersWhatIsInView();
    void highZoomRendersNoNeighbours();
    void pageThatCannotRenderStaysBlank();
    void thumbnailsInViewAreRendered();
    void printsEveryPage();
    void verdictArrivesWhileTheWindowAnswers();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Opens the file into a new shown tab as the main window does; false when the opening failed.
    bool openIntoTab(const QString& file);
    RdPageItem* page(int index) const { return pageOf(*m_tab, index); }
    // The page shows its image at its laid-out size.
    bool painted(int index) const;
    int paintedCount() const;

    QTemporaryDir m_dir;
    std::unique_ptr<RdCenterWidget> m_tab;
    QSize m_size; // of a page at scale 1
};

void TestRdCenterWidgetPdf::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path("settings"));
    QVERIFY(PdfFixture::writePages(path("pages.pdf"), kPages, QPageSize::A4));
    QVERIFY(PdfFixture::writePages(path("four.pdf"), 4));
}

void TestRdCenterWidgetPdf::init()
{
    QVERIFY(openIntoTab(path("pages.pdf")));
    m_size = QSize(page(0)->width(), page(0)->height());
}

void TestRdCenterWidgetPdf::cleanup()
{
    m_tab.reset();
}

bool TestRdCenterWidgetPdf::openIntoTab(const QString& file)
{
    m_tab = std::make_unique<RdCenterWidget>();
    m_tab->resize(1000, 700);
    m_tab->show();
    RdPdfOpening opening;
    if (!opening.open(file))
        return false;
    m_tab->loadPdf(opening);
    return m_tab->fzContext && m_tab->fzDocument;
}

bool TestRdCenterWidgetPdf::painted(int index) const
{
    const RdPageItem* item = page(index);
    return item && item->pictureSize() == QSize(item->width(), item->height());
}

int TestRdCenterWidgetPdf::paintedCount() const
{
    int count = 0;
    for (int i = 0; i < kPages; ++i)
        count += page(i)->pictureSize().isEmpty() ? 0 : 1;
    return count;
}

void TestRdCenterWidgetPdf::pagesHaveTheirSizesAtOnce()
{
    // Before any image arrived: A4 at 72 dpi, every page, stacked 5 pixels apart.
    QCOMPARE(m_size, QSize(595, 842));
    QCOMPARE(m_tab->getPageCount(), kPages);
    for (int i = 0; i < kPages; ++i) {
        QCOMPARE(QSize(page(i)->width(), page(i)->height()), m_size);
        QCOMPARE(int(page(i)->y()), 5 + i * (842 + 5));
    }
    QTRY_VERIFY(painted(0));
    QVERIFY(painted(1));
    // Pages far from view are never rendered.
    QTest::qWait(300);
    QVERIFY(!painted(20) && !painted(kPages - 1));
}

void TestRdCenterWidgetPdf::scrollingRendersWhatComesIntoView()
{
    m_tab->turnToPage(25);
    QCOMPARE(m_tab->getCurrenPage(), 25);
    QTRY_VERIFY(painted(25));
    // Through every page: the images far behind are released.
    for (int i = 0; i < kPages; ++i) {
        m_tab->turnToPage(i);
        QTRY_VERIFY(painted(i));
    }
    const qint64 pageBytes = qint64(m_size.width()) * m_size.height() * 7;
    QVERIFY2(paintedCount() * pageBytes <= (qint64(96) << 20) + 5 * pageBytes, qPrintable(QString::number(paintedCount())));
    QVERIFY(!painted(0));
    m_tab->turnToPage(0);
    QTRY_VERIFY(painted(0));
}

void TestRdCenterWidgetPdf::zoomRendersWhatIsInView()
{
    m_tab->turnToPage(10);
    QTRY_VERIFY(painted(10));
    // "200%" as the main window applies it to a PDF tab: every page has its new size at once.
    m_tab->setZoomScale(2.0);
    m_tab->updateDocument(m_tab->getZoomScale());
    for (int i = 0; i < kPages; ++i)
        QCOMPARE(QSize(page(i)->width(), page(i)->height()), m_size * 2);
    QCOMPARE(m_tab->getCurrenPage(), 10);
    QTRY_VERIFY(painted(10));
    QTest::qWait(300);
    QVERIFY(!painted(0) && !painted(kPages - 1));
    QVERIFY(page(0)->pictureSize().isEmpty());
}

// At 400 % one page image takes more than half the budget: the page in view only.
void TestRdCenterWidgetPdf::highZoomRendersNoNeighbours()
{
    m_tab->turnToPage(10);
    m_tab->setZoomScale(4.0);
    m_tab->updateDocument(m_tab->getZoomScale());
    QTRY_VERIFY(painted(10));
    QTest::qWait(500);
    for (int i = 0; i < kPages; ++i)
        QVERIFY2(painted(i) == (i == 10), qPrintable(QString::number(i)));
}

void TestRdCenterWidgetPdf::pageThatCannotRenderStaysBlank()
{
    const QString file = path("broken.pdf");
    QVERIFY(writeFixture(file, PdfSamples::brokenSecondPage()));
    QVERIFY(openIntoTab(file));
    QCOMPARE(m_tab->getPageCount(), 2);
    QTRY_VERIFY(painted(0));
    QTest::qWait(300);
    QVERIFY(page(1)->pictureSize().isEmpty());
    QCOMPARE(QSize(page(1)->width(), page(1)->height()), QSize(200, 100));
    QVERIFY(m_tab->fzContext && m_tab->fzDocument);
}

// The side panel's thumbnails in view get their pictures; one far down keeps its empty box.
void TestRdCenterWidgetPdf::thumbnailsInViewAreRendered()
{
    const QList<RdThumbnailItem*> thumbnails = m_tab->findChildren<RdThumbnailItem*>();
    QCOMPARE(thumbnails.size(), kPages);
    const QImage blank = thumbnails.last()->grab().toImage();
    // The first is marked as the current page: the second is compared.
    QTRY_VERIFY(thumbnails.at(1)->grab().toImage() != blank);
    QTest::qWait(300);
    QCOMPARE(thumbnails.last()->grab().toImage(), blank);
}

// Each page is rendered for its sheet, also those never shown.
void TestRdCenterWidgetPdf::printsEveryPage()
{
    QVERIFY(openIntoTab(path("four.pdf")));
    const QString file = path("printed.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    QVERIFY(m_tab->printTo(printer));
    QCOMPARE(pdfPageCount(file), 4);
    QProcess mutool;
    mutool.start(QStringLiteral("mutool"), {"draw", "-q", "-r", "36", "-o", path("sheet-%d.png"), file, "4"});
    QVERIFY(mutool.waitForFinished() && mutool.exitCode() == 0);
    const QImage sheet(path("sheet-4.png"));
    QVERIFY(!sheet.isNull());
    int dark = 0;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            dark += qGray(sheet.pixel(x, y)) < 128 ? 1 : 0;
    QVERIFY(dark > 0);
}

// The signer's issuer comes late from 127.0.0.1: meanwhile the pages show and the GUI thread keeps
// answering its timer; the banner and the list are filled when the verdict arrives.
void TestRdCenterWidgetPdf::verdictArrivesWhileTheWindowAnswers()
{
    qputenv("XDG_CACHE_HOME", QFile::encodeName(path("cache")));
    TestHttpServer server;
    QVERIFY(server.start());
    const TestIdentity root = TestIdentity::selfSigned(TestKey::generate(KeyType::Rsa), CertificateProfile::authority("Late Root"));
    const TestIdentity intermediate = root.issue(TestKey::generate(KeyType::Rsa), CertificateProfile::authority("Late CA"));
    CertificateProfile profile = CertificateProfile::endEntity("Late Signer");
    profile.caIssuersUrl = server.url("/ca.crt");
    const TestIdentity signer = intermediate.issue(TestKey::generate(KeyType::Rsa), profile);
    QVERIFY(!signer.isNull());
    TestHttpResponse late = TestHttpResponse::ok(intermediate.certificate().der());
    late.delayMs = kIssuerDelayMs;
    server.route("/ca.crt", late);
    QVERIFY(trustOnly(root.certificate(), path("trust")));
    const PdfSigner pdfsig(signer.pkcs12(kPin), kPin);
    QVERIFY(!pdfsig.isNull());
    QVERIFY(PdfFixture::addSignatureFields(path("four.pdf"), path("fields.pdf"), {{"Sig1", 1, 40, 50, 140, 90, 1}}));
    QVERIFY(pdfsig.sign(path("fields.pdf"), path("late.pdf"), "Sig1"));

    // Ticks counted while the verification is still out.
    int ticks = 0;
    QTimer timer;
    QVERIFY(openIntoTab(path("late.pdf")));
    connect(&timer, &QTimer::timeout, this, [&ticks, this]() { ticks += m_tab->isVerifying() ? 1 : 0; });
    timer.start(20);
    QVERIFY(m_tab->isVerifying());
    QCOMPARE(listEntries(*m_tab), 0);
    QTRY_VERIFY(painted(0));
    QVERIFY(m_tab->isVerifying());

    QSignalSpy verified(m_tab.get(), &RdCenterWidget::sigVerified);
    QVERIFY(verified.wait(30000));
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    QVERIFY(!m_tab->isVerifying());
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(recordCount(*m_tab, 1), 1);
    QCOMPARE(listEntries(*m_tab), 1);
    QCOMPARE(m_tab->findChild<RdSignTipsWidget*>()->findChild<QLabel*>()->text(),
             QCoreApplication::translate("RdCenterWidget", "Signed and all signatures are valid"));

    // After a seal is placed the newest signature is verified again off the GUI thread: listed once its
    // verdict arrives, not while the call returns.
    m_tab->listNewestSignature(1);
    QCOMPARE(recordCount(*m_tab, 1), 1);
    QTRY_COMPARE_WITH_TIMEOUT(recordCount(*m_tab, 1), 2, 30000);
    // A tab closed while such a verification is out waits for it and releases its records.
    m_tab->listNewestSignature(1);
    m_tab.reset();
    qunsetenv("XDG_CACHE_HOME");
}

QTEST_MAIN(TestRdCenterWidgetPdf)
#include "tst_rdcenterwidget_pdf.moc"

#include "FixtureFile.h"
#include "PdfFixture.h"
#include "PdfSamples.h"
#include "docdatadelegate.h"
#include "rdcenterwidget.h"
#include "rddocscene.h"
#include "rddocview.h"
#include "rdpageitem.h"
#include "rdpdfdocument.h"
#include "rdpdfopening.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const int kPages = 4;

} // namespace

// The PDF road into a document tab: pages and holders from the opening, the MuPDF handles handed to
// the tab, and the re-rendering at a new zoom.
class TestRdCenterWidgetPdf : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void zoomRerendersSharply();
    void scrollingAfterAZoomRerenders();
    void documentThatFailsIsReleasedOnce();

private:
    // Opens the file into the tab as the main window does; false when the opening failed.
    bool openIntoTab(const QString& file);
    int pageWidth(int page) const;

    QTemporaryDir m_dir;
    std::unique_ptr<RdCenterWidget> m_tab;
    int m_width = 0; // of a page at scale 1
};

void TestRdCenterWidgetPdf::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(PdfFixture::writePages(m_dir.filePath("pages.pdf"), kPages));
}

void TestRdCenterWidgetPdf::init()
{
    m_tab = std::make_unique<RdCenterWidget>();
    m_tab->resize(1000, 700);
    QVERIFY(openIntoTab(m_dir.filePath("pages.pdf")));
    m_width = pageWidth(0);
    QVERIFY(m_width > 0);
}

void TestRdCenterWidgetPdf::cleanup()
{
    m_tab.reset();
}

bool TestRdCenterWidgetPdf::openIntoTab(const QString& file)
{
    RdPdfOpening opening;
    if (!opening.open(file))
        return false;
    m_tab->setDocumentType(Pdf);
    m_tab->setTempPath(opening.workingCopy());
    auto* delegate = new DocDataDelegate();
    delegate->setTempPath(opening.workingCopy());
    m_tab->addDocDelegate(delegate);
    m_tab->setPDFPageHeight(opening.document().firstPageHeight());
    m_tab->setPageCount(opening.document().pageCount());
    const bool loaded = opening.loadPages([this](int, const QImage& image, RdPkiDelegate* holder) {
        m_tab->addPdfImageItem(image);
        m_tab->addPkiDelegate(holder);
    });
    m_tab->addPageFinish();
    opening.handOver(&m_tab->fzContext, &m_tab->fzDocument);
    return loaded;
}

int TestRdCenterWidgetPdf::pageWidth(int page) const
{
    const RdPageItem* item = m_tab->findChild<RdDocView*>()->getScene()->getPage(page);
    return item ? item->width() : -1;
}

void TestRdCenterWidgetPdf::zoomRerendersSharply()
{
    // "200%" as the main window applies it to a PDF tab.
    m_tab->setZoomScale(2.0);
    m_tab->updateDocument(m_tab->fzContext, m_tab->fzDocument, m_tab->getZoomScale(), 0);
    QVERIFY(qAbs(pageWidth(0) - 2 * m_width) <= 1);
    QVERIFY(qAbs(pageWidth(1) - 2 * m_width) <= 1);
    // Further pages wait for a later call to reach them.
    QCOMPARE(pageWidth(2), m_width);
    QCOMPARE(pageWidth(3), m_width);
}

void TestRdCenterWidgetPdf::scrollingAfterAZoomRerenders()
{
    m_tab->setZoomScale(1.5);
    // Before the first zoom change, moving through the pages renders nothing again.
    m_tab->onScrollChange(3);
    QCOMPARE(pageWidth(3), m_width);
    m_tab->pagechangezoom();
    m_tab->onScrollChange(2);
    for (int page = 0; page < kPages; ++page)
        QVERIFY2(qAbs(pageWidth(page) - 1.5 * m_width) <= 1, qPrintable(QString::number(page)));
}

void TestRdCenterWidgetPdf::documentThatFailsIsReleasedOnce()
{
    const QString file = m_dir.filePath("broken.pdf");
    QVERIFY(writeFixture(file, PdfSamples::brokenSecondPage()));
    m_tab = std::make_unique<RdCenterWidget>();
    QVERIFY(!openIntoTab(file));
    // The opening keeps the first page; a failed opening leaves the tab no handles.
    QVERIFY(!m_tab->fzContext && !m_tab->fzDocument);

    RdPdfDocument document;
    QVERIFY(document.open(file));
    document.handOver(&m_tab->fzContext, &m_tab->fzDocument);
    m_tab->updateDocument(m_tab->fzContext, m_tab->fzDocument, 2.0, 0);
    QVERIFY(!m_tab->fzContext && !m_tab->fzDocument);
    // Later zoom steps do nothing, and the tab's destructor releases nothing again.
    m_tab->updateDocument(m_tab->fzContext, m_tab->fzDocument, 1.0, 0);
    QVERIFY(qAbs(pageWidth(0) - 400) <= 1);
}

QTEST_MAIN(TestRdCenterWidgetPdf)
#include "tst_rdcenterwidget_pdf.moc"

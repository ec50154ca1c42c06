/*
 * Puts a document tab, shown in a real window, through loading, thumbnails, the signature banner,
 * clicks in the seal list, hit tests and printing. Pages reach the tab directly, through its queue
 * or by loading a package, and the seals come in holders added page by page. The results are read
 * from the child widgets, from signals and from printed PDF files. A new tab is made for each test
 * and data row; m_records remembers the order in which seal records were handed over, so that a
 * test can tell which one the banner refers to.
 */
#include "CT_SealData.h"
#include "CertDetailInfo.h"
#include "CryptoFixtures.h"
#include "ModalAnswerer.h"
#include "PackageFixture.h"
#include "TabLoader.h"
#include "TestSealSigner.h"
#include "docdatadelegate.h"
#include "docpagedelegate.h"
#include "ofddrawdata.h"
#include "pageinfo.h"
#include "rdcenterwidget.h"
#include "rddocscene.h"
#include "rddocview.h"
#include "rdlefttoolwidget.h"
#include "rdpageitem.h"
#include "rdpkidelegate.h"
#include "rdprogresswidget.h"
#include "rdsealitem.h"
#include "rdsigntipswidget.h"
#include "rdthumbnailitem.h"

#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
const QSize kTabSize(800, 600);
// Colour in the middle of a thumbnail whose page has not been drawn yet.
const QColor kEmptyThumbnail(231, 231, 231);
const QString kIcons = QStringLiteral(":/icons/source/icons/");

// Has to match the widget's style sheet character by character, as the tests compare the strings.
QString iconStyle(const QString& icon)
{
    return QStringLiteral("border-image:url(%1);").arg(icon.isEmpty() ? QString() : kIcons + icon);
}

// A record of one seal as the loader makes them: trusted, unchanged, no certification.
CT_SealData* sealRecord(int page)
{
    CT_SealData* record = RdPkiDelegate::newSealData();
    record->pageIndex = page;
    return record;
}

// Records from a token per record: T trusted, U untrusted certificate, D changed document,
// C<n> certification of level n, L<n> level n, S a timestamp; tokens joined by "+".
CT_SealData* recordFromToken(const QString& token, int page)
{
    CT_SealData* record = sealRecord(page);
    // "U+L2" gives an untrusted certificate at level 2 without certification; "C1" gives level 1
    // and certifyMode 1. "T" matches no branch and leaves the record as sealRecord() made it.
    for (const QString& flag : token.split(QLatin1Char('+'))) {
        if (flag == QLatin1String("U"))
            record->certStatus = 27;
        else if (flag == QLatin1String("D"))
            record->docChanged = true;
        else if (flag == QLatin1String("S"))
            record->hasTimestamp = true;
        else if (flag.startsWith(QLatin1Char('C')) || flag.startsWith(QLatin1Char('L')))
            record->certLevel = flag.mid(1).toInt();
        // Stands outside the chain above because a C token sets both the level and the mode.
        if (flag.startsWith(QLatin1Char('C')))
            record->certifyMode = 1;
    }
    return record;
}

// A page as the loader delivers it, 100 pixels wide and 100 + index high, with one seal record
// and one drawing record.
PageInfo* deliveredPage(int index, int count)
{
    auto* page = new PageInfo;
    page->index = index;
    page->pageCount = count;
    // The height tells the pages apart: page 37 is 137 high, so a wrong order shows.
    page->pageSize = QSizeF(100, 100 + index);
    page->pkiDelegate = new RdPkiDelegate;
    page->pkiDelegate->addCtSealData(sealRecord(index));
    return page;
}

QList<OfdDrawData*> deliveredRecords()
{
    auto* record = new OfdDrawData(OfdDrawData::Path);
    record->bounds = QRectF(0, 0, 10, 10);
    // Allocated separately and handed over with the record, which the receiver of the list has to
    // release.
    record->path = new QPainterPath;
    record->path->addRect(record->bounds);
    record->fill = true;
    return {record};
}

// The tests use the order of the child widgets as page order, so at(4) is taken for the thumbnail
// of page 4.
QList<RdThumbnailItem*> thumbnailItems(const RdCenterWidget& tab)
{
    return tab.findChildren<RdThumbnailItem*>();
}

// Renders the thumbnails and looks at the middle pixel of each; one still in the placeholder
// colour counts as not drawn.
int filledThumbnails(const RdCenterWidget& tab)
{
    int filled = 0;
    for (RdThumbnailItem* item : thumbnailItems(tab)) {
        const QImage shot = item->grab().toImage();
        filled += shot.pixelColor(shot.width() / 2, shot.height() / 2) != kEmptyThumbnail ? 1 : 0;
    }
    return filled;
}

// The pages of a 3-page document as solid images, each 100 x 140 pixels.
void addImagePages(RdCenterWidget& tab, int count)
{
    for (int i = 0; i < count; ++i) {
        QImage page(100, 140, QImage::Format_RGB32);
        // The red part sets the pages apart and stays in range up to 13 pages: 20 * 12 = 240.
        page.fill(QColor(20 * i, 80, 200));
        tab.addPdfImageItem(page);
    }
}

std::unique_ptr<QPrinter> pdfPrinter(const QString& file, QPrinter::PrinterMode mode)
{
    auto printer = std::make_unique<QPrinter>(mode);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    return printer;
}

// Asks the mutool program, which has to be installed, for the page count in the PDF's page tree.
// Returns -1 if it doesn't start, takes over 30 seconds or reports an error, and 0 if its answer
// is not a number.
int pdfPageCount(const QString& file)
{
    QProcess mutool;
    mutool.start(QStringLiteral("mutool"), {QStringLiteral("show"), file, QStringLiteral("trailer/Root/Pages/Count")});
    if (!mutool.waitForFinished(30000) || mutool.exitCode() != 0)
        return -1;
    return mutool.readAllStandardOutput().trimmed().toInt();
}
}

class TestRdCenterWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void loadingOverlay();
    void panelDrag();
    void thumbnails_data();
    void thumbnails();
    void queuedPagesArriveInOrder();
    void queuedPagesGoWithTheTab();
    void turnToPage();
    void bannerStates_data();
    void bannerStates();
    void newSealKeepsInvalidBanner();
    void holderLookup_data();
    void holderLookup();
    void pdfHitTest_data();
    void pdfHitTest();
    void listRequests();
    void printing();
    void printingWhileLoading();
    void pageImagesFromDelegate();

private:
    // The index counts the buttons that are direct children of the banner, so it depends on the
    // order in which the banner creates them; null if there are fewer.
    QPushButton* bannerButton(int which) const;
    // The record the banner's status button sends, or null.
    CT_SealData* bannerRecord();
    // Makes a holder with one record for each non-empty token and gives it to the tab; an empty
    // list gives a holder without records.
    RdPkiDelegate* addHolder(const QStringList& tokens, int page);

    std::unique_ptr<RdCenterWidget> m_tab;
    // In the order of addHolder() calls, over all pages. Not owned: the records are handed to the
    // holders.
    QList<CT_SealData*> m_records;
};

void TestRdCenterWidget::init()
{
    m_tab = std::make_unique<RdCenterWidget>();
    m_tab->resize(kTabSize);
    m_tab->show();
    // Visibility, geometry and grabbed pixels are checked later, so the window has to be on screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(m_tab.get()));
}

void TestRdCenterWidget::cleanup()
{
    // The tab goes before the list of pointers is emptied; the records are not deleted here, as
    // the holders have them.
    m_tab.reset();
    m_records.clear();
}

QPushButton* TestRdCenterWidget::bannerButton(int which) const
{
    auto* banner = m_tab->findChild<RdSignTipsWidget*>();
    return banner->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly).value(which);
}

CT_SealData* TestRdCenterWidget::bannerRecord()
{
    CT_SealData* sent = nullptr;
    auto* banner = m_tab->findChild<RdSignTipsWidget*>();
    const QMetaObject::Connection c =
        connect(banner, &RdSignTipsWidget::sigSignProperty, this, [&sent](CT_SealData* record) { sent = record; });
    // Has to exist before the click, since a modal dialog opened by it would otherwise wait for a
    // user and block the test.
    ModalAnswerer answerer;
    bannerButton(RdSignTipsWidget::StatusButton)->click();
    disconnect(c);
    return sent;
}

RdPkiDelegate* TestRdCenterWidget::addHolder(const QStringList& tokens, int page)
{
    auto* holder = new RdPkiDelegate;
    for (const QString& token : tokens) {
        if (!token.isEmpty()) {
            m_records << recordFromToken(token, page);
            // The same pointer is kept in m_records, so a later comparison checks identity and not
            // equal content.
            holder->addCtSealData(m_records.last());
        }
    }
    m_tab->addPkiDelegate(holder);
    return holder;
}

// The overlay covers the whole tab while loading, stays for a moment once 100 is reached and then
// hides by itself.
void TestRdCenterWidget::loadingOverlay()
{
    auto* overlay = m_tab->findChild<RdProgressWidget*>();
    QVERIFY(overlay->isHidden());
    // Just below the end: rounding this to 100 would hide the overlay too early, hence the wait
    // and the second check.
    m_tab->setProgress(99.9);
    QVERIFY(overlay->isVisible());
    QCOMPARE(overlay->geometry(), QRect(QPoint(0, 0), kTabSize));
    QTest::qWait(400);
    QVERIFY(overlay->isVisible());

    m_tab->setProgress(100.0);
    QVERIFY(overlay->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(overlay->isHidden(), 5000);
    // A lower value after the end shows the overlay again.
    m_tab->setProgress(10);
    QVERIFY(overlay->isVisible());
}

// Dragging the panel's edge by 30 pixels widens the panel, and the view gives up the same width.
// The banner above, 35 pixels high, keeps the full width.
void TestRdCenterWidget::panelDrag()
{
    auto* panel = m_tab->findChild<RdLeftToolWidget*>();
    auto* view = m_tab->findChild<RdDocView*>();
    auto* banner = m_tab->findChild<RdSignTipsWidget*>();
    const int width = panel->width();
    QCOMPARE(panel->geometry().top(), 35);
    QCOMPARE(panel->height(), kTabSize.height() - 35);
    QCOMPARE(view->geometry(), QRect(width, 35, kTabSize.width() - width, kTabSize.height() - 35));

    panel->setResizeStatus(true); // the pointer is on the drag edge
    QTest::mousePress(m_tab.get(), Qt::LeftButton, Qt::NoModifier, QPoint(width, 300));
    // Built by hand so that the event carries the held left button, which the drag depends on.
    QMouseEvent move(QEvent::MouseMove, QPointF(width + 30, 310), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_tab.get(), &move);
    QTest::mouseRelease(m_tab.get(), Qt::LeftButton, Qt::NoModifier, QPoint(width + 30, 310));

    QCOMPARE(panel->width(), width + 30);
    QCOMPARE(view->geometry(), QRect(width + 30, 35, kTabSize.width() - width - 30, kTabSize.height() - 35));
    QCOMPARE(banner->geometry(), QRect(0, 0, kTabSize.width(), 35));
    // The same move is sent again below and still claims a pressed button, so the release itself
    // must have ended the drag.
    QVERIFY(!panel->getResizeStatus());
    // After the release a move no longer drags.
    QApplication::sendEvent(m_tab.get(), &move);
    QCOMPARE(panel->width(), width + 30);
}

void TestRdCenterWidget::thumbnails_data()
{
    QTest::addColumn<int>("pages");
    QTest::newRow("three pages") << 3;
    QTest::newRow("no pages") << 0;
}

void TestRdCenterWidget::thumbnails()
{
    QFETCH(int, pages);
    // Takes the first timer found below the tab for the thumbnail timer; the interval compared
    // below supports this.
    auto* timer = m_tab->findChild<QTimer*>();
    const RdDocView* view = m_tab->findChild<RdDocView*>();
    QVERIFY(view->isHidden());
    // One page more than will arrive in the loop, so the document counts as still loading.
    m_tab->setPageCount(pages + 1);
    // The view and the thumbnails follow the pages as they arrive, before loading has finished.
    for (int i = 0; i < pages; ++i) {
        m_tab->addOfdPage(QSizeF(100, 140), {});
        QVERIFY(!view->isHidden());
        QCOMPARE(thumbnailItems(*m_tab).size(), i + 1);
    }
    if (pages > 0)
        QVERIFY(thumbnailItems(*m_tab).first()->isChecked());
    // The items exist but are empty: no event loop has run since the pages came, so the timer
    // could not tick.
    QCOMPARE(filledThumbnails(*m_tab), 0);
    QCOMPARE(timer->interval(), 100);
    QCOMPARE(timer->isActive(), pages > 0);

    // One thumbnail a tick; a tab without pages stops at its first tick.
    m_tab->onLoadThumbnail();
    // With three pages the call by hand draws one and leaves the timer running; with none there is
    // nothing to draw and the timer stays off.
    QCOMPARE(filledThumbnails(*m_tab), qMin(pages, 1));
    QCOMPARE(timer->isActive(), pages > 1);
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 10000);
    QCOMPARE(filledThumbnails(*m_tab), pages);

    // The last page comes later: its thumbnail is drawn too.
    m_tab->addOfdPage(QSizeF(100, 140), {});
    // The timer had stopped after the earlier pages, so the late page has to start it again.
    m_tab->addPageFinish();
    QVERIFY(timer->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 10000);
    QCOMPARE(filledThumbnails(*m_tab), pages + 1);
    // Must neither add thumbnails a second time nor restart the timer.
    m_tab->onCollected(false);
    QCOMPARE(thumbnailItems(*m_tab).size(), pages + 1);
    QVERIFY(!timer->isActive());
}

void TestRdCenterWidget::queuedPagesArriveInOrder()
{
    const int pages = 300;
    QSignalSpy arrived(m_tab.get(), &RdCenterWidget::sigPageArrived);
    const RdDocScene* scene = m_tab->findChild<RdDocView*>()->getScene();
    for (int i = 0; i < pages; ++i)
        m_tab->queueOfdPage(deliveredPage(i, pages), deliveredRecords());
    // Nothing is taken in while the loader's signals are handled: the event loop comes first.
    QVERIFY(scene->getListPageItem().isEmpty());
    // Runs the event loop until the queue is empty; the plain check above did not, which is why it
    // still saw no page.
    QTRY_COMPARE(scene->getListPageItem().size(), pages);
    QCOMPARE(arrived.count(), pages);
    // The signal carries the number of pages so far, so the last one says 300.
    QCOMPARE(arrived.last().first().toInt(), pages);
    QCOMPARE(m_tab->getPageCount(), pages);
    // Samples nine pages, 0, 37 and so on up to 296. Height and seal record must both fit the
    // index, so pages and holders can't have drifted apart.
    for (int i = 0; i < pages; i += 37) {
        QCOMPARE(scene->getPage(i)->height(), 100 + i);
        QCOMPARE(m_tab->getCurrenRdPkiDelegate(i)->getCtSealData().first()->pageIndex, i);
    }
    QCOMPARE(thumbnailItems(*m_tab).size(), pages);
    // The last page ends the load: the banner tells about the seals.
    QCOMPARE(m_tab->findChild<RdSignTipsWidget*>()->findChild<QLabel*>()->text(),
             QStringLiteral("Signed and all signatures are valid"));
}

// Pages still waiting are released with the tab, with their records and seal holders.
void TestRdCenterWidget::queuedPagesGoWithTheTab()
{
    // Five of ten announced pages, and no event loop before the tab is deleted, so all of them are
    // still queued. Nothing is compared: a double release would crash, and a leak would show in a
    // leak checker.
    for (int i = 0; i < 5; ++i)
        m_tab->queueOfdPage(deliveredPage(i, 10), deliveredRecords());
    m_tab.reset();
}

void TestRdCenterWidget::turnToPage()
{
    m_tab->setPageCount(5);
    for (int i = 0; i < 5; ++i)
        m_tab->addOfdPage(QSizeF(400, 500), {});
    m_tab->addPageFinish();
    m_tab->onCollected(true);
    QSignalSpy pages(m_tab.get(), &RdCenterWidget::sigPageChange);
    // Page, signal and thumbnail mark have to agree afterwards.
    m_tab->turnToPage(4);
    QCOMPARE(m_tab->getCurrenPage(), 4);
    QVERIFY(!pages.isEmpty());
    // Just the last signal is compared, as pages passed on the way may be reported too.
    QCOMPARE(pages.last().first().toInt(), 4);
    QVERIFY(thumbnailItems(*m_tab).at(4)->isChecked());
    QVERIFY(!thumbnailItems(*m_tab).at(0)->isChecked());
}

void TestRdCenterWidget::bannerStates_data()
{
    QTest::addColumn<QString>("pages"); // holders split by "|", records by ","
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("statusIcon");
    // With "T|U" the records are numbered 0 and 1 across both pages, so 1 means the untrusted one
    // on the second page.
    QTest::addColumn<int>("bannerIndex"); // into the records in order; -1 none
    QTest::addColumn<QString>("levelIcon");
    QTest::addColumn<bool>("timestamp");
    const QString valid = QStringLiteral("Signed and all signatures are valid");
    const QString invalid = QStringLiteral("At least one signature is invalid");
    // "|" splits into two empty strings, hence two pages whose holders have no record.
    QTest::newRow("holders without records")
        << "|" << "This document is unsigned and the publisher is unknown" << "unknown_1.png" << -1 << "lv1_1.png"
        << false;
    QTest::newRow("signed, page 2 untrusted") << "T|U" << invalid << "signerror_1.png" << 1 << "lv1_1.png" << false;
    QTest::newRow("signed, valid with a timestamp")
        << "T|T+S" << valid << "signature_1.png" << 1 << "lv1_1.png" << true;
    // The icon number is one above the record's level: L3 of the last page shows lv4, L2 below
    // shows lv3, and a record without a level shows lv1.
    QTest::newRow("certified on page 1 of 3, all valid")
        << "C1|L2|L3" << valid << "certify_22.png" << 2 << "lv4_1.png" << false;
    QTest::newRow("certified, one untrusted") << "C1|U+L2" << invalid << "certify_err_22.png" << 1 << "lv3_1.png"
                                              << false;
    // Both records are in one holder here. The text is about the changed document, while the
    // button sends the first record, not the one marked as changed.
    QTest::newRow("changed document, trusted certificate")
        << "T,D" << invalid << "signerror_1.png" << 0 << "lv1_1.png" << false;
}

void TestRdCenterWidget::bannerStates()
{
    QFETCH(QString, pages);
    QFETCH(QString, text);
    QFETCH(QString, statusIcon);
    QFETCH(int, bannerIndex);
    QFETCH(QString, levelIcon);
    QFETCH(bool, timestamp);
    const QStringList holders = pages.split(QLatin1Char('|'));
    m_tab->setPageCount(holders.size());
    for (int page = 0; page < holders.size(); ++page) {
        m_tab->addOfdPage(QSizeF(300, 400), {});
        // Empty parts are skipped here but kept in the split by pages, so that a page without
        // seals still gets its holder.
        addHolder(holders.at(page).split(QLatin1Char(','), Qt::SkipEmptyParts), page);
    }
    m_tab->addPageFinish();

    QCOMPARE(m_tab->findChild<RdSignTipsWidget*>()->findChild<QLabel*>()->text(), text);
    QCOMPARE(bannerButton(RdSignTipsWidget::StatusButton)->styleSheet(), iconStyle(statusIcon));
    QCOMPARE(bannerButton(RdSignTipsWidget::LevelButton)->styleSheet(), iconStyle(levelIcon));
    // isVisibleTo() tells whether the button itself is hidden, whatever the state of the window
    // around it.
    QCOMPARE(bannerButton(RdSignTipsWidget::TimestampButton)->isVisibleTo(m_tab.get()), timestamp);
    // Comes last, because it clicks the button and may open a dialog.
    QCOMPARE(bannerRecord(), bannerIndex < 0 ? nullptr : m_records.at(bannerIndex));
}

void TestRdCenterWidget::newSealKeepsInvalidBanner()
{
    m_tab->setPageCount(1);
    m_tab->addOfdPage(QSizeF(300, 400), {});
    addHolder({QStringLiteral("U")}, 0);
    m_tab->addPageFinish();
    // A good seal added after loading must not turn the banner valid: the old untrusted record
    // still decides the text and is still the one sent. The new record is not in m_records.
    m_tab->onFinshSignOFD(sealRecord(0), 0);
    QCOMPARE(m_tab->findChild<RdSignTipsWidget*>()->findChild<QLabel*>()->text(),
             QStringLiteral("At least one signature is invalid"));
    QCOMPARE(m_tab->getCurrenRdPkiDelegate(0)->getCtSealData().size(), 2);
    QCOMPARE(bannerRecord(), m_records.first());
}

void TestRdCenterWidget::holderLookup_data()
{
    QTest::addColumn<int>("holders");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expected"); // -1 null
    QTest::newRow("no holder") << 0 << 0 << -1;
    QTest::newRow("one holder, index 0") << 1 << 0 << 0;
    // A single holder is also returned for index 1, but not for index 2; with three holders the
    // index past the end gives null.
    QTest::newRow("one holder, index 1") << 1 << 1 << 0;
    QTest::newRow("one holder, index 2") << 1 << 2 << -1;
    QTest::newRow("three holders, index 2") << 3 << 2 << 2;
    QTest::newRow("three holders, index 3") << 3 << 3 << -1;
    QTest::newRow("negative index") << 3 << -1 << -1;
}

void TestRdCenterWidget::holderLookup()
{
    QFETCH(int, holders);
    QFETCH(int, index);
    QFETCH(int, expected);
    QList<RdPkiDelegate*> added;
    for (int i = 0; i < holders; ++i) {
        m_tab->addOfdPage(QSizeF(300, 400), {});
        added << addHolder({QStringLiteral("T")}, i);
    }
    // at() is reached just for an expected index of 0 or more, so the rows with -1 don't touch the
    // list.
    QCOMPARE(m_tab->getCurrenRdPkiDelegate(index), expected < 0 ? nullptr : added.at(expected));
    QCOMPARE(m_tab->getSignCounts(), holders > 0 ? 1 : 0); // the current page is page 0
}

void TestRdCenterWidget::pdfHitTest_data()
{
    QTest::addColumn<QPointF>("press");
    QTest::addColumn<bool>("shown");
    // The press counts from the top of the page and the seal from the bottom: 842 - 742 = 100 lies
    // between 50 and 150, and x = 150 between 100 and 200.
    QTest::newRow("inside the rectangle") << QPointF(150, 742) << true;
    // 842 - 800 = 42, which is under the seal's lower edge at 50.
    QTest::newRow("below it") << QPointF(150, 800) << false;
    QTest::newRow("right of it") << QPointF(250, 742) << false;
    // An x equal to the left edge doesn't count as inside.
    QTest::newRow("on its left edge") << QPointF(100, 742) << false;
}

void TestRdCenterWidget::pdfHitTest()
{
    QFETCH(QPointF, press);
    QFETCH(bool, shown);
    m_tab->setDocumentType(Pdf);
    m_tab->addDocDelegate(new DocDataDelegate);
    m_tab->setPDFPageHeight(842);
    // As many pixels as the page has units, so the press needs no scaling.
    QImage page(595, 842, QImage::Format_RGB888);
    page.fill(Qt::white);
    m_tab->addPdfImageItem(page);
    CT_SealData* record = sealRecord(0);
    record->sealKind = 1;
    record->x = 100; // left, bottom, right, top in PDF units
    record->y = 50;
    record->picWidth = 200;
    record->picHeight = 150;
    auto* holder = new RdPkiDelegate;
    holder->addCtSealData(record);
    m_tab->addPkiDelegate(holder);

    ModalAnswerer answerer;
    m_tab->getSealDataWithNoRect(0, press);
    m_tab->getSealDataWithNoRect(1, press); // no holder for that page
    // A hit shows itself by the dialog that the answerer saw; a miss leaves its list empty.
    QCOMPARE(answerer.seen, shown ? QStringList{"dialog|RdShowcertificationresults"} : QStringList());
}

// Clicks in the seal list are sent as action, page and seal index. Requests that don't lead to a
// record must do nothing, the others have to reach the right record.
void TestRdCenterWidget::listRequests()
{
    const TestSealSigner signer = TestSealSigner::make();
    QVERIFY(!signer.signer.isNull());
    m_tab->setPageCount(2);
    m_tab->addOfdPage(QSizeF(300, 400), {});
    m_tab->addOfdPage(QSizeF(300, 400), {});
    addHolder({}, 0);
    addHolder({QStringLiteral("U")}, 1);
    // The first record is that of page 1, since page 0 has none. The certificate is stored as
    // base64 text of its DER form.
    m_records.first()->signCert = signer.signer.certificate().der().toBase64();
    m_tab->addPageFinish();

    QList<QByteArray> certs;
    QStringList details;
    connect(m_tab.get(), &RdCenterWidget::sigGetCertDetail, this,
            [&certs](const QByteArray& cert, int length) { certs << cert.left(length); });
    connect(m_tab.get(), &RdCenterWidget::sigSignaturDetail, this,
            [&details](const CertDetailInfo& info, const QList<CertDetailInfo>& chain, bool valid) {
                details << QStringLiteral("%1 %2 %3")
                               .arg(QString::fromUtf8(info.subjectCN.data))
                               .arg(chain.size())
                               .arg(valid ? 1 : 0);
            });
    ModalAnswerer answerer;
    // Three clicks without effect: an entry itself, a page without records, and index 1 on a page
    // whose last record has index 0.
    m_tab->onItemClicked(SignatureEntry, 1, 0);
    m_tab->onItemClicked(ViewSignatureProperty, 0, 0); // page 0 has no record
    m_tab->onItemClicked(VerifySignature, 1, 1);
    QVERIFY(certs.isEmpty() && answerer.seen.isEmpty());

    // One click must send both signals, the stored certificate text and the decoded details.
    m_tab->onItemClicked(ViewSignatureProperty, 1, 0);
    QCOMPARE(certs, QList<QByteArray>{m_records.first()->signCert});
    // Common name, length of the chain and validity: one certificate in the chain, and not valid.
    QCOMPARE(details, QStringList{"Seal Test Signer 1 0"});
    m_tab->onItemClicked(VerifySignature, 1, 0);
    QCOMPARE(answerer.seen, QStringList{"dialog|RdShowcertificationresults"});
    m_tab->onItemClicked(SkipToSignatureField, 1, 0);
    QCOMPARE(m_tab->getCurrenPage(), 1);
    // Going to the seal has to turn the page and mark the seal on it.
    QVERIFY(m_tab->findChild<RdDocView*>()->getScene()->getPage(1)->getSealItem(0)->isHighlighted());
}

void TestRdCenterWidget::printing()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("printed.pdf"));
    const std::unique_ptr<QPrinter> printer = pdfPrinter(file, QPrinter::HighResolution);
    // Without pages printing is refused and must not leave an empty file behind.
    QVERIFY(!m_tab->printTo(*printer)); // nothing has arrived yet
    QVERIFY(!QFile::exists(file));

    // Announces more pages than arrive: the printout has to hold the three present ones and not
    // wait for the fourth.
    m_tab->setPageCount(4);
    addImagePages(*m_tab, 3); // the fourth page is still loading
    QVERIFY(m_tab->printTo(*printer));
    QCOMPARE(pdfPageCount(file), 3);
    QCOMPARE(printer->pageLayout().pageSize().id(), QPageSize::A4);
}

// Printing in the middle of a load must not disturb it, and a print afterwards must have all three
// pages.
void TestRdCenterWidget::printingWhileLoading()
{
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("pages.ofd"));
    QVERIFY(PackageFixture::writeZip(package, PackageFixture::generated(3)));
    const QString file = dir.filePath(QStringLiteral("printed.pdf"));
    int prints = 0;
    QTimer printTimer;
    // A new printer for each print, all on the same file, so the print after the load replaces
    // what the earlier ones wrote.
    connect(&printTimer, &QTimer::timeout, this,
            [&]() { prints += m_tab->printTo(*pdfPrinter(file, QPrinter::ScreenResolution)) ? 1 : 0; });
    // The ticks are handled by the event loop that runs during the load, so the prints fall
    // between arriving pages.
    printTimer.start(5);
    QVERIFY(loadIntoTab(*m_tab, package));
    // Stopped before the final print, so that no other one can write the file before it is
    // counted.
    printTimer.stop();

    QVERIFY(m_tab->printTo(*pdfPrinter(file, QPrinter::ScreenResolution)));
    QCOMPARE(pdfPageCount(file), 3);
    // How many prints fit into the load depends on the machine, so the number is reported and not
    // compared.
    qInfo() << prints << "prints during the load";
}

void TestRdCenterWidget::pageImagesFromDelegate()
{
    QTemporaryDir dir;
    m_tab->setDocumentType(Pdf);
    addImagePages(*m_tab, 2);
    // A null delegate updates nothing, which is reported as 0 pages.
    QCOMPARE(m_tab->updateDocDataDelegate(nullptr), 0);
    DocDataDelegate delegate;
    for (const QColor& color : {QColor(Qt::red), QColor(Qt::green)}) {
        QImage image(100, 140, QImage::Format_RGB32);
        image.fill(color);
        // QColor::name() gives a different file name for each colour, so the second image doesn't
        // overwrite the first. PNG keeps the colours exact for the comparison.
        const QString file = dir.filePath(color.name() + QStringLiteral(".png"));
        QVERIFY(image.save(file));
        auto* page = new DocPageDelegate;
        page->setPageImagePath(file);
        // The delegate takes over the page and deletes it with itself.
        delegate.addPage(page);
    }
    // Returns the number of pages updated. The images replace those already shown, whose fill was
    // neither red nor green, in the order the pages were added.
    QCOMPARE(m_tab->updateDocDataDelegate(&delegate), 2);
    RdDocScene* scene = m_tab->findChild<RdDocView*>()->getScene();
    QCOMPARE(scene->getPageImage(0).pixelColor(50, 70), QColor(Qt::red));
    QCOMPARE(scene->getPageImage(1).pixelColor(50, 70), QColor(Qt::green));
}

QTEST_MAIN(TestRdCenterWidget)
#include "tst_rdcenterwidget.moc"

/*
 * Tests the passage, the scrolling column of pages in the editor, together with the zoom, document
 * information and working folders it holds. Each test begins with an empty passage; those that
 * depend on layout, scrolling or focus first show it with a few pages in a window of set size.
 * Page sizes are given in millimetres and checked in pixels at 96 per inch, so an A4 page of 210 x
 * 297 is 794 x 1123. Later tests cover the folders and page images written to disk, and the last
 * one checks that destroying the passage frees removed pages and frames too.
 */
#include "CT_DocInfo.h"
#include "EditorProbe.h"
#include "PageInput.h"
#include "WorkRoot.h"
#include "docblock.h"
#include "doclayer.h"
#include "docpage.h"
#include "docpassage.h"
#include "pagedialog.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>
#include <sys/stat.h>

using namespace PageInput;
using namespace EditorProbe;

namespace {
// Exactly 32 lower-case hexadecimal digits, the form of a UUID without its dashes.
const QRegularExpression kDocId(QStringLiteral("^[0-9a-f]{32}$"));

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// lstat() does not follow a link, so a link would report its own mode and not its target's. The
// mask drops the file type and keeps the permission bits: 040700 becomes 0700. The failure value
// -1 equals no mode.
int modeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
}

class TestDocPassage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newPassage();
    void documentInformation();
    void closing();
    void addedPageSizes_data();
    void addedPageSizes();
    void insertedPages();
    void removedAndForeignPages();
    void pageNumbersOutsideTheList();
    void zoomSteps();
    void refusedZoom_data();
    void refusedZoom();
    void scrollingToPages();
    void resizeKeepsScrollPosition();
    void pageFocusAndPassageSignals();
    void pageMenuEntries();
    void sealPlacingPress();
    void tableFolder();
    void plantedFolderIsNotUsed_data();
    void plantedFolderIsNotUsed();
    void unusableDocIds_data();
    void unusableDocIds();
    void storeFolder();
    void pageImages_data();
    void pageImages();
    void pageImageFailures_data();
    void pageImageFailures();
    void converterUse();
    void teardownReleasesEverything();

private:
    // A shown passage with `count` A4 pages.
    void showWith(int count);
    // Owns the pages as well, since they become children of its inner widget.
    std::unique_ptr<DocPassage> passage;
};

void TestDocPassage::init()
{
    passage.reset(DocPassage::createEmptyPassage());
}

void TestDocPassage::cleanup()
{
    passage.reset();
}

void TestDocPassage::showWith(int count)
{
    for (int i = 0; i < count; ++i)
        passage->addPage(new DocPage);
    // The scroll positions expected by the tests belong to this window size.
    passage->resize(900, 700);
    passage->show();
    // Widgets get their final geometry only once the window is up and pending layout events have
    // run. A failed wait returns from this helper only, and the test goes on.
    QVERIFY(QTest::qWaitForWindowExposed(passage.get()));
    QCoreApplication::processEvents();
}

void TestDocPassage::newPassage()
{
    CT_DocInfo* info = passage->getDocInfo();
    QVERIFY(kDocId.match(info->DocID).hasMatch());
    QCOMPARE(passage->getUUID(), info->DocID);
    const QString first = info->DocID;
    // The ID changes inside the same information object, so the pointer fetched above stays valid.
    passage->resetDocId();
    QVERIFY(kDocId.match(info->DocID).hasMatch());
    QVERIFY(info->DocID != first);
    QCOMPARE(info->Creator, QStringLiteral("OFD"));
    QCOMPARE(info->CreatorVersion, QStringLiteral("1.0"));
    QCOMPARE(info->CreationDate, today());
    QCOMPARE(passage->version, QStringLiteral("1.0"));
    QCOMPARE(passage->docType, QStringLiteral("OFD"));
    QCOMPARE(passage->getScale(), 1.0);
    QVERIFY(passage->getPages()->isEmpty());
    QVERIFY(!passage->getLastedActivedPage());
    QCOMPARE(passage->getLastedActivedPageIndex(), -1);
    QVERIFY(!passage->getSignatures());
    QVERIFY(!passage->getTableID());
    QVERIFY(!passage->getCommonData());
    QVERIFY(passage->getPublicRes()->isEmpty());
    // The path starts as an empty string that is not null; the two checks together tell the cases
    // apart.
    QVERIFY(!passage->getCurrTempPath().isNull());
    QVERIFY(passage->getCurrTempPath().isEmpty());
    QCOMPARE(passage->getPageImgPath(), QString());
    // A null page asks the passage to make one itself, in the default size.
    passage->insertPage(nullptr, 0);
    QCOMPARE(passage->getPage(0)->getWidth(), 210.0);
    QCOMPARE(passage->getPage(0)->getHeight(), 297.0);
}

void TestDocPassage::documentInformation()
{
    const QString keep = passage->getUUID();
    CT_DocInfo given(QString(), QStringLiteral("Title"), QStringLiteral("Author"), QString(), QString(),
                     QStringLiteral("2020-01-02"), QString(), QString(), QStringLiteral("cover.png"),
                     QStringLiteral("Maker"), QStringLiteral("2.0"), nullptr);
    // The given ID is null here and empty in the next call. Neither may wipe out the ID the
    // passage already has; only a filled one replaces it.
    passage->setDocInfo(given);
    QCOMPARE(passage->getUUID(), keep);
    given.DocID = QStringLiteral("");
    passage->setDocInfo(given);
    QCOMPARE(passage->getUUID(), keep);
    given.DocID = QStringLiteral("0123456789abcdef0123456789abcdef");
    passage->setDocInfo(given);
    CT_DocInfo* info = passage->getDocInfo();
    QCOMPARE(info->DocID, given.DocID);
    QCOMPARE(info->Title, QStringLiteral("Title"));
    QCOMPARE(info->Author, QStringLiteral("Author"));
    QCOMPARE(info->CreationDate, QStringLiteral("2020-01-02"));
    QCOMPARE(info->Creator, QStringLiteral("Maker"));
    QCOMPARE(info->Cover.absolutePath, given.Cover.absolutePath);
    // The title of the document also becomes the window title.
    QCOMPARE(passage->windowTitle(), QStringLiteral("Title"));
    passage->updateEditTime();
    QCOMPARE(info->ModDate, today());
    const QString folder = QDir::tempPath() + QStringLiteral("/work");
    passage->setCurrTempPath(folder);
    QCOMPARE(passage->getCurrTempPath(), folder);
}

void TestDocPassage::closing()
{
    // This kind of passage deletes itself when closed, so it is watched through a QPointer and not
    // owned. The deletion comes later through the event loop, hence QTRY_VERIFY.
    QPointer<DocPassage> fresh = DocPassage::createNewPassage();
    fresh->show();
    fresh->close();
    QTRY_VERIFY(fresh.isNull());
    passage->show();
    passage->close();
    // The passage from createEmptyPassage() belongs to its maker and must survive closing. Pending
    // deletions are carried out by hand, so a wrongly scheduled one would show here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(passage->getDocInfo());
}

void TestDocPassage::addedPageSizes_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QSizeF>("expected");
    const double inf = std::numeric_limits<double>::infinity();
    // Unusable sizes fall back to 210 x 290, which is not the 210 x 297 a new passage gives its
    // first inserted page.
    QTest::newRow("0 x 0") << 0.0 << 0.0 << QSizeF(210, 290);
    QTest::newRow("-5 x -5") << -5.0 << -5.0 << QSizeF(210, 290);
    QTest::newRow("NaN x infinity") << std::nan("") << inf << QSizeF(210, 290);
    QTest::newRow("100 x 50") << 100.0 << 50.0 << QSizeF(100, 50);
}

void TestDocPassage::addedPageSizes()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QSizeF, expected);
    DocPage* page = new DocPage(width, height, 1.0, nullptr);
    passage->addPage(page);
    QCOMPARE(QSizeF(page->getWidth(), page->getHeight()), expected);
    QCOMPARE(page->getPassage(), passage.get());
    // The new defaults size the next inserted page.
    passage->insertPage(nullptr, 5);
    DocPage* next = passage->getPage(1);
    QCOMPARE(QSizeF(next->getWidth(), next->getHeight()), expected);
    // Adding null leaves the list alone.
    passage->addPage(nullptr);
    QCOMPARE(passage->getPages()->size(), 2);
}

void TestDocPassage::insertedPages()
{
    showWith(3);
    DocPage* own = new DocPage;
    own->setSize(100, 100);
    passage->insertPage(own, 0);
    QCoreApplication::processEvents();
    QCOMPARE(passage->getPages()->first(), own);
    QCOMPARE(passage->getPageIndex(own), 0);
    // An inserted page gives up its own 100 x 100 for the passage's default size, unlike a page
    // passed to addPage().
    QCOMPARE(own->getSize(), QSize(794, 1123));
    QVERIFY(own->isVisible());
    // The layout moves the pages later through the event loop, so the positions are polled.
    QTRY_VERIFY(own->geometry().bottom() < passage->getPage(1)->geometry().top());

    passage->appendNewPage();
    QCOMPARE(passage->getPages()->size(), 5);
    QCOMPARE(passage->getPages()->last()->GetPageStatu(), 1);
    // A negative position means the front, which pushes the page inserted earlier from index 0 to
    // 1.
    passage->insertPage(nullptr, -3);
    QCOMPARE(passage->getPages()->size(), 6);
    QVERIFY(passage->getPage(1) == own);

    DocPassage empty;
    // A position past the end of an empty list is accepted too.
    empty.insertPage(nullptr, 99);
    QCOMPARE(empty.getPages()->size(), 1);
    QCOMPARE(empty.getPage(0)->getSize(), QSize(794, 1123));
}

void TestDocPassage::removedAndForeignPages()
{
    showWith(3);
    DocPage* second = passage->getPage(1);
    passage->removePage(second);
    QCoreApplication::processEvents();
    QCOMPARE(passage->getPages()->size(), 2);
    QVERIFY(!passage->getPages()->contains(second));
    QVERIFY(second->isHidden());
    // Removing takes the page off the list and hides it, but it stays a child of the inner widget.
    // So it can be inserted again, and is freed with the passage if it is not.
    QCOMPARE(second->parentWidget(), passage->widget());
    passage->removePage(second);
    QCOMPARE(passage->getPages()->size(), 2);

    DocPage foreign;
    passage->removePage(&foreign);
    passage->removePage(nullptr);
    QCOMPARE(passage->getPages()->size(), 2);
    // A widget that was never shown counts as hidden anyway. The attribute tells whether somebody
    // hid it explicitly, which removePage() must not do to a page it does not hold.
    QVERIFY(!foreign.isHidden() || !foreign.testAttribute(Qt::WA_WState_ExplicitShowHide));

    // The literal 0 selects the overload taking an index; the null call above goes to the one
    // taking a page.
    passage->removePage(0);
    QCOMPARE(passage->getPages()->size(), 1);

    // A removed page that comes back shows again; a page hidden by its maker stays hidden.
    passage->insertPage(second, 0);
    QVERIFY(!second->isHidden());
    DocPage* hidden = new DocPage(100, 100, 1.0, nullptr);
    passage->addPage(hidden);
    QVERIFY(hidden->isHidden());
}

void TestDocPassage::pageNumbersOutsideTheList()
{
    showWith(3);
    QVERIFY(!passage->getPage(-1));
    QVERIFY(!passage->getPage(3));
    passage->removePage(-1);
    passage->removePage(3);
    QCOMPARE(passage->getPages()->size(), 3);
    // These are page numbers counted from 1, while getPage() counts from 0. Of the three only 2
    // exists, so index 1 changes to 100 x 50 mm, which is 378 x 189 pixels.
    QVector<int> numbers{0, 2, 99};
    passage->modifyPageSize(&numbers, 100, 50, true, 80, 40, 10, 5);
    QCOMPARE(passage->getPage(0)->getSize(), QSize(794, 1123));
    QCOMPARE(passage->getPage(1)->getSize(), QSize(378, 189));
    QCOMPARE(passage->getPage(2)->getSize(), QSize(794, 1123));
    passage->modifyPageSize(nullptr, 1, 1, false, 0, 0, 0, 0);
}

void TestDocPassage::zoomSteps()
{
    showWith(2);
    passage->zoomIn();
    passage->zoomIn();
    QCOMPARE(passage->getScale(), 1.5625);
    // Two steps of 1.25 give 1.5625. The size comes from the millimetres and not from rounded
    // pixels: 793.7 x 1.5625 gives 1240, where 794 x 1.5625 would round to 1241.
    for (DocPage* page : *passage->getPages())
        QCOMPARE(page->size(), QSize(1240, 1754));
    // A page that joins later comes at the passage's zoom.
    passage->appendNewPage();
    QCOMPARE(passage->getPages()->last()->size(), QSize(1240, 1754));
    passage->setScale(1.0);
    // Ten steps in and out must not let rounding errors add up in the page sizes.
    for (int i = 0; i < 10; ++i) {
        passage->zoomIn();
        passage->zoomOut();
    }
    for (DocPage* page : *passage->getPages())
        QCOMPARE(page->size(), QSize(794, 1123));
    passage->setScale(1.25);
    // setSize() takes millimetres without the zoom, and the widget is scaled afterwards: 793.7 x
    // 1.25 gives 992.
    passage->getPage(0)->setSize(210, 297);
    QCOMPARE(passage->getPage(0)->size(), QSize(992, 1403));
}

void TestDocPassage::refusedZoom_data()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("0") << 0.0;
    QTest::newRow("-1") << -1.0;
    // Comparisons with NaN are false, so a plain test for values of zero or less would let it
    // through.
    QTest::newRow("NaN") << std::nan("");
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
}

void TestDocPassage::refusedZoom()
{
    QFETCH(double, scale);
    showWith(1);
    passage->setScale(scale);
    // A refused factor leaves the old zoom in place and does not fall back to some limit.
    QCOMPARE(passage->getScale(), 1.0);
    QCOMPARE(passage->getPage(0)->size(), QSize(794, 1123));
}

void TestDocPassage::scrollingToPages()
{
    showWith(3);
    QScrollBar* bar = passage->verticalScrollBar();
    // Pairs of page number, counted from 1, and scroll position. Page 1 goes to the very top. Page
    // 2 lies one page height plus 56 pixels down, 1123 + 56 = 1179, and page 3 only one page
    // height further, so the extra distance is added once and not per page.
    const QList<QPair<int, int>> atOne = {{2, 1179}, {1, 0}, {3, 2301}};
    for (const auto& entry : atOne) {
        passage->showfocusPage(entry.first);
        QCOMPARE(bar->value(), entry.second);
    }
    // There is no page 5, so the bar stays where page 3 put it.
    passage->showfocusPage(5);
    QCOMPARE(bar->value(), 2301);
    passage->setScale(2.0);
    // A scroll bar limits values to its range, and the range follows the enlarged pages only after
    // the layout has run.
    QCoreApplication::processEvents();
    passage->showfocusPage(2);
    QCOMPARE(bar->value(), 2358);
    passage->showfocusPage(3);
    // Not 2 x 2301 = 4602: the zoom is applied before the fraction is cut off.
    QCOMPARE(bar->value(), 4603);
}

void TestDocPassage::resizeKeepsScrollPosition()
{
    showWith(3);
    passage->setScale(2.0);
    QCoreApplication::processEvents();
    QScrollBar* bar = passage->verticalScrollBar();
    bar->setValue(1500);
    passage->resize(950, 700);
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), 1500);
    // Two pages at zoom 2 are still about 4490 pixels high, so position 1500 stays reachable and
    // must not move.
    passage->removePage(2);
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), 1500);
}

void TestDocPassage::pageFocusAndPassageSignals()
{
    showWith(2);
    passage->activateWindow();
    // Focus events reach a page only while its window is active.
    QVERIFY(QTest::qWaitForWindowActive(passage.get()));
    passage->getPage(1)->setFocus();
    QCOMPARE(passage->getLastedActivedPage(), passage->getPage(1));
    QCOMPARE(passage->getLastedActivedPageIndex(), 1);
    // This page joins before the signals are sent and has to react to them like the first two.
    passage->appendNewPage();
    emit passage->signals_setEditable(false);
    emit passage->signals_setDrawModel(true);
    for (DocPage* page : *passage->getPages()) {
        QVERIFY(!page->isEditedAble());
        // In drawing mode each page's scene shows a single item.
        QVERIFY(page->scene()->items().size() == 1 && page->scene()->items().first()->isVisible());
    }
    emit passage->signals_setEditable(true);
    QVERIFY(passage->getPages()->last()->isEditedAble());
}

void TestDocPassage::pageMenuEntries()
{
    showWith(3);
    DocPage* middle = passage->getPage(1);
    // The insert entries work relative to the active page, so it is set first.
    passage->setCurrentActivedPage(middle);
    QList<QGraphicsItem*> none;
    QMenu* menu = middle->getMenu(none);
    QMenu* pages = actionNamed(menu, QStringLiteral("插入"))->menu()->actions().last()->menu();
    actionNamed(pages, QStringLiteral("之前"))->trigger();
    QCOMPARE(passage->getPages()->size(), 4);
    // A page inserted before moves this one from index 1 to 2; one inserted after leaves it there
    // and lands at 3.
    QCOMPARE(passage->getPageIndex(middle), 2);
    actionNamed(pages, QStringLiteral("之后"))->trigger();
    QCOMPARE(passage->getPages()->size(), 5);
    QCOMPARE(passage->getPageIndex(middle), 2);
    QVERIFY(passage->getPage(3) != middle);
    bool pageDialogOpened = false;
    // Triggering the entry blocks until the dialog closes, so the reply has to be arranged
    // beforehand.
    answerModals({[&](QWidget* modal) {
        pageDialogOpened = modal == PageDialog::getInstance();
        QMetaObject::invokeMethod(modal, "reject");
    }});
    actionNamed(menu, QStringLiteral("页设置"))->trigger();
    QVERIFY(pageDialogOpened);
    actionNamed(middle->getMenu(none), QStringLiteral("删除这页"))->trigger();
    QCOMPARE(passage->getPages()->size(), 4);
    QVERIFY(!passage->getPages()->contains(middle));

    // Without an active page, both insert first.
    DocPassage other;
    DocPage* only = new DocPage;
    other.addPage(only);
    only->insertPageBefore();
    only->insertPageAfter();
    QCOMPARE(other.getPages()->size(), 3);
    // Both new pages went in front, even the one requested after it, so the original page is now
    // last.
    QCOMPARE(other.getPages()->last(), only);
    // No reply is arranged here, so without an active page the call has to return without opening
    // a dialog.
    only->dialogPageSetting();

    // The frame's layer entries.
    DocBlock* frame = addFrame(passage->getPage(0), QRectF(10, 10, 20, 20), nullptr, DocPage::Body);
    // Calls the frame's slots by name, as its menu entries would, and checks that the frame moves
    // between the layers.
    QMetaObject::invokeMethod(frame, "moveToForeground");
    QCOMPARE(frame->zValue(), 1000.0);
    QMetaObject::invokeMethod(frame, "moveToBackground");
    QCOMPARE(int(frame->Layer()), int(DocPage::Background));
    QMetaObject::invokeMethod(frame, "moveToBody");
    QVERIFY(passage->getPage(0)->getBodyLayer()->hasBlock(frame));
    QCOMPARE(frame->getPassage(), passage.get());
}

void TestDocPassage::sealPlacingPress()
{
    showWith(1);
    DocPage* page = passage->getPage(0);
    QSignalSpy finished(passage.get(), &DocPassage::signals_FinshSeal);
    for (int round = 1; round <= 3; ++round) {
        // Each press switches back to Idle, so placing has to be turned on again in every round.
        page->setBlockFlag(DocPage::PlacingSeal);
        click(page, QPoint(300, 300));
        QCOMPARE(int(page->getBlockFlag()), int(DocPage::Idle));
        // No certificate or seal is set up in this test, yet the signal comes after each press. It
        // marks the end of placing, not a successful signature.
        QCOMPARE(finished.count(), round);
    }
    page->setEditedAble(false);
    page->setBlockFlag(DocPage::PlacingSeal);
    click(page, QPoint(300, 300));
    QCOMPARE(int(page->getBlockFlag()), int(DocPage::Idle));
    // On a page that cannot be edited the press ends placing as well: three rounds and this one
    // make 4.
    QCOMPARE(finished.count(), 4);
}

void TestDocPassage::tableFolder()
{
    const QString folder = passage->getTempSavePath();
    QVERIFY(!folder.isEmpty());
    QCOMPARE(QFileInfo(folder).path(), WorkRoot::path());
    // Only the start of the name is certain; something may follow "_source".
    QVERIFY(QFileInfo(folder).fileName().startsWith(passage->getUUID() + QStringLiteral("_source")));
    QVERIFY(QFileInfo(folder).isDir());
    // The folder is open to its owner alone.
    QCOMPARE(modeOf(folder), 0700);
    // Asking again returns the same folder, until the document gets a new ID. The old folder is
    // then left in place, as the last check shows.
    QCOMPARE(passage->getTempSavePath(), folder);
    passage->resetDocId();
    const QString next = passage->getTempSavePath();
    QVERIFY(next != folder);
    QVERIFY(QFileInfo(next).fileName().startsWith(passage->getUUID()));
    QVERIFY(QFileInfo(folder).isDir());
}

void TestDocPassage::plantedFolderIsNotUsed_data()
{
    QTest::addColumn<bool>("asLink");
    QTest::newRow("folder") << false;
    QTest::newRow("link to a folder") << true;
}

void TestDocPassage::plantedFolderIsNotUsed()
{
    QFETCH(bool, asLink);
    // The folder name is predictable from the ID, so something may already exist under it in the
    // shared temporary folder. It is set up before the first request.
    const QString planted = QDir::tempPath() + QLatin1Char('/') + passage->getUUID() + QStringLiteral("_source");
    QTemporaryDir target;
    QVERIFY(asLink ? QFile::link(target.path(), planted) : QDir().mkpath(planted));
    const QString folder = passage->getTempSavePath();
    QVERIFY(folder != planted);
    QVERIFY(WorkRoot::contains(folder));
    QVERIFY(QDir(planted).isEmpty());
    // Nothing may have been written through the link either.
    QVERIFY(QDir(target.path()).isEmpty());
    // Removing the link leaves its target alone; the real folder has to go with its contents.
    QVERIFY(asLink ? QFile::remove(planted) : QDir(planted).removeRecursively());
}

void TestDocPassage::unusableDocIds_data()
{
    QTest::addColumn<QString>("docId");
    QTest::newRow("parent path") << QStringLiteral("../../x");
    QTest::newRow("slash") << QStringLiteral("a/b");
    QTest::newRow("empty") << QString();
    // A NUL would end the path early in the system's C functions.
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
}

void TestDocPassage::unusableDocIds()
{
    QFETCH(QString, docId);
    // Written straight into the information object, because setDocInfo() would ignore an empty ID.
    passage->getDocInfo()->DocID = docId;
    const QString folder = passage->getTempSavePath();
    QVERIFY(!folder.isEmpty());
    QCOMPARE(QFileInfo(folder).path(), WorkRoot::path());
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}_source")).match(QFileInfo(folder).fileName()).hasMatch());
    // The replacement name must stay the same between calls, or each request would make another
    // folder.
    QCOMPARE(passage->getTempSavePath(), folder);
    const QString store = passage->getTempStorePath();
    QCOMPARE(QFileInfo(store).path(), WorkRoot::path());
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}_file$")).match(QFileInfo(store).fileName()).hasMatch());
}

void TestDocPassage::storeFolder()
{
    const QString store = passage->getTempStorePath();
    QCOMPARE(store, WorkRoot::path() + QLatin1Char('/') + passage->getUUID() + QStringLiteral("_file"));
    // Unlike getTempSavePath(), this call only works out the path and creates nothing.
    QVERIFY(!QFileInfo::exists(store));
}

void TestDocPassage::pageImages_data()
{
    QTest::addColumn<double>("zoom");
    QTest::newRow("zoom 1") << 1.0;
    QTest::newRow("zoom 1.25") << 1.25;
}

void TestDocPassage::pageImages()
{
    QFETCH(double, zoom);
    if (QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty())
        QSKIP("ImageMagick's identify is not installed");
    showWith(3);
    passage->setScale(zoom);
    DocPage* page = passage->getPage(2);
    // The image is named after the page number, 3.jpg, not after the list index 2.
    page->setPageNo(3);
    addFrame(page, QRectF(100, 100, 50, 40), colourWidget(Qt::red));
    QTemporaryDir dir;
    const QString answer = passage->savePageAsImage(page, dir.filePath(QStringLiteral("x/OFD.xml")));
    // The folder is the package folder's name with "img" added: "x/OFD.xml" leads to "ximg/".
    QCOMPARE(answer, dir.filePath(QStringLiteral("ximg/")));
    const QString file = dir.filePath(QStringLiteral("ximg/3.jpg"));
    // The image keeps the size of zoom 1 in both rows.
    QCOMPARE(identify(file), QStringLiteral("JPEG 794x1123"));
    const QImage image(file);
    // The frame covers x 100-150 and y 100-140. The samples lie two or three pixels inside and
    // outside its corners and are compared loosely, since JPEG smears colours along edges.
    QVERIFY(near(image, QPoint(102, 102), Qt::red));
    QVERIFY(near(image, QPoint(147, 137), Qt::red));
    QVERIFY(near(image, QPoint(97, 97), Qt::white));
    QVERIFY(near(image, QPoint(153, 143), Qt::white));
}

void TestDocPassage::pageImageFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("unwritten");
    // The image folder would have to be created below a regular file, which cannot work. In the
    // next row the path has no folder part to derive a name from.
    QTest::newRow("folder under a file") << QStringLiteral("file/x/OFD.xml") << QStringLiteral("file/ximg/1.jpg");
    QTest::newRow("no slash") << QStringLiteral("OFD.xml") << QStringLiteral("img/1.jpg");
}

void TestDocPassage::pageImageFailures()
{
    QFETCH(QString, path);
    QFETCH(QString, unwritten);
    showWith(1);
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Joining the name with the folder would add a slash and spoil the second row, so it is passed
    // as it is.
    const QString full = path.contains(QLatin1Char('/')) ? dir.filePath(path) : path;
    QCOMPARE(passage->savePageAsImage(passage->getPage(0), full), QString());
    QVERIFY(!QFileInfo::exists(dir.filePath(unwritten)));
    // A path without a folder would end up in the current directory, so that place is checked too.
    QVERIFY(!QFileInfo::exists(unwritten));
    QCOMPARE(passage->savePageAsImage(nullptr, dir.filePath(QStringLiteral("y/OFD.xml"))), QString());
}

// What the OFD converters do with a hidden passage and hidden pages.
void TestDocPassage::converterUse()
{
    passage->setVisible(false);
    passage->version = QStringLiteral("1.1");
    passage->docType = QStringLiteral("OFD");
    passage->setSignatureInfo(ST_Loc(QStringLiteral("Signatures"), QStringLiteral("/pkg/Doc_0/Signs/Signatures.xml")));
    QTemporaryDir dir;
    const QString ofdXml = dir.filePath(QStringLiteral("d_ofd/OFD.xml"));
    passage->setPageImgPath(dir.filePath(QStringLiteral("d_ofdimg/")));
    for (int i = 0; i < 2; ++i) {
        DocPage* page = new DocPage(100, 50, 1.0, nullptr);
        // Hidden explicitly before it is added, so joining the passage may not show it.
        page->hide();
        passage->addPage(page);
        page->setPageNo(i + 1);
        QCOMPARE(passage->savePageAsImage(page, ofdXml), passage->getPageImgPath());
    }
    passage->setPageImgCount(2);
    QCOMPARE(passage->getPageImgCount(), 2);
    // 100 x 50 mm again give 378 x 189 pixels: a page that was never shown is drawn in full size.
    QCOMPARE(QImage(dir.filePath(QStringLiteral("d_ofdimg/2.jpg"))).size(), QSize(378, 189));
    QCOMPARE(passage->getSignatureInfo().absolutePath, QStringLiteral("/pkg/Doc_0/Signs/Signatures.xml"));
    QCOMPARE(passage->version, QStringLiteral("1.1"));
    QCOMPARE(passage->getPages()->size(), 2);
    QVERIFY(passage->getPage(1)->isHidden());
}

void TestDocPassage::teardownReleasesEverything()
{
    showWith(2);
    DocPage* first = passage->getPage(0);
    QList<QPointer<DocBlock>> frames;
    // One frame for each of the three named layers and one for the value 3.
    for (int layer : {int(DocPage::Body), int(DocPage::Foreground), int(DocPage::Background), 3})
        frames << addFrame(first, QRectF(10 * layer, 10, 20, 20), colourWidget(Qt::red), static_cast<DocPage::Layer>(layer));
    QPointer<DocBlock> removed = addFrame(first, QRectF(200, 200, 20, 20), colourWidget(Qt::green));
    // A removed frame is no longer on the page but still has to be freed with it.
    removed->remove();
    frames << removed;
    QPointer<DocPage> removedPage = passage->getPage(1);
    QPointer<DocBlock> onRemovedPage = addFrame(removedPage, QRectF(0, 0, 20, 20), nullptr);
    frames << onRemovedPage;
    passage->removePage(removedPage.data());
    // Leaves drawing mode on and an insertion pending, so the passage is destroyed in the middle
    // of work.
    first->onChangeDrawStatus(true);
    first->setInsertBlockType(DocPage::InsertBlockInfo(DocPage::Foreground, 1));
    passage.reset();
    QVERIFY(removedPage.isNull());
    // A QPointer turns null when its object is deleted, so any frame left over would show here.
    for (const QPointer<DocBlock>& frame : frames)
        QVERIFY(frame.isNull());
}

QTEST_MAIN(TestDocPassage)
#include "tst_docpassage.moc"

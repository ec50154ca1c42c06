/*
 * Drives the whole main window: commands, opening by path, drop and dialog, saving, failed and
 * interrupted loads, and the program's start with the agreement. Loading runs beside the event
 * loop, so tests open a file, check what must hold at once, then use waitLoaded() before reading
 * pages. Modal boxes would block a test; ModalAnswerer records and answers them, and DialogDriver
 * does so where a test needs its own answers. All tests share one temporary folder for documents
 * and settings, and init() records the agreement as accepted before each of them.
 */
#include "fennickresources.h"
#include "passagemainwindow.h"
#include "rdaboutdialog.h"
#include "rdaddsignature.h"
#include "rdagreementdialog.h"
#include "rdagreementrecord.h"
#include "rdcenterwidget.h"
#include "rdconfiglocation.h"
#include "rddocumentroute.h"
#include "rdparseofd.h"
#include "rdfilechooser.h"
#include "rdpagetoolwidget.h"
#include "rdscaletoolwidget.h"
#include "rdservicesettings.h"
#include "rdstartup.h"
#include "rdtoolbaritem.h"

#include "HostilePackage.h"
#include "ModalAnswerer.h"
#include "PackageFixture.h"
#include "TestWidgets.h"
#include "UnwritableFolder.h"
#include "WindowProbe.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <memory>
#include <new>

using namespace WindowProbe;

namespace {
// The untranslated text; WindowProbe::message() translates it when the expected box is built.
const char kPdfUnreadable[] = "\"%1\" cannot be opened as a PDF document.";

// Runs `onModal` on each modal dialog that comes up while it lives and `onIdle` while none is up,
// polling every 10 ms: for answers the shared answerer does not give.
class DialogDriver
{
public:
    DialogDriver(std::function<void(QWidget*)> onModal, std::function<void()> onIdle)
    {
        // A modal dialog runs its own event loop, in which this timer goes on firing; that is how
        // a blocked test can still answer. The functions are copied into the slot, but whatever
        // they refer to must outlive the driver.
        QObject::connect(&m_timer, &QTimer::timeout, [onModal, onIdle]() {
            if (QWidget* modal = QApplication::activeModalWidget())
                onModal(modal);
            else
                onIdle();
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
};

// Sends the three events of a drag in their natural order. sendEvent() delivers each one before it
// returns, so the accepted flags can be read at the end.
void sendDrop(PassageMainWindow& window, QMimeData& data, bool* entered = nullptr, bool* moved = nullptr)
{
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDragMoveEvent move(QPoint(12, 12), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    QDropEvent drop(QPointF(12, 12), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    if (entered)
        *entered = enter.isAccepted();
    if (moved)
        *moved = move.isAccepted();
}
}

// The window tests and the start-up tests share this fixture; the order of the slots is the order
// they run in.
class TestPassageMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void translation();
    void enableTable_data();
    void enableTable();
    void toolBarLayout();
    void hoverTips();
    void dispatch();
    void route_data();
    void route();
    void refusedPaths_data();
    void refusedPaths();
    void drag_data();
    void drag();
    void openOfd_data();
    void openOfd();
    void switchTabs();
    void openThroughDialog_data();
    void openThroughDialog();
    void saveAs_data();
    void saveAs();
    void failedLoad();
    void hostileFilesLeaveOtherTabsIntact();
    void closeWhileLoading_data();
    void closeWhileLoading();
    void closeWindowRemovesWorkingData();
    void firstStart_data();
    void firstStart();
    void acceptedStartOpensArgument();
    void recordsBesideProgram_data();
    void recordsBesideProgram();

private:
    // The agreement record's file as an absolute path, valid even if the current folder changes.
    QString settingsFile() const;
    // Writes a generated package of that many pages and returns its path, or an empty string on
    // failure.
    QString ofdFile(const QString& name, int pages);

    // Lives as long as the test object. Tests that use the same file name write over each other's
    // file, so each one makes what it needs anew.
    QTemporaryDir m_dir;
};

void TestPassageMainWindow::initTestCase()
{
    // All later paths hang on this folder, so nothing runs without it.
    QVERIFY(m_dir.isValid());
    // "settings.ini" lies beside the program, here a folder of the test's.
    RdConfigLocation::setProgramFolder(m_dir.path());
    // This is "setting.ini", a different file from the "settings.ini" above; both are kept away
    // from the real program folder.
    RdServiceSettings::setFile(m_dir.filePath("setting.ini"));
    initFennickResources();
    // Once for all tests and before the first window, since the windows' texts depend on it.
    RdStartup::prepareApplication();
}

void TestPassageMainWindow::init()
{
    // Without the record a start would stop at the agreement. The tests that want to see it take
    // the record away or look in another folder.
    RdAgreementRecord().setAccepted();
}

QString TestPassageMainWindow::settingsFile() const
{
    return QFileInfo(RdAgreementRecord().file()).absoluteFilePath();
}

QString TestPassageMainWindow::ofdFile(const QString& name, int pages)
{
    const QString path = m_dir.filePath(name);
    // The name may contain folders, as in "a.pdfs/b.ofd", so they are made first.
    if (!QDir().mkpath(QFileInfo(path).path()) || !PackageFixture::writeZip(path, PackageFixture::generated(pages)))
        return QString();
    return path;
}

void TestPassageMainWindow::translation()
{
    // Asked without a window first: if this fails the translation is not installed, and the checks
    // below would fail for that reason alone.
    QCOMPARE(QCoreApplication::translate("PassageMainWindow", "Open file"), QString("打开文件"));
    PassageMainWindow window;
    QCOMPARE(window.windowTitle(), QString("Fennick"));
    const QList<QMenu*> found = menus(window);
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.at(0)->title(), QString("文件"));
    QCOMPARE(found.at(1)->title(), QString("关于"));
    QCOMPARE(found.at(0)->actions().value(0)->text(), QString("打开文件"));
    QVERIFY(!window.styleSheet().isEmpty());
}

void TestPassageMainWindow::enableTable_data()
{
    // The shown text is the key by which both the menu action and the tool item are looked up.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("inMenu");
    QTest::addColumn<bool>("onToolBar");
    QTest::addColumn<QKeySequence>("shortcut");
    // Commands that need a document are off without one; the others stay on throughout.
    QTest::addColumn<bool>("needsDocument");
    QTest::newRow("open file") << "打开文件" << true << true << QKeySequence(QKeySequence::Open) << false;
    QTest::newRow("save") << "保存" << true << true << QKeySequence(QKeySequence::Save) << true;
    QTest::newRow("save as") << "另存为" << true << false << QKeySequence(QKeySequence::SaveAs) << true;
    QTest::newRow("print") << "打印" << true << false << QKeySequence(QKeySequence::Print) << true;
    // Only on the tool bar, so there is no menu action whose shortcut could be compared.
    QTest::newRow("insert seal") << "盖章" << false << true << QKeySequence() << true;
    QTest::newRow("seal setting") << "签章设置" << false << true << QKeySequence() << true;
    QTest::newRow("about") << "关于" << true << false << QKeySequence() << false;
    QTest::newRow("feedback") << "意见反馈" << true << false << QKeySequence() << false;
}

// Without a document, with one (switched when it starts opening), and after its tab closed.
void TestPassageMainWindow::enableTable()
{
    QFETCH(QString, text);
    QFETCH(bool, inMenu);
    QFETCH(bool, onToolBar);
    QFETCH(QKeySequence, shortcut);
    QFETCH(bool, needsDocument);
    const QString file = ofdFile("table.ofd", 1);
    PassageMainWindow window;
    QAction* action = menuAction(window, text);
    RdToolBarItem* item = toolItem(window, text);
    // Both ways count: a command missing where it belongs fails, and so does one that turns up
    // where it should not be.
    QCOMPARE(action != nullptr, inMenu);
    QCOMPARE(item != nullptr, onToolBar);
    if (action) {
        QCOMPARE(action->shortcut(), shortcut);
        QCOMPARE(action->statusTip(), text);
        QVERIFY(!action->icon().isNull());
    }
    if (item)
        QCOMPARE(item->size(), QSize(30, 30));

    // A control that does not exist passes, so one check serves commands with a menu action, a
    // tool item or both.
    const auto enabledIs = [&](bool enabled) {
        return (!action || action->isEnabled() == enabled) && (!item || item->isEnabled() == enabled);
    };
    QVERIFY2(enabledIs(!needsDocument), "without a document");
    window.openFile(file);
    // No event loop has run since openFile(), so this sees the state set by the call itself and
    // not by the finished load.
    QVERIFY2(enabledIs(true), "while the document opens");
    QVERIFY(waitLoaded(window));
    QVERIFY2(enabledIs(true), "with a document");
    // Emits the tab bar's signal directly, as a click on the tab's close button would.
    tabs(window)->tabCloseRequested(0);
    QVERIFY2(enabledIs(!needsDocument), "after the last document");
}

void TestPassageMainWindow::toolBarLayout()
{
    PassageMainWindow window;
    auto* toolBar = window.findChild<QToolBar*>("maintoolbar");
    QVERIFY(toolBar);
    QCOMPARE(toolBar->height(), 45);
    QVERIFY(!toolBar->isMovable());
    // Describes the bar as a list with one word for each thing on it: a tip for an item, "|" for a
    // separator, "_" for a spacer, so that order and gaps are compared in one go.
    QStringList shape;
    for (QAction* action : toolBar->actions()) {
        QWidget* widget = toolBar->widgetForAction(action);
        // Separators come first because they are told by their action and not by their widget.
        if (action->isSeparator())
            shape << "|";
        else if (auto* item = qobject_cast<RdToolBarItem*>(widget))
            shape << item->toolTip();
        else if (qobject_cast<RdPageToolWidget*>(widget))
            shape << "page";
        else if (qobject_cast<RdScaleToolWidget*>(widget))
            shape << "zoom";
        else if (widget && widget->size() == QSize(10, 30))
            shape << "_";
    }
    QCOMPARE(shape, QStringList({"打开文件", "_", "保存", "_", "|", "_", "盖章", "_", "签章设置", "_", "|", "page", "|",
                                 "zoom"}));
    QCOMPARE(window.findChild<RdPageToolWidget*>()->size(), QSize(170, 45));
    QCOMPARE(window.findChild<RdScaleToolWidget*>()->size(), QSize(170, 45));
}

void TestPassageMainWindow::hoverTips()
{
    PassageMainWindow window;
    RdToolBarItem* open = toolItem(window, "打开文件");
    RdToolBarItem* seal = toolItem(window, "盖章");
    // Enter and leave are sent by hand, so the test does not depend on where the mouse is.
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(seal, &enter);
    // Sealing needs a document and none is open: the item is disabled and must show no tip.
    QCOMPARE(window.statusBar()->currentMessage(), QString());
    QApplication::sendEvent(open, &enter);
    QCOMPARE(window.statusBar()->currentMessage(), QString("打开文件"));
    QApplication::sendEvent(open, &leave);
    // Leaving clears the tip, so it does not stay behind once the mouse is elsewhere.
    QCOMPARE(window.statusBar()->currentMessage(), QString());
}

void TestPassageMainWindow::dispatch()
{
    PassageMainWindow window;
    auto* panel = window.findChild<RdAddSignature*>();
    auto* about = window.findChild<RdAboutDialog*>();
    QVERIFY(panel && about);
    QVERIFY(panel->isHidden());

    // This command toggles: the first call shows the panel and the second hides it.
    runAction(window, SealSetting);
    QVERIFY(panel->isVisible());
    runAction(window, SealSetting);
    QVERIFY(panel->isHidden());
    // In contrast to the command, this slot only shows the panel: a second call must leave it
    // open.
    QVERIFY(QMetaObject::invokeMethod(&window, "onCerEmpty"));
    QVERIFY(panel->isVisible());
    QVERIFY(QMetaObject::invokeMethod(&window, "onCerEmpty"));
    QVERIFY(panel->isVisible());

    // About is not modal, and the same dialog comes each time.
    menuAction(window, "关于")->trigger();
    QVERIFY(about->isVisible());
    QVERIFY(!about->isModal());
    // Hidden first, so that the next trigger has something to show again.
    about->hide();
    menuAction(window, "关于")->trigger();
    QVERIFY(about->isVisible());
    QCOMPARE(window.findChildren<RdAboutDialog*>().size(), 1);

    // Without a document the document commands do nothing.
    ModalAnswerer answerer;
    // These five must leave no trace. A message box from any of them would appear in the
    // answerer's list, which is compared as a whole below.
    for (ActionType type : {Save, SaveAs, Print, InsertSeal, NoAction})
        runAction(window, type);
    QVERIFY(!window.saveFile());
    runAction(window, VersionUpdate);
    menuAction(window, "意见反馈")->trigger();
    // The exact list, in order: the update message and the feedback dialog, and nothing from the
    // commands before them.
    QCOMPARE(answerer.seen, QStringList({"软件升级|未检测到新版本", "dialog|RdFeedBackDialog"}));
}

void TestPassageMainWindow::route_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("pdf");
    // The first bytes are the signature of a zip entry, which is all that the route can go by
    // here.
    const QByteArray zip = "PK\x03\x04 rest of a zip";
    const QByteArray text = "neither";
    // Content comes before the name: a PDF header makes it a PDF whatever the name says, as in
    // "z.ofd", and a zip signature makes it not one, as in "x.pdf".
    QTest::newRow("upper-case name holding a PDF") << "report.PDF" << pdfBytes() << true;
    QTest::newRow("scan") << "SCAN.PDF" << pdfBytes() << true;
    QTest::newRow("zip in a .pdfs folder") << "a.pdfs/b.ofd" << zip << false;
    QTest::newRow("zip named .pdf") << "x.pdf" << zip << false;
    // A zip without entries starts with its end record, so it has a different signature. The
    // length is given because there is no text after it.
    QTest::newRow("empty zip named .pdf") << "y.pdf" << QByteArray("PK\x05\x06", 4) << false;
    QTest::newRow("PDF named .ofd") << "z.ofd" << pdfBytes() << true;
    // With neither signature the path decides. The next rows pin that down: ".pdf" counts even in
    // a folder's name, as in "c.pdfs/d.ofd", but not in upper case.
    QTest::newRow("neither, named .pdf") << "notes.pdf" << text << true;
    QTest::newRow("neither, in a .pdfs folder") << "c.pdfs/d.ofd" << text << true;
    QTest::newRow("neither, upper-case name") << "NOTES.PDF" << text << false;
    QTest::newRow("empty file") << "empty.ofd" << QByteArray() << false;
}

void TestPassageMainWindow::route()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, pdf);
    // A folder of its own, so that these odd files don't replace those of other tests.
    const QString file = m_dir.filePath("route/" + path);
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QVERIFY(writeFile(file, bytes));
    QCOMPARE(RdDocumentRoute::isPdf(file), pdf);
}

void TestPassageMainWindow::refusedPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reason");
    // Three different causes, one message: nothing there, a folder, and no path at all.
    const QString notAFile = "\"%1\" is not a document file that can be opened.";
    QTest::newRow("missing") << "missing.ofd" << notAFile << QString();
    QTest::newRow("folder") << "folder.ofd" << notAFile << QString();
    QTest::newRow("empty") << "" << notAFile << QString();
    // This one passes the first check, since it is a file with a PDF header, and is refused only
    // when it is read; hence the other text and a reason.
    QTest::newRow("pdf") << "report.PDF" << kPdfUnreadable << QString::fromUtf8(WindowProbe::kPdfDamaged);
}

void TestPassageMainWindow::refusedPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    QFETCH(QString, reason);
    // Made for every row, though only some rows use them; "folder.ofd" is a folder with a
    // document's name.
    QVERIFY(QDir().mkpath(m_dir.filePath("folder.ofd")));
    QVERIFY(writeFile(m_dir.filePath("report.PDF"), pdfBytes()));
    // An empty path has to stay empty: filePath() would turn it into a path in the temporary
    // folder.
    const QString file = path.isEmpty() ? path : m_dir.filePath(path);
    PassageMainWindow window;
    ModalAnswerer answerer;
    window.openFile(file);
    QString expected = WindowProbe::message(message.toLatin1().constData());
    // Asked first, because arg() complains about a text without a place for its argument.
    if (expected.contains("%1"))
        expected = expected.arg(file);
    if (!reason.isEmpty())
        expected += QLatin1Char('\n') + reason;
    // Compared right after openFile(): these refusals come within the call, unlike those of a load
    // that fails later.
    QCOMPARE(answerer.seen, QStringList(expected));
    QCOMPARE(tabs(window)->count(), 0);
    // A refused file must not leave the document commands switched on.
    QVERIFY(!menuAction(window, "保存")->isEnabled());
}

void TestPassageMainWindow::drag_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("accepted");
    // Only the path is needed here; the file itself is written in drag(), since the data function
    // runs first.
    QTest::newRow("local file") << QList<QUrl>{QUrl::fromLocalFile(m_dir.filePath("dropped.ofd"))} << true;
    // Refused for not being local; the host name is a reserved one that never resolves.
    QTest::newRow("remote file") << QList<QUrl>{QUrl("https://example.invalid/doc.ofd")} << false;
    QTest::newRow("empty url") << QList<QUrl>{QUrl()} << false;
    QTest::newRow("no urls") << QList<QUrl>() << false;
}

void TestPassageMainWindow::drag()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, accepted);
    QVERIFY(!ofdFile("dropped.ofd", 1).isEmpty());
    PassageMainWindow window;
    QMimeData data;
    // Text is set so that the drag carries something, but no URLs.
    if (urls.isEmpty())
        data.setText("text only");
    else
        data.setUrls(urls);
    ModalAnswerer answerer;
    bool entered = false;
    bool moved = false;
    sendDrop(window, data, &entered, &moved);
    QCOMPARE(entered, accepted);
    QCOMPARE(moved, accepted);
    // Only a drop the window accepted opens its file.
    QCOMPARE(tabs(window)->count(), accepted ? 1 : 0);
    QVERIFY(answerer.seen.isEmpty());
    if (accepted) {
        QCOMPARE(tabs(window)->tabText(0), QString("dropped.ofd"));
        QVERIFY(waitLoaded(window));
    }
}

void TestPassageMainWindow::openOfd_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pages");
    // The folder's name contains ".pdf", yet the content is a zip and must open as OFD.
    QTest::newRow("zip in a .pdfs folder") << "a.pdfs/b.ofd" << 3;
    // The extension in upper case must not keep the file from opening, and the tab must show the
    // name unchanged.
    QTest::newRow("upper-case name") << "REPORT.OFD" << 2;
}

void TestPassageMainWindow::openOfd()
{
    QFETCH(QString, name);
    QFETCH(int, pages);
    const QString file = ofdFile(name, pages);
    PassageMainWindow window;
    auto* zoom = window.findChild<RdScaleToolWidget*>()->findChild<QComboBox*>();
    // Zooming needs a document; the same is checked again after the last tab closes.
    QVERIFY(!zoom->isEnabled());
    window.openFile(file);
    // Tab and title are there before the load has finished.
    QCOMPARE(tabs(window)->count(), 1);
    QCOMPARE(tabs(window)->tabText(0), QFileInfo(file).fileName());
    QVERIFY(waitLoaded(window));
    RdCenterWidget* shown = window.curCenterWidget();
    QCOMPARE(shown, tab(window, 0));
    QCOMPARE(shown->getPageCount(), pages);
    QCOMPARE(shown->getFilePath(), file);
    QCOMPARE(shown->getDocumentType(), Ofd);
    QCOMPARE(pageTool(window), QString("1 /%1").arg(pages));
    QCOMPARE(banner(*shown), QString("此文档未签名，发布者未知"));
    // Taken now, because the tab is gone when the folder is looked for again.
    const QString folder = shown->getTempPath();
    QVERIFY(QFileInfo(folder).isDir());

    // The page tool turns the tab's pages, and the tab's page reaches the page tool.
    QVERIFY(QMetaObject::invokeMethod(&window, "onPageTurn", Q_ARG(int, pages - 1)));
    QCOMPARE(shown->getCurrenPage(), pages - 1);
    // Both places have the same number, so one arg() fills the two of them.
    QCOMPARE(pageTool(window), QString("%1 /%1").arg(pages));

    // Closing the last tab resets the tools; an unchanged document leaves no working data behind.
    window.findChild<RdAddSignature*>()->show();
    tabs(window)->tabCloseRequested(0);
    QCOMPARE(tabs(window)->count(), 0);
    QVERIFY(!window.curCenterWidget());
    // An empty entry, the blank that pageTool() puts between, and a count label with no number.
    QCOMPARE(pageTool(window), QString(" /"));
    QVERIFY(!zoom->isEnabled());
    QVERIFY(window.findChild<RdAddSignature*>()->isHidden());
    QVERIFY(!QFileInfo::exists(folder));
}

void TestPassageMainWindow::switchTabs()
{
    const QString three = ofdFile("three.ofd", 3);
    const QString two = ofdFile("two.ofd", 2);
    PassageMainWindow window;
    window.openFile(three);
    window.openFile(two);
    QVERIFY(waitLoaded(window, 2));
    // The document opened last is the current one.
    QCOMPARE(tabs(window)->currentIndex(), 1);
    QCOMPARE(pageTool(window), QString("1 /2"));
    // Turns the page of the tab in the background. Its number must reach the page tool when that
    // tab becomes current.
    tab(window, 0)->turnToPage(2);
    tabs(window)->setCurrentIndex(0);
    QCOMPARE(pageTool(window), QString("3 /3"));
    QCOMPARE(window.curCenterWidget()->getFilePath(), three);
    // Closes the current tab, so the other one moves up and the page tool must follow it. As a
    // document is left, its commands stay on.
    tabs(window)->tabCloseRequested(0);
    QCOMPARE(tabs(window)->count(), 1);
    QCOMPARE(pageTool(window), QString("1 /2"));
    QVERIFY(menuAction(window, "保存")->isEnabled());
}

// Only a document chosen in the file dialog gets the preset signing files next to the program.
void TestPassageMainWindow::openThroughDialog_data()
{
    QTest::addColumn<bool>("throughDialog");
    QTest::newRow("file dialog") << true;
    QTest::newRow("direct") << false;
}

void TestPassageMainWindow::openThroughDialog()
{
    QFETCH(bool, throughDialog);
    const QString file = ofdFile("chosen.ofd", 1);
    QString caption;
    // Replaces the system's file dialog with a function that notes the title and returns the file
    // at once.
    RdFileChooser::setOpenFunction([&](QWidget*, const QString& title, const QString&, const QString&) {
        caption = title;
        return file;
    });
    PassageMainWindow window;
    auto* panel = window.findChild<RdAddSignature*>();
    // The spies must exist before the document is opened, or they would miss what is sent
    // meanwhile.
    QSignalSpy seal(panel, &RdAddSignature::signals_setStampPath_RdSW);
    QSignalSpy certificate(panel, &RdAddSignature::signals_setCertPath_RdSW);
    if (throughDialog)
        toolItem(window, "打开文件")->sigClicked();
    else
        window.openFile(file);
    // Reset before the first check that could end the test early, because the function refers to
    // this test's local variables.
    RdFileChooser::setOpenFunction({});
    QVERIFY(waitLoaded(window));
    // The title is recorded only if the dialog was asked for, so the direct case also shows that
    // openFile() asks for none.
    QCOMPARE(caption, throughDialog ? QString("请选择OFD/PDF文档！") : QString());
    const QString folder = QCoreApplication::applicationDirPath();
    // The path from the first signal, or an empty string without one; first() must not be called
    // on an empty list.
    const auto sent = [](const QSignalSpy& spy) { return spy.isEmpty() ? QString() : spy.first().first().toString(); };
    QCOMPARE(sent(seal), throughDialog ? folder + "/Seal.esl" : QString());
    QCOMPARE(sent(certificate), throughDialog ? folder + "/SM2.pfx" : QString());
}

void TestPassageMainWindow::saveAs_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("locked");
    // Whether the target's folder is made unwritable before saving.
    QTest::addColumn<QString>("reason");
    // An empty reason means that saving must work; the other rows give the part of the message
    // that tells the causes apart.
    QTest::newRow("a new file") << "out/copy.ofd" << false << QString();
    QTest::newRow("a folder that cannot be written") << "out/copy.ofd" << true << "没有写入该文件夹的权限：";
    QTest::newRow("a folder that does not exist") << "out/missing/copy.ofd" << false << "目标文件夹不存在：";
    QTest::newRow("a folder of that name") << "out" << false << "该位置已有同名文件夹：";
}

// Save as zips the working folder into the chosen file and keeps the tab on its own file; a place
// that cannot take the file gets a message saying why, and the tab stays as it was.
void TestPassageMainWindow::saveAs()
{
    QFETCH(QString, target);
    QFETCH(bool, locked);
    QFETCH(QString, reason);
    const QString file = ofdFile("original.ofd", 2);
    // Apart from the source document, so that locking the target's folder can't disturb the open
    // one.
    QTemporaryDir places;
    QVERIFY(places.isValid() && QDir(places.path()).mkdir("out"));
    const QString copy = places.filePath(target);
    std::unique_ptr<UnwritableFolder> lock;
    if (locked) {
        lock = std::make_unique<UnwritableFolder>(places.filePath("out"));
        // Permission bits don't hold back a superuser, for example. The case can't be set up then,
        // and it is skipped, not failed.
        if (!lock->isUnwritable())
            QSKIP("cannot make a folder unwritable here");
    }
    RdFileChooser::setSaveFunction([&](QWidget*, const QString&, const QString& filter, const QString& suffix) {
        // Answers only if asked for an OFD file. With any other filter the empty path means no
        // copy, and the test fails when it looks for one.
        return filter == "OFD files(*.ofd)" && suffix == "ofd" ? copy : QString();
    });
    PassageMainWindow window;
    window.openFile(file);
    QVERIFY(waitLoaded(window));
    ModalAnswerer answerer;
    menuAction(window, "另存为")->trigger();
    RdFileChooser::setSaveFunction({});
    // Unlocks the folder before the checks, since each of them may leave the test.
    lock.reset();
    // Holds for success and failure alike: the tab keeps its own path and a working folder that
    // still has its content.
    QCOMPARE(window.curCenterWidget()->getFilePath(), file);
    QVERIFY(QFileInfo(window.curCenterWidget()->getTempPath() + "/OFD.xml").isFile());
    if (!reason.isEmpty()) {
        QCOMPARE(answerer.seen.size(), 1);
        QVERIFY2(answerer.seen.first().startsWith("错误提示|"), qPrintable(answerer.seen.first()));
        QVERIFY2(answerer.seen.first().contains(reason), qPrintable(answerer.seen.first()));
        // isFile() and not exists(), as in one row the target is a folder that is rightly there.
        QVERIFY(!QFileInfo(copy).isFile());
        return;
    }
    QVERIFY(answerer.seen.isEmpty());
    // Opening the copy is the real proof: it must be a readable package with both pages, not just
    // a file of that name.
    window.openFile(copy);
    QVERIFY(waitLoaded(window, 2));
    QCOMPARE(tab(window, 1)->getPageCount(), 2);
}

void TestPassageMainWindow::failedLoad()
{
    const QString file = m_dir.filePath("broken.ofd");
    // The first four bytes send it to the OFD side as a zip; the rest can't be unpacked, so the
    // load itself has to fail.
    QVERIFY(writeFile(file, "PK\x03\x04 not really a zip"));
    PassageMainWindow window;
    ModalAnswerer answerer;
    window.openFile(file);
    // The failure comes from the running load, so the message is awaited and not expected right
    // after openFile().
    QTRY_COMPARE_WITH_TIMEOUT(answerer.seen.size(), 1, 30000);
    // Compares only up to the file's name: section() cuts the translation off before "%1" and the
    // path is put there. The reason that follows is left open.
    QVERIFY(answerer.seen.first().startsWith(
        WindowProbe::message("\"%1\" cannot be opened: %2").section("%1", 0, 0) + file));
    // The tab opened for the load is gone again, and with it the enabled commands.
    QCOMPARE(tabs(window)->count(), 0);
    QVERIFY(!menuAction(window, "保存")->isEnabled());
}

void TestPassageMainWindow::hostileFilesLeaveOtherTabsIntact()
{
    PassageMainWindow window;
    window.openFile(ofdFile("plain.ofd", 2));
    QVERIFY(waitLoaded(window));
    ModalAnswerer answerer;
    const QString crowded = m_dir.filePath("crowded.ofd");
    // One object more than the limit for a page, the smallest number that goes over it.
    QVERIFY(PackageFixture::writeZip(crowded, HostilePackage::manyEmptyImages(RdParseOfd::kMaxPageObjects + 1)));
    window.openFile(crowded);
    // This document keeps its tab: it is shown as far as the limit allows, with a message that it
    // is incomplete.
    QVERIFY(waitLoaded(window, 2));
    QTRY_COMPARE_WITH_TIMEOUT(answerer.seen.size(), 1, 30000);
    QVERIFY(answerer.seen.first().startsWith(
        WindowProbe::message("\"%1\" is shown incomplete: %2").section("%1", 0, 0) + crowded));

    // Memory running out while a package is read fails that document only.
    RdParseOfd::setPackageReader([](const QString&) -> OFD* { throw std::bad_alloc(); });
    const QString exhausting = ofdFile("exhausting.ofd", 1);
    window.openFile(exhausting);
    // Awaited before the reader is put back, since the load uses it while this test goes on.
    QTRY_COMPARE_WITH_TIMEOUT(answerer.seen.size(), 2, 30000);
    RdParseOfd::setPackageReader(nullptr);
    QVERIFY(answerer.seen.last().startsWith(
        WindowProbe::message("\"%1\" cannot be opened: %2").section("%1", 0, 0) + exhausting));
    // Only the failed document lost its tab; the two before it still have their 2 pages and 1
    // page.
    QCOMPARE(tabs(window)->count(), 2);
    QCOMPARE(tab(window, 0)->getPageCount(), 2);
    QCOMPARE(tab(window, 1)->getPageCount(), 1);
}

// A load still running when its tab or the window goes is cancelled and joined; what it had sent
// is released (the sanitizer build checks that).
void TestPassageMainWindow::closeWhileLoading_data()
{
    // How long the load may run before it is interrupted: 0 hits it at its start and 150 ms
    // somewhere on its way.
    QTest::addColumn<int>("waitMs");
    QTest::newRow("at once") << 0;
    QTest::newRow("after a while") << 150;
}

void TestPassageMainWindow::closeWhileLoading()
{
    QFETCH(int, waitMs);
    // With 40 pages there is still work going on when the tab closes.
    const QString file = ofdFile("long.ofd", 40);
    {
        // The block ends the window with one tab left in it, so the destructor has to deal with
        // that load; closing a tab and closing the window are the other two ways tried here.
        PassageMainWindow window;
        window.openFile(file);
        // The same file a second time gets a tab of its own, so one load can be stopped while the
        // other goes on.
        window.openFile(file);
        QTest::qWait(waitMs);
        tabs(window)->tabCloseRequested(0);
        QCOMPARE(tabs(window)->count(), 1);
        QTest::qWait(waitMs);
    }
    PassageMainWindow window;
    window.openFile(file);
    QTest::qWait(waitMs);
    // The window's close closes the loading document as well.
    QVERIFY(window.close());
    QCOMPARE(tabs(window)->count(), 0);
}

void TestPassageMainWindow::closeWindowRemovesWorkingData()
{
    PassageMainWindow window;
    window.openFile(ofdFile("plain.ofd", 1));
    QVERIFY(waitLoaded(window));
    // Read before closing, as the tab no longer exists afterwards.
    const QString folder = tab(window, 0)->getTempPath();
    QVERIFY(QFileInfo(folder).isDir());
    ModalAnswerer answerer;
    QVERIFY(window.close());
    // An unchanged document closes without a question.
    QVERIFY(answerer.seen.isEmpty());
    QVERIFY(!QFileInfo::exists(folder));
}

void TestPassageMainWindow::firstStart_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("accept") << "accept";
    QTest::newRow("escape") << "escape";
    QTest::newRow("close button") << "close";
}

// The agreement comes modally before the command-line document opens; a refusal ends the start at
// once and opens nothing.
void TestPassageMainWindow::firstStart()
{
    QFETCH(QString, answer);
    // Takes back what init() recorded, so this start counts as the first one.
    QFile::remove(settingsFile());
    // A file that is refused with a message box: the box shows that the document was reached, and
    // its absence that it was not.
    QVERIFY(writeFile(m_dir.filePath("start.pdf"), pdfBytes()));
    QStringList seen;
    bool okWasDisabled = false;
    QElapsedTimer sinceAnswer;
    const auto onModal = [&](QWidget* modal) {
        // After acceptance the refusal of the PDF comes up as a box; it is noted and its first
        // button ends it.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen << box->windowTitle() + "|" + box->text();
            box->buttons().value(0)->click();
            return;
        }
        auto* agreement = qobject_cast<RdAgreementDialog*>(modal);
        QPushButton* ok = agreement ? childWithText<QPushButton>(*agreement, "确定") : nullptr;
        // Any other dialog is closed unanswered, so that it can't keep the start waiting for ever.
        if (!ok) {
            modal->close();
            return;
        }
        seen << "agreement";
        // Read before anything is chosen: the button must be off until the user agrees.
        okWasDisabled = !ok->isEnabled();
        // Started just before the answer, so it measures only how long the program takes to end
        // after a refusal.
        sinceAnswer.start();
        if (answer == "escape") {
            QTest::keyClick(agreement, Qt::Key_Escape);
        } else if (answer == "close") {
            agreement->close();
        } else {
            childWithText<QRadioButton>(*agreement, "同意(&A)")->setChecked(true);
            QVERIFY(ok->isEnabled());
            ok->click();
        }
    };
    // Runs while no dialog is up. Closing the visible main window ends the event loop, and with it
    // RdStartup::run(), which would not return by itself after acceptance.
    const auto closeWindow = []() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // Closing deletes the tabs' own top-level dialogs: the list is stale after it.
            if (qobject_cast<PassageMainWindow*>(widget) && widget->isVisible()) {
                widget->close();
                return;
            }
        }
    };
    DialogDriver driver(onModal, closeWindow);
    // The first entry stands for the program's name, as in argv; the document follows it.
    QCOMPARE(RdStartup::run({"fennick", m_dir.filePath("start.pdf")}), 0);
    QVERIFY(okWasDisabled);
    // The agreement must be the first thing seen, before anything about the document.
    QCOMPARE(seen.value(0), QString("agreement"));
    if (answer == "accept") {
        // Acceptance has to be in the file, not only in memory, or the next start would ask again.
        QCOMPARE(QSettings(settingsFile(), QSettings::IniFormat).value("use").toInt(), 1);
        QCOMPARE(seen.value(1), WindowProbe::pdfRefusal(m_dir.filePath("start.pdf"), WindowProbe::kPdfDamaged));
    } else {
        QVERIFY(sinceAnswer.elapsed() < 1000);
        // Just the agreement: no box about the PDF, so it was not opened.
        QCOMPARE(seen.size(), 1);
        QVERIFY(!RdAgreementRecord().isAccepted());
    }
}

// Only the first argument counts.
void TestPassageMainWindow::acceptedStartOpensArgument()
{
    const QString file = ofdFile("argument.ofd", 3);
    QStringList shown;
    const auto inspect = [&]() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<PassageMainWindow*>(widget);
            // Passes over a window that is hidden or not loaded in time; the timer comes back to
            // it.
            if (!window || !window->isVisible() || !waitLoaded(*window))
                continue;
            // init() has recorded the acceptance, so no agreement dialog may exist.
            QVERIFY(!window->findChild<RdAgreementDialog*>());
            shown << tabs(*window)->tabText(0) << pageTool(*window);
            // Closing deletes the tabs' own top-level dialogs: the list is stale after it.
            window->close();
            return;
        }
    };
    // Closes any dialog unseen, so that a message can't block the start.
    DialogDriver driver([](QWidget* modal) { modal->close(); }, inspect);
    QCOMPARE(RdStartup::run({"fennick", file, m_dir.filePath("missing.ofd")}), 0);
    // Two entries: one window was looked at once, and its first tab is the first argument.
    QCOMPARE(shown, QStringList({"argument.ofd", "1 /3"}));
}

void TestPassageMainWindow::recordsBesideProgram_data()
{
    QTest::addColumn<bool>("writable");
    QTest::newRow("writable program folder") << true;
    QTest::newRow("read-only program folder") << false;
}

// Two starts on a document from an empty folder: the agreement is asked at the first only, its
// record lies beside the program or, when that folder cannot be written, in the user's
// configuration folder, and the start folder stays empty.
void TestPassageMainWindow::recordsBesideProgram()
{
    QFETCH(bool, writable);
    // Three separate folders, so that a record tells by its place which rule put it there.
    QTemporaryDir program, config, start;
    const QString document = ofdFile("records.ofd", 1);
    QVERIFY(program.isValid() && config.isValid() && start.isValid());
    std::unique_ptr<UnwritableFolder> locked;
    if (!writable) {
        locked = std::make_unique<UnwritableFolder>(program.path());
        if (!locked->isUnwritable())
            QSKIP("cannot make a folder unwritable here");
    }
    // On Linux this variable names the user's configuration folder. It is pointed at an empty one,
    // so the real settings are neither read nor written.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString oldCurrent = QDir::currentPath();
    // A file written with a relative path would land here and be found below.
    QVERIFY(QDir::setCurrent(start.path()));
    // init() wrote its record into the shared folder. With this empty one the agreement has not
    // been given yet.
    RdConfigLocation::setProgramFolder(program.path());

    QStringList seen;
    const auto onModal = [&](QWidget* modal) {
        auto* agreement = qobject_cast<RdAgreementDialog*>(modal);
        if (!agreement) {
            // An unexpected dialog leaves its title in the list, so the comparison at the end
            // fails and names it.
            seen << modal->windowTitle();
            modal->close();
            return;
        }
        seen << "agreement";
        childWithText<QRadioButton>(*agreement, "同意(&A)")->setChecked(true);
        childWithText<QPushButton>(*agreement, "确定")->click();
    };
    const auto closeLoaded = [&]() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<PassageMainWindow*>(widget);
            if (window && window->isVisible() && waitLoaded(*window)) {
                seen << tabs(*window)->tabText(0);
                // Closing deletes the tabs' own top-level dialogs: the list is stale after it.
                window->close();
                return;
            }
        }
    };
    // Not 0, so that a start that never ran can't pass for a successful one.
    int firstResult = -1, secondResult = -1;
    {
        // One driver serves both starts and is gone before the checks begin.
        DialogDriver driver(onModal, closeLoaded);
        firstResult = RdStartup::run({"fennick", document});
        secondResult = RdStartup::run({"fennick", document});
    }
    // All results are collected while the folders are still set, because writableFile() answers
    // for the current program folder. Hidden files are listed too.
    const QStringList inProgram = QDir(program.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QStringList inStart = QDir(start.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QString configRecord = RdConfigLocation::writableFile("settings.ini");

    // Everything is put back before the first comparison: a failing one returns at once and would
    // leave the later tests with the wrong folders.
    RdConfigLocation::setProgramFolder(m_dir.path());
    QDir::setCurrent(oldCurrent);
    // A variable that was not set comes back empty, which counts as unset for this one.
    qputenv("XDG_CONFIG_HOME", oldConfig);

    QCOMPARE(firstResult, 0);
    QCOMPARE(secondResult, 0);
    // Asked once in two starts, and the document opened both times.
    QCOMPARE(seen, QStringList({"agreement", "records.ofd", "records.ofd"}));
    QCOMPARE(inStart, QStringList());
    QCOMPARE(inProgram, writable ? QStringList{"settings.ini"} : QStringList());
    if (!writable) {
        // The trailing slash makes sure the record is inside that folder and not in a neighbour
        // whose name starts the same.
        QVERIFY(configRecord.startsWith(config.path() + "/"));
        QCOMPARE(QSettings(configRecord, QSettings::IniFormat).value("use").toInt(), 1);
    }
}

QTEST_MAIN(TestPassageMainWindow)
#include "tst_passagemainwindow.moc"

/*
 * Tests the reader's main window, the choice between document types and the first start with its
 * agreement. initTestCase() moves the working directory and settings into a temporary directory
 * and prepares the application; init() then records the agreement as accepted before each test
 * row. Widgets are found by their translated texts, so the lookups depend on that preparation.
 * Calls that bring up modal dialogs would block, so a ModalAnswerer is created before them; it
 * answers from the event loop and keeps a list of what it saw for the final comparison.
 */
#include "fennickresources.h"
#include "passagemainwindow.h"
#include "rdaboutdialog.h"
#include "rdaddsignature.h"
#include "rdagreementdialog.h"
#include "rdagreementrecord.h"
#include "rddocumentroute.h"
#include "rdfeedbackdialog.h"
#include "rdpagetoolwidget.h"
#include "rdscaletoolwidget.h"
#include "rdservicesettings.h"
#include "rdstartup.h"
#include "rdtoolbaritem.h"

#include "PackageFixture.h"
#include "TestWidgets.h"

#include <QAction>
#include <QApplication>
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
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QtTest>

#include <functional>

namespace {
// Begins with the PDF header that the route tests depend on. The window refuses PDF documents, so
// no more content than this is needed.
const QByteArray kPdfBytes = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n";

// Acts on every modal dialog that comes up while it lives: message boxes are recorded as
// "title|text" and closed with their first button, other dialogs go to `onDialog`; with no modal
// dialog up, `onIdle` runs. Polls the event loop every 10 ms.
class ModalAnswerer
{
public:
    using Action = std::function<void(QWidget*)>;

    explicit ModalAnswerer(Action onDialog = Action(), std::function<void()> onIdle = {})
        : m_onDialog(std::move(onDialog))
        , m_onIdle(std::move(onIdle))
    {
        // Capturing this is fine because the connection ends with m_timer, a member. That member
        // also makes the class impossible to copy, so the pointer cannot come to point at another
        // object.
        QObject::connect(&m_timer, &QTimer::timeout, [this]() { poll(); });
        m_timer.start(10);
    }

    // In order of appearance. A dialog that stays open past a poll is entered again at the next
    // one, so exact comparisons rely on the first answer closing it.
    QStringList seen;

private:
    void poll()
    {
        // Runs inside the dialog's own event loop while the test is still waiting in the call that
        // opened it.
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            if (m_onIdle)
                m_onIdle();
            return;
        }
        // Message boxes never reach m_onDialog; their text is what the tests compare, in the form
        // that messageText() builds.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen << box->windowTitle() + "|" + box->text();
            box->buttons().value(0)->click();
            return;
        }
        // Other dialogs are recorded by class name, such as "RdFeedBackDialog". Without a handler
        // they are closed, so that the blocked call returns.
        seen << QString::fromLatin1(modal->metaObject()->className());
        if (m_onDialog)
            m_onDialog(modal);
        else
            modal->close();
    }

    QTimer m_timer;
    Action m_onDialog;
    std::function<void()> m_onIdle;
};

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A partial write counts as failure. The file is closed when the function returns, so a caller
    // can read the bytes at once.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QList<QMenu*> menusOf(const PassageMainWindow& window)
{
    QList<QMenu*> menus;
    // Each action in the bar must carry a menu, since menuAction() follows these pointers without
    // a check.
    for (QAction* action : window.menuBar()->actions())
        menus << action->menu();
    return menus;
}

// Searches the entries inside the menus and not the menu titles. This matters for "关于", which is
// both the title of the second menu and an entry.
QAction* menuAction(const PassageMainWindow& window, const QString& text)
{
    for (QMenu* menu : menusOf(window)) {
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
    }
    return nullptr;
}

// Tool items are direct children of the tool bar; the page and zoom tools keep their own buttons.
RdToolBarItem* toolItem(const PassageMainWindow& window, const QString& text)
{
    const QToolBar* toolBar = window.findChild<QToolBar*>("maintoolbar");
    for (RdToolBarItem* item : toolBar->findChildren<RdToolBarItem*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (item->toolTip() == text)
            return item;
    }
    return nullptr;
}

QTabWidget* tabsOf(const PassageMainWindow& window)
{
    return window.findChild<QTabWidget*>();
}

void invokeAction(PassageMainWindow& window, ActionType type)
{
    // Called by name, so the tests reach the slot without needing access to it. On the same thread
    // the call runs directly and returns after any modal dialog has been closed.
    QVERIFY(QMetaObject::invokeMethod(&window, "onActionType", Q_ARG(ActionType, type)));
}

// Builds the "title|text" form that ModalAnswerer records, so the result can be compared with an
// entry of seen. A "%1" in the source stays in place for the caller to fill.
QString messageText(const char* source)
{
    return QStringLiteral("提示|") + QCoreApplication::translate("PassageMainWindow", source);
}
}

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
    void firstStart_data();
    void firstStart();
    void acceptedStartShowsNoAgreement();

private:
    QString settingsFile() const;

    QTemporaryDir m_dir;
};

void TestPassageMainWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // "settings.ini" lies in "profiles" below the working directory.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    // Keeps the service settings in the temporary directory as well, apart from the agreement's
    // "settings.ini".
    RdServiceSettings::setFile(m_dir.filePath("setting.ini"));
    initFennickResources();
    RdStartup::prepareApplication();
}

void TestPassageMainWindow::init()
{
    // Keeps the agreement from coming up in tests that are not about it; firstStart() undoes this
    // by deleting the file.
    RdAgreementRecord().setAccepted();
}

QString TestPassageMainWindow::settingsFile() const
{
    // A relative path is resolved against the working directory, which initTestCase() has set to
    // the temporary one.
    return QFileInfo(RdAgreementRecord().file()).absoluteFilePath();
}

void TestPassageMainWindow::translation()
{
    QCOMPARE(QCoreApplication::translate("PassageMainWindow", "Open file"), QString("打开文件"));
    PassageMainWindow window;
    QCOMPARE(window.windowTitle(), QString("Fennick"));
    const QList<QMenu*> menus = menusOf(window);
    QCOMPARE(menus.size(), 2);
    QCOMPARE(menus.at(0)->title(), QString("文件"));
    QCOMPARE(menus.at(1)->title(), QString("关于"));
    QCOMPARE(menus.at(0)->actions().value(0)->text(), QString("打开文件"));
    QVERIFY(!window.styleSheet().isEmpty());
}

void TestPassageMainWindow::enableTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("inMenu");
    QTest::addColumn<bool>("onToolBar");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("needsDocument");
    // Opening must work with no document, so this row, like "about" and "feedback", expects its
    // controls to be enabled throughout.
    QTest::newRow("open file") << "打开文件" << true << true << QKeySequence(QKeySequence::Open) << false;
    QTest::newRow("save") << "保存" << true << true << QKeySequence(QKeySequence::Save) << true;
    QTest::newRow("save as") << "另存为" << true << false << QKeySequence(QKeySequence::SaveAs) << true;
    QTest::newRow("print") << "打印" << true << false << QKeySequence(QKeySequence::Print) << true;
    QTest::newRow("insert seal") << "盖章" << false << true << QKeySequence() << true;
    QTest::newRow("seal setting") << "签章设置" << false << true << QKeySequence() << true;
    QTest::newRow("about") << "关于" << true << false << QKeySequence() << false;
    QTest::newRow("feedback") << "意见反馈" << true << false << QKeySequence() << false;
}

void TestPassageMainWindow::enableTable()
{
    QFETCH(QString, text);
    QFETCH(bool, inMenu);
    QFETCH(bool, onToolBar);
    QFETCH(QKeySequence, shortcut);
    QFETCH(bool, needsDocument);
    PassageMainWindow window;
    QAction* action = menuAction(window, text);
    RdToolBarItem* item = toolItem(window, text);
    // A control must be absent where the table says so, not merely present where it is expected.
    // After this a null pointer is legitimate, hence the checks below.
    QCOMPARE(action != nullptr, inMenu);
    QCOMPARE(item != nullptr, onToolBar);
    if (action) {
        QCOMPARE(action->shortcut(), shortcut);
        QCOMPARE(action->statusTip(), text);
        QVERIFY(!action->icon().isNull());
    }
    if (item)
        QCOMPARE(item->size(), QSize(30, 30));

    // An absent control counts as correct. For "save", needsDocument is true, so both the menu
    // entry and the tool item must be disabled; for "open file" both must be enabled.
    const auto enabled = [&]() {
        return (!action || action->isEnabled() == !needsDocument) && (!item || item->isEnabled() == !needsDocument);
    };
    QVERIFY2(enabled(), "without a document");
    // Stands in for an open document: everything is enabled now, and the call with false must
    // bring back exactly the starting state.
    window.setNoDocEnable(true);
    QVERIFY((!action || action->isEnabled()) && (!item || item->isEnabled()));
    window.setNoDocEnable(false);
    QVERIFY2(enabled(), "after the last document");
}

void TestPassageMainWindow::toolBarLayout()
{
    PassageMainWindow window;
    auto* toolBar = window.findChild<QToolBar*>("maintoolbar");
    QVERIFY(toolBar);
    QCOMPARE(toolBar->height(), 45);
    QVERIFY(!toolBar->isMovable());
    // Item, spacer, item, spacer, separator, spacer, item, spacer, item, spacer, separator, page
    // tool, separator, zoom tool.
    QStringList shape;
    // Turns the tool bar into a list of words so that one comparison covers order and kind. A
    // spacer counts only at 10 x 30; at another size its "_" is missing from the list and the
    // comparison fails.
    for (QAction* action : toolBar->actions()) {
        QWidget* widget = toolBar->widgetForAction(action);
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
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    // The seal item needs a document and is disabled here, so hovering leaves the status bar
    // empty. The open item is enabled and shows its text until the pointer leaves.
    QApplication::sendEvent(seal, &enter);
    QCOMPARE(window.statusBar()->currentMessage(), QString());
    QApplication::sendEvent(open, &enter);
    QCOMPARE(window.statusBar()->currentMessage(), QString("打开文件"));
    QApplication::sendEvent(open, &leave);
    QCOMPARE(window.statusBar()->currentMessage(), QString());
}

void TestPassageMainWindow::dispatch()
{
    PassageMainWindow window;
    auto* panel = window.findChild<RdAddSignature*>();
    auto* about = window.findChild<RdAboutDialog*>();
    QVERIFY(panel && about);
    QVERIFY(panel->isHidden());

    // SealSetting toggles the panel, while onCerEmpty only shows it: the second onCerEmpty call
    // must leave it visible where a second SealSetting hides it.
    invokeAction(window, SealSetting);
    QVERIFY(panel->isVisible());
    invokeAction(window, SealSetting);
    QVERIFY(panel->isHidden());
    QVERIFY(QMetaObject::invokeMethod(&window, "onCerEmpty"));
    QVERIFY(panel->isVisible());
    QVERIFY(QMetaObject::invokeMethod(&window, "onCerEmpty"));
    QVERIFY(panel->isVisible());

    // About is not modal, and the same dialog comes each time.
    menuAction(window, "关于")->trigger();
    QVERIFY(about->isVisible());
    QVERIFY(!about->isModal());
    // Hidden so that the second trigger has to show the dialog again; the count afterwards proves
    // that no second one was made.
    about->hide();
    menuAction(window, "关于")->trigger();
    QVERIFY(about->isVisible());
    QCOMPARE(window.findChildren<RdAboutDialog*>().size(), 1);

    // Needed from here on, because the version message and the feedback dialog are modal. No
    // events are processed between the calls and the comparison, so both must be answered within
    // the calls. NoAction must add nothing, which leaves two entries.
    ModalAnswerer answerer;
    invokeAction(window, VersionUpdate);
    menuAction(window, "意见反馈")->trigger();
    invokeAction(window, NoAction);
    QCOMPARE(answerer.seen, QStringList({"软件升级|未检测到新版本", "RdFeedBackDialog"}));
}

void TestPassageMainWindow::route_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("pdf");
    const QByteArray zip = "PK\x03\x04 rest of a zip";
    const QByteArray text = "neither";
    // Content comes before the name: a PDF header gives true even for "z.ofd", and a zip gives
    // false even for "x.pdf".
    QTest::newRow("upper-case name holding a PDF") << "report.PDF" << kPdfBytes << true;
    QTest::newRow("scan") << "SCAN.PDF" << kPdfBytes << true;
    QTest::newRow("zip in a .pdfs folder") << "a.pdfs/b.ofd" << zip << false;
    QTest::newRow("zip named .pdf") << "x.pdf" << zip << false;
    QTest::newRow("empty zip named .pdf") << "y.pdf" << QByteArray("PK\x05\x06", 4) << false;
    QTest::newRow("PDF named .ofd") << "z.ofd" << kPdfBytes << true;
    // With neither kind of content the path decides, and case matters: ".pdf" anywhere in it is
    // enough, so "c.pdfs/d.ofd" gives true, while "NOTES.PDF" gives false.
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
    const QString file = m_dir.filePath("route/" + path);
    // Some rows put the file in a folder of its own, which has to exist before writing.
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QVERIFY(writeFile(file, bytes));
    QCOMPARE(RdDocumentRoute::isPdf(file), pdf);
}

void TestPassageMainWindow::refusedPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    // The untranslated source text; messageText() looks up its translation, and the path replaces
    // "%1" after that.
    const QString notAFile = "\"%1\" is not a document file that can be opened.";
    QTest::newRow("missing") << "missing.ofd" << notAFile;
    QTest::newRow("folder") << "folder.ofd" << notAFile;
    QTest::newRow("empty") << "" << notAFile;
    QTest::newRow("pdf") << "doc.pdf" << "Opening PDF documents is not supported yet.";
}

void TestPassageMainWindow::refusedPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    QVERIFY(QDir().mkpath(m_dir.filePath("folder.ofd")));
    QVERIFY(writeFile(m_dir.filePath("doc.pdf"), kPdfBytes));
    // An empty path is passed on as it is; joined to the directory it would name the directory
    // instead.
    const QString file = path.isEmpty() ? path : m_dir.filePath(path);
    PassageMainWindow window;
    ModalAnswerer answerer;
    window.openFile(file);
    const QString expected = messageText(message.toLatin1().constData());
    // The PDF message has no placeholder, so arg() is used only where there is one. Comparing the
    // whole list also proves that exactly one box came up.
    QCOMPARE(answerer.seen, QStringList(expected.contains("%1") ? expected.arg(file) : expected));
    // A refused path must leave the window as it was: no tab, and saving still disabled.
    QCOMPARE(tabsOf(window)->count(), 0);
    QVERIFY(!menuAction(window, "保存")->isEnabled());
}

void TestPassageMainWindow::drag_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("accepted");
    // Just the path is built here; drag() writes the file before it sends any event.
    QTest::newRow("local file") << QList<QUrl>{QUrl::fromLocalFile(m_dir.filePath("doc.pdf"))} << true;
    QTest::newRow("remote file") << QList<QUrl>{QUrl("https://example.invalid/doc.ofd")} << false;
    QTest::newRow("empty url") << QList<QUrl>{QUrl()} << false;
    QTest::newRow("no urls") << QList<QUrl>() << false;
}

void TestPassageMainWindow::drag()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, accepted);
    QVERIFY(writeFile(m_dir.filePath("doc.pdf"), kPdfBytes));
    PassageMainWindow window;
    QMimeData data;
    if (!urls.isEmpty())
        data.setUrls(urls);
    else
        data.setText("text only");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    QDragMoveEvent move(QPoint(12, 12), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    QCOMPARE(move.isAccepted(), accepted);

    ModalAnswerer answerer;
    // Sent even when the drag was refused, so the drop handler has to check the data by itself.
    // For the local file, the PDF message shows that the path got as far as being opened.
    QDropEvent drop(QPointF(12, 12), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    // Only a drop that the window accepted opens its file.
    QCOMPARE(answerer.seen, accepted ? QStringList(messageText("Opening PDF documents is not supported yet."))
                                     : QStringList());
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
    // init() has just recorded an acceptance; without its file this start counts as the first.
    QFile::remove(settingsFile());
    QVERIFY(writeFile(m_dir.filePath("start.pdf"), kPdfBytes));
    bool okWasDisabled = false;
    QElapsedTimer sinceAnswer;
    ModalAnswerer answerer(
        [&](QWidget* dialog) {
            auto* agreement = qobject_cast<RdAgreementDialog*>(dialog);
            QPushButton* ok = agreement ? childWithText<QPushButton>(*agreement, "确定") : nullptr;
            // Any other dialog, such as the message about the PDF after acceptance, is simply
            // closed.
            if (!ok) {
                dialog->close();
                return;
            }
            // Read before anything is chosen, since selecting the agreeing option is what enables
            // the button.
            okWasDisabled = !ok->isEnabled();
            // Started right before the answer, so that the time the dialog took to appear does not
            // count towards the limit checked below.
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
        },
        []() {
            // Runs when no dialog is up. After acceptance the main window stays open, and closing
            // it lets run() return.
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (qobject_cast<PassageMainWindow*>(widget) && widget->isVisible())
                    widget->close();
            }
        });
    const int result = RdStartup::run({"fennick", m_dir.filePath("start.pdf")});
    // Refusing is a normal end too: the result is 0 for all three answers.
    QCOMPARE(result, 0);
    QVERIFY(okWasDisabled);
    QVERIFY(!answerer.seen.isEmpty());
    QCOMPARE(answerer.seen.first(), QString("RdAgreementDialog"));
    if (answer == "accept") {
        QCOMPARE(QSettings(settingsFile(), QSettings::IniFormat).value("use").toInt(), 1);
        // value() gives an empty string if no second dialog came, so the comparison fails without
        // an out-of-range access.
        QCOMPARE(answerer.seen.value(1), messageText("Opening PDF documents is not supported yet."));
    } else {
        QVERIFY(sinceAnswer.elapsed() < 1000);
        // The agreement must be the only dialog: an attempt to open start.pdf would have added the
        // PDF message.
        QCOMPARE(answerer.seen.size(), 1);
        // A refusal may leave no file at all or one without acceptance; both mean that the next
        // start asks again.
        QVERIFY(!QFile::exists(settingsFile()) || !RdAgreementRecord().isAccepted());
    }
}

void TestPassageMainWindow::acceptedStartShowsNoAgreement()
{
    PassageMainWindow window;
    QVERIFY(!window.findChild<RdAgreementDialog*>());
    // init() has recorded the acceptance, so this must return true without a dialog. No
    // ModalAnswerer is present, so a modal agreement would leave the test waiting.
    QVERIFY(window.checkFirstUse());
}

QTEST_MAIN(TestPassageMainWindow)
#include "tst_passagemainwindow.moc"

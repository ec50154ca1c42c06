#include "CT_SealData.h"
#include "CryptoFixtures.h"
#include "ModalAnswerer.h"
#include "PackageFixture.h"
#include "SigningMaterial.h"
#include "TabProbe.h"
#include "TestSeal.h"
#include "TestSignedValue.h"
#include "UnwritableFolder.h"
#include "WindowProbe.h"
#include "WorkRoot.h"
#include "ZipFixture.h"
#include "fennickresources.h"
#include "passagemainwindow.h"
#include "rdaddsignature.h"
#include "rdagreementrecord.h"
#include "rdcenterwidget.h"
#include "rdconfiglocation.h"
#include "rddocscene.h"
#include "rddocview.h"
#include "rdpageitem.h"
#include "rdpkidelegate.h"
#include "rdservicesettings.h"
#include "rdsignaturepage.h"
#include "rdstartup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace TabProbe;
using namespace WindowProbe;

namespace {
const QString kPin = QStringLiteral("123456");
const QString kValidBanner = QStringLiteral("已签名且所有签名都有效");
const QString kInvalidBanner = QStringLiteral("至少一个签名是无效");
const QString kSaveQuestion = QStringLiteral("提示|是否需要保存文件?");

// How the save asked for at the close fails: not at all, for want of the package in the working
// folder, or because the document's own folder takes no file.
enum SaveFailure { NoFailure, IncompleteFolder, LockedFolder };

// Answers each closing question with the next button of `buttons` and records every box; a box
// beyond them, or any other box, gets its first button.
class QuestionAnswerer
{
public:
    explicit QuestionAnswerer(QList<QMessageBox::StandardButton> buttons)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, buttons]() mutable {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen << box->windowTitle() + "|" + box->text();
            QAbstractButton* answer = buttons.isEmpty() ? nullptr : box->button(buttons.takeFirst());
            (answer ? answer : box->buttons().value(0))->click();
        });
        m_timer.start(10);
    }

    QStringList seen;

private:
    QTimer m_timer;
};

// Presses the close button of the first tab, as a user does.
void clickTabClose(PassageMainWindow& window)
{
    auto* button = qobject_cast<QAbstractButton*>(tabs(window)->tabBar()->tabButton(0, QTabBar::RightSide));
    if (button)
        button->click();
}
}

class TestPassageMainWindowSeals : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void closeSealed_data();
    void closeSealed();
    void closeTwoModified();
    void signedFromCommandLine();
    void foreignSignatureThenSealed();

private:
    // Adds a seal on the first page through the window's "Insert seal", with the signing files
    // chosen in the side panel.
    bool stamp(PassageMainWindow& window);
    // Starts the program on the file and reads the loaded document's banner, seal items and list.
    QStringList startOn(const QString& file);

    QTemporaryDir m_dir;
    SigningMaterial m_signing;
    QString m_file;
};

void TestPassageMainWindowSeals::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_signing.make(m_dir.path(), QStringLiteral("Window"), kPin));

    RdConfigLocation::setProgramFolder(m_dir.path());
    RdServiceSettings::setFile(m_dir.filePath("setting.ini"));
    RdAgreementRecord().setAccepted();
    initFennickResources();
    RdStartup::prepareApplication();
}

void TestPassageMainWindowSeals::init()
{
    m_file = m_dir.filePath("contract.ofd");
    QVERIFY(PackageFixture::writeZip(m_file, PackageFixture::generated(2)));
}

bool TestPassageMainWindowSeals::stamp(PassageMainWindow& window)
{
    RdCenterWidget* tab = window.curCenterWidget();
    auto* panel = window.findChild<RdAddSignature*>();
    panel->setCerPath(m_signing.pfxPath());
    panel->setSealPath(m_signing.sealPath());
    ModalAnswerer answerer;
    answerer.answers = QStringList{kPin};
    const int before = recordCount(*tab, 0);
    runAction(window, InsertSeal);
    clickPage(*tab, 0, QPointF(300, 400));
    // The click reaches the signing 100 ms later.
    QDeadlineTimer deadline(60000);
    while (recordCount(*tab, 0) == before && !deadline.hasExpired())
        QTest::qWait(10);
    return recordCount(*tab, 0) == before + 1 && tab->isModify()
           && answerer.seen == QStringList{"input|请输入证书PIN码"};
}

QStringList TestPassageMainWindowSeals::startOn(const QString& file)
{
    QStringList shown;
    QTimer inspector;
    connect(&inspector, &QTimer::timeout, [&]() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<PassageMainWindow*>(widget);
            if (!window || !window->isVisible() || !waitLoaded(*window))
                continue;
            const RdCenterWidget& shownTab = *window->curCenterWidget();
            shown << banner(shownTab) << QString::number(recordCount(shownTab, 0))
                  << QString::number(listEntries(shownTab)) << QString::number(pageOf(shownTab, 0)->getSealItem(0) != nullptr);
            // Closing deletes the tabs' own top-level dialogs: the list is stale after it.
            window->close();
            return;
        }
    });
    inspector.start(10);
    const int result = RdStartup::run({"fennick", file});
    return result == 0 ? shown : QStringList{"exit code", QString::number(result)};
}

void TestPassageMainWindowSeals::closeSealed_data()
{
    QTest::addColumn<bool>("viaTab");
    QTest::addColumn<bool>("sealed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("failure");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("saved");
    for (bool viaTab : {true, false}) {
        const QByteArray via = viaTab ? "tab: " : "window: ";
        const int save = QMessageBox::Save;
        QTest::newRow(via + "unchanged") << viaTab << false << save << int(NoFailure) << true << false;
        QTest::newRow(via + "保存") << viaTab << true << save << int(NoFailure) << true << true;
        QTest::newRow(via + "不保存") << viaTab << true << int(QMessageBox::Discard) << int(NoFailure) << true << false;
        QTest::newRow(via + "取消") << viaTab << true << int(QMessageBox::Cancel) << int(NoFailure) << false << false;
        QTest::newRow(via + "保存, working folder incomplete") << viaTab << true << save << int(IncompleteFolder)
                                                               << false << false;
        QTest::newRow(via + "保存, folder not writable") << viaTab << true << save << int(LockedFolder) << false
                                                        << false;
    }
}

// Closing a tab, or the window, with an unsaved seal asks; the answer decides whether the seal is
// written, thrown away with the working folder, or kept with the open document. A save that fails
// keeps the document open, its working folder with it, and says why.
void TestPassageMainWindowSeals::closeSealed()
{
    QFETCH(bool, viaTab);
    QFETCH(bool, sealed);
    QFETCH(int, answer);
    QFETCH(int, failure);
    QFETCH(bool, closed);
    QFETCH(bool, saved);
    const QByteArray original = PackageFixture::readFile(m_file);
    QStringList seen;
    QString folder;
    {
        PassageMainWindow window;
        window.openFile(m_file);
        QVERIFY(waitLoaded(window));
        if (sealed)
            QVERIFY(stamp(window));
        folder = window.curCenterWidget()->getTempPath();
        if (failure == IncompleteFolder)
            QVERIFY(QFile::remove(folder + "/OFD.xml"));
        std::unique_ptr<UnwritableFolder> lock;
        if (failure == LockedFolder) {
            lock = std::make_unique<UnwritableFolder>(QFileInfo(m_file).absolutePath());
            if (!lock->isUnwritable())
                QSKIP("cannot make a folder unwritable here");
        }

        QuestionAnswerer answerer{{QMessageBox::StandardButton(answer)}};
        if (viaTab)
            clickTabClose(window);
        else
            QCOMPARE(window.close(), closed);
        lock.reset();
        seen = answerer.seen;
        QCOMPARE(tabs(window)->count(), closed ? 0 : 1);
        if (!closed)
            QCOMPARE(recordCount(*window.curCenterWidget(), 0), 1);
        QCOMPARE(QFileInfo::exists(folder), !closed);
        // What a termination signal does to a kept document.
        window.discardDocuments();
        QVERIFY(!QFileInfo::exists(folder));
    }
    QCOMPARE(seen.value(0), sealed ? kSaveQuestion : QString());
    QCOMPARE(seen.size(), int(sealed) + int(failure != NoFailure));
    if (failure != NoFailure)
        QVERIFY2(seen.last().startsWith("错误提示|"), qPrintable(seen.last()));
    if (failure == LockedFolder)
        QVERIFY2(seen.last().contains("没有写入该文件夹的权限：" + QFileInfo(m_file).absolutePath()),
                 qPrintable(seen.last()));
    QCOMPARE(PackageFixture::readFile(m_file) != original, saved);
    if (saved)
        QCOMPARE(startOn(m_file), QStringList({kValidBanner, "1", "1", "1"}));
}

// Closing the window asks once per modified document; 取消 at the second keeps the window and that
// document, after the first went as answered.
void TestPassageMainWindowSeals::closeTwoModified()
{
    const QString second = m_dir.filePath("second.ofd");
    QVERIFY(QFile::copy(m_file, second));
    PassageMainWindow window;
    window.openFile(m_file);
    QVERIFY(waitLoaded(window));
    QVERIFY(stamp(window));
    window.openFile(second);
    QVERIFY(waitLoaded(window, 2));
    QVERIFY(stamp(window));
    const QString firstFolder = tab(window, 0)->getTempPath();

    QuestionAnswerer answerer{{QMessageBox::Discard, QMessageBox::Cancel}};
    QVERIFY(!window.close());
    QCOMPARE(answerer.seen, QStringList({kSaveQuestion, kSaveQuestion}));
    QCOMPARE(tabs(window)->count(), 1);
    QCOMPARE(tabs(window)->tabText(0), QString("second.ofd"));
    QVERIFY(tab(window, 0)->isModify());
    QVERIFY(!QFileInfo::exists(firstFolder));
    window.discardDocuments();
    QFile::remove(second);
}

// A document sealed and saved in the window shows its seal when the program starts on it; a changed
// copy shows the invalid banner.
void TestPassageMainWindowSeals::signedFromCommandLine()
{
    QCOMPARE(startOn(m_file), QStringList({"此文档未签名，发布者未知", "0", "0", "0"}));
    QVector<ZipFixture::Entry> entries;
    {
        PassageMainWindow window;
        window.openFile(m_file);
        QVERIFY(waitLoaded(window));
        QVERIFY(stamp(window));
        QVERIFY(window.saveFile());
        // The saved package, as the working folder still holds it.
        entries = ZipFixture::folderEntries(window.curCenterWidget()->getTempPath());
    }
    QCOMPARE(startOn(m_file), QStringList({kValidBanner, "1", "1", "1"}));

    // The same package with the first page's content changed after signing.
    bool changed = false;
    for (ZipFixture::Entry& entry : entries) {
        if (entry.name.endsWith("Page_0/Content.xml")) {
            entry.data.replace("Clause", "Cl4use");
            changed = true;
        }
    }
    QVERIFY(changed);
    const QString tampered = m_dir.filePath("tampered.ofd");
    QVERIFY(ZipFixture::zipEntries(tampered, entries));
    QCOMPARE(startOn(tampered), QStringList({kInvalidBanner, "1", "1", "1"}));
}

// A document signed elsewhere in a format the engine does not read, then sealed here: the first
// signature stays listed and keeps the banner from calling all signatures valid.
void TestPassageMainWindowSeals::foreignSignatureThenSealed()
{
    PackageFixture::Files files = PackageFixture::sampleV1();
    files["Doc_0/Signs/Signatures.xml"] = PackageFixture::xml(
        "Signatures", QString(),
        "<ofd:MaxSignId>1</ofd:MaxSignId>"
        "<ofd:Signature ID=\"1\" Type=\"Seal\" BaseLoc=\"/Doc_0/Signs/Sign_0/Signature.xml\"/>");
    files["Doc_0/Signs/Sign_0/SignedValue.dat"] = TestSignedValue::versionFour();
    for (const char* name : {"Doc_0/Signs/Sign_1/Signature.xml", "Doc_0/Signs/Sign_1/Seal.esl",
                             "Doc_0/Signs/Sign_1/SignedValue.dat"})
        files.remove(name);
    QVERIFY(PackageFixture::writeZip(m_file, files));
    QCOMPARE(startOn(m_file), QStringList({kInvalidBanner, "1", "1", "1"}));
    {
        PassageMainWindow window;
        window.openFile(m_file);
        QVERIFY(waitLoaded(window));
        QVERIFY(stamp(window));
        QCOMPARE(banner(*window.curCenterWidget()), kInvalidBanner);
        QCOMPARE(listEntries(*window.curCenterWidget()), 2);
        QVERIFY(window.saveFile());
    }
    QCOMPARE(startOn(m_file), QStringList({kInvalidBanner, "2", "2", "1"}));
}

QTEST_MAIN(TestPassageMainWindowSeals)
#include "tst_passagemainwindow_seals.moc"

/*
 * Drives a document tab through sealing an OFD package: a click on a page signs it, the tab is
 * saved and closed, and the file is opened again to see what was stored. A temporary folder and
 * one set of signing material serve the whole run, while the two-page document is written anew
 * before each test. Modal dialogs are answered from a prepared list and recorded, so the order of
 * prompts and error boxes can be compared. Other tests cover refused stamping, failed signing and
 * saving, and which working folders are removed or kept.
 */
#include "CT_SealData.h"
#include "CryptoFixtures.h"
#include "ModalAnswerer.h"
#include "PackageFixture.h"
#include "SigningMaterial.h"
#include "TabLoader.h"
#include "TabProbe.h"
#include "TestSeal.h"
#include "WorkRoot.h"
#include "docdatadelegate.h"
#include "fennickresources.h"
#include "rdcenterwidget.h"
#include "rddocscene.h"
#include "rddocview.h"
#include "rdpageitem.h"
#include "rdpkidelegate.h"
#include "rdsealitem.h"
#include "rdsigntipswidget.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

#include <csignal>
#include <sys/resource.h>

using namespace TabProbe;

namespace {
const QString kPin = QStringLiteral("123456");
// Dialogs are recorded as two parts joined by a bar, so one string comparison covers both the kind
// or title and the text.
const QString kPinLabel = QStringLiteral("input|请输入证书PIN码");
const QString kEmptyMaterial = QStringLiteral("提示|签名证书或印章数据不能为空！");
const QString kEmptyPin = QStringLiteral("错误提示|证书PIN码为空！");
const QString kWrongPin = QStringLiteral("错误提示|证书PIN码错误！");
const QString kValidBanner = QStringLiteral("已签名且所有签名都有效");

// Global because a Qt message handler is a plain function and cannot capture a list.
QStringList messagesSeen;

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    messagesSeen << message;
}

// Files written by this process may not grow beyond `bytes` while it lives.
class FileSizeLimit
{
public:
    // Past the limit the default action of SIGXFSZ ends the process; with the signal ignored the
    // write fails with an error the code under test can handle. Only the soft limit is lowered, so
    // the destructor can raise it again without privileges.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the handler, so there is no moment when a write could still
        // hit the low limit and raise a deadly signal.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int);
};

// Reads the first label of the first tips widget found; both must exist, as neither pointer is
// checked.
QString bannerText(const RdCenterWidget& tab)
{
    return tab.findChild<RdSignTipsWidget*>()->findChild<QLabel*>()->text();
}

// A page without a holder counts as a page without records, so callers can compare sizes without a
// null check.
QList<CT_SealData*> recordsOf(const RdCenterWidget& tab, int page)
{
    const RdPkiDelegate* holder = tab.getCurrenRdPkiDelegate(page);
    return holder ? holder->getCtSealData() : QList<CT_SealData*>();
}
}

class TestRdCenterWidgetSeal : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test runs this pair around every test function and, for data-driven ones, around every
    // row.
    void init();
    void cleanup();

    void roundTrip();
    void guards_data();
    void guards();
    void newCertificateAsksAgain();
    void failedSeal();
    void saveFailure_data();
    void saveFailure();
    void secondSealAfterSave();
    void clearTemp_data();
    void clearTemp();
    void closingTab_data();
    void closingTab();

private:
    // The tab comes back shown, with certificate and seal set; null when the document could not be
    // loaded.
    std::unique_ptr<RdCenterWidget> openTab(const QString& path);
    // Stamps page `page` at `pos` through the prompt; the answerer's record of dialogs.
    QStringList stamp(RdCenterWidget& tab, int page, const QPointF& pos, const QStringList& answers);

    QTemporaryDir m_dir;
    SigningMaterial m_signing;
    QString m_file;
    QTranslator m_translator;
};

void TestRdCenterWidgetSeal::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_signing.make(m_dir.path(), QStringLiteral("Tab"), kPin));
    // The translation is loaded from a resource path, so the resources must be registered first.
    // The banner texts are compared in Chinese and depend on it.
    initFennickResources();
    QVERIFY(m_translator.load(QStringLiteral(":/linguist/linguist_cn.qm")));
    QCoreApplication::installTranslator(&m_translator);
}

void TestRdCenterWidgetSeal::cleanupTestCase()
{
    QCoreApplication::removeTranslator(&m_translator);
}

void TestRdCenterWidgetSeal::init()
{
    // Tests save over this file, so each starts from a fresh, unsigned package.
    m_file = m_dir.filePath(QStringLiteral("doc.ofd"));
    QVERIFY(PackageFixture::writeZip(m_file, PackageFixture::generated(2)));
}

void TestRdCenterWidgetSeal::cleanup()
{
    QFile::remove(m_file);
}

std::unique_ptr<RdCenterWidget> TestRdCenterWidgetSeal::openTab(const QString& path)
{
    auto tab = std::make_unique<RdCenterWidget>();
    tab->resize(800, 600);
    tab->show();
    if (!loadIntoTab(*tab, path))
        return nullptr;
    tab->setCerDataPath(m_signing.pfxPath());
    tab->setSealDataPath(m_signing.sealPath());
    return tab;
}

QStringList TestRdCenterWidgetSeal::stamp(RdCenterWidget& tab, int page, const QPointF& pos,
                                          const QStringList& answers)
{
    // Must exist before the tab asks for the PIN: the prompt is modal and would otherwise block
    // the test.
    ModalAnswerer answerer;
    answerer.answers = answers;
    tab.stampFile();
    // Both counts are taken after the prompt and before the click. With one PIN prompt the dialog
    // count starts at 1, so only a further dialog, the second, ends the wait as a failure.
    const int before = recordsOf(tab, page).size();
    const int dialogs = answerer.seen.size();
    clickPage(tab, page, pos);
    // The click reaches the signing 100 ms later; a failure ends in a message box.
    QDeadlineTimer deadline(60000);
    // Waiting must run the event loop, or the delayed signing would not start. After 60 seconds
    // the loop gives up without failing; the caller's checks on records and dialogs tell the
    // outcome.
    while (recordsOf(tab, page).size() == before && answerer.seen.size() == dialogs && !deadline.hasExpired())
        QTest::qWait(10);
    return answerer.seen;
}

void TestRdCenterWidgetSeal::roundTrip()
{
    messagesSeen.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    std::unique_ptr<RdCenterWidget> tab = openTab(m_file);
    QVERIFY(tab);
    // Read now, because the path is needed after the tab is gone.
    const QString folder = tab->getTempPath();
    QCOMPARE(bannerText(*tab), QStringLiteral("此文档未签名，发布者未知"));

    // Exactly one entry: the prompt appeared and no error box followed.
    QCOMPARE(stamp(*tab, 0, QPointF(300, 400), {kPin}), QStringList{kPinLabel});
    QVERIFY(tab->isModify());
    QCOMPARE(recordsOf(*tab, 0).size(), 1);
    QCOMPARE(pageOf(*tab, 0)->lastSealItem()->getSealIndex(), 0);
    QCOMPARE(bannerText(*tab), kValidBanner);
    QVERIFY(tab->saveFile());
    QVERIFY(!tab->isModify());
    QVERIFY(QFileInfo(folder + QStringLiteral("/OFD.xml")).isFile()); // the working folder stays
    tab.reset();
    QVERIFY(!QFileInfo::exists(folder));
    qInstallMessageHandler(previous);
    // From opening to closing the tab, nothing logged may contain the PIN.
    for (const QString& message : qAsConst(messagesSeen))
        QVERIFY2(!message.contains(kPin), qPrintable(message));

    // A new tab knows just what is in the saved file, so these checks cover what was written and
    // verified again on loading.
    tab = openTab(m_file);
    QVERIFY(tab);
    const QList<CT_SealData*> records = recordsOf(*tab, 0);
    QCOMPARE(records.size(), 1);
    QCOMPARE(recordsOf(*tab, 1).size(), 0);
    QCOMPARE(records.first()->pageIndex, 0);
    QCOMPARE(records.first()->certStatus, 0);
    QVERIFY(!records.first()->docChanged);
    // The stored position lies 80 before the click in both directions: 300 - 80 = 220 and 400 - 80
    // = 320. A difference of 1 is accepted.
    QVERIFY(qAbs(records.first()->x - 220) <= 1 && qAbs(records.first()->y - 320) <= 1);
    QCOMPARE(bannerText(*tab), kValidBanner);
    QVERIFY(pageOf(*tab, 0)->getSealItem(0));
}

void TestRdCenterWidgetSeal::guards_data()
{
    QTest::addColumn<bool>("withCert");
    QTest::addColumn<bool>("withSeal");
    QTest::addColumn<QStringList>("answers"); // a null entry cancels the prompt
    QTest::addColumn<QStringList>("seen");
    QTest::newRow("no certificate") << false << true << QStringList() << QStringList{kEmptyMaterial};
    QTest::newRow("no seal") << true << false << QStringList() << QStringList{kEmptyMaterial};
    QTest::newRow("prompt cancelled") << true << true << QStringList{QString()} << QStringList{kPinLabel};
    // An empty string that is not null: the prompt is confirmed without text instead of cancelled.
    QTest::newRow("empty PIN") << true << true << QStringList{QStringLiteral("")}
                               << QStringList{kPinLabel, kEmptyPin};
    // The second answer cancels. That the prompt appears twice shows that a refused PIN is not
    // kept.
    QTest::newRow("wrong PIN, then asked again")
        << true << true << QStringList{QStringLiteral("654321"), QString()}
        << QStringList{kPinLabel, kWrongPin, kPinLabel};
}

void TestRdCenterWidgetSeal::guards()
{
    QFETCH(bool, withCert);
    QFETCH(bool, withSeal);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, seen);
    RdCenterWidget tab;
    // A bare page is enough, since none of the rows gets as far as signing.
    tab.addOfdPage(QSizeF(300, 400), {});
    tab.setCerDataPath(withCert ? m_signing.pfxPath() : QString());
    tab.setSealDataPath(withSeal ? m_signing.sealPath() : QString());
    QSignalSpy empty(&tab, &RdCenterWidget::sigCerEmpty);
    ModalAnswerer answerer;
    answerer.answers = answers;
    tab.stampFile();
    // The row with two answers needs a second attempt; the others make one, even with no answers
    // prepared.
    if (answers.size() > 1)
        tab.stampFile();
    QCOMPARE(answerer.seen, seen);
    // The signal comes once when either path is missing, and not for trouble with the PIN.
    QCOMPARE(empty.count(), withCert && withSeal ? 0 : 1);
    // No page went into stamping mode.
    QCOMPARE(pageOf(tab, 0)->cursor().shape(), Qt::ArrowCursor);
}

void TestRdCenterWidgetSeal::newCertificateAsksAgain()
{
    RdCenterWidget tab;
    tab.addOfdPage(QSizeF(300, 400), {});
    tab.setCerDataPath(m_signing.pfxPath());
    tab.setSealDataPath(m_signing.sealPath());
    ModalAnswerer answerer;
    answerer.answers = QStringList{kPin};
    tab.stampFile();
    tab.stampFile(); // the PIN is kept
    QCOMPARE(answerer.seen, QStringList{kPinLabel});
    QCOMPARE(pageOf(tab, 0)->cursor().shape(), Qt::BitmapCursor);

    // The same certificate under another path: the change of path alone makes the tab forget the
    // PIN.
    const QString copy = m_dir.filePath(QStringLiteral("copy.pfx"));
    // QFile::copy does not overwrite, so a copy that already exists is accepted.
    QVERIFY(QFile::copy(m_signing.pfxPath(), copy) || QFile::exists(copy));
    tab.setCerDataPath(copy);
    tab.stampFile();
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(answerer.seen, (QStringList{kPinLabel, kPinLabel}));
}

void TestRdCenterWidgetSeal::failedSeal()
{
    std::unique_ptr<RdCenterWidget> tab = openTab(m_file);
    QVERIFY(tab);
    const QString picture = m_dir.filePath(QStringLiteral("seal.png"));
    QVERIFY(writeFixture(picture, TestSeal::png()));
    // Replaces the valid seal set by openTab. The PIN is correct, so the prompt passes and the
    // failure comes after the click.
    tab->setSealDataPath(picture); // a picture is no seal file: the signing fails
    const QByteArray original = PackageFixture::readFile(m_file);

    const QStringList seen = stamp(*tab, 0, QPointF(300, 400), {kPin});
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.first(), kPinLabel);
    QVERIFY2(seen.last().startsWith(QStringLiteral("错误提示|盖章失败")), qPrintable(seen.last()));
    QVERIFY(!tab->isModify());
    QCOMPARE(recordsOf(*tab, 0).size(), 0);
    QCOMPARE(pageOf(*tab, 0)->lastSealItem(), nullptr);
    // Saving an unmodified tab succeeds and leaves the file's bytes as they were.
    QVERIFY(tab->saveFile()); // nothing to write
    QCOMPARE(PackageFixture::readFile(m_file), original);
}

void TestRdCenterWidgetSeal::saveFailure_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("the archive cannot be written") << "zip";
    QTest::newRow("no OFD.xml in the working folder") << "package";
}

void TestRdCenterWidgetSeal::saveFailure()
{
    QFETCH(QString, failure);
    std::unique_ptr<RdCenterWidget> tab = openTab(m_file);
    QVERIFY(tab);
    stamp(*tab, 0, QPointF(300, 400), {kPin});
    QVERIFY(tab->isModify());
    const QByteArray original = PackageFixture::readFile(m_file);
    const QString folder = tab->getTempPath();
    const QString packageFile = folder + QStringLiteral("/OFD.xml");
    // Kept so that the removed file can be put back for the second attempt.
    const QByteArray packageXml = PackageFixture::readFile(packageFile);
    if (failure == "package")
        QVERIFY(QFile::remove(packageFile));

    ModalAnswerer answerer;
    {
        // The limit holds for the whole process, so its block contains just the save. In the
        // "package" row it is infinite and the missing file is the cause of the failure.
        const FileSizeLimit limit(failure == "zip" ? 4096 : RLIM_INFINITY);
        QVERIFY(!tab->saveFile());
    }
    QCOMPARE(answerer.seen.size(), 1);
    QVERIFY(answerer.seen.first().startsWith(QStringLiteral("错误提示|")));
    QCOMPARE(PackageFixture::readFile(m_file), original);
    // The seal is not in the original file yet, so the working folder must survive a failed save.
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(tab->isModify());
    // The pattern with hidden files included would also find a partial archive left beside the
    // document.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("doc.ofd*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("doc.ofd")});

    // Once the cause is gone the same tab saves.
    if (failure == "package")
        QVERIFY(writeFixture(packageFile, packageXml));
    QVERIFY(tab->saveFile());
    QVERIFY(!tab->isModify());
    QVERIFY(PackageFixture::readFile(m_file) != original);
}

void TestRdCenterWidgetSeal::secondSealAfterSave()
{
    std::unique_ptr<RdCenterWidget> tab = openTab(m_file);
    QVERIFY(tab);
    stamp(*tab, 0, QPointF(300, 400), {kPin});
    QVERIFY(tab->saveFile());
    // No answers are prepared and no dialog is expected: the PIN survives a save, not just a
    // second stamp.
    QCOMPARE(stamp(*tab, 1, QPointF(200, 250), {}), QStringList()); // the PIN was kept
    QCOMPARE(recordsOf(*tab, 1).size(), 1);
    QVERIFY(tab->isModify());
    QVERIFY(tab->saveFile());
    tab.reset();

    tab = openTab(m_file);
    QVERIFY(tab);
    // The second signature must leave the first one valid: both pages report status 0 and an
    // unchanged document.
    for (int page = 0; page < 2; ++page) {
        const QList<CT_SealData*> records = recordsOf(*tab, page);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first()->certStatus, 0);
        QVERIFY(!records.first()->docChanged);
    }
    QCOMPARE(bannerText(*tab), kValidBanner);
}

void TestRdCenterWidgetSeal::clearTemp_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("removed");
    QTest::newRow("empty path") << "" << false;
    QTest::newRow("folder outside the private root") << "outside" << false;
    QTest::newRow("working folder") << "folder" << true;
    QTest::newRow("working copy") << "file" << true;
}

void TestRdCenterWidgetSeal::clearTemp()
{
    QFETCH(QString, where);
    QFETCH(bool, removed);
    QTemporaryDir outside;
    const QString keep = outside.filePath(QStringLiteral("keep.txt"));
    QVERIFY(writeFixture(keep, QByteArray("keep")));
    QString path;
    if (where == "outside")
        path = outside.path();
    else if (where == "folder")
        path = WorkRoot::createFolder(QStringLiteral("doc_ofd"));
    else if (where == "file")
        path = WorkRoot::createFile(QString(), QStringLiteral("copy"), QStringLiteral(".pdf"));
    // With the current directory moved here, an empty path mistaken for the current directory
    // would cost keep.txt, which is checked at the end.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(outside.path()));
    {
        RdCenterWidget tab;
        tab.setTempPath(path);
        tab.clearTemp();
        // An empty path does not exist either, so without the first condition that row would count
        // as removed.
        QCOMPARE(!path.isEmpty() && !QFileInfo::exists(path), removed);
    }
    // Leave the temporary directory before its destructor deletes it.
    QVERIFY(QDir::setCurrent(previous));
    QVERIFY(QFileInfo::exists(keep));
}

void TestRdCenterWidgetSeal::closingTab_data()
{
    QTest::addColumn<bool>("sealed");
    QTest::newRow("unchanged: the folder goes") << false;
    QTest::newRow("unsaved seal: the folder stays") << true;
}

void TestRdCenterWidgetSeal::closingTab()
{
    QFETCH(bool, sealed);
    std::unique_ptr<RdCenterWidget> tab = openTab(m_file);
    QVERIFY(tab);
    if (sealed)
        stamp(*tab, 0, QPointF(300, 400), {kPin});
    const QString folder = tab->getTempPath();
    QVERIFY(QFileInfo(folder).isDir());
    tab.reset();
    // An unsaved seal exists just in the working folder, so closing keeps it; without changes the
    // folder is deleted.
    QCOMPARE(QFileInfo::exists(folder), sealed);
    // Clears what the sealed row leaves behind.
    WorkRoot::removePath(folder);
}

QTEST_MAIN(TestRdCenterWidgetSeal)
#include "tst_rdcenterwidget_seal.moc"

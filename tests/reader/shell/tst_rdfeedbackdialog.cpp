/*
 * Drives the feedback dialog and the about dialog as bare widgets, with no poster or server behind
 * them. Each test builds its own dialog, acts on it through child widgets found by type or text,
 * and reads back signals, getters, enabled states, styles and geometry. The scale factor, the
 * settings file and the URL opener are process-wide, so init sets the first two before every test
 * and cleanup puts the settings file and the opener back afterwards.
 */
#include "rdaboutdialog.h"
#include "rdedititem.h"
#include "rdfeedbackdialog.h"
#include "rdservicesettings.h"
#include "rdurlopener.h"
#include "rdutility.h"

#include "TestWidgets.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

namespace {

// Created last of the dialog's own labels.
QLabel* tipsLabel(const RdFeedBackDialog& dialog)
{
    return lastDirectChild<QLabel>(dialog);
}

// The search is limited to direct children, so a push button nested inside another child widget
// can't be picked up by mistake. The forum button is a QToolButton and doesn't match this type.
QPushButton* commitButton(const RdFeedBackDialog& dialog)
{
    return dialog.findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
}

QRadioButton* radio(const RdFeedBackDialog& dialog, const QString& text)
{
    return childWithText<QRadioButton>(dialog, text);
}

}

class TestRdFeedBackDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void commitFollowsDescription_data();
    void commitFollowsDescription();
    void commitPress();
    void initNormalResets();
    void tips_data();
    void tips();
    void layoutAtScale();
    void forum_data();
    void forum();
    void about();

private:
    // One directory serves the whole run, and init only points at setting.ini without deleting it.
    // A value written by one test is therefore still there for the next, unless that test
    // overwrites it.
    QTemporaryDir m_dir;
};

// The scale is set again before every test because layoutAtScale changes it on the shared
// RdUtility instance. Without this, about would measure its labels at that test's larger scale.
void TestRdFeedBackDialog::init()
{
    RdUtility::getInstance()->computeScaleFactor(QSize(1920, 1080));
    RdServiceSettings::setFile(m_dir.filePath("setting.ini"));
}

// Dropping the open function matters because the one set in forum refers to a local list that no
// longer exists once that test has returned.
void TestRdFeedBackDialog::cleanup()
{
    RdServiceSettings::setFile(QString());
    RdUrlOpener::setOpenFunction(nullptr);
}

void TestRdFeedBackDialog::commitFollowsDescription_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("nothing") << "" << false;
    // Spaces count as a description: the text isn't trimmed before the button is enabled.
    QTest::newRow("only spaces") << "   " << true;
    QTest::newRow("text") << "崩溃了" << true;
}

void TestRdFeedBackDialog::commitFollowsDescription()
{
    QFETCH(QString, typed);
    QFETCH(bool, enabled);
    RdFeedBackDialog dialog;
    dialog.show();
    QPushButton* commit = commitButton(dialog);
    QVERIFY(!commit->isEnabled());
    QTextEdit* content = dialog.findChild<QTextEdit*>();
    content->insertPlainText(typed);
    QCOMPARE(commit->isEnabled(), enabled);
    QCOMPARE(dialog.getContent(), typed);
    // The steps below start from an enabled button, which the row with no text never reaches.
    if (typed.isEmpty())
        return;

    // After a failed post the button works again, and deleting the text disables it again.
    dialog.commitFinish();
    QVERIFY(commit->isEnabled());
    content->selectAll();
    QTest::keyClick(content, Qt::Key_Delete);
    QVERIFY(!commit->isEnabled());
}

void TestRdFeedBackDialog::commitPress()
{
    RdFeedBackDialog dialog;
    dialog.show();
    // An old result is put on the tips line first, so the later check for an empty label proves
    // that the press itself clears it.
    dialog.setTips("old result", false);
    dialog.findChild<QTextEdit*>()->setPlainText("text");
    // Only this spy listens to the signal. Nothing calls commitFinish, so the dialog stays in its
    // sending state for the rest of the test.
    QSignalSpy committed(&dialog, &RdFeedBackDialog::sigCommitInfo);
    QTest::mouseClick(commitButton(dialog), Qt::LeftButton);
    QCOMPARE(committed.count(), 1);
    QVERIFY(!commitButton(dialog)->isEnabled());
    QCOMPARE(tipsLabel(dialog)->text(), QString());
    // Disabled while sending: a second press sends nothing.
    QTest::mouseClick(commitButton(dialog), Qt::LeftButton);
    QCOMPARE(committed.count(), 1);
}

void TestRdFeedBackDialog::initNormalResets()
{
    RdFeedBackDialog dialog;
    dialog.show();
    QCOMPARE(dialog.getFeedbackType(), QString("bug"));
    // The click is aimed near the left edge, where the round indicator sits, because a radio
    // button reacts only within its style's click area and the default centre of a wide button may
    // miss it.
    QTest::mouseClick(radio(dialog, "Suggest"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 15));
    QCOMPARE(dialog.getFeedbackType(), QString("suggestion"));
    dialog.findChild<QTextEdit*>()->setPlainText("描述");
    dialog.findChild<RdEditItem*>()->setInputText("qq 10000");
    QCOMPARE(dialog.getContact(), QString("qq 10000"));
    dialog.setTips("Sent successfully", true);

    // Each value checked below was first moved away from its default, so a field that initNormal
    // left alone would show up as a failure.
    dialog.initNormal();
    QCOMPARE(dialog.getFeedbackType(), QString("bug"));
    QCOMPARE(dialog.getContent(), QString());
    QCOMPARE(dialog.getContact(), QString());
    QCOMPARE(tipsLabel(dialog)->text(), QString());
    QVERIFY(!commitButton(dialog)->isEnabled());
}

void TestRdFeedBackDialog::tips_data()
{
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("style");
    QTest::newRow("success") << true << "color:rgb(52, 153, 58);";
    QTest::newRow("failure") << false << "color:red;";
}

void TestRdFeedBackDialog::tips()
{
    QFETCH(bool, success);
    QFETCH(QString, style);
    RdFeedBackDialog dialog;
    dialog.setTips("result", success);
    QCOMPARE(tipsLabel(dialog)->text(), QString("result"));
    QCOMPARE(tipsLabel(dialog)->styleSheet(), style);
    // An empty text clears the line whichever outcome is passed with it.
    dialog.setTips(QString(), success);
    QCOMPARE(tipsLabel(dialog)->text(), QString());
}

// Checks positions at a screen size 1.25 times the one init uses: 2400 / 1920 and 1350 / 1080 both
// give 1.25. The expected sizes are whole pixels.
void TestRdFeedBackDialog::layoutAtScale()
{
    RdUtility::getInstance()->computeScaleFactor(QSize(2400, 1350));
    RdFeedBackDialog dialog;
    dialog.resize(688, 525);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("Feedback"));
    QVERIFY(dialog.windowFlags().testFlag(Qt::Tool));
    const QTextEdit* content = dialog.findChild<QTextEdit*>();
    QCOMPARE(content->size(), QSize(600, 237));
    // The form is centred: half the window width, 688 / 2 = 344, less half the editor width, 600 /
    // 2 = 300, puts its left edge at 44. The title, the radio buttons, the editor and the contact
    // field all start from this edge.
    const int x = 344 - 300;
    QCOMPARE(dialog.findChild<QLabel*>()->geometry(), QRect(x, 25, 125, 37));
    QCOMPARE(radio(dialog, "Bug")->geometry(), QRect(x + 125, 25, 100, 37));
    QCOMPARE(radio(dialog, "Suggest")->geometry(), QRect(x + 225, 25, 100, 37));
    QCOMPARE(content->pos(), QPoint(x, 74));
    // The contact field begins one 37 pixel row below the editor: 74 + 237 + 37 = 348.
    QCOMPARE(dialog.findChild<RdEditItem*>()->geometry(), QRect(x, 74 + 237 + 37, 550, 33));
    // The commit button is centred and stands 25 above the bottom, so its top is at 525 - 25 - 46
    // = 454. The tips line fills the full width in the 37 pixels directly above, from 417.
    QCOMPARE(commitButton(dialog)->geometry(), QRect(344 - 156, 525 - 25 - 46, 312, 46));
    QCOMPARE(tipsLabel(dialog)->geometry(), QRect(0, 454 - 37, 688, 37));
    // The forum button keeps 25 pixels from the right and bottom edges, which places it at 538,
    // 467.
    QCOMPARE(dialog.findChild<QToolButton*>()->geometry(), QRect(688 - 25 - 125, 525 - 25 - 33, 125, 33));
}

void TestRdFeedBackDialog::forum_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("set") << "http://127.0.0.1:9/" << QStringList{"http://127.0.0.1:9/forum-64-1.html"};
    // An empty address must open nothing. The row still writes the key, which replaces the address
    // the previous row left in the shared file.
    QTest::newRow("not set") << "" << QStringList();
}

void TestRdFeedBackDialog::forum()
{
    QFETCH(QString, address);
    QFETCH(QStringList, opened);
    QSettings settings(RdServiceSettings::file(), QSettings::IniFormat);
    settings.setValue("Server/forum", address);
    // Writes the address out to the file before the dialog exists, so it is there whenever the
    // dialog reads it.
    settings.sync();
    QStringList urls;
    // Stands in for the browser: it notes each address and reports success, so nothing is really
    // opened. It holds a reference to urls, which is declared before the dialog and so outlives
    // it.
    RdUrlOpener::setOpenFunction([&urls](const QUrl& url) {
        urls.append(url.toString());
        return true;
    });
    RdFeedBackDialog dialog;
    dialog.show();
    QToolButton* forumButton = dialog.findChild<QToolButton*>();
    QCOMPARE(forumButton->text(), QString("Forum >>"));
    QCOMPARE(forumButton->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(forumButton, Qt::LeftButton);
    QCOMPARE(urls, opened);
}

void TestRdFeedBackDialog::about()
{
    RdAboutDialog dialog;
    dialog.resize(460, 200);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("关于Fennick"));
    QVERIFY(dialog.windowFlags().testFlag(Qt::Tool));
    // findChildren returns these labels in the order they were added to the dialog, and the
    // indexes below rely on that. Adding a label to the dialog changes the count and may shift
    // them.
    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    QCOMPARE(labels.size(), 3);
    // The 34 pixel wide label is centred in the 460 pixel window: (460 - 34) / 2 = 213. The two
    // text lines span the full width, with a gap of 10 between 117 + 30 and 157.
    QCOMPARE(labels[0]->geometry(), QRect(213, 50, 34, 37));
    QCOMPARE(labels[1]->geometry(), QRect(0, 117, 460, 30));
    QCOMPARE(labels[2]->geometry(), QRect(0, 157, 460, 30));
    QVERIFY(labels[1]->text().contains(">1.0.0.0</b>"));
    QVERIFY(labels[1]->text().startsWith("<p style=\"color:rgb(120, 120, 120);font-size:14px;\">Reader <b "));
    QCOMPARE(labels[2]->font().pixelSize(), 14);
}

// The moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestRdFeedBackDialog)
#include "tst_rdfeedbackdialog.moc"

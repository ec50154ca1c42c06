/*
 * Drives the agreement dialog, its base dialog and the stored acceptance as real widgets, with
 * mouse clicks and key presses. Widgets are found by their translated texts, so the translator has
 * to be installed before the tests run. The modal tests run the dialog in its own event loop first
 * and then run the application's loop, where a refusal shows up as a delayed quit and an
 * acceptance as no quit. The scale factor is state shared by the tests and is set again before
 * each one.
 */
#include "rdagreementdialog.h"
#include "rdagreementrecord.h"
#include "rdutility.h"

#include "TestTranslator.h"
#include "TestWidgets.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Shortest time expected between a refusal and the application's quit; the acceptance test waits a
// little longer than this to see that no quit comes.
const int kQuitDelayMs = 500;

QRadioButton* radio(const QWidget& dialog, const QString& text)
{
    return childWithText<QRadioButton>(dialog, text);
}

QPushButton* button(const QWidget& dialog, const QString& text)
{
    return childWithText<QPushButton>(dialog, text);
}

// The tips label is the dialog's only direct label with red or green text.
QLabel* tipsLabel(const QWidget& dialog)
{
    // The style is matched from its first character, so a label styled with "background-color:" is
    // passed over. The base layout test calls this before any tip is set, so the label must carry
    // its colour from construction.
    for (QLabel* label : dialog.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->styleSheet().startsWith("color:"))
            return label;
    }
    return nullptr;
}

// Runs the application's own event loop until something quits it, at most for the given time.
// Returns 0 when the application was asked to quit, -1 when the time ran out.
int runApplicationLoop(int maxMs)
{
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // The exit code tells the two endings apart: an ordinary quit makes exec return 0, the
    // watchdog makes it return -1. A quit requested before exec starts is lost, so the awaited one
    // has to arrive while this loop runs.
    QObject::connect(&watchdog, &QTimer::timeout, []() { QCoreApplication::exit(-1); });
    watchdog.start(maxMs);
    return QCoreApplication::exec();
}

// A radio button reacts only on its indicator and text, not on the whole of its width.
void choose(QRadioButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, button->height() / 2));
}

// Runs the dialog modally, as the main window does, and acts on it once it is up. A dialog still open
// after five seconds is hidden, which ends exec without counting as a refusal.
void runModal(RdAgreementDialog& dialog, const std::function<void()>& action)
{
    // Queued before exec, the action runs on the first turn of the dialog's loop; called directly,
    // it would act on a dialog not yet shown.
    QTimer::singleShot(0, &dialog, action);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &dialog, &QWidget::hide);
    guard.start(5000);
    dialog.exec();
    // A single-shot timer is inactive once it has fired, so an active guard means the dialog ended
    // by itself. A failure here returns from this helper only; the calling test goes on.
    QVERIFY2(guard.isActive(), "the dialog did not close");
}

}

class TestRdAgreementDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void tips_data();
    void tips();
    void baseLayout();
    void okFollowsChoice();
    void layoutAtScale();
    void refusal_data();
    void refusal();
    void acceptance();
    void record_data();
    void record();

private:
    // Installing a translator does not hand over ownership, so it lives as long as the test
    // object.
    TestTranslator m_translator;
};

void TestRdAgreementDialog::initTestCase()
{
    // The source texts are lookup keys and have to match the dialogs' strings letter for letter,
    // "Cnacel" included.
    m_translator.add("RdBaseDialog", "OK", "确定");
    m_translator.add("RdBaseDialog", "Cnacel", "取消");
    m_translator.add("RdAgreementDialog", "Agreement", "许可协议", "许可协议");
    m_translator.add("RdAgreementDialog", "&Agree", "同意(&A)");
    m_translator.add("RdAgreementDialog", "&Disagree", "不同意(&D)");
    QVERIFY(QCoreApplication::installTranslator(&m_translator));
}

void TestRdAgreementDialog::init()
{
    // Runs before every test and data row, undoing the 2880x1620 size that the layout tests leave
    // behind.
    RdUtility::getInstance()->computeScaleFactor(QSize(1920, 1080));
}

void TestRdAgreementDialog::tips_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("shownText");
    QTest::addColumn<QString>("style");
    QTest::newRow("failure") << "Network error" << false << "Network error" << "color:red;";
    QTest::newRow("success") << "Saved" << true << "Saved" << "color:rgb(52, 153, 58);";
    // The success flag is true here, yet the red style is expected: an empty text must leave the
    // colour alone as well as the old text.
    QTest::newRow("empty changes nothing") << "" << true << "before" << "color:red;";
}

void TestRdAgreementDialog::tips()
{
    QFETCH(QString, text);
    QFETCH(bool, success);
    QFETCH(QString, shownText);
    QFETCH(QString, style);
    RdBaseDialog dialog;
    dialog.show();
    dialog.setTips("before", false);
    // Hides the label but keeps "before" and its red style, which the empty row then expects to
    // find.
    dialog.initNormal();
    QLabel* label = tipsLabel(dialog);
    QVERIFY(label);
    QVERIFY(label->isHidden());
    dialog.setTips(text, success);
    QCOMPARE(label->text(), shownText);
    QCOMPARE(label->styleSheet(), style);
    QCOMPARE(label->isVisible(), !text.isEmpty());
}

void TestRdAgreementDialog::baseLayout()
{
    // 1.5 times the size set in init, in both directions.
    RdUtility::getInstance()->computeScaleFactor(QSize(2880, 1620));
    RdBaseDialog dialog;
    dialog.resize(400, 300);
    dialog.show();
    QPushButton* ok = button(dialog, "确定");
    QVERIFY(ok);
    QVERIFY(!ok->isEnabled());
    QCOMPARE(ok->focusPolicy(), Qt::NoFocus);
    QCOMPARE(ok->size(), QSize(97, 34));
    QCOMPARE(button(dialog, "取消")->size(), QSize(97, 34));
    const QDialogButtonBox* box = dialog.findChild<QDialogButtonBox*>();
    // The subtraction is cut to a whole pixel: a box 34 high gives 261.5 and so y 261. The tips
    // strip then ends exactly where the box begins, at y 224 with height 37.
    QCOMPARE(box->pos(), QPoint(186, int(300 - box->height() - 4.5)));
    QCOMPARE(tipsLabel(dialog)->geometry(), QRect(0, box->y() - 37, 400, 37));
    QCOMPARE(dialog.windowFlags() & (Qt::Dialog | Qt::WindowCloseButtonHint), Qt::Dialog | Qt::WindowCloseButtonHint);
}

void TestRdAgreementDialog::okFollowsChoice()
{
    RdAgreementDialog dialog;
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("许可协议"));
    QPushButton* ok = button(dialog, "确定");
    QRadioButton* agree = radio(dialog, "同意(&A)");
    QRadioButton* disagree = radio(dialog, "不同意(&D)");
    QVERIFY(ok && agree && disagree);
    QVERIFY(disagree->isChecked());
    QVERIFY(!ok->isEnabled());
    choose(agree);
    QVERIFY(ok->isEnabled());
    choose(disagree);
    QVERIFY(!ok->isEnabled());

    QSignalSpy accepted(&dialog, &RdBaseDialog::sigAccepted);
    choose(agree);
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(accepted.count(), 1);
    // The owner decides: pressing OK alone neither closes nor counts as a refusal.
    QVERIFY(dialog.isVisible());
}

void TestRdAgreementDialog::layoutAtScale()
{
    RdUtility::getInstance()->computeScaleFactor(QSize(2880, 1620));
    RdAgreementDialog dialog;
    dialog.setFixedSize(750, 555);
    dialog.show();
    const QTextEdit* view = dialog.findChild<QTextEdit*>();
    QCOMPARE(view->size(), QSize(625, 255));
    QVERIFY(view->isReadOnly());
    QCOMPARE(view->font().pixelSize(), 18);
    QVERIFY(!view->toPlainText().isEmpty());
    QCOMPARE(button(dialog, "确定")->size(), QSize(150, 40));
    QCOMPARE(button(dialog, "取消")->size(), QSize(150, 40));
    // Integer division: 625 / 2 is 312, so x is 63. Downwards, the view starts at 127, the first
    // radio button at 127 + 255 + 15 = 397 and the second at 434.
    const int x = 375 - 625 / 2;
    QCOMPARE(view->pos(), QPoint(x, 90 + 30 + 7));
    QCOMPARE(radio(dialog, "同意(&A)")->geometry(), QRect(x, 127 + 255 + 15, 300, 37));
    QCOMPARE(radio(dialog, "不同意(&D)")->geometry(), QRect(x, 397 + 37, 300, 37));
    const QDialogButtonBox* box = dialog.findChild<QDialogButtonBox*>();
    QCOMPARE(box->x(), 375 - box->width() / 2);
    QCOMPARE(box->y(), 555 - box->height() - 9);
}

void TestRdAgreementDialog::refusal_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Esc") << "esc";
    QTest::newRow("close button") << "close";
    QTest::newRow("Cnacel") << "cancel";
    QTest::newRow("Esc after choosing Agree") << "agree then esc";
}

void TestRdAgreementDialog::refusal()
{
    QFETCH(QString, way);
    RdAgreementDialog dialog;
    QSignalSpy refused(&dialog, &RdAgreementDialog::sigRefused);
    QElapsedTimer sinceRefusal;
    runModal(dialog, [&]() {
        if (way.startsWith("agree"))
            choose(radio(dialog, "同意(&A)"));
        // Started after the optional choice of Agree, so that only the time from the refusal
        // itself is measured.
        sinceRefusal.start();
        if (way.endsWith("esc"))
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else if (way == "close")
            dialog.close();
        else
            QTest::mouseClick(button(dialog, "取消"), Qt::LeftButton);
    });
    QVERIFY(!dialog.isVisible());
    // Each way of leaving must report exactly one refusal, even with Agree chosen but not
    // confirmed.
    QCOMPARE(refused.count(), 1);
    QCOMPARE(runApplicationLoop(3000), 0);
    // The 10 ms of slack allow for a timer that fires slightly early.
    QVERIFY2(sinceRefusal.elapsed() >= kQuitDelayMs - 10, qPrintable(QString::number(sinceRefusal.elapsed())));
}

void TestRdAgreementDialog::acceptance()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    RdAgreementRecord record(dir.filePath("settings.ini"));
    QVERIFY(!record.isAccepted());
    RdAgreementDialog dialog;
    // What the main window does with OK.
    connect(&dialog, &RdBaseDialog::sigAccepted, &dialog, [&]() {
        record.setAccepted();
        // Has to come before close, because closing without it counts as a refusal and would quit
        // the application.
        dialog.setAccept(true);
        dialog.close();
    });
    QSignalSpy refused(&dialog, &RdAgreementDialog::sigRefused);
    runModal(dialog, [&]() {
        choose(radio(dialog, "同意(&A)"));
        QTest::mouseClick(button(dialog, "确定"), Qt::LeftButton);
    });
    QVERIFY(!dialog.isVisible());
    QCOMPARE(refused.count(), 0);
    QCOMPARE(QSettings(record.file(), QSettings::IniFormat).value("use").toInt(), 1);
    // A new record object on the same file shows that the acceptance was stored, not just
    // remembered by the first object.
    QVERIFY(RdAgreementRecord(record.file()).isAccepted());
    // Here -1 is the good result: 700 ms pass, 200 more than the quit delay, and nothing asks the
    // application to quit.
    QCOMPARE(runApplicationLoop(kQuitDelayMs + 200), -1);
}

void TestRdAgreementDialog::record_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("accepted");
    // Empty content makes the test skip writing, so the record meets a path with no file.
    QTest::newRow("no file") << QByteArray() << false;
    QTest::newRow("use 0") << QByteArray("[General]\nuse=0\n") << false;
    QTest::newRow("other keys only") << QByteArray("[General]\nlang=cn\n") << false;
    QTest::newRow("use 1") << QByteArray("[General]\nuse=1\n") << true;
}

void TestRdAgreementDialog::record()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    // The file object closes at the end of this block, which flushes the content before the record
    // reads it.
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QCOMPARE(RdAgreementRecord(path).isAccepted(), accepted);
}

// The generated main creates the application but does not enter its event loop, which leaves
// runApplicationLoop free to call exec.
QTEST_MAIN(TestRdAgreementDialog)
#include "tst_rdagreementdialog.moc"

/*
 * Opens the real save question once for each data row, answers it from a timer and compares the
 * returned value with the expected one. The question blocks its caller, so everything that looks
 * at the box happens in the timer's callback, which leaves its findings in local variables for the
 * checks that follow. Each row also overwrites the same picture file.
 */
#include "rdsavequestion.h"
#include "rdstartup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>

// The closing question with its Chinese buttons, for a human look:
// <build>/tests/reader/shots/save-question.png. Qt's own button texts are Chinese as well.
class TestRdSaveQuestionShot : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void shot_data();
    void shot();
    void qtTexts();
};

void TestRdSaveQuestionShot::initTestCase()
{
    RdStartup::prepareApplication();
}

void TestRdSaveQuestionShot::shot_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("answer");
    QTest::newRow("保存") << "保存" << int(RdSaveQuestion::Save);
    QTest::newRow("不保存") << "不保存" << int(RdSaveQuestion::Discard);
    QTest::newRow("取消") << "取消" << int(RdSaveQuestion::Cancel);
    // An empty button text makes shot() press Escape instead of clicking, and that must count as
    // Cancel.
    QTest::newRow("Escape") << "" << int(RdSaveQuestion::Cancel);
}

void TestRdSaveQuestionShot::shot()
{
    QFETCH(QString, button);
    QFETCH(int, answer);
    QStringList texts;
    QString shown;
    QString path;
    QTimer poll;
    // Runs inside the modal event loop of ask(), so the timer has to be started before that call.
    // Ticks that come before the box is visible do nothing, and the next one tries again 10 ms
    // later.
    connect(&poll, &QTimer::timeout, [&]() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before the answer is given, so that one box is handled only once.
        poll.stop();
        shown = box->windowTitle() + "|" + box->text();
        for (QAbstractButton* each : box->buttons())
            texts << each->text();
        const QString folder = QCoreApplication::applicationDirPath() + "/shots";
        if (QDir().mkpath(folder) && box->grab().save(folder + "/save-question.png"))
            path = folder + "/save-question.png";
        if (button.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton* each : box->buttons()) {
            if (each->text() == button)
                each->click();
        }
    });
    poll.start(10);
    QCOMPARE(int(RdSaveQuestion::ask(nullptr)), answer);
    QCOMPARE(shown, QString("提示|是否需要保存文件?"));
    // The order of buttons in a message box depends on the platform's style, so both lists are
    // sorted before they are compared.
    std::sort(texts.begin(), texts.end());
    QStringList expected{"保存", "不保存", "取消"};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(texts, expected);
    QVERIFY(!path.isEmpty());
    qInfo("picture written to %s", qPrintable(path));
}

// Dialogs that keep Qt's standard texts (file and colour dialogs, message boxes) show them in Chinese.
void TestRdSaveQuestionShot::qtTexts()
{
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QString("取消"));
    QVERIFY(!buttons.button(QDialogButtonBox::Open)->text().contains("Open"));
}

QTEST_MAIN(TestRdSaveQuestionShot)
#include "tst_rdsavequestionshot.moc"

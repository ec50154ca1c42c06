/*
 * Tests the small dialog that reports whether a seal or signature was verified. Records made by
 * newRecord() go into onShowSealInfo(), and the tests compare the dialog's picture and text with
 * the verdict expected for the three fields that decide it. Two further tests run the dialog
 * modally, with timers pressing its buttons from inside exec(): one button leads on to the
 * properties dialog, the other just closes. The dialog gets a pointer, so a record is kept alive
 * for as long as its dialog is used.
 */
#include "CT_SealData.h"
#include "TestIconResources.h"
#include "rdattributedialog.h"
#include "rdshowcertificationresults.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

namespace {
const QString kIcons = QStringLiteral(":/icons/source/icons/");

// Leaves everything empty except the three inputs of the verdict. A certStatus of 0 means a
// trusted signer; other values, negative ones included, do not.
CT_SealData newRecord(bool docChanged, int certStatus, int certifyMode)
{
    CT_SealData record({}, 0, 0, {}, {}, {}, {}, {}, {}, {}, 0, 0, {}, {}, {});
    record.docChanged = docChanged;
    record.certStatus = certStatus;
    record.certifyMode = certifyMode;
    return record;
}

bool shows(const QLabel* label, const QString& icon)
{
    // Compares the picture on the label with the registered one, since a pixmap does not tell
    // which file it came from.
    return TestIconResources::isPicture(label->pixmap(Qt::ReturnByValue), kIcons + icon);
}

// Finds a button by its visible text, so the tests do not depend on the order of creation. Gives
// null if there is none.
QPushButton* buttonWithText(const QWidget& dialog, const QString& text)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}
}

class TestRdShowcertificationresults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void construction();
    void verdict_data();
    void verdict();
    void nullRecordChangesNothing();
    void propertiesOfTheSameRecord();
    void cancelOnlyCloses();

private:
    // Picture and text are the first and second label directly on the dialog, in order of
    // creation. A label added before them would shift both helpers.
    static QLabel* iconLabel(const RdShowcertificationresults& dialog);
    static QLabel* textLabel(const RdShowcertificationresults& dialog);

    TestIconResources m_icons;
};

void TestRdShowcertificationresults::initTestCase()
{
    // The shared signature pictures come first, then the one shown before any record is given.
    // install() follows once the set is complete.
    m_icons.addSignatureUi();
    m_icons.add(kIcons + "icon_no_sign.png", QSize(24, 24));
    QVERIFY(m_icons.install());
}

QLabel* TestRdShowcertificationresults::iconLabel(const RdShowcertificationresults& dialog)
{
    return dialog.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).value(0);
}

QLabel* TestRdShowcertificationresults::textLabel(const RdShowcertificationresults& dialog)
{
    return dialog.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).value(1);
}

void TestRdShowcertificationresults::construction()
{
    RdShowcertificationresults dialog;
    // Asks for a larger size on purpose: the dialog must still come out at 380 x 140.
    dialog.resize(600, 600);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QString("签名验证状态"));
    QCOMPARE(dialog.size(), QSize(380, 140));
    QVERIFY(shows(iconLabel(dialog), "icon_no_sign.png"));
    QCOMPARE(iconLabel(dialog)->geometry(), QRect(20, 10, 40, 40));
    QCOMPARE(textLabel(dialog)->geometry(), QRect(60, 10, 320, 330));
    QCOMPARE(textLabel(dialog)->font().pixelSize(), 12);
    QVERIFY(textLabel(dialog)->font().bold());
    QCOMPARE(textLabel(dialog)->alignment(), Qt::AlignLeft);
    QPushButton* properties = buttonWithText(dialog, "显示签名属性");
    QPushButton* cancel = buttonWithText(dialog, "取消");
    QVERIFY(properties && cancel);
    QCOMPARE(properties->geometry(), QRect(190, 103, 80, 23));
    QCOMPARE(cancel->geometry(), QRect(280, 103, 80, 23));
    QCOMPARE(properties->styleSheet(), QString("background-color:rgb(59, 183, 119)"));
    QCOMPARE(cancel->styleSheet(), QString("background-color:rgb(195, 195, 195)"));
}

void TestRdShowcertificationresults::verdict_data()
{
    QTest::addColumn<bool>("docChanged");
    QTest::addColumn<int>("certStatus");
    QTest::addColumn<int>("certifyMode");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("text");
    // The mode chooses between two pictures only when the verification succeeds. A failure shows
    // signerror_1.png in both modes.
    QTest::newRow("valid certification") << false << 0 << 1 << "certify_22.png"
                                         << "签章验证成功\n-文档自验证后未被修改\n-签名者的身份真实可信";
    QTest::newRow("valid signature") << false << 0 << 0 << "signature_1.png"
                                     << "签章验证成功\n-文档自验证后未被修改\n-签名者的身份真实可信";
    QTest::newRow("document changed") << true << 0 << 1 << "signerror_1.png"
                                      << "签章验证失败\n-文档自签名后已被更改或损坏\n-签名者的身份真实可信";
    // The untrusted text ends with a line break, the trusted one does not. The comparison is
    // exact, so this belongs to the expected value.
    QTest::newRow("signer not trusted") << false << 27 << 0 << "signerror_1.png"
                                        << "签章验证失败\n-文档自验证后未被修改\n-签名者的身份不信任\n";
    QTest::newRow("both") << true << -1 << 0 << "signerror_1.png"
                          << "签章验证失败\n-文档自签名后已被更改或损坏\n-签名者的身份不信任\n";
}

void TestRdShowcertificationresults::verdict()
{
    QFETCH(bool, docChanged);
    QFETCH(int, certStatus);
    QFETCH(int, certifyMode);
    QFETCH(QString, icon);
    QFETCH(QString, text);
    RdShowcertificationresults dialog;
    // Shows a record with both findings reversed first, so each part of the verdict has to be
    // replaced. For the row "both" this is an unchanged document with status 0.
    CT_SealData first = newRecord(!docChanged, certStatus == 0 ? 1 : 0, 0);
    dialog.onShowSealInfo(&first);
    CT_SealData record = newRecord(docChanged, certStatus, certifyMode);
    dialog.onShowSealInfo(&record);
    QVERIFY(shows(iconLabel(dialog), icon));
    QCOMPARE(textLabel(dialog)->text(), text);
}

void TestRdShowcertificationresults::nullRecordChangesNothing()
{
    RdShowcertificationresults dialog;
    CT_SealData record = newRecord(true, 0, 0);
    dialog.onShowSealInfo(&record);
    // A null record must leave the previous verdict standing, not fall back to the initial
    // picture.
    dialog.onShowSealInfo(nullptr);
    QVERIFY(shows(iconLabel(dialog), "signerror_1.png"));
    QVERIFY(textLabel(dialog)->text().startsWith("签章验证失败"));
}

// "显示签名属性" ends the small dialog and runs the properties of the record it showed.
void TestRdShowcertificationresults::propertiesOfTheSameRecord()
{
    RdShowcertificationresults dialog;
    CT_SealData record = newRecord(true, 0, 0);
    record.sealMaker = "测试单位";
    dialog.onShowSealInfo(&record);

    QString validity;
    QSize propertiesSize;
    bool smallDialogHidden = false;
    // Runs inside dialog.exec(). The inner timer is queued before the click, because the
    // properties dialog blocks in its own event loop and the test can reach it only from there.
    QTimer::singleShot(0, [&] {
        QVERIFY(dialog.isVisible());
        QTimer::singleShot(0, [&] {
            auto* properties = qobject_cast<RdAttributeDialog*>(QApplication::activeModalWidget());
            // If another widget or none is modal, the three results keep their initial values and
            // the checks after exec() fail.
            if (properties) {
                smallDialogHidden = dialog.isHidden();
                propertiesSize = properties->size();
                QTabWidget* pages = properties->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly);
                validity = pages->widget(0)->findChild<QTextEdit*>()->toPlainText();
                // Ends the inner event loop, without which the outer exec() would not return.
                properties->reject();
            }
        });
        buttonWithText(dialog, "显示签名属性")->click();
    });
    dialog.exec();
    QVERIFY(smallDialogHidden);
    QCOMPARE(propertiesSize, QSize(530, 560));
    // The record says the document was changed, so the properties must open with an invalid
    // signature, which ties them to the record shown before.
    QVERIFY2(validity.startsWith("签名无效\n"), qPrintable(validity));
}

void TestRdShowcertificationresults::cancelOnlyCloses()
{
    RdShowcertificationresults dialog;
    CT_SealData record = newRecord(false, 0, 0);
    dialog.onShowSealInfo(&record);
    bool otherModal = false;
    QTimer::singleShot(0, [&] {
        buttonWithText(dialog, "取消")->click();
        // Queued after the click, so it looks for a modal window once the dialog has been told to
        // close.
        QTimer::singleShot(0, [&] { otherModal = QApplication::activeModalWidget() != nullptr; });
    });
    dialog.exec();
    // exec() may return before that last timer has fired, so events are processed a little longer
    // before otherModal is read.
    QTest::qWait(10);
    QVERIFY(dialog.isHidden());
    QVERIFY(!otherModal);
    QVERIFY(shows(iconLabel(dialog), "signature_1.png"));
}

QTEST_MAIN(TestRdShowcertificationresults)
#include "tst_rdshowcertificationresults.moc"

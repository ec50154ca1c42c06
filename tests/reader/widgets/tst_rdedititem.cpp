/*
 * Checks the labelled input row, the titled column built from such rows and the loading dialog.
 * The tests feed texts, sizes and key presses to the widgets and compare the geometry, the stored
 * texts and the signals that result. Child widgets are reached through findChild and findChildren,
 * so their creation order matters to the column tests.
 */
#include "rdedititem.h"
#include "rdeditwidget.h"
#include "rdloadfiledialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QtTest>

class TestRdEditItem : public QObject
{
    Q_OBJECT
private slots:
    void rowLayout();
    void rowSignals();
    void columnHeight_data();
    void columnHeight();
    void columnTexts();
    void loadDialog();
};

void TestRdEditItem::rowLayout()
{
    RdEditItem row;
    row.setNameWidth(100);
    row.resize(300, 30);
    row.show();
    // The label takes the width from setNameWidth and the line edit gets the rest: 300 - 100 =
    // 200.
    QCOMPARE(row.findChild<QLabel*>()->geometry(), QRect(0, 0, 100, 30));
    QCOMPARE(row.lineEdit()->geometry(), QRect(100, 0, 200, 30));
}

void TestRdEditItem::rowSignals()
{
    RdEditItem row;
    row.setName("Contact information");
    QSignalSpy changed(&row, &RdEditItem::sigTextChange);
    QSignalSpy returned(&row, &RdEditItem::sigReturnPressed);
    QTest::keyClicks(row.lineEdit(), "ab");
    QTest::keyClick(row.lineEdit(), Qt::Key_Return);
    // One change per typed character; the Return key adds no third one and is reported by its own
    // signal.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toString(), QString("ab"));
    QCOMPARE(returned.count(), 1);
    QCOMPARE(row.getInputText(), QString("ab"));
    QCOMPARE(row.getName(), QString("Contact information"));
    row.clear();
    QCOMPARE(row.getInputText(), QString());
}

void TestRdEditItem::columnHeight_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("height");
    // The title takes 30 and each row adds 35, a gap of 5 and a height of 30: 30 + 7 * 35 = 275
    // for seven rows.
    QTest::newRow("none") << 0 << 30;
    QTest::newRow("one") << 1 << 65;
    QTest::newRow("seven") << 7 << 275;
}

void TestRdEditItem::columnHeight()
{
    QFETCH(int, rows);
    QFETCH(int, height);
    RdEditWidget column;
    // The starting height of 10 is too small on purpose of the check: the column has to set its
    // own height from the number of rows and keep the width of 400.
    column.resize(400, 10);
    QStringList names;
    for (int i = 0; i < rows; ++i)
        names.append(QString("row %1").arg(i));
    column.addInputItems(names);
    column.show();
    QCOMPARE(column.height(), height);
    const QList<RdEditItem*> items = column.findChildren<RdEditItem*>();
    QCOMPARE(items.size(), rows);
    for (int i = 0; i < rows; ++i)
        QCOMPARE(items.at(i)->geometry(), QRect(0, 30 + 35 * i, 400, 30));
}

void TestRdEditItem::columnTexts()
{
    RdEditWidget column;
    column.setTitle("Issued to");
    column.addInputItems({"Common name", "Organization", "Serial number"});
    column.setInputText({"张三", "Fennick", "01:02"});
    // The second list is shorter than the column. Rows without a text of their own are emptied, so
    // nothing of the previous certificate stays on view.
    column.setInputText({"李四"});
    const QList<RdEditItem*> items = column.findChildren<RdEditItem*>();
    QCOMPARE(items.at(0)->getInputText(), QString("李四"));
    QCOMPARE(items.at(1)->getInputText(), QString());
    QCOMPARE(items.at(2)->getInputText(), QString());
    QCOMPARE(items.at(2)->getName(), QString("Serial number"));

    QVERIFY(items.at(0)->lineEdit()->isReadOnly());
    // Typing into the read-only field must change nothing; the texts come from setInputText.
    QTest::keyClicks(items.at(0)->lineEdit(), "x");
    QCOMPARE(items.at(0)->getInputText(), QString("李四"));
}

void TestRdEditItem::loadDialog()
{
    RdLoadFileDialog dialog;
    QVERIFY(dialog.windowFlags().testFlag(Qt::Tool));
    dialog.resize(400, 200);
    dialog.show();
    dialog.setValue(40);
    const QProgressBar* bar = dialog.findChild<QProgressBar*>();
    QCOMPARE(bar->value(), 40);
    // The bar is centred in the 400 x 200 dialog: (400 - 200) / 2 = 100 and (200 - 20) / 2 = 90.
    // The label sits directly above it, at 90 - 30 = 60.
    QCOMPARE(bar->geometry(), QRect(100, 90, 200, 20));
    QCOMPARE(dialog.findChild<QLabel*>()->geometry(), QRect(100, 60, 200, 30));
    QCOMPARE(dialog.findChild<QLabel*>()->text(), QString("File is loading"));
}

QTEST_MAIN(TestRdEditItem)
#include "tst_rdedititem.moc"

/*
 * Drives the table-insertion form through its named spin boxes, using simulated key strokes
 * instead of setters so that the boxes' own input checks take part. The cases cover the zeros
 * shown at the start, the limit on the width and the values left behind after the form has closed.
 */
#include "inserttabledialog.h"

#include "formexec.h"

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QtTest>

class TestInsertTableDialog : public QObject
{
    Q_OBJECT
private slots:
    void startsEmpty();
    void widthStopsAtItsLimit();
    void endsAndKeepsTypedValues_data() { formAnswerRows(); }
    void endsAndKeepsTypedValues();
};

void TestInsertTableDialog::startsEmpty()
{
    InsertTableDialog form;
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("插入表格"));
    QCOMPARE(form.findChild<QSpinBox*>("row")->text(), QStringLiteral("0"));
    QCOMPARE(form.findChild<QSpinBox*>("col")->text(), QStringLiteral("0"));
    QCOMPARE(form.findChild<QDoubleSpinBox*>("tableWidth")->text(), QStringLiteral("0.00"));
    QCOMPARE(form.findChild<QDoubleSpinBox*>("tableHeight")->text(), QStringLiteral("0.00"));
}

void TestInsertTableDialog::widthStopsAtItsLimit()
{
    InsertTableDialog form;
    form.show();
    auto* width = form.findChild<QDoubleSpinBox*>("tableWidth");
    width->setFocus();
    width->selectAll();
    // With 1 and 0 typed the text is 10; the third key would make 100, past the maximum, so it is
    // refused and the text stays 10.
    QTest::keyClicks(width, "100");
    QCOMPARE(width->text(), QStringLiteral("10"));
    QCOMPARE(width->value(), 10.0);
}

void TestInsertTableDialog::endsAndKeepsTypedValues()
{
    QFETCH(FormAnswer, answer);
    QFETCH(int, result);
    InsertTableDialog form;
    const int ended = execAnswering(form, answer, [](QDialog& shown) {
        for (const char* name : {"row", "col"}) {
            auto* box = shown.findChild<QSpinBox*>(name);
            // The selection makes the typed digits replace the initial 0 instead of joining it.
            box->selectAll();
            QTest::keyClicks(box, "12");
        }
        auto* height = shown.findChild<QDoubleSpinBox*>("tableHeight");
        height->selectAll();
        QTest::keyClicks(height, "25.5");
    });
    QCOMPARE(ended, result);
    // Read after the form has ended, so the numbers must survive each answer, whichever result it
    // gives.
    QCOMPARE(form.findChild<QSpinBox*>("row")->value(), 12);
    QCOMPARE(form.findChild<QSpinBox*>("col")->value(), 12);
    QCOMPARE(form.findChild<QDoubleSpinBox*>("tableHeight")->value(), 25.5);
}

QTEST_MAIN(TestInsertTableDialog)
#include "tst_inserttabledialog.moc"

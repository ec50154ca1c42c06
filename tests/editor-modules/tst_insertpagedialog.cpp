/*
 * Opens the page-insertion form once for each row of formAnswerRows and compares its window title
 * and the result code that execAnswering hands back.
 */
#include "insertpagedialog.h"

#include "formexec.h"

#include <QtTest>

class TestInsertPageDialog : public QObject
{
    Q_OBJECT
private slots:
    void ends_data() { formAnswerRows(); }
    void ends();
};

void TestInsertPageDialog::ends()
{
    QFETCH(FormAnswer, answer);
    QFETCH(int, result);
    InsertPageDialog form;
    QCOMPARE(form.windowTitle(), QStringLiteral("插入页"));
    QCOMPARE(execAnswering(form, answer), result);
}

QTEST_MAIN(TestInsertPageDialog)
#include "tst_insertpagedialog.moc"

/*
 * Pins down how the text merging classes behave at rest: execute() returns false and leaves its
 * input as it was, and a new unit starts out empty. The objects are built directly, with no
 * document around them.
 */
#include "doctext.h"
#include "mergect_texts.h"
#include "mintextunit.h"

#include "CT_Text.h"
#include "TextCode.h"

#include <QFont>
#include <QtTest>

class TestTextMergeUnits : public QObject
{
    Q_OBJECT
private slots:
    void executeChangesNothing();
    void newUnitIsEmpty();
};

void TestTextMergeUnits::executeChangesNothing()
{
    MergeCT_Texts merger;
    QVERIFY(!merger.parent());
    QVERIFY(!merger.execute(nullptr));

    CT_Text text;
    text.Size = 3.5;
    auto* run = new TextCode;
    run->Text = QStringLiteral("abc");
    text.TextCodes->append(run);
    // The null entry checks that the list is passed over without touching its elements.
    QVector<CT_Text*> texts{&text, nullptr};
    QVERIFY(!merger.execute(&texts));
    QCOMPARE(texts, (QVector<CT_Text*>{&text, nullptr}));
    QCOMPARE(text.Size, 3.5);
    QCOMPARE(text.TextCodes->size(), 1);
    QCOMPARE(text.TextCodes->first()->Text, QStringLiteral("abc"));
}

void TestTextMergeUnits::newUnitIsEmpty()
{
    QObject owner;
    auto* unit = new MinTextUnit(&owner);
    QCOMPARE(unit->parent(), &owner);
    // A default QColor is invalid, which sets a colour not yet given apart from black.
    QVERIFY(!unit->fillColor.isValid());
    QVERIFY(!unit->strokeColor.isValid());
    QCOMPARE(unit->font, QFont());
    QVERIFY(unit->text.isEmpty());
    QVERIFY(unit->deltaX.isEmpty());
    QVERIFY(DocText().text.isEmpty());
}

QTEST_MAIN(TestTextMergeUnits)
#include "tst_textmergeunits.moc"

/*
 * Drives the font dialog as a user would and checks the formats it leaves on the text, character
 * by character. The helper text builds a block from runs and selects all of it; whenOpen then
 * registers what to do with the dialog and has to come before the call that opens it, since that
 * call returns only after the dialog closes. Steps are strings such as "type:intFontWeight:57",
 * naming an action, a field and a value. The later tests turn to the shared instance: its release,
 * the loss of its text, and a second target while it is open.
 */
#include "DialogInput.h"
#include "EditorProbe.h"
#include "PageInput.h"
#include "docblock.h"
#include "docpage.h"
#include "doctextblock.h"
#include "fontsettingdialog.h"

#include <QTextBlock>
#include <QtTest>

#include <memory>

using namespace DialogInput;
using namespace EditorProbe;
using namespace PageInput;

namespace {
using Run = QPair<QString, QTextCharFormat>;

// A normal style is left out of the format altogether, so such a run carries no italic property at
// all.
QTextCharFormat format(int weight, double points, QFont::Style style = QFont::StyleNormal)
{
    QTextCharFormat format;
    format.setFontWeight(weight);
    format.setFontPointSize(points);
    if (style != QFont::StyleNormal) {
        QFont font;
        font.setStyle(style);
        // Copies only what was set on the font, here the style, so the weight and size given above
        // survive. The font is the way to an oblique style, as the format's own italic setter
        // takes just true or false.
        format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    }
    return format;
}

// The format of every character, in order.
QList<QTextCharFormat> characterFormats(DocTextBlock* text)
{
    QList<QTextCharFormat> formats;
    QTextCursor cursor(text->document());
    // Each step selects one character, and the format read is that of the character just passed.
    // Clearing the selection brings the anchor along for the next step. At the end of the document
    // the move fails and the loop stops, so an empty text gives an empty list.
    while (cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor)) {
        formats << cursor.charFormat();
        cursor.clearSelection();
    }
    return formats;
}

QList<int> weights(DocTextBlock* text)
{
    QList<int> found;
    for (const QTextCharFormat& each : characterFormats(text))
        found << each.fontWeight();
    return found;
}

QList<double> sizes(DocTextBlock* text)
{
    QList<double> found;
    for (const QTextCharFormat& each : characterFormats(text))
        found << each.fontPointSize();
    return found;
}
}

// Lets the format travel through a test data column and QFETCH; it has to stand before their first
// use.
Q_DECLARE_METATYPE(QTextCharFormat)

class TestFontSettingDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void editsThroughTheOpener_data();
    void editsThroughTheOpener();
    void untouchedMixedSelection_data();
    void untouchedMixedSelection();
    void boldOnMixedSelection();
    void sizeTable();
    void oneInstance();
    void textDeletedWhileOpen();
    void secondTargetLeavesTheFirst();

private:
    // A text block of the runs, all of it selected.
    DocTextBlock* text(const QList<Run>& runs);
    std::unique_ptr<DocPage> page;
};

void TestFontSettingDialog::init()
{
    page.reset(new DocPage);
}

// Each insertion leaves the cursor behind its run, so the runs follow one another and the final
// move back to 0 selects them all. Without runs nothing is selected. Two calls in one test give
// two frames at the same place on the page.
DocTextBlock* TestFontSettingDialog::text(const QList<Run>& runs)
{
    DocTextBlock* block = new DocTextBlock(nullptr);
    addFrame(page.get(), QRectF(10, 10, 300, 100), nullptr)->setWidget(block);
    QTextCursor cursor = block->textCursor();
    for (const Run& run : runs)
        cursor.insertText(run.first, run.second);
    cursor.setPosition(0, QTextCursor::KeepAnchor);
    block->setTextCursor(cursor);
    return block;
}

// Each row gives the starting format, the steps taken in the dialog, the way it is closed, the
// field states expected just before closing, and the weight and size the text must have
// afterwards.
void TestFontSettingDialog::editsThroughTheOpener_data()
{
    QTest::addColumn<QTextCharFormat>("start");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QVariantMap>("shown");
    QTest::addColumn<int>("weight");
    QTest::addColumn<double>("points");

    const QString none;
    QTest::newRow("10.5 pt is 五号") << format(50, 10.5) << QStringList() << "ok"
                                    << QVariantMap{{"comboFontSize", "五号"}, {"checkBold", false}} << 50 << 10.5;
    // A size outside the list must survive: although no entry matches, closing with ok leaves the
    // text at 13 points.
    QTest::newRow("13 pt has no item") << format(50, 13) << QStringList() << "ok"
                                      << QVariantMap{{"comboFontSize", none}} << 50 << 13.0;
    QTest::newRow("12 pt is 小四") << format(50, 12) << QStringList() << "ok"
                                  << QVariantMap{{"comboFontSize", "小四"}} << 50 << 12.0;
    QTest::newRow("粗体 on 50") << format(50, 12) << QStringList{"click:checkBold"} << "ok"
                              << QVariantMap{{"intFontWeight", 75}, {"checkBold", true}} << 75 << 12.0;
    // The tick for bold follows the typed weight, with the border between 57 and 58. The number
    // itself is kept: 57 is applied as 57 and 58 as 58, not rounded to 50 or 75.
    QTest::newRow("weight 57 unchecks") << format(75, 12) << QStringList{"type:intFontWeight:57"} << "ok"
                                        << QVariantMap{{"checkBold", false}} << 57 << 12.0;
    QTest::newRow("weight 58 checks") << format(50, 12) << QStringList{"type:intFontWeight:58"} << "ok"
                                      << QVariantMap{{"checkBold", true}} << 58 << 12.0;
    // A weight of 63 lies above that border and starts ticked, so one click takes the tick away
    // and puts the weight at 50.
    QTest::newRow("unchecking on 63") << format(63, 12) << QStringList{"click:checkBold"} << "ok"
                                      << QVariantMap{{"intFontWeight", 50}} << 50 << 12.0;
    QTest::newRow("oblique is 斜体") << format(50, 12, QFont::StyleOblique) << QStringList() << "ok"
                                   << QVariantMap{{"checkItalic", true}} << 50 << 12.0;
    QTest::newRow("size chosen") << format(50, 12) << QStringList{"choose:comboFontSize:初号"} << "ok"
                                 << QVariantMap{{"comboFontSize", "初号"}} << 50 << 42.0;
    // The field refuses the keystroke that would pass its limit, not the whole entry: of 100 the
    // last 0 is dropped, and the remaining 10 is what gets applied.
    QTest::newRow("weight past 99 refused") << format(50, 12) << QStringList{"type:intFontWeight:100"} << "ok"
                                            << QVariantMap{{"intFontWeight", 10}} << 10 << 12.0;
    QTest::newRow("spacing minus refused") << format(50, 12) << QStringList{"type:doubleFontSpace:-5"} << "ok"
                                           << QVariantMap{{"doubleFontSpace", 0.0}} << 50 << 12.0;
    // The same rule for spacing: 1000 is accepted and the last digit of 10001 is refused.
    QTest::newRow("spacing past 1000 refused") << format(50, 12) << QStringList{"type:doubleFontSpace:10001"}
                                               << "ok" << QVariantMap{{"doubleFontSpace", 1000.0}} << 50 << 12.0;
    // Leaving by another way than ok still applies the change, hence the expected weight of 75 in
    // all three rows.
    for (const char* how : {"cancel", "escape", "close"})
        QTest::newRow(qPrintable(QString("bold, then ") + how))
            << format(50, 12) << QStringList{"click:checkBold"} << how << QVariantMap() << 75 << 12.0;
}

// The dialog applies on every close, as the table dialog does.
void TestFontSettingDialog::editsThroughTheOpener()
{
    QFETCH(QTextCharFormat, start);
    QFETCH(QStringList, steps);
    QFETCH(QString, how);
    QFETCH(QVariantMap, shown);
    QFETCH(int, weight);
    QFETCH(double, points);

    DocTextBlock* block = text({{QStringLiteral("文字ab"), start}});
    QVariantMap seen;
    whenOpen([&](QWidget* dialog) {
        act(dialog, steps);
        // States are read before finish, while the dialog is still open, and only for the fields
        // the row names. A row with an empty map therefore checks just the resulting text.
        seen = states(dialog, shown.keys());
        finish(dialog, how);
    });
    block->customFontDialog();
    QCOMPARE(seen, shown);
    // The text "文字ab" has four characters, so four equal entries are expected.
    QCOMPARE(weights(block), QList<int>() << weight << weight << weight << weight);
    QCOMPARE(sizes(block), QList<double>() << points << points << points << points);
}

void TestFontSettingDialog::untouchedMixedSelection_data()
{
    QTest::addColumn<QString>("how");
    for (const char* how : {"ok", "cancel", "escape", "close"})
        QTest::newRow(how) << how;
}

// Because the dialog applies on every way of closing, it must not write back fields the user left
// alone. The five characters differ in weight, size, style, family and underline, and one common
// value written over them would show as a difference.
void TestFontSettingDialog::untouchedMixedSelection()
{
    QFETCH(QString, how);
    QTextCharFormat underlined = format(50, 9);
    underlined.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    underlined.setFontFamily(QStringLiteral("Noto Serif CJK SC"));
    DocTextBlock* block = text({{QStringLiteral("粗体"), format(75, 20)}, {QStringLiteral("ab"), underlined},
                                {QStringLiteral("斜"), format(50, 13, QFont::StyleItalic)}});
    const QList<QTextCharFormat> before = characterFormats(block);
    whenOpen([&](QWidget* dialog) { finish(dialog, how); });
    actionNamed(block->getMenu(), QStringLiteral("字体窗口测试"))->trigger();
    QCOMPARE(characterFormats(block), before);
}

// Ticking bold on mixed text may change the weight alone: both characters go to 75, while the
// sizes 20 and 9 and the italic of the second one stay.
void TestFontSettingDialog::boldOnMixedSelection()
{
    QTextCharFormat italic = format(50, 9, QFont::StyleItalic);
    DocTextBlock* block = text({{QStringLiteral("大"), format(50, 20)}, {QStringLiteral("小"), italic}});
    whenOpen([&](QWidget* dialog) {
        click(dialog, QStringLiteral("checkBold"));
        finish(dialog, QStringLiteral("ok"));
    });
    block->customFontDialog();
    QCOMPARE(weights(block), (QList<int>{75, 75}));
    QCOMPARE(sizes(block), (QList<double>{20, 9}));
    QVERIFY(!characterFormats(block).at(0).fontItalic());
    QVERIFY(characterFormats(block).at(1).fontItalic());
}

void TestFontSettingDialog::sizeTable()
{
    FontSettingDialog* dialog = FontSettingDialog::getInstance();
    // Pairs of a point size and its index in the list. When a size occurs twice the first index
    // wins: 7.5 gives 12 although index 19 holds it too. Sizes without an entry, such as 13, give
    // -1, and 10.509 still counts as 10.5.
    const QList<QPair<double, int>> firstIndex{{42, 0}, {27.5, 2}, {21, 4}, {10.5, 10}, {12, 9}, {7.5, 12},
                                               {5.25, 14}, {4.5, 15}, {72, 36}, {13, -1}, {-1, -1}, {10.509, 10}};
    for (const auto& [points, index] : firstIndex)
        QCOMPARE(dialog->comboIndex(points), index);
    QCOMPARE(dialog->pointSizeF(19), 7.5);
    // The 37 entries have indexes 0 to 36, so 37 is the first one outside and gives -1.
    QCOMPARE(dialog->pointSizeF(37), -1.0);
    QComboBox* list = dialog->findChild<QComboBox*>(QStringLiteral("comboFontSize"));
    QCOMPARE(list->count(), 37);
    QCOMPARE(list->itemText(13), QStringLiteral("小六"));
    QCOMPARE(list->itemText(18), QStringLiteral("6.5"));
}

// Covers three ways for the shared dialog to go: released with DestoryInstance, deleted directly,
// and released while it is open. After each of them getInstance has to give a usable dialog.
void TestFontSettingDialog::oneInstance()
{
    FontSettingDialog* first = FontSettingDialog::getInstance();
    QCOMPARE(FontSettingDialog::getInstance(), first);
    FontSettingDialog::DestoryInstance();
    QPointer<FontSettingDialog> second = FontSettingDialog::getInstance();
    QVERIFY(second != first);
    // Releasing did not free the first dialog on the spot, so the test deletes it. The second is
    // deleted without being released, and getInstance must notice that and not return the dead
    // pointer.
    delete first;
    delete second.data();
    FontSettingDialog* third = FontSettingDialog::getInstance();
    DocTextBlock* block = text({{QStringLiteral("文字"), format(50, 12)}});
    QPointer<FontSettingDialog> released;
    whenOpen([&](QWidget* dialog) {
        QCOMPARE(dialog, third);
        released = FontSettingDialog::getInstance();
        // Called from within the open dialog, which has to stay alive and still apply the bold
        // chosen after it.
        FontSettingDialog::DestoryInstance();
        click(dialog, QStringLiteral("checkBold"));
        finish(dialog, QStringLiteral("ok"));
    });
    block->customFontDialog();
    QCOMPARE(weights(block), (QList<int>{75, 75}));
    QVERIFY(FontSettingDialog::getInstance() != released);
    // If the released dialog is already gone, the QPointer is null and the delete does nothing.
    delete released.data();
}

// The frame leaves the page and is deleted together with the text the dialog works on. The dialog
// has to close at once, and customFontDialog must return without using the dead block. The flag
// starts as true, so the test also fails if the dialog never opened.
void TestFontSettingDialog::textDeletedWhileOpen()
{
    DocTextBlock* block = text({{QStringLiteral("文字"), format(50, 12)}});
    bool stillOpen = true;
    whenOpen([&](QWidget* dialog) {
        click(dialog, QStringLiteral("checkBold"));
        DocBlock* frame = block->getBlock();
        frame->remove();
        delete frame;
        stillOpen = dialog->isVisible();
    });
    block->customFontDialog();
    QVERIFY(!stillOpen);
}

// While the dialog is open for b, init is called with a. The click on bold must still land on b,
// and a must keep its formats. The first, cancelled round makes a the earlier target of the same
// dialog and changes nothing, as no field was touched.
void TestFontSettingDialog::secondTargetLeavesTheFirst()
{
    DocTextBlock* a = text({{QStringLiteral("甲"), format(50, 12)}});
    DocTextBlock* b = text({{QStringLiteral("乙"), format(50, 12)}});
    const QList<QTextCharFormat> before = characterFormats(a);
    whenOpen([](QWidget* dialog) { finish(dialog, QStringLiteral("cancel")); });
    a->customFontDialog();
    whenOpen([&](QWidget* dialog) {
        FontSettingDialog::getInstance()->init(a);
        click(dialog, QStringLiteral("checkBold"));
        finish(dialog, QStringLiteral("ok"));
    });
    b->customFontDialog();
    QCOMPARE(characterFormats(a), before);
    QCOMPARE(weights(b), QList<int>{75});
}

QTEST_MAIN(TestFontSettingDialog)
#include "tst_fontsettingdialog.moc"

/*
 * Drives the paragraph format dialog as a user would and compares what it leaves in the text's
 * document. text() builds two paragraphs on a fresh page, with the cursor in the second.
 * whenOpen() then takes the lambda that will operate the dialog, and it has to come first, because
 * the opener does not return until the dialog has closed. Lambdas report through captured locals,
 * which are checked after that return. The dialog is a shared instance, so its release, the loss
 * of its text and a change of target while open are covered too.
 */
#include "DialogInput.h"
#include "EditorProbe.h"
#include "PageInput.h"
#include "docblock.h"
#include "docpage.h"
#include "doctextblock.h"
#include "paragraphformatdialog.h"

#include <QTextBlock>
#include <QtTest>

#include <memory>

using namespace DialogInput;
using namespace EditorProbe;
using namespace PageInput;

namespace {
const QList<int> kShownProperties{QTextFormat::BlockAlignment, QTextFormat::BlockIndent, QTextFormat::TextIndent,
                                  QTextFormat::BlockTopMargin, QTextFormat::BlockBottomMargin,
                                  QTextFormat::LineHeight, QTextFormat::LineHeightType};

// setProperty() keeps a 0 as a present property, so a row can expect a stored 0 and an absent
// property as two different results; shownProperties() preserves that difference by giving absent
// ones no key.
QTextBlockFormat paragraph(const QMap<int, QVariant>& properties)
{
    QTextBlockFormat format;
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        format.setProperty(it.key(), it.value());
    return format;
}

// The properties of the dialog's own that the paragraph holds.
QMap<int, QVariant> shownProperties(const QTextBlockFormat& format)
{
    QMap<int, QVariant> found;
    for (int id : kShownProperties) {
        if (format.hasProperty(id))
            found[id] = format.property(id);
    }
    return found;
}
}

// Needed to carry this type through QVariant in addColumn() and QFETCH. It has to stand at global
// scope, ahead of that use.
Q_DECLARE_METATYPE(QTextBlockFormat)

class TestParagraphFormatDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void editsThroughTheOpener_data();
    void editsThroughTheOpener();
    void unappliedCloses_data();
    void unappliedCloses();
    void oneInstance();
    void textDeletedWhileOpen();
    void secondTargetLeavesTheFirst();

private:
    DocTextBlock* text(const QTextBlockFormat& format);
    std::unique_ptr<DocPage> page;
};

// Qt Test calls this before each test function and each data row, so blocks added by one row are
// not on the next row's page.
void TestParagraphFormatDialog::init()
{
    page.reset(new DocPage);
}

DocTextBlock* TestParagraphFormatDialog::text(const QTextBlockFormat& format)
{
    DocTextBlock* block = new DocTextBlock(nullptr);
    addFrame(page.get(), QRectF(10, 10, 300, 100), nullptr)->setWidget(block);
    QTextCursor cursor = block->textCursor();
    cursor.insertText(QStringLiteral("第一段"));
    cursor.insertBlock(format);
    cursor.insertText(QStringLiteral("第二段"));
    // textCursor() returns a copy. Setting it back makes sure the widget's own cursor stands in
    // the second paragraph, the one the dialog edits; the first serves as an untouched control.
    block->setTextCursor(cursor);
    return block;
}

void TestParagraphFormatDialog::editsThroughTheOpener_data()
{
    QTest::addColumn<QTextBlockFormat>("start");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QVariantMap>("shown");
    QTest::addColumn<QTextBlockFormat>("expected");

    // What OK writes when the paragraph stored none of the seven: each becomes present with a
    // neutral value. Later rows copy this map and change the entries they are about.
    const QMap<int, QVariant> plain{{QTextFormat::BlockAlignment, int(Qt::AlignLeft)},
                                    {QTextFormat::BlockIndent, 0}, {QTextFormat::TextIndent, 0.0},
                                    {QTextFormat::BlockTopMargin, 0.0}, {QTextFormat::BlockBottomMargin, 0.0},
                                    {QTextFormat::LineHeight, 0.0}, {QTextFormat::LineHeightType, 0}};
    QTest::newRow("nothing stored") << QTextBlockFormat() << QStringList()
                                    << QVariantMap{{"comboHAlignment", "左对齐"}, {"comboLineHeight", "单倍行距"}}
                                    << paragraph(plain);
    QMap<int, QVariant> justified{{QTextFormat::BlockAlignment, int(Qt::AlignJustify)},
                                  {QTextFormat::BlockIndent, 2}, {QTextFormat::TextIndent, 12.5},
                                  {QTextFormat::BlockTopMargin, 3.0}, {QTextFormat::BlockBottomMargin, 4.25},
                                  {QTextFormat::LineHeight, 150.0}, {QTextFormat::LineHeightType, 1}};
    QTest::newRow("justified, proportional 150")
        << paragraph(justified) << QStringList()
        << QVariantMap{{"comboHAlignment", "两端对齐"}, {"comboLineHeight", "多倍行距"}, {"doubleLineHight", 150.0},
                       {"paraIndent", 2}, {"doubleFirstIndent", 12.5}, {"doubleAfter", 4.25}}
        << paragraph(justified);
    // Type 4 is QTextBlockFormat::LineDistanceHeight. The combo shows it as blank, and OK without
    // a choice removes both line height properties instead of keeping 4 and 20.0; the other five
    // are still written.
    QMap<int, QVariant> distance = plain;
    distance[QTextFormat::LineHeightType] = 4;
    distance[QTextFormat::LineHeight] = 20.0;
    QMap<int, QVariant> noLineHeight = plain;
    noLineHeight.remove(QTextFormat::LineHeight);
    noLineHeight.remove(QTextFormat::LineHeightType);
    QTest::newRow("line distance") << paragraph(distance) << QStringList()
                                   << QVariantMap{{"comboLineHeight", QString()}} << paragraph(noLineHeight);
    // The extra AlignAbsolute flag leaves the combo blank as well, but here OK stores an alignment
    // of 0 instead of removing the property.
    QMap<int, QVariant> absolute = plain;
    absolute[QTextFormat::BlockAlignment] = int(Qt::AlignLeft | Qt::AlignAbsolute);
    QMap<int, QVariant> none = plain;
    none[QTextFormat::BlockAlignment] = 0;
    QTest::newRow("left absolute") << paragraph(absolute) << QStringList()
                                   << QVariantMap{{"comboHAlignment", QString()}} << paragraph(none);
    QMap<int, QVariant> edited = plain;
    edited[QTextFormat::BlockAlignment] = int(Qt::AlignHCenter);
    edited[QTextFormat::BlockTopMargin] = 6.5;
    edited[QTextFormat::LineHeightType] = 2;
    edited[QTextFormat::LineHeight] = 18.0;
    QTest::newRow("edited") << QTextBlockFormat()
                            << QStringList{"choose:comboHAlignment:居中", "type:doubleBefor:6.5",
                                           "choose:comboLineHeight:固定值", "type:doubleLineHight:18"}
                            << QVariantMap() << paragraph(edited);
    // For paraIndent, 1000 is accepted and the final 1 is refused because 10001 exceeds 10000, so
    // 1000 is applied. Typing -5 leaves doubleAfter at 0.0.
    QMap<int, QVariant> refused = plain;
    refused[QTextFormat::BlockIndent] = 1000;
    QTest::newRow("minus and a digit past 10000 refused")
        << QTextBlockFormat() << QStringList{"type:doubleAfter:-5", "type:paraIndent:10001"}
        << QVariantMap{{"doubleAfter", 0.0}} << paragraph(refused);
}

void TestParagraphFormatDialog::editsThroughTheOpener()
{
    QFETCH(QTextBlockFormat, start);
    QFETCH(QStringList, steps);
    QFETCH(QVariantMap, shown);
    QFETCH(QTextBlockFormat, expected);

    DocTextBlock* block = text(start);
    QVariantMap seen;
    // Fields are read after the steps and before finish(), while the dialog is still open. Just
    // the names in `shown` are read, so a row with an empty map checks the stored format alone.
    whenOpen([&](QWidget* dialog) {
        act(dialog, steps);
        seen = states(dialog, shown.keys());
        finish(dialog, QStringLiteral("ok"));
    });
    actionNamed(block->getMenu(), QStringLiteral("段落"))->trigger();
    QCOMPARE(seen, shown);
    QCOMPARE(shownProperties(block->document()->lastBlock().blockFormat()), shownProperties(expected));
    QCOMPARE(shownProperties(block->document()->firstBlock().blockFormat()), shownProperties(QTextBlockFormat()));
}

void TestParagraphFormatDialog::unappliedCloses_data()
{
    QTest::addColumn<QString>("how");
    for (const char* how : {"cancel", "escape", "close"})
        QTest::newRow(how) << how;
}

void TestParagraphFormatDialog::unappliedCloses()
{
    QFETCH(QString, how);
    QTextBlockFormat start = paragraph({{QTextFormat::BlockAlignment, int(Qt::AlignRight | Qt::AlignAbsolute)},
                                        {QTextFormat::LineHeightType, 4}, {QTextFormat::LineHeight, 7.0}});
    start.setBackground(Qt::yellow);
    DocTextBlock* block = text(start);
    // Read back whole from the document, so the final comparison also covers the background, which
    // is not among the shown properties.
    const QTextBlockFormat before = block->document()->lastBlock().blockFormat();
    whenOpen([&](QWidget* dialog) {
        act(dialog, {"choose:comboHAlignment:居中", "type:doubleBefor:6.5"});
        finish(dialog, how);
    });
    block->textParagraph();
    QCOMPARE(block->document()->lastBlock().blockFormat(), before);
}

void TestParagraphFormatDialog::oneInstance()
{
    ParagraphFormatDialog* first = ParagraphFormatDialog::getInstance();
    QCOMPARE(ParagraphFormatDialog::getInstance(), first);
    // DestoryInstance() gives up the shared pointer but leaves the object alive, so the test
    // deletes `first` itself. It does so after comparing, since a freed address could be reused
    // for the next dialog.
    ParagraphFormatDialog::DestoryInstance();
    QPointer<ParagraphFormatDialog> second = ParagraphFormatDialog::getInstance();
    QVERIFY(second != first);
    delete first;
    delete second.data();
    ParagraphFormatDialog* third = ParagraphFormatDialog::getInstance();
    DocTextBlock* block = text(QTextBlockFormat());
    QPointer<ParagraphFormatDialog> released;
    whenOpen([&](QWidget* dialog) {
        QCOMPARE(dialog, third);
        released = ParagraphFormatDialog::getInstance();
        // Giving up the instance while it is open must not break the session: the choice and OK
        // below still reach the text. The object is deleted at the end, through a QPointer in case
        // it has already gone.
        ParagraphFormatDialog::DestoryInstance();
        choose(dialog, QStringLiteral("comboHAlignment"), QStringLiteral("右对齐"));
        finish(dialog, QStringLiteral("ok"));
    });
    block->textParagraph();
    QCOMPARE(block->document()->lastBlock().blockFormat().intProperty(QTextFormat::BlockAlignment),
             int(Qt::AlignRight));
    QVERIFY(ParagraphFormatDialog::getInstance() != released);
    delete released.data();
}

void TestParagraphFormatDialog::textDeletedWhileOpen()
{
    DocTextBlock* block = text(QTextBlockFormat());
    bool stillOpen = true;
    whenOpen([&](QWidget* dialog) {
        choose(dialog, QStringLiteral("comboHAlignment"), QStringLiteral("居中"));
        DocBlock* frame = block->getBlock();
        // textParagraph() is still running for `block` at this point. No finish() follows, as the
        // dialog has to close by itself, and `block` is not used after the call because its frame
        // is gone.
        frame->remove();
        delete frame;
        stillOpen = dialog->isVisible();
    });
    block->textParagraph();
    QVERIFY(!stillOpen);
}

void TestParagraphFormatDialog::secondTargetLeavesTheFirst()
{
    DocTextBlock* a = text(QTextBlockFormat());
    DocTextBlock* b = text(QTextBlockFormat());
    const QTextBlockFormat before = a->document()->lastBlock().blockFormat();
    whenOpen([](QWidget* dialog) { finish(dialog, QStringLiteral("cancel")); });
    a->textParagraph();
    whenOpen([&](QWidget* dialog) {
        QTextBlockFormat other;
        // The dialog is open for `b` here. Calling init() for `a` must not redirect it: OK centres
        // the paragraph in `b`, and `a` keeps its format.
        ParagraphFormatDialog::getInstance()->init(other, a);
        choose(dialog, QStringLiteral("comboHAlignment"), QStringLiteral("居中"));
        finish(dialog, QStringLiteral("ok"));
    });
    b->textParagraph();
    QCOMPARE(a->document()->lastBlock().blockFormat(), before);
    QCOMPARE(b->document()->lastBlock().blockFormat().intProperty(QTextFormat::BlockAlignment),
             int(Qt::AlignHCenter));
}

QTEST_MAIN(TestParagraphFormatDialog)
#include "tst_paragraphformatdialog.moc"

/*
 * Converts edited text blocks to OFD text objects and checks them against what Qt's own layout and
 * font metrics say. Most tests fill a OneBlock, convert its whole passage and compare the
 * resulting text, boundaries, sizes and advances; expected pixel values go through UnitTool
 * because the OFD side is in millimetres. The helpers reduce both sides to comparable forms, such
 * as joined text or the distinct tops of lines. The last two tests call the convertor's other two
 * conversions directly, on a layer of their own, and these follow different rules for height and
 * position.
 */
#include "EditedDocument.h"

#include "buildtextblock.h"
#include "doc_ofdconvertor.h"

#include "CT_Color.h"
#include "CT_Layer.h"
#include "CT_Text.h"
#include "Document.h"
#include "ID_Table.h"
#include "OFD.h"
#include "Page.h"
#include "Pages.h"
#include "Res.h"
#include "TextCode.h"
#include "UnitTool.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace EditedDocument;

namespace {
// One page with one text block of that width; the document's passage and its block.
struct OneBlock
{
    // The text is added to a page of the passage, so the passage member has to be declared, and
    // thereby initialised, before the text member.
    explicit OneBlock(double width = 300)
        : passage(DocPassage::createEmptyPassage()),
          text(addText(addPage(passage.get()), DocPage::Body, QRectF(50, 70, width, 30)))
    {
    }

    // The font the block shows a format in.
    QFont shown(const QTextCharFormat& format) const
    {
        // Attributes the format leaves unset come from the document's default font, so metrics
        // taken from the result match the font the layout uses.
        return format.font().resolve(text->document()->defaultFont());
    }

    // The block converted: its text objects in object order.
    QVector<CT_Text*> convert()
    {
        // The model stays in a member because the returned vector holds plain pointers into it; a
        // second call replaces the model, so pointers from an earlier call must not be used after
        // it.
        model.reset(convertor.doc_to_ofd(passage.get()));
        const Page* page = model->Documents->first()->Pages->PageList->first();
        // A page without any content has no layer, which is why the list is tested before first()
        // is called.
        return page->Layers->isEmpty() ? QVector<CT_Text*>() : *page->Layers->first()->TextObject;
    }

    std::unique_ptr<DocPassage> passage;
    DocTextBlock* text;
    Doc_OFDConvertor convertor;
    std::unique_ptr<OFD> model;
};

QString joined(const QVector<CT_Text*>& texts)
{
    // Pieces are joined in object order without a separator, so a comparison with the source
    // catches a wrong order as well as lost or doubled text.
    QString all;
    for (const CT_Text* text : texts) {
        for (const TextCode* code : qAsConst(*text->TextCodes))
            all += code->Text;
    }
    return all;
}

QString withoutBlanks(QString text)
{
    // Wrapping may drop spaces and the source marks its breaks differently, so both sides of a
    // comparison go through this. The line and paragraph separators are listed explicitly beside
    // \s.
    return text.remove(QRegularExpression(QStringLiteral("[\\s\\x{2028}\\x{2029}]")));
}

// The distinct Boundary tops of the objects, in order: one per line.
QList<double> lineTops(const QVector<CT_Text*>& texts)
{
    QList<double> tops;
    for (const CT_Text* text : texts) {
        // Only the previous top is compared, so the objects must come line by line: tops 10, 10,
        // 15 give two entries, but 10, 15, 10 would give three.
        if (tops.isEmpty() || !UnitTool::equal(tops.last(), text->Boundary.y))
            tops << text->Boundary.y;
    }
    return tops;
}

// The document's text as its lines show it: no separators, no spaces where a line wraps.
QString shownText(QTextDocument* document)
{
    QString shown;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            QString line = block.text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength());
            // Only lines that are followed by another in the same paragraph lose their trailing
            // spaces; a paragraph's last line keeps them, as in "three ".
            if (i + 1 < layout->lineCount()) {
                // isSpace also holds for U+2028, so a forced line break at the end of a line is
                // dropped here too, and an empty line between two breaks adds nothing.
                while (!line.isEmpty() && line.at(line.size() - 1).isSpace())
                    line.chop(1);
            }
            shown += line;
        }
    }
    return shown;
}

int layoutLines(QTextDocument* document)
{
    // Counts visual lines over all paragraphs, empty ones included, so it can exceed the number of
    // lines that carry a text object.
    int lines = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines += block.layout()->lineCount();
    return lines;
}

void setBlockFormat(DocTextBlock* block, const std::function<void(QTextBlockFormat&)>& change)
{
    QTextCursor cursor(block->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    change(format);
    // Merging changes just the properties that the callback set, in every paragraph, and leaves
    // the others, such as alignment, as they were.
    cursor.mergeBlockFormat(format);
}

// Mixes Latin words, which wrap at spaces, with Chinese, which can wrap between characters, and is
// long enough to need several lines at 200 px.
const QString kWrapped = QStringLiteral("The parties agree to the terms below 双方应当按照约定全面履行自己的义务 and sign it.");
}

class TestBuildTextBlock : public QObject
{
    Q_OBJECT
private slots:
    void contractTexts();
    void noCharacterLost_data();
    void noCharacterLost();
    void emptyBlock();
    void getWeight_data();
    void getWeight();
    void advances();
    void sizes_data();
    void sizes();
    void lineHeightRules_data();
    void lineHeightRules();
    void alignments_data();
    void alignments();
    void visualLineConversion();
    void fragmentConversion();
};

// Every run keeps its text, colour, weight and slant, in reading order.
void TestBuildTextBlock::contractTexts()
{
    Contract doc;
    Doc_OFDConvertor convertor;
    const std::unique_ptr<OFD> model(convertor.doc_to_ofd(doc.passage.get()));
    const QVector<Page*> pages = *model->Documents->first()->Pages->PageList;
    const QVector<CT_Text*> texts = *pages.at(0)->Layers->at(1)->TextObject;
    // The first comparison holds however the lines wrap; the next one is exact and also pins which
    // spaces survive at line ends.
    QCOMPARE(withoutBlanks(joined(texts)), withoutBlanks(doc.text->toPlainText()));
    QCOMPARE(joined(texts), shownText(doc.text->document()));
    QCOMPARE(texts.at(0)->TextCodes->first()->Text, QStringLiteral("采购合同 "));
    QCOMPARE(texts.at(1)->Weight, 700);
    QCOMPARE(texts.at(0)->Weight, 400);
    QCOMPARE(texts.at(2)->FillColor->Value.text, QStringLiteral("255 0 0"));
    QCOMPARE(texts.at(3)->FillColor->Value.text, QStringLiteral("0 0 255"));
    QVERIFY(texts.at(3)->Italic);
    QVERIFY(!texts.at(2)->Italic);
    // Along the first line x grows and the top stays.
    for (int i = 1; i < 4; ++i) {
        QVERIFY(texts.at(i)->Boundary.x > texts.at(i - 1)->Boundary.x);
        QCOMPARE(texts.at(i)->Boundary.y, texts.at(0)->Boundary.y);
    }
    // One font per family, one colour space for all.
    const Res* fonts = model->Documents->first()->PublicResources->first();
    // These count the resources of the whole document, not just of the texts read above.
    QCOMPARE(fonts->Fonts->size(), 3);
    QCOMPARE(fonts->ColorSpaces->size(), 1);
    // These two objects differ in weight, 400 and 700, yet share one font: weight belongs to the
    // text object and does not create another font resource.
    QCOMPARE(texts.at(0)->Font.id, texts.at(1)->Font.id);
}

void TestBuildTextBlock::noCharacterLost_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::newRow("wrapped at spaces") << kWrapped.repeated(3) << 200.0;
    QTest::newRow("word wider than the frame")
        << QStringLiteral("Pneumonoultramicroscopicsilicovolcanoconiosis") << 80.0;
    QTest::newRow("line breaks") << QStringLiteral("一\u2028two\u2028\u2028three ") << 300.0;
    // Gives three paragraphs, the middle one empty, in a frame so narrow that runs of spaces meet
    // the line ends.
    QTest::newRow("paragraphs and spaces") << QStringLiteral("a  b   c\n\n    d e") << 30.0;
    QTest::newRow("chinese only") << QStringLiteral("本合同由甲乙双方在平等自愿的基础上签订").repeated(4) << 150.0;
}

// However the lines wrap, each character lands once and the lines are the layout's.
void TestBuildTextBlock::noCharacterLost()
{
    QFETCH(QString, text);
    QFETCH(double, width);
    OneBlock one(width);
    // Each newline becomes a real paragraph through newParagraph, while U+2028 stays inside its
    // paragraph as a forced line break.
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (int i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            newParagraph(one.text);
        write(one.text, paragraphs.at(i), charFormat(kSans, 12));
    }
    // A bold middle splits the lines into pieces of two formats.
    QTextCursor cursor(one.text->document());
    // String indices serve as cursor positions because a paragraph break takes one position, just
    // as the newline did. For the 17 characters of "paragraphs and spaces" the selection runs from
    // 5 to 8: two spaces and the c.
    cursor.setPosition(text.size() / 3);
    cursor.setPosition(text.size() / 2, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(charFormat(kSans, 12, Qt::black, true));
    const QVector<CT_Text*> texts = one.convert();
    QCOMPARE(withoutBlanks(joined(texts)), withoutBlanks(text));
    QCOMPARE(joined(texts), shownText(one.text->document()));
    QVERIFY(!joined(texts).contains(QChar::LineSeparator));
    // Not an equality, since an empty line or paragraph counts in the layout but gives no object
    // and so no top.
    QVERIFY(lineTops(texts).size() <= layoutLines(one.text->document()));
    // Makes sure that the row really produced several lines; otherwise the wrapping would go
    // untested.
    QVERIFY(lineTops(texts).size() > 1);
}

// An empty block gives no text object and takes no ID.
void TestBuildTextBlock::emptyBlock()
{
    OneBlock one;
    CT_Layer layer(QStringLiteral("Body"), 0, nullptr);
    // A full conversion comes first, so the size noted below belongs to a table already used by
    // the convertor, and a change can only come from the direct buildText call.
    one.convert();
    ID_Table* table = one.convertor.getIdTable();
    const int before = table->size();
    BuildTextBlock().buildText(one.text, &layer, table, &one.convertor);
    QVERIFY(layer.TextObject->isEmpty());
    QCOMPARE(table->size(), before);
}

void TestBuildTextBlock::getWeight_data()
{
    QTest::addColumn<double>("qt");
    QTest::addColumn<int>("ofd");
    QTest::newRow("normal") << 50.0 << 400;
    // This row and the next enclose the threshold: anything below 63 maps to 400, and 63 itself
    // already maps to 700.
    QTest::newRow("below demi-bold") << 62.99 << 400;
    QTest::newRow("demi-bold") << 63.0 << 700;
    QTest::newRow("bold") << 75.0 << 700;
    QTest::newRow("black") << 87.0 << 700;
    // NaN fails every ordering comparison, so 700 has to be the fallback result. Turning a "below
    // 63" test into "63 or above" would look equivalent but change this row.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 700;
}

void TestBuildTextBlock::getWeight()
{
    QFETCH(double, qt);
    QFETCH(int, ofd);
    QCOMPARE(BuildTextBlock::getWeight(qt), ofd);
}

// DeltaX holds the advances (a space's included) joined by single spaces; one character has none.
void TestBuildTextBlock::advances()
{
    OneBlock one;
    write(one.text, QStringLiteral("i w"), charFormat(kSans, 12));
    // The other colour forces a second text object on the same line, and its single character has
    // no following one to advance to.
    write(one.text, QStringLiteral("X"), charFormat(kSans, 12, kRed));
    const QVector<CT_Text*> texts = one.convert();
    QCOMPARE(texts.size(), 2);
    const TextCode* code = texts.at(0)->TextCodes->first();
    const QFontMetricsF metrics(one.shown(charFormat(kSans, 12)));
    const double i = metrics.horizontalAdvance("i");
    // Measured as a difference so that the space's own advance is isolated: the advance of "i "
    // minus that of "i".
    const double space = metrics.horizontalAdvance("i ") - i;
    // Three characters need two advances, those of i and the space; the advance of w shows only in
    // where the next object starts. The text is compared exactly, so the six significant digits
    // matter.
    const QString expected = QString::number(UnitTool::pixelToMM(i), 'g', 6) + " "
                             + QString::number(UnitTool::pixelToMM(space), 'g', 6);
    QCOMPARE(code->DeltaX.text, expected);
    QCOMPARE(code->DeltaX.values.size(), 2);
    QVERIFY(texts.at(1)->TextCodes->first()->DeltaX.values.isEmpty());
    // The next piece starts where the first one's advance ends.
    QVERIFY(std::abs(texts.at(1)->Boundary.x - texts.at(0)->Boundary.x
                     - UnitTool::pixelToMM(metrics.horizontalAdvance("i w"))) < 0.01);
}

void TestBuildTextBlock::sizes_data()
{
    QTest::addColumn<bool>("inPixels");
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("millimetres");
    // The factor for points is 0.35146, not 25.4 / 72: 12 points must give 4.21752 mm, where the
    // exact ratio would give 4.2333. The tolerance of 1e-9 tells the two apart.
    QTest::newRow("12 points") << false << 12.0 << 12 * 0.35146;
    QTest::newRow("16 pixels") << true << 16.0 << 16 * 25.4 / 96;
}

void TestBuildTextBlock::sizes()
{
    QFETCH(bool, inPixels);
    QFETCH(double, size);
    QFETCH(double, millimetres);
    OneBlock one;
    QTextCharFormat format = charFormat(kSans, 12);
    QFont font(kSans);
    // A QFont holds its size either in points or in pixels and reports -1 for the other, so the
    // conversion needs a working path for each.
    if (inPixels)
        font.setPixelSize(int(size));
    else
        font.setPointSizeF(size);
    format.setFont(font);
    write(one.text, QStringLiteral("字号"), format);
    const QVector<CT_Text*> texts = one.convert();
    QCOMPARE(texts.size(), 1);
    QVERIFY(std::abs(texts.first()->Size - millimetres) < 1e-9);
}

void TestBuildTextBlock::lineHeightRules_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("factor"); // of the font height, or 0
    QTest::addColumn<int>("pixels");    // when factor is 0
    QTest::newRow("single") << int(QTextBlockFormat::SingleHeight) << 0.0 << 1.0 << 0;
    // Fixed heights lose their fraction: 30.7 becomes 30, and the boundary is then 35 pixels high.
    QTest::newRow("fixed") << int(QTextBlockFormat::FixedHeight) << 30.7 << 0.0 << 30;
    QTest::newRow("minimum above") << int(QTextBlockFormat::MinimumHeight) << 60.0 << 0.0 << 60;
    // A minimum lower than the font's own height has no effect, so the row expects the plain font
    // height.
    QTest::newRow("minimum below") << int(QTextBlockFormat::MinimumHeight) << 5.0 << 1.0 << 0;
    // Proportional heights are percentages, so 200 means twice the font height.
    QTest::newRow("proportional") << int(QTextBlockFormat::ProportionalHeight) << 200.0 << 2.0 << 0;
}

// Boundaries are as high as the line height rule makes the line, plus 5 pixels.
void TestBuildTextBlock::lineHeightRules()
{
    QFETCH(int, type);
    QFETCH(double, value);
    QFETCH(double, factor);
    QFETCH(int, pixels);
    OneBlock one;
    write(one.text, QStringLiteral("行高 line"), charFormat(kSans, 12));
    setBlockFormat(one.text, [&](QTextBlockFormat& format) { format.setLineHeight(value, type); });
    const QFontMetrics metrics(one.shown(charFormat(kSans, 12)));
    // Built from integer metrics on purpose: the fractional ones could differ by a pixel after the
    // truncation below.
    const int font = metrics.ascent() + metrics.descent() + metrics.leading() + 1;
    const int expected = factor > 0 ? int(font * factor) : pixels;
    const QVector<CT_Text*> texts = one.convert();
    QVERIFY(UnitTool::equal(texts.first()->Boundary.height, UnitTool::pixelToMM(expected + 5)));
}

void TestBuildTextBlock::alignments_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QString>("start"); // "left", "right" or "centre"
    QTest::newRow("left") << int(Qt::AlignLeft) << "left";
    QTest::newRow("right") << int(Qt::AlignRight) << "right";
    QTest::newRow("absolute right") << int(Qt::AlignRight | Qt::AlignAbsolute) << "right";
    QTest::newRow("centre") << int(Qt::AlignHCenter) << "centre";
    // Contradictory flags have to fall back to left rather than lose the text.
    QTest::newRow("left and right") << int(Qt::AlignLeft | Qt::AlignRight) << "left";
    // Justifying does not stretch the last line of a paragraph, so a single line starts at the
    // left.
    QTest::newRow("justified one line") << int(Qt::AlignJustify) << "left";
}

// A line starts where its alignment puts it; odd values read as left and keep their text.
void TestBuildTextBlock::alignments()
{
    QFETCH(int, alignment);
    QFETCH(QString, start);
    OneBlock one(300);
    write(one.text, QStringLiteral("对齐 align"), charFormat(kSans, 12));
    setAlignment(one.text, Qt::Alignment(alignment));
    const QVector<CT_Text*> texts = one.convert();
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts.first()->TextCodes->first()->Text, QStringLiteral("对齐 align"));
    const QFontMetricsF metrics(one.shown(charFormat(kSans, 12)));
    const double width = metrics.horizontalAdvance(QStringLiteral("对齐 align"));
    // The offset inside the 300 px frame, whose left edge is at 50. A text 80 px wide would start
    // at 220 when right-aligned and 110 when centred, so at 270 and 160 on the page.
    const double x = start == "left" ? 0 : start == "right" ? 300 - width : (300 - width) / 2;
    QVERIFY2(std::abs(texts.first()->Boundary.x - UnitTool::pixelToMM(50 + x)) < 0.01,
             qPrintable(QString::number(texts.first()->Boundary.x)));
}

// The converter's conversion by visual lines: margins, fixed line heights, no character lost.
void TestBuildTextBlock::visualLineConversion()
{
    OneBlock one(200);
    write(one.text, kWrapped, charFormat(kSans, 12));
    newParagraph(one.text);
    write(one.text, kWrapped, charFormat(kSans, 12));
    QTextBlock first = one.text->document()->begin();
    // Without a selection a merge affects only the paragraph holding the cursor: the first one
    // here, the second after the move to the next block.
    QTextCursor cursor(first);
    QTextBlockFormat margins;
    margins.setBottomMargin(4);
    cursor.mergeBlockFormat(margins);
    cursor.movePosition(QTextCursor::NextBlock);
    QTextBlockFormat second;
    second.setTopMargin(6);
    second.setLineHeight(30, QTextBlockFormat::FixedHeight);
    cursor.mergeBlockFormat(second);
    one.convert();
    CT_Layer layer(QStringLiteral("Body"), 0, nullptr);
    one.convertor.buildTextBlock(&layer, one.text);
    const QVector<CT_Text*>& texts = *layer.TextObject;
    QCOMPARE(withoutBlanks(joined(texts)), withoutBlanks(kWrapped + kWrapped));
    const QList<double> tops = lineTops(texts);
    const int firstLines = first.layout()->lineCount();
    QVERIFY(firstLines > 1);
    // Both paragraphs are full of text, so here, unlike in noCharacterLost, every layout line must
    // have its own top.
    QCOMPARE(tops.size(), firstLines + first.next().layout()->lineCount());
    // The second paragraph starts 4.5 + 6.5 pixels below the end of the first one's last line.
    const CT_Text* lastOfFirst = nullptr;
    for (const CT_Text* text : texts) {
        // Later matches overwrite earlier ones, leaving the last object on the first paragraph's
        // last line, whose bottom the gap is measured from.
        if (UnitTool::equal(text->Boundary.y, tops.at(firstLines - 1)))
            lastOfFirst = text;
    }
    // The set margins are 4 and 6, and each counts half a pixel more, which makes 11 in all.
    QVERIFY(UnitTool::equal(tops.at(firstLines), lastOfFirst->Boundary.y + lastOfFirst->Boundary.height
                                                     + UnitTool::pixelToMM(11)));
    // Here a fixed height is the whole boundary height, without the 5 pixels that lineHeightRules
    // expects from the other conversion.
    QVERIFY(UnitTool::equal(texts.last()->Boundary.height, UnitTool::pixelToMM(30)));
    // Needs a second line in the second paragraph, which the same text at the same width as the
    // first one provides.
    QVERIFY(UnitTool::equal(tops.at(firstLines + 1) - tops.at(firstLines), UnitTool::pixelToMM(30)));
}

// The converter's conversion by pieces stacks every piece below the one before.
void TestBuildTextBlock::fragmentConversion()
{
    OneBlock one(200);
    write(one.text, QStringLiteral("一二 "), charFormat(kSans, 12));
    write(one.text, QStringLiteral("bold"), charFormat(kSans, 12, Qt::black, true));
    newParagraph(one.text);
    write(one.text, kWrapped, charFormat(kSans, 12));
    one.convert();
    CT_Layer layer(QStringLiteral("Body"), 0, nullptr);
    one.convertor.buildText(&layer, one.text);
    const QVector<CT_Text*>& texts = *layer.TextObject;
    QCOMPARE(withoutBlanks(joined(texts)), withoutBlanks(QStringLiteral("一二 bold") + kWrapped));
    const QFontMetricsF metrics(one.shown(charFormat(kSans, 12)));
    const int firstHeight = int(metrics.boundingRect(QStringLiteral("一二 ")).height());
    // The block's top is at 70, but the first piece already starts one text height lower: a height
    // of 15 px would put it at 85.
    QVERIFY(UnitTool::equal(texts.at(0)->Boundary.y, UnitTool::pixelToMM(70 + firstHeight)));
    // The extra 5 is added after the conversion, so it is 5 millimetres here and not 5 pixels.
    QVERIFY(UnitTool::equal(texts.at(0)->Boundary.height, UnitTool::pixelToMM(firstHeight) + 5.0));
    // On one line: x moves by the first piece's whole width, y by the second piece's own height.
    const QFontMetricsF bold(one.shown(charFormat(kSans, 12, Qt::black, true)));
    // The width is cut to whole pixels before it is converted, so an advance of 28.6 px would move
    // x by 28.
    QVERIFY(UnitTool::equal(texts.at(1)->Boundary.x,
                            texts.at(0)->Boundary.x + UnitTool::pixelToMM(int(metrics.horizontalAdvance("一二 ")))));
    QVERIFY(UnitTool::equal(texts.at(1)->Boundary.y - texts.at(0)->Boundary.y,
                            UnitTool::pixelToMM(int(bold.boundingRect("bold").height()))));
    // The tops must grow strictly, even between pieces of one line, so lineTops would count pieces
    // and not lines in this conversion.
    for (int i = 1; i < texts.size(); ++i)
        QVERIFY(texts.at(i)->Boundary.y > texts.at(i - 1)->Boundary.y);
}

QTEST_MAIN(TestBuildTextBlock)
#include "tst_buildtextblock.moc"

/*
 * Converts a laid-out text block into text objects on a layer, one for each piece of a line.
 * buildText first gathers line metrics, then each paragraph's line range and each line's width,
 * and build finally places the pieces from these lists. Positions are computed in pixels and
 * become millimetres when an object is filled.
 */
#include "buildtextblock.h"

#include "docblock.h"
#include "doctextblock.h"
#include "doctextlines.h"
#include "doctextobjects.h"

#include "CT_Text.h"
#include "TextCode.h"
#include "UnitTool.h"

#include <QDebug>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>

namespace {
const int kDemiBold = 63;

QTextBlock blockAt(QTextDocument* document, int index)
{
    return document->findBlockByNumber(index);
}
}

BuildTextBlock::BuildTextBlock() = default;

BuildTextBlock::~BuildTextBlock() = default;

// The order is fixed: caculateLineHeight creates the line list the later steps read, and build
// needs all the results. The steps append to their lists without clearing them, so an object is
// meant for one call.
void BuildTextBlock::buildText(DocTextBlock* textBlock, CT_Layer* layer, ID_Table* idTable,
                               Doc_OFDConvertor* convertor)
{
    docTextBlock = textBlock;
    ctLayer = layer;
    this->idTable = idTable;
    this->convertor = convertor;
    caculateLineHeight();
    caculateBlockLine();
    caculateLineContentWidth();
    build();
}

int BuildTextBlock::getWeight(double qtWeight)
{
    // Maps Qt's 0 to 99 weight scale to two values: normal, 50, gives 400 and bold, 75, gives 700.
    return qtWeight < kDemiBold ? 400 : 700;
}

void BuildTextBlock::caculateLineHeight()
{
    lines = std::make_unique<DocTextLines>(docTextBlock);
    for (const DocTextLines::Line& line : lines->lines()) {
        lineStarts.append(line.position);
        // The end is exclusive: a line at position 10 with 4 characters ends at 14.
        lineEnds.append(line.position + line.text.size());
        lineTexts.append(line.text);
        lineTops.append(line.top);
        lineAscents.append(line.ascent);
        lineFontHeights.append(line.fontHeight);
        lineHeights.append(line.height);
    }
    qDebug() << "lineCount" << lineTexts.size();
    qDebug() << "line height font" << lineFontHeights << "line height real" << lineHeights;
    qDebug() << "end of line" << lineEnds << "every line text" << lineTexts;
}

void BuildTextBlock::caculateBlockLine()
{
    QTextDocument* document = docTextBlock->document();
    for (int b = 0; b < document->blockCount(); ++b) {
        const QVector<int> own = lines->linesOf(b);
        // -1 marks a paragraph without lines, which build skips. The entry is still appended, so
        // list positions stay equal to block numbers.
        blockStartLines.append(own.isEmpty() ? -1 : own.first());
        blockEndLines.append(own.isEmpty() ? -1 : own.last());
        blockStartYs.append(own.isEmpty() ? 0 : lineTops.at(own.first()));
        // With an indent width of 40, indent level 2 starts at x 80.
        blockStartXs.append(document->indentWidth() * blockAt(document, b).blockFormat().indent());
        qDebug() << "block" << b << "startLine" << blockStartLines.last() << "endLine" << blockEndLines.last();
    }
    qDebug() << "block start Y" << blockStartYs << "block start X" << blockStartXs;
}

void BuildTextBlock::caculateLineContentWidth()
{
    for (const DocTextLines::Line& line : lines->lines()) {
        double width = 0;
        // Pieces can differ in font, so each is measured with its own.
        for (const DocTextLines::Piece& piece : line.pieces)
            width += QFontMetricsF(piece.font).horizontalAdvance(piece.text);
        lineWidths.append(width);
    }
    qDebug() << "line Width" << lineWidths;
}

void BuildTextBlock::build()
{
    QTextDocument* document = docTextBlock->document();
    // Line positions are relative to the frame, so its position is added to place them on the
    // page.
    const QPointF frame = docTextBlock->getBlock()->pos();
    for (int b = 0; b < blockStartLines.size(); ++b) {
        if (blockStartLines.at(b) < 0)
            continue;
        const QTextBlockFormat format = blockAt(document, b).blockFormat();
        const double indent = blockStartXs.at(b);
        for (int line = blockStartLines.at(b); line <= blockEndLines.at(b); ++line) {
            // The text indent applies to the first line alone and the sum is cut to whole pixels:
            // a text indent of 20.5 plus an indent of 40 gives 60, and later lines start at 40.
            double curX = line == blockStartLines.at(b) ? double(int(format.textIndent() + indent)) : indent;
            const Qt::Alignment align = lineAlignment(line, format.alignment());
            curX = calculateTemp_x(line, int(align), curX);
            for (const DocTextLines::Piece& piece : lines->lines().at(line).pieces) {
                qDebug() << "Line " << line << "Deal:" << piece.text;
                // The returned width moves the next piece to where this one ends.
                curX += buildSmall_cttext(piece.text, piece.format, frame.x() + curX, frame.y() + lineTops.at(line),
                                          line, align);
            }
        }
    }
}

// AlignAbsolute only fixes left and right against the writing direction, which is left to right here.
Qt::Alignment BuildTextBlock::lineAlignment(int line, Qt::Alignment paragraph) const
{
    // Masks out vertical and absolute flags, so that the comparisons here and the switch in
    // calculateTemp_x see a single plain value.
    const Qt::Alignment horizontal = paragraph & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify);
    const DocTextLines::Line& shown = lines->lines().at(line);
    if (horizontal == Qt::AlignRight || horizontal == Qt::AlignHCenter)
        return horizontal;
    // A paragraph's last line and a line before a forced break are not stretched. More than one
    // character is required because the spacing is divided by the character count minus one.
    if (horizontal == Qt::AlignJustify && !shown.lastInParagraph && !shown.forcedBreak && lineTexts.at(line).size() > 1)
        return Qt::AlignJustify;
    return Qt::AlignLeft;
}

double BuildTextBlock::calculateTemp_x(int line, int align, double x)
{
    // Right and centred lines ignore the x passed in. In a frame 300 wide, a line of 100 starts at
    // 200 or at 100.
    const double width = docTextBlock->getBlock()->size().width();
    switch (align) {
    case Qt::AlignRight:
        return width - lineWidths.at(line);
    case Qt::AlignHCenter:
        return (width - lineWidths.at(line)) * 0.5;
    case Qt::AlignJustify:
        qDebug() << "Justify";
        return x;
    default:
        return x;
    }
}

double BuildTextBlock::buildSmall_cttext(QString text, QTextCharFormat format, double x, double y, int line,
                                         Qt::Alignment align)
{
    qDebug() << "build small cttext " << text;
    // Attributes the piece's format leaves unset come from the document's default font.
    const QFont font = format.font().resolve(docTextBlock->document()->defaultFont());
    CT_Text* ctText =
        DocTextObjects::newText(ctLayer, idTable, convertor, font, format.foreground().color());
    ctText->Weight = getWeight(font.weight());
    // Qt reports -1 for the unit a font was not sized in, so one of the two branches supplies the
    // size.
    if (font.pointSizeF() != -1) {
        ctText->Size = UnitTool::pointSizeToMM(font.pointSizeF());
        ctText->hasSize = true;
    } else if (font.pixelSize() != -1) {
        ctText->Size = UnitTool::pixelToMM(font.pixelSize());
        ctText->hasSize = true;
    }
    const QFontMetricsF metrics(font);
    const double advance = metrics.horizontalAdvance(text);
    const double height = UnitTool::pixelToMM(lineHeights.at(line) + 5);
    auto* code = new TextCode;
    ctText->TextCodes->append(code);
    // Uses the ascent of the line, not of this piece's font, so pieces of different sizes share
    // one baseline.
    code->Y = UnitTool::pixelToMM(lineAscents.at(line));
    code->Text = text;
    double spacing = 0;
    double width = advance;
    if (align == Qt::AlignJustify) {
        // The free width is shared among the gaps of the whole line, so its pieces get equal
        // spacing: a frame of 300, a line of 280 and 11 characters give 20 / 10 = 2.
        spacing = (docTextBlock->getBlock()->size().width() - lineWidths.at(line)) / (lineTexts.at(line).size() - 1);
        // Counts a gap after the last character too, which separates this piece from the next: 4
        // characters with an advance of 100 and a spacing of 2 take 108.
        width = text.size() * spacing + advance;
        code->X = UnitTool::pixelToMM(1.0);
        ctText->Boundary = ST_Box(UnitTool::pixelToMM(x), UnitTool::pixelToMM(y), UnitTool::pixelToMM(width), height);
    } else {
        // The box gets 10 pixels to spare, but the returned width stays the plain advance, so the
        // next piece is not pushed away.
        ctText->Boundary =
            ST_Box(UnitTool::pixelToMM(x), UnitTool::pixelToMM(y), UnitTool::pixelToMM(advance + 10.0), height);
    }
    const QString deltaX = DocTextObjects::deltaX(metrics, text, spacing);
    if (!deltaX.isEmpty())
        code->setDeltaX(deltaX);
    qDebug() << "build small cttext " << text;
    return width;
}

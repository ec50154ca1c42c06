// The converter's own two text conversions (the conversion of a layer uses BuildTextBlock). Both
// take each visual line's text and pieces from its own character range.
#include "doc_ofdconvertor.h"

#include "docblock.h"
#include "doctextblock.h"
#include "doctextlines.h"
#include "doctextobjects.h"

#include "CT_Text.h"
#include "TextCode.h"
#include "UnitTool.h"

#include <QDebug>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>

namespace {
const int kQtNormal = 50;

// A text object of the piece's font and colour, its weight scaled from Qt's.
CT_Text* newPiece(CT_Layer* layer, ID_Table* table, Doc_OFDConvertor* convertor, const DocTextLines::Piece& piece)
{
    CT_Text* text = DocTextObjects::newText(layer, table, convertor, piece.font, piece.format.foreground().color());
    // Normal text keeps the object's default weight. Others are multiplied by 8, which would map
    // Qt's 50 to 400: 63 gives 504 and 75 gives 600.
    if (piece.font.weight() != kQtNormal)
        text->Weight = piece.font.weight() * 8;
    return text;
}

TextCode* newCode(CT_Text* text, const QString& piece, double y, const QString& deltaX)
{
    auto* code = new TextCode;
    text->TextCodes->append(code);
    code->Y = y;
    code->Text = piece;
    // An empty string means there are no offsets to write, and the attribute is then not set at
    // all.
    if (!deltaX.isEmpty())
        code->setDeltaX(deltaX);
    return code;
}

// The natural width of the line, each piece measured in its own font and without indent or
// justification; the justified gap is worked out from it.
double lineWidth(const DocTextLines::Line& line)
{
    double width = 0;
    for (const DocTextLines::Piece& piece : line.pieces)
        width += QFontMetricsF(piece.font).horizontalAdvance(piece.text);
    return width;
}
}

// Walks the paragraphs of the document and, inside each, its visual lines. y is the top of the
// current line within the block and x the start of the current piece, both in pixels; they turn
// into millimetres only when a text object is filled in.
void Doc_OFDConvertor::buildTextBlock(CT_Layer* layer, DocTextBlock* block)
{
    const DocBlock* frame = block->getBlock();
    const QPointF origin = frame->pos();
    const double width = frame->size().width();
    qDebug() << "block boundary" << origin << frame->size();
    const DocTextLines lines(block);
    QTextDocument* document = block->document();
    double y = 0;
    // Index of the line handled before, across paragraph borders; -1 while there is none, so the
    // first line starts at y 0.
    int current = -1;
    for (QTextBlock paragraph = document->begin(); paragraph.isValid(); paragraph = paragraph.next()) {
        const QTextBlockFormat format = paragraph.blockFormat();
        // Adds both margins and half a pixel for each: a bottom margin of 6 followed by a top
        // margin of 4 moves y by 11. The first paragraph's top margin is not added.
        if (paragraph != document->begin())
            y += (paragraph.previous().blockFormat().bottomMargin() + 0.5) + (format.topMargin() + 0.5);
        const double indent = format.indent() * document->indentWidth();
        for (int index : lines.linesOf(paragraph.blockNumber())) {
            const DocTextLines::Line& line = lines.lines().at(index);
            // Moves down by the previous line's height, not this one's: with heights 20 and 24 the
            // third line starts at 44, plus any margins between.
            if (current >= 0)
                y += lines.lines().at(current).height;
            current = index;
            // The spare width is shared among the spaces between characters: a frame of 200, a
            // line of 160 and 11 characters give 40 / 10 = 4 pixels. The size check avoids
            // dividing by zero for a line of one character.
            const double gap = format.alignment() == Qt::AlignJustify && line.text.size() > 1
                                   ? (width - lineWidth(line)) / (line.text.size() - 1)
                                   : 0;
            double x = indent;
            for (const DocTextLines::Piece& piece : line.pieces) {
                CT_Text* text = newPiece(layer, idTable, this, piece);
                text->Size = UnitTool::pixelToMM(QFontMetrics(piece.font).height());
                text->hasSize = true;
                text->Boundary = ST_Box(UnitTool::pixelToMM(x + origin.x()), UnitTool::pixelToMM(y + origin.y()),
                                        UnitTool::pixelToMM(width), UnitTool::pixelToMM(line.height));
                const QFontMetricsF metrics(piece.font);
                // Y is taken from the line, not from the piece, so pieces of different sizes in
                // one line share a baseline.
                newCode(text, piece.text, UnitTool::pixelToMM(line.fontHeight),
                        DocTextObjects::deltaX(metrics, piece.text, gap));
                x += metrics.horizontalAdvance(piece.text);
            }
        }
    }
}

// Pieces are stacked by their heights, which add up over the whole block.
void Doc_OFDConvertor::buildText(CT_Layer* layer, DocTextBlock* block)
{
    if (block->getContentLength() == 0) {
        qDebug() << "The textBlock has no content in it.";
        return;
    }
    const QPointF origin = block->getBlock()->pos();
    // Grows before each piece is placed, and a new line does not reset it: pieces 12 and 15 pixels
    // high sit at 12 and 27 below the block's top. Only x starts again with every line.
    int height = 0;
    const DocTextLines lines(block);
    for (const DocTextLines::Line& line : lines.lines()) {
        int x = 0;
        for (const DocTextLines::Piece& piece : line.pieces) {
            const QFontMetricsF metrics(piece.font);
            // Whole pixels only, and x advances by the same cut value: an advance of 30.8 moves
            // the next piece by 30.
            const int w = int(metrics.horizontalAdvance(piece.text));
            const int h = int(metrics.boundingRect(piece.text).height());
            if (h > 0)
                height += h;
            CT_Text* text = newPiece(layer, idTable, this, piece);
            text->Size = UnitTool::pixelToMM(h);
            text->hasSize = true;
            // The 5.0 is added after the conversion and is therefore in millimetres, unlike the
            // pixel values around it.
            text->Boundary = ST_Box(UnitTool::pixelToMM(origin.x() + x), UnitTool::pixelToMM(origin.y() + height),
                                    UnitTool::pixelToMM(w), UnitTool::pixelToMM(height) + 5.0);
            newCode(text, piece.text, UnitTool::pixelToMM(metrics.height()),
                    DocTextObjects::deltaX(metrics, piece.text, 0));
            x += w;
        }
    }
}

void Doc_OFDConvertor::buildQTextBlock(CT_Layer*, const QTextBlock&, double, double, double, double)
{
}

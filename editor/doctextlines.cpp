/*
 * Reads the laid-out lines of a text edit's document into a flat list. The constructor does all
 * the work: it walks the paragraphs, takes each line's range and position from the paragraph's
 * layout, lets piecesOf() cut the range by character format, and derives the heights from the
 * fonts. The list is a snapshot: later edits or a new width do not reach it, so build a new object
 * after a change.
 */
#include "doctextlines.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

namespace {
// The pieces of the range [from, to) of the paragraph, one per fragment it touches.
QVector<DocTextLines::Piece> piecesOf(const QTextBlock& block, int from, int to, const QFont& base)
{
    QVector<DocTextLines::Piece> pieces;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // Clips the fragment to the range: one at 10 of length 8 with the range [14, 30) gives 14
        // to 18, so its last four characters.
        const int start = qMax(from, fragment.position());
        const int end = qMin(to, fragment.position() + fragment.length());
        if (!fragment.isValid() || start >= end)
            continue;
        QString text = fragment.text().mid(start - fragment.position(), end - start);
        text.remove(QChar::LineSeparator);
        text.remove(QChar::ParagraphSeparator);
        if (!text.isEmpty())
            pieces.append({start, text, fragment.charFormat(), fragment.charFormat().font().resolve(base)});
    }
    return pieces;
}

int fontHeight(const QFont& last, const QVector<DocTextLines::Piece>& pieces)
{
    const QFontMetrics metrics(last);
    int height = metrics.ascent() + metrics.descent() + metrics.leading() + 1;
    for (const DocTextLines::Piece& piece : pieces) {
        const QFontMetricsF own(piece.font);
        // Cut to a whole pixel after adding 1: a piece of 14.4 + 3.8 + 0 gives int(19.2) = 19 and
        // lifts a line of 16.
        height = qMax(height, int(own.ascent() + own.descent() + own.leading() + 1.0));
    }
    return height;
}

// With a font height of 16, a fixed 20 gives 20, a minimum of 12 leaves 16, and 150 percent gives
// 24.
int ruledHeight(const QTextBlockFormat& format, int fontHeight)
{
    const int rule = int(format.lineHeight());
    switch (format.lineHeightType()) {
    case QTextBlockFormat::FixedHeight:
        return rule;
    case QTextBlockFormat::MinimumHeight:
        return qMax(fontHeight, rule);
    case QTextBlockFormat::ProportionalHeight:
        return int(fontHeight * (rule / 100.0));
    default:
        return fontHeight;
    }
}
}

DocTextLines::DocTextLines(QTextEdit* edit)
{
    QTextDocument* document = edit->document();
    // Shifts document coordinates to those of the edit, less the part scrolled away.
    const QPointF origin = QPointF(edit->viewport()->geometry().topLeft())
                           - QPointF(edit->horizontalScrollBar()->value(), edit->verticalScrollBar()->value());
    int index = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next(), ++index) {
        // Lays the paragraph out when the document has not done so yet.
        document->documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        const QString text = block.text();
        const int count = layout ? layout->lineCount() : 0;
        // A paragraph without layout lines still yields one empty line, marked last since 0 >= -1.
        for (int i = 0; i < qMax(1, count); ++i) {
            Line line{index, block.position(), QString(), i >= count - 1, false, origin.y(), 0, 0, 0, {}};
            if (i < count) {
                const QTextLine textLine = layout->lineAt(i);
                int start = textLine.textStart();
                int end = qMin(start + textLine.textLength(), text.size());
                // Tested before the trimming below, which removes the separator.
                line.forcedBreak = end > start && text.at(end - 1) == QChar::LineSeparator;
                // A wrap's spaces and a line separator (both isSpace) end the line but are not shown on it.
                while (!line.lastInParagraph && end > start && text.at(end - 1).isSpace())
                    --end;
                line.position = block.position() + start;
                line.top = origin.y() + layout->position().y() + textLine.y();
                line.ascent = textLine.ascent();
                line.pieces = piecesOf(block, line.position, block.position() + end, document->defaultFont());
            }
            for (const Piece& piece : qAsConst(line.pieces))
                line.text += piece.text;
            // An empty line has no piece to measure, so the paragraph's own character format sets
            // its height.
            const QFont last = line.pieces.isEmpty() ? block.charFormat().font().resolve(document->defaultFont())
                                                     : line.pieces.last().font;
            line.fontHeight = fontHeight(last, line.pieces);
            line.height = ruledHeight(block.blockFormat(), line.fontHeight);
            all.append(line);
        }
    }
}

const QVector<DocTextLines::Line>& DocTextLines::lines() const
{
    return all;
}

// Empty for an index past the last paragraph.
QVector<int> DocTextLines::linesOf(int block) const
{
    QVector<int> found;
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).block == block)
            found.append(i);
    }
    return found;
}

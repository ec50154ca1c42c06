#ifndef DOCTEXTLINES_H
#define DOCTEXTLINES_H

#include <QFont>
#include <QString>
#include <QTextCharFormat>
#include <QVector>

class QTextEdit;

// The visual lines of a text edit's document as its layout shows them at the current width, each
// cut from its own character range into pieces of one character format. A line wrapped at a space
// ends before the space; line and paragraph separators belong to no line, so every other
// character is on exactly one line.
class DocTextLines
{
public:
    struct Piece
    {
        int position; // in the document
        QString text;
        QTextCharFormat format;
        QFont font; // the format's font over the document's default font
    };

    struct Line
    {
        int block;             // index of the paragraph in the document
        int position;          // of the line's first character, in the document
        QString text;          // the pieces' text
        bool lastInParagraph;  // no further line follows in the paragraph
        bool forcedBreak;      // ends at a line separator (Shift+Enter)
        double top;            // in the text edit's pixels
        double ascent;
        // ascent + descent + leading + 1 of the font at the line's end, raised by every taller piece
        int fontHeight;
        // fontHeight after the paragraph's line-height rule
        int height;
        QVector<Piece> pieces; // empty for an empty line
    };

    explicit DocTextLines(QTextEdit* edit);

    const QVector<Line>& lines() const;
    // The indices of the paragraph's lines in lines(); every paragraph has at least one line.
    QVector<int> linesOf(int block) const;

private:
    QVector<Line> all;
};

#endif

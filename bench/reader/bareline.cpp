/*
 * Splits a text object's first run into single characters with pixel positions, and times or
 * counts such lines as a measure of bare glyph path building.
 */
#include "bareline.h"

#include "CT_Text.h"
#include "TextCode.h"
#include "UnitTool.h"
#include "rdofdtextlayout.h"

#include <QElapsedTimer>
#include <QPainterPath>

BareLine bareLine(const CT_Text& text, const QString& fontName)
{
    BareLine line{RdOfdTextLayout(text, fontName).runFont(), {}, {}};
    // Without a run the line keeps its font but has no characters, so it adds nothing to the
    // count.
    if (!text.TextCodes || text.TextCodes->isEmpty())
        return line;
    const TextCode* run = text.TextCodes->first();
    for (int i = 0; i < run->Text.size(); ++i) {
        line.chars << run->Text.mid(i, 1);
        // The advance is added in millimetres before conversion: X 10 and Size 5 put the third
        // character at 20 mm.
        line.positions << QPointF(UnitTool::mmToPixel(run->X + i * text.Size), UnitTool::mmToPixel(run->Y));
    }
    return line;
}

qint64 timeBareLines(const std::vector<BareLine>& lines)
{
    QElapsedTimer clock;
    clock.start();
    for (const BareLine& line : lines) {
        QPainterPath path;
        for (int i = 0; i < line.chars.size(); ++i)
            path.addText(line.positions.at(i), line.font, line.chars.at(i));
    }
    return clock.nsecsElapsed();
}

qint64 characterCount(const std::vector<BareLine>& lines)
{
    qint64 n = 0;
    for (const BareLine& line : lines)
        n += line.chars.size();
    return n;
}

#ifndef BARELINE_H
#define BARELINE_H

#include <QFont>
#include <QList>
#include <QPointF>
#include <QStringList>

#include <vector>

class CT_Text;

// The characters of one text object with the font its conversion starts from, each placed one
// text size further along the first run: what bare QPainterPath::addText draws for the same text.
struct BareLine
{
    QFont font;
    QStringList chars;
    QList<QPointF> positions;
};

BareLine bareLine(const CT_Text& text, const QString& fontName);
// Nanoseconds to add every character of the lines to one path per line.
qint64 timeBareLines(const std::vector<BareLine>& lines);
qint64 characterCount(const std::vector<BareLine>& lines);

#endif

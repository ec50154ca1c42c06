#ifndef RDOFDTEXTLAYOUT_H
#define RDOFDTEXTLAYOUT_H

#include <QFont>
#include <QString>
#include <QStringList>
#include <QVector>

class CT_Text;
class OfdTextOutline;
class RdGlyphCache;
class ST_Array;
class TextCode;

// Lays the runs of one OFD text object out as glyph outlines, in pixels relative to its Boundary.
// Each piece of text it places (a character, or a whole run) is drawn as QPainterPath::addText
// draws it at that point; the outlines themselves come from the document's glyph cache.
class RdOfdTextLayout
{
public:
    // fontName is the FontName of the text's font resource, empty when the text has none. Every
    // length of the text (size, positions, advances) is laid out multiplied by scale.
    RdOfdTextLayout(const CT_Text& text, const QString& fontName, double scale = 1.0);

    // The font each run starts from.
    QFont runFont() const;
    void addRun(const TextCode& run, RdGlyphCache& cache, OfdTextOutline* outline) const;

    static int getWeight(int weight);
    // True when the text holds ASCII letters and digits only; an empty text is true.
    static bool IsEnglishOrNumber(const QString& text);
    // True when the array is not empty and no entry reads as zero.
    static bool bDeltaX(const ST_Array& array);
    // True when the array is empty or an entry reads as zero.
    static bool bDeltay(const ST_Array& array);
    // The entries of a spacing list; the empty ones that repeated blanks leave are no entries.
    static QStringList entriesOf(const ST_Array& array);
    // One advance per character gap of a DeltaX list, "g" repeats written out; at most `limit`.
    static QVector<double> advances(const ST_Array& deltaX, int limit);
    // The family to ask for in place of an embedded subset's font name.
    static QString familyOf(const QString& fontName);

private:
    void addVertical(const TextCode& run, const QFont& font, RdGlyphCache& cache, OfdTextOutline* outline) const;
    void addWholeRun(const TextCode& run, QFont font, RdGlyphCache& cache, OfdTextOutline* outline) const;
    void addPerCharacter(const TextCode& run, const QFont& font, RdGlyphCache& cache, OfdTextOutline* outline) const;
    void addBothWays(const TextCode& run, const QFont& font, RdGlyphCache& cache, OfdTextOutline* outline) const;
    int pixelSize() const;

    const CT_Text& m_text;
    QString m_family;
    double m_scale;
};

#endif

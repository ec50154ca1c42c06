#ifndef RDOFDTEXTLAYOUT_H
#define RDOFDTEXTLAYOUT_H

#include <QFont>
#include <QString>

class CT_Text;
class QPainterPath;
class ST_Array;
class TextCode;

// Lays the runs of one OFD text object out as glyph outlines, in pixels relative to its Boundary.
class RdOfdTextLayout
{
public:
    // fontName is the FontName of the text's font resource, empty when the text has none.
    RdOfdTextLayout(const CT_Text& text, const QString& fontName);

    // The font each run starts from.
    QFont runFont() const;
    void addRun(const TextCode& run, QPainterPath* path) const;

    static int getWeight(int weight);
    // True when the text holds ASCII letters and digits only; an empty text is true.
    static bool IsEnglishOrNumber(const QString& text);
    // True when the array is not empty and no entry reads as zero.
    static bool bDeltaX(const ST_Array& array);
    // True when the array is empty or an entry reads as zero.
    static bool bDeltay(const ST_Array& array);
    // The family to ask for in place of an embedded subset's font name.
    static QString familyOf(const QString& fontName);

private:
    void addVertical(const TextCode& run, const QFont& font, QPainterPath* path) const;
    void addWholeRun(const TextCode& run, QFont font, QPainterPath* path) const;
    void addPerCharacter(const TextCode& run, const QFont& font, QPainterPath* path) const;
    int pixelSize() const;
    double ctmScale() const;

    const CT_Text& m_text;
    QString m_family;
};

#endif

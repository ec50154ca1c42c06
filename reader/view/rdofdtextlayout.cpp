/*
 * Turns the runs of a text object into glyph outlines at pixel positions. addRun picks one of four
 * ways to place a run from its DeltaX, DeltaY and characters; three of them step through the text
 * with a GlyphWriter, the fourth places it as one piece. Positions are added up in millimetres and
 * pixelPoint converts each sum on its own, so pixel rounding does not build up along a run.
 */
#include "rdofdtextlayout.h"

#include "CT_Text.h"
#include "ST_Array.h"
#include "TextCode.h"
#include "UnitTool.h"
#include "ofdtextoutline.h"
#include "rdglyphcache.h"

#include <QByteArray>
#include <QPoint>

#include <cmath>

namespace {
const int kBoldWeight = 75;
const qreal kRunSpacing = 100;
const qreal kWholeRunSpacing = 95;

QPoint pixelPoint(double xMM, double yMM, double scale)
{
    return QPoint(UnitTool::mmToPixel(xMM * scale), UnitTool::mmToPixel(yMM * scale));
}

// Places the characters of a run one after the other; placing past the last one does nothing.
class GlyphWriter
{
public:
    GlyphWriter(RdGlyphCache& cache, OfdTextOutline* outline, const QFont& font, const QString& text, double scale)
        : m_cache(cache), m_outline(outline), m_font(font), m_text(text), m_scale(scale)
    {
    }

    // The characters not placed yet; a surrogate pair counts as two.
    int left() const
    {
        return m_text.size() - m_next;
    }

    bool done() const
    {
        return m_next >= m_text.size();
    }

    void place(double xMM, double yMM)
    {
        // This check lets callers loop over spacing entries without counting characters first.
        if (done())
            return;
        // A surrogate pair is one character.
        const bool pair = m_text.at(m_next).isHighSurrogate() && m_next + 1 < m_text.size()
                          && m_text.at(m_next + 1).isLowSurrogate();
        const int length = pair ? 2 : 1;
        m_outline->add(m_cache.outline(m_font, m_text.mid(m_next, length)), pixelPoint(xMM, yMM, m_scale));
        m_next += length;
    }

private:
    RdGlyphCache& m_cache;
    OfdTextOutline* m_outline;
    // Font and text are held by reference, so both must outlive the writer.
    const QFont& m_font;
    const QString& m_text;
    double m_scale;
    // Index of the next character in UTF-16 units, which is why a surrogate pair moves it by two.
    int m_next = 0;
};

bool isAsciiLetterOrDigit(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Places the characters that DeltaX covers and answers the offset it reached.
double placeAdvances(GlyphWriter& writer, const TextCode& run)
{
    const QStringList deltas = RdOfdTextLayout::entriesOf(run.DeltaX);
    const int n = deltas.size();
    double offset = 0;
    for (int i = 0; i < n && !writer.done();) {
        // "g count step" stands for count equal steps: "5 g 3 4 6" reaches the offsets 5, 9, 13,
        // 17 and 23. A "g" with fewer than two entries after it is taken as an ordinary entry and
        // reads as zero. The first character is not placed here but by the caller, at offset 0.
        if (n - i >= 3 && deltas.at(i) == QLatin1String("g")) {
            const int count = deltas.at(i + 1).toInt();
            const double step = deltas.at(i + 2).toDouble();
            // The count comes from the file and may be far larger than the text, so the loop also
            // ends with the last character.
            for (int k = 0; k < count && !writer.done(); ++k) {
                offset += step;
                writer.place(run.X + offset, run.Y);
            }
            i += 3;
        } else {
            offset += deltas.at(i).toDouble();
            writer.place(run.X + offset, run.Y);
            ++i;
        }
    }
    return offset;
}

bool anyNonZero(const QStringList& entries)
{
    for (const QString& entry : entries) {
        if (entry.toDouble() != 0)
            return true;
    }
    return false;
}

// One advance per character gap, "g" repeats written out; at most `limit` of them.
QVector<double> advancesOf(const QStringList& entries, int limit)
{
    QVector<double> advances;
    const int n = entries.size();
    for (int i = 0; i < n && advances.size() < limit;) {
        if (n - i >= 3 && entries.at(i) == QLatin1String("g")) {
            // The repeat is cut to the room left, so "g 1000000 2" with a limit of 4 appends four
            // entries. A negative count appends none.
            const int count = qMin(entries.at(i + 1).toInt(), limit - advances.size());
            for (int k = 0; k < count; ++k)
                advances.append(entries.at(i + 2).toDouble());
            i += 3;
        } else {
            advances.append(entries.at(i).toDouble());
            ++i;
        }
    }
    return advances;
}
}

// The text object is kept by reference and has to outlive the layout.
RdOfdTextLayout::RdOfdTextLayout(const CT_Text& text, const QString& fontName, double scale)
    : m_text(text), m_family(familyOf(fontName)), m_scale(scale)
{
}

QFont RdOfdTextLayout::runFont() const
{
    QFont font;
    font.setPixelSize(pixelSize());
    font.setFamily(m_family);
    if (m_text.Italic)
        font.setStyle(QFont::StyleItalic);
    // A stroked text or a family name with "Bold" in it overrides the weight the text gives.
    const bool bold = m_text.Stroke || m_family.contains(QLatin1String("Bold"));
    font.setWeight(bold ? kBoldWeight : getWeight(m_text.Weight));
    font.setLetterSpacing(QFont::PercentageSpacing, kRunSpacing);
    return font;
}

// The vertical test comes first, because a DeltaX of zeros beside a DeltaY would otherwise go to
// addBothWays. With DeltaX "5 5" and no DeltaY, "AB1" is placed as a whole run and its DeltaX is
// not used, while "A-1" is placed character by character. Without either list the run is placed
// whole.
void RdOfdTextLayout::addRun(const TextCode& run, RdGlyphCache& cache, OfdTextOutline* outline) const
{
    const QFont font = runFont();
    const QStringList deltaX = entriesOf(run.DeltaX);
    // A DeltaX of zeros beside a DeltaY of steps is a vertical run.
    if (bDeltaX(run.DeltaY) && !anyNonZero(deltaX))
        addVertical(run, font, cache, outline);
    else if (!deltaX.isEmpty() && !entriesOf(run.DeltaY).isEmpty())
        addBothWays(run, font, cache, outline);
    else if (deltaX.isEmpty() || IsEnglishOrNumber(run.Text))
        addWholeRun(run, font, cache, outline);
    else
        addPerCharacter(run, font, cache, outline);
}

int RdOfdTextLayout::getWeight(int weight)
{
    // Maps weights from 100 to 900 onto QFont's scale of 0 to 99. 700 has no case of its own: it
    // shares the default of 75 with every value not listed.
    switch (weight) {
    case 100:
        return 0;
    case 200:
        return 12;
    case 300:
        return 25;
    case 400:
        return 50;
    case 500:
        return 57;
    case 600:
        return 63;
    case 800:
        return 81;
    case 900:
        return 87;
    default:
        return kBoldWeight;
    }
}

bool RdOfdTextLayout::IsEnglishOrNumber(const QString& text)
{
    // Characters outside Latin-1 become '?', which is neither.
    for (char c : text.toLatin1()) {
        if (c == 0)
            break;
        if (!isAsciiLetterOrDigit(c))
            return false;
    }
    return true;
}

bool RdOfdTextLayout::bDeltaX(const ST_Array& array)
{
    const QStringList entries = entriesOf(array);
    if (entries.isEmpty())
        return false;
    for (const QString& entry : entries) {
        // An entry that is no number reads as zero too, so a list with "g" in it answers false.
        // addVertical depends on that, as it takes each DeltaY entry as one step and does not
        // write repeats out.
        if (entry.toDouble() == 0)
            return false;
    }
    return true;
}

bool RdOfdTextLayout::bDeltay(const ST_Array& array)
{
    return !bDeltaX(array);
}

QStringList RdOfdTextLayout::entriesOf(const ST_Array& array)
{
    QStringList entries = array.values;
    entries.removeAll(QString(""));
    return entries;
}

QVector<double> RdOfdTextLayout::advances(const ST_Array& deltaX, int limit)
{
    return advancesOf(entriesOf(deltaX), limit);
}

QString RdOfdTextLayout::familyOf(const QString& fontName)
{
    // Names are compared whole; one that is not listed, or is empty, is returned unchanged.
    if (fontName == QLatin1String("ABCDEE+SimHei"))
        return QStringLiteral("黑体");
    if (fontName == QLatin1String("HKCKKP+KaiTi"))
        return QStringLiteral("楷体");
    if (fontName == QLatin1String("ABCEEE+Cambria,Bold"))
        return QStringLiteral("Cambria");
    return fontName;
}

void RdOfdTextLayout::addVertical(const TextCode& run, const QFont& font, RdGlyphCache& cache,
                                  OfdTextOutline* outline) const
{
    GlyphWriter writer(cache, outline, font, run.Text, m_scale);
    const QStringList deltas = entriesOf(run.DeltaY);
    const int n = deltas.size();
    double dy = 0;
    // Steps lie between characters, so n of them place n + 1 characters: "5 5" puts three at 0, 5
    // and 10 below the run's start.
    for (int i = 0; i <= n && !writer.done(); ++i) {
        writer.place(run.X, run.Y + dy);
        if (i < n)
            dy += deltas.at(i).toDouble();
    }
}

// The font is taken by value because the tighter letter spacing applies to this run only.
void RdOfdTextLayout::addWholeRun(const TextCode& run, QFont font, RdGlyphCache& cache, OfdTextOutline* outline) const
{
    font.setLetterSpacing(QFont::PercentageSpacing, kWholeRunSpacing);
    outline->add(cache.outline(font, run.Text), pixelPoint(run.X, run.Y, m_scale));
}

void RdOfdTextLayout::addPerCharacter(const TextCode& run, const QFont& font, RdGlyphCache& cache,
                                      OfdTextOutline* outline) const
{
    GlyphWriter writer(cache, outline, font, run.Text, m_scale);
    writer.place(run.X, run.Y);
    const double offset = placeAdvances(writer, run);
    // Characters beyond DeltaX advance by the size, cut to whole millimetres as they add up.
    double extra = 0;
    while (!writer.done()) {
        // With a size of 3.5 the extra offsets are 3, 6 and 9: the sum is cut each time, not just
        // the size.
        extra = std::trunc(extra + m_text.Size);
        writer.place(run.X + offset + extra, run.Y);
    }
}

// Characters beyond DeltaX advance by the size, beyond DeltaY they stay on the line they reached.
void RdOfdTextLayout::addBothWays(const TextCode& run, const QFont& font, RdGlyphCache& cache,
                                  OfdTextOutline* outline) const
{
    GlyphWriter writer(cache, outline, font, run.Text, m_scale);
    // An empty text gives -1, for which advancesOf returns an empty list. A surrogate pair counts
    // twice, so the limit may exceed the real gaps; the surplus advances are not used.
    const int gaps = writer.left() - 1;
    const QVector<double> dx = advancesOf(entriesOf(run.DeltaX), gaps);
    const QVector<double> dy = advancesOf(entriesOf(run.DeltaY), gaps);
    double x = run.X;
    double y = run.Y;
    for (int i = 0; !writer.done(); ++i) {
        writer.place(x, y);
        // Four characters of size 4 with DeltaX "5" and DeltaY "0 2" land at (0,0), (5,0), (9,2)
        // and (13,2) from the run's start. Unlike in addPerCharacter, the size is added uncut.
        x += i < dx.size() ? dx.at(i) : m_text.Size;
        y += i < dy.size() ? dy.at(i) : 0;
    }
}

int RdOfdTextLayout::pixelSize() const
{
    // QFont refuses sizes below one pixel.
    return qMax(1, UnitTool::mmToPixel(m_text.Size * m_scale));
}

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

QPoint pixelPoint(double xMM, double yMM)
{
    return QPoint(UnitTool::mmToPixel(xMM), UnitTool::mmToPixel(yMM));
}

// Places the characters of a run one after the other; placing past the last one does nothing.
class GlyphWriter
{
public:
    GlyphWriter(RdGlyphCache& cache, OfdTextOutline* outline, const QFont& font, const QString& text)
        : m_cache(cache), m_outline(outline), m_font(font), m_text(text)
    {
    }

    bool done() const
    {
        return m_next >= m_text.size();
    }

    void place(double xMM, double yMM)
    {
        if (done())
            return;
        // A surrogate pair is one character.
        const bool pair = m_text.at(m_next).isHighSurrogate() && m_next + 1 < m_text.size()
                          && m_text.at(m_next + 1).isLowSurrogate();
        const int length = pair ? 2 : 1;
        m_outline->add(m_cache.outline(m_font, m_text.mid(m_next, length)), pixelPoint(xMM, yMM));
        m_next += length;
    }

private:
    RdGlyphCache& m_cache;
    OfdTextOutline* m_outline;
    const QFont& m_font;
    const QString& m_text;
    int m_next = 0;
};

bool isAsciiLetterOrDigit(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Places the characters that DeltaX covers and answers the offset it reached.
double placeAdvances(GlyphWriter& writer, const TextCode& run, double scale)
{
    const QStringList& deltas = run.DeltaX.values;
    const int n = deltas.size();
    double offset = 0;
    for (int i = 0; i < n && !writer.done();) {
        if (n - i >= 3 && deltas.at(i) == QLatin1String("g")) {
            const int count = deltas.at(i + 1).toInt();
            const double step = deltas.at(i + 2).toDouble() * scale;
            for (int k = 0; k < count && !writer.done(); ++k) {
                offset += step;
                writer.place(run.X + offset, run.Y);
            }
            i += 3;
        } else {
            offset += deltas.at(i).toDouble() * scale;
            writer.place(run.X + offset, run.Y);
            ++i;
        }
    }
    return offset;
}
}

RdOfdTextLayout::RdOfdTextLayout(const CT_Text& text, const QString& fontName)
    : m_text(text), m_family(familyOf(fontName))
{
}

QFont RdOfdTextLayout::runFont() const
{
    QFont font;
    font.setPixelSize(pixelSize());
    font.setFamily(m_family);
    if (m_text.Italic)
        font.setStyle(QFont::StyleItalic);
    const bool bold = m_text.Stroke || m_family.contains(QLatin1String("Bold"));
    font.setWeight(bold ? kBoldWeight : getWeight(m_text.Weight));
    font.setLetterSpacing(QFont::PercentageSpacing, kRunSpacing);
    return font;
}

void RdOfdTextLayout::addRun(const TextCode& run, RdGlyphCache& cache, OfdTextOutline* outline) const
{
    const QFont font = runFont();
    if (bDeltaX(run.DeltaY) && bDeltay(run.DeltaX))
        addVertical(run, font, cache, outline);
    else if (run.DeltaX.values.isEmpty() || IsEnglishOrNumber(run.Text))
        addWholeRun(run, font, cache, outline);
    else
        addPerCharacter(run, font, cache, outline);
}

int RdOfdTextLayout::getWeight(int weight)
{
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
    if (array.values.isEmpty())
        return false;
    for (const QString& entry : array.values) {
        if (entry.toDouble() == 0)
            return false;
    }
    return true;
}

bool RdOfdTextLayout::bDeltay(const ST_Array& array)
{
    return !bDeltaX(array);
}

QString RdOfdTextLayout::familyOf(const QString& fontName)
{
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
    GlyphWriter writer(cache, outline, font, run.Text);
    const int n = run.DeltaY.values.size();
    double dy = 0;
    for (int i = 0; i <= n && !writer.done(); ++i) {
        writer.place(run.X, run.Y + dy);
        if (i < n)
            dy += run.DeltaY[i].toDouble();
    }
}

void RdOfdTextLayout::addWholeRun(const TextCode& run, QFont font, RdGlyphCache& cache, OfdTextOutline* outline) const
{
    font.setLetterSpacing(QFont::PercentageSpacing, kWholeRunSpacing);
    outline->add(cache.outline(font, run.Text), pixelPoint(run.X, run.Y));
}

void RdOfdTextLayout::addPerCharacter(const TextCode& run, const QFont& font, RdGlyphCache& cache,
                                      OfdTextOutline* outline) const
{
    GlyphWriter writer(cache, outline, font, run.Text);
    writer.place(run.X, run.Y);
    const double offset = placeAdvances(writer, run, m_text.hasSize ? 1.0 : ctmScale());
    // Characters beyond DeltaX advance by the size, cut to whole millimetres as they add up.
    double extra = 0;
    while (!writer.done()) {
        extra = std::trunc(extra + m_text.Size);
        writer.place(run.X + offset + extra, run.Y);
    }
}

int RdOfdTextLayout::pixelSize() const
{
    // A size of exactly 1 means the CTM carries the size. QFont refuses sizes below one pixel.
    return qMax(1, UnitTool::mmToPixel(m_text.Size == 1.0 ? ctmScale() : m_text.Size));
}

double RdOfdTextLayout::ctmScale() const
{
    // Only the first CTM entry is used; without one the scale is 1.
    const QString first = m_text.CTM[0];
    return first.isEmpty() ? 1.0 : first.toDouble();
}

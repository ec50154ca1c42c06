#include "rdglyphcache.h"

#include <QPointF>

RdGlyphCache::RdGlyphCache() = default;

RdGlyphCache::~RdGlyphCache() = default;

size_t RdGlyphCache::FontHash::operator()(const QFont& font) const
{
    return qHash(font);
}

RdGlyphCache::Outline RdGlyphCache::outline(const QFont& font, const QString& text)
{
    Outlines& outlines = outlinesOf(font);
    auto found = outlines.constFind(text);
    if (found != outlines.constEnd())
        return found.value();
    auto path = QSharedPointer<QPainterPath>::create();
    path->addText(QPointF(0, 0), font, text);
    const Outline made = path;
    outlines.insert(text, made);
    return made;
}

RdGlyphCache::Outlines& RdGlyphCache::outlinesOf(const QFont& font)
{
    // A text's runs all ask with the same font, so the last table answers nearly every call.
    if (m_last && font == m_lastFont)
        return *m_last;
    m_lastFont = font;
    m_last = &m_fonts[font];
    return *m_last;
}

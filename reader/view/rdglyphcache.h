#ifndef RDGLYPHCACHE_H
#define RDGLYPHCACHE_H

#include <QFont>
#include <QHash>
#include <QPainterPath>
#include <QSharedPointer>
#include <QString>

#include <unordered_map>

// The glyph outlines of one document, each made once per font and text with its baseline starting at
// the origin, and shared by every text record that places them. Text records keep a reference only,
// so equal characters cost their outline once per document however often they occur.
//
// One thread at a time; the outlines it hands out are never changed and may travel to other threads.
class RdGlyphCache
{
public:
    RdGlyphCache();
    ~RdGlyphCache();

    using Outline = QSharedPointer<const QPainterPath>;

    // What QPainterPath::addText(QPointF(0, 0), font, text) draws; never null.
    Outline outline(const QFont& font, const QString& text);

private:
    using Outlines = QHash<QString, Outline>;
    struct FontHash
    {
        size_t operator()(const QFont& font) const;
    };

    Outlines& outlinesOf(const QFont& font);

    // Node-based, so the table of the last font stays where it is while others are added.
    std::unordered_map<QFont, Outlines, FontHash> m_fonts;
    QFont m_lastFont;
    Outlines* m_last = nullptr;

    Q_DISABLE_COPY(RdGlyphCache)
};

#endif

#ifndef OFDTEXTOUTLINE_H
#define OFDTEXTOUTLINE_H

#include <QPoint>
#include <QRectF>
#include <QSharedPointer>
#include <QVector>

class QPainterPath;

// The glyph outlines of one text record in a compact form: each placed piece is a shared outline
// (from RdGlyphCache) and the whole-pixel point its baseline starts at. The full outline is put
// together only when it is drawn.
class OfdTextOutline
{
public:
    // Places an outline made at the origin; an empty one adds nothing.
    void add(const QSharedPointer<const QPainterPath>& outline, const QPoint& origin);
    // Gives spare room back once the record is complete.
    void squeeze();

    bool isEmpty() const;
    int count() const;
    const QPainterPath& outlineAt(int i) const;
    QSharedPointer<const QPainterPath> sharedOutlineAt(int i) const;
    QPoint originAt(int i) const;

    // The bounds of every piece at its place, without putting the path together.
    QRectF boundingRect() const;
    // One path with every piece at its place: what adding each piece's text at its origin to one
    // QPainterPath gives.
    QPainterPath toPath() const;

private:
    struct Placed
    {
        QSharedPointer<const QPainterPath> outline; // shared with other records
        QPoint origin;
    };

    QVector<Placed> m_placed;
};

#endif

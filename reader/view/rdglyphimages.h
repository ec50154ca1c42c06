#ifndef RDGLYPHIMAGES_H
#define RDGLYPHIMAGES_H

class OfdTextOutline;
class QColor;
class QPainter;

// Text drawn from glyph pictures: each glyph outline is filled once per scale, colour and quarter
// pixel position into a small picture, which later paints copy. Filling every outline with
// antialiasing on every paint made text the dearest part of a page. The pictures are kept per
// thread, shared by every page and document, up to a fixed amount of memory.
//
// Only painters that draw pixels and only move and scale use them; the printer, rotated or
// skewed text and very large glyphs get the outlines, which the records keep.
class RdGlyphImages
{
public:
    RdGlyphImages() = delete;

    // Fills the glyphs in the colour at the painter's transform; false, having drawn nothing, when
    // the painter needs the outlines instead.
    static bool draw(QPainter* painter, const OfdTextOutline& glyphs, const QColor& color);
};

#endif

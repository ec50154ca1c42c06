/*
 * Draws a text by copying one cached picture per glyph. The painter and all glyph sizes are
 * checked before anything is painted, so a refusal leaves the target untouched and the caller can
 * fill the outlines instead. Each glyph's device position is then split into a whole pixel, where
 * the picture is copied, and a quarter-pixel step, which is part of the cache key. A missing
 * picture is filled once and handed to the cache of the current thread.
 */
#include "rdglyphimages.h"

#include "ofdtextoutline.h"

#include <QCache>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QSharedPointer>
#include <QTransform>

#include <cmath>

namespace {
// Quarter pixels: finer positions would only add pictures, no visible difference.
const int kSteps = 4;
// Scales are told apart in thousandths.
const double kScaleSteps = 1000.0;
// A glyph larger than this (at a large zoom) is filled as an outline: its picture would cost more
// than it saves.
const int kMaxSide = 256;
const int kCacheBytes = 48 * 1024 * 1024;

struct GlyphKey
{
    // Compared by address, not by shape: equal outlines held in two objects get separate pictures.
    const QPainterPath* outline;
    int scaleX;
    int scaleY;
    int stepX;
    int stepY;
    QRgb color;

    bool operator==(const GlyphKey& other) const
    {
        return outline == other.outline && scaleX == other.scaleX && scaleY == other.scaleY && stepX == other.stepX
               && stepY == other.stepY && color == other.color;
    }
};

uint qHash(const GlyphKey& key, uint seed = 0)
{
    // Both steps lie in 0 to 3, so this packs them without a clash: steps 2 and 3 give 11.
    const int parts[] = {key.scaleX, key.scaleY, key.stepX * kSteps + key.stepY, int(key.color)};
    return qHashBits(parts, sizeof parts, ::qHash(quintptr(key.outline), seed));
}

struct GlyphImage
{
    QSharedPointer<const QPainterPath> outline; // keeps the key's address from being reused
    QImage image;
    QPoint offset; // of the picture's top left from the whole pixel of the glyph's origin
};

QCache<GlyphKey, GlyphImage>& cacheOfThread()
{
    // The cost is counted in bytes. Each drawing thread has its own cache, so no lock is needed,
    // but the memory bound applies per thread.
    thread_local QCache<GlyphKey, GlyphImage> cache(kCacheBytes);
    return cache;
}

bool suits(const QPainter* painter, const QTransform& device)
{
    const QPaintEngine* engine = painter->paintEngine();
    // Pictures are placed on whole device pixels, which needs a pixel ratio of 1, and the key
    // holds only two positive scales, which leaves out rotation, shear and mirroring.
    return engine && engine->type() == QPaintEngine::Raster && !painter->viewTransformEnabled()
           && painter->device()->devicePixelRatioF() == 1.0 && painter->compositionMode() == QPainter::CompositionMode_SourceOver
           && device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0;
}

bool fits(const OfdTextOutline& glyphs, const QTransform& device)
{
    for (int i = 0; i < glyphs.count(); ++i) {
        const QRectF bounds = glyphs.outlineAt(i).controlPointRect();
        // One glyph over the limit sends the whole text to the outlines. At scale 20 a glyph 13
        // units wide would take 260 pixels and is refused; exactly 256 still passes.
        if (bounds.width() * device.m11() > kMaxSide || bounds.height() * device.m22() > kMaxSide)
            return false;
    }
    return true;
}

// The glyph filled at the scale, moved by the fraction of a pixel.
GlyphImage* makeImage(const QSharedPointer<const QPainterPath>& outline, const QTransform& scale, const QPointF& fraction,
                      const QColor& color)
{
    const QTransform placed = scale * QTransform::fromTranslate(fraction.x(), fraction.y());
    // Rounded outwards with one spare pixel on each side for the soft edge: bounds from 1.2 to 8.6
    // become 0 to 10. The margin also gives an empty outline, such as a space, a valid picture.
    const QRect area = placed.mapRect(outline->controlPointRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
    auto* glyph = new GlyphImage{outline, QImage(area.size(), QImage::Format_ARGB32_Premultiplied), area.topLeft()};
    glyph->image.fill(Qt::transparent);
    QPainter painter(&glyph->image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(placed * QTransform::fromTranslate(-area.left(), -area.top()));
    painter.fillPath(*outline, color);
    return glyph;
}

const GlyphImage* imageOf(const QSharedPointer<const QPainterPath>& outline, const QTransform& device, int stepX,
                          int stepY, const QColor& color)
{
    QCache<GlyphKey, GlyphImage>& cache = cacheOfThread();
    // Scales 1.3331 and 1.3334 both become 1333 and share the picture made for whichever came
    // first.
    const GlyphKey key{outline.data(), int(std::lround(device.m11() * kScaleSteps)),
                       int(std::lround(device.m22() * kScaleSteps)), stepX, stepY, color.rgba()};
    if (const GlyphImage* found = cache.object(key))
        return found;
    const QTransform scale = QTransform::fromScale(device.m11(), device.m22());
    GlyphImage* made = makeImage(outline, scale, QPointF(double(stepX) / kSteps, double(stepY) / kSteps), color);
    // The cache owns the picture from the insert on and may delete it at a later one, so the
    // pointer must be used before the next call. At 259 pixels a side at most, a picture stays
    // under 300 KB and is not turned away for its size.
    const GlyphImage* kept = made;
    cache.insert(key, made, int(made->image.sizeInBytes()) + 1);
    return kept;
}
}

bool RdGlyphImages::draw(QPainter* painter, const OfdTextOutline& glyphs, const QColor& color)
{
    const QTransform device = painter->deviceTransform();
    if (!suits(painter, device) || !fits(glyphs, device))
        return false;
    painter->save();
    painter->resetTransform();
    for (int i = 0; i < glyphs.count(); ++i) {
        const QPointF origin = device.map(QPointF(glyphs.originAt(i)));
        // The whole pixel is rounded down, also below zero, to keep the step in 0 to 3. For x =
        // -0.3 the quarter is -1, the pixel -1 and the step 3, which is -0.25; plain division
        // would give pixel 0 and step -1.
        const long quarterX = std::lround(origin.x() * kSteps);
        const long quarterY = std::lround(origin.y() * kSteps);
        const long pixelX = quarterX >= 0 ? quarterX / kSteps : -((-quarterX + kSteps - 1) / kSteps);
        const long pixelY = quarterY >= 0 ? quarterY / kSteps : -((-quarterY + kSteps - 1) / kSteps);
        const GlyphImage* glyph = imageOf(glyphs.sharedOutlineAt(i), device, int(quarterX - pixelX * kSteps),
                                          int(quarterY - pixelY * kSteps), color);
        painter->drawImage(QPoint(int(pixelX), int(pixelY)) + glyph->offset, glyph->image);
    }
    painter->restore();
    return true;
}

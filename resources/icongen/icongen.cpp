// Draws every icon of the reader into PNG files and lists them in a Qt resource file.
// Usage: fennick_icongen <output folder>
// Glyphs are painted from shapes only, never from fonts, so they read the same in every language
// and need no font or display at build time.

#include "resourcefile.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The tones below copy these colours while the program starts, so they must stay above them:
// objects at this level are initialised in the order they are defined.
const QColor kGreen(59, 183, 119);
const QColor kLightGreen(74, 202, 109);
const QColor kDarkGreen(44, 153, 96);
const QColor kRed(214, 58, 58);
const QColor kGrey(150, 150, 150);
const QColor kPaleGrey(200, 200, 200);
const QColor kInk(90, 90, 90);
const QColor kBlue(52, 120, 200);
const QColor kFolder(236, 184, 64);

// The colours one glyph is drawn in: its body and one contrasting detail.
struct Tone
{
    QColor main;
    // Glyphs with a single colour ignore this one, so a tone used only with them may hold any
    // value here.
    QColor accent;
};

const Tone kEnabled{kGreen, kRed};
// Body and detail share one grey, so a detail that is red in the enabled picture, such as the line
// under the stamp, loses its contrast here.
const Tone kDisabled{kPaleGrey, kPaleGrey};
const Tone kIdle{kGrey, kGrey};

using Draw = std::function<void(QPainter&, const QSizeF&)>;
using Glyph = void (*)(QPainter&, const Tone&);

struct Icon
{
    const char* path;  // below source/icons/
    int width;
    int height;
    // Called once per picture with a fresh painter and the image size in pixels. A drawing may
    // therefore leave its transform, pen and brush changed.
    Draw draw;
};

QPen pen(const QColor& color, qreal width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void strokeOnly(QPainter& p, const QColor& color, qreal width)
{
    p.setPen(pen(color, width));
    p.setBrush(Qt::NoBrush);
}

void fillOnly(QPainter& p, const QColor& color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
}

// Glyphs below draw on a 24 x 24 grid; this centres the grid in the image at the largest scale that fits.
Draw onGrid(Glyph glyph, Tone tone)
{
    // Glyph and tone are captured by value because the returned function outlives the call and its
    // arguments. The shift comes before the scale, so it counts in pixels: a 24 x 20 image gives s
    // = 20 / 24 = 0.83, a grid 20 pixels wide and a shift of 2 to the right and 0 down.
    return [glyph, tone](QPainter& p, const QSizeF& size) {
        const qreal s = qMin(size.width(), size.height()) / 24.0;
        p.translate((size.width() - 24 * s) / 2, (size.height() - 24 * s) / 2);
        p.scale(s, s);
        glyph(p, tone);
    };
}

// Marks drawn inside badges and shields, in the tone's accent colour.

void checkMark(QPainter& p, const QColor& color)
{
    strokeOnly(p, color, 2.6);
    p.drawPolyline(QPolygonF({{7.5, 12.5}, {10.8, 15.8}, {16.8, 8.8}}));
}

void crossMark(QPainter& p, const QColor& color)
{
    strokeOnly(p, color, 2.6);
    p.drawLine(QPointF(8.5, 8.5), QPointF(15.5, 15.5));
    p.drawLine(QPointF(15.5, 8.5), QPointF(8.5, 15.5));
}

// The hook ends at y 14.4 and its round cap reaches 15.6; the dot starts at 17.6 - 1.5 = 16.1. A
// wider pen or a larger dot soon closes that gap of half a unit, which is already tiny at 16
// pixels.
void questionMark(QPainter& p, const QColor& color)
{
    QPainterPath hook;
    hook.moveTo(9, 9.6);
    hook.cubicTo(9, 6.4, 15, 6.4, 15, 9.6);
    hook.cubicTo(15, 11.8, 12, 11.8, 12, 14.4);
    strokeOnly(p, color, 2.4);
    p.drawPath(hook);
    fillOnly(p, color);
    p.drawEllipse(QPointF(12, 17.6), 1.5, 1.5);
}

// With radius 10.5 around 12 the disc spans 1.5 to 22.5, which leaves a margin for the smoothed
// edge inside the grid.
void disc(QPainter& p, const QColor& color)
{
    fillOnly(p, color);
    p.drawEllipse(QPointF(12, 12), 10.5, 10.5);
}

// The outline mirrors itself around x = 12. Its right half runs down to the tip at (12, 22.5) and
// the left half climbs back, so a change to one side needs the same change to the other.
void shieldShape(QPainter& p, const QColor& color)
{
    QPainterPath shield;
    shield.moveTo(12, 1.5);
    shield.lineTo(21, 4.8);
    shield.lineTo(21, 11);
    shield.cubicTo(21, 16.5, 17, 20.5, 12, 22.5);
    shield.cubicTo(7, 20.5, 3, 16.5, 3, 11);
    shield.lineTo(3, 4.8);
    shield.closeSubpath();
    fillOnly(p, color);
    p.drawPath(shield);
}

// Signature states: a round badge for a signature, a shield for a certifying signature.

void validBadge(QPainter& p, const Tone& t) { disc(p, t.main); checkMark(p, t.accent); }
// In each of these glyphs the ground is painted first and the mark over it; the other way round
// the opaque ground would hide the mark.
void invalidBadge(QPainter& p, const Tone& t) { disc(p, t.main); crossMark(p, t.accent); }
void unknownBadge(QPainter& p, const Tone& t) { disc(p, t.main); questionMark(p, t.accent); }
void validShield(QPainter& p, const Tone& t) { shieldShape(p, t.main); checkMark(p, t.accent); }
void invalidShield(QPainter& p, const Tone& t) { shieldShape(p, t.main); crossMark(p, t.accent); }

// The accent is the mark's colour here and the main colour its ground, so the same tones serve
// both the round badges and the shields.
const Tone kValid{kGreen, Qt::white};
const Tone kInvalid{kRed, Qt::white};
const Tone kUnknown{kGrey, Qt::white};

void page(QPainter& p, const QColor& line, const QRectF& r)
{
    // The cut corner takes 35 % of the width both across and down, so it stays a 45 degree fold
    // whatever the page's proportions: a page 15 wide gets a fold of 5.25.
    const qreal fold = r.width() * 0.35;
    QPainterPath sheet;
    sheet.moveTo(r.topLeft());
    sheet.lineTo(r.right() - fold, r.top());
    sheet.lineTo(r.right(), r.top() + fold);
    sheet.lineTo(r.bottomRight());
    sheet.lineTo(r.bottomLeft());
    sheet.closeSubpath();
    p.setPen(pen(line, 1.5));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.drawPolyline(QPolygonF({{r.right() - fold, r.top()}, {r.right() - fold, r.top() + fold}, {r.right(), r.top() + fold}}));
    p.setPen(pen(line, 1.2));
    // Three text lines at 40, 57 and 74 % of the height, inset by a fifth of the width; the last
    // stops at the middle like the end of a paragraph. For the page at (3, 1.5) sized 15 x 20 they
    // lie at y 9.5, 12.9 and 16.3 and start at x 6.
    for (int i = 0; i < 3; ++i) {
        const qreal y = r.top() + r.height() * (0.4 + 0.17 * i);
        const qreal end = i == 2 ? r.center().x() : r.right() - r.width() * 0.2;
        p.drawLine(QPointF(r.left() + r.width() * 0.2, y), QPointF(end, y));
    }
}

// A star of five points, used inside seal impressions.
QPolygonF star(const QPointF& centre, qreal outer)
{
    QPolygonF points;
    // Ten corners 36 degrees apart alternate between the tips and the notches at 42 % of the
    // radius. The start at -90 degrees points the first tip up, because y grows downwards.
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 ? outer * 0.42 : outer;
        const qreal angle = qDegreesToRadians(-90.0 + 36.0 * i);
        points << centre + QPointF(radius * qCos(angle), radius * qSin(angle));
    }
    return points;
}

// Ring width and star follow the radius. With 6.5 the pen is 1.43 wide and half of it lies outside
// the circle, so the ring reaches about 7.2 from the centre; the star's tips reach 3.6. The white
// fill hides whatever lies beneath the seal.
void sealImpression(QPainter& p, const QColor& color, const QPointF& centre, qreal radius)
{
    p.setPen(pen(color, radius * 0.22));
    p.setBrush(Qt::white);
    p.drawEllipse(centre, radius, radius);
    fillOnly(p, color);
    p.drawPolygon(star(centre, radius * 0.55));
}

// The program's own picture: a page carrying a red seal.
void appIcon(QPainter& p, const Tone& t)
{
    // The page goes first because the seal overlaps its lower right corner.
    page(p, t.main, QRectF(3, 1.5, 16, 21));
    sealImpression(p, t.accent, QPointF(16, 16), 6.5);
}

// Tips strip: a signed page, an unsigned page (an empty dashed ring where a seal would be).
void signedPage(QPainter& p, const Tone& t)
{
    page(p, kInk, QRectF(3, 1.5, 15, 20));
    fillOnly(p, t.main);
    p.drawEllipse(QPointF(17, 17), 6, 6);
    p.save();
    // Shrinks the check mark around the badge's centre: the grid's middle, 12, becomes 12 * 0.55 =
    // 6.6, and the shift of 17 - 6.6 puts it at 17. The stroke shrinks too, from 2.6 to 1.43.
    p.translate(17 - 6.6, 17 - 6.6);
    p.scale(0.55, 0.55);
    checkMark(p, Qt::white);
    p.restore();
}

void unsignedPage(QPainter& p, const Tone& t)
{
    page(p, kInk, QRectF(3, 1.5, 15, 20));
    QPen dashed = pen(t.main, 1.6);
    // Dash lengths count in pen widths, so 1.5 means 1.5 * 1.6 = 2.4 units. The round caps add 0.8
    // to both ends of a dash, which leaves visible gaps of only 0.8; a shorter gap value would
    // soon close the ring.
    dashed.setDashPattern({1.5, 1.5});
    p.setPen(dashed);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(17, 17), 5.5, 5.5);
}

void clock(QPainter& p, const Tone& t)
{
    p.setPen(pen(t.main, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 12), 10, 10);
    strokeOnly(p, t.main, 2);
    p.drawPolyline(QPolygonF({{12, 6}, {12, 12}, {16.5, 14.5}}));
}

void certificate(QPainter& p, const Tone& t)
{
    p.setPen(pen(t.main, 1.6));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(1.5, 3.5, 21, 15), 1.5, 1.5);
    p.setPen(pen(t.main, 1.4));
    p.drawLine(QPointF(5, 8), QPointF(15, 8));
    p.drawLine(QPointF(5, 12), QPointF(11, 12));
    fillOnly(p, t.accent);
    // The ribbon comes before the rosette, whose disc reaches down to y 18 and covers the ribbon's
    // upper edge at 16.
    p.drawPolygon(QPolygonF({{15, 16}, {14, 22.5}, {16.5, 21}, {19, 22.5}, {18, 16}}));
    p.drawEllipse(QPointF(16.5, 14.5), 3.5, 3.5);
}

void folder(QPainter& p, const Tone& t)
{
    QPainterPath body;
    body.moveTo(2, 5);
    body.lineTo(9, 5);
    body.lineTo(11, 7.5);
    body.lineTo(22, 7.5);
    body.lineTo(22, 20);
    body.lineTo(2, 20);
    body.closeSubpath();
    // The outline is derived from the fill, so another tone keeps a matching darker edge.
    p.setPen(pen(t.main.darker(130), 1.4));
    p.setBrush(t.main);
    p.drawPath(body);
    p.drawLine(QPointF(2, 10), QPointF(22, 10));
}

void radio(QPainter& p, const Tone& t)
{
    p.setPen(pen(t.main, 1.8));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 12), 10, 10);
}

void radioChecked(QPainter& p, const Tone& t)
{
    // Reuses the empty button, so both states have the same ring and the picture does not jump
    // when one replaces the other.
    radio(p, t);
    fillOnly(p, t.main);
    p.drawEllipse(QPointF(12, 12), 5, 5);
}

void dropArrow(QPainter& p, const Tone& t)
{
    fillOnly(p, t.main);
    p.drawPolygon(QPolygonF({{5, 8}, {19, 8}, {12, 17}}));
}

// Side panel tool bar: thumbnails and the signature list.
void thumbnails(QPainter& p, const Tone& t)
{
    p.setPen(pen(t.main, 1.8));
    p.setBrush(Qt::white);
    // Two columns and two rows of 7.5 x 8.5 cells. The columns start 10.5 apart, which leaves 3
    // units between the cells before the pen's width is taken off.
    for (const QPointF& corner : {QPointF(3, 2.5), QPointF(13.5, 2.5), QPointF(3, 13), QPointF(13.5, 13)})
        p.drawRect(QRectF(corner, QSizeF(7.5, 8.5)));
}

void penNib(QPainter& p, const Tone& t)
{
    QPainterPath nib;
    nib.moveTo(12, 21.5);
    nib.lineTo(6, 11);
    nib.lineTo(9, 3);
    nib.lineTo(15, 3);
    nib.lineTo(18, 11);
    nib.closeSubpath();
    fillOnly(p, t.main);
    p.drawPath(nib);
    // The slit and the hole are painted white over the body, not cut out, so they stay white on
    // any background.
    strokeOnly(p, Qt::white, 1.4);
    p.drawLine(QPointF(12, 12), QPointF(12, 20));
    fillOnly(p, Qt::white);
    p.drawEllipse(QPointF(12, 11), 1.8, 1.8);
}

// Main tool bar and menus.
void openFolder(QPainter& p, const Tone& t)
{
    QPainterPath back;
    back.moveTo(2, 20);
    back.lineTo(2, 4);
    back.lineTo(9, 4);
    back.lineTo(11, 6.5);
    back.lineTo(19, 6.5);
    back.lineTo(19, 10);
    p.setPen(pen(t.main, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(2, 20);
    front.lineTo(6, 10);
    front.lineTo(23, 10);
    front.lineTo(19, 20);
    front.closeSubpath();
    // Only the brush changes: the front keeps the pen set for the back, so both parts have
    // outlines of equal width. The back stays an open, unfilled line that ends on the front's
    // upper edge.
    p.setBrush(t.main);
    p.drawPath(front);
}

void floppy(QPainter& p, const Tone& t)
{
    QPainterPath body;
    body.moveTo(3, 3);
    body.lineTo(18, 3);
    body.lineTo(21, 6);
    body.lineTo(21, 21);
    body.lineTo(3, 21);
    body.closeSubpath();
    fillOnly(p, t.main);
    p.drawPath(body);
    fillOnly(p, Qt::white);
    p.drawRect(QRectF(7, 3, 9, 6));
    p.drawRoundedRect(QRectF(6, 13, 12, 8), 1, 1);
    // The small slot lies on the white shutter, so it has to follow it.
    fillOnly(p, t.main);
    p.drawRect(QRectF(12.5, 4, 2, 4));
}

void floppyAs(QPainter& p, const Tone& t)
{
    p.save();
    // At 0.8 the disk spans 2.4 to 16.8, which frees the lower right corner for the pencil stroke.
    // That stroke is drawn after the restore, in full grid units.
    p.scale(0.8, 0.8);
    floppy(p, t);
    p.restore();
    // A white stroke of 5 under the coloured one of 2.8 leaves a rim of 1.1 on both sides, so the
    // pencil stands out from the disk.
    p.setPen(pen(Qt::white, 5));
    p.drawLine(QPointF(13, 21), QPointF(21.5, 12.5));
    p.setPen(pen(t.accent, 2.8));
    p.drawLine(QPointF(13, 21), QPointF(21.5, 12.5));
}

void printer(QPainter& p, const Tone& t)
{
    p.setPen(pen(t.main, 1.6));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 2.5, 11, 7));
    fillOnly(p, t.main);
    p.drawRoundedRect(QRectF(2, 8.5, 20, 9.5), 2, 2);
    // Set again because fillOnly removed the pen. The order matters as well: the body hides the
    // lower edge of the sheet above, and the printed sheet then lies over the body.
    p.setPen(pen(t.main, 1.6));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 14, 11, 8));
    fillOnly(p, t.accent);
    p.drawEllipse(QPointF(18.5, 11.5), 1.2, 1.2);
}

void stamp(QPainter& p, const Tone& t)
{
    // Knob, handle and base overlap by at least one unit; parts that merely touched could show a
    // faint seam where their smoothed edges meet.
    fillOnly(p, t.main);
    p.drawEllipse(QPointF(12, 5), 3.5, 3.5);
    p.drawRect(QRectF(10, 7, 4, 6));
    p.drawRoundedRect(QRectF(4, 12, 16, 5.5), 1.5, 1.5);
    p.setPen(pen(t.accent, 2.2));
    p.drawLine(QPointF(4, 21), QPointF(20, 21));
}

void gear(QPainter& p, const Tone& t)
{
    fillOnly(p, t.main);
    p.save();
    p.translate(12, 12);
    // Eight teeth, 45 degrees apart, turned around the origin that was moved to the centre. Each
    // runs from 11 to 5 units out, and the hub of radius 7.5 drawn afterwards hides the inner
    // ends.
    for (int i = 0; i < 8; ++i) {
        p.drawRoundedRect(QRectF(-2.2, -11, 4.4, 6), 1, 1);
        p.rotate(45);
    }
    p.restore();
    p.drawEllipse(QPointF(12, 12), 7.5, 7.5);
    // Clear erases to transparency, so the background shows through the hole, unlike the white
    // details of other glyphs. It depends on the image having an alpha channel.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawEllipse(QPointF(12, 12), 3, 3);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void info(QPainter& p, const Tone& t)
{
    p.setPen(pen(t.main, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 10, 10);
    p.setPen(pen(t.main, 2.6));
    p.drawLine(QPointF(12, 11), QPointF(12, 17));
    fillOnly(p, t.main);
    p.drawEllipse(QPointF(12, 7.2), 1.6, 1.6);
}

void speechBubble(QPainter& p, const Tone& t)
{
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(2, 3, 20, 14), 3, 3);
    bubble.moveTo(6, 16);
    bubble.lineTo(6, 22);
    bubble.lineTo(12, 16);
    bubble.closeSubpath();
    fillOnly(p, t.main);
    // The tail overlaps the rounded box between y 16 and 17. Paths fill by the odd-even rule by
    // default, which would leave that overlap empty; simplified() merges the two outlines into
    // one.
    p.drawPath(bubble.simplified());
    p.setPen(pen(Qt::white, 1.6));
    p.drawLine(QPointF(6, 8), QPointF(18, 8));
    p.drawLine(QPointF(6, 12), QPointF(14, 12));
}

void arrowUp(QPainter& p, const Tone& t)
{
    fillOnly(p, t.main);
    p.drawPolygon(QPolygonF({{12, 4}, {20, 13}, {15, 13}, {15, 20}, {9, 20}, {9, 13}, {4, 13}}));
}

void arrowDown(QPainter& p, const Tone& t)
{
    // Mirrors the up arrow: y becomes 24 - y, so the tip moves from 4 to 20. Without the shift the
    // flipped arrow would lie above the grid, outside the image.
    p.translate(0, 24);
    p.scale(1, -1);
    arrowUp(p, t);
}

void magnifier(QPainter& p, const Tone& t)
{
    p.setPen(pen(t.main, 3.2));
    // The handle is drawn first so that the white lens covers its inner end.
    p.drawLine(QPointF(15.5, 15.5), QPointF(21, 21));
    p.setPen(pen(t.main, 2.2));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(10, 10), 7, 7);
    p.drawLine(QPointF(6.5, 10), QPointF(13.5, 10));
}

void zoomIn(QPainter& p, const Tone& t)
{
    magnifier(p, t);
    // Adds the upright stroke that turns the magnifier's minus into a plus. It relies on the pen
    // that magnifier() leaves set, so a change of pen at the end of that function shows here too.
    p.drawLine(QPointF(10, 6.5), QPointF(10, 13.5));
}

// Shapes that fill a size of their own rather than the square grid.

// Certificate level badge: one to four pips in a rounded frame; no level shows a question mark.
Draw levelBadge(int pips)
{
    return [pips](QPainter& p, const QSizeF& size) {
        // The inset of 0.75 is half the pen width, so the outline's outer edge falls exactly on
        // the image border.
        const QRectF frame(0.75, 0.75, size.width() - 1.5, size.height() - 1.5);
        p.setPen(pen(kDarkGreen, 1.5));
        p.setBrush(Qt::white);
        p.drawRoundedRect(frame, 3, 3);
        fillOnly(p, kGreen);
        const qreal step = frame.width() / 4.6;
        const qreal radius = step * 0.36;
        // Centres the row for any number of pips. At 24 x 17 the frame is 22.5 wide, so the step
        // is 4.89 and the radius 1.76; one pip sits at x 12, four run from 4.66 to 19.34.
        const qreal left = frame.center().x() - step * (pips - 1) / 2.0;
        for (int i = 0; i < pips; ++i)
            p.drawEllipse(QPointF(left + step * i, frame.center().y()), radius, radius);
    };
}

void unknownLevel(QPainter& p, const QSizeF& size)
{
    p.setPen(pen(kGrey, 1.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(0.75, 0.75, size.width() - 1.5, size.height() - 1.5), 3, 3);
    // The lambda captures nothing and so converts to the plain function pointer onGrid takes. The
    // frame above is drawn first, in pixels, because this call moves and scales the painter: at 24
    // x 17 the mark is scaled by 0.71 and shifted 3.5 to the right.
    onGrid([](QPainter& q, const Tone& t) { questionMark(q, t.main); }, kIdle)(p, size);
}

// Background of the banner's green button; it is stretched over the button.
Draw buttonFace(QColor color)
{
    return [color](QPainter& p, const QSizeF& size) {
        fillOnly(p, color);
        p.drawRoundedRect(QRectF(QPointF(0, 0), size), 4, 4);
    };
}

// The collapse button of the side panel title: a chevron pointing left.
Draw collapseArrow(QColor color)
{
    return [color](QPainter& p, const QSizeF& size) {
        strokeOnly(p, color, 2);
        const qreal w = size.width();
        const qreal h = size.height();
        // Fractions of the size, so the chevron adapts to narrow images: at 11 x 20 it runs
        // through (7.7, 5), (3.3, 10) and (7.7, 15).
        p.drawPolyline(QPolygonF({{w * 0.7, h * 0.25}, {w * 0.3, h * 0.5}, {w * 0.7, h * 0.75}}));
    };
}

const std::vector<Icon>& icons()
{
    // The one list behind both the pictures and the resource file, so an entry added here reaches
    // both. Paths must be unique, since a later entry would overwrite the earlier picture. A path
    // is also part of the resource name: "Plumeta.png" is read as
    // ":/icons/source/icons/Plumeta.png", so a rename must reach the code that loads it.
    static const std::vector<Icon> table = {
        {"Plumeta.png", 34, 37, onGrid(appIcon, kEnabled)},
        {"signature_1.png", 22, 22, onGrid(validBadge, kValid)},
        {"signature_16.png", 16, 16, onGrid(validBadge, kValid)},
        {"signerror_1.png", 22, 22, onGrid(invalidBadge, kInvalid)},
        {"signerror_16.png", 16, 16, onGrid(invalidBadge, kInvalid)},
        {"certify_22.png", 22, 22, onGrid(validShield, kValid)},
        {"certify_16.png", 16, 16, onGrid(validShield, kValid)},
        {"certify_err_22.png", 22, 22, onGrid(invalidShield, kInvalid)},
        {"unknown_1.png", 22, 22, onGrid(unknownBadge, kUnknown)},
        {"unknown.png", 24, 24, onGrid(unknownBadge, kUnknown)},
        {"icon_sign.png", 24, 24, onGrid(signedPage, kValid)},
        {"icon_no_sign.png", 24, 24, onGrid(unsignedPage, kIdle)},
        {"T_1.png", 24, 20, onGrid(clock, {kBlue, kBlue})},
        {"lv1_1.png", 24, 17, levelBadge(1)},
        {"lv2_1.png", 24, 17, levelBadge(2)},
        {"lv3_1.png", 24, 17, levelBadge(3)},
        {"lv4_1.png", 24, 17, levelBadge(4)},
        {"lv_Question_1.png", 24, 17, unknownLevel},
        {"cert16.png", 16, 16, onGrid(certificate, {kBlue, kRed})},
        {"folder_closed.png", 16, 16, onGrid(folder, {kFolder, kFolder})},
        {"radio.png", 16, 16, onGrid(radio, kIdle)},
        {"radio_h.png", 16, 16, onGrid(radio, kEnabled)},
        {"radio_p.png", 16, 16, onGrid(radioChecked, kEnabled)},
        {"menu_overflow_down.png", 12, 12, onGrid(dropArrow, {kInk, kInk})},
        {"greenbt_n.png", 70, 24, buttonFace(kGreen)},
        {"greenbt_h.png", 70, 24, buttonFace(kLightGreen)},
        {"greenbt_p.png", 70, 24, buttonFace(kDarkGreen)},
        {"btn_ret_normal.png", 11, 20, collapseArrow(kGrey)},
        {"btn_ret_press.png", 11, 20, collapseArrow(kGreen)},
        {"icon_thumb_normal.png", 20, 20, onGrid(thumbnails, kIdle)},
        {"icon_thumb_press.png", 20, 20, onGrid(thumbnails, kEnabled)},
        {"icon_signature_normal.png", 20, 20, onGrid(penNib, kIdle)},
        {"icon_signature_press.png", 20, 20, onGrid(penNib, kEnabled)},
        {"menu/icon_openfile_normal.png", 16, 16, onGrid(openFolder, kEnabled)},
        {"menu/icon_save_normal.png", 16, 16, onGrid(floppy, kEnabled)},
        {"menu/icon_saveas_normal.png", 16, 16, onGrid(floppyAs, kEnabled)},
        {"menu/icon_print_normal.png", 16, 16, onGrid(printer, kEnabled)},
        {"menu/icon_about_normal.png", 16, 16, onGrid(info, kEnabled)},
        {"menu/icon_feedback_normal.png", 16, 16, onGrid(speechBubble, kEnabled)},
        {"menu/icon_openfile_press.png", 24, 24, onGrid(openFolder, kEnabled)},
        {"menu/icon_openfile_disable.png", 24, 24, onGrid(openFolder, kDisabled)},
        {"menu/icon_save_press.png", 24, 24, onGrid(floppy, kEnabled)},
        {"menu/icon_save_disable.png", 24, 24, onGrid(floppy, kDisabled)},
        {"menu/icon_seal_press.png", 24, 24, onGrid(stamp, kEnabled)},
        {"menu/icon_seal_disable.png", 24, 24, onGrid(stamp, kDisabled)},
        {"menu/icon_sealset_press.png", 24, 24, onGrid(gear, kEnabled)},
        {"menu/icon_sealset_disable.png", 24, 24, onGrid(gear, kDisabled)},
        {"menu/page_up_press.png", 24, 24, onGrid(arrowUp, kEnabled)},
        {"menu/page_up_disable.png", 24, 24, onGrid(arrowUp, kDisabled)},
        {"menu/page_down_press.png", 24, 24, onGrid(arrowDown, kEnabled)},
        {"menu/page_down_disable.png", 24, 24, onGrid(arrowDown, kDisabled)},
        {"menu/zoom_in_press.png", 24, 24, onGrid(zoomIn, kEnabled)},
        {"menu/zoom_in_disable.png", 24, 24, onGrid(zoomIn, kDisabled)},
        {"menu/zoom_out_press.png", 24, 24, onGrid(magnifier, kEnabled)},
        {"menu/zoom_out_disable.png", 24, 24, onGrid(magnifier, kDisabled)},
    };
    return table;
}

bool writeIcon(const QDir& root, const Icon& icon)
{
    QImage image(icon.width, icon.height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without this fill the parts a glyph leaves bare would
    // show them.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved, so that no drawing is still
        // in progress on it.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        icon.draw(painter, QSizeF(icon.width, icon.height));
    }
    const QString path = root.filePath(QStringLiteral("source/icons/") + QLatin1String(icon.path));
    // mkpath also succeeds when the folder exists, and it creates the output folder and subfolders
    // such as "menu" on the way. If it fails, nothing is saved and the result is false.
    return QDir().mkpath(QFileInfo(path).path()) && image.save(path, "PNG");
}

QStringList iconFiles()
{
    QStringList files;
    // Must build the same relative paths as writeIcon; a difference would list files that were
    // never written. Entries in a resource file are resolved from its own folder, which is the
    // output root.
    for (const Icon& icon : icons())
        files << QStringLiteral("source/icons/") + QLatin1String(icon.path);
    return files;
}

}  // namespace

// Returns 0 on success, 1 when a file cannot be written and 2 on wrong usage, so a build step can
// stop on failure. No application object is created, which suffices for painting shapes into a
// QImage but not for drawing text.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (const Icon& icon : icons()) {
        // The first failure ends the run; pictures already written stay in the folder.
        if (!writeIcon(root, icon)) {
            std::fprintf(stderr, "cannot write icon %s\n", icon.path);
            return 1;
        }
    }
    // Comes last, so the list is written only once every picture in it has been saved.
    if (!writeResourceFile(root, QStringLiteral("icons.qrc"), QStringLiteral("/icons"), iconFiles())) {
        std::fprintf(stderr, "cannot write icons.qrc\n");
        return 1;
    }
    return 0;
}

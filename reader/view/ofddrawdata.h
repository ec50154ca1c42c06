#ifndef OFDDRAWDATA_H
#define OFDDRAWDATA_H

#include "ofdtextoutline.h"

#include <QColor>
#include <QImage>
#include <QPen>
#include <QPointF>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>

// One drawing record of an OFD page, in page pixels at 96 dpi: made on the loading thread, drawn by
// the page item that takes it over.
struct OfdDrawData
{
    enum Kind { Text = 0, Path = 1, Image = 2 };

    explicit OfdDrawData(int kind);
    ~OfdDrawData();

    // A record with the same drawing, for another page; it shares what Qt shares implicitly.
    OfdDrawData* copy() const;

    // The outline to fill and stroke, in item coordinates: `path` when the record has one, else the
    // glyphs put together.
    QPainterPath outline() const;

    int kind; // the itemType of the item that draws the record
    QColor fillColor = Qt::black;
    QColor strokeColor = Qt::black;
    bool fill = false;
    bool stroke = false;
    QPen pen;
    QPainterPath* path = nullptr; // owned; the figure of a path, null for images and converted texts
    OfdTextOutline glyphs; // the glyph outlines of a converted text
    QPointF pos; // the object's Boundary origin on the page
    QRectF bounds; // (0, 0, Boundary width, Boundary height)
    QImage image; // the picture at its own size, drawn scaled over the box
    double opacity = 0.0;
    // The object's matrix, mapping a text's outline, or the unit square an image then fills, into
    // item coordinates; identity for the rest, and for images drawn over their whole box.
    QTransform transform;
    bool clipped = false;
    QPainterPath clip; // item coordinates; with `clipped`, nothing is drawn outside it

    Q_DISABLE_COPY(OfdDrawData)
};

#endif

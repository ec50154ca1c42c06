#ifndef OFDDRAWDATA_H
#define OFDDRAWDATA_H

#include <QColor>
#include <QImage>
#include <QPen>
#include <QPointF>
#include <QRectF>

class QPainterPath;

// One drawing record of an OFD page, in page pixels at 96 dpi: made on the loading thread, drawn by
// the page item that takes it over.
struct OfdDrawData
{
    enum Kind { Text = 0, Path = 1, Image = 2 };

    explicit OfdDrawData(int kind);
    ~OfdDrawData();

    int kind; // the itemType of the item that draws the record
    QColor fillColor = Qt::black;
    QColor strokeColor = Qt::black;
    bool fill = false;
    bool stroke = false;
    QPen pen;
    QPainterPath* path = nullptr; // owned; glyph outlines or the figure, null for images
    QPointF pos; // the object's Boundary origin on the page
    QRectF bounds; // (0, 0, Boundary width, Boundary height)
    QImage image; // already scaled into the box
    double opacity = 0.0;

    Q_DISABLE_COPY(OfdDrawData)
};

#endif

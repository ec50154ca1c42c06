#ifndef RDOFDRECORDPAINTER_H
#define RDOFDRECORDPAINTER_H

class QPainter;
class QPainterPath;
struct OfdDrawData;

// Paints one drawing record in the coordinates of its box (the record's `pos` at the origin): the
// page items draw their records with it, and so does whatever paints a page without items.
class RdOfdRecordPainter
{
public:
    RdOfdRecordPainter() = delete;

    // By the record's kind.
    static void paint(QPainter* painter, const OfdDrawData& data);
    static void paintText(QPainter* painter, const OfdDrawData& data);
    // With neither fill nor stroke the figure is drawn as a thin black line.
    static void paintPath(QPainter* painter, const OfdDrawData& data);
    // The picture stretched over its box, or over the unit square its matrix maps.
    static void paintImage(QPainter* painter, const OfdDrawData& data);

private:
    // Clips the painter to the record's clip and then applies the record's matrix.
    static void prepare(QPainter* painter, const OfdDrawData& data);
    // Fills and strokes the outline as the record's flags ask.
    static void paintOutline(QPainter* painter, const OfdDrawData& data, const QPainterPath& outline);
};

#endif

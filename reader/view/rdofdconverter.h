#ifndef RDOFDCONVERTER_H
#define RDOFDCONVERTER_H

#include "rdglyphcache.h"

#include <QColor>
#include <QList>
#include <QPointF>

class CT_Color;
class CT_GraphicUnit;
class CT_Image;
class CT_Path;
class CT_Text;
class ID_Table;
class QPainterPath;
class QString;
class QTransform;
class ST_Array;
struct OfdDrawData;
struct ST_Box;
struct ST_ID;

// Turns the text, path and image objects of an OFD page into drawing records in pixels at 96 dpi.
// A loading thread converts page after page of one document with one converter: it keeps the
// document's ID table and its glyph outlines, so each glyph is made once and its records share it.
// One thread at a time.
class RdOfdConverter
{
public:
    // The kind of a pending command of abbreviated path data.
    enum PathType { PathNone = 0, PathMove = 1, PathLine = 2, PathCurve = 3, PathClose = 5 };

    // References are looked up in ids; with none, no reference resolves.
    explicit RdOfdConverter(const ID_Table* ids);

    // Each appends one record, also for an object with nothing to draw; a null object adds none.
    // The records belong to the list's owner.
    void drawCtText(const CT_Text* text, QList<OfdDrawData*>& list) const;
    void drawCtPath(const CT_Path* path, QList<OfdDrawData*>& list) const;
    void drawCtImage(const CT_Image* image, QList<OfdDrawData*>& list) const;

    // Black when there is no colour or too few components for its colour space.
    QColor ctColorToQColor(const CT_Color* color) const;
    static void drawPath(QPainterPath* path, PathType type, const QList<QPointF>& points);

private:
    template <class T>
    const T* resolve(const ST_ID& ref) const;
    QString fontNameOf(const CT_Text& text) const;
    static OfdDrawData* newRecord(int kind, QList<OfdDrawData*>& list);
    static void setGeometry(OfdDrawData* data, const ST_Box& boundary);
    static void setClip(OfdDrawData* data, const CT_GraphicUnit& unit);
    // Builds the outline in whole pixels of the Boundary space; `toBoundary` maps the data's
    // millimetres there first.
    static void walkPath(const QString& data, QPainterPath* path, const QTransform& toBoundary);
    // The six entries of a full matrix; false for any other array.
    static bool matrixOf(const ST_Array& ctm, QTransform& matrix);

    const ID_Table* m_ids;
    mutable RdGlyphCache m_glyphs; // filled while converting; only a cache, so the conversions stay const
};

#endif

/*
 * Appends one record for each text, path or image object, with millimetres turned into pixels.
 * Each draw method creates its record first, fills in colours, box, clip and matrix, and returns
 * early where the object has no more to give. Ids of fonts, colour spaces and pictures go through
 * resolve, which yields null for what it can't find; the callers then use a default or leave that
 * part out. Path objects and clip areas share walkPath, which replays a command string token by
 * token. Paths get their matrix worked into the points, while texts and images pass theirs on in
 * the record.
 */
#include "rdofdconverter.h"

#include "CT_Color.h"
#include "CT_ColorSpace.h"
#include "CT_Font.h"
#include "CT_Image.h"
#include "CT_MultiMedia.h"
#include "CT_Path.h"
#include "CT_Text.h"
#include "ID_Table.h"
#include "TextCode.h"
#include "UnitTool.h"
#include "ofddrawdata.h"
#include "rdlog.h"
#include "rdofdpicture.h"
#include "rdofdtextlayout.h"

#include <QBrush>
#include <QImage>
#include <QImageReader>
#include <QPainterPath>
#include <QPen>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <QVector>

#include <cmath>
#include <limits>

namespace {
// Line widths are in millimetres; one at or below the minimum, such as 0, is drawn with the
// default.
const double kMinLineWidth = 1e-7;
const double kDefaultLineWidth = 0.12;
const double kPixelsPerMM = 96 / 25.4;
const double kSmallestScale = 1e-9;

// The offset goes from millimetres to pixels, while the linear part takes the caller's factor. For
// a text with 2 0 0 2 10 0 the scale is 2 and the factor 1/2, so the linear part returns to 1 and
// the offset becomes about 37.8 pixels.
QTransform pixelMatrix(const QTransform& mm, double linearScale)
{
    return QTransform(mm.m11() * linearScale, mm.m12() * linearScale, mm.m21() * linearScale,
                      mm.m22() * linearScale, mm.dx() * kPixelsPerMM, mm.dy() * kPixelsPerMM);
}

// The size a matrix gives to unit lengths, as a mean over both directions.
double scaleOf(const QTransform& matrix)
{
    // The root of the determinant: 4 0 0 1 gives 2, and a mirroring matrix still gives a positive
    // size.
    return std::sqrt(std::fabs(matrix.m11() * matrix.m22() - matrix.m12() * matrix.m21()));
}

// The state of one pass over path data: the command waiting to be drawn, the points gathered for
// it, and which half of a coordinate pair comes next. Both flags are false until the first move.
struct PathWalk
{
    RdOfdConverter::PathType type = RdOfdConverter::PathNone;
    QList<QPointF> points;
    bool expectX = false;
    bool expectY = false;
    double x = 0; // millimetres, until its y comes
    QTransform toBoundary;
};

RdOfdConverter::PathType commandOf(const QStringRef& token)
{
    if (token == QLatin1String("M"))
        return RdOfdConverter::PathMove;
    if (token == QLatin1String("L"))
        return RdOfdConverter::PathLine;
    if (token == QLatin1String("B") || token == QLatin1String("Q"))
        return RdOfdConverter::PathCurve;
    if (token == QLatin1String("C"))
        return RdOfdConverter::PathClose;
    return RdOfdConverter::PathNone;
}

// Coordinates alternate x and y from the first move on; before it they are ignored.
void addCoordinate(PathWalk& walk, const QStringRef& token)
{
    const double value = token.toDouble();
    if (walk.expectX) {
        walk.x = value;
        walk.expectX = false;
        walk.expectY = true;
    } else if (walk.expectY) {
        // The matrix works in millimetres, so it is applied before the point becomes pixels.
        const QPointF point = walk.toBoundary.map(QPointF(walk.x, value));
        walk.points.append(QPointF(UnitTool::mmToPixel(point.x()), UnitTool::mmToPixel(point.y())));
        walk.expectY = false;
        walk.expectX = true;
    }
}

QColor rgbOf(const QStringList& c)
{
    return QColor(c.at(0).toInt(), c.at(1).toInt(), c.at(2).toInt(), 255);
}

QColor cmykOf(const QStringList& c)
{
    QColor color;
    color.setCmyk(c.at(0).toInt(), c.at(1).toInt(), c.at(2).toInt(), c.at(3).toInt(), 255);
    return color;
}
}

RdOfdConverter::RdOfdConverter(const ID_Table* ids)
    : m_ids(ids)
{
}

template <class T>
const T* RdOfdConverter::resolve(const ST_ID& ref) const
{
    // The id can be wider than the table's int key; without the range test the cast could turn it
    // into another object's id.
    if (!m_ids || ref.isNull || ref.id < std::numeric_limits<int>::min() || ref.id > std::numeric_limits<int>::max())
        return nullptr;
    return m_ids->getItem<T>(int(ref.id));
}

void RdOfdConverter::drawCtText(const CT_Text* text, QList<OfdDrawData*>& list) const
{
    if (!text)
        return;
    OfdDrawData* data = newRecord(OfdDrawData::Text, list);
    // A component out of range, such as 300 for red, makes an invalid colour; the record then
    // keeps the fill colour it was created with.
    const QColor fill = ctColorToQColor(text->FillColor);
    if (fill.isValid())
        data->fillColor = fill;
    data->strokeColor = ctColorToQColor(text->StrokeColor);
    data->fill = text->Fill;
    data->stroke = text->Stroke;
    setGeometry(data, text->Boundary);
    data->opacity = text->Alpha / 255.0;
    data->pen = QPen(data->strokeColor);
    setClip(data, *text);
    if (!text->TextCodes)
        return;
    // Glyphs are made at the size the matrix gives them; the rest of the matrix applies when drawing.
    QTransform matrix;
    double scale = 1.0;
    // A matrix that flattens everything, such as 1 0 0 0 0 0, has scale 0, which would be divided
    // by below; such a text is laid out as if it had no matrix.
    if (matrixOf(text->CTM, matrix) && scaleOf(matrix) > kSmallestScale) {
        scale = scaleOf(matrix);
        data->transform = pixelMatrix(matrix, 1 / scale);
    }
    const RdOfdTextLayout layout(*text, fontNameOf(*text), scale);
    for (const TextCode* run : *text->TextCodes) {
        if (run)
            layout.addRun(*run, m_glyphs, &data->glyphs);
    }
    data->glyphs.squeeze();
}

void RdOfdConverter::drawCtPath(const CT_Path* path, QList<OfdDrawData*>& list) const
{
    if (!path)
        return;
    OfdDrawData* data = newRecord(OfdDrawData::Path, list);
    data->fill = path->Fill;
    data->stroke = path->Stroke;
    data->strokeColor = ctColorToQColor(path->StrokeColor);
    data->fillColor = ctColorToQColor(path->FillColor);
    // Created before the early return, so a path record has an outline even when it is empty.
    data->path = new QPainterPath;
    data->path->setFillRule(path->Rule == QLatin1String("Even-Odd") ? Qt::OddEvenFill : Qt::WindingFill);
    if (path->AbbreviatedData.isNull())
        return;
    QTransform matrix;
    const bool transformed = matrixOf(path->CTM, matrix);
    const double width = path->LineWidth > kMinLineWidth ? path->LineWidth : kDefaultLineWidth;
    setGeometry(data, path->Boundary);
    setClip(data, *path);
    // The matrix goes into the points and not into the record, so the pen has to be widened here:
    // 0.5 mm under 2 0 0 2 0 0 becomes 1 mm before the change to pixels.
    data->pen = QPen(QBrush(data->strokeColor, Qt::SolidPattern),
                     UnitTool::mmToPixel(transformed ? width * scaleOf(matrix) : width), Qt::SolidLine, Qt::SquareCap,
                     Qt::BevelJoin);
    walkPath(path->AbbreviatedData, data->path, matrix);
}

void RdOfdConverter::drawCtImage(const CT_Image* image, QList<OfdDrawData*>& list) const
{
    if (!image)
        return;
    OfdDrawData* data = newRecord(OfdDrawData::Image, list);
    setGeometry(data, image->Boundary);
    setClip(data, *image);
    // With a matrix the picture fills the unit square that the matrix maps into the box.
    QTransform matrix;
    // The linear part must turn unit lengths into pixels: 50 0 0 30 0 0 maps the unit square to 50
    // by 30 mm, about 189 by 113 pixels.
    if (matrixOf(image->CTM, matrix))
        data->transform = pixelMatrix(matrix, kPixelsPerMM);
    const CT_MultiMedia* media = resolve<CT_MultiMedia>(image->ResourceID);
    if (!media)
        return;
    // Kept at its own size: the item scales it into the box as it paints.
    data->image = RdOfdPicture::load(media->MediaFile);
}

QColor RdOfdConverter::ctColorToQColor(const CT_Color* color) const
{
    const QColor black(Qt::black);
    if (!color)
        return black;
    const QStringList& c = color->Value.values;
    // A colour whose space does not resolve is read as RGB.
    const CT_ColorSpace* space = resolve<CT_ColorSpace>(color->ColorSpace);
    const QString type = space ? space->Type.toUpper() : QStringLiteral("RGB");
    if (type == QLatin1String("RGB"))
        return c.size() >= 3 ? rgbOf(c) : black;
    if (type == QLatin1String("GRAY"))
        return c.size() >= 1 ? rgbOf({c.at(0), c.at(0), c.at(0)}) : black;
    if (type == QLatin1String("CMYK"))
        return c.size() >= 4 ? cmykOf(c) : black;
    qCDebug(lcReader) << "Can't search the accurate color";
    return black;
}

void RdOfdConverter::drawPath(QPainterPath* path, PathType type, const QList<QPointF>& points)
{
    switch (type) {
    case PathMove:
        if (!points.isEmpty())
            path->moveTo(points.first());
        break;
    case PathLine:
        if (!points.isEmpty())
            path->lineTo(points.first());
        break;
    case PathCurve:
        // Two points make a quadratic curve and three a cubic one; with any other number nothing
        // is added.
        if (points.size() == 2)
            path->quadTo(points.at(0), points.at(1));
        else if (points.size() == 3)
            path->cubicTo(points.at(0), points.at(1), points.at(2));
        break;
    case PathClose:
        path->closeSubpath();
        break;
    case PathNone:
        break;
    }
}

QString RdOfdConverter::fontNameOf(const CT_Text& text) const
{
    const CT_Font* font = resolve<CT_Font>(text.Font);
    return font ? font->FontName : QString();
}

OfdDrawData* RdOfdConverter::newRecord(int kind, QList<OfdDrawData*>& list)
{
    // The record joins the list first, so it is delivered whatever its object yields.
    auto* data = new OfdDrawData(kind);
    list.append(data);
    return data;
}

void RdOfdConverter::setGeometry(OfdDrawData* data, const ST_Box& boundary)
{
    data->pos = QPointF(UnitTool::mmToPixel(boundary.x), UnitTool::mmToPixel(boundary.y));
    data->bounds = QRectF(0, 0, UnitTool::mmToPixel(boundary.width), UnitTool::mmToPixel(boundary.height));
}

// Clips intersect; the areas of one clip join. A clip without path areas clips nothing.
void RdOfdConverter::setClip(OfdDrawData* data, const CT_GraphicUnit& unit)
{
    for (const CT_Clip& clip : unit.Clips) {
        QPainterPath joined;
        for (const CT_Clip::Area& area : clip.Areas) {
            QTransform matrix;
            // The result can be ignored: without a full matrix this one stays the identity, and
            // the area is only shifted to its box.
            matrixOf(area.CTM, matrix);
            QPainterPath outline;
            const ST_Box& box = area.Boundary;
            walkPath(area.AbbreviatedData, &outline, matrix * QTransform::fromTranslate(box.x, box.y));
            outline.closeSubpath();
            joined = joined.united(outline);
        }
        if (clip.Areas.isEmpty())
            continue;
        // The first clip is taken as it is, since there is nothing yet to intersect it with. The
        // flag then tells a clip that came out empty from no clip at all.
        data->clip = data->clipped ? data->clip.intersected(joined) : joined;
        data->clipped = true;
    }
}

bool RdOfdConverter::matrixOf(const ST_Array& ctm, QTransform& matrix)
{
    QVector<double> m;
    for (const QString& entry : ctm.values) {
        bool ok = false;
        const double value = entry.toDouble(&ok);
        // Empty entries are skipped, but a word or an infinite number rejects the whole array. The
        // matrix is written only on success, and callers rely on it staying the identity
        // otherwise.
        if (!entry.isEmpty() && (!ok || !std::isfinite(value)))
            return false;
        if (!entry.isEmpty())
            m.append(value);
    }
    if (m.size() != 6)
        return false;
    matrix = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
    return true;
}

void RdOfdConverter::walkPath(const QString& data, QPainterPath* path, const QTransform& toBoundary)
{
    PathWalk walk;
    walk.toBoundary = toBoundary;
    // Single spaces separate the tokens; two in a row give an empty token, which reads as 0.
    for (const QStringRef& token : data.splitRef(QLatin1Char(' '))) {
        const PathType command = commandOf(token);
        if (command == PathNone) {
            addCoordinate(walk, token);
            continue;
        }
        // A command is drawn when the next one arrives, once its points are complete. In M 0 0 L
        // 10 0 C, the L draws the move, the C draws the line, and the end of the string draws the
        // close.
        drawPath(path, walk.type, walk.points);
        walk.type = command;
        walk.points.clear();
        // A move starts a new pair, even when an x was left without its y.
        if (command == PathMove)
            walk.expectX = true;
    }
    // No command follows the last one, so it is drawn here; a close has no points and needs its
    // own test.
    if (!walk.points.isEmpty() || walk.type == PathClose)
        drawPath(path, walk.type, walk.points);
}

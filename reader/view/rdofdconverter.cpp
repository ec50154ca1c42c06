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
#include "rdofdtextlayout.h"

#include <QBrush>
#include <QImage>
#include <QImageReader>
#include <QPainterPath>
#include <QPen>
#include <QString>
#include <QStringList>
#include <QVector>

#include <limits>

namespace {
const double kMinLineWidth = 1e-7;
const double kDefaultLineWidth = 0.12;

struct PathWalk
{
    RdOfdConverter::PathType type = RdOfdConverter::PathNone;
    QList<QPointF> points;
    bool expectX = false;
    bool expectY = false;
    int x = 0;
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
    const int value = UnitTool::mmToPixel(token.toDouble());
    if (walk.expectX) {
        walk.x = value;
        walk.expectX = false;
        walk.expectY = true;
    } else if (walk.expectY) {
        walk.points.append(QPointF(walk.x, value));
        walk.expectY = false;
        walk.expectX = true;
    }
}

// Beyond these a picture is not decoded: its pixels alone could exhaust the memory.
const int kMaxImageSide = 8192;
const qint64 kMaxImagePixels = 64000000;

bool decodable(const QSize& size)
{
    return size.width() <= kMaxImageSide && size.height() <= kMaxImageSide
           && qint64(size.width()) * size.height() <= kMaxImagePixels;
}

// The picture of a media file, checked by its declared size before any pixel is allocated; null
// when it is missing, unreadable or too large.
QImage loadPicture(const QString& path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.isValid() && !decodable(size)) {
        qCWarning(lcReader) << "Image" << path << "not drawn: its size" << size << "is beyond" << kMaxImageSide
                   << "pixels a side or" << kMaxImagePixels << "pixels";
        return QImage();
    }
    return reader.read();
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
    if (!m_ids || ref.isNull || ref.id < std::numeric_limits<int>::min() || ref.id > std::numeric_limits<int>::max())
        return nullptr;
    return m_ids->getItem<T>(int(ref.id));
}

void RdOfdConverter::drawCtText(const CT_Text* text, QList<OfdDrawData*>& list) const
{
    if (!text)
        return;
    OfdDrawData* data = newRecord(OfdDrawData::Text, list);
    const QColor fill = ctColorToQColor(text->FillColor);
    if (fill.isValid())
        data->fillColor = fill;
    data->strokeColor = ctColorToQColor(text->StrokeColor);
    data->fill = text->Fill;
    data->stroke = text->Stroke;
    setGeometry(data, text->Boundary);
    data->opacity = text->Alpha / 255.0;
    data->pen = QPen(data->strokeColor);
    if (!text->TextCodes)
        return;
    const RdOfdTextLayout layout(*text, fontNameOf(*text));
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
    data->path = new QPainterPath;
    if (path->AbbreviatedData.isNull())
        return;
    const double width = path->LineWidth > kMinLineWidth ? path->LineWidth : kDefaultLineWidth;
    setGeometry(data, path->Boundary);
    data->pen = QPen(QBrush(data->strokeColor, Qt::SolidPattern), UnitTool::mmToPixel(width), Qt::SolidLine,
                     Qt::SquareCap, Qt::BevelJoin);
    walkPath(path->AbbreviatedData, data->path);
}

void RdOfdConverter::drawCtImage(const CT_Image* image, QList<OfdDrawData*>& list) const
{
    if (!image)
        return;
    OfdDrawData* data = newRecord(OfdDrawData::Image, list);
    setGeometry(data, image->Boundary);
    const CT_MultiMedia* media = resolve<CT_MultiMedia>(image->ResourceID);
    if (!media)
        return;
    // Kept at its own size: the item scales it into the box as it paints.
    data->image = loadPicture(media->MediaFile);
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

void RdOfdConverter::walkPath(const QString& data, QPainterPath* path)
{
    PathWalk walk;
    // Single spaces separate the tokens; two in a row give an empty token, which reads as 0.
    for (const QStringRef& token : data.splitRef(QLatin1Char(' '))) {
        const PathType command = commandOf(token);
        if (command == PathNone) {
            addCoordinate(walk, token);
            continue;
        }
        drawPath(path, walk.type, walk.points);
        walk.type = command;
        walk.points.clear();
        if (command == PathMove)
            walk.expectX = true;
    }
    if (!walk.points.isEmpty() || walk.type == PathClose)
        drawPath(path, walk.type, walk.points);
}

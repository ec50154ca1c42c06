/*
 * Draws vector path data in a label-based widget by two separate routes. Path text goes onto an
 * off-screen canvas, either as sampled B-spline segments (GetALLPos) or as a painter path
 * converted from millimetres to pixels (GetCurrPos), and paintEvent copies that canvas to the
 * widget. CT_Path objects from AddLines and AddPaths stay in a list instead, and the event filter
 * paints them straight onto the widget before paintEvent runs. Canvas drawing does nothing until
 * resizeImage has made a canvas, and each resize starts an empty one, so the size has to be set
 * before path data is fed in.
 */
#include "docpathblock.h"

#include "CT_Color.h"
#include "CT_Path.h"
#include "UnitTool.h"
#include "docblock.h"

#include <QDebug>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {
// A pen width or miter limit not above this counts as unset.
const double kMinimumWidth = 1e-7;
// Parameter distance between curve samples, so a segment spanning one unit of t gets about 100
// points.
const double kStep = 0.01;
const double kCoordinateScale = 3;
const double kPathLineWidth = 0.18; // mm
const char kPathColour[] = "158 82 10";
const int kOpaque = 255;
const double kTableWidth = 40;  // mm
const double kTableHeight = 20; // mm
// Used as the left edge as well as the top one.
const double kGridTop = 10;     // mm

// A coordinate of path data; what is not a finite number reads as 0.
double coordinate(const QString& token)
{
    const double value = token.toDouble();
    return std::isfinite(value) ? value : 0;
}

// Reads two tokens from `at` on without a range check, so callers must make sure that at + 1 is
// still inside the list.
QPointF scaledPoint(const QList<QString>& tokens, int at)
{
    return QPointF(coordinate(tokens.at(at)) * kCoordinateScale, coordinate(tokens.at(at + 1)) * kCoordinateScale);
}

QPointF pixelPoint(const QStringList& tokens, int at)
{
    return QPointF(UnitTool::mmToPixel(coordinate(tokens.at(at))), UnitTool::mmToPixel(coordinate(tokens.at(at + 1))));
}

// Six significant digits without blanks, so the result stays one token when path data is split at
// spaces: 123.4567 becomes "123.457".
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// A new object per call, so the fill and the stroke of a path do not share one.
CT_Color* pathColour()
{
    return new CT_Color(QString::fromLatin1(kPathColour), 0, 0, nullptr, kOpaque);
}
}

DocPathBlock::DocPathBlock(QWidget* parent)
    : QLabel(parent)
{
    setScaledContents(true);
    setMinimumSize(1, 1);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAlignment(Qt::AlignHCenter);
    setAttribute(Qt::WA_TranslucentBackground);
    // The widget filters its own events; this is what gets printPath called on each paint.
    installEventFilter(this);
    initia();
}

DocPathBlock::~DocPathBlock()
{
    UnEventFilter();
    qDeleteAll(ctPaths);
    delete canvas;
}

void DocPathBlock::initia()
{
    tableWidth = 0;
    tableHeight = 0;
    lineWidth = 0;
    miterLimit = 0;
}

void DocPathBlock::setBlock(DocBlock* _block)
{
    block = _block;
}

DocBlock* DocPathBlock::getBlock() const
{
    return block;
}

void DocPathBlock::setLineColor(QColor color)
{
    lineColor = color;
}

void DocPathBlock::setFillColor(QColor color)
{
    fillColor = color;
}

void DocPathBlock::setLineWidth(double width)
{
    lineWidth = width;
}

double DocPathBlock::getLineWidth() const
{
    return lineWidth;
}

void DocPathBlock::setMiterLimit(double limit)
{
    miterLimit = limit;
}

void DocPathBlock::setStroke(bool flag)
{
    stroke = flag;
}

void DocPathBlock::SetLinePoint(QPointF point)
{
    linePoint = point;
}

QPointF DocPathBlock::GetLinePoint() const
{
    return linePoint;
}

// The canvas is made from size() after the resize, so it matches the widget even if a size limit
// changed the request: 100 by 50 normally gives 105 by 55. Whatever was drawn before is dropped
// and has to be drawn again.
void DocPathBlock::resizeImage(int w, int h)
{
    resize(w + 5, h + 5);
    QImage* next = new QImage(size(), QImage::Format_ARGB32_Premultiplied);
    next->fill(Qt::transparent);
    delete canvas;
    canvas = next;
}

// Null before the first resizeImage; the next resizeImage deletes the image, so the pointer must
// not be kept across it.
const QImage* DocPathBlock::getCanvas() const
{
    return canvas;
}

// Once the filter is gone, paint events no longer reach printPath and the CT_Path list is not
// drawn; the canvas still is, through paintEvent.
void DocPathBlock::UnEventFilter()
{
    removeEventFilter(this);
}

// Linear B-spline weight: rises from 0 to 1 over one unit of t, then falls back over the next.
// Point i has influence only for t between i and i + 2.
double DocPathBlock::N1(int i, double t)
{
    const double u = t - i;
    if (u >= 0 && u < 1)
        return u;
    if (u >= 1 && u < 2)
        return 2 - u;
    return 0;
}

// Quadratic weight over three units of t. The pieces meet at 0.5 for u = 1 and u = 2, with the
// peak of 0.75 at u = 1.5.
double DocPathBlock::N2(int i, double t)
{
    const double u = t - i;
    if (u >= 0 && u < 1)
        return u * u / 2;
    if (u >= 1 && u < 2)
        return 3 * u - u * u - 1.5;
    if (u >= 2 && u < 3)
        return (3 - u) * (3 - u) / 2;
    return 0;
}

// Cubic weight over four units of t. The pieces meet at 1/6, 4/6 and 1/6 for u = 1, 2 and 3;
// changing one piece alone would put a jump in the curve.
double DocPathBlock::N3(int i, double t)
{
    const double u = t - i;
    if (u >= 0 && u < 1)
        return u * u * u / 6;
    if (u >= 1 && u < 2) {
        const double v = u - 1;
        return (-3 * v * v * v + 3 * v * v + 3 * v + 1) / 6;
    }
    if (u >= 2 && u < 3) {
        const double w = u - 2;
        return (3 * w * w * w - 6 * w * w + 4) / 6;
    }
    if (u >= 3 && u < 4)
        return (4 - u) * (4 - u) * (4 - u) / 6;
    return 0;
}

// Types other than 1 and 3 fall back to the quadratic weight.
double DocPathBlock::N(int type, int i, double t)
{
    if (type == 1)
        return N1(i, t);
    if (type == 3)
        return N3(i, t);
    return N2(i, t);
}

// The fraction is cut off, so 2.9 gives 2. A width between the threshold and 1 gives 0, which Qt
// draws as a one-pixel cosmetic line.
int DocPathBlock::penWidth() const
{
    if (lineWidth > kMinimumWidth)
        return int(lineWidth);
    if (miterLimit > kMinimumWidth)
        return int(miterLimit);
    return 1;
}

void DocPathBlock::DrawPathCubic(int type)
{
    const int n = controlPoints.size();
    // Earlier segments stay in curvePoints; drawing from this index on keeps the polyline from
    // joining the new segment to the previous one.
    const int first = curvePoints.size();
    for (double t = type; t < n; t += kStep) {
        QPointF point(0, 0);
        for (int i = 0; i < n; ++i)
            point += N(type, i, t) * controlPoints.at(i);
        curvePoints.append(point);
    }
    if (!canvas)
        return;
    QPainter painter(canvas);
    painter.setPen(QPen(lineColor, penWidth()));
    painter.drawPoints(controlPoints.constData(), n);
    painter.drawPolyline(controlPoints.constData(), n);
    painter.drawPolyline(curvePoints.constData() + first, curvePoints.size() - first);
}

void DocPathBlock::PaintPathCubic()
{
    if (!canvas)
        return;
    QPainter painter(canvas);
    painter.setPen(QPen(Qt::blue));
    // The corners are inclusive, so the ellipse's box is 50 by 65 pixels, whatever path is loaded.
    painter.drawEllipse(QRect(QPoint(30, 15), QPoint(79, 79)));
    painter.drawLine(QPoint(0, 100), QPoint(111, 100));
}

// Makes the end of one segment the start of the next, and drops older points that would otherwise
// weigh on the new curve. Without a point so far, the segment starts at the origin.
void DocPathBlock::restartFromLastPoint()
{
    const QPointF start = controlPoints.isEmpty() ? QPointF(0, 0) : controlPoints.last();
    controlPoints = {start};
}

// Coordinates are multiplied by 3 here, not converted from millimetres. "M 1 2 L 3 4" stores (3,
// 6), then restarts from it, adds (9, 12) and samples the line between them. Neither point list is
// cleared first, so data without a leading M continues from the last point of the previous call.
void DocPathBlock::GetALLPos(QString data)
{
    const QList<QString> parts = data.split(QLatin1Char(' '));
    const int count = parts.size();
    int i = 0;
    while (i < count - 1) {
        const int passStart = i;
        if (i + 2 < count && parts.at(i) == QLatin1String("M")) {
            controlPoints.append(scaledPoint(parts, i + 1));
            i += 3;
        }
        if (i < count && parts.at(i) == QLatin1String("C"))
            i += 1;
        if (i + 2 < count && parts.at(i) == QLatin1String("L")) {
            restartFromLastPoint();
            controlPoints.append(scaledPoint(parts, i + 1));
            DrawPathCubic(1);
            i += 3;
        }
        if (i + 6 < count && parts.at(i) == QLatin1String("B")) {
            restartFromLastPoint();
            for (int at = i + 1; at < i + 7; at += 2)
                controlPoints.append(scaledPoint(parts, at));
            DrawPathCubic(3);
            i += 7;
        }
        if (i < count && parts.at(i).isEmpty())
            i += 1;
        // A token none of the checks takes (another command, a stray number) is stepped over.
        if (i == passStart)
            i += 1;
    }
}

void DocPathBlock::GetCurrPos(QString data)
{
    // drawText reads the member, so it must be set before the call.
    tokens = data.split(QLatin1Char(' '));
    drawText();
    const QStringList parts = data.split(QLatin1Char(' '));
    for (int i = 0; i < parts.size(); i += 3) {
        if ((parts.at(i) == QLatin1String("M") || parts.at(i) == QLatin1String("L")) && i + 2 < parts.size())
            controlPoints.append(pixelPoint(parts, i + 1));
        else if (parts.at(i) == QLatin1String("B"))
            controlPoints.clear();
    }
}

// Collects the points of a command and hands them to drawPath only when the next command or the
// end of the data arrives. In "M 10 10 L 50 10 C", the L triggers the move and the C triggers the
// line. Numbers before the first command or after a C are ignored.
void DocPathBlock::drawText()
{
    if (!canvas)
        return;
    QPainter painter(canvas);
    // The path is only outlined, with no brush set, so without stroke the fill colour becomes the
    // colour of the outline.
    painter.setPen(QPen(stroke ? lineColor : fillColor, penWidth()));
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    QList<QPointF> points;
    DrawType current = Close;
    bool started = false;
    bool expectX = false;
    bool expectY = false;
    double x = 0;
    const QList<QPair<QString, DrawType>> commands = {
        {QStringLiteral("M"), Move}, {QStringLiteral("L"), Line}, {QStringLiteral("B"), Curve}, {QStringLiteral("C"), Close}};
    for (const QString& token : qAsConst(tokens)) {
        auto command = std::find_if(commands.begin(), commands.end(),
                                    [&token](const QPair<QString, DrawType>& entry) { return entry.first == token; });
        if (command != commands.end()) {
            if (started)
                drawPath(&path, current, points);
            points.clear();
            current = command->second;
            started = true;
            expectX = current != Close;
            expectY = false;
        } else if (expectX) {
            x = UnitTool::mmToPixel(coordinate(token));
            expectX = false;
            expectY = true;
        } else if (expectY) {
            points.append(QPointF(x, UnitTool::mmToPixel(coordinate(token))));
            expectY = false;
            expectX = true;
        }
    }
    // The last command has no successor to trigger it, so its points are added here.
    if (!points.isEmpty())
        drawPath(&path, current, points);
    update();
    painter.drawPath(path);
}

// Move and Line use just the first point, so further pairs after one L are dropped. A curve is
// quadratic with two points and cubic with three; with another number it adds nothing.
void DocPathBlock::drawPath(QPainterPath* path, DrawType type, QList<QPointF> points)
{
    if (points.isEmpty())
        return;
    if (type == Move)
        path->moveTo(points.first());
    else if (type == Line)
        path->lineTo(points.first());
    else if (type == Curve && points.size() == 2)
        path->quadTo(points.at(0), points.at(1));
    else if (type == Curve && points.size() == 3)
        path->cubicTo(points.at(0), points.at(1), points.at(2));
}

const QVector<QPointF>& DocPathBlock::getControlPoints() const
{
    return controlPoints;
}

const QVector<QPointF>& DocPathBlock::getCurvePoints() const
{
    return curvePoints;
}

void DocPathBlock::appendPath(const QString& data, bool fill)
{
    CT_Path* path = new CT_Path(data, true, fill, QStringLiteral("NonZero"));
    path->LineWidth = kPathLineWidth;
    path->setFillColor(pathColour());
    path->setStrokeColor(pathColour());
    ctPaths.append(path);
}

void DocPathBlock::AddLines(QPointF start, QPointF end)
{
    const QString data = QStringLiteral("M %1 %2 L %3 %4 C")
                             .arg(number(start.x()), number(start.y()), number(end.x()), number(end.y()));
    appendPath(data, false);
}

void DocPathBlock::AddPaths()
{
    tableWidth = kTableWidth;
    tableHeight = kTableHeight;
    // With the values filled in, the first line reads "M 10 10 L 50 10 C"; %2 stands twice because
    // both ends share one y.
    const QString line = QStringLiteral("M %1 %2 L %3 %2 C");
    appendPath(line.arg(number(kGridTop), number(kGridTop), number(kGridTop + kTableWidth)), true);
    for (double x = kGridTop; x <= kGridTop + kTableWidth; x += kTableWidth)
        appendPath(line.arg(number(x), number(kGridTop), number(x)), true);
}

// The list itself, not a copy: what is appended gets deleted with the widget, and whoever takes an
// entry out has to delete it.
QVector<CT_Path*>& DocPathBlock::getCTPaths()
{
    return ctPaths;
}

void DocPathBlock::SetPathTableW(double width)
{
    tableWidth = width;
}

double DocPathBlock::GetPathTableW() const
{
    return tableWidth;
}

void DocPathBlock::SetPathTableH(double height)
{
    tableHeight = height;
}

// The height is stored in millimetres but returned in pixels, so passing the answer back to
// SetPathTableH would convert it twice. GetPathTableW returns its stored value unconverted.
double DocPathBlock::GetPathTableH() const
{
    return UnitTool::mmToPixel(tableHeight);
}

// Draws one straight line per path, between its first two points, which fits the "M x y L x y C"
// form that appendPath's callers write: the step of three lands on M, L and C. The pen takes the
// path's fill colour, not its stroke colour or LineWidth.
void DocPathBlock::printPath()
{
    QPainter painter(this);
    for (const CT_Path* path : qAsConst(ctPaths)) {
        const QStringList parts = path->AbbreviatedData.split(QLatin1Char(' '));
        QVector<QPointF> points;
        for (int i = 0; i < parts.size(); i += 3) {
            if ((parts.at(i) == QLatin1String("M") || parts.at(i) == QLatin1String("L")) && i + 2 < parts.size())
                points.append(pixelPoint(parts, i + 1));
            if (parts.at(i) == QLatin1String("C"))
                break;
        }
        // A path without a fill colour gets an empty list here and is skipped below, as is one
        // with fewer than three colour values.
        const QStringList rgb = path->FillColor ? path->FillColor->Value.values : QStringList();
        if (points.size() < 2 || rgb.size() < 3)
            continue;
        painter.setPen(QPen(QColor(rgb.at(0).toInt(), rgb.at(1).toInt(), rgb.at(2).toInt(), kOpaque)));
        painter.drawLine(points.at(0).toPoint(), points.at(1).toPoint());
    }
}

// Runs before paintEvent, so the canvas is laid over these lines. The event is passed on, since
// swallowing it would keep paintEvent from running.
bool DocPathBlock::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::Paint)
        printPath();
    return QLabel::eventFilter(watched, event);
}

void DocPathBlock::focusInEvent(QFocusEvent* event)
{
    emit signals_currrentPathBlock(this);
    if (block)
        block->setShowBoundaryBox(true);
    // Affects later canvas drawing only, through penWidth; it stays at 1 after the focus is lost.
    setLineWidth(1.0);
    QLabel::focusInEvent(event);
}

void DocPathBlock::focusOutEvent(QFocusEvent* event)
{
    if (block)
        block->setShowBoundaryBox(false);
    QLabel::focusOutEvent(event);
}

void DocPathBlock::paintEvent(QPaintEvent* event)
{
    if (canvas) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(0, 0, *canvas);
    }
    // Calls the QFrame version, so QLabel's own content is not painted over the canvas.
    QFrame::paintEvent(event);
}

void DocPathBlock::handleResults()
{
    qDebug() << "Handle Thread : " << QThread::currentThreadId();
    GetALLPos(pathData);
}

void DocPathBlock::handleResultsQ(QImage image)
{
    setPixmap(QPixmap::fromImage(image));
    update();
}

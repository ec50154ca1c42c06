/*
 * Converts lengths between units and builds rectangles from two corner points. The functions are
 * static and share only the constants below; pixel results pass through toInt, which bounds them
 * to int.
 */
#include "UnitTool.h"

#include <climits>
#include <cmath>

namespace {
const double kInchPerMM = 0.0393700787;
const double kPixelPerInch = 96;
const double kMMPerInch = 25.4;
const double kMMPerPoint = 0.35146;
const double kTolerance = 0.05;
}

UnitTool::UnitTool() = default;

int UnitTool::mmToPixel(double mm)
{
    // Adding 0.5 before the cut rounds lengths from zero up to the nearest pixel: 25.4 mm gives
    // about 96.5, so 96.
    return toInt(mm * kInchPerMM * kPixelPerInch + 0.5);
}

int UnitTool::toInt(double value)
{
    // Lengths come from files: keep NaN and huge values from overflowing the conversion.
    if (std::isnan(value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

double UnitTool::pixelToMM(double px)
{
    return px / kPixelPerInch * kMMPerInch;
}

double UnitTool::pointSizeToMM(double pt)
{
    return pt * kMMPerPoint;
}

bool UnitTool::equal(double a, double b)
{
    const double d = a - b;
    // 10.00 and 10.04 count as equal, 10.00 and 10.06 do not; NaN equals nothing.
    return d > -kTolerance && d < kTolerance;
}

QRectF UnitTool::getBox(QPointF &a, QPointF &b)
{
    // The corners may come in any order; width and height never turn negative.
    const double left = b.x() > a.x() ? a.x() : b.x();
    const double width = b.x() > a.x() ? b.x() - a.x() : a.x() - b.x();
    const double top = b.y() > a.y() ? a.y() : b.y();
    const double height = b.y() > a.y() ? b.y() - a.y() : a.y() - b.y();
    return QRectF(left, top, width, height);
}

QRect UnitTool::getBox(QPoint a, QPoint b)
{
    // QRect's second corner is inclusive, hence the -1: (2,3) and (10,8) give width 8 and height
    // 5.
    return QRect(QPoint(qMin(a.x(), b.x()), qMin(a.y(), b.y())),
                 QPoint(qMax(a.x(), b.x()) - 1, qMax(a.y(), b.y()) - 1));
}

#ifndef UNITTOOL_H
#define UNITTOOL_H

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

// Conversions between the millimetres of OFD files, screen pixels at 96 dpi and font points.
class UnitTool
{
public:
    UnitTool();

    static int mmToPixel(double mm);
    static double pixelToMM(double px);
    static double pointSizeToMM(double pt);
    static bool equal(double a, double b);
    // The integer part of a length read from a file; 0 for NaN, huge values held to int's range.
    static int toInt(double value);
    static QRectF getBox(QPointF &a, QPointF &b);
    static QRect getBox(QPoint a, QPoint b);
};

#endif

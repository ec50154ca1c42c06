/*
 * Sets up the part that page objects share. The public constructor and the protected one for
 * derived classes both delegate to the private one, which filters cap and join and fills Boundary
 * and DrawParam only when there is something to store. Colours passed in or set later belong to
 * the unit and die with it, so one colour object must not be given to two units or to both roles.
 */
#include "CT_GraphicUnit.h"

#include "CT_Color.h"
#include "Ownership.h"

#include <QStringList>

namespace {
// The match is exact, case included: "Round" comes back unchanged, "round" gives a null string, so
// an unknown value is dropped without an error.
QString oneOf(const QString &value, const QStringList &allowed)
{
    return allowed.contains(value, Qt::CaseSensitive) ? value : QString();
}
}

CT_GraphicUnit::CT_GraphicUnit(double x, double y, double width, double height, const QString &name,
                               bool visible, int drawParam, ID_Table *table, double lineWidth,
                               const QString &cap, const QString &join, double miterLimit, double dashOffset,
                               const QString &dashPattern, int alpha, CT_Color *fillColor,
                               CT_Color *strokeColor)
    : CT_GraphicUnit(ClassKind, x, y, width, height, name, visible, drawParam, table, lineWidth, cap, join,
                     miterLimit, dashOffset, dashPattern, alpha, fillColor, strokeColor)
{
}

// The four zeros leave Boundary unset and the null table leaves DrawParam unset, so a derived
// object starts with neither and its creator fills them in.
CT_GraphicUnit::CT_GraphicUnit(Kind kind)
    : CT_GraphicUnit(kind, 0, 0, 0, 0, QString(""), true, 0, nullptr, 0, QStringLiteral("Butt"),
                     QStringLiteral("Miter"), 0, 0, QString(""), 255, nullptr, nullptr)
{
}

CT_GraphicUnit::CT_GraphicUnit(Kind kind, double x, double y, double width, double height,
                               const QString &name, bool visible, int drawParam, ID_Table *table,
                               double lineWidth, const QString &cap, const QString &join, double miterLimit,
                               double dashOffset, const QString &dashPattern, int alpha, CT_Color *fillColor,
                               CT_Color *strokeColor)
    : CT_Base(kind),
      Name(name),
      Visible(visible),
      LineWidth(lineWidth),
      Cap(oneOf(cap, {QStringLiteral("Butt"), QStringLiteral("Round"), QStringLiteral("Square")})),
      Join(oneOf(join, {QStringLiteral("Miter"), QStringLiteral("Round"), QStringLiteral("Bevel")})),
      MiterLimit(miterLimit),
      DashOffset(dashOffset),
      DashPattern(QStringLiteral("DashPattern"), dashPattern),
      Alpha(alpha),
      FillColor(fillColor),
      StrokeColor(strokeColor)
{
    // One non-zero value is enough: 0, 0, 100, 50 is stored although the box stands at the origin.
    if (x != 0 || y != 0 || width != 0 || height != 0)
        Boundary = ST_Box(x, y, width, height);
    // The table only has to be present. It is not asked whether the number is registered, unlike
    // in CT_Layer.
    if (drawParam != 0 && table)
        DrawParam = ST_ID(drawParam, false);
}

CT_GraphicUnit::~CT_GraphicUnit()
{
    delete FillColor;
    delete StrokeColor;
}

void CT_GraphicUnit::setFillColor(CT_Color *color)
{
    Ownership::replaceChild(FillColor, color);
}

void CT_GraphicUnit::setStrokeColor(CT_Color *color)
{
    Ownership::replaceChild(StrokeColor, color);
}

/*
 * Gives a new drawing parameter its defaults, with a black fill and a black stroke colour that
 * exist even while hasFillColor and hasStrokeColor are false.
 */
#include "CT_DrawParam.h"

#include "CT_Color.h"

namespace {
CT_Color *blackColor(const QString &name)
{
    CT_Color *color = new CT_Color(QString(""), 0, 0, nullptr, 255);
    color->Value = ST_Array(name, QStringLiteral("0 0 0"));
    return color;
}
}

// Each colour is a separate object because the destructor deletes both pointers.
CT_DrawParam::CT_DrawParam()
    : CT_Base(ClassKind),
      Join(QStringLiteral("Miter")),
      DashPattern(QStringLiteral("DashPattern"), QString("")),
      Cap(QStringLiteral("Butt")),
      FillColor(blackColor(QStringLiteral("FillColor"))),
      StrokeColor(blackColor(QStringLiteral("StrokeColor")))
{
}

CT_DrawParam::~CT_DrawParam()
{
    delete FillColor;
    delete StrokeColor;
}

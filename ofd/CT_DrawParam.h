#ifndef CT_DRAWPARAM_H
#define CT_DRAWPARAM_H

#include "CT_Base.h"
#include "ST_Array.h"

#include <QString>

class CT_Color;

// A drawing parameter resource. It always holds both colours; the flags say whether the file gave them.
class CT_DrawParam : public CT_Base
{
public:
    static constexpr Kind ClassKind = Kind::DrawParam;

    CT_DrawParam();
    ~CT_DrawParam();

    ST_ID Relative;
    QString Join;
    double LineWidth = 0.353;
    double DashOffset = 0;
    ST_Array DashPattern;
    QString Cap;
    double MiterLimit = 3.528;
    CT_Color *FillColor; // owned
    bool hasFillColor = false;
    CT_Color *StrokeColor; // owned
    bool hasStrokeColor = false;

private:
    Q_DISABLE_COPY(CT_DrawParam)
};

#endif

#ifndef CT_GRAPHICUNIT_H
#define CT_GRAPHICUNIT_H

#include "CT_Base.h"
#include "CT_Clip.h"
#include "ST_Array.h"
#include "ST_Box.h"

#include <QString>
#include <QVector>

class CT_Color;
class ID_Table;

// What text, path and image objects have in common; it owns its two colours.
class CT_GraphicUnit : public CT_Base
{
public:
    static constexpr Kind ClassKind = Kind::GraphicUnit;

    // Four zero coordinates leave the boundary unset; an unknown cap or join stays null.
    CT_GraphicUnit(double x, double y, double width, double height, const QString &name, bool visible,
                   int drawParam, ID_Table *table, double lineWidth, const QString &cap, const QString &join,
                   double miterLimit, double dashOffset, const QString &dashPattern, int alpha,
                   CT_Color *fillColor, CT_Color *strokeColor);
    ~CT_GraphicUnit();

    // Each releases the colour it replaces.
    void setFillColor(CT_Color *color);
    void setStrokeColor(CT_Color *color);

    ST_Box Boundary;
    QString Name;
    bool Visible;
    ST_Array CTM;
    ST_ID DrawParam;
    double LineWidth;
    QString Cap;
    QString Join;
    double MiterLimit;
    double DashOffset;
    ST_Array DashPattern;
    int Alpha;
    CT_Color *FillColor; // owned
    CT_Color *StrokeColor; // owned
    QVector<CT_Clip> Clips; // the object is drawn inside every one of them

protected:
    // The graphic unit of a new text, path or image.
    explicit CT_GraphicUnit(Kind kind);

private:
    CT_GraphicUnit(Kind kind, double x, double y, double width, double height, const QString &name,
                   bool visible, int drawParam, ID_Table *table, double lineWidth, const QString &cap,
                   const QString &join, double miterLimit, double dashOffset, const QString &dashPattern,
                   int alpha, CT_Color *fillColor, CT_Color *strokeColor);

    Q_DISABLE_COPY(CT_GraphicUnit)
};

#endif

#ifndef CT_PATH_H
#define CT_PATH_H

#include "CT_GraphicUnit.h"

#include <QString>

// A path object in the abbreviated path syntax.
class CT_Path : public CT_GraphicUnit
{
public:
    static constexpr Kind ClassKind = Kind::Path;

    CT_Path(const QString &abbreviatedData, bool stroke, bool fill, const QString &rule);

    bool Stroke;
    bool Fill;
    QString Rule; // stored as given
    QString AbbreviatedData;
};

#endif

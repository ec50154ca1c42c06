/*
 * Stores the path data and the rule as given, without parsing or checking them.
 */
#include "CT_Path.h"

CT_Path::CT_Path(const QString &abbreviatedData, bool stroke, bool fill, const QString &rule)
    : CT_GraphicUnit(ClassKind), Stroke(stroke), Fill(fill), Rule(rule), AbbreviatedData(abbreviatedData)
{
}

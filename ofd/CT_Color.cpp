/*
 * Fills a colour from optional parts, treating a null value string, index 0 and colour space 0 as
 * not given.
 */
#include "CT_Color.h"

CT_Color::CT_Color(const QString &value, int index, int colorSpace, ID_Table *table, int alpha)
    : Alpha(alpha)
{
    if (!value.isNull())
        setValue(value);
    if (index != 0) {
        Index = index;
        hasIndex = true;
    }
    if (colorSpace != 0 && table)
        ColorSpace = ST_ID(colorSpace, false);
}

void CT_Color::setValue(const QString &value)
{
    Value = ST_Array(QStringLiteral("Value"), value);
}

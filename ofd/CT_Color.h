#ifndef CT_COLOR_H
#define CT_COLOR_H

#include "ST_Array.h"
#include "ST_ID.h"

#include <QString>

class ID_Table;

// A colour: components as written, an optional palette index and colour space reference.
class CT_Color
{
public:
    // colorSpace is kept only when a table is given; the table is not consulted.
    CT_Color(const QString &value, int index, int colorSpace, ID_Table *table, int alpha);

    void setValue(const QString &value);

    ST_Array Value;
    int Index = 0;
    bool hasIndex = false;
    ST_ID ColorSpace;
    int Alpha;
};

#endif

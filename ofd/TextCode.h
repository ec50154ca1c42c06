#ifndef TEXTCODE_H
#define TEXTCODE_H

#include "ST_Array.h"

#include <QString>

// One run of characters of a text object; the advances are kept as written, repeat form included.
class TextCode
{
public:
    TextCode();

    void setDeltaX(const QString &value);

    double X = 0;
    double Y = 0;
    ST_Array DeltaX;
    ST_Array DeltaY;
    QString Text;
};

#endif

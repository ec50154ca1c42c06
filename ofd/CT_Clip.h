#ifndef CT_CLIP_H
#define CT_CLIP_H

#include "ST_Array.h"
#include "ST_Box.h"

#include <QString>
#include <QVector>

// One clip of a graphic object: the union of its path areas, in the object's Boundary space.
// Text areas are not kept.
class CT_Clip
{
public:
    struct Area
    {
        ST_Array CTM;        // of the area; empty for none
        ST_Box Boundary;     // the area path's box; its origin offsets the path data
        QString AbbreviatedData;
    };

    QVector<Area> Areas;
};

#endif

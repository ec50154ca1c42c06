#ifndef CT_IMAGE_H
#define CT_IMAGE_H

#include "CT_GraphicUnit.h"

class ID_Table;

// An image object referring to a multimedia resource.
class CT_Image : public CT_GraphicUnit
{
public:
    static constexpr Kind ClassKind = Kind::Image;

    // The table is not consulted; resourceID is kept only when one is given.
    CT_Image(int resourceID, ID_Table *table, int substitution);

    ST_ID ResourceID;
    ST_ID Substitution;
    int UpdateState = 0; // 2: an image the page file already holds, whose box changed
};

#endif

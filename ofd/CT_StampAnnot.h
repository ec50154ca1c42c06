#ifndef CT_STAMPANNOT_H
#define CT_STAMPANNOT_H

#include "ST_Box.h"
#include "ST_ID.h"

// Where a seal picture stands: the page (counted from 1) and the box on it in millimetres.
class CT_StampAnnot
{
public:
    CT_StampAnnot();

    void setID(int id);

    ST_ID ID;
    ST_ID PageRef;
    ST_Box Boundary;
};

#endif

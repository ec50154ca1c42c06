#ifndef CT_PAGEAREA_H
#define CT_PAGEAREA_H

#include "ST_Box.h"

// The boxes of a page, each absent until set.
struct CT_PageArea
{
    ST_Box PhysicalBox;
    ST_Box ApplicationBox;
    ST_Box ContentBox;
    ST_Box BleedBox;
};

#endif

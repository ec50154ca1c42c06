/*
 * Starts from the default graphic unit and stores the two references, taking 0 as none.
 */
#include "CT_Image.h"

CT_Image::CT_Image(int resourceID, ID_Table *table, int substitution) : CT_GraphicUnit(ClassKind)
{
    if (resourceID != 0 && table)
        ResourceID = ST_ID(resourceID, false);
    // Unlike ResourceID, this is kept without a table.
    if (substitution != 0)
        Substitution = ST_ID(substitution, false);
}

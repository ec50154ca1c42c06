/*
 * Starts with its fields unset and checks the ID alone: a negative number throws and leaves the
 * old ID.
 */
#include "CT_StampAnnot.h"

#include "InvalidValueException.h"

CT_StampAnnot::CT_StampAnnot() = default;

void CT_StampAnnot::setID(int id)
{
    if (id < 0)
        throw InvalidValueException(QStringLiteral("Invalid Value in ID in CT_StampAnnot: ") + QString::number(id));
    ID = ST_ID(id, false);
}

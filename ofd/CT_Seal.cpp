/*
 * Wraps the location of a seal file; a null path at construction keeps the location made from a
 * null string.
 */
#include "CT_Seal.h"

CT_Seal::CT_Seal(const QString &path) : BaseLoc(QStringLiteral("Seal"), QString())
{
    if (!path.isNull())
        setBaseLoc(path);
}

void CT_Seal::setBaseLoc(const QString &path)
{
    BaseLoc = ST_Loc(QStringLiteral("Seal"), path);
}

#include "CT_CommonData.h"

#include "CT_PageArea.h"
#include "InvalidValueException.h"

CT_CommonData::CT_CommonData()
    : PageArea(nullptr), PublicRes(new QVector<ST_Loc>), DocumentRes(new QVector<ST_Loc>)
{
}

CT_CommonData::~CT_CommonData()
{
    delete PageArea;
    delete PublicRes;
    delete DocumentRes;
}

void CT_CommonData::setMaxUnitID(int maxUnitID)
{
    if (maxUnitID < 0)
        throw InvalidValueException(QStringLiteral("Invalid Value in MaxUnitID in CT_CommonData: ")
                                    + QString::number(maxUnitID));
    MaxUnitID = ST_ID(maxUnitID, false);
}

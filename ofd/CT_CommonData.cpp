/*
 * Starts a document's common data with three empty lists and no page area, and frees all of them
 * on destruction, so whatever a caller stores in these fields is handed over.
 */
#include "CT_CommonData.h"

#include "CT_PageArea.h"
#include "CT_TemplatePage.h"
#include "InvalidValueException.h"
#include "Ownership.h"

CT_CommonData::CT_CommonData()
    : PageArea(nullptr), PublicRes(new QVector<ST_Loc>), DocumentRes(new QVector<ST_Loc>),
      TemplatePages(new QVector<CT_TemplatePage *>)
{
}

CT_CommonData::~CT_CommonData()
{
    delete PageArea;
    delete PublicRes;
    delete DocumentRes;
    // The template pages are held by pointer and must go with their list; the two location lists
    // hold values, so a plain delete does for them.
    Ownership::deleteList(TemplatePages);
}

void CT_CommonData::setMaxUnitID(int maxUnitID)
{
    // Zero passes. The throw comes before the assignment, so a refused number leaves the old
    // MaxUnitID in place.
    if (maxUnitID < 0)
        throw InvalidValueException(QStringLiteral("Invalid Value in MaxUnitID in CT_CommonData: ")
                                    + QString::number(maxUnitID));
    MaxUnitID = ST_ID(maxUnitID, false);
}

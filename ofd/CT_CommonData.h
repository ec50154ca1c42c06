#ifndef CT_COMMONDATA_H
#define CT_COMMONDATA_H

#include "ST_ID.h"
#include "ST_Loc.h"

#include <QVector>

class CT_TemplatePage;
struct CT_PageArea;

// The common data of a document: default page area, the resource file locations and the template pages.
class CT_CommonData
{
public:
    CT_CommonData();
    ~CT_CommonData();

    void setMaxUnitID(int maxUnitID);

    ST_ID MaxUnitID;
    CT_PageArea *PageArea; // owned
    QVector<ST_Loc> *PublicRes; // owned
    QVector<ST_Loc> *DocumentRes; // owned
    ST_ID DefaultCS;
    QVector<CT_TemplatePage *> *TemplatePages; // owned; in file order

private:
    Q_DISABLE_COPY(CT_CommonData)
};

#endif

/*
 * Creates a page with empty lists and no area, and frees them all with the page.
 */
#include "Page.h"

#include "CT_Layer.h"
#include "CT_PageArea.h"
#include "Ownership.h"
#include "Res.h"

Page::Page()
    : CT_Base(ClassKind),
      Area(nullptr),
      PageResources(new QVector<Res *>),
      PageRes(new QVector<ST_Loc>),
      Layers(new QVector<CT_Layer *>)
{
}

Page::~Page()
{
    Ownership::deleteList(Layers);
    Ownership::deleteList(PageResources);
    delete PageRes;
    // Area is null until one is set, which delete accepts.
    delete Area;
}

#ifndef PAGE_H
#define PAGE_H

#include "CT_Base.h"
#include "ST_Loc.h"

#include <QVector>

class CT_Layer;
class Res;
struct CT_PageArea;

// One page: its area, resources and layers.
class Page : public CT_Base
{
public:
    static constexpr Kind ClassKind = Kind::Page;

    Page();
    ~Page();

    ST_Loc BaseLoc;
    CT_PageArea *Area; // owned
    QVector<Res *> *PageResources; // owned
    QVector<ST_Loc> *PageRes; // owned; filled only for the whole-package writer
    QVector<CT_Layer *> *Layers; // owned
    bool objectsLeftOut = false; // the page holds more drawing objects than the reader keeps

private:
    Q_DISABLE_COPY(Page)
};

#endif

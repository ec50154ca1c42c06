#ifndef PAGE_H
#define PAGE_H

#include "CT_Base.h"
#include "ST_ID.h"
#include "ST_Loc.h"

#include <QString>

#include <QVector>

class CT_Layer;
class Res;
struct CT_PageArea;

// One page: its area, template references, resources and layers.
class Page : public CT_Base
{
public:
    static constexpr Kind ClassKind = Kind::Page;

    // A template the page is drawn with.
    struct TemplateRef
    {
        ST_ID TemplateID; // the ID of a template page of the document's common data
        QString ZOrder;   // "Background" or "Foreground"; empty when not given
    };

    Page();
    ~Page();

    ST_Loc BaseLoc;
    CT_PageArea *Area; // owned
    QVector<TemplateRef> Templates; // in file order
    QVector<Res *> *PageResources; // owned
    QVector<ST_Loc> *PageRes; // owned; filled only for the whole-package writer
    QVector<CT_Layer *> *Layers; // owned
    bool objectsLeftOut = false; // the page holds more drawing objects than the reader keeps

private:
    Q_DISABLE_COPY(Page)
};

#endif

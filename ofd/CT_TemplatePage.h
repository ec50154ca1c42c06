#ifndef CT_TEMPLATEPAGE_H
#define CT_TEMPLATEPAGE_H

#include "ST_ID.h"
#include "ST_Loc.h"

#include <QString>

class Page;

// A template page of a document: drawn with every page that refers to it. Its content file reads
// like a page's.
class CT_TemplatePage
{
public:
    CT_TemplatePage();
    ~CT_TemplatePage();

    ST_ID ID; // not registered in the ID table: pages refer to templates by this number only
    QString Name;
    QString ZOrder; // "Background" or "Foreground"; empty when not given
    ST_Loc BaseLoc;
    Page *Content; // owned; null until read

private:
    Q_DISABLE_COPY(CT_TemplatePage)
};

#endif

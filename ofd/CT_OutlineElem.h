#ifndef CT_OUTLINEELEM_H
#define CT_OUTLINEELEM_H

#include <QString>
#include <QVector>

// One outline entry; children are held by value, so copies are deep.
struct CT_OutlineElem
{
    QString Title;
    int Count = 0;
    bool Expanded = false;
    QVector<CT_OutlineElem> OutlineElems;
};

#endif

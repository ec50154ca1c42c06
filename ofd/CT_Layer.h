#ifndef CT_LAYER_H
#define CT_LAYER_H

#include "CT_PageBlock.h"

#include <QString>

class ID_Table;

// A layer of a page: a page block with a type and an optional drawing parameter.
class CT_Layer : public CT_PageBlock
{
public:
    static constexpr Kind ClassKind = Kind::Layer;

    // A non-zero drawParam must be registered in table when a table is given.
    CT_Layer(const QString &type, int drawParam, ID_Table *table);

    void setType(const QString &type);

    QString Type; // "Body", "Foreground" or "Background"
    ST_ID DrawParam;
};

#endif

/*
 * Checks a layer's type and drawing parameter before storing them, so a wrong value stops the
 * construction.
 */
#include "CT_Layer.h"

#include "ID_Table.h"
#include "InvalidIDException.h"
#include "InvalidValueException.h"

CT_Layer::CT_Layer(const QString &type, int drawParam, ID_Table *table) : CT_PageBlock(ClassKind)
{
    setType(type);
    // Without a table a non-zero number is dropped, not stored unchecked: 7 with a null table
    // leaves DrawParam unset, while 7 missing from a given table throws.
    if (drawParam == 0 || !table)
        return;
    if (!table->contains(drawParam))
        throw InvalidIDException(QStringLiteral("CT_Layer对象中的DrawParam属性引用了未注册的ID: ")
                                 + QString::number(drawParam));
    DrawParam = ST_ID(drawParam, false);
}

void CT_Layer::setType(const QString &type)
{
    if (type != QLatin1String("Body") && type != QLatin1String("Foreground")
        && type != QLatin1String("Background"))
        throw InvalidValueException(QStringLiteral("CT_Layer对象中的Type属性使用了非法值: ") + type);
    Type = type;
}

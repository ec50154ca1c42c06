#ifndef ST_ID_H
#define ST_ID_H

#include <QtGlobal>

// An OFD object identifier, or a reference to one; absent while isNull is true.
struct ST_ID
{
    ST_ID() = default;
    ST_ID(qint64 id, bool isNull) : id(id), isNull(isNull) {}

    qint64 id = 0;
    bool isNull = true;
};

#endif

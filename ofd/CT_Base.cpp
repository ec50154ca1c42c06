#include "CT_Base.h"

#include "ID_Table.h"

CT_Base::CT_Base(Kind kind) : objectKind(kind)
{
}

CT_Base::Kind CT_Base::kind() const
{
    return objectKind;
}

void CT_Base::setID(ST_ID id, ID_Table *table)
{
    if (!table)
        return;
    const int key = int(id.id);
    const bool taken = table->contains(key);
    ID = id;
    // Stepping in 64 bits keeps key + 1 defined at the top of the range.
    table->registerItem(taken ? int(qint64(key) + 1) : key, this);
}

int CT_Base::hasID(ST_ID id, const ID_Table *table)
{
    qint64 n = int(id.id);
    while (table && table->contains(int(n)))
        ++n;
    return int(n);
}

/*
 * Maps IDs to model objects in a sorted QMap, storing each object's kind beside its pointer for
 * the typed lookup.
 */
#include "ID_Table.h"

ID_Table::ID_Table() = default;

bool ID_Table::contains(int id) const
{
    return items.contains(id);
}

CT_Base *ID_Table::getItem(int id) const
{
    // An unknown id yields a default Entry, hence null, and adds nothing to the map.
    return items.value(id).object;
}

bool ID_Table::registerItem(int id, CT_Base *object)
{
    if (items.contains(id))
        return false;
    // The kind is read once here, so the typed getItem() can compare it without touching the
    // object.
    items.insert(id, Entry{object, object ? object->kind() : CT_Base::Kind::None});
    return true;
}

bool ID_Table::registerItem(ST_ID id, CT_Base *object)
{
    return registerItem(int(id.id), object);
}

CT_Base *ID_Table::remove(int id)
{
    // Only the entry goes; the object is not deleted.
    return items.take(id).object;
}

int ID_Table::key(CT_Base *object) const
{
    // Keys run in ascending order, so the first match is the smallest.
    for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
        if (it->object == object)
            return it.key();
    }
    return 0;
}

int ID_Table::size() const
{
    return items.size();
}

int ID_Table::nextFreeId() const
{
    return CT_Base::hasID(ST_ID(qint64(items.size()) + 1, false), this);
}

int ID_Table::largestId() const
{
    // lastKey() needs a non-empty map; negative keys are reported as 0.
    return items.isEmpty() ? 0 : qMax(0, items.lastKey());
}

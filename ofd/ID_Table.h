#ifndef ID_TABLE_H
#define ID_TABLE_H

#include "CT_Base.h"

#include <QMap>

// The registry of one document from 32-bit OFD ID to model object. It owns nothing.
class ID_Table
{
public:
    ID_Table();

    bool contains(int id) const;
    CT_Base *getItem(int id) const;
    // The object under id when it is a T, otherwise null: a reference never yields the wrong kind.
    template <class T>
    T *getItem(int id) const;

    // Keeps the first object of a key: answers false and changes nothing when id is taken.
    bool registerItem(int id, CT_Base *object);
    bool registerItem(ST_ID id, CT_Base *object);
    CT_Base *remove(int id);
    // The smallest key of object, or 0 when it is not registered.
    int key(CT_Base *object) const;
    int size() const;
    // The first ID at or above size() + 1 that is free: the ID a new object of the document takes.
    int nextFreeId() const;
    // The largest registered ID, or 0 when none is.
    int largestId() const;

private:
    struct Entry
    {
        CT_Base *object = nullptr;
        CT_Base::Kind kind = CT_Base::Kind::None;
    };

    QMap<int, Entry> items;
};

template <class T>
T *ID_Table::getItem(int id) const
{
    const auto it = items.constFind(id);
    if (it == items.constEnd() || it->kind != T::ClassKind)
        return nullptr;
    return static_cast<T *>(it->object);
}

#endif

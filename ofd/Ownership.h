#ifndef OWNERSHIP_H
#define OWNERSHIP_H

#include <QVector>

// Model parents hold their children through plain pointers; these helpers keep the release rules in one place.
namespace Ownership {

template <class T>
void deleteList(QVector<T *> *list)
{
    if (!list)
        return;
    qDeleteAll(*list);
    delete list;
}

// Releases the held list with its objects and adopts the given one; null or the held list changes nothing.
template <class T>
void replaceList(QVector<T *> *&held, QVector<T *> *given)
{
    if (!given || given == held)
        return;
    deleteList(held);
    held = given;
}

// Releases the held child and adopts the given one; the held child itself changes nothing.
template <class T>
void replaceChild(T *&held, T *given)
{
    if (given == held)
        return;
    delete held;
    held = given;
}

}

#endif

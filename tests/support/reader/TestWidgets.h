#ifndef TESTWIDGETS_H
#define TESTWIDGETS_H

#include <QList>
#include <QString>
#include <QWidget>

// The first child of that type, at any depth, whose text is the given one; null without one.
template <typename T>
T* childWithText(const QWidget& parent, const QString& text)
{
    for (T* child : parent.template findChildren<T*>()) {
        if (child->text() == text)
            return child;
    }
    return nullptr;
}

// The direct child of that type created last; null without one.
template <typename T>
T* lastDirectChild(const QWidget& parent)
{
    const QList<T*> children = parent.template findChildren<T*>(QString(), Qt::FindDirectChildrenOnly);
    return children.isEmpty() ? nullptr : children.constLast();
}

#endif

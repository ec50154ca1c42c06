#ifndef TREEINFO_H
#define TREEINFO_H

#include <QList>
#include <QString>

// One node of the description RdTreeWidget::showData builds its items from. A node does not own
// its children: showData releases the whole tree.
struct TreeInfo
{
    QString text;
    QString iconPath;
    bool hasData = false; // a leaf that reports (type, index) when picked
    int type = 0;
    int index = 0;
    QList<TreeInfo*> children;
};

#endif

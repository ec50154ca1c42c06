/*
 * Keeps the page and index of one signature in a tree item; both stay 0 until setSignature is
 * called.
 */
#include "treeitem.h"

TreeItem::TreeItem(QTreeWidget* parent)
    : QTreeWidgetItem(parent, UserType)
{
}

TreeItem::TreeItem(QTreeWidgetItem* parent)
    : QTreeWidgetItem(parent, UserType)
{
}

TreeItem::~TreeItem() = default;

void TreeItem::setSignature(int page, int index)
{
    m_page = page;
    m_index = index;
}

int TreeItem::page() const
{
    return m_page;
}

int TreeItem::index() const
{
    return m_index;
}

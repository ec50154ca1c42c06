#ifndef TREEITEM_H
#define TREEITEM_H

#include <QTreeWidgetItem>

// A line of the signature list that knows which signature it belongs to.
class TreeItem : public QTreeWidgetItem
{
public:
    explicit TreeItem(QTreeWidget* parent);
    explicit TreeItem(QTreeWidgetItem* parent);
    ~TreeItem() override;

    void setSignature(int page, int index);
    int page() const;
    int index() const;

private:
    int m_page = 0;
    int m_index = 0;
};

#endif

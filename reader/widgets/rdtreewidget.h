#ifndef RDTREEWIDGET_H
#define RDTREEWIDGET_H

#include "treeinfo.h"

#include <QMap>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

// A fixed tree of labelled entries; picking a leaf reports its (type, index).
class RdTreeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RdTreeWidget(QWidget* parent = nullptr);

    // Builds one item per node below root (root itself gets none) and takes the whole node tree,
    // which is released before returning.
    void showData(TreeInfo* root);
    // Does nothing before showData has made a top-level item.
    void setHeadText(const QString& text, const QString& iconPath);
    void setExpandAll();
    void setFrameVisible(bool visible);
    // Reports the current item; an item that is not a leaf, or none, reports (0, 0).
    void updateCurTreeData();

signals:
    void sigItemClicked(int type, int index);

public slots:
    void onItemClicked(QTreeWidgetItem* item, int column);
    void onItemPress(QTreeWidgetItem* item, int column);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUi();
    void updateData(TreeInfo* node, QTreeWidgetItem* parentItem, QTreeWidget* tree);
    void reportLeaf(QTreeWidgetItem* item);

    QTreeWidget* m_tree = nullptr;
    QMap<QTreeWidgetItem*, TreeInfo> m_leaves; // type and index only
    QTreeWidgetItem* m_headItem = nullptr;
};

#endif

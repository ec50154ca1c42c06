/*
 * Turns a TreeInfo tree into QTreeWidget items and reports picks as pairs of numbers. showData
 * hands the root to updateData, which walks down recursively, builds an item per child, records
 * type and index of the nodes with hasData in m_leaves, and frees each node after its children.
 * Clicks and right presses look the item up in that map, so an item without an entry stays silent.
 */
#include "rdtreewidget.h"

#include "rdlog.h"
#include "rdutility.h"

#include <QGuiApplication>
#include <QIcon>
#include <QTreeWidget>

RdTreeWidget::RdTreeWidget(QWidget* parent)
    : QWidget(parent)
{
    initUi();
}

void RdTreeWidget::initUi()
{
    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(1);
    m_tree->setHeaderHidden(true);
    m_tree->setStyleSheet(QStringLiteral("color:rgb(100, 100, 100);"));
    connect(m_tree, &QTreeWidget::itemClicked, this, &RdTreeWidget::onItemClicked);
    connect(m_tree, &QTreeWidget::itemPressed, this, &RdTreeWidget::onItemPress);
}

void RdTreeWidget::showData(TreeInfo* root)
{
    if (!root)
        return;
    // Items are added to those already present; a second call does not clear the tree.
    updateData(root, nullptr, m_tree);
    qCDebug(lcReader) << "tree size" << m_tree->size();
}

// Exactly one of parentItem and tree is set: tree for the top level, parentItem for everything
// below.
void RdTreeWidget::updateData(TreeInfo* node, QTreeWidgetItem* parentItem, QTreeWidget* tree)
{
    for (TreeInfo* child : qAsConst(node->children)) {
        QTreeWidgetItem* item = nullptr;
        if (tree) {
            item = new QTreeWidgetItem(tree);
            item->setFont(0, RdUtility::getInstance()->getFont(12, true));
            // With several top-level items the last one wins, and setHeadText changes that one.
            m_headItem = item;
        } else {
            item = new QTreeWidgetItem(parentItem);
        }
        item->setText(0, child->text);
        item->setToolTip(0, child->text);
        item->setIcon(0, QIcon(child->iconPath));
        if (child->hasData) {
            // The numbers are copied because the recursive call below deletes child.
            TreeInfo leaf;
            leaf.type = child->type;
            leaf.index = child->index;
            m_leaves.insert(item, leaf);
        }
        updateData(child, item, nullptr);
    }
    // Last, because the loop still reads this node's list of children.
    delete node;
}

void RdTreeWidget::setHeadText(const QString& text, const QString& iconPath)
{
    if (!m_headItem)
        return;
    m_headItem->setText(0, text);
    m_headItem->setIcon(0, QIcon(iconPath));
}

void RdTreeWidget::setExpandAll()
{
    m_tree->expandAll();
}

void RdTreeWidget::setFrameVisible(bool visible)
{
    m_tree->setFrameShape(visible ? QFrame::Box : QFrame::NoFrame);
}

void RdTreeWidget::updateCurTreeData()
{
    // Unlike reportLeaf, this emits even when the item has no entry, so receivers must expect the
    // default pair.
    const TreeInfo leaf = m_leaves.value(m_tree->currentItem());
    emit sigItemClicked(leaf.type, leaf.index);
}

void RdTreeWidget::onItemClicked(QTreeWidgetItem* item, int)
{
    reportLeaf(item);
}

void RdTreeWidget::onItemPress(QTreeWidgetItem* item, int)
{
    // The right button alone: a left press is followed by itemClicked and would be reported twice.
    if (QGuiApplication::mouseButtons() == Qt::RightButton)
        reportLeaf(item);
}

void RdTreeWidget::reportLeaf(QTreeWidgetItem* item)
{
    const auto leaf = m_leaves.constFind(item);
    if (leaf != m_leaves.constEnd())
        emit sigItemClicked(leaf->type, leaf->index);
}

void RdTreeWidget::resizeEvent(QResizeEvent*)
{
    m_tree->resize(size());
}

/*
 * Checks how RdTreeWidget turns a TreeInfo tree into visible items and which type and index it
 * reports for them. Each test gets a new widget from init, feeds it certificateTree or a null
 * root, and watches the inner QTreeWidget and sigItemClicked. Nodes with data carry distinct type
 * and index pairs, so a signal shows which node it came from. Clicks and updateCurTreeData are
 * tested apart because they treat folders differently: a click on one is silent, while the update
 * still sends a signal.
 */
#include "rdtreewidget.h"

#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

// Qt::MouseButton is used as a test data column, and addColumn and QFETCH need a type known to the
// meta type system.
Q_DECLARE_METATYPE(Qt::MouseButton)

namespace {
// Appends the new node to the parent when there is one, so children keep the order of the calls.
// Nodes made without data keep type 0 and index 0.
TreeInfo* node(TreeInfo* parent, const QString& text, bool hasData = false, int type = 0, int index = 0)
{
    auto* info = new TreeInfo;
    info->text = text;
    info->hasData = hasData;
    info->type = type;
    info->index = index;
    if (parent)
        parent->children.append(info);
    return info;
}

// Certificate > (Version [1, 0], Serial [2, 5], Extensions > (Key usage [7, 3]))
TreeInfo* certificateTree()
{
    TreeInfo* root = node(nullptr, "root");
    TreeInfo* head = node(root, "Certificate");
    node(head, "Version", true, 1, 0);
    node(head, "Serial", true, 2, 5);
    TreeInfo* extensions = node(head, "Extensions");
    node(extensions, "Key usage", true, 7, 3);
    return root;
}

// Searches all levels, open or closed, and returns null when nothing matches. Node texts must
// differ, as the first match wins.
QTreeWidgetItem* itemOf(QTreeWidget* tree, const QString& text)
{
    return tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
}
}

class TestRdTreeWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void buildsItemsBelowTheRoot();
    void picks_data();
    void picks();
    void currentItem_data();
    void currentItem();
    void headText();
    void nullRootBuildsNothing();

private:
    RdTreeWidget* m_widget = nullptr;
    QTreeWidget* m_tree = nullptr;
};

void TestRdTreeWidget::init()
{
    m_widget = new RdTreeWidget;
    m_widget->resize(300, 300);
    m_tree = m_widget->findChild<QTreeWidget*>();
}

// Deleting the widget also deletes the inner tree, so m_tree must not be used until init sets it
// again.
void TestRdTreeWidget::cleanup()
{
    delete m_widget;
    m_widget = nullptr;
}

void TestRdTreeWidget::buildsItemsBelowTheRoot()
{
    m_widget->showData(certificateTree());
    // The root node is a mere container: its single child becomes the top item, and the text
    // "root" appears nowhere.
    QCOMPARE(m_tree->topLevelItemCount(), 1);
    QTreeWidgetItem* head = m_tree->topLevelItem(0);
    QCOMPARE(head->text(0), QString("Certificate"));
    QVERIFY(head->font(0).bold());
    QCOMPARE(head->font(0).pixelSize(), 12);
    QCOMPARE(head->childCount(), 3);
    QCOMPARE(head->child(2)->child(0)->text(0), QString("Key usage"));
    QCOMPARE(head->child(1)->toolTip(0), QString("Serial"));
    QVERIFY(itemOf(m_tree, "root") == nullptr);
}

void TestRdTreeWidget::picks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("index");
    QTest::newRow("leaf, left click") << "Serial" << Qt::LeftButton << 2 << 5;
    QTest::newRow("nested leaf, left click") << "Key usage" << Qt::LeftButton << 7 << 3;
    QTest::newRow("leaf, right click") << "Version" << Qt::RightButton << 1 << 0;
    // A type of -1 marks the rows where no signal is expected; picks returns early for them.
    QTest::newRow("folder, left click") << "Extensions" << Qt::LeftButton << -1 << 0;
    QTest::newRow("folder, right click") << "Extensions" << Qt::RightButton << -1 << 0;
    QTest::newRow("head, left click") << "Certificate" << Qt::LeftButton << -1 << 0;
}

// A click is a press and a release: the left button reports on release, the right one on press.
void TestRdTreeWidget::picks()
{
    QFETCH(QString, text);
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, type);
    QFETCH(int, index);
    m_widget->showData(certificateTree());
    // Items under a closed parent have an empty rectangle, so without this the click would miss
    // the nested rows.
    m_widget->setExpandAll();
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget));
    QSignalSpy picked(m_widget, &RdTreeWidget::sigItemClicked);

    // visualItemRect is in viewport coordinates and the viewport receives the mouse events, so the
    // click goes there and not to the tree.
    QTest::mouseClick(m_tree->viewport(), button, {}, m_tree->visualItemRect(itemOf(m_tree, text)).center());
    if (type < 0) {
        QCOMPARE(picked.count(), 0);
        return;
    }
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toInt(), type);
    QCOMPARE(picked.at(0).at(1).toInt(), index);
}

void TestRdTreeWidget::currentItem_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("index");
    // With no current item, or with a folder, the update still reports, using 0 and 0.
    QTest::newRow("none") << QString() << 0 << 0;
    QTest::newRow("leaf") << "Serial" << 2 << 5;
    QTest::newRow("folder") << "Extensions" << 0 << 0;
}

void TestRdTreeWidget::currentItem()
{
    QFETCH(QString, current);
    QFETCH(int, type);
    QFETCH(int, index);
    m_widget->showData(certificateTree());
    // Set before the spy exists, so the count covers nothing but the call to updateCurTreeData.
    m_tree->setCurrentItem(current.isEmpty() ? nullptr : itemOf(m_tree, current));
    QSignalSpy picked(m_widget, &RdTreeWidget::sigItemClicked);
    m_widget->updateCurTreeData();
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toInt(), type);
    QCOMPARE(picked.at(0).at(1).toInt(), index);
}

void TestRdTreeWidget::headText()
{
    // Without a top item there is nothing to rename; the call must neither fail nor create one.
    m_widget->setHeadText("Too early", QString());
    QCOMPARE(m_tree->topLevelItemCount(), 0);

    m_widget->showData(certificateTree());
    m_widget->setHeadText("证书", QString());
    QCOMPARE(m_tree->topLevelItem(0)->text(0), QString("证书"));
    QVERIFY(m_tree->topLevelItem(0)->icon(0).isNull());
}

void TestRdTreeWidget::nullRootBuildsNothing()
{
    m_widget->showData(nullptr);
    QCOMPARE(m_tree->topLevelItemCount(), 0);
    QSignalSpy picked(m_widget, &RdTreeWidget::sigItemClicked);
    m_widget->updateCurTreeData();
    // An empty tree behaves like a tree without a current item: the update is still reported once.
    QCOMPARE(picked.count(), 1);
}

QTEST_MAIN(TestRdTreeWidget)
#include "tst_rdtreewidget.moc"

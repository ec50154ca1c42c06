/*
 * Tests a page that lists signatures in a tree and reports presses on it through a signal. For
 * each test row init() shows a new page with two entries whose texts encode their own position, so
 * that lineOf() can find a line by entry and number. pressLine() sends the mouse events and
 * answers a context menu, and requests() flattens the recorded signals for comparison with the
 * expected type, page and index. The tree has to be expanded before a nested line can be pressed.
 */
#include "rdsignaturepage.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

// Lets the button be stored in a QVariant, which the data table needs for its "button" column.
Q_DECLARE_METATYPE(Qt::MouseButton)

namespace {
const int kLines = 9;

// Line n of entry e reads "e:n".
QStringList entryTexts(int entry)
{
    QStringList texts;
    for (int line = 0; line < kLines; ++line)
        texts.append(QString("%1:%2").arg(entry).arg(line));
    return texts;
}

QTreeWidgetItem* lineOf(QTreeWidget* tree, int entry, int line)
{
    // The recursive flag reaches nested lines. No hit and several hits both give null, so an
    // ambiguous text is never resolved by chance.
    const QList<QTreeWidgetItem*> found =
        tree->findItems(QString("%1:%2").arg(entry).arg(line), Qt::MatchExactly | Qt::MatchRecursive);
    return found.size() == 1 ? found.first() : nullptr;
}

// Each request as (type, page, index), one after the other.
QList<int> requests(const QSignalSpy& spy)
{
    QList<int> values;
    // The enum becomes an int so that one list can hold all three arguments: two requests give six
    // numbers, no request gives an empty list.
    for (const QList<QVariant>& arguments : spy)
        values << int(arguments.at(0).value<SignaTriggerType>()) << arguments.at(1).toInt() << arguments.at(2).toInt();
    return values;
}

// Presses and releases on a line. A context menu that opens meanwhile is answered with the entry
// named choice, or closed when there is none; the result tells whether a menu opened.
bool pressLine(QTreeWidget* tree, QTreeWidgetItem* line, Qt::MouseButton button, const QString& choice = {})
{
    bool menuOpened = false;
    QTimer watcher;
    // A menu that runs its own event loop keeps the press from returning. The zero timer fires
    // inside that loop too, so the menu can be answered from here.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        menuOpened = true;
        // Stopped before the click, which may process events itself, so that the same menu is not
        // handled twice.
        watcher.stop();
        for (QAction* action : menu->actions()) {
            if (action->text() == choice) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        }
        menu->close();
    });
    watcher.start(0);
    // The rectangle is in viewport coordinates, which is why the events go to the viewport. An
    // item under a collapsed parent has no valid rectangle.
    const QPoint at = tree->visualItemRect(line).center();
    QTest::mousePress(tree->viewport(), button, {}, at);
    QTest::mouseRelease(tree->viewport(), button, {}, at);
    return menuOpened;
}
}

class TestRdSignaturePage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void entryShape();
    void presses_data();
    void presses();
    void contextMenu_data();
    void contextMenu();

private:
    RdSignaturePage* m_page = nullptr;
    QTreeWidget* m_tree = nullptr;
};

void TestRdSignaturePage::initTestCase()
{
    // Lets the spy record the enum argument of sigItemClicked, which requests() reads back from a
    // QVariant.
    qRegisterMetaType<SignaTriggerType>();
}

// Entry 0 is signature 1 of page index 4, entry 1 signature 2 of page index 0.
void TestRdSignaturePage::init()
{
    m_page = new RdSignaturePage;
    m_page->resize(300, 600);
    m_page->addSigInfo(entryTexts(0), QString(), 4, 1);
    m_page->addSigInfo(entryTexts(1), QString(), 0, 2);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    m_tree = m_page->findChild<QTreeWidget*>();
    QCOMPARE(m_tree->topLevelItemCount(), 2);
    // Entries start collapsed; expanding them gives the nested lines a place on screen for
    // pressLine().
    QVERIFY(!m_tree->topLevelItem(0)->isExpanded());
    m_tree->expandAll();
}

void TestRdSignaturePage::cleanup()
{
    delete m_page;
    m_page = nullptr;
}

void TestRdSignaturePage::entryShape()
{
    const auto parentLine = [this](int line) {
        QTreeWidgetItem* parent = lineOf(m_tree, 0, line)->parent();
        return parent ? parent->text(0) : QString("top");
    };
    const QStringList parents{"top", "0:0", "0:0", "0:0", "0:0", "0:1", "0:1", "0:1", "0:2"};
    for (int line = 0; line < kLines; ++line) {
        QCOMPARE(parentLine(line), parents.at(line));
        QCOMPARE(lineOf(m_tree, 0, line)->toolTip(0), QString("0:%1").arg(line));
    }
    QTreeWidgetItem* top = m_tree->topLevelItem(0);
    QVERIFY(top->font(0).bold());
    QCOMPARE(top->font(0).pixelSize(), 12);
    // The parents checked above say nothing about the order among siblings, so that is compared
    // separately.
    const QStringList childOrder{"0:1", "0:2", "0:3", "0:4"};
    for (int i = 0; i < childOrder.size(); ++i)
        QCOMPARE(top->child(i)->text(0), childOrder.at(i));
}

void TestRdSignaturePage::presses_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("line");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QList<int>>("request"); // type, page, index
    QTest::newRow("area, left") << 0 << 4 << Qt::LeftButton << QList<int>{2, 4, 1};
    QTest::newRow("certificate details, left") << 0 << 8 << Qt::LeftButton << QList<int>{0, 4, 1};
    QTest::newRow("second entry's area, left") << 1 << 4 << Qt::LeftButton << QList<int>{2, 0, 2};
    QTest::newRow("top line, left") << 0 << 0 << Qt::LeftButton << QList<int>();
    QTest::newRow("area, right") << 0 << 4 << Qt::RightButton << QList<int>();
    QTest::newRow("certificate details, right") << 0 << 8 << Qt::RightButton << QList<int>();
    for (int line : {1, 2, 3, 5, 6, 7})
        QTest::addRow("line %d, left", line) << 0 << line << Qt::LeftButton << QList<int>();
}

void TestRdSignaturePage::presses()
{
    QFETCH(int, entry);
    QFETCH(int, line);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QList<int>, request);
    // The panel and the document tab connect by name.
    QSignalSpy clicked(m_page, SIGNAL(sigItemClicked(SignaTriggerType, int, int)));
    // The signature is looked up as text at run time, so a mismatch shows here and not when
    // compiling.
    QVERIFY(clicked.isValid());

    QVERIFY(!pressLine(m_tree, lineOf(m_tree, entry, line), button));
    QCOMPARE(requests(clicked), request);
}

void TestRdSignaturePage::contextMenu_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QList<int>>("request"); // type, page, index
    QTest::newRow("verify") << 0 << "Verify signature" << QList<int>{3, 4, 1};
    QTest::newRow("skip to field") << 0 << "Skip to signature field" << QList<int>{2, 4, 1};
    QTest::newRow("properties") << 0 << "View signature properties" << QList<int>{0, 4, 1};
    QTest::newRow("second entry") << 1 << "Verify signature" << QList<int>{3, 0, 2};
    QTest::newRow("closed without choice") << 0 << QString() << QList<int>();
}

void TestRdSignaturePage::contextMenu()
{
    QFETCH(int, entry);
    QFETCH(QString, choice);
    QFETCH(QList<int>, request);
    // A press on the other entry first: the menu must report the entry it was opened on.
    QVERIFY(!pressLine(m_tree, lineOf(m_tree, 1 - entry, 4), Qt::LeftButton));
    // Created after the first press so that its request is not counted. For entry 0 that press
    // concerns page 0, index 2, while "verify" must then give exactly 3, 4, 1.
    QSignalSpy clicked(m_page, &RdSignaturePage::sigItemClicked);

    QVERIFY(pressLine(m_tree, lineOf(m_tree, entry, 0), Qt::RightButton, choice));
    QCOMPARE(requests(clicked), request);
}

QTEST_MAIN(TestRdSignaturePage)
#include "tst_rdsignaturepage.moc"

/*
 * Operates the table setting dialog through simulated input and checks the frame geometry, cell
 * padding, colour and column widths it leaves on a table. table() puts a table in a frame on a
 * fresh page, whenOpen() takes the lambda that works the dialog, and tableSetting() or the menu
 * entry then opens it and returns after it has closed. Lengths are typed in millimetres but stored
 * in pixels, so expected values are conversions. Column widths are percentages, while the column
 * view shows them as pixel sections. The dialog is one shared instance, so later tests also
 * destroy it, delete its table or change its target while it is open.
 */
#include "DialogInput.h"
#include "EditorProbe.h"
#include "docblock.h"
#include "docpage.h"
#include "doctable.h"
#include "tablesettingdialog.h"

#include "UnitTool.h"

#include <QColorDialog>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTextTable>
#include <QtTest>

#include <memory>

using namespace DialogInput;
using namespace EditorProbe;

namespace {
const double kMinimum = -1; // stands for the frame's minimum width

// QTextLength equality covers the kind of length as well as its number, so comparing with these
// also checks that widths are stored as percentages and not as fixed pixels.
QVector<QTextLength> percentages(const QList<double>& values)
{
    QVector<QTextLength> lengths;
    for (double value : values)
        lengths << QTextLength(QTextLength::PercentageLength, value);
    return lengths;
}

QTableWidget* columnView(QWidget* dialog)
{
    return dialog->findChild<QTableWidget*>(QStringLiteral("setTableCellWidth"));
}

// Drags the right edge of the column's header section to `to` in the header, as a mouse does.
void dragSectionEdge(QHeaderView* header, int column, int to)
{
    const int y = header->height() / 2;
    // Grabs the last pixel of the section, where the header starts a resize. The section grows by
    // the distance moved: one at 0 with size 80 is pressed at 79, and moving to 199 for `to` = 200
    // adds 120, which puts its edge at 200.
    const QPoint from(header->sectionViewportPosition(column) + header->sectionSize(column) - 1, y);
    const auto send = [header](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, header->viewport()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A move names no button of its own but reports the left one as held; without that the header
    // would not treat it as a drag.
    send(QEvent::MouseMove, QPoint(to - 1, y), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(to - 1, y), Qt::LeftButton, Qt::NoButton);
    // The last section stretches on a timer, as between a user's drag and next click.
    QTest::qWait(20);
}

QList<int> sectionSizes(QWidget* dialog)
{
    QList<int> sizes;
    const QHeaderView* header = columnView(dialog)->horizontalHeader();
    for (int column = 0; column < header->count(); ++column)
        sizes << header->sectionSize(column);
    return sizes;
}

// A colour chooser's answer: a colour, or cancelled when invalid.
void answerChooser(const QColor& colour)
{
    // The colour is captured by value because the lambda runs after this function has returned,
    // when the chooser opens.
    whenOpen([colour](QWidget* modal) {
        QColorDialog* chooser = qobject_cast<QColorDialog*>(modal);
        QVERIFY(chooser);
        if (!colour.isValid())
            return chooser->reject();
        chooser->setCurrentColor(colour);
        chooser->accept();
    });
}
}

class TestTableSettingDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void editsThroughTheOpener_data();
    void editsThroughTheOpener();
    void equalColumns();
    void customColumnsFromStorage();
    void equalToCustom();
    void resizedColumn();
    void colour_data();
    void colour();
    void tableWithoutFrame();
    void oneInstance();
    void releasedWhileOpen();
    void tableDeletedWhileOpen();
    void secondTargetLeavesTheFirst();

private:
    DocTable* table(const QRectF& frame, const QList<double>& custom = {});
    std::unique_ptr<DocPage> page;
};

void TestTableSettingDialog::init()
{
    page.reset(new DocPage);
}

// A table of 2 rows and 3 columns; custom percentages when given.
DocTable* TestTableSettingDialog::table(const QRectF& frame, const QList<double>& custom)
{
    DocTable* table = new DocTable(2, 3);
    DocBlock* block = new DocBlock;
    block->setWidget(table);
    block->setPos(frame.x(), frame.y());
    block->resize(frame.size());
    page->addBlock(block, DocPage::Body);
    if (!custom.isEmpty()) {
        QVector<QTextLength> widths = percentages(custom);
        table->setDefaultStyle(false);
        table->setColumnWidth(widths);
    }
    return table;
}

void TestTableSettingDialog::editsThroughTheOpener_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QVariantMap>("shown");
    QTest::addColumn<QRectF>("expected"); // x, y and width
    QTest::addColumn<double>("padding");

    // The shown values are these pixels in millimetres at 96 pixels to the inch, about 3.78 per
    // mm: 378 gives 100.01, 38 gives 10.05 and the padding of 5 gives 1.32. The other way, results
    // are whole pixels: 50 mm is 188.98, stored as 189, and 2 mm is 7.56, stored as 8. The
    // rectangle's height is not compared.
    const QRectF start(38, 76, 378, 0);
    QTest::newRow("untouched") << QStringList() << "ok"
                               << QVariantMap{{"tableWidth", 100.01}, {"table_x", 10.05}, {"table_y", 20.11},
                                              {"cellPadding", 1.32}}
                               << start << 5.0;
    QTest::newRow("typed") << QStringList{"type:tableWidth:50", "type:cellPadding:2", "type:table_x:20",
                                          "type:table_y:30"}
                           << "ok" << QVariantMap() << QRectF(76, 113, 189, 0) << 8.0;
    // These closes expect 189, the typed 50 mm, and not the starting 378: the edit is kept
    // whichever way the dialog is closed.
    for (const char* how : {"cancel", "escape", "close"})
        QTest::newRow(how) << QStringList{"type:tableWidth:50"} << how << QVariantMap() << QRectF(38, 76, 189, 0)
                           << 5.0;
    QTest::newRow("minus refused") << QStringList{"type:table_x:-5"} << "ok" << QVariantMap{{"table_x", 10.05}}
                                   << start << 5.0;
    QTest::newRow("digit past 10000 refused")
        << QStringList{"type:tableWidth:10001"} << "ok" << QVariantMap{{"tableWidth", 1000.0}}
        << QRectF(38, 76, 3780, 0) << 5.0;
    // The first ten digits make 1000099000, which is accepted; the final 1 would go past
    // 10000990000 and is refused. mmToPixel() works out the expected y for the accepted number.
    QTest::newRow("digit past 10000990000 refused")
        << QStringList{"type:table_y:10000990001"} << "ok" << QVariantMap{{"table_y", 1000099000.0}}
        << QRectF(38, UnitTool::mmToPixel(1000099000), 378, 0) << 5.0;
    QTest::newRow("width 0 gives the minimum") << QStringList{"type:tableWidth:0"} << "ok" << QVariantMap()
                                               << QRectF(38, 76, kMinimum, 0) << 5.0;
}

void TestTableSettingDialog::editsThroughTheOpener()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, how);
    QFETCH(QVariantMap, shown);
    QFETCH(QRectF, expected);
    QFETCH(double, padding);

    DocTable* target = table(QRectF(38, 76, 378, 60));
    DocBlock* frame = target->getBlock();
    // The minimum depends on a real frame, which does not exist when the data rows are built, so
    // the marker is replaced here.
    if (expected.width() == kMinimum)
        expected.setWidth(frame->effectiveSizeHint(Qt::MinimumSize).width());
    QVariantMap seen;
    whenOpen([&](QWidget* dialog) {
        act(dialog, steps);
        // Rounds to the two decimals used in the rows, so a reading of 10.054 compares equal to
        // 10.05. The function needs its namespace because the fetched variable `shown` hides it.
        for (const QString& name : shown.keys())
            seen[name] = std::round(DialogInput::shown(dialog, name) * 100) / 100;
        finish(dialog, how);
    });
    actionNamed(target->getMenu(), QStringLiteral("table setting"))->trigger();
    QCOMPARE(seen, shown);
    QCOMPARE(frame->pos(), expected.topLeft());
    QCOMPARE(frame->size().width(), expected.width());
    QCOMPARE(target->getTable()->format().cellPadding(), padding);
    QCOMPARE(target->getTableColor(), QColor(Qt::black));
}

void TestTableSettingDialog::equalColumns()
{
    DocTable* target = table(QRectF(0, 0, 378, 60));
    QList<int> modes;
    int columns = 0;
    whenOpen([&](QWidget* dialog) {
        showTab(dialog, QStringLiteral("sizeWidget"), 1);
        const QHeaderView* header = columnView(dialog)->horizontalHeader();
        columns = header->count();
        for (int column = 0; column < columns; ++column)
            modes << header->sectionResizeMode(column);
        finish(dialog, QStringLiteral("ok"));
    });
    target->tableSetting();
    QCOMPARE(columns, 3);
    // Stretch on each section is how the view shows equal columns; the stored style stays the
    // default one after OK.
    QCOMPARE(modes, (QList<int>{QHeaderView::Stretch, QHeaderView::Stretch, QHeaderView::Stretch}));
    QVERIFY(target->isDefaultStyle());
    QCOMPARE(target->getColumnWidth(), percentages({100.0 / 3, 100.0 / 3, 100.0 / 3}));
}

// A new dialog is filled while its column tab was never shown: the columns follow the view's real
// width once the tab shows.
void TestTableSettingDialog::customColumnsFromStorage()
{
    // An earlier test may have left a shared dialog whose column tab was already shown. Destroying
    // it forces the opener to build a new one.
    TableSettingDialog::destroyInstance();
    DocTable* target = table(QRectF(0, 0, 378, 60), {20, 30, 50});
    QStringList labels;
    QList<int> sizes;
    int visibleWidth = 0;
    whenOpen([&](QWidget* dialog) {
        showTab(dialog, QStringLiteral("sizeWidget"), 1);
        QTableWidget* view = columnView(dialog);
        for (int column = 0; column < view->columnCount(); ++column)
            labels << view->horizontalHeaderItem(column)->text();
        sizes = sectionSizes(dialog);
        visibleWidth = view->viewport()->width();
        finish(dialog, QStringLiteral("ok"));
    });
    target->tableSetting();
    QCOMPARE(labels, (QStringList{"1", "2", "3"}));
    // A child widget that has not been laid out has Qt's default width of 100, so a larger value
    // shows that the view got its real size before it was measured.
    QVERIFY(visibleWidth > 100);
    // The last section is left out because it stretches over whatever remains. In a view 401 wide
    // the first two are 80 and 120, cut down from 80.2 and 120.3.
    QCOMPARE(sizes.mid(0, 2), (QList<int>{int(visibleWidth * 0.2), int(visibleWidth * 0.3)}));
    QVERIFY(!target->isDefaultStyle());
    // Without a resize the percentages must come back as they were. Working them out again from
    // the sections would lose precision: 80 of 401 pixels is 19.95, not 20.
    QCOMPARE(target->getColumnWidth(), percentages({20, 30, 50}));
}

void TestTableSettingDialog::equalToCustom()
{
    DocTable* target = table(QRectF(0, 0, 378, 60));
    QStringList labels;
    whenOpen([&](QWidget* dialog) {
        act(dialog, {"tab:sizeWidget:1", "click:customCol"});
        if (QTest::currentTestFailed())
            return;
        QTableWidget* view = columnView(dialog);
        for (int column = 0; column < view->columnCount(); ++column)
            labels << view->horizontalHeaderItem(column)->text();
        finish(dialog, QStringLiteral("ok"));
    });
    target->tableSetting();
    QCOMPARE(labels, (QStringList{"1", "2", "3"}));
    // The switch alone changes the style; the widths keep their equal thirds.
    QVERIFY(!target->isDefaultStyle());
    QCOMPARE(target->getColumnWidth(), percentages({100.0 / 3, 100.0 / 3, 100.0 / 3}));
}

void TestTableSettingDialog::resizedColumn()
{
    DocTable* target = table(QRectF(0, 0, 378, 60), {20, 30, 50});
    int visibleWidth = 0;
    whenOpen([&](QWidget* dialog) {
        showTab(dialog, QStringLiteral("sizeWidget"), 1);
        QTableWidget* view = columnView(dialog);
        visibleWidth = view->viewport()->width();
        // Half the view's width should be stored as 50 percent. One pixel is 100 / visibleWidth
        // percent, for example 0.25 in a view 400 wide, which is the tolerance used below.
        dragSectionEdge(view->horizontalHeader(), 0, visibleWidth / 2);
        finish(dialog, QStringLiteral("ok"));
    });
    target->tableSetting();
    const QVector<QTextLength> widths = target->getColumnWidth();
    QCOMPARE(widths.size(), 3);
    // Within one pixel of the view's width.
    QVERIFY2(qAbs(widths.at(0).rawValue() - 50) < 100.0 / visibleWidth,
             qPrintable(QString::number(widths.at(0).rawValue())));
    // The second column stays near its 30 percent, so the last one gives up the space, going from
    // 50 to about 20, and the sum remains 100.
    QVERIFY(widths.at(1).rawValue() > 25 && widths.at(1).rawValue() < 35);
    QVERIFY(qFuzzyCompare(widths.at(0).rawValue() + widths.at(1).rawValue() + widths.at(2).rawValue(), 100.0));
}

void TestTableSettingDialog::colour_data()
{
    QTest::addColumn<QColor>("picked");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("picked, OK") << QColor(Qt::red) << "ok" << QColor(Qt::red);
    QTest::newRow("picked, Cancel") << QColor(Qt::blue) << "cancel" << QColor(Qt::blue);
    // An invalid colour makes answerChooser() reject, so the table must keep the dark green that
    // colour() sets beforehand.
    QTest::newRow("chooser cancelled") << QColor() << "ok" << QColor(Qt::darkGreen);
}

// The dialog applies on every close, so a colour picked and then cancelled is applied as well.
void TestTableSettingDialog::colour()
{
    QFETCH(QColor, picked);
    QFETCH(QString, how);
    QFETCH(QColor, expected);
    DocTable* target = table(QRectF(0, 0, 378, 60));
    target->setTableColor(Qt::darkGreen);
    whenOpen([&](QWidget* dialog) {
        showTab(dialog, QStringLiteral("sizeWidget"), 0);
        // Has to be registered before the click, which opens the chooser as a second modal window
        // on top of this dialog.
        answerChooser(picked);
        click(dialog, QStringLiteral("table_color"));
        finish(dialog, how);
    });
    target->tableSetting();
    QCOMPARE(target->getTableColor(), expected);
}

void TestTableSettingDialog::tableWithoutFrame()
{
    DocTable target(2, 3);
    whenOpen([&](QWidget* dialog) {
        act(dialog, {"type:cellPadding:3", "type:tableWidth:50"});
        finish(dialog, QStringLiteral("ok"));
    });
    target.tableSetting();
    // Without a frame the dialog still opens and closes, but nothing is applied: 3 mm would have
    // made the padding 11, and it stays at 5.
    QCOMPARE(target.getTable()->format().cellPadding(), 5.0);
    QVERIFY(!target.getBlock());
}

void TestTableSettingDialog::oneInstance()
{
    QPointer<TableSettingDialog> first = TableSettingDialog::getInstance();
    QCOMPARE(TableSettingDialog::getInstance(), first.data());
    TableSettingDialog::destroyInstance();
    // destroyInstance() deletes the dialog at once, which the QPointer shows. Deleting `second`
    // directly must also clear the shared pointer, or the next getInstance() would return a
    // dangling one.
    QVERIFY(first.isNull());
    QPointer<TableSettingDialog> second = TableSettingDialog::getInstance();
    delete second.data();
    TableSettingDialog* third = TableSettingDialog::getInstance();
    QVERIFY(third);
    DocTable* target = table(QRectF(0, 0, 378, 60));
    QCOMPARE(TableSettingDialog::getInstance(target), third);
    whenOpen([&](QWidget* dialog) {
        QCOMPARE(dialog, third);
        type(dialog, QStringLiteral("table_x"), QStringLiteral("10"));
        finish(dialog, QStringLiteral("ok"));
    });
    target->tableSetting();
    QCOMPARE(target->getBlock()->pos().x(), 38.0);
}

void TestTableSettingDialog::releasedWhileOpen()
{
    DocTable* target = table(QRectF(38, 76, 378, 60));
    QPointer<TableSettingDialog> released;
    whenOpen([&](QWidget* dialog) {
        released = TableSettingDialog::getInstance();
        type(dialog, QStringLiteral("table_x"), QStringLiteral("20"));
        // `dialog` is gone after this line, so there is no finish(). tableSetting() still has to
        // return normally, and the typed 20 mm must not be applied: the frame stays at 38, 76.
        TableSettingDialog::destroyInstance();
    });
    target->tableSetting();
    QVERIFY(released.isNull());
    QCOMPARE(target->getBlock()->pos(), QPointF(38, 76));
    QVERIFY(TableSettingDialog::getInstance());
}

void TestTableSettingDialog::tableDeletedWhileOpen()
{
    DocTable* target = table(QRectF(0, 0, 378, 60));
    bool stillOpen = true;
    whenOpen([&](QWidget* dialog) {
        type(dialog, QStringLiteral("tableWidth"), QStringLiteral("50"));
        DocBlock* frame = target->getBlock();
        // An edit is pending and tableSetting() is still running when the frame goes. The dialog
        // has to close by itself, and `target` is not touched after the call.
        frame->remove();
        delete frame;
        stillOpen = dialog->isVisible();
    });
    target->tableSetting();
    QVERIFY(!stillOpen);
}

void TestTableSettingDialog::secondTargetLeavesTheFirst()
{
    // The fractional position and width help to catch a write to `a`: values applied by the dialog
    // are whole pixels, so even putting its own numbers back would be likely to change 10.5 or
    // 200.5.
    DocTable* a = table(QRectF(10.5, 20.25, 200.5, 60), {20, 30, 50});
    DocTable* b = table(QRectF(0, 0, 378, 60));
    const QRectF frameA(a->getBlock()->pos(), a->getBlock()->size());
    const QTextTableFormat formatA = a->getTable()->format();
    whenOpen([&](QWidget* dialog) {
        // The dialog is open for `b`, so this call must leave its target alone. The 10 mm and the
        // custom columns belong to `b`, giving x = 38 and a style that is no longer the default.
        TableSettingDialog::getInstance()->init(a);
        act(dialog, {"type:table_x:10", "tab:sizeWidget:1", "click:customCol"});
        finish(dialog, QStringLiteral("ok"));
    });
    b->tableSetting();
    QCOMPARE(QRectF(a->getBlock()->pos(), a->getBlock()->size()), frameA);
    QCOMPARE(a->getTable()->format(), formatA);
    QCOMPARE(b->getBlock()->pos().x(), 38.0);
    QVERIFY(!b->isDefaultStyle());
}

QTEST_MAIN(TestTableSettingDialog)
#include "tst_tablesettingdialog.moc"

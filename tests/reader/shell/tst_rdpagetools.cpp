/*
 * Tests the tool bar button and the two tools built from it, one for turning pages and one for
 * zooming. Input is given as simulated clicks, keys or direct slot calls, and the result is read
 * from the signals and from the texts in the child widgets. Pages are counted from 0 in the
 * setters and signals but from 1 in the entry field, and a scale of 1.0 is shown as 100%.
 */
#include "rdpagetoolwidget.h"
#include "rdscaletoolwidget.h"
#include "rdtoolbaritem.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {
// Each button state gets a picture in its own colour, so a single pixel tells which picture was
// drawn. The file lives in the caller's directory and disappears with it.
QString solidImage(const QTemporaryDir& dir, const QString& name, const QColor& color)
{
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(color);
    const QString path = dir.filePath(name + ".png");
    image.save(path);
    return path;
}

// The tool's buttons from left to right.
QList<RdToolBarItem*> buttonsOf(QWidget* tool)
{
    QList<RdToolBarItem*> buttons = tool->findChildren<RdToolBarItem*>();
    // The children are found in the order they were added, which needn't match their places on
    // screen. Callers that use the positions resize the tool first.
    std::sort(buttons.begin(), buttons.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    return buttons;
}

// Delivers the event at once and without moving the real mouse pointer. sendEvent doesn't take
// ownership, so an event on the stack is fine here.
void sendEvent(QWidget* widget, QEvent::Type type)
{
    QEvent event(type);
    QCoreApplication::sendEvent(widget, &event);
}

// Shown, because the list's pop-up and key handling need a window; at a scale as with a document open.
bool showAt(RdScaleToolWidget& tool, double scale)
{
    tool.resize(170, 45);
    tool.show();
    tool.setScale(scale);
    return QTest::qWaitForWindowExposed(&tool);
}

// Takes the first argument of every recorded signal, so one comparison covers both the number of
// signals and their values.
QList<double> scales(const QSignalSpy& spy)
{
    QList<double> values;
    for (const QList<QVariant>& arguments : spy)
        values.append(arguments.at(0).toDouble());
    return values;
}
}

class TestRdPageTools : public QObject
{
    Q_OBJECT
private slots:
    void toolBarItemClicks();
    void toolBarItemPaints_data();
    void toolBarItemPaints();
    void disabledToolBarItemIsSilent();

    void pageToolWithoutDocument();
    void pageToolSteps();
    void pageEntry_data();
    void pageEntry();

    void zoomButtons_data();
    void zoomButtons();
    void zoomListChoice();
    void zoomTyped_data();
    void zoomTyped();
    void zoomToolEnabling();
};

void TestRdPageTools::toolBarItemClicks()
{
    RdToolBarItem item;
    item.resize(30, 30);
    QSignalSpy clicked(&item, &RdToolBarItem::sigClicked);

    QTest::mouseClick(&item, Qt::LeftButton, {}, QPoint(15, 15));
    QCOMPARE(clicked.count(), 1);

    QTest::mousePress(&item, Qt::LeftButton, {}, QPoint(15, 15));
    // The button is 30 wide, so x = 40 lies outside it. Letting go there cancels the click, and
    // the count stays at 1.
    QTest::mouseRelease(&item, Qt::LeftButton, {}, QPoint(40, 15));
    QCOMPARE(clicked.count(), 1);
}

void TestRdPageTools::toolBarItemPaints_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QColor>("centre");
    QTest::addColumn<QColor>("background");
    QTest::newRow("normal") << "normal" << QColor(Qt::red) << QColor(Qt::white);
    // Hovering alone shows the picture given to setPressImage, on a tinted background.
    QTest::newRow("hovered") << "hovered" << QColor(Qt::green) << QColor(241, 249, 246);
    QTest::newRow("disabled") << "disabled" << QColor(Qt::blue) << QColor(Qt::white);
}

void TestRdPageTools::toolBarItemPaints()
{
    QFETCH(QString, state);
    QFETCH(QColor, centre);
    QFETCH(QColor, background);
    QTemporaryDir dir;
    RdToolBarItem item;
    item.resize(30, 30);
    item.setNormalImage(solidImage(dir, "normal", Qt::red));
    item.setPressImage(solidImage(dir, "press", Qt::green));
    item.setDisableImage(solidImage(dir, "disabled", Qt::blue));
    item.setStatusTips("Open file");
    QSignalSpy hovered(&item, &RdToolBarItem::sigHovered);
    // Sent while the item is still enabled, because a disabled item doesn't react to the pointer.
    if (state == "hovered")
        sendEvent(&item, QEvent::Enter);
    item.setEnabled(state != "disabled");

    const QImage shot = item.grab().toImage();
    // The middle of the item lies on the picture, while the point at 3, 3 lies outside it and
    // shows the background.
    QCOMPARE(shot.pixelColor(15, 15), centre);
    QCOMPARE(shot.pixelColor(3, 3), background);
    QCOMPARE(hovered.count(), state == "hovered" ? 1 : 0);
    if (!hovered.isEmpty())
        QCOMPARE(hovered.at(0).at(0).toString(), QString("Open file"));
}

// Qt withholds mouse presses from a disabled widget but still delivers enter and leave events, so
// the item has to keep quiet about those by itself.
void TestRdPageTools::disabledToolBarItemIsSilent()
{
    RdToolBarItem item;
    item.resize(30, 30);
    item.setEnabled(false);
    QSignalSpy clicked(&item, &RdToolBarItem::sigClicked);
    QSignalSpy hovered(&item, &RdToolBarItem::sigHovered);
    QSignalSpy leaved(&item, &RdToolBarItem::sigLeaved);
    sendEvent(&item, QEvent::Enter);
    QTest::mouseClick(&item, Qt::LeftButton, {}, QPoint(15, 15));
    sendEvent(&item, QEvent::Leave);
    // Counts can't be negative, so a sum of 0 means that none of the three signals was sent.
    QCOMPARE(clicked.count() + hovered.count() + leaved.count(), 0);
}

void TestRdPageTools::pageToolWithoutDocument()
{
    RdPageToolWidget tool;
    tool.resize(170, 45);
    tool.setTotalPage(3);
    tool.setCurrentPage(2);
    // Called after a page and a total have been set, to show that it removes both: no number after
    // the slash, an empty entry and no way to step.
    tool.initNormal();
    const QList<RdToolBarItem*> buttons = buttonsOf(&tool);
    QVERIFY(!buttons.at(0)->isEnabled());
    QVERIFY(!buttons.at(1)->isEnabled());
    QCOMPARE(tool.findChild<QLabel*>()->text(), QString("/"));
    QCOMPARE(tool.findChild<QLineEdit*>()->text(), QString());
}

void TestRdPageTools::pageToolSteps()
{
    RdPageToolWidget tool;
    tool.resize(170, 45);
    // Set up before the total and the page are, so the count of 4 further down also shows that the
    // setters send no signal.
    QSignalSpy turned(&tool, SIGNAL(sigTurnToPage(int)));
    tool.setTotalPage(5);
    // Page 0 is the first one, so there is nothing before it and only the next button works.
    tool.setCurrentPage(0);
    const QList<RdToolBarItem*> buttons = buttonsOf(&tool);
    RdToolBarItem* previous = buttons.at(0);
    RdToolBarItem* next = buttons.at(1);
    QCOMPARE(tool.findChild<QLabel*>()->text(), QString("/5"));
    QVERIFY(!previous->isEnabled());
    QVERIFY(next->isEnabled());

    // Four steps lead from page 0 to page 4, the last of five. The signals carry 1, 2, 3 and 4,
    // and the entry then shows 5.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(next, Qt::LeftButton, {}, QPoint(15, 15));
    QCOMPARE(turned.count(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(turned.at(i).at(0).toInt(), i + 1);
    QVERIFY(!next->isEnabled());
    QVERIFY(previous->isEnabled());
    QCOMPARE(tool.findChild<QLineEdit*>()->text(), QString("5"));

    QTest::mouseClick(previous, Qt::LeftButton, {}, QPoint(15, 15));
    QCOMPARE(turned.last().at(0).toInt(), 3);
    QCOMPARE(tool.findChild<QLineEdit*>()->text(), QString("4"));
}

void TestRdPageTools::pageEntry_data()
{
    QTest::addColumn<QString>("typed");
    // The page expected in the signal, counted from 0, so typing 3 gives 2. A value of -1 marks an
    // entry that must be refused: outside 1 to 5, not a number, or empty.
    QTest::addColumn<int>("page");
    QTest::newRow("3") << "3" << 2;
    QTest::newRow("last") << "5" << 4;
    QTest::newRow("0") << "0" << -1;
    QTest::newRow("6") << "6" << -1;
    QTest::newRow("-1") << "-1" << -1;
    QTest::newRow("letters") << "abc" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestRdPageTools::pageEntry()
{
    QFETCH(QString, typed);
    QFETCH(int, page);
    RdPageToolWidget tool;
    tool.setTotalPage(5);
    tool.setCurrentPage(1);
    QSignalSpy turned(&tool, &RdPageToolWidget::sigTurnToPage);
    QLineEdit* entry = tool.findChild<QLineEdit*>();
    entry->setText(typed);
    QTest::keyClick(entry, Qt::Key_Return);

    if (page < 0) {
        QCOMPARE(turned.count(), 0);
        // A refused entry is replaced by the current page, which is shown as 2 because the test
        // set page 1.
        QCOMPARE(entry->text(), QString("2"));
    } else {
        QCOMPARE(turned.count(), 1);
        QCOMPARE(turned.at(0).at(0).toInt(), page);
        QCOMPARE(entry->text(), typed);
    }
}

void TestRdPageTools::zoomButtons_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<bool>("zoomIn");
    QTest::addColumn<double>("to");
    QTest::addColumn<QString>("shown");
    // The rows fit steps of 0.25 kept between 0.1 and 8, except that 0.1 goes up to 0.25 and not
    // to 0.35.
    QTest::newRow("in from 0.1") << 0.1 << true << 0.25 << "25%";
    QTest::newRow("in from 1") << 1.0 << true << 1.25 << "125%";
    QTest::newRow("in from 7.9") << 7.9 << true << 8.0 << "800%";
    QTest::newRow("in from 8") << 8.0 << true << 8.0 << "800%";
    QTest::newRow("out from 0.5") << 0.5 << false << 0.25 << "25%";
    QTest::newRow("out from 0.25") << 0.25 << false << 0.1 << "10%";
    // A full step down from 0.3 would give 0.05, so the lower limit of 0.1 applies.
    QTest::newRow("out from 0.3") << 0.3 << false << 0.1 << "10%";
    QTest::newRow("out from 0.1") << 0.1 << false << 0.1 << "10%";
}

void TestRdPageTools::zoomButtons()
{
    QFETCH(double, from);
    QFETCH(bool, zoomIn);
    QFETCH(double, to);
    QFETCH(QString, shown);
    RdScaleToolWidget tool;
    // The main window connects by name with qreal.
    QSignalSpy changed(&tool, SIGNAL(sigScaleChanged(qreal)));
    // A signal named by text is looked up only at run time, so a changed name or argument type
    // would otherwise go unnoticed.
    QVERIFY(changed.isValid());
    tool.setScale(from);
    // Setting the scale from outside must not be reported back. Only the user's own actions send
    // the signal.
    QCOMPARE(changed.count(), 0);
    if (zoomIn)
        tool.onZoomInClicked();
    else
        tool.onZoomOutClicked();
    // Exactly one signal is expected, even at a limit where the scale stays the same, as in the
    // rows that start from 8 zooming in or from 0.1 zooming out.
    QCOMPARE(scales(changed), QList<double>{to});
    QCOMPARE(tool.findChild<QComboBox*>()->currentText(), shown);
}

// Choosing an entry zooms also when it is the list's current entry and the buttons moved away from it.
void TestRdPageTools::zoomListChoice()
{
    RdScaleToolWidget tool;
    QVERIFY(showAt(tool, 1.0));
    QSignalSpy changed(&tool, &RdScaleToolWidget::sigScaleChanged);
    QComboBox* list = tool.findChild<QComboBox*>();

    const auto choose = [list](const QString& text) {
        // The list has to be open before the click, as an entry's position is only meaningful once
        // the view is laid out. The text must match an existing entry exactly.
        list->showPopup();
        QAbstractItemView* view = list->view();
        const QModelIndex index = list->model()->index(list->findText(text), 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    };
    choose("150%");
    QCOMPARE(scales(changed), QList<double>{1.5});
    tool.onZoomInClicked();
    choose("150%");
    // The extra parentheses keep the commas of the list from being read as separate macro
    // arguments.
    QCOMPARE(scales(changed), (QList<double>{1.5, 1.75, 1.5}));
    QCOMPARE(list->currentText(), QString("150%"));
}

void TestRdPageTools::zoomTyped_data()
{
    QTest::addColumn<QString>("typed");
    // The expected scale, with 0.0 marking a text that must be refused. Whole percentages from 10
    // to 800 are accepted, with or without the percent sign.
    QTest::addColumn<double>("scale");
    QTest::newRow("30") << "30" << 0.3;
    QTest::newRow("30 with percent") << "30%" << 0.3;
    QTest::newRow("lowest") << "10%" << 0.1;
    QTest::newRow("highest") << "800%" << 8.0;
    QTest::newRow("an entry of the list") << "200%" << 2.0;
    QTest::newRow("0") << "0" << 0.0;
    QTest::newRow("negative") << "-50" << 0.0;
    QTest::newRow("below 10") << "9" << 0.0;
    QTest::newRow("above 800") << "801" << 0.0;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("fraction") << "12.5" << 0.0;
}

void TestRdPageTools::zoomTyped()
{
    QFETCH(QString, typed);
    QFETCH(double, scale);
    RdScaleToolWidget tool;
    QVERIFY(showAt(tool, 1.25));
    QSignalSpy changed(&tool, &RdScaleToolWidget::sigScaleChanged);
    QComboBox* list = tool.findChild<QComboBox*>();
    const int entries = list->count();

    // Selecting the old text makes the typed characters replace it instead of being added to 125%.
    list->lineEdit()->selectAll();
    QTest::keyClicks(list, typed);
    QTest::keyClick(list, Qt::Key_Return);

    if (scale == 0.0) {
        QCOMPARE(changed.count(), 0);
        QCOMPARE(list->currentText(), QString("125%"));
        // An editable combo box by default adds what was typed to its list on Return, so a refused
        // text must be shown not to have stayed there.
        QCOMPARE(list->count(), entries);
        QCOMPARE(list->findText(typed), -1);
    } else {
        QCOMPARE(scales(changed), QList<double>{scale});
        // An accepted text can be found in the list just as it was typed, so 30 is there without a
        // percent sign.
        QVERIFY(list->findText(typed) >= 0);
    }
}

void TestRdPageTools::zoomToolEnabling()
{
    RdScaleToolWidget tool;
    QList<QWidget*> controls{tool.findChild<QComboBox*>()};
    for (RdToolBarItem* button : buttonsOf(&tool))
        controls.append(button);
    QCOMPARE(controls.size(), 3);
    // Counts afresh on every call, so the same lambda shows the state after each change.
    const auto enabled = [&controls] {
        return std::count_if(controls.begin(), controls.end(), [](QWidget* w) { return w->isEnabled(); });
    };
    // The tool starts disabled. Setting a scale enables the list and both buttons, and
    // setStatus(false) disables them all again.
    QCOMPARE(enabled(), 0);
    tool.setScale(1.0);
    QCOMPARE(enabled(), 3);
    tool.setStatus(false);
    QCOMPARE(enabled(), 0);
}

QTEST_MAIN(TestRdPageTools)
#include "tst_rdpagetools.moc"

/*
 * Works the page dialog through its openers, DocPage::dialogPageSetting and
 * DocPassage::activatePageDialog, and checks which pages and which defaults of a passage change. A
 * test builds a passage of A4 pages, registers a callback with whenOpen, calls an opener that
 * returns after the dialog closes, and compares the pages as strings from pageState(). Steps are
 * written as "verb:control:value" and carried out in order by act(). PageDialog is a single shared
 * instance, so several tests check that it stays bound to the right target.
 */
#include "DialogInput.h"
#include "docpage.h"
#include "docpassage.h"
#include "pagedialog.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace DialogInput;

namespace {
// A page as "width x height", its working area's switch and the area "x,y,width,height".
QString pageState(const DocPage* page)
{
    const QRectF area = page->getWorkingArea();
    // arg() writes a double without trailing zeros, so 210.0 becomes "210" and 12.5 stays "12.5",
    // the form the expected strings use.
    return QStringLiteral("%1x%2 %3 %4,%5,%6,%7")
        .arg(page->getWidth())
        .arg(page->getHeight())
        .arg(page->usesWorkingArea() ? "on" : "off")
        .arg(area.x())
        .arg(area.y())
        .arg(area.width())
        .arg(area.height());
}

QStringList pageStates(DocPassage* passage)
{
    QStringList states;
    for (const DocPage* page : *passage->getPages())
        states << pageState(page);
    return states;
}

// Control states, and "enabled:name" for whether a control is enabled.
QVariantMap seenStates(QWidget* dialog, const QStringList& names)
{
    QVariantMap seen;
    for (const QString& name : names) {
        // The prefix "enabled:" is 8 characters long, and the rest is the object name of the
        // control.
        if (name.startsWith(QLatin1String("enabled:")))
            seen[name] = dialog->findChild<QWidget*>(name.mid(8))->isEnabled();
        else
            seen[name] = state(dialog, name);
    }
    return seen;
}

QStringList repeated(int count, const QString& state)
{
    QStringList states;
    for (int index = 0; index < count; ++index)
        states << state;
    return states;
}

// This is the state that passage() gives its pages. The string lists x and y first, while
// setWorkingArea() takes width and height first: 150, 200, 20, 30.
const QString kA4 = QStringLiteral("210x297 on 20,30,150,200");
// Switching the working area off in the dialog makes the area cover the whole page.
const QString kA4Plain = QStringLiteral("210x297 off 0,0,210,297");
}

// The page size signal carries a pointer to a vector. The type must be declared here and
// registered before the first spy is made, or the argument could not be recorded and read back.
Q_DECLARE_METATYPE(QVector<int>*)

class TestPageDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void editsThroughTheOpener_data();
    void editsThroughTheOpener();
    void roundedSizes();
    void defaultPage_data();
    void defaultPage();
    void unappliedCloses_data();
    void unappliedCloses();
    void pageOutsideThePassage();
    void oneInstance();
    void targetDeletedWhileOpen_data();
    void targetDeletedWhileOpen();
    void secondTargetLeavesTheFirst();

private:
    // A passage of `count` A4 pages with a working area, page `current` (0-based) the activated one.
    DocPassage* passage(int count, int current, std::unique_ptr<DocPassage>& owner);
    std::unique_ptr<DocPassage> document;
};

void TestPageDialog::initTestCase()
{
    qRegisterMetaType<QVector<int>*>();
}

void TestPageDialog::init()
{
    document.reset();
}

// The caller supplies the owner so that a test can hold two passages at once; whatever the owner
// held before is destroyed.
DocPassage* TestPageDialog::passage(int count, int current, std::unique_ptr<DocPassage>& owner)
{
    owner.reset(new DocPassage);
    for (int index = 0; index < count; ++index) {
        DocPage* page = new DocPage(210, 297, 1.0);
        owner->appendNewPage(page);
        page->setWorkingArea(true, 150, 200, 20, 30);
    }
    owner->setCurrentActivedPage(owner->getPage(current));
    return owner.get();
}

void TestPageDialog::editsThroughTheOpener_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QVariantMap>("shown");
    QTest::addColumn<QStringList>("expected");

    // 210x297 is recognised as A4. The range and list controls start disabled, since the dialog
    // opens with the current page as its scope.
    QTest::newRow("untouched") << 1 << 0 << QStringList()
                               << QVariantMap{{"CurrentSelectPageSize", "A4"}, {"enabled:CurrentWorkingAreaX", true},
                                              {"enabled:PageRangeLowerBound", false},
                                              {"enabled:SpecificPage", false}}
                               << QStringList{kA4};
    QTest::newRow("A3 to all pages") << 3 << 0
                                     << QStringList{"choose:CurrentSelectPageSize:A3", "click:AllPagesRadioButton"}
                                     << QVariantMap{{"CurrentSelectPageSize", "A3"}, {"CurrentPageSizeWidth", 297.0}}
                                     << repeated(3, "297x420 on 20,30,150,200");
    // Page index 1 is current, so the first page keeps its size. The typed width turns A3 into a
    // custom size but leaves the A3 height of 420.
    QTest::newRow("edited width is Customized")
        << 2 << 1 << QStringList{"choose:CurrentSelectPageSize:A3", "type:CurrentPageSizeWidth:300"}
        << QVariantMap{{"CurrentSelectPageSize", "Customized"}} << QStringList{kA4, "300x420 on 20,30,150,200"};
    // The typed 210 equals the height A5 already has, so finishing an edit is enough to switch to
    // Customized, even with no change of value.
    QTest::newRow("editing finished unchanged is Customized")
        << 1 << 0 << QStringList{"choose:CurrentSelectPageSize:A5", "type:CurrentPageSizeHeight:210"}
        << QVariantMap{{"CurrentSelectPageSize", "Customized"}} << QStringList{"148x210 on 20,30,150,200"};
    QTest::newRow("box off") << 1 << 0 << QStringList{"click:CurrentSetWorkingAreaChecked"}
                             << QVariantMap{{"enabled:CurrentWorkingAreaX", false},
                                            {"enabled:CurrentWorkingAreaHeight", false},
                                            {"CurrentWorkingAreaWidth", 210.0}}
                             << QStringList{kA4Plain};
    // A typed fraction is kept, unlike the page's own fractions, which are rounded on opening as
    // roundedSizes shows.
    QTest::newRow("area edited") << 1 << 0
                                 << QStringList{"type:CurrentWorkingAreaX:12.5", "type:CurrentWorkingAreaHeight:99"}
                                 << QVariantMap() << QStringList{"210x297 on 12.5,30,150,99"};
    QStringList lastThree{kA4, kA4, "100x297 on 20,30,150,200", "100x297 on 20,30,150,200",
                          "100x297 on 20,30,150,200"};
    // Index 2 is page number 3, so the range opens as 3 to 5, from the current page to the last,
    // and the first two pages stay A4.
    QTest::newRow("page range from the current page")
        << 5 << 2 << QStringList{"type:CurrentPageSizeWidth:100", "click:PageRangeRadioButton"}
        << QVariantMap{{"PageRangeLowerBound", 3}, {"PageRangeUpperBound", 5}, {"enabled:PageRangeLowerBound", true}}
        << lastThree;
    QStringList middle = lastThree;
    middle[4] = kA4;
    // The upper bound goes to 4. A lower bound of 5 would then pass it and is refused, and 9 is
    // beyond the five pages, so the range stays 3 to 4.
    QTest::newRow("range bounds held")
        << 5 << 2
        << QStringList{"type:CurrentPageSizeWidth:100", "click:PageRangeRadioButton", "type:PageRangeUpperBound:4",
                       "type:PageRangeLowerBound:5", "type:PageRangeUpperBound:9"}
        << QVariantMap{{"PageRangeLowerBound", 3}, {"PageRangeUpperBound", 4}} << middle;
    const QString narrow = QStringLiteral("100x297 on 20,30,150,200");
    // The list reads as pages 1, 3 and 4; 9 is past the end and is skipped without spoiling the
    // others.
    QTest::newRow("specific pages")
        << 5 << 0 << QStringList{"type:CurrentPageSizeWidth:100", "click:SpecificPageRadioButton",
                                 "type:SpecificPage:1, 3-4, 9"}
        << QVariantMap{{"enabled:SpecificPage", true}, {"enabled:PageRangeUpperBound", false}}
        << QStringList{narrow, kA4, narrow, narrow, kA4};
    // A full-width comma and blanks separate entries as well, which gives 5, 2 and 2-3. The
    // letter, 0, the reversed range 4-2 and -1 add nothing, so pages 1 and 4 stay A4.
    QTest::newRow("specific pages, full-width comma and blanks")
        << 5 << 0 << QStringList{"type:CurrentPageSizeWidth:100", "click:SpecificPageRadioButton",
                                 "type:SpecificPage:5\uff0c2  2-3 x 0 4-2 -1"}
        << QVariantMap() << QStringList{kA4, narrow, narrow, kA4, narrow};
    // The long number does not fit in a 32-bit int. With no usable entry no page changes, not even
    // the current one.
    QTest::newRow("specific pages, none readable")
        << 2 << 0 << QStringList{"type:CurrentPageSizeWidth:100", "click:SpecificPageRadioButton",
                                 "type:SpecificPage:a; 99999999999"}
        << QVariantMap() << QStringList{kA4, kA4};
    QTest::newRow("minus refused") << 1 << 0 << QStringList{"type:CurrentWorkingAreaY:-5"}
                                   << QVariantMap{{"CurrentWorkingAreaY", 30.0}} << QStringList{kA4};
    // The fifth digit would make 10001, so it is dropped and 1000 stays in the field and is
    // applied.
    QTest::newRow("digit past 10000 refused") << 1 << 0 << QStringList{"type:CurrentPageSizeWidth:10001"}
                                              << QVariantMap{{"CurrentPageSizeWidth", 1000.0}}
                                              << QStringList{"1000x297 on 20,30,150,200"};
    QTest::newRow("0 mm refused") << 1 << 0 << QStringList{"type:CurrentPageSizeWidth:0"}
                                  << QVariantMap{{"CurrentPageSizeWidth", 210.0}} << QStringList{kA4};
}

void TestPageDialog::editsThroughTheOpener()
{
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(QStringList, steps);
    QFETCH(QVariantMap, shown);
    QFETCH(QStringList, expected);

    DocPassage* target = passage(count, current, document);
    QVariantMap seen;
    whenOpen([&](QWidget* dialog) {
        showTab(dialog, QStringLiteral("tabWidget"), 0);
        act(dialog, steps);
        // The controls are read before OK, while they still show the result of the steps.
        seen = seenStates(dialog, shown.keys());
        finish(dialog, QStringLiteral("ok"));
    });
    target->getPage(current)->dialogPageSetting();
    for (const QString& name : shown.keys())
        QCOMPARE(seen[name], shown[name]);
    QCOMPARE(pageStates(target), expected);
}

// Shown as whole millimetres, sent as shown.
void TestPageDialog::roundedSizes()
{
    DocPassage* target = passage(1, 0, document);
    // 210.4 becomes 210, 296.6 becomes 297, and the halves 199.5 and 30.5 go up to 200 and 31.
    // Pressing OK without an edit writes these whole values to the page.
    target->getPage(0)->setSize(210.4, 296.6);
    target->getPage(0)->setWorkingArea(true, 150.4, 199.5, 20.2, 30.5);
    QVariantMap seen;
    whenOpen([&](QWidget* dialog) {
        seen = states(dialog, {"CurrentPageSizeWidth", "CurrentPageSizeHeight", "CurrentWorkingAreaHeight",
                               "CurrentWorkingAreaY"});
        finish(dialog, QStringLiteral("ok"));
    });
    target->activatePageDialog();
    QCOMPARE(seen, (QVariantMap{{"CurrentPageSizeWidth", 210.0}, {"CurrentPageSizeHeight", 297.0},
                                {"CurrentWorkingAreaHeight", 200.0}, {"CurrentWorkingAreaY", 31.0}}));
    QCOMPARE(pageStates(target), QStringList{"210x297 on 20,31,150,200"});
}

void TestPageDialog::defaultPage_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("sent");
    QTest::addColumn<QString>("added"); // a page added after the dialog closed

    // The defaults set by the test have the working area off with an empty rectangle, which
    // differs from the full-page area left by switching the box off.
    const QString fromDefaults = QStringLiteral("210x297 off 0,0,0,0");
    QTest::newRow("untouched") << QStringList() << 0 << fromDefaults;
    // The choice leaves the size as it was, but touching the default tab is enough for the signal
    // to be sent.
    QTest::newRow("Customized chosen") << QStringList{"tab:tabWidget:1", "choose:DefaultSelectPageSize:Customized"}
                                       << 1 << fromDefaults;
    QTest::newRow("A5 chosen") << QStringList{"tab:tabWidget:1", "choose:DefaultSelectPageSize:A5"} << 1
                               << "148x210 off 0,0,0,0";
    QTest::newRow("box on") << QStringList{"tab:tabWidget:1", "click:DefaultSetWorkingAreaChecked",
                                           "type:DefaultWorkingAreaX:5"}
                            << 1 << "210x297 on 5,0,0,0";
    // Two clicks end where they began, yet the area becomes the whole page instead of staying
    // empty, and the defaults are sent.
    QTest::newRow("box off") << QStringList{"tab:tabWidget:1", "click:DefaultSetWorkingAreaChecked",
                                            "click:DefaultSetWorkingAreaChecked"}
                             << 1 << "210x297 off 0,0,210,297";
    QTest::newRow("height typed") << QStringList{"tab:tabWidget:1", "type:DefaultPageSizeHeight:100"} << 1
                                  << "210x100 off 0,0,0,0";
}

void TestPageDialog::defaultPage()
{
    QFETCH(QStringList, steps);
    QFETCH(int, sent);
    QFETCH(QString, added);

    DocPassage* target = passage(1, 0, document);
    // The defaults are set before the opener runs, because the dialog takes them over when it
    // opens.
    target->modifyDefaultPageSize(210, 297, false, 0, 0, 0, 0);
    QSignalSpy defaults(PageDialog::getInstance(), &PageDialog::modifyDefaultPageSize);
    whenOpen([&](QWidget* dialog) {
        act(dialog, steps);
        finish(dialog, QStringLiteral("ok"));
    });
    target->activatePageDialog();
    QCOMPARE(defaults.count(), sent);
    QCOMPARE(pageStates(target), QStringList{kA4});
    // A null page makes the passage create one from its defaults, which shows whether the dialog's
    // values arrived. The existing page was checked first and must not follow the defaults.
    target->insertPage(nullptr, 1);
    QCOMPARE(pageState(target->getPage(1)), added);
}

void TestPageDialog::unappliedCloses_data()
{
    QTest::addColumn<QString>("how");
    for (const char* how : {"cancel", "escape", "close"})
        QTest::newRow(how) << how;
}

void TestPageDialog::unappliedCloses()
{
    QFETCH(QString, how);
    DocPassage* target = passage(3, 1, document);
    // The area is off but keeps fractional values of its own, so even a rounded write-back of
    // unchanged fields would alter the state.
    target->getPage(1)->setWorkingArea(false, 10.25, 20.5, 1.5, 2.75);
    const QStringList before = pageStates(target);
    QSignalSpy pages(PageDialog::getInstance(), &PageDialog::modifyPageSize);
    QSignalSpy defaults(PageDialog::getInstance(), &PageDialog::modifyDefaultPageSize);
    QVariantMap enabled;
    whenOpen([&](QWidget* dialog) {
        enabled = seenStates(dialog, {"enabled:CurrentWorkingAreaWidth", "enabled:DefaultWorkingAreaY"});
        // Both tabs are edited, so a close without OK has to discard the page change and the
        // default change alike.
        act(dialog, {"tab:tabWidget:0", "choose:CurrentSelectPageSize:A3", "click:AllPagesRadioButton",
                     "tab:tabWidget:1", "choose:DefaultSelectPageSize:A5"});
        finish(dialog, how);
    });
    target->activatePageDialog();
    QCOMPARE(enabled,
             (QVariantMap{{"enabled:CurrentWorkingAreaWidth", false}, {"enabled:DefaultWorkingAreaY", false}}));
    QCOMPARE(pageStates(target), before);
    QCOMPARE(pages.count(), 0);
    QCOMPARE(defaults.count(), 0);
}

void TestPageDialog::pageOutsideThePassage()
{
    DocPassage* target = passage(2, 0, document);
    DocPage foreign(100, 100, 1.0);
    QSignalSpy pages(PageDialog::getInstance(), &PageDialog::modifyPageSize);
    whenOpen([&](QWidget* dialog) {
        act(dialog, {"tab:tabWidget:0", "type:CurrentPageSizeWidth:50", "click:PageRangeRadioButton"});
        // The foreign page has no number in the passage, so the range starts from page 1.
        QCOMPARE(state(dialog, QStringLiteral("PageRangeLowerBound")), QVariant(1));
        click(dialog, QStringLiteral("CurrentPageRadioButton"));
        finish(dialog, QStringLiteral("ok"));
    });
    PageDialog* dialog = PageDialog::getInstance();
    dialog->init(target, &foreign, 210, 297, false, 0, 0, 0, 0);
    dialog->exec();
    // OK still sends the signal once, but with an empty page list, since the current page is not
    // in the passage. Neither of its two pages changes.
    QCOMPARE(pages.count(), 1);
    QCOMPARE(*pages.at(0).at(0).value<QVector<int>*>(), QVector<int>());
    QCOMPARE(pageStates(target), repeated(2, kA4));
}

void TestPageDialog::oneInstance()
{
    PageDialog* first = PageDialog::getInstance();
    QCOMPARE(PageDialog::getInstance(), first);
    PageDialog::DestoryInstance();
    QPointer<PageDialog> second = PageDialog::getInstance();
    QVERIFY(second != first);
    // Both dialogs are deleted directly, the second while it is still the shared instance, so
    // getInstance() has to notice that and create a third.
    delete first;
    delete second.data();
    PageDialog* third = PageDialog::getInstance();
    DocPassage* target = passage(1, 0, document);
    QPointer<PageDialog> released;
    whenOpen([&](QWidget* dialog) {
        QCOMPARE(dialog, third);
        released = PageDialog::getInstance();
        // Letting go of the instance while it is open must not end the dialog: the edit and the OK
        // that follow still reach the page.
        PageDialog::DestoryInstance();
        type(dialog, QStringLiteral("CurrentPageSizeWidth"), QStringLiteral("100"));
        finish(dialog, QStringLiteral("ok"));
    });
    target->activatePageDialog();
    QCOMPARE(pageStates(target), QStringList{"100x297 on 20,30,150,200"});
    // The next call must give a new dialog. QPointer turns null if the released one has already
    // been deleted, which makes the delete below harmless in either case.
    QVERIFY(PageDialog::getInstance() != released);
    delete released.data();
}

void TestPageDialog::targetDeletedWhileOpen_data()
{
    QTest::addColumn<bool>("wholePassage");
    QTest::newRow("page") << false;
    QTest::newRow("passage") << true;
}

void TestPageDialog::targetDeletedWhileOpen()
{
    QFETCH(bool, wholePassage);
    DocPassage* target = passage(2, 1, document);
    // Starting from true makes the test fail if the callback never runs.
    bool stillOpen = true;
    whenOpen([&](QWidget* dialog) {
        act(dialog, {"tab:tabWidget:0", "type:CurrentPageSizeWidth:100", "click:AllPagesRadioButton"});
        if (wholePassage) {
            document.reset();
        } else {
            DocPage* page = target->getPage(1);
            target->removePage(page);
            // Another page becomes the activated one before the old page is deleted, so the
            // passage is not left pointing at it.
            target->setCurrentActivedPage(target->getPage(0));
            delete page;
        }
        stillOpen = dialog->isVisible();
    });
    // The opener runs on the very page that the callback deletes, directly or with its passage, so
    // it must not touch that page after the dialog closes.
    target->getPage(1)->dialogPageSetting();
    QVERIFY(!stillOpen);
    // After the passage is deleted, target dangles and cannot be read. In the other case the
    // remaining page must still be A4, although a change for all pages was pending.
    if (!wholePassage)
        QCOMPARE(pageStates(target), QStringList{kA4});
}

void TestPageDialog::secondTargetLeavesTheFirst()
{
    std::unique_ptr<DocPassage> other;
    DocPassage* a = passage(2, 0, other);
    DocPassage* b = passage(2, 1, document);
    whenOpen([](QWidget* dialog) { finish(dialog, QStringLiteral("cancel")); });
    a->activatePageDialog();
    whenOpen([&](QWidget* dialog) {
        // A second init during the run names the other passage and other sizes. It must not take
        // effect: the width of 100 goes to both pages of b, and a stays as it was.
        PageDialog::getInstance()->init(a, a->getPage(0), 100, 100, false, 0, 0, 0, 0);
        act(dialog, {"tab:tabWidget:0", "type:CurrentPageSizeWidth:100", "click:AllPagesRadioButton",
                     "tab:tabWidget:1", "choose:DefaultSelectPageSize:A5"});
        finish(dialog, QStringLiteral("ok"));
    });
    b->activatePageDialog();
    QCOMPARE(pageStates(a), repeated(2, kA4));
    QCOMPARE(pageStates(b), repeated(2, "100x297 on 20,30,150,200"));
    // A new page shows the defaults of a: a width of 210 means that neither the A5 choice nor the
    // 100 passed to init reached them.
    a->insertPage(nullptr, 2);
    QCOMPARE(a->getPage(2)->getWidth(), 210.0);
}

QTEST_MAIN(TestPageDialog)
#include "tst_pagedialog.moc"

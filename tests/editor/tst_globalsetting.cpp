/*
 * Checks the shared settings object: its starting values, the changed flag its setters raise,
 * saving, and its renewal after being destroyed. Tests read its fields directly and get it from
 * getInstance, which creates it again when there is none.
 */
#include "globalsetting.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>

class TestGlobalSetting : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void startsFromDefaults();
    void settersRaiseChangedOnlyOnDifference_data();
    void settersRaiseChangedOnlyOnDifference();
    void nanAlwaysCountsAsChange();
    void saveWritesNoFile();
    void oneInstanceUntilDestroyed();
};

// Destroys the settings after each test, so values and flag set by one do not reach the next.
void TestGlobalSetting::cleanup()
{
    GlobalSetting::DestoryInstance();
}

void TestGlobalSetting::startsFromDefaults()
{
    const GlobalSetting* s = GlobalSetting::getInstance();
    QVERIFY(!s->changed);
    QCOMPARE(s->creator, QStringLiteral("OFD"));
    QCOMPARE(s->creatorVersion, QStringLiteral("1.0"));
    QCOMPARE(s->docType, QStringLiteral("OFD"));
    QCOMPARE(s->docVersion, QStringLiteral("1.0"));
    QCOMPARE(s->viewMode, QStringLiteral("Edit"));
    QCOMPARE(s->undoSize, 10);
    QCOMPARE(s->fontFamily, QStringLiteral("Test"));
    QCOMPARE(s->fontSize, 12.0);
    QCOMPARE(s->physicalWidth, 210.0);
    QCOMPARE(s->physicalHeight, 297.0);
    // The content area equals the whole 210 by 297 page and starts at 0, 0, so by default there is
    // no margin.
    QCOMPARE(s->contentWidth, 210.0);
    QCOMPARE(s->contentHeight, 297.0);
    QCOMPARE(s->contentX, 0.0);
    QCOMPARE(s->contentY, 0.0);
    QCOMPARE(s->pageType, QStringLiteral("A4"));
    QCOMPARE(s->horizontal, QStringLiteral("AlignLeft"));
    QCOMPARE(s->lineHeight, QStringLiteral("SingleHeight"));
    QCOMPARE(s->lineHeightValue, 0.0);
}

using Setter = std::function<void(GlobalSetting*)>;
// Lets a setter call be stored in a test data column and fetched again.
Q_DECLARE_METATYPE(Setter)

void TestGlobalSetting::settersRaiseChangedOnlyOnDifference_data()
{
    // Each row holds one setter call, run on fresh defaults, and the flag expected after it.
    // Giving the default again, such as 10 for the undo size, leaves the flag down.
    QTest::addColumn<Setter>("set");
    QTest::addColumn<bool>("changed");
    QTest::newRow("undo size same") << Setter([](GlobalSetting* s) { s->setUndoSize(10); }) << false;
    QTest::newRow("undo size other") << Setter([](GlobalSetting* s) { s->setUndoSize(20); }) << true;
    QTest::newRow("content height same") << Setter([](GlobalSetting* s) { s->setContentHeight(297); }) << false;
    // Zero is taken as an ordinary value that differs from 297, not as "unset".
    QTest::newRow("content height 0") << Setter([](GlobalSetting* s) { s->setContentHeight(0); }) << true;
    QTest::newRow("creator same") << Setter([](GlobalSetting* s) { s->setCreator(QStringLiteral("OFD")); }) << false;
    QTest::newRow("creator other") << Setter([](GlobalSetting* s) { s->setCreator(QStringLiteral("x")); }) << true;
    QTest::newRow("line height other")
        << Setter([](GlobalSetting* s) { s->setLineHeight(QStringLiteral("Double")); }) << true;
    // The file path is the exception: a new one does not raise the flag.
    QTest::newRow("file path") << Setter([](GlobalSetting* s) { s->setfilePath(QStringLiteral("/x")); }) << false;
}

void TestGlobalSetting::settersRaiseChangedOnlyOnDifference()
{
    QFETCH(Setter, set);
    QFETCH(bool, changed);
    GlobalSetting* s = GlobalSetting::getInstance();
    set(s);
    QCOMPARE(s->changed, changed);
}

// NaN is unequal even to itself, so a setter that compares old and new sees a difference each
// time. The flag is lowered by hand in between, so the second check proves that the second call
// raised it again.
void TestGlobalSetting::nanAlwaysCountsAsChange()
{
    GlobalSetting* s = GlobalSetting::getInstance();
    s->setFontSize(std::nan(""));
    QVERIFY(s->changed);
    s->changed = false;
    s->setFontSize(std::nan(""));
    QVERIFY(s->changed);
}

void TestGlobalSetting::saveWritesNoFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    GlobalSetting* s = GlobalSetting::getInstance();
    s->setfilePath(path);
    s->SaveSetting();
    QVERIFY(!QFile::exists(path));
    // Checks the whole directory besides the named file, so a file written under another name
    // would be noticed too.
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestGlobalSetting::oneInstanceUntilDestroyed()
{
    GlobalSetting* first = GlobalSetting::getInstance();
    QCOMPARE(GlobalSetting::getInstance(), first);
    first->setUndoSize(3);
    GlobalSetting::DestoryInstance();
    // The second call finds no instance left and must do nothing.
    GlobalSetting::DestoryInstance();
    GlobalSetting* second = GlobalSetting::getInstance();
    // The new object is recognised by its values, with 3 back to 10. Comparing pointers would
    // prove nothing, since the new object may get the old address.
    QCOMPARE(second->undoSize, 10);
    QVERIFY(!second->changed);
}

QTEST_MAIN(TestGlobalSetting)
#include "tst_globalsetting.moc"

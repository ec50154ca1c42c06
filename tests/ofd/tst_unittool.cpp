/*
 * Checks the conversions between millimetres, pixels and points, the tolerant comparison of
 * doubles and the building of a box from two corners. Pixels are counted at 96 per 25.4 mm.
 */
#include "UnitTool.h"

#include <QtTest>
#include <climits>
#include <limits>

class TestUnitTool : public QObject
{
    Q_OBJECT
private slots:
    void mmToPixel_data();
    void mmToPixel();
    void conversions();
    void equal_data();
    void equal();
    void boxes();
};

void TestUnitTool::mmToPixel_data()
{
    QTest::addColumn<double>("mm");
    QTest::addColumn<int>("px");
    // 1 mm is 3.78 pixels and becomes 4; 210 mm is 793.7 and becomes 794.
    QTest::newRow("1 mm") << 1.0 << 4;
    QTest::newRow("A4 width") << 210.0 << 794;
    QTest::newRow("A4 height") << 297.0 << 1123;
    QTest::newRow("zero") << 0.0 << 0;
    QTest::newRow("below half") << 0.13 << 0;
    QTest::newRow("small negative") << -0.2 << 0;
    // -1 mm is -3.78 pixels. Adding a half gives -3.28, and cutting toward zero gives -3, not the
    // nearest value -4.
    QTest::newRow("negative cut toward zero") << -1.0 << -3;
    // Converting NaN or an out-of-range double to int is undefined in C++, so these rows demand
    // fixed results: 0 for NaN and the int limits for the rest.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0;
    QTest::newRow("huge") << 1e300 << INT_MAX;
    QTest::newRow("huge negative") << -1e300 << INT_MIN;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << INT_MAX;
}

void TestUnitTool::mmToPixel()
{
    QFETCH(double, mm);
    QFETCH(int, px);
    QCOMPARE(UnitTool::mmToPixel(mm), px);
}

void TestUnitTool::conversions()
{
    QCOMPARE(UnitTool::pixelToMM(96), 25.4);
    QVERIFY(qAbs(UnitTool::pixelToMM(794) - 210.0791666) < 1e-6);
    // The round trip is not exact: 10 mm becomes 38 whole pixels, which are 10.054 mm.
    QVERIFY(qAbs(UnitTool::pixelToMM(UnitTool::mmToPixel(10)) - 10.0541666) < 1e-6);
    // 12 points at 0.35146 mm each.
    QCOMPARE(UnitTool::pointSizeToMM(12), 4.21752);
}

void TestUnitTool::equal_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("identical") << 2.0 << 2.0 << true;
    // A difference of 0.04 passes as equal, one of 0.05 does not, and NaN equals nothing.
    QTest::newRow("inside tolerance") << 1.0 << 1.04 << true;
    QTest::newRow("at tolerance") << 1.0 << 1.05 << false;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 1.0 << false;
}

void TestUnitTool::equal()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(bool, same);
    QCOMPARE(UnitTool::equal(a, b), same);
}

void TestUnitTool::boxes()
{
    QPointF a(10, 5), b(4, 8);
    QCOMPARE(UnitTool::getBox(a, b), QRectF(4, 5, 6, 3));
    QCOMPARE(UnitTool::getBox(b, a), QRectF(4, 5, 6, 3));

    // QRect's right and bottom name the last pixel inside: 4 + 6 - 1 = 9 and 5 + 3 - 1 = 7. The
    // size is still 6 by 3, as with the QRectF above.
    const QRect r = UnitTool::getBox(QPoint(10, 5), QPoint(4, 8));
    QCOMPARE(r.left(), 4);
    QCOMPARE(r.top(), 5);
    QCOMPARE(r.right(), 9);
    QCOMPARE(r.bottom(), 7);
    QCOMPARE(UnitTool::getBox(QPoint(3, 3), QPoint(3, 3)).size(), QSize(0, 0));
}

QTEST_APPLESS_MAIN(TestUnitTool)
#include "tst_unittool.moc"

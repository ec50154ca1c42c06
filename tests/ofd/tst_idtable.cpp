/*
 * Exercises ID_Table, which maps integer keys to model objects without owning them, and the
 * CT_Base functions that pick and assign IDs through it. Objects enter the table directly by
 * registerItem or by way of setID, which also writes the object's own ID. The slots cover
 * duplicate keys, taken IDs, wrap-around at the integer limit, null entries and lookup by type.
 */
#include "CT_Font.h"
#include "CT_Layer.h"
#include "CT_MultiMedia.h"
#include "CT_Path.h"
#include "ID_Table.h"

#include <QtTest>
#include <climits>

class TestIdTable : public QObject
{
    Q_OBJECT
private slots:
    void registry();
    void key();
    void hasID_data();
    void hasID();
    void setID_data();
    void setID();
    void setIDWithoutTable();
    void nextFreeId_data();
    void nextFreeId();
    void typedLookup();
};

namespace {
using Keys = QList<int>;

// A table holding a path object under each key.
struct Filled
{
    explicit Filled(const Keys &keys)
    {
        for (int k : keys) {
            objects.append(new CT_Path("", false, false, "NonZero"));
            table.registerItem(k, objects.last());
        }
    }
    // The table only refers to the objects, so they have to be freed here.
    ~Filled() { qDeleteAll(objects); }

    ID_Table table;
    QList<CT_Path *> objects;
};
}

void TestIdTable::registry()
{
    CT_Font a, b;
    ID_Table table;
    QVERIFY(table.registerItem(7, &a));
    // A taken key is refused and its holder stays. The rejected object then has no key, for which
    // key() returns 0.
    QVERIFY(!table.registerItem(7, &b));
    QCOMPARE(table.getItem(7), &a);
    QCOMPARE(table.key(&b), 0);

    QVERIFY(!table.getItem(8));
    QVERIFY(!table.contains(8));
    QCOMPARE(table.size(), 1);

    // The ID is flagged null, yet its number is still used as the key.
    QVERIFY(table.registerItem(ST_ID(9, true), &b));
    QCOMPARE(table.getItem(9), &b);
    QVERIFY(table.registerItem(3, nullptr));
    // A null entry counts as held, so contains() is the way to tell it from a missing key;
    // getItem() gives null for both.
    QVERIFY(table.contains(3));
    QVERIFY(!table.getItem(3));

    QCOMPARE(table.remove(7), &a);
    QVERIFY(!table.contains(7));
    QVERIFY(!table.remove(7));
    QCOMPARE(table.size(), 2);
    // Registering an object does not write the key back into it; only setID does that.
    QCOMPARE(a.ID.isNull, true);
}

void TestIdTable::key()
{
    CT_Font font;
    ID_Table table;
    table.registerItem(9, &font);
    table.registerItem(4, &font);
    // For an object held under several keys the smallest is returned, not the first one
    // registered.
    QCOMPARE(table.key(&font), 4);
}

void TestIdTable::hasID_data()
{
    QTest::addColumn<Keys>("held");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("free");
    const Keys held{1, 2, 3, 5};
    // Despite its name, hasID returns the first free number at or above the one given: from 1, the
    // keys 1, 2 and 3 are taken, so the answer is 4.
    QTest::newRow("from 1") << held << 1 << 4;
    QTest::newRow("from 4") << held << 4 << 4;
    QTest::newRow("from 5") << held << 5 << 6;
    QTest::newRow("empty table") << Keys() << 0 << 0;
    // The search steps past INT_MAX to INT_MIN, so a result can be negative.
    QTest::newRow("top of the range wraps") << Keys{INT_MAX} << INT_MAX << INT_MIN;
}

void TestIdTable::hasID()
{
    QFETCH(Keys, held);
    QFETCH(int, from);
    QFETCH(int, free);
    Filled filled(held);
    QCOMPARE(CT_Base::hasID(ST_ID(from, true), &filled.table), free);
}

void TestIdTable::setID_data()
{
    QTest::addColumn<Keys>("held");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("registeredUnder");
    QTest::newRow("free") << Keys{1} << 5 << 5;
    QTest::newRow("taken falls back to id + 1") << Keys{5} << 5 << 6;
    // Only one alternative is tried. With 5 and 6 both taken the object is not registered at all,
    // which the row marks with -1.
    QTest::newRow("id + 1 taken too: nowhere") << Keys{5, 6} << 5 << -1;
    QTest::newRow("top of the range") << Keys{INT_MAX} << INT_MAX << INT_MIN;
}

void TestIdTable::setID()
{
    QFETCH(Keys, held);
    QFETCH(int, id);
    QFETCH(int, registeredUnder);
    Filled filled(held);
    CT_Font font;
    font.setID(ST_ID(id, false), &filled.table);

    // The object keeps the number it asked for even when it was registered under another or not at
    // all. In the second row ID.id is 5 while the table holds the font under 6.
    QCOMPARE(font.ID.id, qint64(id));
    QCOMPARE(font.ID.isNull, false);
    if (held.contains(id))
        QCOMPARE(filled.table.getItem(id), filled.objects.at(held.indexOf(id)));
    QCOMPARE(filled.table.size(), held.size() + (registeredUnder == -1 ? 0 : 1));
    if (registeredUnder != -1)
        QCOMPARE(filled.table.getItem(registeredUnder), &font);
}

void TestIdTable::setIDWithoutTable()
{
    CT_Font font;
    font.setID(ST_ID(5, false), nullptr);
    // With no table, setID leaves the object untouched, while hasID simply returns the number it
    // was given.
    QCOMPARE(font.ID.isNull, true);
    QCOMPARE(font.ID.id, qint64(0));
    QCOMPARE(CT_Base::hasID(ST_ID(12, false), nullptr), 12);
}

void TestIdTable::nextFreeId_data()
{
    QTest::addColumn<Keys>("held");
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("largest");
    QTest::newRow("empty") << Keys() << 1 << 0;
    QTest::newRow("dense") << Keys{1, 2, 3} << 4 << 3;
    // The search starts at size() + 1: three keys give 4, which is taken, so the next is 5. The
    // free 1 and 3 are not reused.
    QTest::newRow("gaps") << Keys{2, 4, 7} << 5 << 7;
    QTest::newRow("size + 1 taken") << Keys{1, 3, 4, 5} << 6 << 5;
    QTest::newRow("only a zero key") << Keys{0} << 2 << 0;
    // Negative keys count towards the size, but largestId() never goes below 0.
    QTest::newRow("negative keys") << Keys{-5, -1} << 3 << 0;
}

// New objects take the first free ID from size() + 1 on, so that none shares a key.
void TestIdTable::nextFreeId()
{
    QFETCH(Keys, held);
    QFETCH(int, next);
    QFETCH(int, largest);
    Filled filled(held);
    QCOMPARE(filled.table.nextFreeId(), next);
    QCOMPARE(filled.table.largestId(), largest);
    CT_Font font;
    font.setID(ST_ID(filled.table.nextFreeId(), false), &filled.table);
    // Because the number was free, setID needs no fallback, and the key equals the object's own
    // ID.
    QCOMPARE(filled.table.getItem(next), &font);
}

void TestIdTable::typedLookup()
{
    ID_Table table;
    CT_Path path("", false, false, "NonZero");
    CT_Font font;
    CT_MultiMedia media;
    CT_Layer layer("Body", 0, nullptr);
    path.setID(ST_ID(1, false), &table);
    font.setID(ST_ID(2, false), &table);
    media.setID(ST_ID(3, false), &table);
    layer.setID(ST_ID(4, false), &table);
    table.registerItem(5, nullptr);

    QVERIFY(!table.getItem<CT_Font>(1));
    QCOMPARE(table.getItem<CT_Path>(1), &path);
    QCOMPARE(table.getItem<CT_Font>(2), &font);
    QVERIFY(!table.getItem<CT_MultiMedia>(2));
    QCOMPARE(table.getItem<CT_MultiMedia>(3), &media);
    QCOMPARE(table.getItem<CT_Layer>(4), &layer);
    // A CT_Layer can be passed as a CT_PageBlock, yet the lookup refuses it: the requested type
    // must match the object's own class, not a base of it.
    QVERIFY(!table.getItem<CT_PageBlock>(4));
    QVERIFY(!table.getItem<CT_Font>(5));
    QVERIFY(!table.getItem<CT_Font>(6));
    QCOMPARE(table.getItem(1), static_cast<CT_Base *>(&path));
}

QTEST_APPLESS_MAIN(TestIdTable)
#include "tst_idtable.moc"

/*
 * Pins down the text rules by which ST_Loc forms absolute paths and ST_Array splits a value list.
 * ST_Loc with three arguments joins a relative path to the folder of a referring file, while the
 * form with two arguments takes the path as given. The _data slots supply rows to the slots of the
 * same name, and everything works on strings, without touching the disk.
 */
#include "ST_Array.h"
#include "ST_Loc.h"

#include <QtTest>

class TestCoreTypes : public QObject
{
    Q_OBJECT
private slots:
    void resolvedLocation_data();
    void resolvedLocation();
    void givenLocation_data();
    void givenLocation();
    void array_data();
    void array();
    void arrayIndexOutsideList();
};

void TestCoreTypes::resolvedLocation_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("referring");
    QTest::addColumn<QString>("absolute");

    // Only the folder of this path matters: the name after the last slash is cut, which leaves
    // /pkg/a_ofd/Doc_0/Signs/ to join to.
    const QString signatures = "/pkg/a_ofd/Doc_0/Signs/Signatures.xml";
    QTest::newRow("beside the referring file") << "Sign_0/Signature.xml" << signatures
                                               << "/pkg/a_ofd/Doc_0/Signs/Sign_0/Signature.xml";
    QTest::newRow("one level up") << "../Pages/Page_0/Content.xml" << signatures
                                  << "/pkg/a_ofd/Doc_0/Pages/Page_0/Content.xml";
    // The first ../ removes Signs/, the second stays in the result as text, so an absolute path is
    // not necessarily normalized.
    QTest::newRow("only one ../ consumed") << "../../x.xml" << signatures << "/pkg/a_ofd/Doc_0/../x.xml";
    QTest::newRow("./ dropped") << "./Res/a.png" << "/p/Doc_0/Document.xml" << "/p/Doc_0/Res/a.png";
    QTest::newRow("leading / against OFD.xml") << "/Doc_0/Signs/Signatures.xml" << "/p/OFD.xml"
                                               << "/p/Doc_0/Signs/Signatures.xml";
    // A leading slash is just dropped and the rest joined to the referring folder: /p/Doc_0/ plus
    // Doc_0/Signs/Signatures.xml repeats Doc_0. It works as a package path only when the referring
    // file lies in the package root.
    QTest::newRow("leading / is not the package root")
        << "/Doc_0/Signs/Signatures.xml" << "/p/Doc_0/Document.xml" << "/p/Doc_0/Doc_0/Signs/Signatures.xml";
    QTest::newRow("bare referring name, ./") << "./a.xml" << "OFD.xml" << "a.xml";
    QTest::newRow("bare referring name, /") << "/a.xml" << "OFD.xml" << "a.xml";
    QTest::newRow("empty referring path") << "./a.xml" << "" << "a.xml";
    // Backslashes are converted in the referring path only; the one in the relative part survives.
    QTest::newRow("backslashes of the referring path") << "Doc_0\\a.xml" << "C:\\pkg\\OFD.xml"
                                                       << "C:/pkg/Doc_0\\a.xml";
    // The folder here is just "/", so going up consumes it and the result has no leading slash.
    QTest::newRow("../ with one folder above") << "../x.xml" << "/OFD.xml" << "x.xml";
    QTest::newRow("null relative path is the folder") << QString() << signatures << "/pkg/a_ofd/Doc_0/Signs/";
    QTest::newRow("same path twice doubles the folder") << "Doc_0/Document.xml" << "Doc_0/Document.xml"
                                                        << "Doc_0/Doc_0/Document.xml";
}

void TestCoreTypes::resolvedLocation()
{
    QFETCH(QString, relative);
    QFETCH(QString, referring);
    QFETCH(QString, absolute);
    const ST_Loc loc("Signature", relative, referring);
    QCOMPARE(loc.title, QString("Signature"));
    QCOMPARE(loc.absolutePath, absolute);
    QCOMPARE(loc.relativePath, relative);
    // QString treats null and empty as equal in a comparison, so nullness needs its own check.
    QCOMPARE(loc.relativePath.isNull(), relative.isNull());
}

void TestCoreTypes::givenLocation_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("absolute");
    // Given without a referring file, the path does have its backslashes converted, unlike the
    // relative part in the rows above.
    QTest::newRow("backslashes") << "Sign_0\\Seal.esl" << "Sign_0/Seal.esl";
    QTest::newRow("absolute") << "/w/Doc_0/Signs/Sign_0/SignedValue.dat" << "/w/Doc_0/Signs/Sign_0/SignedValue.dat";
    QTest::newRow("null stays null") << QString() << QString();
}

void TestCoreTypes::givenLocation()
{
    QFETCH(QString, path);
    QFETCH(QString, absolute);
    const ST_Loc loc("Seal", path);
    QCOMPARE(loc.title, QString("Seal"));
    QCOMPARE(loc.absolutePath, absolute);
    QCOMPARE(loc.absolutePath.isNull(), absolute.isNull());
    QVERIFY(loc.relativePath.isNull());

    const ST_Loc none;
    QVERIFY(none.title.isNull() && none.absolutePath.isNull() && none.relativePath.isNull());
}

void TestCoreTypes::array_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("three zeros") << "0 0 0" << " " << QStringList{"0", "0", "0"};
    // Splitting keeps empty parts, so even empty or null text yields a list of one empty string
    // and not an empty list.
    QTest::newRow("empty text holds one empty value") << "" << " " << QStringList{""};
    QTest::newRow("null text holds one empty value") << QString() << " " << QStringList{""};
    QTest::newRow("two blanks keep an empty value") << "1  2" << " " << QStringList{"1", "", "2"};
    // The array does not expand the repeat form; a reader of the values has to interpret "g 3 1.5"
    // itself.
    QTest::newRow("repeat form kept") << "g 3 1.5 2" << " " << QStringList{"g", "3", "1.5", "2"};
    QTest::newRow("other separator, case-sensitive") << "1x2X3" << "x" << QStringList{"1", "2X3"};
}

void TestCoreTypes::array()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QStringList, values);
    const ST_Array given("Value", text, separator);
    QCOMPARE(given.name, QString("Value"));
    QCOMPARE(given.text, text);
    QCOMPARE(given.values, values);
    // Rows with a blank also check that the blank is the default separator.
    if (separator == " ")
        QCOMPARE(ST_Array("Value", text).values, values);
}

void TestCoreTypes::arrayIndexOutsideList()
{
    const ST_Array ctm("CTM", "1 0 0 1 5 6");
    QCOMPARE(ctm[4], QString("5"));
    // Valid indexes are 0 to 5 here. Outside them, and on a default array, the operator returns a
    // null string, so callers can read a missing value without a bounds check.
    QVERIFY(ctm[6].isNull());
    QVERIFY(ctm[-1].isNull());
    QVERIFY(ST_Array()[0].isNull());
}

QTEST_APPLESS_MAIN(TestCoreTypes)
#include "tst_coretypes.moc"

/*
 * Checks the text and the place in the class tree of the exceptions used by the document model.
 * Each row carries a function that throws one exception type; messages() calls it, catches the
 * result as the base class Exception, then compares the message and the family found by casting. A
 * new exception type needs only one more row.
 */
#include "EditingException.h"
#include "IllegalAccessException.h"
#include "InvalidIDException.h"
#include "InvalidValueException.h"
#include "ParsingFileException.h"
#include "ParsingFormatException.h"
#include "ParsingIDException.h"
#include "WritingFileException.h"
#include "WritingFormatException.h"

#include <QtTest>
#include <functional>

using Thrower = std::function<void(const QString &)>;
// Registers the function type with QVariant, which the test data table uses to store its cells.
Q_DECLARE_METATYPE(Thrower)

class TestExceptions : public QObject
{
    Q_OBJECT
private slots:
    void messages_data();
    void messages();
};

namespace {
template <class E>
Thrower thrower()
{
    // The exception type is fixed when the template is instantiated, so rows for different classes
    // can share one column type.
    return [](const QString &message) { throw E(message); };
}

// The family an exception belongs to, found through the tree rather than its own class.
QString family(const Exception &e)
{
    // A pointer cast yields null on a mismatch instead of throwing, so an exception outside the
    // three families falls through to "root".
    if (dynamic_cast<const ParsingException *>(&e))
        return QStringLiteral("parsing");
    if (dynamic_cast<const WritingException *>(&e))
        return QStringLiteral("writing");
    if (dynamic_cast<const EditingException *>(&e))
        return QStringLiteral("editing");
    return QStringLiteral("root");
}
}

void TestExceptions::messages_data()
{
    QTest::addColumn<Thrower>("raise");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("family");

    // The first four rows cover the plain and family classes, which return the message unchanged.
    QTest::newRow("Exception") << thrower<Exception>() << "abc" << "abc" << "root";
    QTest::newRow("ParsingException") << thrower<ParsingException>() << "abc" << "abc" << "parsing";
    QTest::newRow("WritingException") << thrower<WritingException>() << "abc" << "abc" << "writing";
    QTest::newRow("EditingException") << thrower<EditingException>() << "abc" << "abc" << "editing";
    // The derived classes put a fixed prefix before the message, and its ending varies: a blank, a
    // line break, two blanks, or a line break and a blank. The strings are compared exactly, so a
    // change to spacing in a class fails its row.
    QTest::newRow("ParsingIDException") << thrower<ParsingIDException>() << "abc"
                                        << "OFD Parsing ID Exception: abc" << "parsing";
    QTest::newRow("ParsingFormatException") << thrower<ParsingFormatException>() << "abc"
                                            << "OFD Parsing Format Exception:\nabc" << "parsing";
    QTest::newRow("ParsingFileException") << thrower<ParsingFileException>() << "abc"
                                          << "OFD Parsing File Exception:\nabc" << "parsing";
    QTest::newRow("WritingFormatException") << thrower<WritingFormatException>() << "abc"
                                            << "OFD Writing Format Exception:  abc" << "writing";
    QTest::newRow("WritingFileException") << thrower<WritingFileException>() << "abc"
                                          << "OFD Writing File Exception:  abc" << "writing";
    QTest::newRow("IllegalAccessException")
        << thrower<IllegalAccessException>() << "abc"
        << "OFD Illegal Access Exception: Try To Access Uninitialized Value. \nabc" << "editing";
    QTest::newRow("InvalidValueException") << thrower<InvalidValueException>() << "abc"
                                           << "OFD Editing Exception : Invalid Value. \n abc" << "editing";
    QTest::newRow("InvalidIDException") << thrower<InvalidIDException>() << "abc"
                                        << "OFD Editing Exception : Invalid ID. \n abc" << "editing";
    // With no message the trailing line break and blank of the prefix remain; nothing is trimmed.
    QTest::newRow("empty message gives the prefix alone")
        << thrower<InvalidValueException>() << "" << "OFD Editing Exception : Invalid Value. \n " << "editing";
}

void TestExceptions::messages()
{
    QFETCH(Thrower, raise);
    QFETCH(QString, message);
    QFETCH(QString, answer);
    QFETCH(QString, family);
    try {
        raise(message);
        // Reached only when raise returns normally; without it a row that throws nothing would
        // pass.
        QFAIL("nothing thrown");
    } catch (const Exception &e) {
        // Catching by reference keeps the thrown object whole, so both the message and the casts
        // see its real type. An exception outside the Exception tree is not caught here.
        QCOMPARE(e.getMessage(), answer);
        // The fetched variable hides the helper of the same name, hence the leading colons.
        QCOMPARE(::family(e), family);
    }
}

QTEST_APPLESS_MAIN(TestExceptions)
#include "tst_exceptions.moc"

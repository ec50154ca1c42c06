/*
 * Checks which values the setters of the OFD model classes refuse with an Exception and which they
 * store. The rows hold closures instead of plain input: a closure builds its own object, makes one
 * call and hands back what came of it, so the two test functions need to know nothing of the
 * classes. For refusals, attempt() reads a field, calls the setter and reads the field again, and
 * the result carries the message and whether the field survived. For accepted values the closure
 * returns the stored field as text.
 */
#include "CT_ColorSpace.h"
#include "CT_CommonData.h"
#include "CT_DocInfo.h"
#include "CT_Font.h"
#include "CT_Layer.h"
#include "CT_Provider.h"
#include "CT_Reference.h"
#include "CT_Seal.h"
#include "CT_Signature.h"
#include "CT_SignedInfo.h"
#include "CT_StampAnnot.h"
#include "Exception.h"
#include "ID_Table.h"
#include "OFD.h"
#include "References.h"

#include <QtTest>
#include <functional>

namespace {
struct Outcome
{
    QString message; // what getMessage answered; null when nothing was thrown
    bool kept;       // the value read before the call is still there
};
}

using Attempt = std::function<Outcome()>;
using Stored = std::function<QString()>;
// Qt Test keeps column values by meta type, so both closure types must be declared before
// addColumn and QFETCH can use them. The macro specialises a template of the global namespace and
// therefore stands outside the unnamed one.
Q_DECLARE_METATYPE(Attempt)
Q_DECLARE_METATYPE(Stored)

class TestModelSetters : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the slot ending in _data first and then calls the slot without that ending once
    // for each row, so the names must stay paired.
    void refused_data();
    void refused();
    void accepted_data();
    void accepted();
};

namespace {
// The rows compare whole messages, so the blank, line break and blank that end these prefixes
// count, as does the case of letters in the detail that follows.
const QString kValue = QStringLiteral("OFD Editing Exception : Invalid Value. \n ");
const QString kID = QStringLiteral("OFD Editing Exception : Invalid ID. \n ");

// Calls set on obj and tells what it threw and whether get answers what it did before.
template <class Obj, class Get, class Set>
Outcome attempt(Obj &obj, Get get, Set set)
{
    // Read before the call, so that a setter which assigns first and checks afterwards is found
    // out: the second reading would then differ.
    const auto before = get(obj);
    try {
        set(obj);
    } catch (const Exception &e) {
        return {e.getMessage(), get(obj) == before};
    }
    // Reached when nothing was thrown. The null message cannot equal the text a row expects, so a
    // setter that lets the value through fails the row whatever it stored.
    return {QString(), false};
}

// Runs a constructor that should throw. No object exists afterwards whose field could be read
// back, so kept is set to true and the row rests on the message alone.
Outcome constructing(const std::function<void()> &make)
{
    try {
        make();
    } catch (const Exception &e) {
        return {e.getMessage(), true};
    }
    return {QString(), false};
}

// Turns an ID into text that keeps null and zero apart: a null ID reads as "null", an ID of 0 as
// "0".
QString id(const ST_ID &value)
{
    return value.isNull ? QStringLiteral("null") : QString::number(value.id);
}

// Builds an object with its four children set, so that a refused null has something to replace.
// The caller owns the result.
CT_SignedInfo *signedInfo()
{
    auto *info = new CT_SignedInfo("", "");
    info->setProvider(new CT_Provider("", "", ""));
    info->setReferences(new References);
    info->setStampAnnot(new CT_StampAnnot);
    info->setSeal(new CT_Seal(""));
    return info;
}

// Tries to set a null child on a signed information that holds one, which it must keep.
template <class Child>
Attempt nullChild(Child *CT_SignedInfo::*field, void (CT_SignedInfo::*set)(Child *))
{
    // Copies the two member pointers, because the closure runs after nullChild() has returned.
    return [=] {
        QScopedPointer<CT_SignedInfo> info(signedInfo());
        // Children are compared by address: the pointer must still be the one signedInfo() put in.
        return attempt(*info, [=](CT_SignedInfo &i) { return i.*field; },
                       [=](CT_SignedInfo &i) { (i.*set)(nullptr); });
    };
}
}

// Values are streamed in the order of the columns, first the closure and then the message. The
// closure is run by refused(), not while the table is being filled.
void TestModelSetters::refused_data()
{
    QTest::addColumn<Attempt>("call");
    QTest::addColumn<QString>("message");

    // The object starts with a Version that is not empty, so a lost value shows. What is refused
    // is a null QString; the empty string is a different case, which accepted_data() expects to be
    // stored.
    QTest::newRow("OFD::setVersion") << Attempt([] {
        OFD o("", "1.0", "");
        return attempt(o, [](OFD &o) { return o.Version; }, [](OFD &o) { o.setVersion(QString()); });
    }) << kValue + "Invalid Value in Version in OFD: null";
    QTest::newRow("OFD::setDocType") << Attempt([] {
        OFD o("", "", "OFD");
        return attempt(o, [](OFD &o) { return o.DocType; }, [](OFD &o) { o.setDocType(QString()); });
    }) << kValue + "Invalid Value in DocType in OFD: null";
    QTest::newRow("CT_DocInfo::setDocID") << Attempt([] {
        CT_DocInfo d("a1", "", "", "", "", "", "", "", "", "", "", nullptr);
        return attempt(d, [](CT_DocInfo &d) { return d.DocID; }, [](CT_DocInfo &d) { d.setDocID(QString()); });
    }) << kValue + "Invalid Value in DocID in CT_DocInfo: null pointer";
    QTest::newRow("CT_CommonData::setMaxUnitID") << Attempt([] {
        CT_CommonData c;
        c.setMaxUnitID(4);
        return attempt(c, [](CT_CommonData &c) { return id(c.MaxUnitID); },
                       [](CT_CommonData &c) { c.setMaxUnitID(-3); });
    }) << kValue + "Invalid Value in MaxUnitID in CT_CommonData: -3";
    QTest::newRow("CT_Font::setFontName") << Attempt([] {
        CT_Font f;
        return attempt(f, [](CT_Font &f) { return f.FontName; }, [](CT_Font &f) { f.setFontName(QString()); });
    }) << kValue + "Invalid value in FontName in CT_Font: null";
    // Type names are matched by case: "rgb" is refused here while accepted_data() stores "RGB".
    QTest::newRow("CT_ColorSpace::setType lower case") << Attempt([] {
        CT_ColorSpace c("RGB", "");
        return attempt(c, [](CT_ColorSpace &c) { return c.Type; }, [](CT_ColorSpace &c) { c.setType("rgb"); });
    }) << kValue + "新建CT_ColorSpace对象时Type属性使用了无效的值： rgb";
    // An empty type is refused although a null one is accepted, so the setter tells the two apart.
    // Nothing follows the colon and blank in the message because the rejected text has no
    // characters.
    QTest::newRow("CT_ColorSpace::setType empty") << Attempt([] {
        CT_ColorSpace c("CMYK", "");
        return attempt(c, [](CT_ColorSpace &c) { return c.Type; }, [](CT_ColorSpace &c) { c.setType(""); });
    }) << kValue + "新建CT_ColorSpace对象时Type属性使用了无效的值： ";
    QTest::newRow("CT_ColorSpace constructor") << Attempt([] {
        return constructing([] { CT_ColorSpace c("Lab", ""); });
    }) << kValue + "新建CT_ColorSpace对象时Type属性使用了无效的值： Lab";
    // Unlike a colour space, a layer does not take a null type. The null string adds nothing to
    // the end of the message.
    QTest::newRow("CT_Layer::setType") << Attempt([] {
        CT_Layer l("Foreground", 0, nullptr);
        return attempt(l, [](CT_Layer &l) { return l.Type; }, [](CT_Layer &l) { l.setType(QString()); });
    }) << kValue + "CT_Layer对象中的Type属性使用了非法值: ";
    QTest::newRow("CT_Layer type body") << Attempt([] {
        return constructing([] { CT_Layer l("body", 0, nullptr); });
    }) << kValue + "CT_Layer对象中的Type属性使用了非法值: body";
    // "Body" is a valid type, which leaves the drawing parameter as the reason to throw: ID 7 is
    // looked for in an empty table. The message begins with kID, not kValue. The inner closure may
    // hold the table by reference since constructing() calls it before returning.
    QTest::newRow("CT_Layer unregistered draw parameter") << Attempt([] {
        ID_Table table;
        return constructing([&] { CT_Layer l("Body", 7, &table); });
    }) << kID + "CT_Layer对象中的DrawParam属性引用了未注册的ID: 7";
    QTest::newRow("CT_Signature::setID") << Attempt([] {
        CT_Signature s("", "", "");
        s.setID(2);
        return attempt(s, [](CT_Signature &s) { return id(s.ID); }, [](CT_Signature &s) { s.setID(-1); });
    }) << kValue + "Invalid Value in ID in CT_Signature: -1";
    QTest::newRow("CT_Signature::setType") << Attempt([] {
        CT_Signature s("Seal", "", "");
        return attempt(s, [](CT_Signature &s) { return s.Type; }, [](CT_Signature &s) { s.setType(QString()); });
    }) << kValue + "Invalid Value in Type in CT_Signature: null pointer";
    QTest::newRow("CT_SignedInfo::setSignatureMethod") << Attempt([] {
        CT_SignedInfo i("1.2.156.10197.1.501", "");
        return attempt(i, [](CT_SignedInfo &i) { return i.SignatureMethod; },
                       [](CT_SignedInfo &i) { i.setSignatureMethod(QString()); });
    }) << kValue + "Invalid Value in SignatureMethod in CT_SignedInfo: null pointer";
    QTest::newRow("CT_SignedInfo::setSignatureDateTime") << Attempt([] {
        CT_SignedInfo i("", "2021-01-02T03:04:05");
        return attempt(i, [](CT_SignedInfo &i) { return i.SignatureDateTime; },
                       [](CT_SignedInfo &i) { i.setSignatureDateTime(QString()); });
    }) << kValue + "Invalid Value in SignatureDateTime in CT_SignedInfo: null pointer";
    QTest::newRow("CT_SignedInfo::setProvider")
        << nullChild(&CT_SignedInfo::Provider, &CT_SignedInfo::setProvider)
        << kValue + "Invalid Value in CT_Provider in CT_SignedInfo: null pointer";
    QTest::newRow("CT_SignedInfo::setReferences")
        << nullChild(&CT_SignedInfo::References, &CT_SignedInfo::setReferences)
        << kValue + "Invalid Value in References in CT_SignedInfo: null pointer";
    QTest::newRow("CT_SignedInfo::setStampAnnot")
        << nullChild(&CT_SignedInfo::StampAnnot, &CT_SignedInfo::setStampAnnot)
        << kValue + "Invalid Value in CT_StampAnnot in CT_SignedInfo: null pointer";
    QTest::newRow("CT_SignedInfo::setSeal") << nullChild(&CT_SignedInfo::Seal, &CT_SignedInfo::setSeal)
                                            << kValue + "Invalid Value in SEAL in CT_SignedInfo: null pointer";
    QTest::newRow("CT_Provider::setProviderName") << Attempt([] {
        CT_Provider p("Fennick", "", "");
        return attempt(p, [](CT_Provider &p) { return p.ProviderName; },
                       [](CT_Provider &p) { p.setProviderName(QString()); });
    }) << kValue + "Invalid Value in ProviderName in CT_Provider: null pointer";
    QTest::newRow("CT_Provider::setVersion") << Attempt([] {
        CT_Provider p("", "1.0", "");
        return attempt(p, [](CT_Provider &p) { return p.Version; }, [](CT_Provider &p) { p.setVersion(QString()); });
    }) << kValue + "Invalid Value in Version in CT_Provider: null pointer";
    QTest::newRow("CT_Provider::setCompany") << Attempt([] {
        CT_Provider p("", "", "c");
        return attempt(p, [](CT_Provider &p) { return p.Company; }, [](CT_Provider &p) { p.setCompany(QString()); });
    }) << kValue + "Invalid Value in Company in CT_Provider: null pointer";
    QTest::newRow("CT_Reference::setCheckValue") << Attempt([] {
        CT_Reference r("", "qmU=");
        return attempt(r, [](CT_Reference &r) { return r.CheckValue; },
                       [](CT_Reference &r) { r.setCheckValue(QString()); });
    }) << kValue + "Invalid Value in CheckValue in CT_Reference: null pointer";
    QTest::newRow("CT_StampAnnot::setID") << Attempt([] {
        CT_StampAnnot a;
        return attempt(a, [](CT_StampAnnot &a) { return id(a.ID); }, [](CT_StampAnnot &a) { a.setID(-5); });
    }) << kValue + "Invalid Value in ID in CT_StampAnnot: -5";
}

void TestModelSetters::refused()
{
    QFETCH(Attempt, call);
    QFETCH(QString, message);
    const Outcome outcome = call();
    // Compared first, since a missing exception shows up here as a null message; the check of kept
    // below then concerns calls that threw the right text.
    QCOMPARE(outcome.message, message);
    QVERIFY2(outcome.kept, "a refused value changed the object");
}

void TestModelSetters::accepted_data()
{
    QTest::addColumn<Stored>("store");
    QTest::addColumn<QString>("stored");

    QTest::newRow("empty Version") << Stored([] {
        OFD o("", "1.0", "");
        o.setVersion("");
        return o.Version;
    }) << "";
    QTest::newRow("empty DocID") << Stored([] {
        CT_DocInfo d("a", "", "", "", "", "", "", "", "", "", "", nullptr);
        d.setDocID("");
        return d.DocID;
    }) << "";
    // Zero counts as a real ID: it is stored and reads as "0", not as "null", whereas -3 is
    // refused.
    QTest::newRow("MaxUnitID 0") << Stored([] {
        CT_CommonData c;
        c.setMaxUnitID(0);
        return id(c.MaxUnitID);
    }) << "0";
    QTest::newRow("empty FontName") << Stored([] {
        CT_Font f;
        f.setFontName("");
        return f.FontName;
    }) << "";
    QTest::newRow("colour space RGB") << Stored([] {
        CT_ColorSpace c("Gray", "");
        c.setType("RGB");
        return c.Type;
    }) << "RGB";
    // Null is what gets stored, but accepted() turns down a null result, so the closure puts the
    // word "null" in its place.
    QTest::newRow("colour space null") << Stored([] {
        CT_ColorSpace c("RGB", "");
        c.setType(QString());
        return c.Type.isNull() ? QStringLiteral("null") : c.Type;
    }) << "null";
    QTest::newRow("layer Background") << Stored([] {
        CT_Layer l("Body", 0, nullptr);
        l.setType("Background");
        return l.Type;
    }) << "Background";
    QTest::newRow("signature ID 0") << Stored([] {
        CT_Signature s("", "", "");
        s.setID(0);
        return id(s.ID);
    }) << "0";
    QTest::newRow("stamp annotation ID 0") << Stored([] {
        CT_StampAnnot a;
        a.setID(0);
        return id(a.ID);
    }) << "0";
    QTest::newRow("empty signature type") << Stored([] {
        CT_Signature s("Seal", "", "");
        s.setType("");
        return s.Type;
    }) << "";
    QTest::newRow("empty provider company") << Stored([] {
        CT_Provider p("a", "b", "c");
        p.setCompany("");
        return p.Company;
    }) << "";
    QTest::newRow("empty check value") << Stored([] {
        CT_Reference r("", "x");
        r.setCheckValue("");
        return r.CheckValue;
    }) << "";
}

void TestModelSetters::accepted()
{
    QFETCH(Stored, store);
    QFETCH(QString, stored);
    const QString value = store();
    // QString treats a null and an empty string as equal, so for rows expecting "" this comparison
    // would pass on a null field as well. The check below settles it.
    QCOMPARE(value, stored);
    QVERIFY(!value.isNull());
}

// No application object is created. The generated moc file has to be included after the class
// because the class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestModelSetters)
#include "tst_modelsetters.moc"

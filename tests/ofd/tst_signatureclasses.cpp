/*
 * Checks the classes that describe signatures: how dates and file locations are normalised, what
 * newly built objects contain, and how setters replace children. The objects form a chain, from a
 * list entry through its signature to the signed info with its provider and references, and the
 * tests change one link and read the result through the parent. Lists are created together with
 * their owner, while single children start out null.
 */
#include "CT_Provider.h"
#include "CT_Reference.h"
#include "CT_Seal.h"
#include "CT_Signature.h"
#include "CT_SignedInfo.h"
#include "CT_StampAnnot.h"
#include "References.h"
#include "Signature.h"
#include "Signatures.h"

#include <QtTest>

class TestSignatureClasses : public QObject
{
    Q_OBJECT
private slots:
    void signatureDateTime_data();
    void signatureDateTime();
    void newEntries();
    void locations();
    void replacingChildren();
};

void TestSignatureClasses::signatureDateTime_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("T between date and time") << "2021-01-02T03:04:05" << "2021-01-02 03:04:05";
    QTest::newRow("no T") << "2021-01-02 03:04:05" << "2021-01-02 03:04:05";
    // Each capital T turns into a blank, also at the ends, so "TxTyT" becomes " x y ". The
    // lower-case t in the next row is left alone.
    QTest::newRow("several T") << "TxTyT" << " x y ";
    QTest::newRow("lower-case t stays") << "2021-01-02t03" << "2021-01-02t03";
}

void TestSignatureClasses::signatureDateTime()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    CT_SignedInfo info("", stored);
    QCOMPARE(info.getSignatureDateTime(), shown);
    // Read after the getter has run, the public field must show the same converted text, not the
    // stored form.
    QCOMPARE(info.SignatureDateTime, shown);
}

void TestSignatureClasses::newEntries()
{
    const Signatures list;
    QVERIFY(list.MaxSignId.isNull && list.SignatureEntries->isEmpty());

    const CT_Signature entry("", "", "");
    QVERIFY(entry.ID.isNull);
    QCOMPARE(entry.Type, QString(""));
    QCOMPARE(entry.BaseLoc.title, QString("Signature"));
    QVERIFY(entry.SignatureList->isEmpty());

    const CT_SignedInfo info("", "");
    QVERIFY(!info.Provider && !info.References && !info.StampAnnot && !info.Seal);
    // An empty string passed in stays empty and does not become null, whereas CheckMethod below,
    // which gets no argument, is null.
    QVERIFY(!info.SignatureMethod.isNull());

    const References refs;
    QVERIFY(refs.CheckMethod.isNull() && refs.ReferenceList->isEmpty());

    const CT_StampAnnot annot;
    QVERIFY(annot.ID.isNull && annot.PageRef.isNull && annot.Boundary.isNull);

    const CT_Provider provider("", "", "");
    QVERIFY(!provider.Company.isNull());
}

void TestSignatureClasses::locations()
{
    CT_Signature entry("Seal", "", "");
    // The last part of the first path, "temp", is dropped before the second is appended:
    // "/w/Doc_0/Signs" plus "/Sign_1/Signature.xml". The relative path is kept as given.
    entry.setBaseLoc("/w/Doc_0/Signs/temp", "/Sign_1/Signature.xml");
    QCOMPARE(entry.BaseLoc.absolutePath, QString("/w/Doc_0/Signs/Sign_1/Signature.xml"));
    QCOMPARE(entry.BaseLoc.relativePath, QString("/Sign_1/Signature.xml"));

    // Backslashes are turned into slashes, and a location built from a single path has no relative
    // part.
    const Signature signature("C:\\w\\Sign_0\\SignedValue.dat");
    QCOMPARE(signature.SignedValue.title, QString("SignedValue"));
    QCOMPARE(signature.SignedValue.absolutePath, QString("C:/w/Sign_0/SignedValue.dat"));
    QVERIFY(signature.SignedValue.relativePath.isNull());
    QVERIFY(!signature.SignedInfo);

    const CT_Seal seal("Seal.esl");
    QCOMPARE(seal.BaseLoc.title, QString("Seal"));
    QCOMPARE(seal.BaseLoc.absolutePath, QString("Seal.esl"));
    // The title is set even when the path is null; the same holds for the FileRef of a reference
    // below.
    QCOMPARE(CT_Seal(QString()).BaseLoc.title, QString("Seal"));

    const CT_Reference ref("Doc_0\\Pages\\Page_0\\Content.xml", "qmU=");
    QCOMPARE(ref.FileRef.title, QString("FileRef"));
    QCOMPARE(ref.FileRef.absolutePath, QString("Doc_0/Pages/Page_0/Content.xml"));
    QCOMPARE(ref.CheckValue, QString("qmU="));
    QCOMPARE(CT_Reference(QString(), "").FileRef.title, QString("FileRef"));
}

void TestSignatureClasses::replacingChildren()
{
    CT_SignedInfo info("", "");
    auto *first = new CT_Provider("a", "", "");
    info.setProvider(first);
    // Setting the provider already held must leave it alive, because it is read again right after.
    info.setProvider(first);
    QCOMPARE(info.Provider, first);
    info.setProvider(new CT_Provider("b", "", ""));
    QCOMPARE(info.Provider->ProviderName, QString("b"));

    auto *refs = new References;
    for (int i = 0; i < 3; ++i)
        refs->ReferenceList->append(new CT_Reference("", ""));
    info.setReferences(refs);
    // info holds the same References object as refs. Handing its own list back must keep the three
    // entries; a setter that cleared the old list first would lose them.
    refs->setReferenceList(refs->ReferenceList);
    QCOMPARE(refs->ReferenceList->size(), 3);
    refs->setReferenceList(new QVector<CT_Reference *>{new CT_Reference("x", "")});
    // Read through info to show that the change made on refs is seen by the parent, where three
    // entries have become one.
    QCOMPARE(info.References->ReferenceList->size(), 1);

    CT_Signature entry("", "", "");
    auto *list = new QVector<Signature *>{new Signature("")};
    entry.setSignatureList(list);
    QCOMPARE(entry.SignatureList, list);
    // A null list is ignored, so the entry keeps the list it had.
    entry.setSignatureList(nullptr);
    QCOMPARE(entry.SignatureList, list);

    Signature *signature = list->first();
    auto *signedInfo = new CT_SignedInfo("", "");
    signature->setSignedInfo(signedInfo);
    signature->setSignedInfo(signedInfo);
    QCOMPARE(signature->SignedInfo, signedInfo);
    // Null does clear the signed info, in contrast to the list setter above.
    signature->setSignedInfo(nullptr);
    QVERIFY(!signature->SignedInfo);
}

QTEST_APPLESS_MAIN(TestSignatureClasses)
#include "tst_signatureclasses.moc"

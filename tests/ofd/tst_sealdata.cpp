/*
 * Checks that the long argument list of CT_SealData lands in the right fields, what a record built
 * from empty values reports, and how the signed info pointer is set. Many neighbouring arguments
 * share a type, so the compiler would not notice two of them swapped; these tests do.
 */
#include "CT_SealData.h"
#include "CT_SignedInfo.h"

#include <QtTest>

class TestSealData : public QObject
{
    Q_OBJECT
private slots:
    void argumentOrder();
    void emptyRecord();
    void signedInfoReference();
};

void TestSealData::argumentOrder()
{
    // Neighbours of one type get different values, such as 40 and 30, the three dates, or A, B and
    // C, so that any swap fails a comparison.
    const CT_SealData seal("name", 40, 30, "/tmp/Pic/1.png", "2021-01-01 00:00:00", "2021-01-02 00:00:00",
                           "2031-01-02 00:00:00", "A", "B", "maker", 40.5, 76.25, "time", "SM2", "C");
    QCOMPARE(seal.sealName, QString("name"));
    QCOMPARE(seal.picWidth, 40);
    QCOMPARE(seal.picHeight, 30);
    QCOMPARE(seal.picPath, QString("/tmp/Pic/1.png"));
    QCOMPARE(seal.makeDate, QString("2021-01-01 00:00:00"));
    QCOMPARE(seal.validFrom, QString("2021-01-02 00:00:00"));
    QCOMPARE(seal.validTo, QString("2031-01-02 00:00:00"));
    QCOMPARE(seal.signCert, QByteArray("A"));
    QCOMPARE(seal.sealCert, QByteArray("B"));
    QCOMPARE(seal.sealMaker, QString("maker"));
    QCOMPARE(seal.x, 40.5);
    QCOMPARE(seal.y, 76.25);
    QCOMPARE(seal.signTime, QString("time"));
    QCOMPARE(seal.signMethod, QString("SM2"));
    QCOMPARE(seal.tsaCert, QByteArray("C"));
    // No argument carries the kind; it is 2 here and in the empty record alike.
    QCOMPARE(seal.sealKind, 2);
}

void TestSealData::emptyRecord()
{
    const CT_SealData seal("", 0, 0, "", "", "", "", QByteArray(), QByteArray(), "", 0, 0, "", "", QByteArray());
    QCOMPARE(seal.sealKind, 2);
    QCOMPARE(seal.certStatus, 0);
    QVERIFY(!seal.docChanged && !seal.hasTimestamp && !seal.signedInfo);
    QCOMPARE(seal.pageIndex, 0);
    QCOMPARE(seal.certLevel, 0);
    QCOMPARE(seal.certifyMode, 0);
}

void TestSealData::signedInfoReference()
{
    // Declared before the seal and so destroyed after it, which keeps the pointer held by the seal
    // valid for the seal's whole life.
    CT_SignedInfo info("", "");
    CT_SealData seal("", 0, 0, "", "", "", "", QByteArray(), QByteArray(), "", 0, 0, "", "", QByteArray());
    seal.setSignedInfo(&info);
    QCOMPARE(seal.signedInfo, &info);
    // Null is ignored: the earlier pointer stays.
    seal.setSignedInfo(nullptr);
    QCOMPARE(seal.signedInfo, &info);
}

QTEST_APPLESS_MAIN(TestSealData)
#include "tst_sealdata.moc"

/*
 * Checks how the linked verification records of a PDF become CT_SealData records, without opening
 * a PDF. Each test builds records with signature(), changes the fields it is about, joins them
 * with link() and then converts them. PageRecords does this for one page through addPageRecords
 * and frees the results, while newestRecord is called directly and its result is held in a
 * unique_ptr. The two conversions follow different rules for page, algorithm, chain and time, and
 * the tests pin down both. The time zone is fixed before the first test, since the expected times
 * are local.
 */
#include "CT_SealData.h"
#include "pdf/pdf-safe.h"
#include "rdpdfsealrecords.h"
#include "rdpkidelegate.h"

#include <QtTest>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

// 2024-03-05 08:04:05 and 2024-03-05 09:10:11 UTC.
const int64_t kSignedAt = 1709625845;
// 3966 seconds after kSignedAt, so the text of a signing time shows which of the two was used.
const int64_t kStampedAt = 1709629811;

char kSignerChain[] = "-----BEGIN CERTIFICATE-----\nsigner\n-----END CERTIFICATE-----\n";
char kTsaChain[] = "-----BEGIN CERTIFICATE-----\ntsa\n-----END CERTIFICATE-----\n";
// An array, not a pointer, because sizeof is taken of it below to get a length that counts the
// terminator.
char kSealChain[] = "-----BEGIN CERTIFICATE-----\nseal\n-----END CERTIFICATE-----\n";

// A verification record as verifypdf leaves it for a valid signature on page; its buffers are
// static, so it is never released with free_pdf_info.
pdf_sig_widget_info_s signature(const char* name, int page)
{
    // Zeroing leaves out the timestamp, the inner record, the certified and ltv marks and the
    // PKCS#7 bytes. Status stays 0, which the conversion takes as an unchanged document.
    pdf_sig_widget_info_s sig{};
    std::strcpy(sig.field_name, name);
    std::strcpy(sig.sign_alg, "sha256WithRSAEncryption");
    sig.kind = FNK_SIG_PKCS7;
    sig.page = page;
    // The four values are edges: left, bottom, right, top. The expected picWidth and picHeight are
    // the right and top edges cut to whole numbers, 150.9 to 150 and 110.99 to 110, not the
    // differences between edges. The left and bottom edges keep their fractions as x and y.
    sig.rect[0] = 10.5f;
    sig.rect[1] = 20.25f;
    sig.rect[2] = 150.9f;
    sig.rect[3] = 110.99f;
    sig.signer_chain = kSignerChain;
    sig.signer_chain_len = int(std::strlen(kSignerChain));
    sig.sign_time = kSignedAt;
    sig.visible = 1;
    return sig;
}

// Stores addresses of the list's own elements, so the list must be complete before the call and
// must outlive info. Adding an element or detaching the list afterwards would leave the pointers
// dangling. Old next values are overwritten, so copied records can be linked again; an empty list
// gives a null head.
void link(QList<pdf_sig_widget_info_s>& sigs, pdf_info_s& info)
{
    for (int i = 0; i < sigs.size(); ++i)
        sigs[i].next = i + 1 < sigs.size() ? &sigs[i + 1] : nullptr;
    info.sigs = sigs.isEmpty() ? nullptr : &sigs[0];
}

// The records of one page; the holder goes with it, and the records too.
struct PageRecords
{
    // The holder does not delete the records added to it, hence the destructor that does. Pointers
    // taken from records() are valid only as long as this object.
    RdPkiDelegate holder;
    PageRecords(const pdf_info_s& info, int page) { RdPdfSealRecords::addPageRecords(&holder, &info, page); }
    ~PageRecords() { qDeleteAll(holder.getCtSealData()); }
    QList<CT_SealData*> records() const { return holder.getCtSealData(); }
};

} // namespace

class TestRdPdfSealRecords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fieldTable_data();
    void fieldTable();
    void signingTime_data();
    void signingTime();
    void chainAndAlgorithmByKind_data();
    void chainAndAlgorithmByKind();
    void onlyThePagesRecords();
    void emptyFieldsAndInvisibleSignatures();
    void newestRecord();
};

void TestRdPdfSealRecords::initTestCase()
{
    // Times are shown in local time: eight hours east of UTC here.
    qputenv("TZ", "CST-8");
    // Makes the C library read the changed TZ. POSIX counts the offset westwards, so -8 lies east
    // of UTC and kSignedAt, 08:04:05 UTC, is shown as 16:04:05.
    tzset();
}

void TestRdPdfSealRecords::fieldTable_data()
{
    QTest::addColumn<float>("x1");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("changed");
    QTest::newRow("valid") << 150.9f << int(FNK_STATUS_VALID) << 150 << false;
    QTest::newRow("changed after signing") << 150.9f << int(FNK_STATUS_MISMATCH) << 150 << true;
    // A signature that could not be verified is reported like a changed document; of the statuses
    // in this table only the valid one clears docChanged.
    QTest::newRow("not verified") << 150.9f << int(FNK_STATUS_NOT_VERIFIED) << 150 << true;
    // Rectangles come from the file: no value overflows the integer fields.
    QTest::newRow("huge rectangle") << 1e30f << int(FNK_STATUS_VALID) << INT_MAX << false;
    // C++ leaves the conversion of NaN to an integer undefined, so the result has to be chosen
    // explicitly: 0 here, while 1e30 in the row above stops at INT_MAX.
    QTest::newRow("rectangle of NaN") << std::nanf("") << int(FNK_STATUS_VALID) << 0 << false;
}

void TestRdPdfSealRecords::fieldTable()
{
    QFETCH(float, x1);
    QFETCH(int, status);
    QFETCH(int, width);
    QFETCH(bool, changed);
    QList<pdf_sig_widget_info_s> sigs{signature("审批签名", 2)};
    sigs[0].rect[2] = x1;
    sigs[0].status = status;
    // This value must reach certStatus as it is, even in the rows where the document counts as
    // changed.
    sigs[0].signer_result = 20;
    sigs[0].certified = 1;
    sigs[0].ltv = 1;
    // The spaces on both sides must be gone from signMethod.
    std::strcpy(sigs[0].sign_alg, "  ecdsa-with-SHA256 ");
    pdf_info_s info{};
    link(sigs, info);

    const PageRecords page(info, 2);
    QCOMPARE(page.records().size(), 1);
    const CT_SealData* record = page.records().first();
    QCOMPARE(record->sealKind, 1);
    QCOMPARE(record->sealName, QStringLiteral("审批签名"));
    QCOMPARE(record->x, 10.5);
    QCOMPARE(record->y, 20.25);
    QCOMPARE(record->picWidth, width);
    QCOMPARE(record->picHeight, 110);
    QCOMPARE(record->docChanged, changed);
    QCOMPARE(record->certStatus, 20);
    QCOMPARE(record->signMethod, QStringLiteral("ecdsa-with-SHA256"));
    QCOMPARE(record->signCert, QByteArray(kSignerChain));
    QCOMPARE(record->pageIndex, 2);
    QCOMPARE(record->certifyMode, 1);
    QCOMPARE(record->certLevel, 1);
    QCOMPARE(record->picPath, QString());
    QVERIFY(!record->signedInfo);
}

void TestRdPdfSealRecords::signingTime_data()
{
    // QFETCH needs the exact column type. int64_t may be long where qint64 is long long, hence the
    // casts in the rows.
    QTest::addColumn<qint64>("signedAt");
    QTest::addColumn<qint64>("stampedAt");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("stamped");
    QTest::newRow("M only") << qint64(kSignedAt) << qint64(0) << QStringLiteral("2024-03-05 16:04:05") << false;
    // With both times present the timestamp wins: 09:10:11 UTC is shown as 17:10:11, not the
    // signing time of 16:04:05.
    QTest::newRow("timestamp") << qint64(kSignedAt) << qint64(kStampedAt) << QStringLiteral("2024-03-05 17:10:11")
                               << true;
    QTest::newRow("no time at all") << qint64(0) << qint64(0) << QString() << false;
}

void TestRdPdfSealRecords::signingTime()
{
    QFETCH(qint64, signedAt);
    QFETCH(qint64, stampedAt);
    QFETCH(QString, shown);
    QFETCH(bool, stamped);
    QList<pdf_sig_widget_info_s> sigs{signature("Sig1", 0)};
    sigs[0].sign_time = signedAt;
    sigs[0].ts_time = stampedAt;
    // The TSA chain is set in every row, also where the timestamp is 0. An empty tsaCert there
    // shows that the time decides, not the presence of a chain.
    sigs[0].tsa_chain = kTsaChain;
    sigs[0].tsa_chain_len = int(std::strlen(kTsaChain));
    pdf_info_s info{};
    link(sigs, info);

    const PageRecords page(info, 0);
    QCOMPARE(page.records().size(), 1);
    QCOMPARE(page.records()[0]->signTime, shown);
    QCOMPARE(page.records()[0]->hasTimestamp, stamped);
    QCOMPARE(page.records()[0]->tsaCert, stamped ? QByteArray(kTsaChain) : QByteArray());
}

void TestRdPdfSealRecords::chainAndAlgorithmByKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("withInner");
    QTest::addColumn<QByteArray>("chain");
    QTest::addColumn<QString>("algorithm");
    QTest::newRow("PKCS#7") << int(FNK_SIG_PKCS7) << false << QByteArray(kSignerChain)
                            << QStringLiteral("sha256WithRSAEncryption");
    // Only the algorithm comes from the inner record; the chain is still that of the outer signer.
    QTest::newRow("inner SM3 signature") << int(FNK_SIG_WITH_INNER_PKCS7) << true << QByteArray(kSignerChain)
                                         << QStringLiteral("SM2-with-SM3");
    QTest::newRow("GM seal") << int(FNK_SIG_GM_SEAL) << false << QByteArray(kSealChain)
                             << QStringLiteral("sha256WithRSAEncryption");
    QTest::newRow("GM.0031") << int(FNK_SIG_GM_0031) << false << QByteArray(kSealChain)
                             << QStringLiteral("sha256WithRSAEncryption");
}

void TestRdPdfSealRecords::chainAndAlgorithmByKind()
{
    QFETCH(int, kind);
    QFETCH(bool, withInner);
    QFETCH(QByteArray, chain);
    QFETCH(QString, algorithm);
    pdf_sig_widget_info_s inner{};
    std::strcpy(inner.sign_alg, "SM2-with-SM3");
    // Every row carries both the signer chain, set by signature(), and the seal chain, so the
    // choice between them can only come from the kind.
    QList<pdf_sig_widget_info_s> sigs{signature("Sig1", 0)};
    sigs[0].kind = kind;
    sigs[0].inner = withInner ? &inner : nullptr;
    // A length past the terminator: the text ends at the terminator.
    sigs[0].gm_seal_chain = kSealChain;
    sigs[0].gm_seal_chain_len = int(sizeof(kSealChain));
    pdf_info_s info{};
    link(sigs, info);

    const PageRecords page(info, 0);
    QCOMPARE(page.records().size(), 1);
    QCOMPARE(page.records()[0]->signCert, chain);
    QCOMPARE(page.records()[0]->signMethod, algorithm);
}

void TestRdPdfSealRecords::onlyThePagesRecords()
{
    // Page 2 must yield A and C in list order. B belongs to page 0, and D with page -1 must not
    // show up on the pages asked for.
    QList<pdf_sig_widget_info_s> sigs{signature("A", 2), signature("B", 0), signature("C", 2), signature("D", -1)};
    pdf_info_s info{};
    link(sigs, info);
    const PageRecords third(info, 2);
    QCOMPARE(third.records().size(), 2);
    QCOMPARE(third.records()[0]->sealName, QStringLiteral("A"));
    QCOMPARE(third.records()[1]->sealName, QStringLiteral("C"));
    QVERIFY(PageRecords(info, 1).records().isEmpty());
    // The empty info is a temporary that lives until the end of this statement, long enough for
    // both the conversion and the check.
    QVERIFY(PageRecords(pdf_info_s{}, 0).records().isEmpty());
}

// A field without a value is no signature; one whose PKCS#7 has no signer is still listed, as invalid.
void TestRdPdfSealRecords::emptyFieldsAndInvisibleSignatures()
{
    unsigned char der[] = {0x30, 0x00};
    QList<pdf_sig_widget_info_s> sigs{signature("Empty", 0), signature("Invisible", 0), signature("NoSigner", 0)};
    sigs[0].status = FNK_STATUS_UNSIGNED;
    sigs[0].kind = FNK_SIG_UNKNOWN;
    // Empty and NoSigner have the same status, so status alone cannot drop a field. They differ in
    // the kind and in the PKCS#7 bytes given to this one.
    sigs[2].status = FNK_STATUS_UNSIGNED;
    sigs[2].p7 = der;
    sigs[2].p7_len = int(sizeof(der));
    sigs[1].visible = 0;
    pdf_info_s info{};
    link(sigs, info);
    const PageRecords first(info, 0);
    // Three fields go in and two come out: only the one without a value is left out, and
    // invisibility just clears the visible flag.
    QCOMPARE(first.records().size(), 2);
    QCOMPARE(first.records()[0]->sealName, QStringLiteral("Invisible"));
    QCOMPARE(first.records()[0]->visible, false);
    QCOMPARE(first.records()[0]->docChanged, false);
    QCOMPARE(first.records()[1]->visible, true);
    QCOMPARE(first.records()[1]->docChanged, true);
    // An empty field last in the list is not the newest signature.
    QList<pdf_sig_widget_info_s> withEmptyLast{sigs[1], sigs[0]};
    link(withEmptyLast, info);
    // The result is null although a signature stands before the empty field: only the last record
    // is looked at, with no search backwards. Being null, it needs no release.
    QVERIFY(!RdPdfSealRecords::newestRecord(&info, 0));
}

void TestRdPdfSealRecords::newestRecord()
{
    pdf_sig_widget_info_s inner{};
    std::strcpy(inner.sign_alg, "SM2-with-SM3");
    // Newest means last in the list; no times are compared, as both records carry the same
    // sign_time.
    QList<pdf_sig_widget_info_s> sigs{signature("Old", 0), signature("New", 1)};
    // The newest record's own algorithm, chain and M time, whatever its kind, inner record or timestamp.
    sigs[1].kind = FNK_SIG_GM_SEAL;
    sigs[1].inner = &inner;
    sigs[1].ts_time = kStampedAt;
    sigs[1].certified = 1;
    sigs[1].ltv = 1;
    pdf_info_s info{};
    link(sigs, info);

    // The page index comes from the argument, 4, and not from the record's own page, 1. The caller
    // owns the returned record.
    const std::unique_ptr<CT_SealData> record(RdPdfSealRecords::newestRecord(&info, 4));
    QVERIFY(record);
    QCOMPARE(record->sealName, QStringLiteral("New"));
    QCOMPARE(record->pageIndex, 4);
    QCOMPARE(record->signMethod, QStringLiteral("sha256WithRSAEncryption"));
    QCOMPARE(record->signCert, QByteArray(kSignerChain));
    QCOMPARE(record->signTime, QStringLiteral("2024-03-05 16:04:05"));
    // ts_time is set, yet no timestamp is reported and signTime stays at the signing time. The
    // certified and ltv marks are dropped in the same way, unlike in addPageRecords.
    QCOMPARE(record->hasTimestamp, false);
    QCOMPARE(record->certifyMode, 0);
    QCOMPARE(record->certLevel, 0);
    const pdf_info_s empty{};
    QVERIFY(!RdPdfSealRecords::newestRecord(&empty, 0));
}

QTEST_MAIN(TestRdPdfSealRecords)
#include "tst_rdpdfsealrecords.moc"

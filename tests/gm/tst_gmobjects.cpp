/*
 * Checks the GM PKCS#7 objects that GM_init_objects registers with OpenSSL, along with the SM2-SM3
 * signature algorithm. Qt Test runs initTestCase first, and the order matters: it looks at the
 * unregistered state and then registers, so the later tests and the data table read the final
 * numbers. Lookups are checked from OID, short name and long name to number, and back to name and
 * DER. The last test is of another kind: it searches the source tree for numbers written out as
 * literals.
 */
#include "gm_objects.h"

#include <openssl/objects.h>

#include <QtTest>

class TestGmObjects : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void lookups_data();
    void lookups();
    void registrationRunsOnce();
    void signatureAlgorithm();
    void noLiteralObjectNumbers();
};

void TestGmObjects::initTestCase()
{
    // Before registration the constants must not equal what a lookup of an unknown object answers.
    QCOMPARE(NID_gm_pkcs7_signedData, -1);
    // An unknown OID gives NID_undef, which is 0. Starting the constants at -1 keeps an
    // unregistered constant from matching an object OpenSSL does not know.
    QVERIFY(OBJ_txt2nid("1.2.156.10197.6.1.4.2.2") != NID_gm_pkcs7_signedData);
    QCOMPARE(GM_init_objects(), 1);
}

void TestGmObjects::lookups_data()
{
    QTest::addColumn<int>("nid");
    QTest::addColumn<QByteArray>("shortName");
    QTest::addColumn<QByteArray>("longName");
    QTest::addColumn<QByteArray>("oid");
    QTest::addColumn<QByteArray>("der");
    // The GM objects use one text as both short and long name, so the helper fills both columns
    // from it.
    const auto gm = [](const char *row, int nid, const char *name, const char *oid, const char *der) {
        QTest::newRow(row) << nid << QByteArray(name) << QByteArray(name) << QByteArray(oid) << QByteArray::fromHex(der);
    };
    // The hex is split before its last byte, the part that differs between these rows: 01 here for
    // the OID ending in 2.1.
    gm("data", NID_gm_pkcs7_data, "gm-pkcs7-data", "1.2.156.10197.6.1.4.2.1", "060a2a811ccf5506010402" "01");
    gm("signedData", NID_gm_pkcs7_signedData, "gm-pkcs7-signedData", "1.2.156.10197.6.1.4.2.2",
       "060a2a811ccf5506010402" "02");
    gm("envelopedData", NID_gm_pkcs7_envelopedData, "gm-pkcs7-envelopedData", "1.2.156.10197.6.1.4.2.3",
       "060a2a811ccf5506010402" "03");
    gm("signedAndEnvelopedData", NID_gm_pkcs7_signedAndEnvelopedData, "gm-pkcs7-signedAndEnvelopedData",
       "1.2.156.10197.6.1.4.2.4", "060a2a811ccf5506010402" "04");
    gm("encryptedData", NID_gm_pkcs7_encryptedData, "gm-pkcs7-encryptedData", "1.2.156.10197.6.1.4.2.5",
       "060a2a811ccf5506010402" "05");
    gm("keyAgreementInfo", NID_gm_pkcs7_keyAgreementInfo, "gm-pkcs7-keyAgreementInfo", "1.2.156.10197.6.1.4.2.6",
       "060a2a811ccf5506010402" "06");
    // Its short and long names differ, so this row cannot use the helper.
    QTest::newRow("SM2-SM3") << NID_SM2_SM3 << QByteArray("SM2-SM3") << QByteArray("SM2-with-SM3")
                             << QByteArray("1.2.156.10197.1.501") << QByteArray::fromHex("06082a811ccf55018375");
}

void TestGmObjects::lookups()
{
    QFETCH(int, nid);
    QFETCH(QByteArray, shortName);
    QFETCH(QByteArray, longName);
    QFETCH(QByteArray, oid);
    QFETCH(QByteArray, der);

    // Rules out both -1 and 0; otherwise a failed lookup could equal a number that was never given
    // out.
    QVERIFY(nid > NID_undef);
    QCOMPARE(OBJ_txt2nid(oid.constData()), nid);
    QCOMPARE(OBJ_sn2nid(shortName.constData()), nid);
    QCOMPARE(OBJ_ln2nid(longName.constData()), nid);
    QCOMPARE(QByteArray(OBJ_nid2sn(nid)), shortName);

    const ASN1_OBJECT *object = OBJ_nid2obj(nid);
    QVERIFY(object);
    unsigned char *encoded = nullptr;
    // With a null pointer passed in, OpenSSL allocates the buffer. The bytes are copied before it
    // is freed.
    const int size = i2d_ASN1_OBJECT(object, &encoded);
    const QByteArray bytes(reinterpret_cast<const char *>(encoded), size);
    OPENSSL_free(encoded);
    QCOMPARE(bytes.toHex(), der.toHex());
}

// A repeated call must still report success and keep the numbers already given out, since other
// code may hold them.
void TestGmObjects::registrationRunsOnce()
{
    const int signedData = NID_gm_pkcs7_signedData;
    QCOMPARE(GM_init_objects(), 1);
    QCOMPARE(NID_gm_pkcs7_signedData, signedData);
    QCOMPARE(OBJ_txt2nid("1.2.156.10197.6.1.4.2.2"), signedData);
}

void TestGmObjects::signatureAlgorithm()
{
    int digest = NID_undef;
    int key = NID_undef;
    QVERIFY(OBJ_find_sigid_algs(NID_SM2_SM3, &digest, &key));
    QCOMPARE(digest, NID_sm3);
    QCOMPARE(key, NID_sm2);

    int signature = NID_undef;
    QVERIFY(OBJ_find_sigid_by_algs(&signature, NID_sm3, NID_sm2));
    QCOMPARE(signature, NID_SM2_SM3);
    // SM3 paired with the generic EC key type must not resolve to a signature algorithm; only the
    // SM2 key type does.
    QVERIFY(!OBJ_find_sigid_by_algs(&signature, NID_sm3, NID_X9_62_id_ecPublicKey));
}

// The GM objects' numbers are given out at run time, and their old fixed numbers belong to other
// objects of the crypto library: code must name them through their constants.
void TestGmObjects::noLiteralObjectNumbers()
{
    // The lookarounds accept only a number standing alone: 1195 matches, while x1195, 11950 and
    // 1.1195 do not.
    const QRegularExpression literal(QStringLiteral("(?<![\\w.])11(9[5-9]|20[01])(?![\\w.])"));
    const QStringList folders { "gm", "NorbexPKI", "SealDo", "source", "tests/gm", "tests/NorbexPKI",
                                "tests/SealDo", "tests/source", "tests/support", "bench" };
    QStringList found;
    int scanned = 0;
    for (const QString &folder : folders) {
        QDirIterator files(QStringLiteral(FENNICK_SOURCE_DIR "/") + folder, { "*.c", "*.cpp", "*.h" }, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            ++scanned;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                // Hits are collected as file and line, counted from 1, so one failure lists them
                // all.
                if (literal.match(lines.at(i)).hasMatch())
                    found << QStringLiteral("%1:%2").arg(file.fileName()).arg(i + 1);
            }
        }
    }
    // Without this check a wrong source folder would find no files and the test would pass having
    // read nothing.
    QVERIFY(scanned > 0);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestGmObjects)
#include "tst_gmobjects.moc"

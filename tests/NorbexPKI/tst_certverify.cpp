/*
 * Checks certificate chain verification at two levels: VerifyCert on encoded bytes or file paths,
 * and the CERTIFICATE functions on OpenSSL objects. initTestCase issues a small family of
 * certificates whose validity periods start at staggered offsets from today, and stores them by
 * name. Data rows then pick names and a check time, and derOf() turns the names into the bytes to
 * verify. The CRL test issues a fresh list for each row from the shared RSA root, and the time
 * test issues its own certificate with fixed dates.
 */
#include "NorbexPKI.h"

#include "CryptoFixtures.h"
#include "common/Ostrel/CertificateVerify.h"
#include "common/Ostrel/OpensslPtr.h"

#include <openssl/x509v3.h>

#include <QtTest>

namespace {

// Being 64 bits wide, it makes the product in daysFromNow() 64 bits wide too.
const qint64 kDay = 24 * 3600;

// Negative days lie in the past. The result is in seconds since 1970, the unit of the check times.
qint64 daysFromNow(int days)
{
    return QDateTime::currentSecsSinceEpoch() + days * kDay;
}

// Takes the profile by value, so a call can wrap a temporary. Offsets from the current time keep
// the expected results the same on whatever day the test runs.
CertificateProfile dated(CertificateProfile profile, int fromDays, int toDays)
{
    profile.notBefore = QDateTime::currentDateTimeUtc().addDays(fromDays);
    profile.notAfter = QDateTime::currentDateTimeUtc().addDays(toDays);
    return profile;
}

using CrlStackPtr = std::unique_ptr<STACK_OF(X509_CRL), OpensslFree<stackOfCRLDeleter>>;

CrlStackPtr crlList(const TestCrl &crl)
{
    CrlStackPtr list(sk_X509_CRL_new_null());
    // A push takes no reference of its own, so one is added first for the list, and crl keeps the
    // one it has.
    if (!list || crl.isNull() || !X509_CRL_up_ref(crl.crl()))
        return nullptr;
    // If the push fails, nothing owns the added reference, so it is dropped here by hand.
    if (!sk_X509_CRL_push(list.get(), crl.crl())) {
        X509_CRL_free(crl.crl());
        return nullptr;
    }
    return list;
}

// Adds a critical extension the crypto library does not know and signs the list again.
bool addUnknownCriticalExtension(const TestCrl &crl, const TestKey &issuerKey)
{
    std::unique_ptr<ASN1_OBJECT, OpensslFree<ASN1_OBJECT_free>> type(OBJ_txt2obj("1.3.6.1.4.1.99999.1", 1));
    std::unique_ptr<ASN1_OCTET_STRING, OpensslFree<ASN1_OCTET_STRING_free>> value(ASN1_OCTET_STRING_new());
    // The length is given as 2 because the second byte is zero; counting it as a string would stop
    // after the first byte.
    if (!type || !value || !ASN1_OCTET_STRING_set(value.get(), reinterpret_cast<const unsigned char *>("\x05\x00"), 2))
        return false;
    // Creating the extension copies the type and the value, so both smart pointers still free
    // their own objects. The argument 1 marks it critical.
    std::unique_ptr<X509_EXTENSION, OpensslFree<X509_EXTENSION_free>> extension(
        X509_EXTENSION_create_by_OBJ(nullptr, type.get(), 1, value.get()));
    // Adding the extension changes the signed part of the list, so it must be signed again, or the
    // row would fail on the signature instead of the extension. The CRL inside crl is changed in
    // place.
    return extension && X509_CRL_add_ext(crl.crl(), extension.get(), -1)
        && X509_CRL_sign(crl.crl(), issuerKey.pkey(), EVP_sha256()) > 0;
}

} // namespace

class TestCertVerify : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void verifyCert_data();
    void verifyCert();
    void chainAsPemFile();
    void withoutChainOrCertificate();
    void crls_data();
    void crls();
    void timeValidity_data();
    void timeValidity();

private:
    QByteArray derOf(const QStringList &names) const;

    // A member, so that files written by a slot remain until the test object is destroyed.
    QTemporaryDir m_dir;
    QMap<QString, TestIdentity> m_identities;
    TestIdentity m_rsaRoot;
    // Kept so that crls() can list exactly this certificate, or deliberately another one.
    qint64 m_rsaLeafSerial = 0;
};

// DER values carry their own length, so certificates can be joined without a separator. Names must
// be keys of m_identities.
QByteArray TestCertVerify::derOf(const QStringList &names) const
{
    QByteArray all;
    for (const QString &name : names)
        all += m_identities.value(name).certificate().der();
    return all;
}

void TestCertVerify::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Starts are staggered: root 90 days ago, CAs 60, signers 40. A check 30 days back finds them
    // all valid, while one 50 days back falls before the signer's start but inside the periods of
    // the CA and the root.
    const TestIdentity root = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2),
                                                       dated(CertificateProfile::authority("Root"), -90, 3650));
    const TestIdentity ca = root.issue(TestKey::generate(KeyType::Sm2), dated(CertificateProfile::authority("CA"), -60, 365));
    // Expired since yesterday but valid 30 days ago, so the same chain fails now and passes for
    // last month.
    const TestIdentity oldCa =
        root.issue(TestKey::generate(KeyType::Sm2), dated(CertificateProfile::authority("Old CA"), -60, -1));
    m_rsaRoot = TestIdentity::selfSigned(TestKey::generate(KeyType::Rsa),
                                         dated(CertificateProfile::authority("RSA Root"), -90, 3650));
    CertificateProfile rsaLeaf = dated(CertificateProfile::endEntity("RSA Signer"), -60, 365);
    rsaLeaf.serial = m_rsaLeafSerial = 4242;
    // "stranger" bears the same name as "root" but has another key, so it can match an issuer by
    // name and not by signature.
    m_identities = {
        { "root", root },
        { "ca", ca },
        { "old ca", oldCa },
        { "signer", ca.issue(TestKey::generate(KeyType::Sm2), dated(CertificateProfile::endEntity("Signer"), -40, 365)) },
        { "future signer",
          ca.issue(TestKey::generate(KeyType::Sm2), dated(CertificateProfile::endEntity("Later"), 10, 365)) },
        { "signer under old ca",
          oldCa.issue(TestKey::generate(KeyType::Sm2), dated(CertificateProfile::endEntity("Signer"), -40, 365)) },
        { "stranger", TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("Root")) },
        { "rsa root", m_rsaRoot },
        { "rsa signer", m_rsaRoot.issue(TestKey::generate(KeyType::Rsa), rsaLeaf) },
    };
    for (const TestIdentity &identity : qAsConst(m_identities))
        QVERIFY(!identity.isNull());
}

void TestCertVerify::verifyCert_data()
{
    QTest::addColumn<QString>("cert");
    QTest::addColumn<QStringList>("chain");
    QTest::addColumn<qint64>("checkTime");
    QTest::addColumn<int>("result");
    // A check time of 0 means the current time. Taken literally as 1970, it would make these
    // certificates not yet valid.
    const qint64 now = 0;
    const qint64 lastMonth = daysFromNow(-30);
    QTest::newRow("SM2 chain") << "signer" << QStringList { "signer", "ca", "root" } << now << 0;
    QTest::newRow("chain without the certificate") << "signer" << QStringList { "ca", "root" } << now << 0;
    QTest::newRow("RSA chain") << "rsa signer" << QStringList { "rsa signer", "rsa root" } << now << 0;
    // The signer itself is within its dates, so 10, OpenSSL's code for an expired certificate,
    // comes from the intermediate.
    QTest::newRow("expired intermediate") << "signer under old ca" << QStringList { "signer under old ca", "old ca", "root" }
                                          << now << 10;
    QTest::newRow("expired intermediate, checked last month")
        << "signer under old ca" << QStringList { "signer under old ca", "old ca", "root" } << lastMonth << 0;
    QTest::newRow("not yet valid") << "future signer" << QStringList { "future signer", "ca", "root" } << now << 9;
    QTest::newRow("valid now, not last month") << "signer" << QStringList { "signer", "ca", "root" }
                                               << daysFromNow(-50) << 9;
    QTest::newRow("no root") << "signer" << QStringList { "signer", "ca" } << now
                             << int(X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT);
    // A matching name is not enough: the result is the same as with no root at all.
    QTest::newRow("other root of that name") << "signer" << QStringList { "ca", "stranger" } << now
                                             << int(X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT);
    // An empty name makes verifyCert() pass text that is no certificate. 1 reports an unreadable
    // certificate and 2 an unreadable chain; 2 is also the value of
    // X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT, so a caller cannot tell these two cases apart.
    QTest::newRow("certificate unreadable") << "" << QStringList { "ca", "root" } << now << 1;
    QTest::newRow("chain unreadable") << "signer" << QStringList() << now << 2;
    // When neither can be read, the chain's code wins.
    QTest::newRow("both unreadable") << "" << QStringList() << now << 2;
}

void TestCertVerify::verifyCert()
{
    QFETCH(QString, cert);
    QFETCH(QStringList, chain);
    QFETCH(qint64, checkTime);
    QFETCH(int, result);
    const QByteArray certDer = cert.isEmpty() ? QByteArray("no certificate") : derOf({ cert });
    const QByteArray chainDer = chain.isEmpty() ? QByteArray("no chain") : derOf(chain);
    QCOMPARE(VerifyCert(certDer.constData(), certDer.size(), chainDer.constData(), chainDer.size(), checkTime), result);
}

void TestCertVerify::chainAsPemFile()
{
    QByteArray pem;
    for (const char *name : { "ca", "root" })
        pem += m_identities.value(name).certificate().pem();
    const QByteArray chain = QFile::encodeName(writeFixture(m_dir, "chain.pem", pem));
    // The file holds DER although its name ends in .pem, so the format has to be found from the
    // content. The zero lengths below mark both arguments as paths.
    const QByteArray cert = QFile::encodeName(writeFixture(m_dir, "signer.pem", derOf({ "signer" })));
    QCOMPARE(VerifyCert(cert.constData(), 0, chain.constData(), 0, 0), 0);
}

void TestCertVerify::withoutChainOrCertificate()
{
    X509 *signer = m_identities.value("signer").certificate().x509();
    X509StackPtr empty(sk_X509_new_null());
    // A null chain and an empty one give the same result, 27, OpenSSL's code for an untrusted
    // certificate. A missing certificate gives 9, the value that in the rows above means not yet
    // valid.
    QCOMPARE(CERTIFICATE::VerifyCerts(signer, nullptr, nullptr, nullptr, nullptr, 0), 27);
    QCOMPARE(CERTIFICATE::VerifyCerts(signer, empty.get(), nullptr, nullptr, nullptr, 0), 27);
    QCOMPARE(CERTIFICATE::VerifyCerts(nullptr, empty.get(), nullptr, nullptr, nullptr, 0), 9);
}

void TestCertVerify::crls_data()
{
    QTest::addColumn<int>("revokedDays");
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("thisUpdateDays");
    QTest::addColumn<bool>("unknownCritical");
    QTest::addColumn<qint64>("checkTime");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("result");
    // A positive day count makes crls() list another serial, so the CRL has an entry that does not
    // concern the signer.
    const int notListed = 1;
    const int noReason = -1;
    QTest::newRow("not listed") << notListed << noReason << -30 << false << qint64(0) << 0 << 0;
    QTest::newRow("revoked") << -10 << noReason << -30 << false << qint64(0) << 0 << 23;
    // Revoked 10 days ago but checked as of 20 days ago: the revocation lies after the check time
    // and does not count. The list itself, dated 30 days ago, is already valid then.
    QTest::newRow("revoked after the check time") << -10 << noReason << -30 << false << daysFromNow(-20) << 0 << 0;
    QTest::newRow("removed from the CRL") << -10 << int(CRL_REASON_REMOVE_FROM_CRL) << -30 << false << qint64(0) << 0
                                          << 0;
    QTest::newRow("unhandled critical extension") << notListed << noReason << -30 << true << qint64(0) << 0 << 36;
    QTest::newRow("CRL not yet valid") << notListed << noReason << 1 << false << qint64(0) << 0 << 11;
    QTest::newRow("CRL not yet valid, tolerated") << notListed << noReason << 1 << false << qint64(0)
                                                  << CERTIFICATE::kTolerateFutureCrls << 0;
    // The flag excuses only the list's date; its entries still count, so the result is 23,
    // revoked.
    QTest::newRow("revoked, future CRL tolerated") << -10 << noReason << 1 << false << qint64(0)
                                                   << CERTIFICATE::kTolerateFutureCrls << 23;
}

void TestCertVerify::crls()
{
    QFETCH(int, revokedDays);
    QFETCH(int, reason);
    QFETCH(int, thisUpdateDays);
    QFETCH(bool, unknownCritical);
    QFETCH(qint64, checkTime);
    QFETCH(int, flags);
    QFETCH(int, result);
    CrlProfile profile;
    profile.thisUpdate = QDateTime::currentDateTimeUtc().addDays(thisUpdateDays);
    RevokedCertificate entry;
    // The signer has serial 4242; a row that is not listed puts 4243 in the CRL instead.
    entry.serial = revokedDays > 0 ? m_rsaLeafSerial + 1 : m_rsaLeafSerial;
    entry.revocationDate = QDateTime::currentDateTimeUtc().addDays(revokedDays);
    entry.reason = reason;
    profile.revoked << entry;
    const TestCrl crl = m_rsaRoot.issueCrl(profile);
    QVERIFY(!unknownCritical || addUnknownCriticalExtension(crl, m_rsaRoot.key()));
    CrlStackPtr crls = crlList(crl);
    QVERIFY(crls);

    X509StackPtr chain(sk_X509_new_null());
    // The flag gives the chain a reference of its own, so m_rsaRoot keeps its certificate when the
    // chain is freed.
    QVERIFY(chain && X509_add_cert(chain.get(), m_rsaRoot.certificate().x509(), X509_ADD_FLAG_UP_REF));
    X509 *signer = m_identities.value("rsa signer").certificate().x509();
    // qint64 and int64_t can be different types of the same size, so a pointer to checkTime might
    // not convert; the copy has the type needed. A pointed-to 0 again means now.
    const int64_t at = checkTime;
    QCOMPARE(CERTIFICATE::VerifyCerts(signer, chain.get(), crls.get(), &at, nullptr, flags), result);
}

void TestCertVerify::timeValidity_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("expired");
    QTest::addColumn<bool>("notYetValid");
    // Both ends belong to the validity period: offsets 0 and 864000 are valid, -1 and 864001 are
    // not.
    const qint64 length = 10 * kDay;
    QTest::newRow("second before start") << qint64(-1) << false << false << true;
    QTest::newRow("first second") << qint64(0) << true << false << false;
    QTest::newRow("last second") << length << true << false << false;
    QTest::newRow("second after end") << length + 1 << false << true << false;
}

void TestCertVerify::timeValidity()
{
    QFETCH(qint64, offset);
    QFETCH(bool, valid);
    QFETCH(bool, expired);
    QFETCH(bool, notYetValid);
    // A fixed start is enough here because the check time is passed explicitly, so the current
    // date plays no part.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
    CertificateProfile profile = CertificateProfile::endEntity("Dated");
    profile.notBefore = start;
    profile.notAfter = start.addDays(10);
    const TestIdentity dated = m_rsaRoot.issue(m_rsaRoot.key(), profile);
    const int64_t checkTime = start.toSecsSinceEpoch() + offset;
    // Both flags start as the opposite of what is expected, so a flag the function fails to set
    // makes the test fail.
    bool isExpired = !expired;
    bool isNotYetValid = !notYetValid;
    QCOMPARE(CERTIFICATE::IsCertTimeValid(dated.certificate().x509(), isExpired, isNotYetValid, &checkTime), valid);
    QCOMPARE(isExpired, expired);
    QCOMPARE(isNotYetValid, notYetValid);

    // Without a certificate the answer is false and neither output is written; one variable serves
    // for both.
    bool untouched = true;
    QVERIFY(!CERTIFICATE::IsCertTimeValid(nullptr, untouched, untouched, &checkTime));
    QVERIFY(untouched);
}

QTEST_GUILESS_MAIN(TestCertVerify)
#include "tst_certverify.moc"

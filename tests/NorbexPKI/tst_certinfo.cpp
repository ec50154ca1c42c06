/*
 * Runs GetCertInfo on certificates issued during the test and compares the record it fills with
 * known texts and numbers. initTestCase has to run first: it fixes the time zone and creates the
 * root, the SM2 leaf and the RSA key that later slots share. fill_data issues further certificates
 * from these, and TwoPassRecord takes a certificate through the measuring call, the allocation and
 * the filling call. The record's texts are then read into a map by name, so a row states just the
 * entries it is about. Other slots cover short buffers, failing input, a PEM file and thumbprints
 * computed by the openssl tool.
 */
#include "NorbexPKI.h"

#include "CryptoFixtures.h"
#include "common/Ostrel/OpensslPtr.h"
#include "gm_x509.h"

#include <openssl/x509v3.h>

#include <QCryptographicHash>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

using Texts = QMap<QByteArray, QByteArray>;

// Stands for an entry whose data pointer is null, so an expectation can tell a text that got no
// buffer from one that is present but empty.
const QByteArray kAbsent("<absent>");

// Ties a name used in the expectations to a member of the record; the pointer to member lets one
// table serve several records.
struct TextField
{
    const char *name;
    DataVal_st CertDetailInfo_st::*member;
};

// This table drives allocation, release and comparison alike. A text member left out of it would
// get no buffer in the fill pass and would be compared nowhere.
const TextField kTextFields[] = {
    { "subjectCN", &CertDetailInfo_st::subjectCN },
    { "subjectO", &CertDetailInfo_st::subjectO },
    { "subjectOU", &CertDetailInfo_st::subjectOU },
    { "issuerCN", &CertDetailInfo_st::issuerCN },
    { "issuerO", &CertDetailInfo_st::issuerO },
    { "issuerOU", &CertDetailInfo_st::issuerOU },
    { "serialNumber", &CertDetailInfo_st::serialNumber },
    { "signatureValue", &CertDetailInfo_st::signatureValue },
    { "subject", &CertDetailInfo_st::subject },
    { "issuer", &CertDetailInfo_st::issuer },
    { "notBefore", &CertDetailInfo_st::notBefore },
    { "notAfter", &CertDetailInfo_st::notAfter },
    { "publicKey", &CertDetailInfo_st::publicKey },
    { "basicConstraints", &CertDetailInfo_st::basicConstraints },
    { "subjectKeyId", &CertDetailInfo_st::subjectKeyId },
    { "authorityKeyId", &CertDetailInfo_st::authorityKeyId },
    { "authorityInfoAccess", &CertDetailInfo_st::authorityInfoAccess },
    { "certPolicies", &CertDetailInfo_st::certPolicies },
    { "subjectAltName", &CertDetailInfo_st::subjectAltName },
    { "crlDistPoints", &CertDetailInfo_st::crlDistPoints },
    { "sha1Thumbprint", &CertDetailInfo_st::sha1Thumbprint },
    { "sha256Thumbprint", &CertDetailInfo_st::sha256Thumbprint },
    { "sm3Thumbprint", &CertDetailInfo_st::sm3Thumbprint },
};

// Every text entry of a record, the extended key usages named "extKeyUsage0" to "extKeyUsage19".
QList<QPair<QByteArray, DataVal_st *>> entriesOf(CertDetailInfo_st &info)
{
    // The list holds pointers into info, so it is valid only while that record lives, and writing
    // through it changes the record. The order is the same for any record, table first and usages
    // after, which lets fill() compare two records index by index.
    QList<QPair<QByteArray, DataVal_st *>> entries;
    for (const TextField &field : kTextFields)
        entries << qMakePair(QByteArray(field.name), &(info.*field.member));
    for (int i = 0; i < CERT_DETAIL_EXT_KEY_USAGES; ++i)
        entries << qMakePair("extKeyUsage" + QByteArray::number(i), &info.extKeyUsage[i]);
    return entries;
}

// The fields that only a certificate with the extension fills; every other text is always there.
QStringList extensionFields()
{
    // Used in two ways: the version 1 row expects kAbsent for these names, and fill() lets just
    // these have a size below 1.
    QStringList names { "basicConstraints", "subjectKeyId", "authorityKeyId", "authorityInfoAccess",
                        "certPolicies",     "subjectAltName", "crlDistPoints" };
    for (int i = 0; i < CERT_DETAIL_EXT_KEY_USAGES; ++i)
        names << QString("extKeyUsage%1").arg(i);
    return names;
}

// A record filled as the seal engine fills it: size pass, a zero-filled buffer per measured text, fill pass.
class TwoPassRecord
{
    // The destructor deletes the buffers that info points to, so a copied record would delete them
    // twice.
    Q_DISABLE_COPY(TwoPassRecord)
public:
    explicit TwoPassRecord(const QByteArray &input, int length)
    {
        // info starts zeroed, so the data pointers are null and this call can only measure. The
        // snapshot on the next line must be taken before buffers are attached, because fill()
        // checks that the size pass left the pointers null.
        sizeResult = GetCertInfo(input.constData(), length, &info);
        afterSizePass = info;
        for (const auto &entry : entriesOf(info)) {
            // Size 0 leaves the pointer null, which texts() reports as kAbsent. Size 1 is an empty
            // text, with room for just the terminator. "Signer" measures 7, six characters and the
            // terminator. The trailing parentheses zero the buffer, so it reads as an empty string
            // if the fill pass writes nothing.
            if (entry.second->size >= 1)
                entry.second->data = new char[entry.second->size]();
        }
        fillResult = GetCertInfo(input.constData(), length, &info);
    }
    explicit TwoPassRecord(const QByteArray &der)
        : TwoPassRecord(der, der.size())
    {
    }
    // Deleting a null pointer does nothing, so unallocated entries need no check. The pointers
    // must still be the ones the constructor allocated.
    ~TwoPassRecord()
    {
        for (const auto &entry : entriesOf(info))
            delete[] entry.second->data;
    }

    Texts texts()
    {
        // QByteArray copies up to the first zero byte, so the map stays usable after the record
        // and its buffers are gone.
        Texts all;
        for (const auto &entry : entriesOf(info))
            all.insert(entry.first, entry.second->data ? QByteArray(entry.second->data) : kAbsent);
        return all;
    }

    CertDetailInfo_st info {};
    CertDetailInfo_st afterSizePass {};
    int sizeResult = -1;
    int fillResult = -1;
};

// Writes sixteen bytes to a row with a space between them and no separator at the end. With 17
// bytes, i = 16 puts a line break instead of a space before the last one, giving "00 01 ...
// 0F\n10".
QByteArray hexDump(const QByteArray &bytes)
{
    QByteArray text;
    for (int i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += i % 16 == 0 ? '\n' : ' ';
        text += bytes.mid(i, 1).toHex().toUpper();
    }
    return text;
}

// The bytes 01 02 A3 become "01:02:A3", the form expected of serial numbers, key identifiers and
// thumbprints.
QByteArray colonHex(const QByteArray &bytes)
{
    return bytes.toHex(':').toUpper();
}

// The key's subjectPublicKey bits, the last bytes of its SubjectPublicKeyInfo.
QByteArray publicKeyBits(const TestKey &key, int length)
{
    return key.publicKeyDer().right(length);
}

// The hash covers the key bits without the BIT STRING's tag, length and unused-bits byte, so
// length must be exact: one more would pull the unused-bits byte into the hash and change the
// identifier.
QByteArray keyId(const TestKey &key, int length)
{
    return colonHex(QCryptographicHash::hash(publicKeyBits(key, length), QCryptographicHash::Sha1));
}

// An uncompressed point on a 256-bit curve is one leading byte and two 32-byte coordinates, 1 + 32
// + 32 = 65. A signature by a 2048-bit RSA key is as long as the modulus, 2048 / 8 = 256 bytes.
const int kSm2PointLength = 65;
const int kRsaSignatureLength = 256;

// An extension value in the library's configuration syntax for raw DER.
template <class T, class Encoder>
QString derValue(T *value, Encoder encode)
{
    // A null pointer makes the encoder allocate the output, which then has to be released with
    // OPENSSL_free. A failed encoding returns a negative length; qMax turns that into 0, and the
    // result is a bare "DER:".
    unsigned char *der = nullptr;
    const int length = encode(value, &der);
    const QByteArray hex = QByteArray(reinterpret_cast<const char *>(der), qMax(length, 0)).toHex();
    OPENSSL_free(der);
    return "DER:" + QString::fromLatin1(hex);
}

// Builds a subjectAltName with a directory name followed by an IPv6 address, the two entries that
// the "directory name and IPv6" row expects in that order.
QString sanDer()
{
    std::unique_ptr<GENERAL_NAMES, OpensslFree<GENERAL_NAMES_free>> names(sk_GENERAL_NAME_new_null());
    std::unique_ptr<X509_NAME, OpensslFree<X509_NAME_free>> directory(X509_NAME_new());
    const char *const entries[][2] = { { "C", "CN" }, { "O", "Org" }, { "CN", "Name" } };
    // Location -1 appends and set 0 opens a new name component, so the encoded order is C, O, CN.
    // The text expected from GetCertInfo runs the other way: CN, O, C.
    for (const auto &entry : entries)
        X509_NAME_add_entry_by_txt(directory.get(), entry[0], MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char *>(entry[1]), -1, -1, 0);
    GENERAL_NAME *dirName = GENERAL_NAME_new();
    // The set0 call takes ownership of the name, hence release(). Pushing dirName then hands it to
    // the list, whose deleter frees the whole tree.
    GENERAL_NAME_set0_value(dirName, GEN_DIRNAME, directory.release());
    sk_GENERAL_NAME_push(names.get(), dirName);
    GENERAL_NAME *ip = GENERAL_NAME_new();
    // The parsed address is 16 raw bytes, so the "::" shorthand is lost. The expected text spells
    // out eight groups, 2001:DB8:0:0:0:0:0:1.
    GENERAL_NAME_set0_value(ip, GEN_IPADD, a2i_IPADDRESS("2001:db8::1"));
    sk_GENERAL_NAME_push(names.get(), ip);
    return derValue(names.get(), i2d_GENERAL_NAMES);
}

// Policies 1.2.3.4, with a CPS address, and 1.2.3.5.
QString policiesDer()
{
    std::unique_ptr<CERTIFICATEPOLICIES, OpensslFree<CERTIFICATEPOLICIES_free>> policies(sk_POLICYINFO_new_null());
    for (const char *oid : { "1.2.3.4", "1.2.3.5" }) {
        POLICYINFO *policy = POLICYINFO_new();
        // The argument 1 accepts dotted numbers only, so the string is not looked up as an object
        // name.
        policy->policyid = OBJ_txt2obj(oid, 1);
        sk_POLICYINFO_push(policies.get(), policy);
    }
    POLICYQUALINFO *cps = POLICYQUALINFO_new();
    // The qualifier is a union and the encoder chooses the member by this identifier, so it has to
    // be the CPS one for cpsuri to be written.
    cps->pqualid = OBJ_nid2obj(NID_id_qt_cps);
    cps->d.cpsuri = ASN1_IA5STRING_new();
    ASN1_STRING_set(cps->d.cpsuri, "http://127.0.0.1/cps", -1);
    POLICYINFO *first = sk_POLICYINFO_value(policies.get(), 0);
    // The qualifier list is optional and null in a new policy, so it must be created before the
    // push. The second policy keeps its null list, which is why the expected text has a [1,1]
    // block but no [2,1].
    first->qualifiers = sk_POLICYQUALINFO_new_null();
    sk_POLICYQUALINFO_push(first->qualifiers, cps);
    return derValue(policies.get(), i2d_CERTIFICATEPOLICIES);
}

// The certificate without its extensions, as version 1, signed again.
QByteArray v1Of(const TestIdentity &leaf, const TestIdentity &issuer)
{
    // Works on a duplicate, because m_sm2Leaf is shared by other slots and must keep its
    // extensions.
    X509Ptr cert(X509_dup(leaf.certificate().x509()));
    // Deleting index 0 moves the rest down, so the loop runs until the count is 0. X509_delete_ext
    // hands the removed extension to the caller, who has to free it.
    while (cert && X509_get_ext_count(cert.get()) > 0)
        X509_EXTENSION_free(X509_delete_ext(cert.get(), 0));
    // Signing comes last because the signature covers the version and the extensions. On failure
    // the result is empty, which the first check in fill() reports.
    if (!cert || !X509_set_version(cert.get(), X509_VERSION_1)
        || gm_x509_sign(cert.get(), issuer.key().pkey(), EVP_sm3()) <= 0)
        return QByteArray();
    return TestCertificate(cert.release()).der();
}

} // namespace

// QTest columns need a registered meta type. The macro must stand at global scope, and the alias
// keeps the comma in QMap's argument list from splitting the macro's argument.
Q_DECLARE_METATYPE(Texts)

class TestCertInfo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fill_data();
    void fill();
    void tooSmallBufferIsLeftAlone();
    void unreadableLeavesRecordAlone();
    void pemFileFillsLikeDer();
    void thumbprints_data();
    void thumbprints();

private:
    CertificateProfile signerProfile() const;

    // Set once by initTestCase and then only read. m_rsaKey serves both the RSA root and the
    // leaves below it.
    TestIdentity m_root;
    TestIdentity m_sm2Leaf;
    TestKey m_rsaKey;
};

// Fixed values give texts that can be written down beforehand: serial 0x0102A3 reads "01:02:A3",
// and 06:07:09 UTC reads 14:07:09 in the zone set by initTestCase.
CertificateProfile TestCertInfo::signerProfile() const
{
    CertificateProfile profile = CertificateProfile::endEntity("Signer");
    profile.organization = "Org";
    profile.serial = 0x0102A3;
    profile.notBefore = QDateTime(QDate(2021, 3, 5), QTime(6, 7, 9), Qt::UTC);
    profile.notAfter = QDateTime(QDate(2031, 3, 5), QTime(6, 7, 9), Qt::UTC);
    return profile;
}

void TestCertInfo::initTestCase()
{
    // Validity texts are local times: fix the zone (UTC+8, no daylight saving).
    qputenv("TZ", "Asia/Shanghai");
    // Makes the C library reread TZ at once; localtime_r is not required to do that by itself.
    tzset();
    m_root = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("Root"));
    CertificateProfile profile = signerProfile();
    profile.caIssuersUrl = "http://127.0.0.1:8/ca.cer";
    profile.crlUrl = "http://127.0.0.1:8/root.crl";
    // Listed with clientAuth first, yet the SM2 row expects serverAuth, 1.3.6.1.5.5.7.3.1, in
    // entry 0. Usages are thus reported in NID order and not in the order of the certificate.
    profile.extendedKeyUsage = "clientAuth,serverAuth";
    m_sm2Leaf = m_root.issue(TestKey::generate(KeyType::Sm2), profile);
    m_rsaKey = TestKey::generate(KeyType::Rsa);
    QVERIFY(!m_sm2Leaf.isNull() && !m_rsaKey.isNull());
}

// A row's map may be partial or even empty: fill() compares just the texts named there, then
// applies its general size checks to every entry.
void TestCertInfo::fill_data()
{
    QTest::addColumn<QByteArray>("cert");
    QTest::addColumn<Texts>("expected");
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("signAlgName");
    QTest::addColumn<QByteArray>("keyType");
    QTest::addColumn<int>("keyBits");
    QTest::addColumn<int>("keyUsage");

    const QByteArray leafSubject("CN = Signer\nO = Org\nC = CN\n");
    // Fields missing from a name, such as subjectOU here, are expected as "" because they still
    // get a one-byte buffer, while missing extensions are expected as kAbsent. Version 2 is the
    // encoded value of an X.509 version 3 certificate.
    QTest::newRow("SM2 leaf") << m_sm2Leaf.certificate().der()
                              << Texts { { "subject", leafSubject },
                                         { "subjectCN", "Signer" },
                                         { "subjectO", "Org" },
                                         { "subjectOU", "" },
                                         { "issuer", "CN = Root\nC = CN\n" },
                                         { "issuerCN", "Root" },
                                         { "issuerO", "" },
                                         { "serialNumber", "01:02:A3" },
                                         { "notBefore", "2021-03-05:14:07:09" },
                                         { "notAfter", "2031-03-05:14:07:09" },
                                         { "publicKey", hexDump(publicKeyBits(m_sm2Leaf.key(), kSm2PointLength)) },
                                         { "basicConstraints", "Subject Type=End Entity\r\nPath Length Constraint=None" },
                                         { "subjectKeyId", keyId(m_sm2Leaf.key(), kSm2PointLength) },
                                         { "authorityKeyId", "KeyID= " + keyId(m_root.key(), kSm2PointLength) },
                                         { "authorityInfoAccess",
                                           "[1]Authority Info Access\n    Access Method=CA Issuers (1.3.6.1.5.5.7.48.2)\n"
                                           "    Alternative Name:\n        URL=http://127.0.0.1:8/ca.cer\n" },
                                         { "crlDistPoints",
                                           "[1]CRL Distribution Point\n    Distribution Point Name:\n        Full Name:\n"
                                           "            URI=http://127.0.0.1:8/root.crl\n" },
                                         { "extKeyUsage0", "1.3.6.1.5.5.7.3.1" },
                                         { "extKeyUsage1", "1.3.6.1.5.5.7.3.2" },
                                         { "extKeyUsage2", kAbsent },
                                         { "certPolicies", kAbsent },
                                         { "subjectAltName", kAbsent } }
                              << 2 << QByteArray("sm3SM2") << QByteArray("SM2") << 256 << 0xC0;

    const TestIdentity rsaRoot = TestIdentity::selfSigned(m_rsaKey, CertificateProfile::authority("RSA Root"));
    CertificateProfile policies = signerProfile();
    policies.extensions << qMakePair(QString("certificatePolicies"), policiesDer());
    // These three usages give the mask 0x80 | 0x20 | 0x8000. decipherOnly is the ninth bit of the
    // extension and sits in its second byte, so this row fails if only the first byte is read.
    policies.keyUsage = "critical,digitalSignature,keyEncipherment,decipherOnly";
    const TestIdentity rsaLeaf = rsaRoot.issue(m_rsaKey, policies);
    // The expected signature is cut from the end of the certificate, where X.509 places it. That
    // works because an RSA signature has a fixed length; the DER-coded SM2 signatures vary in
    // length.
    QTest::newRow("RSA leaf with policies")
        << rsaLeaf.certificate().der()
        << Texts { { "issuer", "CN = RSA Root\nC = CN\n" },
                   { "certPolicies", "[1]Certificate Policy:\n    Policy Identifier=1.2.3.4\n"
                                     "    [1,1]Policy Qualifier Info:\n        Policy Qualifier Id=CPS\n"
                                     "        Qualifier:\n            http://127.0.0.1/cps\n"
                                     "[2]Certificate Policy:\n    Policy Identifier=1.2.3.5\n" },
                   { "signatureValue", hexDump(rsaLeaf.certificate().der().right(kRsaSignatureLength)) },
                   { "authorityInfoAccess", kAbsent },
                   { "extKeyUsage0", kAbsent } }
        << 2 << QByteArray("sha256RSA") << QByteArray("RSA") << 2048 << (0x80 | 0x20 | 0x8000);

    // A signature algorithm without a name in the record leaves signAlgName empty, and the call
    // still succeeds with the key type and size filled in.
    CertificateProfile sha384 = signerProfile();
    sha384.digest = "SHA384";
    QTest::newRow("RSA with SHA-384") << rsaRoot.issue(m_rsaKey, sha384).certificate().der() << Texts() << 2
                                      << QByteArray() << QByteArray("RSA") << 2048 << 0xC0;

    // Listed in reverse; the 20 with the lowest NIDs stay, in NID order.
    const QStringList known { "1.3.6.1.5.5.7.3.1",  "1.3.6.1.5.5.7.3.2",  "1.3.6.1.5.5.7.3.3",      "1.3.6.1.5.5.7.3.4",
                              "1.3.6.1.5.5.7.3.8",  "1.3.6.1.4.1.311.2.1.21", "1.3.6.1.5.5.7.3.9", "1.3.6.1.5.5.7.3.5",
                              "1.3.6.1.5.5.7.3.6",  "1.3.6.1.5.5.7.3.7",  "1.3.6.1.5.5.7.3.10",     "1.3.6.1.5.5.7.3.17",
                              "1.3.6.1.5.5.7.3.18", "1.3.6.1.5.5.7.3.19", "1.3.6.1.5.5.7.3.21",     "1.3.6.1.5.5.7.3.22",
                              "1.3.6.1.5.5.7.3.23", "1.3.6.1.5.5.7.3.24", "1.3.6.1.5.5.7.3.25",     "1.3.6.1.5.5.7.3.26",
                              "1.3.6.1.5.5.7.3.27", "1.3.6.1.5.5.7.3.28", "1.3.6.1.5.5.7.3.29",     "1.3.6.1.5.5.7.3.30",
                              "1.3.6.1.5.5.7.3.31" };
    // With the highest NIDs first, simply keeping the first 20 would yield known[24] down to
    // known[5]. The expected entries are known[0] to known[19], ending with 1.3.6.1.5.5.7.3.26, so
    // sorting has to happen before the cut.
    QStringList reversed = known;
    std::reverse(reversed.begin(), reversed.end());
    CertificateProfile many = signerProfile();
    many.extendedKeyUsage = reversed.join(',');
    Texts usages;
    for (int i = 0; i < CERT_DETAIL_EXT_KEY_USAGES; ++i)
        usages.insert("extKeyUsage" + QByteArray::number(i), known[i].toLatin1());
    QTest::newRow("25 extended key usages") << m_root.issue(TestKey::generate(KeyType::Sm2), many).certificate().der()
                                            << usages << 2 << QByteArray("sm3SM2") << QByteArray("SM2") << 256 << 0xC0;

    CertificateProfile unknown = signerProfile();
    // OpenSSL gives identifiers it does not know the same NID, NID_undef, which is 0. They
    // therefore sort before serverAuth and count as one usage, and the first listed, 1.2.3.4.5, is
    // the one kept.
    unknown.extendedKeyUsage = "1.2.3.4.5,1.2.3.4.6,serverAuth";
    QTest::newRow("unknown usages share one entry")
        << m_root.issue(TestKey::generate(KeyType::Sm2), unknown).certificate().der()
        << Texts { { "extKeyUsage0", "1.2.3.4.5" }, { "extKeyUsage1", "1.3.6.1.5.5.7.3.1" }, { "extKeyUsage2", kAbsent } }
        << 2 << QByteArray("sm3SM2") << QByteArray("SM2") << 256 << 0xC0;

    CertificateProfile alternative = signerProfile();
    alternative.extensions << qMakePair(QString("subjectAltName"), sanDer());
    // keyType describes the subject's key and signAlgName the issuer's signature, so a P-256 leaf
    // under the SM2 root reads "ECC" together with "sm3SM2".
    QTest::newRow("directory name and IPv6")
        << m_root.issue(TestKey::generate(KeyType::EcP256), alternative).certificate().der()
        << Texts { { "subjectAltName", "Directory Address=CN = Name\nO = Org\nC = CN\nIP Address=2001:DB8:0:0:0:0:0:1\n" } }
        << 2 << QByteArray("sm3SM2") << QByteArray("ECC") << 256 << 0xC0;

    // A NULL where each value belongs; a second, broken, basicConstraints and keyUsage leave the first ones' results.
    CertificateProfile broken = signerProfile();
    for (const char *name : { "subjectAltName", "certificatePolicies", "basicConstraints", "keyUsage" })
        broken.extensions << qMakePair(QString(name), QString("DER:0500"));
    // An extension that is present but unreadable is expected as an empty text, not as kAbsent:
    // its entry still measures 1.
    QTest::newRow("values that do not decode")
        << m_root.issue(TestKey::generate(KeyType::Sm2), broken).certificate().der()
        << Texts { { "subjectAltName", "" },
                   { "certPolicies", "" },
                   { "basicConstraints", "Subject Type=End Entity\r\nPath Length Constraint=None" } }
        << 2 << QByteArray("sm3SM2") << QByteArray("SM2") << 256 << 0xC0;

    Texts noExtensions { { "subject", leafSubject } };
    for (const QString &name : extensionFields())
        noExtensions.insert(name.toLatin1(), kAbsent);
    // Version 1 is encoded as 0, and without a keyUsage extension the mask is expected to be 0.
    QTest::newRow("v1 certificate") << v1Of(m_sm2Leaf, m_root) << noExtensions << 0 << QByteArray("sm3SM2")
                                    << QByteArray("SM2") << 256 << 0;
}

void TestCertInfo::fill()
{
    QFETCH(QByteArray, cert);
    QFETCH(Texts, expected);
    QFETCH(int, version);
    QFETCH(QByteArray, signAlgName);
    QFETCH(QByteArray, keyType);
    QFETCH(int, keyBits);
    QFETCH(int, keyUsage);
    QVERIFY(!cert.isEmpty());
    TwoPassRecord record(cert);
    QCOMPARE(record.sizeResult, 1);
    QCOMPARE(record.fillResult, 1);

    const Texts texts = record.texts();
    // Names in a row must match entriesOf() exactly: value() returns an empty array for an unknown
    // key, and that equals an expected "".
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(texts.value(it.key()), it.value());
    const QList<QPair<QByteArray, DataVal_st *>> measured = entriesOf(record.afterSizePass);
    const QList<QPair<QByteArray, DataVal_st *>> filled = entriesOf(record.info);
    const QStringList extensions = extensionFields();
    for (int i = 0; i < filled.size(); ++i) {
        // Both lists have the same order, so index i is the same field before and after filling.
        // The size pass must leave pointers alone, and the fill pass must report the size already
        // measured.
        QVERIFY(!measured[i].second->data);
        QCOMPARE(filled[i].second->size, measured[i].second->size);
        // The size includes the terminator. As the buffers started zeroed, a text that was
        // measured but not written would have length 0 here and fail, unless its size is 1.
        if (filled[i].second->data)
            QCOMPARE(int(qstrlen(filled[i].second->data)) + 1, filled[i].second->size);
        if (!extensions.contains(QString::fromLatin1(filled[i].first)))
            QVERIFY2(filled[i].second->size >= 1, filled[i].first.constData());
    }
    // Members that are not measured texts must already be complete after the size pass, so the
    // snapshot is held to the same values.
    for (const CertDetailInfo_st &info : { record.afterSizePass, record.info }) {
        QCOMPARE(info.version, version);
        QCOMPARE(QByteArray(info.signAlgName), signAlgName);
        QCOMPARE(QByteArray(info.keyType), keyType);
        QCOMPARE(info.keyBits, keyBits);
        QCOMPARE(int(info.keyUsage), keyUsage);
    }
}

void TestCertInfo::tooSmallBufferIsLeftAlone()
{
    const QByteArray der = m_sm2Leaf.certificate().der();
    CertDetailInfo_st info {};
    QCOMPARE(GetCertInfo(der.constData(), der.size(), &info), 1);
    // The subject has 12 + 8 + 7 = 27 characters including its line breaks, so 28 bytes are needed
    // and the buffer below offers 27.
    const int needed = info.subject.size;
    QByteArray small(needed - 1, 'x');
    info.subject.data = small.data();
    info.subject.size = small.size();
    // The call still succeeds: the short buffer keeps its 'x' bytes, with no truncated text in it,
    // and size returns to the needed value so the caller can allocate and try again.
    QCOMPARE(GetCertInfo(der.constData(), der.size(), &info), 1);
    QCOMPARE(small, QByteArray(needed - 1, 'x'));
    QCOMPARE(info.subject.size, needed);
}

void TestCertInfo::unreadableLeavesRecordAlone()
{
    CertDetailInfo_st info;
    // A non-zero pattern makes any write visible, even one that clears a member. It also leaves
    // the data pointers invalid, so a failing call must not follow them.
    std::memset(&info, 0x5a, sizeof info);
    const CertDetailInfo_st before = info;
    QCOMPARE(GetCertInfo("neither DER, PEM nor PKCS#12", -1, &info), 0);
    QCOMPARE(GetCertInfo("/nonexistent/cert.pem", 0, &info), 0);
    QCOMPARE(std::memcmp(&info, &before, sizeof info), 0);
    const QByteArray der = m_sm2Leaf.certificate().der();
    // A readable certificate with no record to fill is a failure too, not a crash.
    QCOMPARE(GetCertInfo(der.constData(), der.size(), nullptr), 0);
}

void TestCertInfo::pemFileFillsLikeDer()
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(writeFixture(dir, "leaf.pem", m_sm2Leaf.certificate().pem()));
    // Length 0 means that the first argument is a file path and not the certificate's bytes.
    TwoPassRecord fromFile(path, 0);
    TwoPassRecord fromDer(m_sm2Leaf.certificate().der());
    QCOMPARE(fromFile.fillResult, 1);
    // PEM only wraps the DER bytes, so every text must agree, including the thumbprints, which are
    // hashes of those bytes.
    QCOMPARE(fromFile.texts(), fromDer.texts());
}

void TestCertInfo::thumbprints_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("digest");
    // Length of the text: two digits per byte plus the colons between them, so 20 bytes give 20 *
    // 3 - 1 = 59 characters and 32 bytes give 95.
    QTest::addColumn<int>("length");
    QTest::newRow("SHA-1") << QByteArray("sha1Thumbprint") << "-sha1" << 59;
    QTest::newRow("SHA-256") << QByteArray("sha256Thumbprint") << "-sha256" << 95;
    QTest::newRow("SM3") << QByteArray("sm3Thumbprint") << "-sm3" << 95;
}

void TestCertInfo::thumbprints()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, digest);
    QFETCH(int, length);
    QByteArray output;
    // Without an -in option the tool reads the certificate from standard input.
    QCOMPARE(OpensslTool::run({ "x509", "-noout", "-fingerprint", digest, "-inform", "DER" }, &output,
                              m_sm2Leaf.certificate().der()),
             0);
    // The tool prints a label, "=" and the colon-separated digest, then a line break that
    // trimmed() removes. The length check at the end makes sure a whole digest was cut out, so two
    // empty texts cannot pass as equal.
    const QByteArray expected = output.mid(output.indexOf('=') + 1).trimmed();
    TwoPassRecord record(m_sm2Leaf.certificate().der());
    QCOMPARE(record.texts().value(field), expected);
    QCOMPARE(expected.size(), length);
}

QTEST_GUILESS_MAIN(TestCertInfo)
#include "tst_certinfo.moc"

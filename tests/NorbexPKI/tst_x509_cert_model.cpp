/*
 * Checks how x509_cert_model turns OpenSSL certificate structures into display text, exact to the
 * space and line break. The Extension helper encodes values written in OpenSSL's configuration
 * syntax and decodes them again, and the tests hand the result to the function under test; other
 * structures are built by hand. Results pass through the text overloads, so QCOMPARE works on
 * QByteArray values. The NID variables in x509_cert_model are global, so registeredObjects sets
 * them back to -1 at its end.
 */
#include "x509_cert_model.h"

#include <openssl/conf.h>
#include <openssl/evp.h>
#include <openssl/x509v3.h>

#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

// Sections that extension values below refer to with "@" or by name.
const char kConfig[] =
    "[dir_sect]\n"
    "C = CN\n"
    "O = Org\n"
    "CN = Name\n"
    "[pol_cps]\n"
    "policyIdentifier = 1.2.3.4\n"
    "CPS.1 = \"http://cps.example/\"\n"
    "userNotice.1 = @notice_text\n"
    "[pol_two]\n"
    "policyIdentifier = 1.2.3.6\n"
    "CPS.1 = \"http://one.example/\"\n"
    "CPS.2 = \"http://two.example/\"\n"
    "[pol_full_notice]\n"
    "policyIdentifier = 1.2.3.7\n"
    "userNotice.1 = @notice_full\n"
    "[pol_text_notice]\n"
    "policyIdentifier = 1.2.3.8\n"
    "userNotice.1 = @notice_text\n"
    "[notice_full]\n"
    "organization = \"Org\"\n"
    "noticeNumbers = 1, 2, 3\n"
    "explicitText = \"Hi\"\n"
    "[notice_text]\n"
    "explicitText = \"Hi\"\n"
    "[dp_full]\n"
    "fullname = URI:http://crl.example/ca.crl\n"
    "[dp_relative]\n"
    "relativename = relative_sect\n"
    "[relative_sect]\n"
    "CN = http://crl.relative/\n"
    "[dp_empty]\n"
    "reasons = keyCompromise\n";

// An extension made from its configuration text, with its decoded value.
class Extension
{
public:
    // A value that cannot be encoded leaves both pointers null. One that encodes but does not
    // decode, such as a DER: key usage of the wrong type, has extension set and decoded null, so
    // tests choose between raw() and as() for their check.
    Extension(int nid, const char *value)
    {
        // The length -1 reads up to the NUL. The BIO reads kConfig in place without copying it.
        BIO *bio = BIO_new_mem_buf(kConfig, -1);
        CONF *conf = NCONF_new(nullptr);
        NCONF_load_bio(conf, bio, nullptr);
        X509V3_CTX ctx;
        // No issuer, subject, request or CRL is given, so values that copy from a certificate,
        // such as "issuer:copy", cannot be used here.
        X509V3_set_ctx(&ctx, nullptr, nullptr, nullptr, nullptr, 0);
        // Lets the value parser look up sections such as "@pol_cps" or "dirName:dir_sect".
        X509V3_set_nconf(&ctx, conf);
        extension = X509V3_EXT_nconf_nid(conf, &ctx, nid, value);
        decoded = extension ? X509V3_EXT_d2i(extension) : nullptr;
        // The extension holds its own encoded bytes and the decoded value is a separate structure,
        // so neither needs the configuration any more.
        NCONF_free(conf);
        BIO_free(bio);
    }
    ~Extension()
    {
        // The type needed to free the decoded value is looked up through the extension, so this
        // has to come before the extension is freed.
        if (decoded)
            ASN1_item_free(static_cast<ASN1_VALUE *>(decoded), ASN1_ITEM_ptr(X509V3_EXT_get(extension)->it));
        X509_EXTENSION_free(extension);
    }
    // Both pointers are owned here; a copy would free them twice.
    Q_DISABLE_COPY(Extension)

    template<class T>
    const T *as() const
    {
        // The cast is unchecked: T must be the structure that belongs to the NID given to the
        // constructor, for example GENERAL_NAMES for NID_subject_alt_name. The pointer stays owned
        // by this object.
        return static_cast<const T *>(decoded);
    }
    // For functions that decode the extension themselves, such as ProcessKeyUsage.
    const X509_EXTENSION *raw() const { return extension; }

private:
    X509_EXTENSION *extension = nullptr;
    void *decoded = nullptr;
};

// Passes the size along, so a NUL byte inside the string is kept and would show up in a
// comparison.
QByteArray text(const std::string &s)
{
    return QByteArray(s.data(), int(s.size()));
}

// Ends each item with '|', so a list with one empty string gives "|" and differs from an empty
// list.
QByteArray text(const std::vector<std::string> &list)
{
    QByteArray joined;
    for (const std::string &s : list)
        joined += text(s) + '|';
    return joined;
}

const unsigned char *uchars(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

struct NameDeleter
{
    void operator()(X509_NAME *name) const { X509_NAME_free(name); }
};
using Name = std::unique_ptr<X509_NAME, NameDeleter>;

// Freeing the name also frees the value that generalName put into it.
struct GeneralNameDeleter
{
    void operator()(GENERAL_NAME *name) const { GENERAL_NAME_free(name); }
};
using GeneralName = std::unique_ptr<GENERAL_NAME, GeneralNameDeleter>;

struct StringDeleter
{
    void operator()(ASN1_STRING *string) const { ASN1_STRING_free(string); }
};
using String = std::unique_ptr<ASN1_STRING, StringDeleter>;

// Copies the bytes, so the array may go afterwards. Callers use release() when a larger structure
// is to own the string.
String asn1String(int type, const QByteArray &bytes)
{
    String string(ASN1_STRING_type_new(type));
    ASN1_STRING_set(string.get(), bytes.constData(), bytes.size());
    return string;
}

// Keeps the given order: position -1 appends, and set 0 starts a new relative name for each entry.
// The first half of a pair may be a short name or a dotted OID.
Name nameOf(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    Name name(X509_NAME_new());
    for (const auto &entry : entries) {
        // A plain string type skips the library's size rules, so an empty value can be stored.
        X509_NAME_add_entry_by_txt(name.get(), entry.first.constData(), V_ASN1_UTF8STRING, uchars(entry.second),
                                   entry.second.size(), -1, 0);
    }
    return name;
}

// Takes over value, which must be heap-allocated and of the kind that type calls for; the caller
// must not free it.
GeneralName generalName(int type, void *value)
{
    GeneralName name(GENERAL_NAME_new());
    GENERAL_NAME_set0_value(name.get(), type, value);
    return name;
}

// The one qualifier of the first policy of a certificatePolicies value.
const USERNOTICE *firstNotice(const Extension &policies)
{
    const POLICYINFO *policy = sk_POLICYINFO_value(policies.as<CERTIFICATEPOLICIES>(), 0);
    // The member d is a union, so usernotice is valid only if this qualifier is a user notice.
    // Nothing here checks that or guards against a policy without qualifiers. The result lives as
    // long as the Extension.
    return sk_POLICYQUALINFO_value(policy->qualifiers, 0)->d.usernotice;
}

} // namespace

// Slots with a _data twin run once per table row; the others hold their cases inline.
class TestX509CertModel : public QObject
{
    Q_OBJECT
private slots:
    void rawBytes_data();
    void rawBytes();
    void certificateBytes();
    void objectNames_data();
    void objectNames();
    void registeredObjects();
    void oidText();
    void names();
    void generalNames_data();
    void generalNames();
    void builtGeneralNames();
    void times_data();
    void times();
    void localTime();
    void digitReader();
    void keyUsage_data();
    void keyUsage();
    void basicConstraints_data();
    void basicConstraints();
    void userNotices();
    void policies_data();
    void policies();
    void extendedKeyUsage_data();
    void extendedKeyUsage();
    void authorityInfoAccess_data();
    void authorityInfoAccess();
    void accessUrls();
    void crlDistributionPoints_data();
    void crlDistributionPoints();
    void emptyInput();
};

void TestX509CertModel::rawBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("dump");
    QByteArray sixteen;
    // Gives 00, 11, 22 up to FF for the first 16 bytes. The 17th is 16 * 17 = 272, which the cast
    // cuts to 10 hex. Despite its name the array holds 17 bytes, and left(16) takes the full line.
    for (int i = 0; i < 17; ++i)
        sixteen.append(char(i * 17));
    QTest::newRow("nothing") << QByteArray() << QByteArray();
    QTest::newRow("two bytes") << QByteArray("\x01\xab") << QByteArray("01 AB");
    QTest::newRow("one line") << sixteen.left(16) << QByteArray("00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF");
    // A line holds 16 bytes. The line break takes the place of the space between bytes 16 and 17,
    // and nothing follows the last byte.
    QTest::newRow("17 bytes") << sixteen << QByteArray("00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF\n10");
}

void TestX509CertModel::rawBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, dump);
    QCOMPARE(text(x509_cert_model::ProcessRawBytes(uchars(bytes), uint64_t(bytes.size()))), dump);
    // With ':' for both separators the same dump becomes one unbroken line, so the expected text
    // follows from the first by replacement.
    QCOMPARE(text(x509_cert_model::ProcessRawBytesWithSeparators(uchars(bytes), uint64_t(bytes.size()), ':', ':')),
             QByteArray(dump).replace(' ', ':').replace('\n', ':'));
    const String string = asn1String(V_ASN1_OCTET_STRING, bytes);
    // Only the content is dumped. With tag and length, these rows would start with 04.
    QCOMPARE(text(x509_cert_model::ProcessRawAsn1String(string.get())), dump);
    QCOMPARE(text(x509_cert_model::ProcessSubjectKeyId(string.get())), "KeyID=" + dump);
}

void TestX509CertModel::certificateBytes()
{
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *cert = X509_new();
    X509_set_pubkey(cert, key);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 60);
    // Signing comes last because the signature covers the fields set above. X509_sign returns the
    // signature's size, or 0 on failure.
    QVERIFY(X509_sign(cert, key, EVP_sha256()) > 0);

    // An uncompressed P-256 point: 65 bytes in five lines.
    const QByteArray point = text(x509_cert_model::ProcessSubjectPublicKeyInfo(cert));
    QVERIFY(point.startsWith("04 "));
    // The point is one 04 byte and two 32-byte coordinates. Each byte takes two digits and a
    // separator, except that the last has none: 65 * 3 - 1 = 194. Sixteen bytes a line make four
    // full lines and one byte on the fifth, hence four line breaks.
    QCOMPARE(point.size(), 65 * 3 - 1);
    QCOMPARE(point.count('\n'), 4);
    // An ECDSA signature value is a DER SEQUENCE.
    QVERIFY(text(x509_cert_model::ProcessSignatureValue(cert)).startsWith("30 "));
    QVERIFY(x509_cert_model::ProcessSignatureValue(nullptr).empty());

    ASN1_TYPE *value = ASN1_TYPE_new();
    // For a BOOLEAN, OpenSSL only looks at whether the pointer is null, so any non-null value
    // means true. The dump is the complete DER this time: tag 01, length 01, value FF.
    ASN1_TYPE_set(value, V_ASN1_BOOLEAN, reinterpret_cast<void *>(1));
    QCOMPARE(text(x509_cert_model::ProcessRawAsn1Type(value)), QByteArray("01 01 FF"));
    ASN1_TYPE_free(value);
    X509_free(cert);
    EVP_PKEY_free(key);
}

void TestX509CertModel::objectNames_data()
{
    QTest::addColumn<int>("nid");
    QTest::addColumn<QByteArray>("name");
    // The numbers are OpenSSL NIDs. The names are the model's own and can differ from the
    // library's short names: NID 16 gives "S", where OpenSSL says "ST".
    const QList<QPair<int, const char *>> rows = {
        {0, ""}, {6, "rsaEncryption"}, {7, "RSA-MD2"}, {8, "RSA-MD5"}, {13, "CN"}, {14, "C"}, {15, "L"},
        {16, "S"}, {17, "O"}, {18, "OU"}, {48, "emailAddress"}, {65, "RSA-SHA1"}, {71, "nsCertType"},
        {72, "nsBaseUrl"}, {73, "nsRevocationUrl"}, {74, "nsCaRevocationUrl"}, {75, "nsRenewalUrl"},
        {76, "nsCaPolicyUrl"}, {77, "nsSslServerName"}, {78, "nsComment"}, {82, "subjectKeyIdentifier"},
        {83, "keyUsage"}, {85, "subjectAltName"}, {86, "issuerAltName"}, {87, "basicConstraints"},
        {89, "certificatePolicies"}, {90, "authorityKeyIdentifier"}, {103, "crlDistributionPoints"},
        {105, "serialNumber"}, {126, "extendedKeyUsage"}, {129, "serverAuth"}, {130, "clientAuth"},
        {131, "codeSigning"}, {132, "emailProtection"}, {133, "timeStamping"}, {134, "msCodeInd"},
        {135, "msCodeCom"}, {136, "msCTLSign"}, {137, "msSGC"}, {138, "msEFS"}, {139, "nsSGC"},
        {164, "id-qt-cps"}, {165, "id-qt-unotice"}, {174, "dnQualifier"}, {177, "authorityInfoAccess"},
        {180, "OCSPSigning"}, {391, "DC"}, {396, "RSA-MD4"}, {401, "policyConstraints"}, {458, "UID"},
        {460, "mail"}, {648, "msSmartcardLogin"}, {649, "msUPN"}, {660, "STREET"}, {661, "PostalCode"},
        {666, "nameConstraints"}, {668, "RSA-SHA256"}, {669, "RSA-SHA384"}, {670, "RSA-SHA512"},
        {747, "policyMappings"}, {769, "subjectDirectoryAttributes"}, {860, "businessCategory"},
        // Known to the library but without a row.
        {NID_surname, ""}, {NID_ad_OCSP, ""}, {NID_sha256, ""},
    };
    // An NID without a display name gives an empty string, not the library's name.
    for (const auto &row : rows)
        QTest::addRow("%d", row.first) << row.first << QByteArray(row.second);
}

void TestX509CertModel::objectNames()
{
    QFETCH(int, nid);
    QFETCH(QByteArray, name);
    // OBJ_nid2obj returns the library's own built-in object here, so there is nothing to free.
    QCOMPARE(text(x509_cert_model::Asn1ObjectToString(OBJ_nid2obj(nid))), name);
}

void TestX509CertModel::registeredObjects()
{
    // The final 1 accepts dotted numbers only. The object is made before the OID is registered and
    // stays owned by this test.
    ASN1_OBJECT *unknown = OBJ_txt2obj("1.3.6.1.4.1.311.25.1", 1);
    // The value -1 means that no NID has been assigned yet.
    QCOMPARE(x509_cert_model::ms_ntds_replication, -1);
    QVERIFY(x509_cert_model::Asn1ObjectToString(unknown).empty());
    // An OID that the library already knows keeps its NID; no second one is created.
    QCOMPARE(x509_cert_model::RegisterDynamicOid("2.5.4.3", "cn"), int32_t(NID_commonName));

    const int32_t nid = x509_cert_model::RegisterDynamicOid("1.3.6.1.4.1.311.25.1", "msNtdsReplication");
    QVERIFY(nid > 0);
    // Registering the same OID again returns the first NID, even under another name.
    QCOMPARE(x509_cert_model::RegisterDynamicOid("1.3.6.1.4.1.311.25.1", "again"), nid);
    // Registration alone does not give the object a display name; the model finds it by comparing
    // with this variable.
    x509_cert_model::ms_ntds_replication = nid;
    QCOMPARE(text(x509_cert_model::Asn1ObjectToString(OBJ_nid2obj(nid))), QByteArray("Microsoft Domain GUID"));
    // A GUID other-name shows in the registry's byte order.
    const Extension guid(NID_subject_alt_name, "otherName:1.3.6.1.4.1.311.25.1;OCTETSTRING:0123456789abcdef");
    // The 16 characters are bytes 30 to 39 and 61 to 66. The first three fields are read with
    // their low byte first, so 30 31 32 33 shows as 33323130, 34 35 as 3534 and 36 37 as 3736. The
    // remaining eight bytes keep their order.
    QCOMPARE(text(x509_cert_model::ProcessAltName(guid.as<GENERAL_NAMES>())),
             QByteArray("Microsoft Domain GUID={33323130-3534-3736-3839-616263646566}\n"));
    const Extension shortGuid(NID_subject_alt_name, "otherName:1.3.6.1.4.1.311.25.1;OCTETSTRING:ab");
    // Two bytes are not a GUID, so the value is dumped as DER: tag 04, length 02, then "ab".
    QCOMPARE(text(x509_cert_model::ProcessAltName(shortGuid.as<GENERAL_NAMES>())),
             QByteArray("Microsoft Domain GUID=04 02 61 62\n"));
    // Later slots share this variable. Resetting it also takes the display name away, although the
    // OID stays registered in OpenSSL for the rest of the process.
    x509_cert_model::ms_ntds_replication = -1;
    QVERIFY(x509_cert_model::Asn1ObjectToString(OBJ_nid2obj(nid)).empty());

    // A registered object without a display row stays nameless.
    x509_cert_model::ns_cert_ext_homepage_url = nid;
    QVERIFY(x509_cert_model::Asn1ObjectToString(OBJ_nid2obj(nid)).empty());
    x509_cert_model::ns_cert_ext_homepage_url = -1;
    ASN1_OBJECT_free(unknown);
}

void TestX509CertModel::oidText()
{
    QCOMPARE(text(x509_cert_model::Asn1ObjectToOIDString(OBJ_nid2obj(NID_certificate_policies))),
             QByteArray("2.5.29.32"));
    // Three characters plus 30 times eight make 243, which shows that a long OID comes back uncut.
    QByteArray longOid("1.2");
    for (int i = 0; i < 30; ++i)
        longOid += ".1234567";
    ASN1_OBJECT *object = OBJ_txt2obj(longOid.constData(), 1);
    QCOMPARE(text(x509_cert_model::Asn1ObjectToOIDString(object)), longOid);
    ASN1_OBJECT_free(object);
}

void TestX509CertModel::names()
{
    // The entries have indices 0 to 7, and the lookups below depend on that order.
    const Name name = nameOf({{"C", "CN"}, {"ST", "Beijing"}, {"O", "Org"}, {"CN", "名称"}, {"1.2.3.4", "x"},
                              {"SN", "Li"}, {"GN", "Lei"}, {"OU", ""}});
    // Entries print from last to first. The empty OU adds no pair but still leaves its line break,
    // which is why the text starts with one. An OID without an NID prints as UNDEF, and ST prints
    // under the model's name S.
    QCOMPARE(text(x509_cert_model::GetKeyValuesFromName(name.get())),
             QByteArray("\nGN = Lei\nSN = Li\nUNDEF = x\nCN = 名称\nO = Org\nS = Beijing\nC = CN\n"));
    QCOMPARE(text(x509_cert_model::GetCommonName(name.get())), QByteArray("名称"));
    QCOMPARE(text(x509_cert_model::GetOrgName(name.get())), QByteArray("Org"));
    QCOMPARE(text(x509_cert_model::GetSurname(name.get())), QByteArray("Li"));
    QCOMPARE(text(x509_cert_model::GetGivenname(name.get())), QByteArray("Lei"));
    // A missing entry and, on the next line, an entry with an empty value both give an empty
    // string.
    QVERIFY(x509_cert_model::GetEmail(name.get()).empty());
    QVERIFY(x509_cert_model::GetOrgUnitName(name.get()).empty());

    std::string key;
    std::string value;
    // The index counts from 0 in stored order, not in the reversed order of the display. The key
    // is the library's short name, "ST", not the "S" shown above.
    QVERIFY(x509_cert_model::ParsePrincipalKeyAndValueByIndex(name.get(), 1, &key, value));
    QCOMPARE(text(key), QByteArray("ST"));
    QCOMPARE(text(value), QByteArray("Beijing"));
    // One past the last entry; this and the negative index below must fail without reading an
    // entry.
    QVERIFY(!x509_cert_model::ParsePrincipalKeyAndValueByIndex(name.get(), 8, &key, value));
    QVERIFY(!x509_cert_model::ParsePrincipalValueByIndex(name.get(), -1, value));
    QVERIFY(x509_cert_model::ParsePrincipalValueByNID(name.get(), NID_countryName, value));
    QCOMPARE(text(value), QByteArray("CN"));

    // The empty value still sets the key but is no value.
    key.clear();
    QVERIFY(!x509_cert_model::ParsePrincipalKeyAndValue(X509_NAME_get_entry(name.get(), 7), &key, value));
    QCOMPARE(text(key), QByteArray("OU"));
    // The temporary name lives until the end of the full expression, so the raw pointer is valid
    // during the call.
    QVERIFY(x509_cert_model::GetKeyValuesFromName(nameOf({}).get()).empty());

    // Other string types come out as UTF-8.
    const String bmp = asn1String(V_ASN1_BMPSTRING, QByteArray("\x6d\x4b\x8b\xd5", 4));
    // A BMPString holds two-byte units, high byte first: 6D4B and 8BD5 are the two characters
    // expected here.
    QCOMPARE(text(x509_cert_model::Asn1StringToUTF8(bmp.get())), QByteArray("测试"));
    QCOMPARE(text(x509_cert_model::AlternativeWhenEmpty("", "x")), QByteArray("x"));
    QCOMPARE(text(x509_cert_model::AlternativeWhenEmpty("a", "x")), QByteArray("a"));
    // A Punycode name comes back as it is, without being decoded.
    QCOMPARE(text(x509_cert_model::ProcessIDN("xn--fiqs8s.cn")), QByteArray("xn--fiqs8s.cn"));
}

void TestX509CertModel::generalNames_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("lines");
    QTest::newRow("email") << QByteArray("email:a@example.com") << QByteArray("Email Address=a@example.com\n");
    QTest::newRow("dns") << QByteArray("DNS:example.com") << QByteArray("DNS Name=example.com\n");
    QTest::newRow("uri") << QByteArray("URI:http://example.com/x") << QByteArray("URI=http://example.com/x\n");
    QTest::newRow("ipv4") << QByteArray("IP:192.168.1.1") << QByteArray("IP Address=192.168.1.1\n");
    // Groups print in capitals without leading zeros, and runs of zeros are written out: "::"
    // becomes six groups of 0 here.
    QTest::newRow("ipv6") << QByteArray("IP:2001:db8::1") << QByteArray("IP Address=2001:DB8:0:0:0:0:0:1\n");
    QTest::newRow("ipv6 groups") << QByteArray("IP:fe80:0:0:0:abcd:12:3400:ffff")
                                 << QByteArray("IP Address=FE80:0:0:0:ABCD:12:3400:FFFF\n");
    QTest::newRow("registered with row") << QByteArray("RID:1.3.6.1.5.5.7.3.1")
                                         << QByteArray("Registered OID=serverAuth\n");
    // Without a display name the text after "=" stays empty; the OID itself is not shown.
    QTest::newRow("registered without row") << QByteArray("RID:1.2.3.4") << QByteArray("Registered OID=\n");
    // The section lists C, O and CN, and the output reverses them as for certificate names. Only
    // one line break ends the entry, although the name text brings its own.
    QTest::newRow("directory") << QByteArray("dirName:dir_sect")
                               << QByteArray("Directory Address=CN = Name\nO = Org\nC = CN\n");
    QTest::newRow("UPN") << QByteArray("otherName:msUPN;UTF8:user@example.com")
                         << QByteArray("msUPN=user@example.com\n");
    // A UPN is shown as text only if it is a UTF8String. Another type is dumped as DER, here the
    // IA5String tag 16, length 01 and 75 for "u".
    QTest::newRow("UPN not UTF-8") << QByteArray("otherName:msUPN;IA5STRING:u") << QByteArray("msUPN=16 01 75\n");
    // The OID has no display name, so the line starts with "=". The value follows as DER: tag 0C,
    // length 03, "abc".
    QTest::newRow("other name without row") << QByteArray("otherName:1.2.3.4;UTF8:abc")
                                            << QByteArray("=0C 03 61 62 63\n");
    QTest::newRow("list in order") << QByteArray("DNS:b.example, IP:10.0.0.1, email:c@example")
                                   << QByteArray("DNS Name=b.example\nIP Address=10.0.0.1\nEmail Address=c@example\n");
}

void TestX509CertModel::generalNames()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, lines);
    const Extension names(NID_subject_alt_name, value.constData());
    // Catches a value that did not encode, which would otherwise look like the null input that
    // yields empty text.
    QVERIFY(names.as<GENERAL_NAMES>());
    QCOMPARE(text(x509_cert_model::ProcessAltName(names.as<GENERAL_NAMES>())), lines);
    // Both entry points must give the same text for the same list.
    QCOMPARE(text(x509_cert_model::ProcessGeneralNames(names.as<GENERAL_NAMES>())), lines);
}

void TestX509CertModel::builtGeneralNames()
{
    EDIPARTYNAME *empty = EDIPARTYNAME_new();
    QCOMPARE(text(x509_cert_model::ProcessGeneralName(generalName(GEN_EDIPARTY, empty).get())),
             QByteArray("EDI Party Name=\n"));
    EDIPARTYNAME *party = EDIPARTYNAME_new();
    party->nameAssigner = asn1String(V_ASN1_UTF8STRING, "Assigner").release();
    // A new EDIPARTYNAME already holds an empty partyName, which would leak if it were
    // overwritten. The optional nameAssigner starts out null, so it can be set directly.
    ASN1_STRING_free(party->partyName);
    party->partyName = asn1String(V_ASN1_UTF8STRING, "Party").release();
    QCOMPARE(text(x509_cert_model::ProcessGeneralName(generalName(GEN_EDIPARTY, party).get())),
             QByteArray("EDI Party Name=Assigner\nParty\n"));

    ASN1_STRING *x400 = asn1String(V_ASN1_SEQUENCE, "\x01\x02").release();
    // An X.400 address appears as a dump of its content, without the tag and length.
    QCOMPARE(text(x509_cert_model::ProcessGeneralName(generalName(GEN_X400, x400).get())),
             QByteArray("X.400 Address=01 02\n"));
    ASN1_STRING *eightBytes = asn1String(V_ASN1_OCTET_STRING, "\x01\x02\x03\x04\x05\x06\x07\x08").release();
    // Four bytes make an IPv4 address and 16 an IPv6 one; another length falls back to a hex dump.
    QCOMPARE(text(x509_cert_model::ProcessGeneralName(generalName(GEN_IPADD, eightBytes).get())),
             QByteArray("IP Address=01 02 03 04 05 06 07 08\n"));
    X509_NAME *emptyDirectory = X509_NAME_new();
    QCOMPARE(text(x509_cert_model::ProcessGeneralName(generalName(GEN_DIRNAME, emptyDirectory).get())),
             QByteArray("Directory Address=\n"));
    QVERIFY(x509_cert_model::ProcessGeneralName(nullptr).empty());
}

// Lists encoded times with the expected seconds since 1970 and an error code: 0 for success, 1 for
// a malformed value and 2 when the zone offset carries the result across the start of 1970. The
// expected seconds are 0 whenever the code is not 0.
void TestX509CertModel::times_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("error");
    const int utc = V_ASN1_UTCTIME;
    const int generalized = V_ASN1_GENERALIZEDTIME;
    // Two-digit years 00 to 49 fall in the 2000s and 50 to 99 in the 1900s. This is the last
    // second of that range, and the generalized 2050 row is the second after it.
    QTest::newRow("UTC end of 2049") << utc << QByteArray("491231235959Z") << qint64(2524607999) << 0;
    QTest::newRow("UTC 1950") << utc << QByteArray("500101000000Z") << qint64(-631152000) << 0;
    QTest::newRow("generalized 2050") << generalized << QByteArray("20500101000000Z") << qint64(2524608000) << 0;
    // A positive offset is ahead of UTC and gets subtracted: 1577836800 - 8 * 3600 = 1577808000.
    QTest::newRow("UTC +0800") << utc << QByteArray("200101000000+0800") << qint64(1577808000) << 0;
    // A negative offset gets added: 1577836800 + 5400 = 1577842200.
    QTest::newRow("UTC -0130") << utc << QByteArray("200101000000-0130") << qint64(1577842200) << 0;
    QTest::newRow("UTC without seconds") << utc << QByteArray("2001010000Z") << qint64(1577836800) << 0;
    QTest::newRow("generalized without seconds") << generalized << QByteArray("202001010000Z")
                                                 << qint64(1577836800) << 0;
    // The fraction is dropped, not rounded.
    QTest::newRow("fraction") << generalized << QByteArray("20200101000000.5Z") << qint64(1577836800) << 0;
    // A comma works like a point, and the zone after the fraction still counts: 1577836800 - 3600
    // = 1577833200.
    QTest::newRow("comma fraction") << generalized << QByteArray("20200101000000,25+0100")
                                    << qint64(1577833200) << 0;
    QTest::newRow("leap day") << generalized << QByteArray("20000229120000Z") << qint64(951825600) << 0;
    // 2100 is divisible by 100 but not by 400, so its February has 28 days; the same goes for 1900
    // below. The year 2000 above does have a leap day.
    QTest::newRow("after 2100's February") << generalized << QByteArray("21000301000000Z") << qint64(4107542400)
                                           << 0;
    QTest::newRow("after 1900's February") << generalized << QByteArray("19000301000000Z")
                                           << qint64(-2203891200) << 0;
    // The day is not checked against the length of the month. Counting on past 28 February, day 31
    // lands on 3 March 2021.
    QTest::newRow("day 31 of February") << generalized << QByteArray("20210231000000Z") << qint64(1614729600)
                                        << 0;
    QTest::newRow("year 1") << generalized << QByteArray("00010101000000Z") << qint64(-62135596800) << 0;
    QTest::newRow("year 9999") << generalized << QByteArray("99991231235959Z") << qint64(253402300799) << 0;
    // Leap seconds are refused; 59 is the highest second.
    QTest::newRow("second 60") << utc << QByteArray("200101000060Z") << qint64(0) << 1;
    QTest::newRow("one second digit") << utc << QByteArray("20010100000Z") << qint64(0) << 1;
    QTest::newRow("offset +1300") << utc << QByteArray("200101000000+1300") << qint64(0) << 1;
    QTest::newRow("short offset") << utc << QByteArray("200101000000+08") << qint64(0) << 1;
    QTest::newRow("month 13") << utc << QByteArray("201301000000Z") << qint64(0) << 1;
    QTest::newRow("letter") << utc << QByteArray("20a101000000Z") << qint64(0) << 1;
    // A UTCTime needs a zone. A generalized time may go without one and is then read as local
    // time, as localTime shows.
    QTest::newRow("UTC without zone") << utc << QByteArray("200101000000") << qint64(0) << 1;
    QTest::newRow("after the zone") << utc << QByteArray("200101000000Zx") << qint64(0) << 1;
    QTest::newRow("unknown zone") << generalized << QByteArray("20200101000000A") << qint64(0) << 1;
    // The explicit length 12 keeps the NUL and the "Z" after it. Without it the array would end at
    // the NUL and the row would test a plain missing zone.
    QTest::newRow("zero inside") << utc << QByteArray("2001010000\0Z", 12) << qint64(0) << 1;
    QTest::newRow("empty") << utc << QByteArray() << qint64(0) << 1;
    QTest::newRow("not a time") << int(V_ASN1_OCTET_STRING) << QByteArray("200101000000Z") << qint64(0) << 1;
    // Midnight at +0100 is 3600 seconds before 1970, so a date written in 1970 would yield a
    // negative number.
    QTest::newRow("1970 gone negative") << utc << QByteArray("700101000000+0100") << qint64(0) << 2;
    // The reverse case: 23:30 at -0100 is 00:30 UTC on the next day, 1800 seconds after the start
    // of 1970.
    QTest::newRow("1969 gone positive") << generalized << QByteArray("19691231233000-0100") << qint64(0) << 2;
}

void TestX509CertModel::times()
{
    QFETCH(int, type);
    QFETCH(QByteArray, value);
    QFETCH(qint64, seconds);
    QFETCH(int, error);
    ASN1_STRING *time = ASN1_STRING_type_new(type);
    ASN1_STRING_set(time, value.constData(), value.size());
    // No row expects -5, so a code that was never written would show.
    int32_t code = -5;
    QCOMPARE(qint64(x509_cert_model::ASN1_TIME_get(time, &code)), seconds);
    QCOMPARE(int(code), error);
    // The error pointer is optional and must not change the result.
    QCOMPARE(qint64(x509_cert_model::ASN1_TIME_get(time, nullptr)), seconds);
    ASN1_STRING_free(time);
}

// Covers a generalized time without a zone, which is read in the process's time zone. The zone is
// global to the process, so it is saved and put back.
void TestX509CertModel::localTime()
{
    const QByteArray savedZone = qgetenv("TZ");
    // POSIX writes zones with the sign reversed, so "CST-8" lies eight hours ahead of UTC.
    qputenv("TZ", "CST-8");
    // Makes the C library take up the changed variable; it is needed again after the old value is
    // restored.
    tzset();
    ASN1_STRING *time = ASN1_STRING_type_new(V_ASN1_GENERALIZEDTIME);
    ASN1_STRING_set(time, "20200101000000.5", -1);
    int32_t code = -5;
    const qint64 seconds = x509_cert_model::ASN1_TIME_get(time, &code);
    ASN1_STRING_free(time);
    // Restored before the first QCOMPARE, since a failing one returns from the slot at once. A
    // null array means that TZ was not set, which differs from being set but empty.
    if (savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
    tzset();
    QCOMPARE(int(code), 0);
    // Midnight local time is 16:00 UTC on the day before: 1577836800 - 28800.
    QCOMPARE(seconds, qint64(1577808000));
    QCOMPARE(qint64(x509_cert_model::ASN1_TIME_get(nullptr, &code)), qint64(0));
    QCOMPARE(int(code), 1);
}

void TestX509CertModel::digitReader()
{
    const char *text = "12x";
    const char *cursor = text;
    int32_t error = 0;
    // Reads exactly two digits, checks them against the range 0 to 99 and moves the cursor past
    // them.
    QCOMPARE(x509_cert_model::mypint(&cursor, 2, 0, 99, &error), 12);
    QCOMPARE(cursor, text + 2);
    QCOMPARE(error, 0);
    // The cursor now stands on "x", which is no digit: the result is 0, the error is set and the
    // cursor does not move.
    QCOMPARE(x509_cert_model::mypint(&cursor, 1, 0, 9, &error), 0);
    QCOMPARE(cursor, text + 2);
    QCOMPARE(error, 1);
    // Cleared by hand, so that the error below can only come from the range check.
    error = 0;
    cursor = text;
    // A number outside its range is still returned, so callers have to look at the error and not
    // at the value.
    QCOMPARE(x509_cert_model::mypint(&cursor, 2, 0, 5, &error), 12);
    QCOMPARE(error, 1);
}

void TestX509CertModel::keyUsage_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("usage");
    QTest::addColumn<int>("flags");
    // The first byte of the bit string fills the low eight flags, with the first named bit at 80.
    // Digital signature 80 and key encipherment 20 add up to a0.
    QTest::newRow("signature and encipherment") << QByteArray("digitalSignature, keyEncipherment")
                                                << QByteArray("Digital Signature, Key Encipherment (a0)") << 0xa0;
    QTest::newRow("CA") << QByteArray("keyCertSign, cRLSign")
                        << QByteArray("Certificate Signature, CRL Signature (6)") << 0x06;
    QTest::newRow("middle bits") << QByteArray("nonRepudiation, dataEncipherment, keyAgreement")
                                 << QByteArray("Non-Repudiation, Data Encipherment, Key Agreement (58)") << 0x58;
    // Encipher only is 01 in the first byte and decipher only is 80 in the second, which lands at
    // 8000. Both count in the number, 80ff, but neither has a name in the text.
    QTest::newRow("every bit")
        << QByteArray("digitalSignature, nonRepudiation, keyEncipherment, dataEncipherment, keyAgreement, "
                      "keyCertSign, cRLSign, encipherOnly, decipherOnly")
        << QByteArray("Digital Signature, Non-Repudiation, Key Encipherment, Data Encipherment, Key Agreement, "
                      "Certificate Signature, CRL Signature (80ff)")
        << 0x80ff;
    // With no name to list, the text is only the number with the space before it.
    QTest::newRow("decipher only") << QByteArray("decipherOnly") << QByteArray(" (8000)") << 0x8000;
    // The single content byte is the count of unused bits, so no usage byte follows and the flags
    // are 0.
    QTest::newRow("no bytes") << QByteArray("DER:03:01:00") << QByteArray(" (0)") << 0;
    // The content after the unused-bits byte is 80 00 01. Only the first two bytes enter the
    // flags, so the final 01 is lost.
    QTest::newRow("third byte ignored") << QByteArray("DER:03:04:00:80:00:01") << QByteArray("Digital Signature (80)")
                                        << 0x80;
    // Tag 04 is an octet string. The text is empty and the expected 1234 hex is the preset from
    // keyUsage, which shows that the flags are left alone on failure.
    QTest::newRow("not a bit string") << QByteArray("DER:04:01:80") << QByteArray() << 0x1234;
    // The length says five bytes but only two follow, so decoding fails.
    QTest::newRow("truncated") << QByteArray("DER:03:05:00:80") << QByteArray() << 0x1234;
}

void TestX509CertModel::keyUsage()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, usage);
    QFETCH(int, flags);
    const Extension extension(NID_key_usage, value.constData());
    // Checks raw() and not as(), because the last two rows have an extension that does not decode.
    QVERIFY(extension.raw());
    uint16_t stored = 0x1234;
    QCOMPARE(text(x509_cert_model::ProcessKeyUsage(extension.raw(), &stored)), usage);
    QCOMPARE(int(stored), flags);
    QCOMPARE(text(x509_cert_model::ProcessKeyUsage(extension.raw(), nullptr)), usage);
}

void TestX509CertModel::basicConstraints_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("constraints");
    // A path length of 0 is a real limit and must not print as None, which stands for an absent
    // field. Lines here are parted by CR LF, unlike the other texts in these tests, and the last
    // line has no break.
    QTest::newRow("CA, path length 0") << QByteArray("CA:TRUE,pathlen:0")
                                       << QByteArray("Subject Type=CA\r\nPath Length Constraint=0");
    QTest::newRow("CA, path length 12") << QByteArray("CA:TRUE,pathlen:12")
                                        << QByteArray("Subject Type=CA\r\nPath Length Constraint=12");
    QTest::newRow("CA") << QByteArray("CA:TRUE") << QByteArray("Subject Type=CA\r\nPath Length Constraint=None");
    QTest::newRow("end entity") << QByteArray("CA:FALSE")
                                << QByteArray("Subject Type=End Entity\r\nPath Length Constraint=None");
}

void TestX509CertModel::basicConstraints()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, constraints);
    const Extension extension(NID_basic_constraints, value.constData());
    QCOMPARE(text(x509_cert_model::ProcessBasicConstraints(extension.as<BASIC_CONSTRAINTS>())), constraints);
}

void TestX509CertModel::userNotices()
{
    const Extension full(NID_certificate_policies, "@pol_full_notice");
    QCOMPARE(text(x509_cert_model::ProcessUserNotice(firstNotice(full))), QByteArray("Org - #1, #2, #3\n    Hi"));
    const Extension explicitOnly(NID_certificate_policies, "@pol_text_notice");
    // Without a notice reference the first line stays empty, but its break and the indent before
    // the text remain.
    QCOMPARE(text(x509_cert_model::ProcessUserNotice(firstNotice(explicitOnly))), QByteArray("\n    Hi"));

    // A notice number that does not fit a long is left out.
    USERNOTICE *notice = USERNOTICE_new();
    notice->noticeref = NOTICEREF_new();
    // NOTICEREF_new already allocated an organization, so it is freed before being replaced.
    ASN1_STRING_free(notice->noticeref->organization);
    notice->noticeref->organization = asn1String(V_ASN1_UTF8STRING, "Org").release();
    // The middle number has 30 digits, more than a 64-bit long can hold. It disappears along with
    // its separator, so 7 and 9 end up next to each other.
    for (const char *number : {"7", "123456789012345678901234567890", "9"}) {
        BIGNUM *big = nullptr;
        BN_dec2bn(&big, number);
        // The stack takes over the new integer and frees it with the notice; the BIGNUM is still
        // this loop's to free.
        sk_ASN1_INTEGER_push(notice->noticeref->noticenos, BN_to_ASN1_INTEGER(big, nullptr));
        BN_free(big);
    }
    QCOMPARE(text(x509_cert_model::ProcessUserNotice(notice)), QByteArray("Org - #7, #9"));
    USERNOTICE_free(notice);
}

void TestX509CertModel::policies_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("policies");
    QTest::addColumn<QByteArray>("identifiers");
    QTest::newRow("identifier only") << QByteArray("2.23.140.1.2.1")
                                     << QByteArray("[1]Certificate Policy:\n    Policy Identifier=2.23.140.1.2.1\n")
                                     << QByteArray("2.23.140.1.2.1|");
    // The notice text starts with a line break of its own, so the indent for the qualifier stands
    // alone on a line and "Hi" follows with the notice's smaller indent.
    QTest::newRow("CPS and notice")
        << QByteArray("@pol_cps")
        << QByteArray("[1]Certificate Policy:\n    Policy Identifier=1.2.3.4\n"
                      "    [1,1]Policy Qualifier Info:\n        Policy Qualifier Id=CPS\n"
                      "        Qualifier:\n            http://cps.example/\n"
                      "    [1,2]Policy Qualifier Info:\n        Policy Qualifier Id=User Notice\n"
                      "        Qualifier:\n            \n    Hi\n")
        << QByteArray("1.2.3.4|");
    // Policies count from 1, and qualifiers count from 1 within their policy, so the second
    // qualifier of the third policy is [3,2]. Policies without qualifiers print just two lines.
    QTest::newRow("third policy, second qualifier")
        << QByteArray("1.2.3.1, 1.2.3.2, @pol_two")
        << QByteArray("[1]Certificate Policy:\n    Policy Identifier=1.2.3.1\n"
                      "[2]Certificate Policy:\n    Policy Identifier=1.2.3.2\n"
                      "[3]Certificate Policy:\n    Policy Identifier=1.2.3.6\n"
                      "    [3,1]Policy Qualifier Info:\n        Policy Qualifier Id=CPS\n"
                      "        Qualifier:\n            http://one.example/\n"
                      "    [3,2]Policy Qualifier Info:\n        Policy Qualifier Id=CPS\n"
                      "        Qualifier:\n            http://two.example/\n")
        << QByteArray("1.2.3.1|1.2.3.2|1.2.3.6|");
    QTest::newRow("unknown qualifier")
        << QByteArray("DER:30:13:30:11:06:03:2A:03:04:30:0A:30:08:06:03:2A:03:09:02:01:05")
        << QByteArray("[1]Certificate Policy:\n    Policy Identifier=1.2.3.4\n"
                      "    [1,1]Policy Qualifier Info:\n        Policy Qualifier Id=UNDEF\n"
                      "        Qualifier:\n            02 01 05\n")
        << QByteArray("1.2.3.4|");
}

void TestX509CertModel::policies()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, policies);
    QFETCH(QByteArray, identifiers);
    const Extension extension(NID_certificate_policies, value.constData());
    QVERIFY(extension.as<CERTIFICATEPOLICIES>());
    QCOMPARE(text(x509_cert_model::ProcessCertificatePolicies(extension.as<CERTIFICATEPOLICIES>())), policies);
    // The list holds one identifier per policy, in order and without the qualifiers.
    QCOMPARE(text(x509_cert_model::GetCertificatePolicies(extension.as<CERTIFICATEPOLICIES>())), identifiers);
}

void TestX509CertModel::extendedKeyUsage_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("usages");
    // The input order is jumbled but the output ascends by NID, so the result is sorted by key and
    // not by position in the certificate.
    QTest::newRow("every listed purpose")
        << QByteArray("msSmartcardLogin, OCSPSigning, nsSGC, msEFS, msSGC, msCTLSign, msCodeCom, msCodeInd, "
                      "timeStamping, emailProtection, codeSigning, clientAuth, serverAuth")
        << QByteArray("129=1.3.6.1.5.5.7.3.1|130=1.3.6.1.5.5.7.3.2|131=1.3.6.1.5.5.7.3.3|132=1.3.6.1.5.5.7.3.4|"
                      "133=1.3.6.1.5.5.7.3.8|134=1.3.6.1.4.1.311.2.1.21|135=1.3.6.1.4.1.311.2.1.22|"
                      "136=1.3.6.1.4.1.311.10.3.1|137=1.3.6.1.4.1.311.10.3.3|138=1.3.6.1.4.1.311.10.3.4|"
                      "139=2.16.840.1.113730.4.1|180=1.3.6.1.5.5.7.3.9|648=1.3.6.1.4.1.311.20.2.2|");
    // Entries are keyed by NID, so a repeated purpose appears once.
    QTest::newRow("same purpose twice") << QByteArray("serverAuth, serverAuth")
                                        << QByteArray("129=1.3.6.1.5.5.7.3.1|");
    QTest::newRow("unknown purposes") << QByteArray("1.2.3.4, clientAuth, 1.2.3.5")
                                      << QByteArray("0=1.2.3.4|130=1.3.6.1.5.5.7.3.2|");
}

void TestX509CertModel::extendedKeyUsage()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, usages);
    const Extension extension(NID_ext_key_usage, value.constData());
    QByteArray shown;
    // Walks the entries in the order they are returned, so the comparison also covers that order.
    for (const auto &usage : x509_cert_model::ProcessExtKeyUsage(extension.as<EXTENDED_KEY_USAGE>()))
        shown += QByteArray::number(usage.first) + '=' + text(usage.second) + '|';
    QCOMPARE(shown, usages);
}

void TestX509CertModel::authorityInfoAccess_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("access");
    QTest::newRow("OCSP") << QByteArray("OCSP;URI:http://ocsp.example/")
                          << QByteArray("[1]Authority Info Access\n    Access Method=OCSP Responder (1.3.6.1.5.5.7.48.1)\n"
                                        "    Alternative Name:\n        URL=http://ocsp.example/\n");
    // A URI location prints bare after "URL=", while another kind keeps its general-name label,
    // which gives "URL=DNS Name=".
    QTest::newRow("issuers, then a DNS location")
        << QByteArray("caIssuers;URI:http://ca.example/ca.crt, caIssuers;DNS:ca.example")
        << QByteArray("[1]Authority Info Access\n    Access Method=CA Issuers (1.3.6.1.5.5.7.48.2)\n"
                      "    Alternative Name:\n        URL=http://ca.example/ca.crt\n"
                      "[2]Authority Info Access\n    Access Method=CA Issuers (1.3.6.1.5.5.7.48.2)\n"
                      "    Alternative Name:\n        URL=DNS Name=ca.example\n");
    // For a method other than OCSP or CA issuers the name, the OID and also the line break are
    // absent, so the next label runs on in the same line.
    QTest::newRow("other method") << QByteArray("1.3.6.1.5.5.7.48.99;URI:http://x.example/")
                                  << QByteArray("[1]Authority Info Access\n    Access Method="
                                                "    Alternative Name:\n        URL=http://x.example/\n");
}

void TestX509CertModel::authorityInfoAccess()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, access);
    const Extension extension(NID_info_access, value.constData());
    QVERIFY(extension.as<AUTHORITY_INFO_ACCESS>());
    QCOMPARE(text(x509_cert_model::ProcessAuthInfoAccess(extension.as<AUTHORITY_INFO_ACCESS>())), access);
}

void TestX509CertModel::accessUrls()
{
    const Extension extension(NID_info_access,
                              "OCSP;URI:http://ocsp.example/, caIssuers;URI:http://ca.example/ca.crt, "
                              "caIssuers;DNS:http.example, caIssuers;URI:ldap://ldap.example/cn=CA, "
                              "caIssuers;URI:HTTP://CAPS.EXAMPLE/CA.CRT, caIssuers;URI:x-Http://mixed.example/ ,"
                              "caIssuers;URI:ldap://l.example/?http://y.example/");
    const AUTHORITY_INFO_ACCESS *access = extension.as<AUTHORITY_INFO_ACCESS>();
    QVERIFY(access);
    QCOMPARE(text(x509_cert_model::ProcessAuthInfoAccessURL(access, NID_ad_ca_issuers)),
             QByteArray("http://ca.example/ca.crt|HTTP://CAPS.EXAMPLE/CA.CRT|Http://mixed.example/|"
                        "http://y.example/|"));
    // The same list filtered by the other method yields only the OCSP address.
    QCOMPARE(text(x509_cert_model::ProcessAuthInfoAccessURL(access, NID_ad_OCSP)),
             QByteArray("http://ocsp.example/|"));
}

void TestX509CertModel::crlDistributionPoints_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("points");
    QTest::newRow("URI") << QByteArray("URI:http://crl.example/ca.crl")
                         << QByteArray("[1]CRL Distribution Point\n    Distribution Point Name:\n"
                                       "        Full Name:\n            URI=http://crl.example/ca.crl\n");
    // The relative name prints a blank line before its URL and no line break after it, so "[3]"
    // follows directly. The third point has only reasons and no name, so it ends after its label.
    QTest::newRow("three points")
        << QByteArray("dp_full, dp_relative, dp_empty")
        << QByteArray("[1]CRL Distribution Point\n    Distribution Point Name:\n"
                      "        Full Name:\n            URI=http://crl.example/ca.crl\n"
                      "[2]CRL Distribution Point\n    Distribution Point Name:\n"
                      "        Relative Name:\n\n            URL=http://crl.relative/"
                      "[3]CRL Distribution Point\n    Distribution Point Name:\n");
}

void TestX509CertModel::crlDistributionPoints()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, points);
    const Extension extension(NID_crl_distribution_points, value.constData());
    QVERIFY(extension.as<CRL_DIST_POINTS>());
    QCOMPARE(text(x509_cert_model::ProcessCrlDistributePoints(extension.as<CRL_DIST_POINTS>())), points);
}

// An empty list and a null pointer must both yield an empty result, so callers can pass on an
// absent extension without checking it first.
void TestX509CertModel::emptyInput()
{
    GENERAL_NAMES *names = GENERAL_NAMES_new();
    QVERIFY(x509_cert_model::ProcessGeneralNames(names).empty());
    GENERAL_NAMES_free(names);
    QVERIFY(x509_cert_model::ProcessGeneralNames(nullptr).empty());
    QVERIFY(x509_cert_model::ProcessCertificatePolicies(nullptr).empty());
    QVERIFY(x509_cert_model::GetCertificatePolicies(nullptr).empty());
    QVERIFY(x509_cert_model::ProcessExtKeyUsage(nullptr).empty());
    QVERIFY(x509_cert_model::ProcessAuthInfoAccess(nullptr).empty());
    QVERIFY(x509_cert_model::ProcessAuthInfoAccessURL(nullptr, NID_ad_ca_issuers).empty());
    QVERIFY(x509_cert_model::ProcessCrlDistributePoints(nullptr).empty());
    QVERIFY(x509_cert_model::ProcessBasicConstraints(nullptr).empty());
    QVERIFY(x509_cert_model::ProcessUserNotice(nullptr).empty());
    // With both pointers null, neither the extension nor the flags may be touched.
    QVERIFY(x509_cert_model::ProcessKeyUsage(nullptr, nullptr).empty());
    QVERIFY(x509_cert_model::Asn1ObjectToOIDString(nullptr).empty());
    QVERIFY(x509_cert_model::GetKeyValuesFromName(nullptr).empty());
    QVERIFY(x509_cert_model::GetCommonName(nullptr).empty());
}

// Runs without a QCoreApplication, so slots added here cannot rely on an event loop.
QTEST_APPLESS_MAIN(TestX509CertModel)
#include "tst_x509_cert_model.moc"

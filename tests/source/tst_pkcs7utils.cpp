/*
 * Checks the PKCS#7, ASN.1 time, PEM and digest helpers against messages built in memory with
 * OpenSSL, so no fixture files are needed. Test functions get certificates from newCert, wrap them
 * with sign, optionally attach a timestamp token or rewrap the body with asGm, and hand the DER
 * bytes or the parsed structure to a helper. Data functions supply the rows that Qt Test feeds to
 * the test of the same name. The signers and CA keys are shared by all tests, and initTestCase
 * must run first because it registers the GM type and reissues the leaf certificate.
 */
#include "helpers/oid-ossl.h"
#include "helpers/p7-pdf-revoke-attr-ossl.h"
#include "helpers/p7parser-ossl.h"
#include "helpers/util-ossl.h"

#include "norbex_c_entries.h"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <QCryptographicHash>
#include <QtTest>

#include <memory>

namespace {

// The free function is a template argument, so the deleter has no state and the smart pointers
// stay as small as raw ones. unique_ptr skips the call for null.
template <typename T, void (*Free)(T *)>
struct Deleter
{
    void operator()(T *p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using P7 = std::unique_ptr<PKCS7, Deleter<PKCS7, PKCS7_free>>;

// Frees the certificates as well as the stack. The wrapper gives Deleter a one-argument function,
// which sk_X509_pop_free is not.
void freeCerts(STACK_OF(X509) *certs)
{
    sk_X509_pop_free(certs, X509_free);
}
using Certs = std::unique_ptr<STACK_OF(X509), Deleter<STACK_OF(X509), freeCerts>>;

const char kGmSignedData[] = "1.2.156.10197.6.1.4.2.2";

Key newKey()
{
    return Key(EVP_EC_gen("P-256"));
}

// A certificate with subject CN `subject`, signed by issuerKey under the name CN `issuer`.
Cert newCert(const char *subject, const char *issuer, EVP_PKEY *key, EVP_PKEY *issuerKey)
{
    // A PKCS#7 signer is identified by issuer name and serial number, so each certificate takes a
    // fresh serial to stay distinguishable even when names repeat.
    static long serial = 1;
    Cert cert(X509_new());
    // Version numbers are stored from zero, so 2 means X.509 v3.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    // Validity starts an hour ago and ends a day from now, which tolerates small clock
    // differences.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(subject), -1, -1, 0);
    X509_NAME_add_entry_by_txt(X509_get_issuer_name(cert.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(issuer), -1, -1, 0);
    X509_set_pubkey(cert.get(), key);
    // Signing comes last because the signature covers every field set above. The issuer name is
    // plain text here, and nothing ties it to issuerKey.
    X509_sign(cert.get(), issuerKey, EVP_sha256());
    return cert;
}

// A key with a self-signed certificate. The key must be declared before cert, since members are
// initialised in declaration order and the constructor uses the key to build the certificate.
struct Signer
{
    Key key = newKey();
    Cert cert;
    explicit Signer(const char *name) : cert(newCert(name, name, key.get(), key.get())) {}
};

QByteArray der(PKCS7 *p7)
{
    // With a null output pointer, i2d_PKCS7 allocates the buffer itself; the bytes are copied into
    // the QByteArray before that buffer is released.
    unsigned char *out = nullptr;
    const int len = i2d_PKCS7(p7, &out);
    const QByteArray bytes(reinterpret_cast<const char *>(out), len);
    OPENSSL_free(out);
    return bytes;
}

P7 decode(const QByteArray &bytes)
{
    // d2i_PKCS7 advances the pointer it is given, so it works on a local copy. Bytes that do not
    // parse give a null P7.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    return P7(d2i_PKCS7(nullptr, &p, bytes.size()));
}

// A detached signedData over "data"; extra certificates ride along; signingTime when given.
P7 sign(const QList<Signer *> &signers, const QList<X509 *> &extra = {}, time_t signingTime = 0,
        void (*beforeFinal)(PKCS7_SIGNER_INFO *) = nullptr)
{
    BIO *data = BIO_new_mem_buf("data", 4);
    // PKCS7_PARTIAL postpones the signature, leaving room to add signers, attributes and
    // certificates before PKCS7_final.
    P7 p7(PKCS7_sign(nullptr, nullptr, nullptr, data, PKCS7_DETACHED | PKCS7_BINARY | PKCS7_PARTIAL));
    for (Signer *signer : signers) {
        // Adding a signer also embeds its certificate, so signer certificates need not be repeated
        // in extra.
        PKCS7_SIGNER_INFO *si = PKCS7_sign_add_signer(p7.get(), signer->cert.get(), signer->key.get(),
                                                      EVP_sha256(), 0);
        // Zero does not produce a message without signingTime: OpenSSL inserts the current time
        // while finalising if the attribute is missing. The ASN1_TIME passed here becomes the
        // property of the signer info.
        if (signingTime)
            PKCS7_add0_attrib_signing_time(si, ASN1_TIME_set(nullptr, signingTime));
        // Runs before the signature is made, so signed attributes added by the callback are
        // covered by it.
        if (beforeFinal)
            beforeFinal(si);
    }
    // The message takes its own reference to each extra certificate; the caller still owns and
    // frees the original.
    for (X509 *cert : extra)
        PKCS7_add_certificate(p7.get(), cert);
    PKCS7_final(p7.get(), data, PKCS7_DETACHED | PKCS7_BINARY);
    BIO_free(data);
    return p7;
}

void addSequenceAttribute(PKCS7_SIGNER_INFO *si, int nid, const QByteArray &value, bool isSigned)
{
    // The value must be a complete DER SEQUENCE, header included, because V_ASN1_SEQUENCE content
    // is written out unchanged. The attribute takes ownership of the string, so it is not freed
    // here.
    ASN1_STRING *string = ASN1_STRING_new();
    ASN1_STRING_set(string, value.constData(), value.size());
    if (isSigned)
        PKCS7_add_signed_attribute(si, nid, V_ASN1_SEQUENCE, string);
    else
        PKCS7_add_attribute(si, nid, V_ASN1_SEQUENCE, string);
}

void addToken(PKCS7 *p7, const QByteArray &token)
{
    // The token goes on the first signer as an unsigned attribute, so it can be added after
    // signing without invalidating the signature.
    addSequenceAttribute(sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7), 0), NID_id_smime_aa_timeStampToken,
                         token, false);
}

// The same signedData under the GM content type, its body kept as the crypto library keeps unknown ones.
QByteArray asGm(PKCS7 *p7)
{
    // Only the inner SignedData is encoded; the outer content type and its explicit tag come from
    // the new PKCS7 below.
    unsigned char *body = nullptr;
    const int len = i2d_PKCS7_SIGNED(p7->d.sign, &body);
    P7 gm(PKCS7_new());
    ASN1_OBJECT_free(gm->type);
    // The 1 restricts parsing to dotted notation, so this works whether or not the type has been
    // registered.
    gm->type = OBJ_txt2obj(kGmSignedData, 1);
    gm->d.other = ASN1_TYPE_new();
    ASN1_STRING *sequence = ASN1_STRING_new();
    ASN1_STRING_set(sequence, body, len);
    // ASN1_TYPE_set takes over the string, which already holds its own copy of body, so body can
    // be freed next.
    ASN1_TYPE_set(gm->d.other, V_ASN1_SEQUENCE, sequence);
    OPENSSL_free(body);
    return der(gm.get());
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

QStringList subjects(STACK_OF(X509) *certs)
{
    QStringList names;
    // sk_X509_num returns -1 for a null stack, so a missing chain gives an empty list. The
    // two-signers row of certsFromPkcs7 depends on this.
    for (int i = 0; i < sk_X509_num(certs); ++i) {
        char buffer[256];
        X509_NAME_get_text_by_NID(X509_get_subject_name(sk_X509_value(certs, i)), NID_commonName, buffer,
                                  sizeof(buffer));
        names << QString::fromLatin1(buffer);
    }
    return names;
}

const time_t kTokenTime = 1577851200; // 2020-01-01 04:00:00 UTC

}

// Keys and signers live as long as the test object, so key generation happens once. The CA and
// root certificates are made inside the tests that need them, because their issuer names vary.
class TestPkcs7Utils : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void strToNid_data();
    void strToNid();
    void createdObjectsOnce();
    void buildRevInfo_data();
    void buildRevInfo();
    void asn1Time_data();
    void asn1Time();
    void p7Info_data();
    void p7Info();
    void p7InfoOfOtherBytes();
    void p7Attr_data();
    void p7Attr();
    void certsFromPkcs7_data();
    void certsFromPkcs7();
    void chainAsPem();
    void ia5List();
    void digests();

private:
    Signer m_leaf{"leaf"};
    Signer m_other{"other"};
    Signer m_tsa{"tsa"};
    Key m_caKey = newKey();
    Key m_rootKey = newKey();
};

void TestPkcs7Utils::initTestCase()
{
    // What the GM layer registers at start-up; the helpers find the type by its dotted name.
    QVERIFY(OBJ_txt2nid(kGmSignedData) != NID_undef
            || OBJ_create(kGmSignedData, "gm-pkcs7-signedData", "gm-pkcs7-signedData") != NID_undef);
    // Replaces the self-signed certificate with one naming "ca" as issuer, under the same key.
    // Without it the chain tests would have no link from the leaf to the intermediate.
    m_leaf.cert = newCert("leaf", "ca", m_leaf.key.get(), m_caKey.get());
}

void TestPkcs7Utils::strToNid_data()
{
    // An empty shortName marks an identifier that str_to_nid must answer with 0.
    QTest::addColumn<QByteArray>("oid");
    QTest::addColumn<QByteArray>("shortName");

    QTest::newRow("contentType") << QByteArray("1.2.840.113549.1.9.3") << QByteArray(OBJ_nid2sn(NID_pkcs9_contentType));
    QTest::newRow("timestamp token") << QByteArray("1.2.840.113549.1.9.16.2.14")
                                     << QByteArray(OBJ_nid2sn(NID_id_smime_aa_timeStampToken));
    QTest::newRow("embedded GM signature") << QByteArray("1.2.156.947213.2.2.1") << QByteArray("embedgmsig");
    QTest::newRow("GM timestamp") << QByteArray("1.2.156.947213.2.2.2") << QByteArray("gmtssig");
    QTest::newRow("revocation info") << QByteArray("1.2.840.113583.1.1.8") << QByteArray("pdfcertrevoke");
    // OpenSSL itself knows this identifier, yet 0 is expected: the helper accepts a fixed set, not
    // whatever the library can resolve.
    QTest::newRow("known elsewhere") << QByteArray("1.2.840.113549.1.9.4") << QByteArray();
    // This row and the next require an exact match: neither a trailing blank nor an accepted
    // identifier followed by another digit may pass.
    QTest::newRow("trailing blank") << QByteArray("1.2.840.113549.1.9.3 ") << QByteArray();
    QTest::newRow("longer") << QByteArray("1.2.840.113583.1.1.80") << QByteArray();
    QTest::newRow("empty") << QByteArray("") << QByteArray();
}

void TestPkcs7Utils::strToNid()
{
    QFETCH(QByteArray, oid);
    QFETCH(QByteArray, shortName);
    const int nid = str_to_nid(oid.constData());
    if (shortName.isEmpty()) {
        QCOMPARE(nid, 0);
        return;
    }
    QVERIFY(nid != NID_undef);
    QCOMPARE(QByteArray(OBJ_nid2sn(nid)), shortName);
    // The library's own lookup must lead to the same number, which shows that the object is
    // registered under this dotted name.
    QCOMPARE(OBJ_txt2nid(oid.constData()), nid);
}

void TestPkcs7Utils::createdObjectsOnce()
{
    // A repeated call must return the existing number instead of registering the object again, and
    // the long name must resolve to it in both directions.
    const int first = str_to_nid("1.2.840.113583.1.1.8");
    QCOMPARE(str_to_nid("1.2.840.113583.1.1.8"), first);
    QCOMPARE(QByteArray(OBJ_nid2ln(first)), QByteArray("pdfcertrevokeinfo"));
    QCOMPARE(OBJ_ln2nid("pdfcertrevokeinfo"), first);
    QCOMPARE(str_to_nid(nullptr), 0);
}

void TestPkcs7Utils::buildRevInfo_data()
{
    // header holds the DER bytes expected before the concatenated items: an outer SEQUENCE, a
    // context tag chosen by kind (0 gives a0, 1 gives a1, 2 gives a2) and an inner SEQUENCE.
    QTest::addColumn<QList<QByteArray>>("items");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("header");

    const QByteArray ocsp1 = hex("3003020101"), ocsp2 = hex("300402020102");
    // The items take 5 + 6 = 11 bytes, so the lengths from the inside out are 0b, then 0d, then
    // 0f, each level adding a two-byte header.
    QTest::newRow("two OCSP responses") << QList<QByteArray>{ocsp1, ocsp2} << 1 << hex("300fa10d300b");
    QByteArray crl = hex("3081c5") + QByteArray(197, '\x11');
    // Lengths above 127 need the 81 form. The item is 3 + 197 = 200 bytes (c8), and each
    // three-byte header brings the next length to 203 (cb) and 206 (ce).
    QTest::newRow("one CRL of 200 bytes") << QList<QByteArray>{crl} << 0 << hex("3081cea081cb3081c8");
    QByteArray other = hex("0482012c") + QByteArray(300, '\x22');
    // Lengths above 255 need the 82 form: 304 bytes is 0130, and four-byte headers lead to 0134
    // and 0138.
    QTest::newRow("two length bytes") << QList<QByteArray>{other} << 2 << hex("30820138a282013430820130");
    QTest::newRow("no items") << QList<QByteArray>{} << 0 << hex("3004a0023000");
}

void TestPkcs7Utils::buildRevInfo()
{
    QFETCH(QList<QByteArray>, items);
    QFETCH(int, kind);
    QFETCH(QByteArray, header);

    QVector<fnk_der_s> list;
    QByteArray content;
    for (QByteArray &item : items) {
        // The entries point into the byte arrays held by items, so items must stay unchanged until
        // build_rev_info returns.
        list.append({reinterpret_cast<unsigned char *>(item.data()), item.size()});
        content += item;
    }
    fnk_der_s out = {nullptr, 0};
    QCOMPARE(build_rev_info(list.constData(), list.size(), kind, &out), 0);
    const QByteArray built(reinterpret_cast<const char *>(out.data), out.len);
    // The output buffer belongs to the caller and is released with free, not OPENSSL_free.
    free(out.data);
    QCOMPARE(built.toHex(), (header + content).toHex());
}

void TestPkcs7Utils::asn1Time_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("error");

    // UTCTime has two-digit years: 49 is read as 2049 and 50 as 1950, which gives a negative time.
    QTest::newRow("UTC year 49") << int(V_ASN1_UTCTIME) << QByteArray("491231235959Z") << qint64(2524607999) << 0;
    QTest::newRow("UTC year 50") << int(V_ASN1_UTCTIME) << QByteArray("500101000000Z") << qint64(-631152000) << 0;
    // The fraction is dropped and the offset subtracted: 12:00:00.25 at +0800 is 04:00:00 UTC, the
    // value of kTokenTime.
    QTest::newRow("fraction and zone") << int(V_ASN1_GENERALIZEDTIME) << QByteArray("20200101120000.25+0800")
                                       << qint64(kTokenTime) << 0;
    // An offset of 13 hours is refused, reported as error 1 with a time of 0.
    QTest::newRow("zone of 13 hours") << int(V_ASN1_UTCTIME) << QByteArray("200101000000+1300") << qint64(0) << 1;
}

void TestPkcs7Utils::asn1Time()
{
    QFETCH(int, type);
    QFETCH(QByteArray, text);
    QFETCH(qint64, seconds);
    QFETCH(int, error);
    ASN1_STRING *time = ASN1_STRING_type_new(type);
    ASN1_STRING_set(time, text.constData(), text.size());
    // Starts at a value no row expects, so the helper has to write the code on success as well.
    int32_t code = -1;
    QCOMPARE(qint64(norbex_asn1_time_get(time, &code)), seconds);
    QCOMPARE(int(code), error);
    ASN1_STRING_free(time);
}

// Selects how p7Info builds its message. The enum is declared as a metatype so that it can be a
// test data column.
enum class Shape { TokenWithTime, TokenWithoutTime, UnreadableToken, NoToken, NoTimeAsked, TwoSigners, Gm };
Q_DECLARE_METATYPE(Shape)

void TestPkcs7Utils::p7Info_data()
{
    // The time variable is preset to 77, so 77 in a row means the helper left it untouched, while
    // -1 marks a token that could not be read. In that case the call fails but still delivers the
    // signer.
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("hasSigner");
    QTest::addColumn<qint64>("time");

    QTest::newRow("token with signing time") << Shape::TokenWithTime << 0 << true << qint64(kTokenTime);
    QTest::newRow("token without signing time") << Shape::TokenWithoutTime << 0 << true << qint64(77);
    QTest::newRow("unreadable token") << Shape::UnreadableToken << 1 << true << qint64(-1);
    QTest::newRow("no token") << Shape::NoToken << 0 << true << qint64(77);
    QTest::newRow("no time asked") << Shape::NoTimeAsked << 0 << true << qint64(77);
    QTest::newRow("two signers") << Shape::TwoSigners << 1 << false << qint64(77);
    QTest::newRow("GM signedData") << Shape::Gm << 0 << true << qint64(77);
}

void TestPkcs7Utils::p7Info()
{
    QFETCH(Shape, shape);
    QFETCH(int, result);
    QFETCH(bool, hasSigner);
    QFETCH(qint64, time);

    P7 p7 = shape == Shape::TwoSigners ? sign({&m_leaf, &m_other}) : sign({&m_leaf});
    if (shape == Shape::TokenWithTime || shape == Shape::NoTimeAsked)
        addToken(p7.get(), der(sign({&m_tsa}, {}, kTokenTime).get()));
    if (shape == Shape::TokenWithoutTime) {
        P7 token = sign({&m_tsa});
        PKCS7_SIGNER_INFO *si = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(token.get()), 0);
        // sign cannot leave signingTime out, so it is removed from the finished token.
        // X509at_delete_attr hands the detached attribute back, and it must be freed here.
        X509_ATTRIBUTE_free(X509at_delete_attr(si->auth_attr,
                                               X509at_get_attr_by_NID(si->auth_attr, NID_pkcs9_signingTime, -1)));
        addToken(p7.get(), der(token.get()));
    }
    // These bytes are valid DER, a SEQUENCE holding the integer 5, but not a PKCS#7 structure, so
    // the failure arises when the token is parsed.
    if (shape == Shape::UnreadableToken)
        addToken(p7.get(), hex("3003020105"));
    // Contents of a PDF signature keep their zero padding.
    const QByteArray bytes = (shape == Shape::Gm ? asGm(p7.get()) : der(p7.get())) + QByteArray(64, '\0');

    char *sha1 = nullptr;
    int sha1Len = 0;
    X509 *signer = nullptr;
    int64_t tsTime = 77;
    QCOMPARE(get_p7_info(reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size(), &sha1, &sha1Len,
                         &signer, shape == Shape::NoTimeAsked ? nullptr : &tsTime),
             result);
    // Takes ownership at once, because a failing QCOMPARE returns from the function early.
    Cert signerCert(signer);
    // The hash covers the whole input, zero padding included, and is written as uppercase hex. The
    // length 41 is 40 digits plus the terminator.
    QCOMPARE(QByteArray(sha1), QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper());
    QCOMPARE(sha1Len, 41);
    free(sha1);
    QCOMPARE(signer != nullptr, hasSigner);
    if (signer)
        QCOMPARE(X509_cmp(signer, m_leaf.cert.get()), 0);
    QCOMPARE(qint64(tsTime), time);
}

void TestPkcs7Utils::p7InfoOfOtherBytes()
{
    // Even when parsing fails the hash is still delivered and must be freed; the signer stays null
    // and the time keeps its preset 5.
    const QByteArray bytes("not a PKCS#7");
    char *sha1 = nullptr;
    int sha1Len = 0;
    X509 *signer = nullptr;
    int64_t tsTime = 5;
    QCOMPARE(get_p7_info(reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size(), &sha1, &sha1Len,
                         &signer, &tsTime),
             1);
    QCOMPARE(QByteArray(sha1), QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper());
    QCOMPARE(sha1Len, 41);
    free(sha1);
    QVERIFY(!signer);
    QCOMPARE(qint64(tsTime), qint64(5));
}

void TestPkcs7Utils::p7Attr_data()
{
    QTest::addColumn<QByteArray>("oid");
    QTest::addColumn<bool>("gm");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("value");

    // A SEQUENCE containing tag a1 around a SEQUENCE with the integer 5. p7Attr signs the same
    // bytes into its message, so the two literals must be changed together.
    const QByteArray revocation = hex("3007a1053003020105");
    QTest::newRow("revocation info") << QByteArray("1.2.840.113583.1.1.8") << false << 0 << revocation;
    QTest::newRow("revocation info, GM") << QByteArray("1.2.840.113583.1.1.8") << true << 0 << revocation;
    // OpenSSL adds this attribute while signing. The expected value is the full encoding of the
    // data content type, tag and length included.
    QTest::newRow("content type") << QByteArray("1.2.840.113549.1.9.3") << false << 0
                                  << hex("06092a864886f70d010701");
    // str_to_nid accepts this identifier, but the message has no such attribute; the next row
    // fails because the identifier itself is not accepted.
    QTest::newRow("absent") << QByteArray("1.2.156.947213.2.2.1") << false << 1 << QByteArray();
    QTest::newRow("unknown identifier") << QByteArray("1.2.3.4") << false << 1 << QByteArray();
}

void TestPkcs7Utils::p7Attr()
{
    QFETCH(QByteArray, oid);
    QFETCH(bool, gm);
    QFETCH(int, result);
    QFETCH(QByteArray, value);

    // The lambda captures nothing, since sign takes a plain function pointer; that is why the
    // attribute bytes are spelled out inside it.
    P7 p7 = sign({&m_leaf}, {}, 0, [](PKCS7_SIGNER_INFO *si) {
        addSequenceAttribute(si, str_to_nid("1.2.840.113583.1.1.8"), hex("3007a1053003020105"), true);
    });
    const QByteArray bytes = gm ? asGm(p7.get()) : der(p7.get());
    unsigned char *out = nullptr;
    int outLen = -1;
    QCOMPARE(get_p7_attr(reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size(), oid.constData(),
                         &out, &outLen),
             result);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), out ? outLen : 0).toHex(), value.toHex());
    // Unlike the hash from get_p7_info, this buffer is released with OPENSSL_free. It is null in
    // the failing rows, which is harmless.
    OPENSSL_free(out);

    // An output that already holds something is refused rather than written over.
    unsigned char held = 0;
    unsigned char *busy = &held;
    QCOMPARE(get_p7_attr(reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size(), oid.constData(),
                         &busy, &outLen),
             1);
    QCOMPARE(busy, &held);
}

void TestPkcs7Utils::certsFromPkcs7_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QStringList>("chain");

    // The message carries root before ca, so the expected order shows that the chain is built by
    // following issuers, not by copying the stored order.
    QTest::newRow("leaf, issuers in any order") << "chain" << QStringList{"leaf", "ca", "root"};
    QTest::newRow("leaf alone") << "alone" << QStringList{"leaf"};
    QTest::newRow("GM signedData") << "gm" << QStringList{"leaf", "ca", "root"};
    QTest::newRow("issuers in a loop") << "loop" << QStringList{"leaf", "ca", "root"};
    // An empty chain stands for a null result: with two signers there is no single leaf to start
    // from.
    QTest::newRow("two signers") << "two" << QStringList();
}

void TestPkcs7Utils::certsFromPkcs7()
{
    QFETCH(QString, shape);
    QFETCH(QStringList, chain);

    Cert ca = newCert("ca", "root", m_caKey.get(), m_rootKey.get());
    // In a loop the root names the intermediate as its issuer: following issuers must still end.
    Cert root = newCert("root", shape == "loop" ? "ca" : "root", m_rootKey.get(), m_rootKey.get());
    const QList<X509 *> extra = shape == "alone" ? QList<X509 *>() : QList<X509 *>{root.get(), ca.get()};
    P7 p7 = shape == "two" ? sign({&m_leaf, &m_other}, extra) : sign({&m_leaf}, extra);
    // The argument is fully evaluated before the assignment releases the old message, so reading
    // from p7 here is valid.
    if (shape == "gm")
        p7 = decode(asGm(p7.get()));
    QVERIFY(p7);

    // The returned stack and its certificate references belong to the caller, separately from p7.
    Certs certs(get_certs_from_pkcs7(p7.get()));
    QCOMPARE(certs != nullptr, !chain.isEmpty());
    QCOMPARE(subjects(certs.get()), chain);
    QVERIFY(!get_certs_from_pkcs7(nullptr));
}

void TestPkcs7Utils::chainAsPem()
{
    Cert ca = newCert("ca", "root", m_caKey.get(), m_rootKey.get());
    Certs chain(sk_X509_new_null());
    QByteArray expected;
    for (X509 *cert : {m_leaf.cert.get(), ca.get()}) {
        // The stack takes its own references, so freeing it leaves m_leaf and ca intact.
        X509_add_cert(chain.get(), cert, X509_ADD_FLAG_UP_REF);
        BIO *mem = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(mem, cert);
        char *data = nullptr;
        expected += QByteArray(data, int(BIO_get_mem_data(mem, &data)));
        BIO_free(mem);
    }
    char *text = nullptr;
    int len = 0;
    // Success is 1 here, whereas get_p7_info, get_p7_attr and build_rev_info return 0. The length
    // excludes the terminator that the next comparison relies on.
    QCOMPARE(conv_chain_to_buff(chain.get(), &text, &len), 1);
    QCOMPARE(len, expected.size());
    QCOMPARE(QByteArray(text), expected);
    free(text);

    Certs empty(sk_X509_new_null());
    // Cleared so that the final check can tell that neither an empty nor a null chain produced a
    // buffer.
    text = nullptr;
    QCOMPARE(conv_chain_to_buff(empty.get(), &text, &len), 0);
    QCOMPARE(conv_chain_to_buff(nullptr, &text, &len), 0);
    QVERIFY(!text);
}

void TestPkcs7Utils::ia5List()
{
    auto ia5 = [](const QByteArray &text, int type = V_ASN1_IA5STRING) {
        ASN1_STRING *s = ASN1_STRING_type_new(type);
        ASN1_STRING_set(s, text.constData(), text.size());
        return s;
    };
    STACK_OF(OPENSSL_STRING) *list = nullptr;
    // Only two of the six inputs should be kept. The repeated address, the empty string, the text
    // with an embedded NUL and the UTF8String are skipped. The explicit length 19 is 13
    // characters, the NUL and 5 more, which keeps the part after the NUL.
    const QList<ASN1_STRING *> inputs = {ia5("http://b.test/ca.crt"), ia5("http://a.test/ca.crt"),
                                         ia5("http://b.test/ca.crt"), ia5(""),
                                         ia5(QByteArray("http://c.test\0.evil", 19)),
                                         ia5("http://d.test", V_ASN1_UTF8STRING)};
    for (ASN1_STRING *input : inputs) {
        // Skipped inputs also return 1, so the result does not tell whether anything was added.
        // Each input is freed right afterwards, so the list must hold its own copies.
        QCOMPARE(append_ia5(&list, input), 1);
        ASN1_STRING_free(input);
    }
    QVERIFY(list);
    QStringList texts;
    // Sorted so that the comparison does not depend on insertion order.
    sk_OPENSSL_STRING_sort(list);
    for (int i = 0; i < sk_OPENSSL_STRING_num(list); ++i)
        texts << QString::fromLatin1(sk_OPENSSL_STRING_value(list, i));
    QCOMPARE(texts, QStringList({"http://a.test/ca.crt", "http://b.test/ca.crt"}));
    X509_email_free(list);

    // The list is created only when there is something to store, so an empty string leaves the
    // pointer null.
    STACK_OF(OPENSSL_STRING) *none = nullptr;
    ASN1_STRING *empty = ia5("");
    QCOMPARE(append_ia5(&none, empty), 1);
    QVERIFY(!none);
    ASN1_STRING_free(empty);
}

void TestPkcs7Utils::digests()
{
    unsigned char digest[32];
    QVERIFY(compute_digest(reinterpret_cast<const unsigned char *>("abc"), 3, EVP_sha256(), digest));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(digest), 32).toHex(),
             QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));

    // Exactly the space required: 7 characters for "sha256-", 64 hex digits and the terminator
    // make 72. One byte less must be refused, not truncated.
    char name[72];
    QVERIFY(fnk_hash_text("abc", name, sizeof(name)));
    QCOMPARE(QByteArray(name), "sha256-" + QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    QVERIFY(!fnk_hash_text("abc", name, sizeof(name) - 1));
}

// Runs the tests without a GUI application. The moc output is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestPkcs7Utils)
#include "tst_pkcs7utils.moc"

/*
 * Signs, verifies, decrypts and retypes PKCS#7 messages through the gm_pkcs7 functions and
 * compares the outcome with that of OpenSSL alone. An SM2 signer has to yield the GM types and an
 * RSA signer the standard ones. Messages mostly travel as DER: sign returns bytes, and verify and
 * decode build a new object from them. The last test swaps the signing key for one that simulates
 * a token and passes the digest on to a software key held in namespace-wide state. initTestCase
 * makes the identities and the temporary directory that the tests share.
 */
#include "CryptoFixtures.h"
#include "FixtureBio.h"
#include "common/Ostrel/OpensslPtr.h"
#include "gm_objects.h"
#include "gm_pkcs7.h"
#include "gm_pkcs7_sm2.h"

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/x509_vfy.h>

#include <QtTest>

namespace {

const QByteArray content("The contract text, signed.");


BioPtr memory(const QByteArray &data)
{
    // The BIO reads straight from the array's memory without copying it, so the array must outlive
    // the BIO.
    return BioPtr(BIO_new_mem_buf(data.constData(), data.size()));
}

QByteArray der(PKCS7 *p7)
{
    return fixtureBytes([p7](BIO *bio) { return i2d_PKCS7_bio(bio, p7); });
}

Pkcs7Ptr decode(const QByteArray &bytes)
{
    const unsigned char *cursor = reinterpret_cast<const unsigned char *>(bytes.constData());
    return Pkcs7Ptr(d2i_PKCS7(nullptr, &cursor, bytes.size()));
}

int typeOf(const PKCS7 *p7)
{
    return OBJ_obj2nid(p7->type);
}

// Gives the DER of the signed message, or an empty array when signing fails. Content is attached
// unless flags hold PKCS7_DETACHED.
QByteArray sign(const TestIdentity &signer, int flags, const QByteArray &data = content)
{
    BioPtr in = memory(data);
    Pkcs7Ptr p7(gm_pkcs7_sign(signer.certificate().x509(), signer.key().pkey(), nullptr, in.get(), flags));
    return p7 ? der(p7.get()) : QByteArray();
}

// Decodes afresh, so that nothing signing left on the objects helps.
int verify(const QByteArray &signature, const QByteArray &data, X509_STORE *store, int flags)
{
    Pkcs7Ptr p7 = decode(signature);
    BioPtr in = memory(data);
    // A null array, as opposed to one that is merely empty, stands for no external content, and
    // the layer then gets no input BIO. Bytes that do not decode give -1, so a broken encoding
    // cannot pass for the 0 that the tests expect of a rejected signature.
    return p7 ? gm_pkcs7_verify(p7.get(), nullptr, store, data.isNull() ? nullptr : in.get(), nullptr, flags) : -1;
}

X509StorePtr storeWith(const TestCertificate &root)
{
    X509StorePtr store(X509_STORE_new());
    // The store takes its own reference to the certificate, so it stays usable after root is gone.
    X509_STORE_add_cert(store.get(), root.x509());
    return store;
}

// A key held "on a token": its EC key method receives e = SM3(Z || M) and signs it with the
// software twin, as a token's SM2 mechanism would.
EVP_PKEY *softwareTwin = nullptr;
// Counts the calls of tokenSign. tokenKeySigns sets it to zero before signing and expects 1
// afterwards, which shows that the signature came through the key method.
int tokenSignatures = 0;

// The digest goes to the twin as it is: hashing it or mixing in Z once more would sign another
// value. The two numbers and the key that OpenSSL hands over are ignored, since the twin holds the
// private half. The caller owns the result, and null reports a failure.
ECDSA_SIG *tokenSign(const unsigned char *digest, int length, const BIGNUM *, const BIGNUM *, EC_KEY *)
{
    ++tokenSignatures;
    std::unique_ptr<EVP_PKEY_CTX, OpensslFree<EVP_PKEY_CTX_free>> ctx(EVP_PKEY_CTX_new(softwareTwin, nullptr));
    // EVP_MAX_MD_SIZE is 64, so this holds 192 bytes. A DER signature on a 256-bit curve needs at
    // most 72: two integers of up to 33 bytes, each with a 2-byte header, inside a sequence with
    // another 2-byte header.
    unsigned char signature[EVP_MAX_MD_SIZE * 3];
    size_t size = sizeof(signature);
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1
        || EVP_PKEY_sign(ctx.get(), signature, &size, digest, size_t(length)) != 1)
        return nullptr;
    const unsigned char *cursor = signature;
    return d2i_ECDSA_SIG(nullptr, &cursor, long(size));
}

// Builds a key that holds only the public point of software and signs through tokenSign. The
// software key is borrowed through softwareTwin, so it must live as long as the result is used for
// signing, and a second call redirects keys made earlier to the new twin.
EvpPkeyPtr tokenKey(EVP_PKEY *software)
{
    // Made once and never freed, because an EC_KEY merely points to its method.
    static EC_KEY_METHOD *method = [] {
        EC_KEY_METHOD *created = EC_KEY_METHOD_new(EC_KEY_OpenSSL());
        int (*sign)(int, const unsigned char *, int, unsigned char *, unsigned int *, const BIGNUM *, const BIGNUM *,
                    EC_KEY *) = nullptr;
        int (*setup)(EC_KEY *, BN_CTX *, BIGNUM **, BIGNUM **) = nullptr;
        // EC_KEY_METHOD_set_sign replaces all three functions together, so the default sign and
        // setup are read first and put back unchanged beside tokenSign.
        EC_KEY_METHOD_get_sign(created, &sign, &setup, nullptr);
        EC_KEY_METHOD_set_sign(created, sign, setup, tokenSign);
        return created;
    }();
    softwareTwin = software;
    // An uncompressed point on this curve takes 65 bytes: one leading byte and two coordinates of
    // 32.
    unsigned char point[128];
    size_t size = 0;
    EC_KEY *ec = EC_KEY_new_by_curve_name(NID_sm2);
    EvpPkeyPtr key(EVP_PKEY_new());
    // The assignment stands last because it passes ownership of ec to key. When any step fails, ec
    // still belongs to this function and is freed below.
    if (!ec || !key
        || !EVP_PKEY_get_octet_string_param(software, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof(point), &size)
        || !EC_KEY_oct2key(ec, point, size, nullptr) || !EC_KEY_set_method(ec, method)
        || !EVP_PKEY_assign_EC_KEY(key.get(), ec)) {
        EC_KEY_free(ec);
        return EvpPkeyPtr();
    }
    return key;
}

} // namespace

// The tests share identities but no messages: each one that needs a message makes its own, so none
// relies on the outcome of another.
class TestGmPkcs7 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void classes_data();
    void classes();
    void sm2Structure();
    void roundTrip();
    void signAndVerify_data();
    void signAndVerify();
    void signatureCoversZ();
    void attachedContentAndEmptySink();
    void libraryKeysPassThrough();
    void envelopedClass();
    void tokenKeySigns();

private:
    QTemporaryDir m_dir;
    TestIdentity m_sm2Root;
    TestIdentity m_sm2Signer;
    TestIdentity m_rsaSigner;
};

void TestGmPkcs7::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QCOMPARE(GM_init_objects(), 1);
    m_sm2Root = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("SM2 Root"));
    m_sm2Signer = m_sm2Root.issue(TestKey::generate(KeyType::Sm2), CertificateProfile::endEntity("SM2 Signer"));
    m_rsaSigner = TestIdentity::selfSigned(TestKey::generate(KeyType::Rsa), CertificateProfile::endEntity("RSA Signer"));
    QVERIFY(!m_sm2Signer.isNull() && !m_rsaSigner.isNull());
}

void TestGmPkcs7::classes_data()
{
    QTest::addColumn<int>("nid");
    QTest::addColumn<int>("standard");
    QTest::newRow("gm data") << NID_gm_pkcs7_data << int(NID_pkcs7_data);
    QTest::newRow("gm signedData") << NID_gm_pkcs7_signedData << int(NID_pkcs7_signed);
    QTest::newRow("gm envelopedData") << NID_gm_pkcs7_envelopedData << int(NID_pkcs7_enveloped);
    QTest::newRow("gm signedAndEnvelopedData") << NID_gm_pkcs7_signedAndEnvelopedData
                                               << int(NID_pkcs7_signedAndEnveloped);
    QTest::newRow("gm encryptedData") << NID_gm_pkcs7_encryptedData << int(NID_pkcs7_encrypted);
    // This row and the two after it expect their input back: a type without a standard counterpart
    // passes through instead of giving an error value.
    QTest::newRow("gm keyAgreementInfo has no twin") << NID_gm_pkcs7_keyAgreementInfo << NID_gm_pkcs7_keyAgreementInfo;
    QTest::newRow("standard stays") << int(NID_pkcs7_signed) << int(NID_pkcs7_signed);
    QTest::newRow("unknown stays") << int(NID_undef) << int(NID_undef);
}

void TestGmPkcs7::classes()
{
    QFETCH(int, nid);
    QFETCH(int, standard);
    QCOMPARE(gm_pkcs7_standard_type(nid), standard);
}

void TestGmPkcs7::sm2Structure()
{
    const QByteArray signature = sign(m_sm2Signer, PKCS7_DETACHED | PKCS7_BINARY);
    QVERIFY(!signature.isEmpty());

    QByteArray listing;
    QCOMPARE(OpensslTool::run({ "asn1parse", "-inform", "DER", "-in",
                                writeFixture(m_dir, "sm2.p7s", signature) },
                              &listing),
             0);
    QVERIFY2(listing.indexOf("1.2.156.10197.6.1.4.2.2") >= 0, listing.constData());
    // The first data type has to appear after the first signedData type, as the outer class
    // precedes the content it wraps.
    QVERIFY(listing.indexOf("1.2.156.10197.6.1.4.2.1") > listing.indexOf("1.2.156.10197.6.1.4.2.2"));
    QVERIFY(listing.contains(":sm3"));
    QVERIFY(listing.contains(":SM2-with-SM3"));

    Pkcs7Ptr p7 = decode(signature);
    QVERIFY(p7);
    QCOMPARE(typeOf(p7.get()), NID_gm_pkcs7_signedData);
    QVERIFY(gm_pkcs7_type_is(p7.get(), NID_pkcs7_signed));
    // Once the layer has handed out the signer infos, p7 itself bears the standard type, as the
    // check two lines down shows. The check for the GM outer type therefore has to come before
    // this call, and the library's own accessors work after it.
    STACK_OF(PKCS7_SIGNER_INFO) *infos = gm_pkcs7_get_signer_info(p7.get());
    QCOMPARE(sk_PKCS7_SIGNER_INFO_num(infos), 1);
    QCOMPARE(typeOf(p7.get()), int(NID_pkcs7_signed));
    QVERIFY(PKCS7_get_detached(p7.get()));
    const ASN1_TYPE *contentType = PKCS7_get_signed_attribute(sk_PKCS7_SIGNER_INFO_value(infos, 0), NID_pkcs9_contentType);
    QVERIFY(contentType && contentType->type == V_ASN1_OBJECT);
    // The signed attribute keeps the GM type although the object around it was converted. It is
    // part of the signed bytes, so changing it would break the signature.
    QCOMPARE(OBJ_obj2nid(contentType->value.object), NID_gm_pkcs7_data);
    QCOMPARE(ASN1_INTEGER_get(p7->d.sign->version), 1L);
}

void TestGmPkcs7::roundTrip()
{
    const QByteArray signature = sign(m_sm2Signer, PKCS7_BINARY);
    Pkcs7Ptr p7 = decode(signature);
    QVERIFY(p7);
    GM_PKCS7_TYPES types;
    QVERIFY(gm_pkcs7_to_standard(p7.get(), &types));
    QCOMPARE(types.outer, NID_gm_pkcs7_signedData);
    QCOMPARE(types.inner, NID_gm_pkcs7_data);
    QCOMPARE(typeOf(p7->d.sign->contents), int(NID_pkcs7_data));
    // Converting an object that is already standard must succeed as well. Passing null leaves the
    // pair saved in types intact for the way back.
    QVERIFY(gm_pkcs7_to_standard(p7.get(), nullptr));
    QVERIFY(gm_pkcs7_to_gm(p7.get(), &types));
    // Equal bytes show that the two conversions undo each other and touch nothing but the types.
    QCOMPARE(der(p7.get()).toHex(), signature.toHex());
}

void TestGmPkcs7::signAndVerify_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("detached");
    QTest::newRow("detached") << int(PKCS7_DETACHED | PKCS7_BINARY) << true;
    // Without attributes the signature covers the content directly instead of a set of attributes
    // that holds its digest, which is a separate path when verifying.
    QTest::newRow("detached, no attributes") << int(PKCS7_DETACHED | PKCS7_BINARY | PKCS7_NOATTR) << true;
    QTest::newRow("attached") << int(PKCS7_BINARY) << false;
}

void TestGmPkcs7::signAndVerify()
{
    QFETCH(int, flags);
    QFETCH(bool, detached);
    const QByteArray signature = sign(m_sm2Signer, flags);
    QVERIFY(!signature.isEmpty());
    // For an attached signature the null array makes verify pass no input, so the content has to
    // come from the message itself.
    const QByteArray data = detached ? content : QByteArray();
    X509StorePtr store = storeWith(m_sm2Root.certificate());

    // PKCS7_NOVERIFY skips the certificate chain, so no store is needed. The next check adds the
    // chain, and the one after it keeps the good signature but trusts an unrelated root, which
    // must give 0.
    QCOMPARE(verify(signature, data, nullptr, PKCS7_NOVERIFY), 1);
    QCOMPARE(verify(signature, data, store.get(), 0), 1);
    X509StorePtr otherRoot = storeWith(m_rsaSigner.certificate());
    QCOMPARE(verify(signature, data, otherRoot.get(), 0), 0);
    if (detached) {
        QByteArray changed = content;
        // Index 3 is the first space, so the text becomes "TheXcontract text, signed." at an
        // unchanged length. The array detaches before the write, which leaves the shared content
        // as it was.
        changed[3] = 'X';
        QCOMPARE(verify(signature, changed, nullptr, PKCS7_NOVERIFY), 0);
        QCOMPARE(verify(signature, QByteArray(), nullptr, PKCS7_NOVERIFY), 0);
    }
}

// An independent check: the tool verifies SM2 over the signed attributes with the standard ID.
void TestGmPkcs7::signatureCoversZ()
{
    Pkcs7Ptr p7 = decode(sign(m_sm2Signer, PKCS7_DETACHED | PKCS7_BINARY));
    // The conversion comes first because PKCS7_get_signer_info knows only the standard signed
    // types.
    QVERIFY(p7 && gm_pkcs7_to_standard(p7.get(), nullptr));
    PKCS7_SIGNER_INFO *si = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7.get()), 0);
    unsigned char *attributes = nullptr;
    // Inside the message the attributes carry a context tag, but the signature covers them encoded
    // as a plain SET. PKCS7_ATTR_VERIFY yields that form and keeps the order in which they were
    // received.
    const int size = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE *>(si->auth_attr), &attributes,
                                   ASN1_ITEM_rptr(PKCS7_ATTR_VERIFY));
    const QByteArray signedBytes(reinterpret_cast<const char *>(attributes), size);
    OPENSSL_free(attributes);
    const QByteArray signatureValue(reinterpret_cast<const char *>(si->enc_digest->data), si->enc_digest->length);

    const QStringList check { "pkeyutl", "-verify", "-rawin", "-digest", "sm3", "-pubin", "-inkey",
                              writeFixture(m_dir, "signer.pub", m_sm2Signer.key().publicKeyPem()), "-sigfile",
                              writeFixture(m_dir, "attributes.sig", signatureValue) };
    // This run and the next differ only in the user ID. Success with it and failure without it
    // show that the ID went into the signature through Z.
    QCOMPARE(OpensslTool::run(check + QStringList { "-pkeyopt", "distid:1234567812345678" }, nullptr, signedBytes), 0);
    QVERIFY(OpensslTool::run(check, nullptr, signedBytes) != 0);
}

void TestGmPkcs7::attachedContentAndEmptySink()
{
    Pkcs7Ptr attached = decode(sign(m_sm2Signer, PKCS7_BINARY));
    QVERIFY(attached);
    BioPtr out(BIO_new(BIO_s_mem()));
    QCOMPARE(gm_pkcs7_verify(attached.get(), nullptr, nullptr, nullptr, out.get(), PKCS7_NOVERIFY), 1);
    char *copied = nullptr;
    // The pointer leads into the BIO's own memory, so the bytes are copied while out still exists.
    const long copiedSize = BIO_get_mem_data(out.get(), &copied);
    QCOMPARE(QByteArray(copied, int(copiedSize)), content);

    Pkcs7Ptr detached = decode(sign(m_sm2Signer, PKCS7_DETACHED | PKCS7_BINARY));
    // A detached message opened without its content has to give a stream that is at its end at
    // once, hence a read of 0 bytes, rather than no stream.
    BioPtr stream(gm_pkcs7_dataInit(detached.get(), nullptr));
    QVERIFY(stream);
    char buffer[16];
    QCOMPARE(BIO_read(stream.get(), buffer, sizeof(buffer)), 0);
}

void TestGmPkcs7::libraryKeysPassThrough()
{
    const QByteArray signature = sign(m_rsaSigner, PKCS7_DETACHED | PKCS7_BINARY);
    Pkcs7Ptr p7 = decode(signature);
    QVERIFY(p7);
    QCOMPARE(typeOf(p7.get()), int(NID_pkcs7_signed));
    QCOMPARE(verify(signature, content, nullptr, PKCS7_NOVERIFY), 1);
    X509StorePtr store = storeWith(m_rsaSigner.certificate());
    QCOMPARE(verify(signature, content, store.get(), 0), 1);
    QCOMPARE(verify(signature, content + "!", nullptr, PKCS7_NOVERIFY), 0);
}

void TestGmPkcs7::envelopedClass()
{
    X509StackPtr recipients(sk_X509_new_null());
    // The added reference belongs to the stack, so the identity keeps its own.
    QVERIFY(X509_add_cert(recipients.get(), m_rsaSigner.certificate().x509(), X509_ADD_FLAG_UP_REF));
    BioPtr in = memory(content);
    Pkcs7Ptr standard(PKCS7_encrypt(recipients.get(), in.get(), EVP_aes_128_cbc(), PKCS7_BINARY));
    QVERIFY(standard);
    // Only the outer class changes. The encrypted content and the recipient's wrapped key stay as
    // the library made them, which is why an RSA recipient is enough here.
    const GM_PKCS7_TYPES types { NID_gm_pkcs7_envelopedData, NID_undef };
    QVERIFY(gm_pkcs7_to_gm(standard.get(), &types));

    Pkcs7Ptr p7 = decode(der(standard.get()));
    QVERIFY(p7);
    QCOMPARE(typeOf(p7.get()), NID_gm_pkcs7_envelopedData);
    // The library is tried while the object still has its GM type, which it refuses. The layer can
    // turn an object to the standard type in place, so the order of these two calls matters.
    QVERIFY(!PKCS7_decrypt(p7.get(), m_rsaSigner.key().pkey(), m_rsaSigner.certificate().x509(), nullptr, 0));
    BioPtr out(BIO_new(BIO_s_mem()));
    QVERIFY(gm_pkcs7_decrypt(p7.get(), m_rsaSigner.key().pkey(), m_rsaSigner.certificate().x509(), out.get(), PKCS7_BINARY));
    char *plain = nullptr;
    const long size = BIO_get_mem_data(out.get(), &plain);
    QCOMPARE(QByteArray(plain, int(size)), content);
}

void TestGmPkcs7::tokenKeySigns()
{
    EvpPkeyPtr key = tokenKey(m_sm2Signer.key().pkey());
    QVERIFY(key);
    tokenSignatures = 0;
    BioPtr in = memory(content);
    // The token key has the same public point as the signer's certificate, so the two match, yet
    // it holds no private half: a valid signature has to come from tokenSign.
    Pkcs7Ptr p7(gm_pkcs7_sign(m_sm2Signer.certificate().x509(), key.get(), nullptr, in.get(), PKCS7_DETACHED | PKCS7_BINARY));
    QVERIFY(p7);
    QCOMPARE(tokenSignatures, 1);
    QCOMPARE(verify(der(p7.get()), content, nullptr, PKCS7_NOVERIFY), 1);
}

QTEST_GUILESS_MAIN(TestGmPkcs7)
#include "tst_gmpkcs7.moc"

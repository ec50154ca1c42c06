/*
 * Checks that SM2 signatures made through the layer cover the default user ID, on plain messages,
 * certificates and certificate requests, while OpenSSL alone, which uses an empty ID, rejects
 * them. The helpers come as counterparts: signWith makes a signature that layerVerifies and
 * verifyWithId read back, and verifyChain runs one chain through either the layer or the library.
 * initTestCase registers the GM objects and makes the three keys that the tests share. Where both
 * verifiers see the same object, the library goes first, because the layer may leave the ID on it.
 */
#include "CryptoFixtures.h"
#include "common/Ostrel/OpensslPtr.h"
#include "gm_objects.h"
#include "gm_sm2.h"
#include "gm_x509.h"

#include <openssl/x509_vfy.h>

#include <QtTest>

Q_DECLARE_METATYPE(KeyType)

namespace {

// Signed by signWith and verified by both helpers after it, so only the key, the digest and the ID
// vary.
const QByteArray message("abc");

// Returns an empty array when the layer refuses the pairing of key and digest, or when signing
// fails later. digestRules depends on that to tell an allowed pair from a forbidden one.
QByteArray signWith(EVP_PKEY *key, const EVP_MD *md)
{
    EvpMdCtxPtr ctx(EVP_MD_CTX_new());
    size_t size = 0;
    if (!gm_digest_sign_init(ctx.get(), md, key) || EVP_DigestSignUpdate(ctx.get(), message.constData(), size_t(message.size())) != 1
        || EVP_DigestSignFinal(ctx.get(), nullptr, &size) != 1)
        return QByteArray();
    QByteArray signature(int(size), '\0');
    if (EVP_DigestSignFinal(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &size) != 1)
        return QByteArray();
    // The first final call reported an upper bound and the second the true size. A DER signature
    // can be shorter than the bound, 71 bytes out of 72 for instance, and zero bytes left at the
    // end would not belong to it.
    signature.resize(int(size));
    return signature;
}

// Verification with the user ID the caller chooses; an empty ID is what the library uses by itself.
bool verifyWithId(EVP_PKEY *key, const QByteArray &signature, const QByteArray &id)
{
    EvpMdCtxPtr ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX *pctx = nullptr;
    // The ID is set between initialisation and the first data, because the Z value derived from it
    // is hashed ahead of the message. pctx belongs to ctx and is not freed here.
    return EVP_DigestVerifyInit(ctx.get(), &pctx, EVP_sm3(), nullptr, key) == 1
        && (id.isEmpty() || EVP_PKEY_CTX_set1_id(pctx, id.constData(), id.size()) == 1)
        && EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()), size_t(signature.size()),
                            reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()))
        == 1;
}

// No ID is passed here: for an SM2 key, gm_digest_verify_init has to supply it.
bool layerVerifies(EVP_PKEY *key, const EVP_MD *md, const QByteArray &signature)
{
    EvpMdCtxPtr ctx(EVP_MD_CTX_new());
    return gm_digest_verify_init(ctx.get(), md, key)
        && EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()), size_t(signature.size()),
                            reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()))
        == 1;
}

// Verifies freshly decoded copies, so that no user ID left by signing helps.
int verifyChain(const QList<TestCertificate> &chain, bool throughLayer)
{
    std::unique_ptr<X509_STORE, OpensslFree<X509_STORE_free>> store(X509_STORE_new());
    X509StackPtr untrusted(sk_X509_new_null());
    // The chain runs from the leaf at the front to the root at the end, and only the root is
    // trusted.
    const TestCertificate root = TestCertificate::fromDer(chain.last().der());
    const TestCertificate leaf = TestCertificate::fromDer(chain.first().der());
    X509_STORE_add_cert(store.get(), root.x509());
    // Covers the certificates strictly between leaf and root: index 1 in a chain of three, none in
    // a chain of two. The stack takes over what is pushed, hence the duplicates.
    for (int i = 1; i < chain.size() - 1; ++i)
        sk_X509_push(untrusted.get(), X509_dup(chain.at(i).x509()));
    std::unique_ptr<X509_STORE_CTX, OpensslFree<X509_STORE_CTX_free>> ctx(X509_STORE_CTX_new());
    X509_STORE_CTX_init(ctx.get(), store.get(), leaf.x509(), untrusted.get());
    const int result = throughLayer ? gm_x509_verify_cert(ctx.get()) : X509_verify_cert(ctx.get());
    // Success and failure are folded into one code, so callers can compare with the exact X509_V_
    // value.
    return result == 1 ? X509_V_OK : X509_STORE_CTX_get_error(ctx.get());
}

} // namespace

class TestGmSm2 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void signatureCoversDefaultId();
    void digestRules_data();
    void digestRules();
    void chains_data();
    void chains();
    void idOnlyOnSm2Signed();
    void requests();

private:
    TestKey m_rsa;
    TestKey m_sm2;
    TestKey m_p256;
};

void TestGmSm2::initTestCase()
{
    QCOMPARE(GM_init_objects(), 1);
    m_rsa = TestKey::generate(KeyType::Rsa);
    m_sm2 = TestKey::generate(KeyType::Sm2);
    m_p256 = TestKey::generate(KeyType::EcP256);
    QVERIFY(!m_rsa.isNull() && !m_sm2.isNull() && !m_p256.isNull());
    QVERIFY(gm_pkey_is_sm2(m_sm2.pkey()));
    QVERIFY(!gm_pkey_is_sm2(m_rsa.pkey()));
}

void TestGmSm2::signatureCoversDefaultId()
{
    const QByteArray signature = signWith(m_sm2.pkey(), EVP_sm3());
    QVERIFY(!signature.isEmpty());
    QVERIFY(layerVerifies(m_sm2.pkey(), EVP_sm3(), signature));
    QVERIFY(verifyWithId(m_sm2.pkey(), signature, GM_SM2_DEFAULT_ID));
    QVERIFY(!verifyWithId(m_sm2.pkey(), signature, QByteArray()));
    // This ID differs from the usual 1234567812345678 in its last digit alone, so the whole ID has
    // to count.
    QVERIFY(!verifyWithId(m_sm2.pkey(), signature, "1234567812345679"));
}

void TestGmSm2::digestRules_data()
{
    QTest::addColumn<KeyType>("type");
    QTest::addColumn<QByteArray>("digest");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("SM2 with SM3") << KeyType::Sm2 << QByteArray("SM3") << true;
    QTest::newRow("SM2 with SHA256") << KeyType::Sm2 << QByteArray("SHA256") << false;
    QTest::newRow("SM2 with SHA1") << KeyType::Sm2 << QByteArray("SHA1") << false;
    QTest::newRow("SM2 without digest") << KeyType::Sm2 << QByteArray() << false;
    QTest::newRow("RSA with SHA256") << KeyType::Rsa << QByteArray("SHA256") << true;
    QTest::newRow("P-256 with SHA256") << KeyType::EcP256 << QByteArray("SHA256") << true;
}

void TestGmSm2::digestRules()
{
    QFETCH(KeyType, type);
    QFETCH(QByteArray, digest);
    QFETCH(bool, allowed);
    const TestKey &testKey = type == KeyType::Sm2 ? m_sm2 : type == KeyType::Rsa ? m_rsa : m_p256;
    EVP_PKEY *key = testKey.pkey();
    // The empty name stands for no digest at all and gives a null md, which the layer must refuse
    // for SM2.
    const EVP_MD *md = digest.isEmpty() ? nullptr : EVP_get_digestbyname(digest.constData());

    const QByteArray signature = signWith(key, md);
    QCOMPARE(!signature.isEmpty(), allowed);
    // An SM2 key is checked against a genuine SM3 signature even when the digest under test is
    // another. With SHA256, signature is empty but valid is not, so the refusal has to come from
    // the digest and not from missing bytes.
    const QByteArray valid = type == KeyType::Sm2 ? signWith(key, EVP_sm3()) : signature;
    QCOMPARE(layerVerifies(key, md, valid), allowed);
}

void TestGmSm2::chains_data()
{
    QTest::addColumn<QList<KeyType>>("keys");
    // True only where no certificate below the root is signed with an SM2 key. The issuer's key
    // decides, not the subject's: an SM2 leaf under an RSA root passes the library, an RSA leaf
    // under an SM2 root does not.
    QTest::addColumn<bool>("libraryAlone");
    QTest::newRow("SM2 root, intermediate, leaf") << QList<KeyType> { KeyType::Sm2, KeyType::Sm2, KeyType::Sm2 } << false;
    QTest::newRow("SM2 root and leaf") << QList<KeyType> { KeyType::Sm2, KeyType::Sm2 } << false;
    QTest::newRow("RSA root, SM2 leaf") << QList<KeyType> { KeyType::Rsa, KeyType::Sm2 } << true;
    QTest::newRow("RSA root, SM2 intermediate and leaf")
        << QList<KeyType> { KeyType::Rsa, KeyType::Sm2, KeyType::Sm2 } << false;
    QTest::newRow("SM2 root, RSA leaf") << QList<KeyType> { KeyType::Sm2, KeyType::Rsa } << false;
}

void TestGmSm2::chains()
{
    QFETCH(QList<KeyType>, keys);
    QFETCH(bool, libraryAlone);

    // No row has more than one RSA key, so the shared m_rsa does not serve two levels of a chain,
    // while each SM2 level gets a new key.
    const auto keyOf = [this](KeyType type) { return type == KeyType::Rsa ? m_rsa : TestKey::generate(type); };
    TestIdentity issuer = TestIdentity::selfSigned(keyOf(keys.first()), CertificateProfile::authority("Root"));
    QList<TestCertificate> chain { issuer.certificate() };
    for (int level = 1; level < keys.size(); ++level) {
        const bool last = level == keys.size() - 1;
        const CertificateProfile profile = last ? CertificateProfile::endEntity("Signer")
                                                : CertificateProfile::authority(QStringLiteral("CA %1").arg(level));
        // Each new identity becomes the issuer of the next level. With three keys, level 1 is "CA
        // 1" and level 2 is the leaf "Signer"; prepending puts the leaf first, as verifyChain
        // expects.
        issuer = issuer.issue(keyOf(keys.at(level)), profile);
        QVERIFY(!issuer.isNull());
        chain.prepend(issuer.certificate());
    }

    QCOMPARE(verifyChain(chain, true), int(X509_V_OK));
    const int alone = verifyChain(chain, false);
    if (libraryAlone)
        QCOMPARE(alone, int(X509_V_OK));
    else
        QCOMPARE(alone, int(X509_V_ERR_CERT_SIGNATURE_FAILURE));
}

void TestGmSm2::idOnlyOnSm2Signed()
{
    const TestIdentity rsaRoot = TestIdentity::selfSigned(m_rsa, CertificateProfile::authority("RSA Root"));
    const TestIdentity sm2Root = TestIdentity::selfSigned(m_sm2, CertificateProfile::authority("SM2 Root"));
    // The subject has an SM2 key but the signature is RSA, the case in which the ID has no place.
    const TestCertificate rsaSigned = TestCertificate::fromDer(rsaRoot.issue(m_sm2, CertificateProfile::endEntity("A")).certificate().der());
    const TestCertificate sm2Signed = TestCertificate::fromDer(sm2Root.certificate().der());

    // Success here means that there was nothing to do, as the check below finds no ID on the
    // certificate.
    QVERIFY(gm_x509_set_sm2_id(rsaSigned.x509()));
    QVERIFY(!X509_get0_distinguishing_id(rsaSigned.x509()));
    QCOMPARE(gm_x509_verify(rsaSigned.x509(), m_rsa.pkey()), 1);

    // The library has to be asked before the layer. gm_x509_verify leaves the ID on the
    // certificate, as the checks below show, and X509_verify would then use it.
    QCOMPARE(X509_verify(sm2Signed.x509(), m_sm2.pkey()), 0);
    QCOMPARE(gm_x509_verify(sm2Signed.x509(), m_sm2.pkey()), 1);
    const ASN1_OCTET_STRING *id = X509_get0_distinguishing_id(sm2Signed.x509());
    QVERIFY(id);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(id)), ASN1_STRING_length(id)),
             QByteArray(GM_SM2_DEFAULT_ID));
}

void TestGmSm2::requests()
{
    X509ReqPtr req(X509_REQ_new());
    QVERIFY(X509_REQ_set_pubkey(req.get(), m_sm2.pkey()));
    // SHA-256 is refused with 0, and the same request can still be signed with SM3 afterwards.
    QCOMPARE(gm_x509_req_sign(req.get(), m_sm2.pkey(), EVP_sha256()), 0);
    QVERIFY(gm_x509_req_sign(req.get(), m_sm2.pkey(), EVP_sm3()) > 0);

    const X509_ALGOR *algorithm = nullptr;
    X509_REQ_get0_signature(req.get(), nullptr, &algorithm);
    const ASN1_OBJECT *oid = nullptr;
    int parameterType = 0;
    X509_ALGOR_get0(&oid, &parameterType, nullptr, algorithm);
    QCOMPARE(OBJ_obj2nid(oid), NID_SM2_SM3);
    // The parameters of the algorithm have to be absent altogether, which is not the same as an
    // explicit NULL.
    QCOMPARE(parameterType, V_ASN1_UNDEF);

    unsigned char *der = nullptr;
    const int size = i2d_X509_REQ(req.get(), &der);
    const unsigned char *cursor = der;
    X509ReqPtr decoded(d2i_X509_REQ(nullptr, &cursor, size));
    OPENSSL_free(der);
    QVERIFY(decoded);
    // The request is newly decoded and no layer call has touched it yet, so the library verifies
    // with an empty ID and fails. The layer then accepts the same object.
    QCOMPARE(X509_REQ_verify(decoded.get(), m_sm2.pkey()), 0);
    QCOMPARE(gm_x509_req_verify(decoded.get(), m_sm2.pkey()), 1);
}

QTEST_GUILESS_MAIN(TestGmSm2)
#include "tst_gmsm2.moc"

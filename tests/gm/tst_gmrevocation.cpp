/*
 * Checks CRLs and OCSP responses signed by SM2 authorities through the gm_x509 and gm_ocsp
 * functions, with RSA authorities as a control that OpenSSL can verify alone. initTestCase makes a
 * root and a leaf of each kind, and an impostor with the SM2 root's name but another key. Each
 * test issues its own CRL or response and verifies a decoded copy of it, so that only what is in
 * the encoding counts. Tables state the expected result for the layer and, where it is compared,
 * for the library alone.
 */
#include "CryptoFixtures.h"
#include "common/Ostrel/OpensslPtr.h"
#include "gm_objects.h"
#include "gm_ocsp.h"
#include "gm_sm2.h"
#include "gm_x509.h"

#include <openssl/ocsp.h>
#include <openssl/x509_vfy.h>

#include <QtTest>

namespace {

// ChangedSignature spoils an otherwise genuine CRL, while OtherKey has the impostor issue it with
// a signature that is sound under its own key.
enum class Forgery { None, ChangedSignature, OtherKey };


X509CrlPtr decodeCrl(const QByteArray &der)
{
    const unsigned char *cursor = reinterpret_cast<const unsigned char *>(der.constData());
    return X509CrlPtr(d2i_X509_CRL(nullptr, &cursor, der.size()));
}

X509StorePtr storeWith(const TestCertificate &root)
{
    X509StorePtr store(X509_STORE_new());
    // The decoded certificate is a temporary that ends with this statement. The store's own
    // reference keeps the underlying X509 alive.
    X509_STORE_add_cert(store.get(), TestCertificate::fromDer(root.der()).x509());
    return store;
}

// The leaf checked against a freshly decoded root and CRL, with CRL checks on.
int verifyWithCrl(const TestCertificate &root, const TestCertificate &leaf, const QByteArray &crl)
{
    X509StorePtr store = storeWith(root);
    // This flag asks for a CRL for the leaf only, so none is needed for the root. It is set before
    // the context is initialised, which is when the context takes over the store's settings.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_CRL_CHECK);
    X509CrlPtr decoded = decodeCrl(crl);
    X509CrlStackPtr crls(sk_X509_CRL_new_null());
    // release passes the CRL to the stack, which owns it from here on.
    sk_X509_CRL_push(crls.get(), decoded.release());
    const TestCertificate subject = TestCertificate::fromDer(leaf.der());
    X509StoreCtxPtr ctx(X509_STORE_CTX_new());
    X509_STORE_CTX_init(ctx.get(), store.get(), subject.x509(), nullptr);
    // Initialising the context clears its CRL list, so this call has to follow it. The context
    // only borrows the stack, which is declared earlier and so destroyed later.
    X509_STORE_CTX_set0_crls(ctx.get(), crls.get());
    return gm_x509_verify_cert(ctx.get()) == 1 ? X509_V_OK : X509_STORE_CTX_get_error(ctx.get());
}

// A root together with one leaf that it issued, both with keys of the same type.
struct Authority
{
    TestIdentity root;
    TestIdentity leaf;
};

} // namespace

Q_DECLARE_METATYPE(KeyType)
Q_DECLARE_METATYPE(Forgery)

class TestGmRevocation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void crlSignature_data();
    void crlSignature();
    void chainWithCrl_data();
    void chainWithCrl();
    void ocspResponse_data();
    void ocspResponse();

private:
    Authority authority(KeyType type) const;
    OcspBasicPtr response(const Authority &ca, const TestIdentity &responder) const;

    Authority m_sm2;
    Authority m_rsa;
    TestIdentity m_sm2Impostor;
};

void TestGmRevocation::initTestCase()
{
    QCOMPARE(GM_init_objects(), 1);
    m_sm2 = authority(KeyType::Sm2);
    m_rsa = authority(KeyType::Rsa);
    // Same name as the SM2 root, another key: what a forged CRL or response would carry.
    m_sm2Impostor = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("Root"));
    QVERIFY(!m_sm2.leaf.isNull() && !m_rsa.leaf.isNull() && !m_sm2Impostor.isNull());
}

Authority TestGmRevocation::authority(KeyType type) const
{
    Authority ca;
    ca.root = TestIdentity::selfSigned(TestKey::generate(type), CertificateProfile::authority("Root"));
    CertificateProfile leaf = CertificateProfile::endEntity("Signer");
    // chainWithCrl lists this very serial as revoked, so the two numbers have to stay equal.
    leaf.serial = 4242;
    ca.leaf = ca.root.issue(TestKey::generate(type), leaf);
    return ca;
}

void TestGmRevocation::crlSignature_data()
{
    QTest::addColumn<KeyType>("type");
    QTest::addColumn<bool>("libraryAlone");
    QTest::newRow("SM2") << KeyType::Sm2 << false;
    QTest::newRow("RSA") << KeyType::Rsa << true;
}

void TestGmRevocation::crlSignature()
{
    QFETCH(KeyType, type);
    QFETCH(bool, libraryAlone);
    const Authority &ca = type == KeyType::Sm2 ? m_sm2 : m_rsa;
    X509CrlPtr crl = decodeCrl(ca.root.issueCrl(CrlProfile()).der());
    QVERIFY(crl);
    EVP_PKEY *key = X509_get0_pubkey(ca.root.certificate().x509());

    QCOMPARE(gm_x509_crl_verify(crl.get(), key), 1);
    // The library is asked after the layer has accepted the same CRL and must still fail for SM2,
    // so the layer's success does not carry over to a plain X509_CRL_verify.
    QCOMPARE(X509_CRL_verify(crl.get(), key) == 1, libraryAlone);
    // The leaf's key is of the right type but did not sign the CRL. Comparing with != 1 lets both
    // 0 and negative error codes count as a refusal.
    QVERIFY(gm_x509_crl_verify(crl.get(), X509_get0_pubkey(ca.leaf.certificate().x509())) != 1);
}

void TestGmRevocation::chainWithCrl_data()
{
    QTest::addColumn<KeyType>("type");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<Forgery>("forgery");
    QTest::addColumn<int>("expected");
    for (KeyType type : { KeyType::Sm2, KeyType::Rsa }) {
        const char *name = type == KeyType::Sm2 ? "SM2" : "RSA";
        QTest::addRow("%s, listed", name) << type << true << Forgery::None << int(X509_V_ERR_CERT_REVOKED);
        // Here the CRL is valid but empty, so this row tells a leaf that was looked up and not
        // found from one whose CRL could not be used.
        QTest::addRow("%s, not listed", name) << type << false << Forgery::None << int(X509_V_OK);
        // The leaf is listed, yet the expected error is the signature's: the CRL is authenticated
        // before its entries are consulted, so a spoiled one does not prove a revocation.
        QTest::addRow("%s, listed, signature changed", name)
            << type << true << Forgery::ChangedSignature << int(X509_V_ERR_CRL_SIGNATURE_FAILURE);
    }
    // Another key under the root's name: the library finds no CRL of the root at all.
    QTest::newRow("SM2, listed by another key") << KeyType::Sm2 << true << Forgery::OtherKey
                                                << int(X509_V_ERR_UNABLE_TO_GET_CRL);
}

void TestGmRevocation::chainWithCrl()
{
    QFETCH(KeyType, type);
    QFETCH(bool, listed);
    QFETCH(Forgery, forgery);
    QFETCH(int, expected);
    const Authority &ca = type == KeyType::Sm2 ? m_sm2 : m_rsa;
    CrlProfile profile;
    if (listed)
        profile.revoked << RevokedCertificate { 4242, QDateTime::currentDateTimeUtc().addDays(-1), -1 };
    const TestIdentity &issuer = forgery == Forgery::OtherKey ? m_sm2Impostor : ca.root;
    QByteArray crl = issuer.issueCrl(profile).der();
    QVERIFY(!crl.isEmpty());
    // The encoding of a CRL ends with its signature, so the last byte belongs to that. Flipping
    // one bit, 0x4A to 0x4B for instance, leaves all DER lengths right, and the CRL still decodes.
    if (forgery == Forgery::ChangedSignature)
        crl[crl.size() - 1] = char(crl.at(crl.size() - 1) ^ 0x01);
    QCOMPARE(verifyWithCrl(ca.root.certificate(), ca.leaf.certificate(), crl), expected);
}

// Makes a response that calls the leaf of ca good, signed by responder, and returns a decoded copy
// or null on failure. The responder need not belong to ca, which is how a forged response is made.
OcspBasicPtr TestGmRevocation::response(const Authority &ca, const TestIdentity &responder) const
{
    OcspBasicPtr basic(OCSP_BASICRESP_new());
    OcspCertIdPtr id(OCSP_cert_to_id(EVP_sha1(), ca.leaf.certificate().x509(), ca.root.certificate().x509()));
    Asn1TimePtr now(X509_gmtime_adj(nullptr, 0));
    // The status is good, so the revocation reason is 0 and its time null. The last null leaves
    // out the time of the next update. An SM2 key is paired with SM3 and any other key with
    // SHA-256.
    if (!basic || !id || !OCSP_basic_add1_status(basic.get(), id.get(), V_OCSP_CERTSTATUS_GOOD, 0, nullptr, now.get(), nullptr)
        || !gm_ocsp_basic_sign(basic.get(), responder.certificate().x509(), responder.key().pkey(),
                               gm_pkey_is_sm2(responder.key().pkey()) ? EVP_sm3() : EVP_sha256(), nullptr, 0))
        return OcspBasicPtr();
    // Decoded afresh: nothing that signing left behind may help.
    unsigned char *der = nullptr;
    const int size = i2d_OCSP_BASICRESP(basic.get(), &der);
    // Decoding moves the cursor, while der keeps the start of the buffer for OPENSSL_free.
    const unsigned char *cursor = der;
    OcspBasicPtr decoded(d2i_OCSP_BASICRESP(nullptr, &cursor, size));
    OPENSSL_free(der);
    return decoded;
}

void TestGmRevocation::ocspResponse_data()
{
    QTest::addColumn<KeyType>("type");
    QTest::addColumn<bool>("delegated");
    QTest::addColumn<bool>("forged");
    QTest::addColumn<bool>("verifies");
    QTest::addColumn<bool>("libraryAlone");
    QTest::newRow("SM2 CA signs") << KeyType::Sm2 << false << false << true << false;
    QTest::newRow("SM2 delegated responder") << KeyType::Sm2 << true << false << true << false;
    QTest::newRow("SM2 forger") << KeyType::Sm2 << false << true << false << false;
    QTest::newRow("RSA CA signs") << KeyType::Rsa << false << false << true << true;
}

void TestGmRevocation::ocspResponse()
{
    QFETCH(KeyType, type);
    QFETCH(bool, delegated);
    QFETCH(bool, forged);
    QFETCH(bool, verifies);
    QFETCH(bool, libraryAlone);
    const Authority &ca = type == KeyType::Sm2 ? m_sm2 : m_rsa;
    TestIdentity responder = forged ? m_sm2Impostor : ca.root;
    if (delegated) {
        CertificateProfile profile = CertificateProfile::endEntity("Responder");
        // A responder other than the CA itself is accepted only if the CA issued its certificate
        // with this extended key usage.
        profile.extendedKeyUsage = QStringLiteral("OCSPSigning");
        responder = ca.root.issue(TestKey::generate(type), profile);
    }
    X509StackPtr certs(sk_X509_new_null());
    // The decoded certificate is a temporary, so the stack needs a reference of its own. For the
    // forger this is the impostor's certificate: its signature can be matched, but the store
    // trusts only the real root.
    X509_add_cert(certs.get(), TestCertificate::fromDer(responder.certificate().der()).x509(), X509_ADD_FLAG_UP_REF);
    X509StorePtr store = storeWith(ca.root.certificate());

    OcspBasicPtr basic = response(ca, responder);
    QVERIFY(basic);
    QCOMPARE(OCSP_basic_verify(basic.get(), certs.get(), store.get(), 0) > 0, libraryAlone);
    // A second response is made so that the layer starts from an object that the library's attempt
    // has not touched. In both checks 0 and negative results count alike as failure.
    basic = response(ca, responder);
    QCOMPARE(gm_ocsp_basic_verify(basic.get(), certs.get(), store.get(), 0) > 0, verifies);
}

QTEST_GUILESS_MAIN(TestGmRevocation)
#include "tst_gmrevocation.moc"

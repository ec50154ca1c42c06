/*
 * Retypes an ordinary PKCS#12 container to the GM PKCS#7 types and checks that the gm_pkcs12
 * functions open it where OpenSSL's own calls refuse it or find nothing. withGmSafes changes the
 * inner safes and sets a new MAC, then withGmAuthSafe changes the type of the authenticated safe
 * around them. initTestCase keeps both stages as DER, and each test decodes the one it needs, so
 * no parsed object is shared between tests.
 */
#include "CryptoFixtures.h"
#include "FixtureBio.h"
#include "common/Ostrel/OpensslPtr.h"
#include "gm_objects.h"
#include "gm_pkcs12.h"
#include "gm_pkcs7.h"

#include <openssl/pkcs12.h>

#include <QtTest>

namespace {

const QByteArray pin("123456");
const int macIterations = 2048;

void freeSafes(STACK_OF(PKCS7) *safes)
{
    sk_PKCS7_pop_free(safes, PKCS7_free);
}

void freeBags(STACK_OF(PKCS12_SAFEBAG) *bags)
{
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
}

using SafesPtr = std::unique_ptr<STACK_OF(PKCS7), OpensslFree<freeSafes>>;
using BagsPtr = std::unique_ptr<STACK_OF(PKCS12_SAFEBAG), OpensslFree<freeBags>>;

Pkcs12Ptr decode(const QByteArray &der)
{
    // d2i_PKCS12 advances the pointer it reads through, hence the local cursor. Input that does
    // not parse gives a null pointer.
    const unsigned char *cursor = reinterpret_cast<const unsigned char *>(der.constData());
    return Pkcs12Ptr(d2i_PKCS12(nullptr, &cursor, der.size()));
}

QByteArray der(PKCS12 *p12)
{
    return fixtureBytes([p12](BIO *bio) { return i2d_PKCS12_bio(bio, p12); });
}

// The safes of a library-made PKCS#12 (an encrypted certificate safe, a key safe) with GM types.
bool retypeSafes(STACK_OF(PKCS7) *safes)
{
    for (int i = 0; i < sk_PKCS7_num(safes); ++i) {
        PKCS7 *safe = sk_PKCS7_value(safes, i);
        const int outer = OBJ_obj2nid(safe->type) == NID_pkcs7_encrypted ? NID_gm_pkcs7_encryptedData : NID_gm_pkcs7_data;
        const GM_PKCS7_TYPES types { outer, NID_undef };
        if (!gm_pkcs7_to_gm(safe, &types))
            return false;
    }
    return true;
}

// PFX with GM-typed safes and a MAC over them, its authenticated safe still pkcs7-data.
QByteArray withGmSafes(const QByteArray &standard)
{
    Pkcs12Ptr p12 = decode(standard);
    SafesPtr safes(p12 ? PKCS12_unpack_authsafes(p12.get()) : nullptr);
    Pkcs12Ptr rebuilt(PKCS12_init(NID_pkcs7_data));
    // The order is fixed: packing serialises the safes, so they are retyped before it, and the MAC
    // covers the packed octets, so it comes last. The null salt of length 0 makes OpenSSL draw a
    // random one, and -1 takes the PIN's length from its terminating zero.
    if (!safes || !rebuilt || !retypeSafes(safes.get()) || !PKCS12_pack_authsafes(rebuilt.get(), safes.get())
        || !PKCS12_set_mac(rebuilt.get(), pin.constData(), -1, nullptr, 0, macIterations, EVP_sha256()))
        return QByteArray();
    return der(rebuilt.get());
}

// The same PFX with its authenticated safe retyped gm-pkcs7-data; the MAC covers only its octets.
QByteArray withGmAuthSafe(const QByteArray &pfx)
{
    const QList<QByteArray> parts = derChildren(pfx);
    // The three children are the version, the authenticated safe and the MAC data. A container
    // without a MAC has only two and is turned away.
    if (parts.size() != 3)
        return QByteArray();
    const unsigned char *cursor = reinterpret_cast<const unsigned char *>(parts.at(1).constData());
    Pkcs7Ptr authSafe(d2i_PKCS7(nullptr, &cursor, parts.at(1).size()));
    const GM_PKCS7_TYPES types { NID_gm_pkcs7_data, NID_undef };
    if (!authSafe || !gm_pkcs7_to_gm(authSafe.get(), &types))
        return QByteArray();
    const QByteArray retyped = fixtureBytes([&authSafe](BIO *bio) { return i2d_PKCS7_bio(bio, authSafe.get()); });
    // 0x30 is the DER tag of a SEQUENCE. The outer length is written anew because the retyped
    // middle part may differ in size, while the version and MAC bytes are copied as they were.
    return derElement(0x30, parts.at(0) + retyped + parts.at(2));
}

int bagsOfType(const STACK_OF(PKCS12_SAFEBAG) *bags, int nid)
{
    int count = 0;
    // A null stack reports -1 elements, so a failed unpacking counts as 0 bags and shows up as a
    // mismatch in the caller.
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i)
        count += PKCS12_SAFEBAG_get_nid(sk_PKCS12_SAFEBAG_value(bags, i)) == nid;
    return count;
}

} // namespace

class TestGmPkcs12 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void macAndSafes();
    void libraryParseSkipsGmSafes();

private:
    QByteArray m_gmSafes;
    QByteArray m_gmAuthSafe;
};

void TestGmPkcs12::initTestCase()
{
    QCOMPARE(GM_init_objects(), 1);
    const TestIdentity root = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("Root"));
    const TestIdentity signer = root.issue(TestKey::generate(KeyType::Sm2), CertificateProfile::endEntity("Signer"));
    // The root travels along with the signer, which gives the two certificate bags and the one key
    // bag that macAndSafes counts.
    m_gmSafes = withGmSafes(signer.pkcs12(pin, { root.certificate() }));
    m_gmAuthSafe = withGmAuthSafe(m_gmSafes);
    QVERIFY(!m_gmSafes.isEmpty() && !m_gmAuthSafe.isEmpty());
}

void TestGmPkcs12::macAndSafes()
{
    Pkcs12Ptr p12 = decode(m_gmAuthSafe);
    QVERIFY(p12);
    // OpenSSL computes a MAC only over a pkcs7-data authenticated safe, so it fails here even with
    // the right PIN.
    QVERIFY(!PKCS12_verify_mac(p12.get(), pin.constData(), -1));
    QVERIFY(gm_pkcs12_verify_mac(p12.get(), pin.constData(), -1));
    QVERIFY(!gm_pkcs12_verify_mac(p12.get(), "654321", -1));

    SafesPtr safes(gm_pkcs12_unpack_authsafes(p12.get()));
    QCOMPARE(sk_PKCS7_num(safes.get()), 2);
    PKCS7 *certSafe = sk_PKCS7_value(safes.get(), 0);
    PKCS7 *keySafe = sk_PKCS7_value(safes.get(), 1);
    QCOMPARE(OBJ_obj2nid(certSafe->type), NID_gm_pkcs7_encryptedData);
    QCOMPARE(OBJ_obj2nid(keySafe->type), NID_gm_pkcs7_data);
    QVERIFY(!PKCS12_unpack_p7encdata(certSafe, pin.constData(), -1));

    BagsPtr certBags(gm_pkcs12_unpack_p7encdata(certSafe, pin.constData(), -1));
    QCOMPARE(bagsOfType(certBags.get(), NID_certBag), 2);
    BagsPtr keyBags(gm_pkcs12_unpack_p7data(keySafe));
    QCOMPARE(bagsOfType(keyBags.get(), NID_pkcs8ShroudedKeyBag), 1);
}

// GM-typed safes hold bags only for the layer's unpacking, not for the library's PKCS12_parse.
void TestGmPkcs12::libraryParseSkipsGmSafes()
{
    Pkcs12Ptr p12 = decode(m_gmSafes);
    QVERIFY(p12);
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    // m_gmSafes serves here because its authenticated safe is still pkcs7-data: the MAC check
    // passes, then the parser skips each safe whose type it does not know. The call therefore
    // succeeds with nothing found.
    QVERIFY(PKCS12_parse(p12.get(), pin.constData(), &key, &cert, nullptr));
    QVERIFY(!key && !cert);
}

QTEST_GUILESS_MAIN(TestGmPkcs12)
#include "tst_gmpkcs12.moc"

/*
 * Checks the OpenSSL engine wrapper and the engine behind it against a mock PKCS #11 module: what
 * happens without a module or an engine, which default key methods the wrapper installs, and which
 * keys its loaders build from certificates. The certificates are made once up front and shared by
 * later slots. Qt Test runs the slots in the order they are declared, and that order matters: the
 * failing load has to come before a module is in the process.
 */
#include "CEngineOpenssl.h"
#include "CryptoFixtures.h"
#include "P11TestEngine.h"
#include "common/Ostrel/OpensslPtr.h"
#include "enginep11.h"

#include <QtTest>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/engine.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <map>
#include <string>

// The module setting the engine reads when no path is given.
static const char kModuleSetting[] = "FENNICK_PKCS11_MODULE";

class TestCEngineOpenssl : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void moduleMissing();
    void nullEngine();
    void moduleFromSetting();
    void registration_data();
    void registration();
    void loaders_data();
    void loaders();

private:
    // The key is the name the loader rows use. The lookup there goes through operator[], so a row
    // with a name not stored here would get a default-constructed certificate instead of an error
    // at the lookup.
    std::map<std::string, TestCertificate> m_certificates;
};

namespace {

// Ed25519 stands for every key type the loaders do not take.
TestCertificate otherKeyCertificate()
{
    EvpPkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    X509 *certificate = X509_new();
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("Other"), -1, -1, 0);
    X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
    X509_set_pubkey(certificate, key.get());
    // Ed25519 does its own hashing, so the digest has to be null; naming one would make the
    // signature fail.
    X509_sign(certificate, key.get(), nullptr);
    return TestCertificate(certificate);
}

} // namespace

void TestCEngineOpenssl::initTestCase()
{
    const std::pair<const char *, KeyType> types[] = {{"RSA", KeyType::Rsa}, {"EC", KeyType::EcP256},
                                                      {"SM2", KeyType::Sm2}};
    for (const auto &type : types) {
        const TestIdentity identity = TestIdentity::selfSigned(TestKey::generate(type.second),
                                                               CertificateProfile::endEntity(type.first));
        QVERIFY(!identity.isNull());
        m_certificates[type.first] = identity.certificate();
    }
    m_certificates["ED25519"] = otherKeyCertificate();
}

// Runs first, while no module is loaded in the process.
void TestCEngineOpenssl::moduleMissing()
{
    // With the setting gone, the null path in the loop has nothing to fall back on.
    qunsetenv(kModuleSetting);
    for (const char *module : {static_cast<const char *>(nullptr), "/nonexistent/libnone.so"}) {
        CEngineOpenssl wrapper;
        ENGINE *engine = ENGINE_load_pkcs11(module);
        QVERIFY2(engine != nullptr, "a module that cannot be loaded still yields an engine");
        QVERIFY(ERR_peek_error() == 0);
        // The engine exists but has no module, so the failure has to surface here, not in the
        // load.
        QCOMPARE(wrapper.Init(engine, true, true), 0);
    }
    ERR_clear_error();
}

void TestCEngineOpenssl::nullEngine()
{
    CEngineOpenssl wrapper;
    QCOMPARE(wrapper.Init(nullptr, true, true), 0);
    QCOMPARE(wrapper.SetEngineCtrl(PKCS11_CMD_GET_SERIALS, 0, nullptr), 0);
    QVERIFY(wrapper.load_key_from_engine(m_certificates["RSA"].x509()) == nullptr);
}

// The failed engine's destroy callback dropped its path, so the setting names the module now.
void TestCEngineOpenssl::moduleFromSetting()
{
    qputenv(kModuleSetting, FENNICK_MOCK_P11);
    // The null path makes the engine read the setting; a serial list with content shows that the
    // mock was really loaded.
    P11TestEngine p11(nullptr);
    QVERIFY(p11.started());
    QVERIFY(!p11.serials().isEmpty());
}

void TestCEngineOpenssl::registration_data()
{
    QTest::addColumn<bool>("rsa");
    QTest::addColumn<bool>("ec");
    QTest::newRow("RSA and EC") << true << true;
    QTest::newRow("RSA only") << true << false;
    QTest::newRow("nothing") << false << false;
}

// New RSA and EC keys take whatever method is the process default, so comparing a fresh key's
// method with the engine's tells whether Init installed it. With a false flag the two have to
// differ.
void TestCEngineOpenssl::registration()
{
    QFETCH(bool, rsa);
    QFETCH(bool, ec);
    const RSA_METHOD *defaultRsa = RSA_get_default_method();
    {
        CEngineOpenssl wrapper;
        ENGINE *engine = ENGINE_load_pkcs11(FENNICK_MOCK_P11);
        QCOMPARE(wrapper.Init(engine, rsa, ec), 1);
        RsaPtr rsaKey(RSA_new());
        EcKeyPtr ecKey(EC_KEY_new());
        QCOMPARE(RSA_get_method(rsaKey.get()) == ENGINE_get_RSA(engine), rsa);
        QCOMPARE(EC_KEY_get_method(ecKey.get()) == ENGINE_get_EC(engine), ec);
    }
    // The wrapper has gone out of scope, so its destruction must have put the earlier RSA default
    // back; otherwise later keys would still go to the engine.
    RsaPtr after(RSA_new());
    QVERIFY(RSA_get_method(after.get()) == defaultRsa);
}

// Result none means a null key; empty EC means a key object of type EC that holds no curve.
void TestCEngineOpenssl::loaders_data()
{
    QTest::addColumn<QString>("loader");
    QTest::addColumn<QString>("certificateKey");
    QTest::addColumn<QString>("result");
    QTest::newRow("RSA loader, RSA key") << "rsa" << "RSA" << "RSA";
    QTest::newRow("RSA loader, EC key") << "rsa" << "EC" << "none";
    QTest::newRow("EC loader, SM2 key") << "ec" << "SM2" << "SM2";
    QTest::newRow("EC loader, P-256 key") << "ec" << "EC" << "EC";
    QTest::newRow("EC loader, RSA key") << "ec" << "RSA" << "empty EC";
    QTest::newRow("any loader, RSA key") << "any" << "RSA" << "RSA";
    QTest::newRow("any loader, SM2 key") << "any" << "SM2" << "SM2";
    QTest::newRow("any loader, other key") << "any" << "ED25519" << "none";
}

void TestCEngineOpenssl::loaders()
{
    QFETCH(QString, loader);
    QFETCH(QString, certificateKey);
    QFETCH(QString, result);
    X509 *certificate = m_certificates[certificateKey.toStdString()].x509();
    P11TestEngine p11(FENNICK_MOCK_P11);
    QVERIFY(p11.started());
    CEngineOpenssl &wrapper = p11.wrapper();
    // A name other than rsa or ec picks the general loader, which chooses by the certificate's key
    // type.
    EvpPkeyPtr key(loader == "rsa"  ? wrapper.load_rsa_key_from_engine(certificate)
               : loader == "ec" ? wrapper.load_ec_key_from_engine(certificate)
                                : wrapper.load_key_from_engine(certificate));
    if (result == "none") {
        QVERIFY(!key);
        return;
    }
    QVERIFY(key);
    const EVP_PKEY *certificateKeyObject = X509_get0_pubkey(certificate);
    if (result == "RSA") {
        QCOMPARE(EVP_PKEY_get_id(key.get()), EVP_PKEY_RSA);
        const RSA *rsa = EVP_PKEY_get0_RSA(key.get());
        QVERIFY(RSA_get_method(rsa) == ENGINE_get_RSA(p11.engine()));
        // RSA_test_flags returns those of the asked flags that are set: 0x20 for the external key
        // plus 0x400 for the non-FIPS permission gives 0x420, so one missing flag fails the test.
        QCOMPARE(RSA_test_flags(rsa, RSA_FLAG_EXT_PKEY | RSA_FLAG_NON_FIPS_ALLOW), 0x420);
        BIGNUM *n = nullptr;
        // n starts as null, so OpenSSL allocates the number and the test has to free it.
        QVERIFY(EVP_PKEY_get_bn_param(certificateKeyObject, OSSL_PKEY_PARAM_RSA_N, &n));
        QCOMPARE(BN_cmp(RSA_get0_n(rsa), n), 0);
        BN_free(n);
        return;
    }
    QCOMPARE(EVP_PKEY_get_id(key.get()), result == "SM2" ? EVP_PKEY_SM2 : EVP_PKEY_EC);
    const EC_KEY *ec = EVP_PKEY_get0_EC_KEY(key.get());
    QVERIFY(ec != nullptr);
    QVERIFY(EC_KEY_get_method(ec) == ENGINE_get_EC(p11.engine()));
    if (result == "empty EC") {
        QVERIFY(EC_KEY_get0_group(ec) == nullptr);
        return;
    }
    QCOMPARE(EC_GROUP_get_curve_name(EC_KEY_get0_group(ec)), result == "SM2" ? NID_sm2 : NID_X9_62_prime256v1);
    // An uncompressed point on a 256-bit curve takes 1 + 32 + 32 = 65 bytes.
    unsigned char expected[65];
    size_t expectedLength = 0;
    QVERIFY(EVP_PKEY_get_octet_string_param(certificateKeyObject, OSSL_PKEY_PARAM_PUB_KEY, expected,
                                            sizeof(expected), &expectedLength));
    unsigned char *actual = nullptr;
    const size_t actualLength = EC_KEY_key2buf(ec, POINT_CONVERSION_UNCOMPRESSED, &actual, nullptr);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(actual), int(actualLength)),
             QByteArray(reinterpret_cast<const char *>(expected), int(expectedLength)));
    OPENSSL_free(actual);
}

QTEST_APPLESS_MAIN(TestCEngineOpenssl)
#include "tst_cengineopenssl.moc"

/*
 * Runs the engine against a SoftHSM 2 token and checks its signatures, decryptions and error codes
 * with OpenSSL. Setup creates a token in a temporary directory, imports an RSA key whose
 * certificate stays with the test, then starts the engine and records the token's slot and serial.
 * The tests share that engine and depend on its state: login() has to succeed before those that
 * sign or decrypt, since they give no PIN. Token keys are looked up by certificate, while raw
 * PKCS#11 calls go to the same loaded library through module().
 */
#include "CEngineOpenssl.h"
#include "CryptoFixtures.h"
#include "P11Fixtures.h"
#include "P11TestEngine.h"
#include "common/Ostrel/OpensslPtr.h"
#include "enginep11.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <dlfcn.h>

#include <memory>

using namespace P11Fixtures;

namespace {

const char kSoftHsm[] = "/usr/lib/softhsm/libsofthsm2.so";
const char kPin[] = "1234";

// Blocks for up to 60 seconds. A tool that cannot start, crashes, times out or exits with a
// non-zero code gives false, and its merged output goes into the warning.
bool softHsmUtil(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("softhsm2-util", arguments);
    const bool finished = process.waitForFinished(60000);
    const bool ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok)
        qWarning("softhsm2-util failed: %s", process.readAll().constData());
    return ok;
}

QByteArray bytes(const unsigned char *data, size_t length)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(length));
}

// Makes an SHA-256 signature with whatever method the key carries, so a token key signs on the
// token. An empty array means failure.
QByteArray signWith(EVP_PKEY *key, const QByteArray &message)
{
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    unsigned char signature[512];
    // Goes in as the buffer's capacity and comes back as the signature's real size, which is 256
    // for a 2048-bit RSA key.
    size_t length = sizeof(signature);
    const bool ok = EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, key) == 1
                    && EVP_DigestSign(md, signature, &length,
                                      reinterpret_cast<const unsigned char *>(message.constData()),
                                      size_t(message.size()))
                           == 1;
    EVP_MD_CTX_free(md);
    return ok ? bytes(signature, length) : QByteArray();
}

} // namespace

// The engine on SoftHSM 2 with a private token made for the run.
class TestP11SoftHsm : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the slots in the order declared here, so login() must stay ahead of the tests
    // that use the private key.
    void initTestCase();
    void cleanupTestCase();
    void serialListed();
    void login();
    void rsaSignatureVerifies();
    void md5Sha1DataLengths();
    void decryptionReturnsPlaintext();
    void reloginAfterSessionClosed();
    void generatedKeySignsRequest();

private:
    CK_FUNCTION_LIST *module() const;
    EvpPkeyPtr tokenKey();

    // Declared before m_p11 so that it is destroyed after it: the token's files outlive the engine
    // that uses them.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<P11TestEngine> m_p11;
    // Slot and serial of the initialised token, filled in by initTestCase().
    CK_SLOT_ID m_slot = 0;
    QByteArray m_serial;
};

void TestP11SoftHsm::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFile::exists(kSoftHsm), "SoftHSM 2 is missing: run scripts/install-deps.sh");
    QDir(m_dir.path()).mkdir("tokens");
    QFile config(m_dir.filePath("softhsm2.conf"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("directories.tokendir = " + m_dir.filePath("tokens").toUtf8() + "\nlog.level = ERROR\n");
    config.close();
    // Must be set before softhsm2-util runs and before the engine loads the library. The child
    // process inherits it, so both work on the same private token directory.
    qputenv("SOFTHSM2_CONF", config.fileName().toUtf8());
    QVERIFY(softHsmUtil({"--init-token", "--free", "--label", "fennick", "--pin", kPin, "--so-pin", "5678"}));

    // The key is made in software and then imported, which leaves the test with a matching
    // certificate to encrypt and verify with, independently of the token.
    const TestIdentity identity = TestIdentity::selfSigned(TestKey::generate(KeyType::Rsa),
                                                           CertificateProfile::endEntity("Token key"));
    QVERIFY(!identity.isNull());
    m_certificate = identity.certificate();
    const QString pem = m_dir.filePath("key.pem");
    QVERIFY(writeFixture(pem, identity.key().privateKeyPem()));
    QVERIFY(softHsmUtil({"--import", pem, "--token", "fennick", "--label", "k1", "--id", "01a0", "--pin", kPin}));

    // SoftHSM makes its keys with this process's crypto library: registered, the engine would be
    // asked to generate the token's own keys. Its keys take the engine's method directly instead.
    m_p11.reset(new P11TestEngine(kSoftHsm, false));
    QVERIFY(m_p11->started());
    CK_SLOT_ID slotList[8];
    // Passed in as the capacity of slotList and replaced by the number of slots found; more than
    // eight slots would make the call fail.
    CK_ULONG count = 8;
    QCOMPARE(module()->C_GetSlotList(CK_TRUE, slotList, &count), CKR_OK);
    for (CK_ULONG i = 0; i < count; ++i) {
        CK_TOKEN_INFO info;
        if (module()->C_GetTokenInfo(slotList[i], &info) == CKR_OK && (info.flags & CKF_TOKEN_INITIALIZED)) {
            m_slot = slotList[i];
            // PKCS#11 serial numbers are fixed 16-byte fields without a terminating zero, so the
            // length has to be given.
            m_serial = QByteArray(reinterpret_cast<const char *>(info.serialNumber), 16);
        }
    }
    QVERIFY(!m_serial.isEmpty());
}

void TestP11SoftHsm::cleanupTestCase()
{
    // Releases the engine while the token directory and its configuration still exist.
    m_p11.reset();
}

// Returns the function table of the library copy already in the process, so direct calls act on
// the same sessions as the engine's.
CK_FUNCTION_LIST *TestP11SoftHsm::module() const
{
    // RTLD_NOLOAD finds the library only if it is already loaded. Before the engine has started
    // there may be no handle, and the result is then null.
    void *handle = dlopen(kSoftHsm, RTLD_NOW | RTLD_NOLOAD);
    CK_C_GetFunctionList get = handle != nullptr ? CK_C_GetFunctionList(dlsym(handle, "C_GetFunctionList")) : nullptr;
    CK_FUNCTION_LIST *list = nullptr;
    if (get != nullptr)
        get(&list);
    return list;
}

// Finds the token key through the certificate. The caller owns the returned handle.
EvpPkeyPtr TestP11SoftHsm::tokenKey()
{
    return EvpPkeyPtr(m_p11->wrapper().load_rsa_key_from_engine(m_certificate.x509()));
}

// The spare, uninitialised token SoftHSM always lists is not recorded.
void TestP11SoftHsm::serialListed()
{
    // Exact equality also fails if a second token's serial is listed.
    QCOMPARE(m_p11->serials(), m_serial);
}

void TestP11SoftHsm::login()
{
    // The PIN is wrong on purpose. 0xA0 in the error data below is CKR_PIN_INCORRECT, which shows
    // that with a null serial the call still reached a token.
    QCOMPARE(m_p11->login(nullptr, "0000"), 0);
    const QVector<ErrorEntry> errors = takeErrors();
    QVERIFY(hasError(errors, "", 105));
    QCOMPARE(errors.last().data, QByteArray("PKCS11 CK_RV=0Xa0"));
    // Besides being checked here, this login is the one the following tests build on.
    QCOMPARE(m_p11->login(m_serial.constData(), kPin), 1);
}

void TestP11SoftHsm::rsaSignatureVerifies()
{
    EvpPkeyPtr key = tokenKey();
    QVERIFY(key);
    const QByteArray message("Signed on a hardware token.");
    const QByteArray signature = signWith(key.get(), message);
    QCOMPARE(signature.size(), 256);
    EVP_PKEY *certificateKey = X509_get0_pubkey(m_certificate.x509());
    QVERIFY(verifyMessage(certificateKey, EVP_sha256(), message, signature));
    QVERIFY2(verifyMessage(key.get(), EVP_sha256(), message, signature), "the token's public key verifies too");
    QVERIFY(!verifyMessage(key.get(), EVP_sha256(), message + "!", signature));
    // The rejected signature can leave entries in OpenSSL's error queue; they are dropped so that
    // a later test does not take them for its own.
    ERR_clear_error();
}

// MD5-SHA1 data is taken as 64 bytes and handed to the token as it is.
void TestP11SoftHsm::md5Sha1DataLengths()
{
    EvpPkeyPtr key = tokenKey();
    // get1 adds a reference, so key and rsa can each be released on their own.
    RsaPtr rsa(EVP_PKEY_get1_RSA(key.get()));
    unsigned char signature[256];
    unsigned int length = sizeof(signature);
    // 36 bytes is a 16-byte MD5 digest followed by a 20-byte SHA-1 digest. The engine is expected
    // to refuse this length with reason 135.
    const QByteArray shortData(36, 'm');
    QCOMPARE(RSA_sign(NID_md5_sha1, reinterpret_cast<const unsigned char *>(shortData.constData()), 36, signature,
                      &length, rsa.get()),
             0);
    QVERIFY(hasError(takeErrors(), "PKCS11_RSA_SIGN", 135));
    const QByteArray data(64, 'm');
    QCOMPARE(RSA_sign(NID_md5_sha1, reinterpret_cast<const unsigned char *>(data.constData()), 64, signature,
                      &length, rsa.get()),
             1);
    // Recovers the signed block with the certificate's public key. No digest is set on the
    // context, so only the PKCS#1 padding is removed and the 64 bytes must come back without any
    // DigestInfo around them.
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, X509_get0_pubkey(m_certificate.x509()), nullptr);
    unsigned char recovered[256];
    size_t recoveredLength = sizeof(recovered);
    QVERIFY(EVP_PKEY_verify_recover_init(ctx) == 1
            && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1
            && EVP_PKEY_verify_recover(ctx, recovered, &recoveredLength, signature, length) == 1);
    EVP_PKEY_CTX_free(ctx);
    QCOMPARE(bytes(recovered, recoveredLength), data);
}

void TestP11SoftHsm::decryptionReturnsPlaintext()
{
    const QByteArray plaintext("the contract sum");
    // Encryption uses the certificate's public key in software, so only the decryption below
    // involves the token.
    EVP_PKEY_CTX *encrypt = EVP_PKEY_CTX_new_from_pkey(nullptr, X509_get0_pubkey(m_certificate.x509()), nullptr);
    unsigned char ciphertext[256];
    size_t cipherLength = sizeof(ciphertext);
    QVERIFY(EVP_PKEY_encrypt_init(encrypt) == 1 && EVP_PKEY_CTX_set_rsa_padding(encrypt, RSA_PKCS1_PADDING) == 1
            && EVP_PKEY_encrypt(encrypt, ciphertext, &cipherLength,
                                reinterpret_cast<const unsigned char *>(plaintext.constData()),
                                size_t(plaintext.size()))
                   == 1);
    EVP_PKEY_CTX_free(encrypt);

    EvpPkeyPtr key = tokenKey();
    EVP_PKEY_CTX *decrypt = EVP_PKEY_CTX_new(key.get(), nullptr);
    unsigned char out[256];
    // Starts at 256, the room in out, and should end at 16, the length of the plaintext once the
    // padding is gone.
    size_t outLength = sizeof(out);
    QVERIFY(EVP_PKEY_decrypt_init(decrypt) == 1 && EVP_PKEY_CTX_set_rsa_padding(decrypt, RSA_PKCS1_PADDING) == 1
            && EVP_PKEY_decrypt(decrypt, out, &outLength, ciphertext, cipherLength) == 1);
    EVP_PKEY_CTX_free(decrypt);
    QCOMPARE(bytes(out, outLength), plaintext);
}

void TestP11SoftHsm::reloginAfterSessionClosed()
{
    EvpPkeyPtr key = tokenKey();
    const QByteArray message("before and after");
    // Proves that the session works beforehand, so a failure further down can be put down to the
    // closed sessions.
    QVERIFY(!signWith(key.get(), message).isEmpty());
    // Closing every session underneath also logs the token out.
    QCOMPARE(module()->C_CloseAllSessions(m_slot), CKR_OK);
    // The test neither logs in nor reloads the key here: the engine has to open a session and log
    // in again by itself.
    const QByteArray signature = signWith(key.get(), message);
    QVERIFY(verifyMessage(X509_get0_pubkey(m_certificate.x509()), EVP_sha256(), message, signature));
}

void TestP11SoftHsm::generatedKeySignsRequest()
{
    RsaPtr rsa = generateRsaKey(2048, m_p11->engine());
    QVERIFY(rsa);
    EvpPkeyPtr key(EVP_PKEY_new());
    // On success the EVP_PKEY takes over the RSA object, hence the release().
    QVERIFY(EVP_PKEY_assign_RSA(key.get(), rsa.release()));
    X509_REQ *request = X509_REQ_new();
    X509_NAME_add_entry_by_txt(X509_REQ_get_subject_name(request), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("Token key"), -1, -1, 0);
    // Name and public key are set before signing because the signature covers both.
    X509_REQ_set_pubkey(request, key.get());
    QVERIFY(X509_REQ_sign(request, key.get(), EVP_sha256()) > 0);
    const QString path = m_dir.filePath("request.pem");
    FILE *file = fopen(path.toLocal8Bit().constData(), "w");
    QVERIFY(file != nullptr);
    PEM_write_X509_REQ(file, request);
    // Closing flushes the request to disk before the openssl tool reads it.
    fclose(file);
    X509_REQ_free(request);
    QByteArray output;
    // The tool checks the signature with the public key inside the request, so it fails if the
    // generated public and private halves do not belong together.
    QCOMPARE(OpensslTool::run({"req", "-verify", "-noout", "-in", path}, &output), 0);
    QVERIFY2(output.contains("verify OK"), output.constData());
}

QTEST_APPLESS_MAIN(TestP11SoftHsm)
#include "tst_p11softhsm.moc"

/*
 * Puts the PKCS #11 engine through its life against a mock token: load, login, key generation,
 * signing, key search, key loading, random numbers and finish. The usual path is to start an
 * engine, log in through a control, set container and key usage with further controls, then
 * generate a key whose engine method sends signatures to the token. The mock's call counts,
 * recorded templates and open sessions then show what the engine did. The module is loaded once
 * per process and its state is shared by the tests, so the mock is reset before each one.
 */
#include "MockToken.h"
#include "P11Fixtures.h"
#include "P11TestEngine.h"
#include "enginep11.h"
#include "gm_sm2.h"
#include "gm_sm2_hardware.h"

#include <QtTest>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/engine.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

using MockToken::Template;
using namespace P11Fixtures;

// Lets a Template be a column type in the data tables; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Template)

namespace {

// A PKCS #11 boolean is one byte, 1 or 0. The count constructor keeps a zero byte that a C string
// would lose.
std::string flag(bool value)
{
    return std::string(1, value ? '\1' : '\0');
}

// Copies the number as it lies in memory, in the platform's own size and byte order, because that
// is how attribute values are passed. With 8-byte little-endian numbers 1024 becomes 00 04
// followed by six zero bytes.
std::string number(CK_ULONG value)
{
    return std::string(reinterpret_cast<const char *>(&value), sizeof(value));
}

// The container, label and identifier the engine derives for a container and key usage.
Template withNames(Template t, const std::string &container, int usage)
{
    if (container.empty())
        return t;
    // A usage that is not exchange counts as signing, the unset 0 included. C1 gives label
    // C1LABEL#SIGN and identifier C1#2 for signing, C1LABEL#KEYX and C1#1 for exchange.
    const bool sign = usage != PKCS11_KEY_USAGE_EXCHANGE;
    t.push_back({CKA_VENDOR_CONTAINER, container});
    t.push_back({CKA_LABEL, container + (sign ? "LABEL#SIGN" : "LABEL#KEYX")});
    t.push_back({CKA_ID, container + (sign ? "#2" : "#1")});
    return t;
}

std::string usageByte(int usage)
{
    return std::string(1, char(usage == PKCS11_KEY_USAGE_EXCHANGE ? 1 : 2));
}

// The order of the entries is part of the expectation, since compareTemplates goes by position.
// The exponent 65537 needs its explicit length of 3, or the string would end at the zero byte.
// Usage changes the usage byte and the names, not the permissions: encryption stays off for both.
Template rsaPublic(const std::string &container, int usage)
{
    return withNames({{CKA_CLASS, number(CKO_PUBLIC_KEY)}, {CKA_TOKEN, flag(true)}, {CKA_PRIVATE, flag(false)},
                      {CKA_MODIFIABLE, flag(false)}, {CKA_KEY_TYPE, number(CKK_RSA)},
                      {CKA_MODULUS_BITS, number(1024)}, {CKA_PUBLIC_EXPONENT, std::string("\x01\x00\x01", 3)},
                      {CKA_VENDOR_KEY_USAGE, usageByte(usage)}, {CKA_ENCRYPT, flag(false)},
                      {CKA_VERIFY, flag(true)}, {CKA_WRAP, flag(true)}},
                     container, usage);
}

Template rsaPrivate(const std::string &container, int usage)
{
    return withNames({{CKA_CLASS, number(CKO_PRIVATE_KEY)}, {CKA_TOKEN, flag(true)}, {CKA_PRIVATE, flag(true)},
                      {CKA_MODIFIABLE, flag(false)}, {CKA_KEY_TYPE, number(CKK_RSA)},
                      {CKA_SENSITIVE, flag(true)}, {CKA_DECRYPT, flag(false)}, {CKA_SIGN, flag(true)},
                      {CKA_SIGN_RECOVER, flag(true)}, {CKA_UNWRAP, flag(true)}, {CKA_EXTRACTABLE, flag(false)},
                      {CKA_VENDOR_KEY_USAGE, usageByte(usage)}},
                     container, usage);
}

// Unlike RSA, an SM2 pair may encrypt and decrypt when it is an exchange key.
Template sm2Public(const std::string &container, int usage)
{
    const bool exchange = usage == PKCS11_KEY_USAGE_EXCHANGE;
    return withNames({{CKA_CLASS, number(CKO_PUBLIC_KEY)}, {CKA_TOKEN, flag(true)}, {CKA_MODIFIABLE, flag(false)},
                      {CKA_KEY_TYPE, number(CKK_VENDOR_SM2)}, {CKA_VENDOR_KEY_USAGE, usageByte(usage)},
                      {CKA_ENCRYPT, flag(exchange)}, {CKA_VERIFY, flag(true)}, {CKA_WRAP, flag(true)},
                      {CKA_PRIVATE, flag(false)}},
                     container, usage);
}

// CKA_PRIVATE stands twice and has to stay so, because the comparison counts entries. The subject
// is 14 characters plus the closing zero byte, hence 15.
Template sm2Private(const std::string &container, int usage)
{
    const bool exchange = usage == PKCS11_KEY_USAGE_EXCHANGE;
    return withNames({{CKA_CLASS, number(CKO_PRIVATE_KEY)}, {CKA_KEY_TYPE, number(CKK_VENDOR_SM2)},
                      {CKA_SUBJECT, std::string("Kobal Key Pair", 15)}, {CKA_PRIVATE, flag(true)},
                      {CKA_MODIFIABLE, flag(false)}, {CKA_DECRYPT, flag(exchange)}, {CKA_SIGN, flag(true)},
                      {CKA_PRIVATE, flag(true)}, {CKA_SENSITIVE, flag(true)}, {CKA_TOKEN, flag(true)},
                      {CKA_EXTRACTABLE, flag(false)}, {CKA_UNWRAP, flag(true)},
                      {CKA_VENDOR_KEY_USAGE, usageByte(usage)}},
                     container, usage);
}

// A failing QCOMPARE leaves this helper but not the test that called it, so the caller goes on to
// its next line. The sizes are compared first because the loop indexes actual by the length of
// expected.
void compareTemplates(const Template &actual, const Template &expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(actual[i].first, expected[i].first);
        QCOMPARE(QByteArray::fromStdString(actual[i].second), QByteArray::fromStdString(expected[i].second));
    }
}

bool hasAttribute(const Template &t, CK_ATTRIBUTE_TYPE type)
{
    for (const auto &attribute : t) {
        if (attribute.first == type)
            return true;
    }
    return false;
}

} // namespace

class TestP11Engine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void serialList_data();
    void serialList();
    void serialListOfTwoEngines();
    void controlErrors_data();
    void controlErrors();
    void controlsWithoutRecord();
    void login_data();
    void login();
    void loginByKeyFindsItsToken();
    void refusedPinIsNotReplayed();
    void keyPairTemplates_data();
    void keyPairTemplates();
    void vendorAttributesRefused();
    void sm2SignatureVerifies();
    void sm2ShortSignatureRefused();
    void reloginAfterInvalidSession_data();
    void reloginAfterInvalidSession();
    void vanishedSlotRediscoveredOnce();
    void shortCoordinateKeyFoundAgain();
    void invalidSessionAtSearchIsForgotten();
    void binaryIdFindsItsPrivateKey();
    void keyLoading_data();
    void keyLoading();
    void randomNumbers();
    void finishClosesOnlyOwnSessions();
    void temporaryKeyDestroyedOnFree();
};

void TestP11Engine::initTestCase()
{
    // Set before the first engine starts, because the module is initialised a single time in this
    // process and that answer cannot be provoked later.
    MockToken::setInitializeResult(CKR_CRYPTOKI_ALREADY_INITIALIZED);
    P11TestEngine first(FENNICK_MOCK_P11);
    QVERIFY2(first.started(), "a module already initialised counts as initialised");
    QCOMPARE(MockToken::calls("C_Initialize"), 1);

    // Once a module is loaded, later paths are kept but never loaded.
    P11TestEngine second("/nonexistent/libother.so");
    QVERIFY(second.started());
    QCOMPARE(MockToken::calls("C_Initialize"), 1);
}

// Runs before each test and each data row. OpenSSL's error queue belongs to the thread and would
// carry entries over.
void TestP11Engine::init()
{
    MockToken::reset();
    ERR_clear_error();
}

// The serials are joined by a bar and closed with a zero byte, so the smallest room that works is
// the text length plus one. One byte less refuses the whole list instead of cutting it.
void TestP11Engine::serialList_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("text");
    const QByteArray both = QByteArray(MockToken::kSerial1) + "|" + MockToken::kSerial2;
    QTest::newRow("roomy buffer") << 256 << 1 << both;
    QTest::newRow("exact fit") << both.size() + 1 << 1 << both;
    QTest::newRow("one byte short") << both.size() << 0 << QByteArray();
    QTest::newRow("no room") << 0 << 0 << QByteArray();
}

void TestP11Engine::serialList()
{
    QFETCH(int, size);
    QFETCH(int, result);
    QFETCH(QByteArray, text);
    P11TestEngine p11(FENNICK_MOCK_P11);
    QVERIFY(p11.started());
    // The buffer is 8 bytes longer than the engine is told; the marks in that tail show a write
    // past the stated size.
    QByteArray buffer(size + 8, '#');
    QCOMPARE(p11.control(PKCS11_CMD_GET_SERIALS, size, buffer.data()), result);
    // Reads no further than size even if the text is not terminated. In the one byte short row the
    // expected empty text means that the first byte has to be zero after the refusal.
    QCOMPARE(QByteArray(buffer.constData(), qMin(size, int(qstrnlen(buffer.constData(), size)))), text);
    QCOMPARE(buffer.mid(size), QByteArray(8, '#'));
}

void TestP11Engine::serialListOfTwoEngines()
{
    P11TestEngine first(FENNICK_MOCK_P11);
    P11TestEngine second(FENNICK_MOCK_P11);
    QVERIFY(first.started() && second.started());
    const QByteArray both = QByteArray(MockToken::kSerial1) + "|" + MockToken::kSerial2;
    QCOMPARE(first.serials(), both + "|");
    QCOMPARE(second.serials(), both);
}

void TestP11Engine::controlErrors_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<int>("reason");
    QTest::newRow("login without parameters") << 200 << 0 << QByteArray() << int(ERR_R_PASSED_NULL_PARAMETER);
    QTest::newRow("session without parameters") << 201 << 0 << QByteArray() << int(ERR_R_PASSED_NULL_PARAMETER);
    QTest::newRow("serials without buffer") << 202 << 256 << QByteArray() << int(ERR_R_PASSED_NULL_PARAMETER);
    QTest::newRow("container without text") << 203 << 0 << QByteArray() << int(ERR_R_PASSED_NULL_PARAMETER);
    QTest::newRow("key usage 3") << 204 << 3 << QByteArray() << int(ERR_R_PASSED_NULL_PARAMETER);
    QTest::newRow("unknown command") << 205 << 0 << QByteArray() << 141;
    QTest::newRow("container of 256") << 203 << 0 << QByteArray(256, 'c') << 135;
}

void TestP11Engine::controlErrors()
{
    QFETCH(int, command);
    QFETCH(int, number);
    QFETCH(QByteArray, argument);
    QFETCH(int, reason);
    P11TestEngine p11(FENNICK_MOCK_P11);
    QVERIFY(p11.started());
    ERR_clear_error();
    // QByteArray::data does not return null even for a null array, so the missing argument has to
    // be passed explicitly.
    QCOMPARE(p11.control(command, number, argument.isNull() ? nullptr : argument.data()), 0);
    QVERIFY(hasError(takeErrors(), "PKCS11_CTRL", reason));
}

// This engine was loaded but not started through P11TestEngine. The controls then fail without a
// queued error, unlike the bad arguments above, and the caller sees just the 0.
void TestP11Engine::controlsWithoutRecord()
{
    ENGINE *engine = ENGINE_load_pkcs11(FENNICK_MOCK_P11);
    char container[] = "C1";
    QCOMPARE(ENGINE_ctrl(engine, PKCS11_CMD_SET_CONTAINER, 0, container, nullptr), 0);
    QCOMPARE(ENGINE_ctrl(engine, PKCS11_CMD_SET_KEY_USAGE, PKCS11_KEY_USAGE_SIGN, nullptr, nullptr), 0);
    QVERIFY(takeErrors().isEmpty());
    ENGINE_free(engine);
}

// loginSlot is the slot whose token must receive the one C_Login; 0 means that no login may reach
// a token.
void TestP11Engine::login_data()
{
    QTest::addColumn<QByteArray>("serial");
    QTest::addColumn<QByteArray>("pin");
    QTest::addColumn<bool>("alreadyLoggedIn");
    QTest::addColumn<bool>("publicKeyOnToken");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("loginSlot");
    const QByteArray pin1(MockToken::kPin1);
    const QByteArray pin2(MockToken::kPin2);
    QTest::newRow("first token") << QByteArray() << pin1 << false << false << 1 << 1;
    QTest::newRow("token by serial") << QByteArray(MockToken::kSerial2) << pin2 << false << false << 1 << 2;
    QTest::newRow("serial in other case") << QByteArray("mock0002        ") << pin2 << false << false << 1 << 2;
    QTest::newRow("wrong PIN") << QByteArray() << QByteArray("0000") << false << false << 0 << 1;
    QTest::newRow("empty PIN") << QByteArray() << QByteArray("") << false << false << 0 << 0;
    // 99 characters still reach the token, which refuses them as a wrong PIN; 100 are stopped
    // before that.
    QTest::newRow("PIN of 99") << QByteArray() << QByteArray(99, '7') << false << false << 0 << 1;
    QTest::newRow("PIN of 100 refused") << QByteArray() << QByteArray(100, '7') << false << false << 0 << 0;
    QTest::newRow("already logged in") << QByteArray() << pin1 << true << false << 1 << 1;
    // A serial that fits no token is not the end: a token holding a key object is taken instead.
    // The next row shows that a token without one is not.
    QTest::newRow("other serial, token with a key") << QByteArray("OTHER") << pin1 << false << true << 1 << 1;
    QTest::newRow("other serial, no key") << QByteArray("OTHER") << pin1 << false << false << 0 << 0;
}

void TestP11Engine::login()
{
    QFETCH(QByteArray, serial);
    QFETCH(QByteArray, pin);
    QFETCH(bool, alreadyLoggedIn);
    QFETCH(bool, publicKeyOnToken);
    QFETCH(int, result);
    QFETCH(int, loginSlot);
    if (alreadyLoggedIn)
        MockToken::setLoginResult(CKR_USER_ALREADY_LOGGED_IN);
    if (publicKeyOnToken)
        EVP_PKEY_free(MockToken::addRsaKeyPair(1, "k1", true));
    P11TestEngine p11(FENNICK_MOCK_P11);
    QVERIFY(p11.started());
    ERR_clear_error();
    QCOMPARE(p11.login(serial.isNull() ? nullptr : serial.constData(), pin.constData()), result);
    const std::vector<CK_SLOT_ID> logins = MockToken::loginSlots();
    QCOMPARE(int(logins.size()), loginSlot != 0 ? 1 : 0);
    if (loginSlot != 0)
        QCOMPARE(int(logins.front()), loginSlot);
    const QVector<ErrorEntry> errors = takeErrors();
    // A PIN the token refused leaves reason 105 on the queue, and the session opened for the
    // attempt has to be closed again.
    if (result == 0 && loginSlot != 0) {
        QVERIFY(hasError(errors, "", 105));
        QVERIFY(MockToken::sessions(CK_SLOT_ID(loginSlot)).empty());
    }
    if (pin.isEmpty())
        QVERIFY(errors.isEmpty());
}

// The key in the login parameters picks the token that holds its pair.
void TestP11Engine::loginByKeyFindsItsToken()
{
    // The pair sits on the second token while a login without hints goes to the first, so a login
    // on slot 2 must come from the key.
    EvpPkeyPtr tokenKey(MockToken::addRsaKeyPair(2, "k2", true));
    P11TestEngine p11(FENNICK_MOCK_P11);
    QVERIFY(p11.started());
    pkcs11_login_params params = {tokenKey.get(), nullptr, MockToken::kPin2};
    QCOMPARE(p11.control(PKCS11_CMD_SET_USER_PIN, 0, &params), 1);
    QCOMPARE(MockToken::loginSlots(), std::vector<CK_SLOT_ID>{2});
}

// A refused PIN wipes the one kept before: a later re-login has nothing to replay.
void TestP11Engine::refusedPinIsNotReplayed()
{
    P11TestEngine p11(FENNICK_MOCK_P11);
    QVERIFY(p11.started());
    EcKeyPtr key = p11.sm2KeyOnToken(MockToken::kPin1, "C1");
    QVERIFY(key);
    // Ends the login behind the engine's back, so the next signature needs a new one.
    MockToken::logout(1);
    QCOMPARE(p11.login(nullptr, "0000"), 0);
    ERR_clear_error();
    QVERIFY(signDigest(key.get(), QByteArray(32, 'e')).isEmpty());
    // One login made the key and one was refused; replaying the old PIN would make a third.
    QCOMPARE(MockToken::calls("C_Login"), 2);
    QVERIFY(hasError(takeErrors(), "PKCS11_RSA_SIGN", 124));
}

// Usage 0 and an empty container mean that the matching control is not sent, so those rows test
// the defaults.
void TestP11Engine::keyPairTemplates_data()
{
    QTest::addColumn<bool>("rsa");
    QTest::addColumn<QByteArray>("container");
    QTest::addColumn<int>("usage");
    QTest::addColumn<Template>("publicTemplate");
    QTest::addColumn<Template>("privateTemplate");
    QTest::newRow("RSA signing key C1") << true << QByteArray("C1") << 2 << rsaPublic("C1", 2) << rsaPrivate("C1", 2);
    QTest::newRow("RSA exchange key C1") << true << QByteArray("C1") << 1 << rsaPublic("C1", 1)
                                         << rsaPrivate("C1", 1);
    QTest::newRow("RSA without container") << true << QByteArray() << 0 << rsaPublic("", 0) << rsaPrivate("", 0);
    QTest::newRow("SM2 exchange key C1") << false << QByteArray("C1") << 1 << sm2Public("C1", 1)
                                         << sm2Private("C1", 1);
    QTest::newRow("SM2 signing key") << false << QByteArray() << 2 << sm2Public("", 2) << sm2Private("", 2);
}

void TestP11Engine::keyPairTemplates()
{
    QFETCH(bool, rsa);
    QFETCH(QByteArray, container);
    QFETCH(int, usage);
    QFETCH(Template, publicTemplate);
    QFETCH(Template, privateTemplate);
    P11TestEngine p11(FENNICK_MOCK_P11);
    QVERIFY(p11.started());
    QCOMPARE(p11.login(nullptr, MockToken::kPin1), 1);
    if (!container.isEmpty())
        QCOMPARE(p11.control(PKCS11_CMD_SET_CONTAINER, 0, container.data()), 1);
    if (usage != 0)
        QCOMPARE(p11.control(PKCS11_CMD_SET_KEY_USAGE, usage, nullptr), 1);
    if (rsa) {
        RsaPtr key = generateRsaKey(1024);
        QVERIFY(key);
        QCOMPARE(RSA_size(key.get()), 128);
    } else {
        EcKeyPtr key = generateSm2Key();
        QVERIFY(key);
        QVERIFY(EC_KEY_get0_public_key(key.get()) != nullptr);
    }
    const std::vector<MockToken::KeyPairTemplates> generated = MockToken::generated();
    QCOMPARE(int(generated.size()), 1);
    QCOMPARE(generated[0].mechanism, rsa ? CKM_RSA_PKCS_KEY_PAIR_GEN : CKM_VENDOR_SM2_KEY_PAIR_GEN);
    compareTemplates(generated[0].publicKey, publicTemplate);
    compareTemplates(generated[0].privateKey, privateTemplate);
}

// A conformant token refuses vendor attributes; the pair is generated without them.
void TestP11Engine::vendorAttributesRefused()
{
    MockToken::refuseVendorAttributes(true);
    P11TestEngine p11(FENNICK_MOCK_P11);
    QVERIFY(p11.started());
    QCOMPARE(p11.login(nullptr, MockToken::kPin1), 1);
    char container[] = "C1";
    QCOMPARE(p11.control(PKCS11_CMD_SET_CONTAINER, 0, container), 1);
    QVERIFY(generateRsaKey(1024));
    const std::vector<MockToken::KeyPairTemplates> generated = MockToken::generated();
    // The mock records the refused attempt as well: entry 0 is the first try with vendor
    // attributes, entry 1 the retry without them.
    QCOMPARE(int(generated.size()), 2);
    QVERIFY(hasAttribute(generated[0].privateKey, CKA_VENDOR_KEY_USAGE));
    for (const Template *t : {&generated[1].publicKey, &generated[1].privateKey}) {
        QVERIFY(!hasAttribute(*t, CKA_VENDOR_KEY_USAGE));
        QVERIFY(!hasAttribute(*t, CKA_VENDOR_CONTAINER));
        // The identifier is a standard attribute and has to survive, because the private key is
        // looked up by it.
        QVERIFY(hasAttribute(*t, CKA_ID));
    }
}

// Z and the message hash from the GM layer, the signature from the token: a standard SM2 signature.
void TestP11Engine::sm2SignatureVerifies()
{
    P11TestEngine p11(FENNICK_MOCK_P11);
    QVERIFY(p11.started());
    EcKeyPtr key = p11.sm2KeyOnToken(MockToken::kPin1);
    QVERIFY(key);
    QVERIFY(EC_KEY_get_method(key.get()) == ENGINE_get_EC(p11.engine()));
    EvpPkeyPtr publicKey = sm2PublicKey(key.get());
    QVERIFY(publicKey);
    const QByteArray message("Contract No. 7: both parties agree.");
    ECDSA_SIG *signature = sm2_do_sign(key.get(), EVP_sm3(), reinterpret_cast<const uint8_t *>(GM_SM2_DEFAULT_ID),
                                       GM_SM2_DEFAULT_ID_LEN, reinterpret_cast<const uint8_t *>(message.constData()),
                                       size_t(message.size()));
    QVERIFY(signature != nullptr);
    unsigned char *der = nullptr;
    const int length = i2d_ECDSA_SIG(signature, &der);
    const QByteArray encoded(reinterpret_cast<const char *>(der), length);
    OPENSSL_free(der);
    ECDSA_SIG_free(signature);
    QVERIFY(verifyMessage(publicKey.get(), EVP_sm3(), message, encoded));
    // One added character has to break the signature, or the check above would prove nothing.
    QVERIFY(!verifyMessage(publicKey.get(), EVP_sm3(), message + ".", encoded));

    // The DER entry of the method writes the same kind of signature of a ready digest.
    const QByteArray digest(32, 'd');
    // DER needs at most 2 + 2 * (2 + 33) = 72 bytes for two 256-bit numbers, so 80 suffice.
    unsigned char buffer[80];
    unsigned int written = sizeof(buffer);
    QCOMPARE(ECDSA_sign(0, reinterpret_cast<const unsigned char *>(digest.constData()), digest.size(), buffer,
                        &written, key.get()),
             1);
    QVERIFY(sm2VerifyDigest(publicKey.get(), digest, QByteArray(reinterpret_cast<const char *>(buffer), int(written))));
}

void TestP11Engine::sm2ShortSignatureRefused()
{
    P11TestEngine p11(FENNICK_MOCK_P11);
    QVERIFY(p11.started());
    EcKeyPtr key = p11.sm2KeyOnToken(MockToken::kPin1);
    QVERIFY(key);
    // A raw SM2 signature is two 32-byte numbers, 64 bytes in all; with 63 it no longer splits
    // into two full halves.
    MockToken::setSignatureLength(63);
    ERR_clear_error();
    QVERIFY(signDigest(key.get(), QByteArray(32, 'e')).isEmpty());
    const QVector<ErrorEntry> errors = takeErrors();
    QVERIFY(hasError(errors, "PKCS11_RSA_SIGN", 125));
    // The token itself reported success, so the return value in the error text is 0 and the
    // refusal is the engine's own.
    QCOMPARE(errors.last().data, QByteArray("PKCS11 CK_RV=0X0"));
}

void TestP11Engine::reloginAfterInvalidSession_data()
{
    QTest::addColumn<bool>("pinKept");
    QTest::newRow("PIN kept from the login") << true;
    QTest::newRow("session handed in without PIN") << false;
}

void TestP11Engine::reloginAfterInvalidSession()
{
    QFETCH(bool, pinKept);
    P11TestEngine p11(FENNICK_MOCK_P11);
    QVERIFY(p11.started());
    if (pinKept) {
        QCOMPARE(p11.login(nullptr, MockToken::kPin1), 1);
    } else {
        // This session was opened outside the engine and comes without a PIN, so the engine can
        // use it but not replace it.
        pkcs11_session_params given = {1, MockToken::openLoggedInSession(1, MockToken::kPin1), nullptr, nullptr};
        QCOMPARE(p11.control(PKCS11_CMD_SET_LOGINED_SESSION, 0, &given), 1);
    }
    char container[] = "C1";
    QCOMPARE(p11.control(PKCS11_CMD_SET_CONTAINER, 0, container), 1);
    EcKeyPtr key = generateSm2Key();
    QVERIFY(key);
    EvpPkeyPtr publicKey = sm2PublicKey(key.get());
    const QByteArray digest(32, 'd');
    // Fails one C_SignInit, as a token does after it has dropped the session; a second try would
    // go through.
    MockToken::failNextSignInit(CKR_SESSION_HANDLE_INVALID);
    ERR_clear_error();
    const QByteArray signature = signDigest(key.get(), digest);
    if (pinKept) {
        QVERIFY(sm2VerifyDigest(publicKey.get(), digest, signature));
        QCOMPARE(int(MockToken::loginSlots().size()), 2);
    } else {
        QVERIFY(signature.isEmpty());
        const QVector<ErrorEntry> errors = takeErrors();
        QVERIFY(hasError(errors, "PKCS11_RSA_SIGN", 124));
        // b3 is the value of CKR_SESSION_HANDLE_INVALID: with no way to log in again, the token's
        // first answer is what gets reported.
        QCOMPARE(errors.last().data, QByteArray("PKCS11 CK_RV=0Xb3"));
    }
}

// The token left slot 1 for slot 7: its sessions died, the engine finds it again once and signs.
void TestP11Engine::vanishedSlotRediscoveredOnce()
{
    P11TestEngine p11(FENNICK_MOCK_P11);
    QVERIFY(p11.started());
    EcKeyPtr key = p11.sm2KeyOnToken(MockToken::kPin1, "C1");
    QVERIFY(key);
    EvpPkeyPtr publicKey = sm2PublicKey(key.get());
    const int listings = MockToken::calls("C_GetSlotList");
    MockToken::moveToken(1, 7);
    const QByteArray digest(32, 'v');
    QVERIFY(sm2VerifyDigest(publicKey.get(), digest, signDigest(key.get(), digest)));
    // The usual way to list slots takes two calls, one for the number and one for the slots, so 2
    // stands for one search; a repeated search would give 4.
    QCOMPARE(MockToken::calls("C_GetSlotList") - listings, 2);
    QVERIFY(!MockToken::sessions(7).empty());
    QVERIFY(MockToken::loggedIn(7));
}

// A coordinate with a leading zero byte is still searched as the 32 bytes the token keeps.
void TestP11Engine::shortCoordinateKeyFoundAgain()
{
    P11TestEngine p11(FENNICK_MOCK_P11);
    QVERIFY(p11.started());
    EcKeyPtr key;
    // A coordinate starts with a zero byte about once in 256 keys, and one of the two does about
    // once in 128. The chance that 4000 attempts miss is therefore far below one in a billion, and
    // the loop ends at the first hit.
    for (int attempt = 0; attempt < 4000 && !key; ++attempt) {
        const QByteArray container = "C" + QByteArray::number(attempt);
        EcKeyPtr candidate = p11.sm2KeyOnToken(MockToken::kPin1, container.constData());
        QVERIFY(candidate);
        BIGNUM *x = BN_new();
        BIGNUM *y = BN_new();
        QVERIFY(EC_POINT_get_affine_coordinates(EC_KEY_get0_group(candidate.get()),
                                                EC_KEY_get0_public_key(candidate.get()), x, y, nullptr));
        // BN_num_bytes leaves out leading zeros, so 31 or less means that the 32-byte form starts
        // with a zero byte.
        if (BN_num_bytes(x) < 32 || BN_num_bytes(y) < 32)
            key = std::move(candidate);
        BN_free(x);
        BN_free(y);
    }
    QVERIFY(key);
    EvpPkeyPtr publicKey = sm2PublicKey(key.get());
    // Without a session the engine has to search for the key again by its coordinates, which is
    // the step under test.
    MockToken::closeAllSessions(1);
    const QByteArray digest(32, 'z');
    QVERIFY(sm2VerifyDigest(publicKey.get(), digest, signDigest(key.get(), digest)));
}

void TestP11Engine::invalidSessionAtSearchIsForgotten()
{
    EVP_PKEY_free(MockToken::addRsaKeyPair(1, "k1", true));
    P11TestEngine p11(FENNICK_MOCK_P11);
    QVERIFY(p11.started());
    QCOMPARE(p11.login(nullptr, MockToken::kPin1), 1);
    const std::vector<CK_SESSION_HANDLE> before = MockToken::sessions(1);
    QCOMPARE(int(before.size()), 1);
    CK_OBJECT_HANDLE object = 0;
    // The first search fails and returns 0 without a retry. What it has to achieve is dropping the
    // stale handle, so that the second call opens a new session.
    MockToken::failNextFindObjectsInit(CKR_SESSION_HANDLE_INVALID);
    QCOMPARE(pkcs11_getSession(p11.engine(), nullptr, nullptr, "k1", nullptr, CKO_PUBLIC_KEY, &object), 0UL);
    const int opened = MockToken::calls("C_OpenSession");
    const CK_SESSION_HANDLE session =
        pkcs11_getSession(p11.engine(), nullptr, nullptr, "k1", nullptr, CKO_PUBLIC_KEY, &object);
    QVERIFY(session != 0 && session != before.front());
    QVERIFY(object != 0);
    QCOMPARE(MockToken::calls("C_OpenSession"), opened + 1);
    QVERIFY2(MockToken::sessionExists(before.front()), "a forgotten session is not closed");
}

// The private key is found by the whole identifier of the public key, zero bytes included.
void TestP11Engine::binaryIdFindsItsPrivateKey()
{
    // A decoy: an identifier of 01 00 02 cut at its zero byte would be 01 and match this key
    // instead.
    EVP_PKEY_free(MockToken::addRsaKeyPair(1, std::string("\x01", 1), true));
    const std::string id("\x01\x00\x02", 3);
    EvpPkeyPtr tokenKey(MockToken::addRsaKeyPair(1, id, true));
    P11TestEngine p11(FENNICK_MOCK_P11);
    QVERIFY(p11.started());
    QCOMPARE(p11.login(nullptr, MockToken::kPin1), 1);
    const RSA *numbers = EVP_PKEY_get0_RSA(tokenKey.get());
    RsaPtr rsa(RSA_new_method(p11.engine()));
    // RSA_set0_key takes over the numbers, so duplicates are passed and tokenKey keeps its own.
    // The null private exponent makes this a public key, and its modulus is what the search can go
    // by.
    QVERIFY(RSA_set0_key(rsa.get(), BN_dup(RSA_get0_n(numbers)), BN_dup(RSA_get0_e(numbers)), nullptr));
    CK_OBJECT_HANDLE object = 0;
    QVERIFY(pkcs11_getSession(p11.engine(), rsa.get(), nullptr, nullptr, nullptr, CKO_PRIVATE_KEY, &object) != 0);
    QCOMPARE(QByteArray::fromStdString(MockToken::attribute(object, CKA_ID)), QByteArray::fromStdString(id));
    QCOMPARE(MockToken::attribute(object, CKA_CLASS), number(CKO_PRIVATE_KEY));
}

// failingRead picks the attribute read that is made to fail; 0 leaves the reads alone.
void TestP11Engine::keyLoading_data()
{
    QTest::addColumn<bool>("sensitive");
    QTest::addColumn<int>("failingRead");
    QTest::addColumn<int>("objectClass");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("private key") << false << 0 << int(CKO_PRIVATE_KEY) << true;
    // The token does not hand out sensitive values, so no key can be built and the load fails as a
    // whole.
    QTest::newRow("sensitive primes") << true << 0 << int(CKO_PRIVATE_KEY) << false;
    QTest::newRow("failed value read") << false << 2 << int(CKO_PRIVATE_KEY) << false;
    QTest::newRow("public object") << false << 0 << int(CKO_PUBLIC_KEY) << false;
}

void TestP11Engine::keyLoading()
{
    QFETCH(bool, sensitive);
    QFETCH(int, failingRead);
    QFETCH(int, objectClass);
    QFETCH(bool, loaded);
    EvpPkeyPtr tokenKey(MockToken::addRsaKeyPair(1, "k1", sensitive));
    P11TestEngine p11(FENNICK_MOCK_P11);
    QVERIFY(p11.started());
    QCOMPARE(p11.login(nullptr, MockToken::kPin1), 1);
    if (failingRead != 0)
        MockToken::failAttributeRead(failingRead, CKR_GENERAL_ERROR);
    // The engine's own entry point loads private keys; for the public class pkcs11_load_key is
    // called directly, because ENGINE_load_private_key has no argument for the class.
    EvpPkeyPtr key(objectClass == int(CKO_PRIVATE_KEY) ? ENGINE_load_private_key(p11.engine(), "k1", nullptr, nullptr)
                                                    : pkcs11_load_key(p11.engine(), "k1", CKO_PUBLIC_KEY));
    QCOMPARE(bool(key), loaded);
    if (!loaded)
        return;
    QCOMPARE(BN_cmp(RSA_get0_p(EVP_PKEY_get0_RSA(key.get())), RSA_get0_p(EVP_PKEY_get0_RSA(tokenKey.get()))), 0);
}

void TestP11Engine::randomNumbers()
{
    P11TestEngine p11(FENNICK_MOCK_P11);
    QVERIFY(p11.started());
    const RAND_METHOD *random = ENGINE_get_RAND(p11.engine());
    QVERIFY(random != nullptr);
    unsigned char bytes[16] = {0};
    QCOMPARE(random->bytes(bytes, sizeof(bytes)), 1);
    // The mock fills random requests with the letter Z, so this shows that the bytes came from the
    // token.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes), sizeof(bytes)), QByteArray(16, 'Z'));
    QVERIFY2(!MockToken::sessions(1).empty(), "random numbers use the first token of the list");
    const char seed[] = "seed bytes";
    // 10 is the length without the closing zero byte, which must not reach the token.
    random->seed(seed, 10);
    QCOMPARE(MockToken::lastSeed(), std::string(seed));
    QCOMPARE(random->status(), 1);
}

void TestP11Engine::finishClosesOnlyOwnSessions()
{
    const CK_SESSION_HANDLE caller = MockToken::openLoggedInSession(2, MockToken::kPin2);
    {
        // The scope ends both engines. The first logged in itself and has to clean up; the second
        // was handed the caller's session and has to leave it alone.
        P11TestEngine own(FENNICK_MOCK_P11);
        QVERIFY(own.started());
        QCOMPARE(own.login(nullptr, MockToken::kPin1), 1);
        P11TestEngine given(FENNICK_MOCK_P11);
        QVERIFY(given.started());
        pkcs11_session_params params = {2, caller, MockToken::kSerial2, nullptr};
        QCOMPARE(given.control(PKCS11_CMD_SET_LOGINED_SESSION, 0, &params), 1);
        QCOMPARE(int(MockToken::sessions(1).size()), 1);
    }
    QVERIFY(MockToken::sessions(1).empty());
    QVERIFY(!MockToken::loggedIn(1));
    // One logout, for slot 1; a second would have ended the caller's login on slot 2.
    QCOMPARE(MockToken::calls("C_Logout"), 1);
    QVERIFY(MockToken::sessionExists(caller));
    QVERIFY(MockToken::loggedIn(2));
}

void TestP11Engine::temporaryKeyDestroyedOnFree()
{
    P11TestEngine p11(FENNICK_MOCK_P11);
    QVERIFY(p11.started());
    QCOMPARE(p11.login(nullptr, MockToken::kPin1), 1);
    BIGNUM *exponent = BN_new();
    BN_set_word(exponent, RSA_F4);
    RSA *key = pkcs11_RSA_generate_tmp_key(1024, exponent);
    BN_free(exponent);
    QVERIFY(key != nullptr);
    QCOMPARE(MockToken::objectCount(), 2);
    const Template publicTemplate = MockToken::generated().front().publicKey;
    // Entry 1 is CKA_TOKEN, in the order rsaPublic lists. False makes the pair session objects,
    // which the token does not keep for good.
    QCOMPARE(publicTemplate[1].first, CKA_TOKEN);
    QCOMPARE(publicTemplate[1].second, flag(false));
    RSA_free(key);
    QCOMPARE(MockToken::objectCount(), 0);
}

QTEST_APPLESS_MAIN(TestP11Engine)
#include "tst_p11engine.moc"

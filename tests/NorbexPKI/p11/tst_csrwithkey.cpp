/*
 * Has GenerateCSRWithKey build certificate requests for key pairs that a mock token creates, and
 * checks the result code, the request itself and the traffic on the token. The helpers form a
 * chain: one makes the call and cuts the buffer to the reported length, one has the openssl tool
 * verify the text, one extracts the public key. The mock counts calls and records generated pairs,
 * so it is reset before each slot.
 */
#include "CryptoFixtures.h"
#include "MockToken.h"
#include "NorbexPKI.h"
#include "common/Ostrel/OpensslPtr.h"
#include "enginep11.h"
#include "gm_sm2.h"

#include <QtTest>

#include <openssl/pem.h>

#include <cstring>

namespace {

struct Request
{
    int result = 0;
    QByteArray pem;
};

// length goes in as the room in the buffer and comes back as the size of the request. Check result
// first: after a failure pem need not hold a request.
Request generate(const char *module, const char *serial, const char *pin, const char *container,
                 CK_SESSION_HANDLE session, int hash, int keyType, int usage)
{
    stuCSRSUBJECT subject;
    std::memset(&subject, 0, sizeof(subject));
    std::strcpy(subject.CN, "Token holder");
    QByteArray buffer(8192, '\0');
    uint32_t length = uint32_t(buffer.size());
    Request out;
    out.result = GenerateCSRWithKey(module, serial, pin, container, session, &subject, hash, keyType, usage,
                                    reinterpret_cast<unsigned char *>(buffer.data()), &length);
    out.pem = buffer.left(int(length));
    return out;
}

// A request is signed with its own private key, so verifying it also proves that the token's
// signature fits the public key inside. For SM2 the signer's identifier enters the hash, so the
// tool has to be given the same one.
bool verifies(const QByteArray &pem, bool sm2)
{
    QStringList arguments = {"req", "-verify", "-noout"};
    if (sm2)
        arguments << "-vfyopt" << "distid:" GM_SM2_DEFAULT_ID;
    QByteArray output;
    return OpensslTool::run(arguments, &output, pem) == 0 && output.contains("verify OK");
}

// Returns null when the text does not parse. The memory BIO reads from pem without copying it, so
// pem has to outlive the BIO.
EvpPkeyPtr requestKey(const QByteArray &pem)
{
    BioPtr bio(BIO_new_mem_buf(pem.constData(), pem.size()));
    X509ReqPtr req(PEM_read_bio_X509_REQ(bio.get(), nullptr, nullptr, nullptr));
    return EvpPkeyPtr(req ? X509_REQ_get_pubkey(req.get()) : nullptr);
}

} // namespace

// Requests whose key pair the test token generates and keeps.
class TestCsrWithKey : public QObject
{
    Q_OBJECT
private slots:
    void moduleMissing();
    void init();
    void refusals_data();
    void refusals();
    void sm2KeyOnToken();
    void callersSession();
    void rsaKeyOnToken();
};

// Runs first, while no module is loaded in the process.
void TestCsrWithKey::moduleMissing()
{
    QCOMPARE(generate("/nonexistent/libnone.so", nullptr, MockToken::kPin1, nullptr, 0, 5, 256, 2).result, -4);
}

void TestCsrWithKey::init()
{
    MockToken::reset();
}

// logins tells how far a refused call got: an unknown serial and an overlong PIN stop before the
// token sees a PIN, a wrong PIN costs one attempt.
void TestCsrWithKey::refusals_data()
{
    QTest::addColumn<QByteArray>("serial");
    QTest::addColumn<QByteArray>("pin");
    QTest::addColumn<bool>("callersSession");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("logins");
    QTest::newRow("serial of no token") << QByteArray("NOPE") << QByteArray(MockToken::kPin1) << false << -6 << 0;
    QTest::newRow("wrong PIN") << QByteArray(MockToken::kSerial1) << QByteArray("0000") << false << -7 << 1;
    QTest::newRow("PIN too long for the session") << QByteArray(MockToken::kSerial1) << QByteArray(100, '1') << true
                                                  << -8 << 0;
}

void TestCsrWithKey::refusals()
{
    QFETCH(QByteArray, serial);
    QFETCH(QByteArray, pin);
    QFETCH(bool, callersSession);
    QFETCH(int, result);
    QFETCH(int, logins);
    const CK_SESSION_HANDLE session = callersSession ? MockToken::openLoggedInSession(1, MockToken::kPin1) : 0;
    QCOMPARE(generate(FENNICK_MOCK_P11, serial.constData(), pin.constData(), nullptr, session, 5, 256, 2).result,
             result);
    // The mock logs the caller's session in without raising this count, so it holds the logins of
    // the call under test.
    QCOMPARE(MockToken::calls("C_Login"), logins);
    QVERIFY(MockToken::generated().empty());
}

void TestCsrWithKey::sm2KeyOnToken()
{
    const Request request = generate(FENNICK_MOCK_P11, MockToken::kSerial1, MockToken::kPin1, "C1", 0, 5, 256, 2);
    QCOMPARE(request.result, 0);
    QVERIFY(verifies(request.pem, true));
    EvpPkeyPtr key = requestKey(request.pem);
    QVERIFY(gm_pkey_is_sm2(key.get()));
    const std::vector<MockToken::KeyPairTemplates> generated = MockToken::generated();
    QCOMPARE(int(generated.size()), 1);
    QCOMPARE(generated[0].mechanism, CKM_VENDOR_SM2_KEY_PAIR_GEN);
    // One pair is two objects, the public and the private key.
    QCOMPARE(MockToken::objectCount(), 2);
    QCOMPARE(MockToken::calls("C_Sign"), 1);
}

// A session the caller opened and logged in is used as it is: no login, and it stays open.
void TestCsrWithKey::callersSession()
{
    const CK_SESSION_HANDLE session = MockToken::openLoggedInSession(2, MockToken::kPin2);
    // The null PIN works because nothing has to log in.
    const Request request = generate(FENNICK_MOCK_P11, MockToken::kSerial2, nullptr, nullptr, session, 5, 256, 0);
    QCOMPARE(request.result, 0);
    QVERIFY(verifies(request.pem, true));
    QCOMPARE(MockToken::calls("C_Login"), 0);
    QVERIFY(MockToken::sessionExists(session));
}

void TestCsrWithKey::rsaKeyOnToken()
{
    const Request request = generate(FENNICK_MOCK_P11, nullptr, MockToken::kPin1, nullptr, 0, 2, 1, 1);
    QCOMPARE(request.result, 0);
    QVERIFY(verifies(request.pem, false));
    QCOMPARE(MockToken::generated()[0].mechanism, CKM_RSA_PKCS_KEY_PAIR_GEN);
    QCOMPARE(MockToken::calls("C_Sign"), 1);
}

QTEST_APPLESS_MAIN(TestCsrWithKey)
#include "tst_csrwithkey.moc"

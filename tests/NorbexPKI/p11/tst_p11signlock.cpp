#include "MockToken.h"
#include "P11Fixtures.h"
#include "P11TestEngine.h"

#include <QtTest>

#include <openssl/ec.h>

#include <atomic>
#include <thread>

using namespace P11Fixtures;

// Two threads sign with one token key at once; the engine's signing lock must keep the token's
// sign operations from overlapping. Built with ThreadSanitizer too.
class TestP11SignLock : public QObject
{
    Q_OBJECT
private slots:
    void concurrentSigningIsSerialised();
};

void TestP11SignLock::concurrentSigningIsSerialised()
{
    P11TestEngine p11(FENNICK_MOCK_P11);
    QVERIFY(p11.started());
    EcKeyPtr key = p11.sm2KeyOnToken(MockToken::kPin1);
    QVERIFY(key);
    EvpPkeyPtr publicKey = sm2PublicKey(key.get());
    MockToken::setSignDelayMs(2);

    const int rounds = 15;
    std::atomic<int> verified(0);
    auto signer = [&](char fill) {
        const QByteArray digest(32, fill);
        for (int i = 0; i < rounds; ++i) {
            if (sm2VerifyDigest(publicKey.get(), digest, signDigest(key.get(), digest)))
                ++verified;
        }
    };
    std::thread first(signer, 'a');
    std::thread second(signer, 'b');
    first.join();
    second.join();
    QCOMPARE(verified.load(), 2 * rounds);
    QCOMPARE(MockToken::maxConcurrentSigners(), 1);
}

QTEST_APPLESS_MAIN(TestP11SignLock)
#include "tst_p11signlock.moc"

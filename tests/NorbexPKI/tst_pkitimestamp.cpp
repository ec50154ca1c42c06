/*
 * Checks timestamp verification and token inspection against replies from two local authorities,
 * one RSA and one SM2, which initTestCase builds once and the later slots share. Table rows pack a
 * caller's optional inputs into an Against, and timestampVerify unpacks it into the pointer and
 * length pairs that TimestampVerify takes. The tests expect 0 for success, 7 for a token that
 * fails verification and 2 for missing input or, from GetTimestampInfo, a reply that holds no
 * token. Qt Test runs initTestCase before the data slots, so rows can already ask for replies.
 */
#include "CryptoFixtures.h"
#include "NorbexPKI.h"

#include <openssl/evp.h>

#include <QtTest>

Q_DECLARE_METATYPE(KeyType)

namespace {

const QByteArray stamped("Contract, page 1 of 1\nSigned in Hangzhou\n");

// The pointer lasts only as long as data does. A null QByteArray still gives a non-null pointer,
// so timestampVerify has to test isNull itself.
const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

QByteArray sha256(const QByteArray &data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.constData(), size_t(data.size()), md, &size, EVP_sha256(), nullptr);
    return QByteArray(reinterpret_cast<const char *>(md), int(size));
}

// Differs from -2, which stands for the array's size, and from 0, which rows use when the array
// holds a file path.
const int noTrust = -3;

// What a caller gives besides the token; a null field is not given.
struct Against
{
    QByteArray data;
    // With 0 the array is taken as a file path, as in the "data file" row.
    int dataLen = -2; // -2: the data's size
    QByteArray request;
    QByteArray digest;
    QByteArray trusted;
    int trustedLen = -2;
};

int timestampVerify(const QByteArray &token, const Against &against)
{
    const int dataLen = against.dataLen == -2 ? against.data.size() : against.dataLen;
    // A null array is not enough to leave the root out in table rows, because the row lambda in
    // verify_data replaces it; noTrust survives that step.
    const bool trusted = !against.trusted.isNull() && against.trustedLen != noTrust;
    const int trustedLen = against.trustedLen == -2 ? against.trusted.size() : against.trustedLen;
    return TimestampVerify(against.data.isNull() ? nullptr : against.data.constData(), dataLen,
                           against.request.isNull() ? nullptr : against.request.constData(), against.request.size(),
                           against.digest.isNull() ? nullptr : bytes(against.digest), against.digest.size(),
                           trusted ? against.trusted.constData() : nullptr, trusted ? trustedLen : 0, bytes(token),
                           token.size());
}

} // namespace

// Specialises a Qt template, so it has to stand outside the anonymous namespace;
// addColumn<Against> and QFETCH need it.
Q_DECLARE_METATYPE(Against)

class TestPkiTimestamp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void verify_data();
    void verify();
    void withoutEmbeddedSigner();
    void rejection();
    void arguments();
    void timestampInfo_data();
    void timestampInfo();

private:
    // Dereferences the pointers, so initTestCase must have run; a type other than Sm2 gets the RSA
    // authority.
    const TestTimestampAuthority &authority(KeyType type) const { return type == KeyType::Sm2 ? *m_sm2 : *m_rsa; }

    QTemporaryDir m_dir;
    std::unique_ptr<TestTimestampAuthority> m_sm2;
    std::unique_ptr<TestTimestampAuthority> m_rsa;
};

void TestPkiTimestamp::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_sm2 = std::make_unique<TestTimestampAuthority>(KeyType::Sm2);
    m_rsa = std::make_unique<TestTimestampAuthority>(KeyType::Rsa);
    QVERIFY(!m_sm2->isNull() && !m_rsa->isNull());
}

void TestPkiTimestamp::verify_data()
{
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<Against>("against");
    QTest::addColumn<int>("expected");
    for (KeyType type : { KeyType::Rsa, KeyType::Sm2 }) {
        const TestTimestampAuthority &tsa = authority(type);
        // One request serves the whole key type, so the "same request" row can pass exactly the
        // bytes that were answered.
        const QByteArray request = TestTimestampAuthority::request(stamped);
        const QByteArray response = tsa.reply(request);
        const QByteArray rootPem = tsa.root().certificate().pem();
        const auto row = [&](const char *name, const QByteArray &token, Against against, int expected) {
            // Rows that set no root get the authority's own.
            if (against.trusted.isNull())
                against.trusted = rootPem;
            QTest::addRow("%s: %s", type == KeyType::Sm2 ? "SM2 GM token" : "RSA openssl ts", name)
                << token << against << expected;
        };
        const auto data = [](const QByteArray &bytes, int length = -2) {
            Against against;
            against.data = bytes;
            against.dataLen = length;
            return against;
        };
        Against digest;
        digest.digest = sha256(stamped);
        Against wrongDigest;
        wrongDigest.digest = sha256(stamped + " ");
        Against dataWins = data(stamped);
        dataWins.digest = sha256("other");
        Against sameRequest;
        sameRequest.request = request;
        Against otherRequest;
        // Same data, new request: a match on the data alone must not be enough, so the row expects
        // 7.
        otherRequest.request = TestTimestampAuthority::request(stamped);
        Against ownChain = data(stamped);
        // Built from a literal, so it is not null and the row lambda leaves it alone; noTrust then
        // makes timestampVerify pass a null root.
        ownChain.trusted = QByteArray("");
        ownChain.trustedLen = noTrust;
        Against otherRoot = data(stamped);
        otherRoot.trusted = authority(type == KeyType::Sm2 ? KeyType::Rsa : KeyType::Sm2).root().certificate().pem();
        Against rootFile = data(stamped);
        // The key type in the name keeps the RSA and SM2 files apart, since rows for both are
        // built before the first one runs.
        rootFile.trusted = writeFixture(m_dir, QStringLiteral("root%1.pem").arg(int(type)), rootPem).toUtf8();
        rootFile.trustedLen = 0;

        row("right data, trusted root", response, data(stamped), 0);
        row("right data, own chain", response, ownChain, 0);
        row("wrong data", response, data(stamped + " "), 7);
        row("right digest", response, digest, 0);
        row("wrong digest", response, wrongDigest, 7);
        row("right data wins over a wrong digest", response, dataWins, 0);
        row("the same request", response, sameRequest, 0);
        row("a request with another nonce", response, otherRequest, 7);
        row("bare token", TestTimestampAuthority::token(response), data(stamped), 0);
        row("another root", response, otherRoot, 7);
        row("data file", response, data(writeFixture(m_dir, "stamped.txt", stamped).toUtf8(), 0), 0);
        // A path that cannot be read counts as failed verification, 7, not as a missing argument,
        // 2.
        row("missing data file", response, data(m_dir.filePath("missing.txt").toUtf8(), 0), 7);
        row("trusted root file", response, rootFile, 0);
    }
}

void TestPkiTimestamp::verify()
{
    QFETCH(QByteArray, token);
    QFETCH(Against, against);
    QFETCH(int, expected);
    // Reports a failed reply here, before it could look like a verification result.
    QVERIFY(!token.isEmpty());
    QCOMPARE(timestampVerify(token, against), expected);
}

void TestPkiTimestamp::withoutEmbeddedSigner()
{
    for (KeyType type : { KeyType::Rsa, KeyType::Sm2 }) {
        const QByteArray response = authority(type).reply(TestTimestampAuthority::request(stamped, QByteArray(), false));
        QVERIFY(!response.isEmpty());
        // No root is given either, so the caller supplies no certificate at all.
        Against against;
        against.data = stamped;
        QCOMPARE(timestampVerify(response, against), 7);
    }
}

void TestPkiTimestamp::rejection()
{
    // The second argument makes the authority refuse: the reply has bytes, but no token can be
    // taken from it.
    const QByteArray response = m_rsa->reply(TestTimestampAuthority::request(stamped, "1.2.3.9"));
    QVERIFY(!response.isEmpty());
    QVERIFY(TestTimestampAuthority::token(response).isEmpty());
    Against against;
    against.data = stamped;
    QCOMPARE(timestampVerify(response, against), 7);
    // The preset text shows that a failing GetTimestampInfo does not write the digest name.
    char digestName[16] = "untouched";
    int chainLen = 0;
    QCOMPARE(GetTimestampInfo(bytes(response), response.size(), digestName, nullptr, nullptr, &chainLen), 2);
    QCOMPARE(QByteArray(digestName), QByteArray("untouched"));
}

void TestPkiTimestamp::arguments()
{
    const QByteArray response = m_sm2->reply(TestTimestampAuthority::request(stamped));
    // Neither data, request nor digest is given, so there is nothing to check the token against.
    QCOMPARE(timestampVerify(response, Against()), 2);
    Against against;
    against.data = stamped;
    QCOMPARE(timestampVerify(QByteArray(), against), 2);
    // Bytes that are present but cannot be parsed give 7, unlike the empty token above.
    QCOMPARE(timestampVerify("not a timestamp", against), 7);
}

void TestPkiTimestamp::timestampInfo_data()
{
    QTest::addColumn<KeyType>("type");
    QTest::addColumn<QByteArray>("digest");
    // Both authorities get the same kind of request, so the expected digest name depends on the
    // authority's key type.
    QTest::newRow("RSA openssl ts") << KeyType::Rsa << QByteArray("sha256");
    QTest::newRow("SM2 GM token") << KeyType::Sm2 << QByteArray("sm3");
}

void TestPkiTimestamp::timestampInfo()
{
    QFETCH(KeyType, type);
    QFETCH(QByteArray, digest);
    const TestTimestampAuthority &tsa = authority(type);
    const QByteArray response = tsa.reply(TestTimestampAuthority::request(stamped));
    // Taken after the reply, so the signing time may lie slightly before it; the check below
    // therefore uses the absolute difference.
    const qint64 before = QDateTime::currentSecsSinceEpoch();

    for (const QByteArray &der : { response, TestTimestampAuthority::token(response) }) {
        char digestName[16] = {};
        int64_t signingTime = 0;
        int chainLen = 0;
        // The first call passes no chain buffer and only learns the length; the second fills a
        // buffer of that size.
        QCOMPARE(GetTimestampInfo(bytes(der), der.size(), digestName, &signingTime, nullptr, &chainLen), 0);
        QByteArray chain(chainLen, '\0');
        QCOMPARE(GetTimestampInfo(bytes(der), der.size(), digestName, &signingTime,
                                  reinterpret_cast<unsigned char *>(chain.data()), &chainLen),
                 0);
        QCOMPARE(QByteArray(digestName), digest);
        QVERIFY(qAbs(signingTime - before) < 120);
        // The signer's certificate must come first; others may follow it.
        QVERIFY(chain.startsWith(tsa.signer().certificate().pem()));
    }
}

QTEST_GUILESS_MAIN(TestPkiTimestamp)
#include "tst_pkitimestamp.moc"

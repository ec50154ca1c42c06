/*
 * Tests of the plain Digest, Sign and Verify calls, which pick a hash by a small selector number
 * and report numeric results. Two self-signed identities, SM2 and RSA, are made once in
 * initTestCase and shared, as is a PKCS#12 copy of the SM2 one. The tests follow keys and
 * certificates through their input forms, check the buffer size rules and the order in which bad
 * arguments are noticed, and compare results with Qt and the openssl tool. The last ones cover
 * keys kept between verifications and a damaged public key.
 */
#include "CryptoFixtures.h"
#include "NorbexPKI.h"

#include <openssl/core_names.h>

#include <QtTest>

namespace {

const QByteArray pin("123456");
const QByteArray abc("abc");
// Selector numbers of the library; digest_data goes through all of 0 to 6.
const unsigned int sm3 = 0;
const unsigned int sha256 = 3;

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// Signs into a buffer of 512 bytes, more than the 256 of the RSA key and the 72 of SM2 used here,
// so 3 for a short buffer does not arise. The bytes returned mean something only when *result is
// 0. keyLen is separate because 0 and -1 have meanings of their own.
QByteArray signature(const QByteArray &data, const QByteArray &key, int keyLen, const char *pass, unsigned int selector,
                     int *result)
{
    QByteArray sig(512, '\0');
    unsigned int sigLen = unsigned(sig.size());
    *result = Sign(bytes(data), data.size(), key.constData(), keyLen, pass, selector,
                   reinterpret_cast<unsigned char *>(sig.data()), &sigLen);
    sig.resize(int(sigLen));
    return sig;
}

int verify(const QByteArray &data, const QByteArray &cert, unsigned int selector, const QByteArray &sig)
{
    return Verify(bytes(data), data.size(), cert.constData(), cert.size(), selector, bytes(sig), sig.size());
}

} // namespace

// The slots share the identities but do not change them, and each writes its files into m_dir
// under its own names.
class TestPkiSign : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void digest_data();
    void digest();
    void digestArguments_data();
    void digestArguments();
    void digestBuffer();
    void sm2KeyInputs_data();
    void sm2KeyInputs();
    void sm2SizeQuery();
    void sm2MatchesOpensslTool();
    void sm2OtherDigests();
    void rsaRoundTrip();
    void signArguments();
    void verifyArguments();
    void keptKeysStayApart();
    void offCurveKey();

private:
    QTemporaryDir m_dir;
    TestIdentity m_sm2;
    TestIdentity m_rsa;
    // The SM2 key and certificate under pin, built once since most tests sign with it.
    QByteArray m_sm2Pfx;
};

void TestPkiSign::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const TestKey sm2Key = TestKey::generate(KeyType::Sm2);
    m_sm2 = TestIdentity::selfSigned(sm2Key, CertificateProfile::endEntity("SM2 Signer"));
    m_rsa = TestIdentity::selfSigned(TestKey::generate(KeyType::Rsa), CertificateProfile::endEntity("RSA Signer"));
    QVERIFY(!m_sm2.isNull() && !m_rsa.isNull());
    m_sm2Pfx = m_sm2.pkcs12(pin);
    QVERIFY(!m_sm2Pfx.isEmpty());
}

void TestPkiSign::digest_data()
{
    QTest::addColumn<unsigned int>("selector");
    QTest::addColumn<QByteArray>("expected");
    // SM3 is checked against the fixed hash of "abc", and the other hashes against Qt, so no
    // expected value comes from the library under test.
    QTest::newRow("SM3 test vector") << 0u
                                     << QByteArray::fromHex("66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0");
    // The order is that of the selectors, which is not by size: SHA-256 comes before SHA-224.
    // Index 2 becomes selector 3, SHA-256, and index 3 becomes selector 4, SHA-224. Reordering the
    // list or the names breaks the rows.
    const QList<QCryptographicHash::Algorithm> others { QCryptographicHash::Md5, QCryptographicHash::Sha1,
                                                        QCryptographicHash::Sha256, QCryptographicHash::Sha224,
                                                        QCryptographicHash::Sha384, QCryptographicHash::Sha512 };
    const char *names[] = { "MD5", "SHA-1", "SHA-256", "SHA-224", "SHA-384", "SHA-512" };
    for (int i = 0; i < others.size(); ++i)
        QTest::newRow(names[i]) << unsigned(i + 1) << QCryptographicHash::hash(abc, others.at(i));
}

void TestPkiSign::digest()
{
    QFETCH(unsigned int, selector);
    QFETCH(QByteArray, expected);
    // 64 bytes hold the longest result, that of SHA-512. outLen goes in as the capacity and comes
    // back as the length written.
    unsigned char out[64];
    unsigned int outLen = sizeof(out);
    QCOMPARE(Digest(bytes(abc), unsigned(abc.size()), selector, out, &outLen), 0);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), int(outLen)).toHex(), expected.toHex());
}

void TestPkiSign::digestArguments_data()
{
    QTest::addColumn<bool>("withData");
    QTest::addColumn<unsigned int>("dataLen");
    QTest::addColumn<unsigned int>("selector");
    QTest::addColumn<int>("result");
    QTest::newRow("null data") << false << 3u << 0u << 2;
    QTest::newRow("empty data") << true << 0u << 0u << 2;
    QTest::newRow("selector 7") << true << 3u << 7u << 9;
    // As an unsigned number, -1 becomes the largest value, so the range check has to catch the top
    // end as well.
    QTest::newRow("selector -1") << true << 3u << unsigned(-1) << 9;
    // Both arguments are bad here, and 2 instead of 9 shows that the data is checked before the
    // selector.
    QTest::newRow("empty data before selector") << true << 0u << 7u << 2;
}

void TestPkiSign::digestArguments()
{
    QFETCH(bool, withData);
    QFETCH(unsigned int, dataLen);
    QFETCH(unsigned int, selector);
    QFETCH(int, result);
    unsigned char out[64];
    unsigned int outLen = sizeof(out);
    QCOMPARE(Digest(withData ? bytes(abc) : nullptr, dataLen, selector, out, &outLen), result);
    // A refused call leaves the length as it was, so it cannot be taken for a size answer.
    QCOMPARE(outLen, unsigned(sizeof(out)));
    QCOMPARE(Digest(bytes(abc), 3, 0, out, nullptr), 2);
}

// Covers a null buffer, one that is a byte short and one that fits exactly. The first two give 3
// and set the length to 32.
void TestPkiSign::digestBuffer()
{
    unsigned int outLen = 0;
    QCOMPARE(Digest(bytes(abc), 3, sha256, nullptr, &outLen), 3);
    QCOMPARE(outLen, 32u);

    QByteArray out(32, 'x');
    outLen = 31;
    QCOMPARE(Digest(bytes(abc), 3, sha256, reinterpret_cast<unsigned char *>(out.data()), &outLen), 3);
    QCOMPARE(outLen, 32u);
    // The short call must not write part of the hash: all filler bytes are still there.
    QCOMPARE(out, QByteArray(32, 'x'));

    // outLen is 32 by now because the refused call has set it, so the same buffer is accepted.
    QCOMPARE(Digest(bytes(abc), 3, sha256, reinterpret_cast<unsigned char *>(out.data()), &outLen), 0);
    QCOMPARE(out, QCryptographicHash::hash(abc, QCryptographicHash::Sha256));
}

// Every form of key input signs; Verify takes the certificate in memory and as a file path.
void TestPkiSign::sm2KeyInputs_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("keyLen");
    QTest::addColumn<QByteArray>("pass");
    const QString pfxPath = m_dir.filePath("sm2.pfx");
    QVERIFY(writeFixture(pfxPath, m_sm2Pfx));
    const QByteArray pem = m_sm2.key().privateKeyPem(pin);
    // The length tells the forms apart: a positive number counts bytes in memory, 0 makes the key
    // argument a file path, and -1 marks text that ends at its null byte.
    QTest::newRow("PKCS#12 in memory") << m_sm2Pfx << m_sm2Pfx.size() << pin;
    QTest::newRow("PKCS#12 file") << QFile::encodeName(pfxPath) << 0 << pin;
    QTest::newRow("encrypted PEM text") << pem << -1 << pin;
    // The DER key is not encrypted. Its empty password is turned into a null pointer by
    // sm2KeyInputs.
    QTest::newRow("DER key") << m_sm2.key().privateKeyDer() << m_sm2.key().privateKeyDer().size() << QByteArray();
}

void TestPkiSign::sm2KeyInputs()
{
    QFETCH(QByteArray, key);
    QFETCH(int, keyLen);
    QFETCH(QByteArray, pass);
    int result = -1;
    const QByteArray sig = signature(abc, key, keyLen, pass.isEmpty() ? nullptr : pass.constData(), sm3, &result);
    QCOMPARE(result, 0);
    // The certificate is given here as DER in memory, and further down as a PEM file named by its
    // path with length 0, so both encodings are covered.
    QCOMPARE(verify(abc, m_sm2.certificate().der(), sm3, sig), 0);

    const QString certPath = m_dir.filePath("sm2.cer");
    QVERIFY(writeFixture(certPath, m_sm2.certificate().pem()));
    const QByteArray path = QFile::encodeName(certPath);
    QCOMPARE(Verify(bytes(abc), abc.size(), path.constData(), 0, sm3, bytes(sig), sig.size()), 0);
}

// The size asked for is the largest an SM2 signature can have, not that of the one about to be
// made. Each of the two integers takes at most 33 bytes plus a 2-byte header, and the sequence
// around them adds 2: 2 * 35 + 2 = 72. A capacity of 71 is therefore refused even if the actual
// signature would fit.
void TestPkiSign::sm2SizeQuery()
{
    unsigned char sig[72];
    unsigned int sigLen = 71;
    QCOMPARE(Sign(bytes(abc), 3, m_sm2Pfx.constData(), m_sm2Pfx.size(), pin.constData(), sm3, sig, &sigLen), 3);
    QCOMPARE(sigLen, 72u);
    QCOMPARE(Sign(bytes(abc), 3, m_sm2Pfx.constData(), m_sm2Pfx.size(), pin.constData(), sm3, nullptr, &sigLen), 3);
    QCOMPARE(sigLen, 72u);
    QCOMPARE(Sign(bytes(abc), 3, m_sm2Pfx.constData(), m_sm2Pfx.size(), pin.constData(), sm3, sig, &sigLen), 0);
    // The integers can be shorter than their limit, so the final length may lie below 72.
    QVERIFY(sigLen <= 72u && sigLen > 0u);
    // 0x30 is the DER sequence tag, so the signature is encoded and not two raw numbers side by
    // side.
    QCOMPARE(sig[0], 0x30);
}

// The openssl tool checks the signature on its own, with and without the default user ID.
void TestPkiSign::sm2MatchesOpensslTool()
{
    const QByteArray message("The quick brown fox");
    int result = -1;
    const QByteArray sig = signature(message, m_sm2Pfx, m_sm2Pfx.size(), pin.constData(), sm3, &result);
    QCOMPARE(result, 0);
    const QString sigPath = m_dir.filePath("message.sig");
    const QString keyPath = m_dir.filePath("sm2-public.pem");
    QVERIFY(writeFixture(sigPath, sig));
    QVERIFY(writeFixture(keyPath, m_sm2.key().publicKeyPem()));
    // -rawin makes the tool hash the message itself, which for SM2 also takes in the user ID and
    // the public key.
    const QStringList check { "pkeyutl", "-verify", "-pubin", "-inkey", keyPath, "-rawin", "-digest", "sm3", "-sigfile", sigPath };
    QByteArray output;
    QCOMPARE(OpensslTool::run(check + QStringList { "-pkeyopt", "distid:1234567812345678" }, &output, message), 0);
    QVERIFY2(output.contains("Signature Verified Successfully"), output.constData());
    // Without the ID the tool computes another hash and must refuse. This shows that Sign mixes
    // the default ID in, which a round trip through Verify alone could not reveal.
    QVERIFY(OpensslTool::run(check, &output, message) != 0);

    QCOMPARE(verify(message, m_sm2.certificate().der(), sm3, sig), 0);
    QCOMPARE(verify("The quick brown fox!", m_sm2.certificate().der(), sm3, sig), 7);
    QByteArray flipped = sig;
    // The last byte belongs to the second integer, so the encoding stays valid and just the value
    // is wrong.
    flipped[flipped.size() - 1] = char(flipped.at(flipped.size() - 1) ^ 0x01);
    QCOMPARE(verify(message, m_sm2.certificate().der(), sm3, flipped), 7);
}

// SM2 goes with SM3 only. Sign refuses another selector with 6, while Verify treats the
// combination as a signature that does not match, 7.
void TestPkiSign::sm2OtherDigests()
{
    int result = -1;
    signature(abc, m_sm2Pfx, m_sm2Pfx.size(), pin.constData(), sha256, &result);
    QCOMPARE(result, 6);
    const QByteArray sig = signature(abc, m_sm2Pfx, m_sm2Pfx.size(), pin.constData(), sm3, &result);
    QCOMPARE(result, 0);
    QCOMPARE(verify(abc, m_sm2.certificate().der(), sha256, sig), 7);
}

void TestPkiSign::rsaRoundTrip()
{
    const QByteArray key = m_rsa.key().privateKeyPem();
    // One byte less than the 256 of the key's signature, so the call must answer 3 and give the
    // full size.
    unsigned char small[255];
    unsigned int smallLen = sizeof(small);
    QCOMPARE(Sign(bytes(abc), 3, key.constData(), key.size(), nullptr, sha256, small, &smallLen), 3);
    QCOMPARE(smallLen, 256u);

    int result = -1;
    const QByteArray sig = signature(abc, key, key.size(), nullptr, sha256, &result);
    QCOMPARE(result, 0);
    QCOMPARE(sig.size(), 256);
    QCOMPARE(verify(abc, m_rsa.certificate().pem(), sha256, sig), 0);
    QCOMPARE(verify("abd", m_rsa.certificate().pem(), sha256, sig), 7);
    // The reverse of the SM2 rule: an RSA key does not sign with SM3.
    signature(abc, key, key.size(), nullptr, sm3, &result);
    QCOMPARE(result, 6);
}

void TestPkiSign::signArguments()
{
    // 80 bytes are more than the 72 an SM2 signature can need, so none of the failures below can
    // be a 3 for a short buffer.
    unsigned char sig[80];
    unsigned int sigLen = sizeof(sig);
    const char *pfx = m_sm2Pfx.constData();
    const int pfxLen = m_sm2Pfx.size();
    QCOMPARE(Sign(bytes(abc), 0, pfx, pfxLen, pin.constData(), sm3, sig, &sigLen), 2);
    QCOMPARE(Sign(bytes(abc), -3, pfx, pfxLen, pin.constData(), sm3, sig, &sigLen), 2);
    QCOMPARE(Sign(nullptr, 3, pfx, pfxLen, pin.constData(), sm3, sig, &sigLen), 2);
    QCOMPARE(Sign(bytes(abc), 3, nullptr, pfxLen, pin.constData(), sm3, sig, &sigLen), 2);
    QCOMPARE(Sign(bytes(abc), 3, pfx, pfxLen, pin.constData(), sm3, sig, nullptr), 2);
    QCOMPARE(Sign(bytes(abc), 3, pfx, pfxLen, pin.constData(), 7, sig, &sigLen), 9);
    // A wrong password, text that is no key and a missing key file all give the same 5.
    QCOMPARE(Sign(bytes(abc), 3, pfx, pfxLen, "654321", sm3, sig, &sigLen), 5);
    QCOMPARE(Sign(bytes(abc), 3, "garbage", -1, nullptr, sm3, sig, &sigLen), 5);
    QCOMPARE(Sign(bytes(abc), 3, "/nonexistent/key.pem", 0, nullptr, sm3, sig, &sigLen), 5);
    // None of the failed calls that were given sigLen has changed it.
    QCOMPARE(sigLen, unsigned(sizeof(sig)));
}

void TestPkiSign::verifyArguments()
{
    const QByteArray cert = m_sm2.certificate().der();
    int result = -1;
    const QByteArray sig = signature(abc, m_sm2Pfx, m_sm2Pfx.size(), pin.constData(), sm3, &result);
    QCOMPARE(result, 0);
    QCOMPARE(Verify(bytes(abc), 0, cert.constData(), cert.size(), sm3, bytes(sig), sig.size()), 2);
    QCOMPARE(Verify(nullptr, 3, cert.constData(), cert.size(), sm3, bytes(sig), sig.size()), 2);
    QCOMPARE(Verify(bytes(abc), 3, nullptr, cert.size(), sm3, bytes(sig), sig.size()), 2);
    QCOMPARE(Verify(bytes(abc), 3, cert.constData(), cert.size(), sm3, nullptr, sig.size()), 2);
    QCOMPARE(Verify(bytes(abc), 3, cert.constData(), cert.size(), sm3, bytes(sig), 0), 2);
    QCOMPARE(Verify(bytes(abc), 3, cert.constData(), cert.size(), sm3, bytes(sig), -1), 2);
    // Certificate and selector are both bad, and 4 shows that the certificate is read first. The
    // next call has a good certificate, so the selector is reported with 9.
    QCOMPARE(Verify(bytes(abc), 3, "garbage", -1, 99, bytes(sig), sig.size()), 4);
    QCOMPARE(Verify(bytes(abc), 3, cert.constData(), cert.size(), 99, bytes(sig), sig.size()), 9);
    // A DER sequence that announces 2 bytes but holds 1. A signature that cannot be parsed counts
    // as a mismatch, 7, and not as a bad argument, 2.
    QCOMPARE(Verify(bytes(abc), 3, cert.constData(), cert.size(), sm3, bytes("\x30\x02\x01"), 3), 7);
}

// A certificate whose SM2 point lies off the curve has no usable key.
// Verifications keep the keys of the certificates they read: each certificate still verifies
// only its own signatures, however many there are and however often they come back.
void TestPkiSign::keptKeysStayApart()
{
    QList<QByteArray> certs;
    QList<QByteArray> sigs;
    // Twenty SM2 signers, and the RSA one after them makes 21 entries, so kept keys of both types
    // have to live side by side.
    for (int i = 0; i < 20; ++i) {
        const TestIdentity signer = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2),
                                                             CertificateProfile::endEntity("Signer " + QByteArray::number(i)));
        int result = -1;
        sigs << signature(abc, signer.key().privateKeyDer(), signer.key().privateKeyDer().size(), nullptr, sm3, &result);
        QCOMPARE(result, 0);
        certs << signer.certificate().der();
    }
    certs << m_rsa.certificate().der();
    int rsaResult = -1;
    sigs << signature(abc, m_rsa.key().privateKeyDer(), m_rsa.key().privateKeyDer().size(), nullptr, sha256, &rsaResult);
    QCOMPARE(rsaResult, 0);
    // The first round meets each certificate as new, and the second comes back to it after all the
    // others have been used.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < certs.size(); ++i) {
            // The RSA entry is the last one, index 20, and the only one signed with SHA-256.
            const unsigned int selector = i + 1 == certs.size() ? sha256 : sm3;
            QCOMPARE(verify(abc, certs.at(i), selector, sigs.at(i)), 0);
            // Pairs each signature with the next certificate, and index 20 wraps round to 0. A key
            // mixed up with its neighbour's would give 0 here. Entries 19 and 20 also cross the
            // key types, which must give 7 as well.
            QCOMPARE(verify(abc, certs.at((i + 1) % certs.size()), selector, sigs.at(i)), 7);
        }
    }
    // A certificate named by its file is read again: the file may have changed.
    const QString path = m_dir.filePath("changing.cer");
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(writeFixture(path, certs.at(0)));
    QCOMPARE(Verify(bytes(abc), abc.size(), name.constData(), 0, sm3, bytes(sigs.at(0)), sigs.at(0).size()), 0);
    // The path stays the same while the certificate behind it changes. A key remembered by file
    // name would still accept the first signature.
    QVERIFY(writeFixture(path, certs.at(1)));
    QCOMPARE(Verify(bytes(abc), abc.size(), name.constData(), 0, sm3, bytes(sigs.at(0)), sigs.at(0).size()), 7);
}

void TestPkiSign::offCurveKey()
{
    // An uncompressed point: one leading byte, then 32 bytes each for x and y, 65 in all.
    QByteArray point(65, '\0');
    size_t pointLength = 0;
    QVERIFY(EVP_PKEY_get_octet_string_param(m_sm2.key().pkey(), OSSL_PKEY_PARAM_PUB_KEY,
                                            reinterpret_cast<unsigned char *>(point.data()), size_t(point.size()), &pointLength));
    QByteArray cert = m_sm2.certificate().der();
    const int at = cert.indexOf(point);
    // The point is stored in the certificate as plain bytes, so a search finds it. Without this
    // check a miss of -1 would change some other byte.
    QVERIFY(at > 0);
    // Offset 64 is the last byte of y. With x kept and y changed by one, the point no longer
    // satisfies the curve equation, while the DER around it still parses.
    cert[at + 64] = char(cert.at(at + 64) ^ 0x01);
    int result = -1;
    const QByteArray sig = signature(abc, m_sm2Pfx, m_sm2Pfx.size(), pin.constData(), sm3, &result);
    QCOMPARE(result, 0);
    // The signature comes from the intact key, and 5 sets an unusable public key apart from 7, a
    // signature that does not match.
    QCOMPARE(verify(abc, cert, sm3, sig), 5);
}

QTEST_GUILESS_MAIN(TestPkiSign)
#include "tst_pkisign.moc"

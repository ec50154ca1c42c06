/*
 * Tests that sign data into detached PKCS#7 signatures with SM2 and RSA identities and then check,
 * inspect or damage the results. The signer identities are made once in initTestCase and shared by
 * the tests. Data usually flows from sign, which asks for the size and then signs, into verify or
 * pkcs7Info, and the tests compare the numeric results of those calls. Some signatures are built
 * directly with OpenSSL or handed to the openssl tool, so that the library is not judged by its
 * own output alone.
 */
#include "CryptoFixtures.h"
#include "FixtureBio.h"
#include "NorbexPKI.h"
#include "gm_pkcs7.h"
#include "gm_pkcs7_sm2.h"

#include <QtTest>

// QFETCH and addColumn carry values through QVariant, which needs the enum registered as a
// metatype.
Q_DECLARE_METATYPE(KeyType)

namespace {

const QByteArray pin("123456");
// Line feeds stay line feeds: the signature covers the bytes as given.
const QByteArray content("first line\nsecond line\n\x00\x01 binary tail", 34);

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

struct Signed
{
    int result = -1;
    QByteArray der;
};

// Calls Pkcs7Sign twice: a null output buffer must give 3 and the needed length, then the second
// call fills a buffer of that length. The same PKCS#12 bytes serve as certificate input and key
// input. dataLen is separate from data.size() because a length of 0 makes the data argument a file
// path.
Signed sign(const QByteArray &data, int dataLen, const TestIdentity &signer, const QByteArray &chain = QByteArray())
{
    const QByteArray pfx = signer.pkcs12(pin);
    int length = 0;
    Signed out;
    out.result = Pkcs7Sign(data.constData(), dataLen, pfx.constData(), pfx.size(), chain.isEmpty() ? nullptr : chain.constData(),
                           chain.size(), pfx.constData(), pfx.size(), pin.constData(), nullptr, &length);
    // Anything but 3 here is a real failure, so the caller sees that code together with an empty
    // der.
    if (out.result != 3)
        return out;
    out.der = QByteArray(length, '\0');
    out.result = Pkcs7Sign(data.constData(), dataLen, pfx.constData(), pfx.size(), chain.isEmpty() ? nullptr : chain.constData(),
                           chain.size(), pfx.constData(), pfx.size(), pin.constData(),
                           reinterpret_cast<unsigned char *>(out.der.data()), &length);
    // The second call reports the length it wrote, which for SM2 can be less than the size asked
    // for, so spare zero bytes are cut off.
    out.der.resize(length);
    return out;
}

int verify(const QByteArray &data, const QByteArray &signature)
{
    return Pkcs7Verify(data.constData(), data.size(), bytes(signature), signature.size());
}

struct Info
{
    int result = -1;
    QByteArray digestName;
    QByteArray chain;
    int chainLen = 0;
    QByteArray token;
    int tokenLen = -7; // what a call that finds no token leaves
};

// Gives GetPkcs7Info buffers for the chain and the token and turns what it reports into an Info. A
// chainCapacity of 0 makes the call a size query for the chain.
Info pkcs7Info(const QByteArray &signature, int chainCapacity = 65536)
{
    Info out;
    char digestName[16] = {};
    QByteArray chain(chainCapacity, '\0');
    QByteArray token(8192, '\0');
    out.chainLen = chain.size();
    int tokenLen = token.size();
    out.result = GetPkcs7Info(bytes(signature), signature.size(), digestName,
                              reinterpret_cast<unsigned char *>(chain.data()), &out.chainLen,
                              reinterpret_cast<unsigned char *>(token.data()), &tokenLen);
    out.digestName = digestName;
    // The reported length may exceed the buffer: with a capacity of 0 it is the needed size, and
    // qMin then keeps the copy at 0 bytes.
    out.chain = chain.left(qMin(out.chainLen, chain.size()));
    // A length still equal to the buffer size of 8192 means the call wrote none, so the preset -7
    // stays. Both ways of reporting no token thus look the same to the tests.
    if (tokenLen != int(token.size()))
        out.tokenLen = tokenLen;
    // With the -7 of a missing token, qMax gives 0 and the token stays empty.
    out.token = token.left(qMax(0, out.tokenLen));
    return out;
}

Pkcs7Ptr decode(const QByteArray &der)
{
    // d2i_PKCS7 moves the pointer it is given past the bytes it has read, so it gets a local copy.
    const unsigned char *cursor = bytes(der);
    return Pkcs7Ptr(d2i_PKCS7(nullptr, &cursor, der.size()));
}

QByteArray der(PKCS7 *p7)
{
    return fixtureBytes([p7](BIO *bio) { return i2d_PKCS7_bio(bio, p7); });
}

// The signature with a token among its first signer's unsigned attributes, in its own form.
QByteArray withToken(const QByteArray &signature, int nid, const QByteArray &token)
{
    Pkcs7Ptr p7 = decode(signature);
    // Filled by the conversion to standard form and read by the conversion back, so one object
    // must serve both calls.
    GM_PKCS7_TYPES types;
    // The token is already a complete DER sequence, so it is stored as a ready V_ASN1_SEQUENCE
    // value and not wrapped again.
    ASN1_STRING *value = ASN1_STRING_type_new(V_ASN1_SEQUENCE);
    // The order matters. PKCS7_get_signer_info finds signers only under the standard signed-data
    // type, so the conversion comes before it and the way back comes last. PKCS7_add_attribute
    // writes to the unsigned attributes, which the signature does not cover, and takes over value
    // when it succeeds.
    if (!p7 || !value || !gm_pkcs7_to_standard(p7.get(), &types)
        || !ASN1_STRING_set(value, token.constData(), token.size())
        || !PKCS7_add_attribute(sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7.get()), 0), nid, V_ASN1_SEQUENCE,
                                value)
        || !gm_pkcs7_to_gm(p7.get(), &types))
        return QByteArray();
    return der(p7.get());
}

} // namespace

// Qt Test runs initTestCase first and then the slots in the order they are declared, calling a
// slot with each row of its _data partner if it has one.
class TestPkiPkcs7 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void signAndVerify_data();
    void signAndVerify();
    void rsaAcceptedByOpensslTool();
    void sm2Structure();
    void sizeQuery();
    void inputsFromFiles();
    void arguments();
    void info_data();
    void info();
    void infoChainSizeQuery();
    void infoWithoutSingleSigner();
    void infoToken_data();
    void infoToken();
    void infoSigningTime();

private:
    // Any type other than SM2 gets the RSA identity.
    const TestIdentity &signer(KeyType type) const { return type == KeyType::Sm2 ? m_sm2 : m_rsa; }

    QTemporaryDir m_dir;
    // Issues the SM2 signer and also serves as the extra chain certificate in signAndVerify and
    // info.
    TestIdentity m_root;
    TestIdentity m_sm2;
    TestIdentity m_rsa;
};

void TestPkiPkcs7::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_root = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("Root"));
    m_sm2 = m_root.issue(TestKey::generate(KeyType::Sm2), CertificateProfile::endEntity("SM2 Signer"));
    // The RSA signer is self-signed, so m_root is no issuer of it even where the root is added to
    // its chain.
    m_rsa = TestIdentity::selfSigned(TestKey::generate(KeyType::Rsa), CertificateProfile::endEntity("RSA Signer"));
    QVERIFY(!m_sm2.isNull() && !m_rsa.isNull());
}

void TestPkiPkcs7::signAndVerify_data()
{
    QTest::addColumn<KeyType>("type");
    QTest::newRow("SM2") << KeyType::Sm2;
    QTest::newRow("RSA") << KeyType::Rsa;
}

// A good signature gives 0, while changed data and a changed signature both give 7.
void TestPkiPkcs7::signAndVerify()
{
    QFETCH(KeyType, type);
    const Signed signature = sign(content, content.size(), signer(type), m_root.certificate().pem());
    QCOMPARE(signature.result, 0);
    QCOMPARE(verify(content, signature.der), 0);
    // Covers the first byte, a line feed and the last byte. With 34 bytes these are 0, 10 and 33:
    // 'f' becomes 'F', the line feed 0x0A becomes 0x2A, and 't' becomes 'T'. Position 10 would go
    // unnoticed if line ends were normalised before hashing.
    for (int at : { 0, 10, content.size() - 1 }) {
        QByteArray changed = content;
        changed[at] = char(changed.at(at) ^ 0x20);
        QCOMPARE(verify(changed, signature.der), 7);
    }
    QCOMPARE(verify(content + "x", signature.der), 7);
    QByteArray tampered = signature.der;
    // Signer infos close a PKCS#7 structure, and each ends with its signature value unless
    // unsigned attributes follow. Flipping a bit here leaves all lengths intact, so the failure is
    // a mismatch and not a parse error.
    tampered[tampered.size() - 2] = char(tampered.at(tampered.size() - 2) ^ 0x01);
    QCOMPARE(verify(content, tampered), 7);
}

void TestPkiPkcs7::rsaAcceptedByOpensslTool()
{
    const Signed signature = sign(content, content.size(), m_rsa);
    QCOMPARE(signature.result, 0);
    QByteArray output;
    // -content supplies the data that the detached signature lacks, and -binary keeps the tool
    // from translating line ends. -noverify skips the chain check, which a self-signed certificate
    // does not pass unless it is trusted.
    QCOMPARE(OpensslTool::run({ "smime", "-verify", "-binary", "-inform", "DER", "-noverify", "-in",
                                writeFixture(m_dir, "rsa.p7s", signature.der), "-content",
                                writeFixture(m_dir, "content.bin", content), "-out", m_dir.filePath("out.bin") },
                              &output),
             0);
    QVERIFY2(output.contains("Verification successful"), output.constData());
}

void TestPkiPkcs7::sm2Structure()
{
    const Signed signature = sign(content, content.size(), m_sm2);
    QCOMPARE(signature.result, 0);
    QByteArray listing;
    QCOMPARE(OpensslTool::run({ "asn1parse", "-inform", "DER", "-in", writeFixture(m_dir, "sm2.p7s", signature.der) },
                              &listing),
             0);
    // asn1parse lists objects in file order, so searching onward from the outer type also proves
    // the order: outer type, digest algorithm, then the type of the content.
    const int outer = listing.indexOf(":1.2.156.10197.6.1.4.2.2");
    QVERIFY2(outer >= 0, listing.constData());
    QVERIFY(listing.indexOf(":sm3", outer) > outer);
    QVERIFY(listing.indexOf(":1.2.156.10197.6.1.4.2.1", outer) > outer);
    QVERIFY(listing.contains(":SM2-with-SM3"));
    // The GM type must replace the standard one, not stand beside it.
    QVERIFY(!listing.contains("pkcs7-signedData"));
}

// A buffer that is too small gives 3 and the needed length, just as a null buffer does. RSA is
// used because its signatures have a fixed length, so the size asked for must equal the size
// written.
void TestPkiPkcs7::sizeQuery()
{
    const QByteArray pfx = m_rsa.pkcs12(pin);
    QByteArray out(1, '\0');
    int length = out.size();
    QCOMPARE(Pkcs7Sign(content.constData(), content.size(), pfx.constData(), pfx.size(), nullptr, 0, pfx.constData(),
                       pfx.size(), pin.constData(), reinterpret_cast<unsigned char *>(out.data()), &length),
             3);
    QVERIFY(length > 1);
    out = QByteArray(length, '\0');
    QCOMPARE(Pkcs7Sign(content.constData(), content.size(), pfx.constData(), pfx.size(), nullptr, 0, pfx.constData(),
                       pfx.size(), pin.constData(), reinterpret_cast<unsigned char *>(out.data()), &length),
             0);
    QCOMPARE(length, out.size());
    QCOMPARE(verify(content, out), 0);
}

// A length of 0 makes the data argument a path. The signature made from the file must also verify
// against the bytes in memory, which shows that the file was read without changes.
void TestPkiPkcs7::inputsFromFiles()
{
    const QByteArray dataPath = writeFixture(m_dir, "data.bin", content).toUtf8();
    const Signed signature = sign(dataPath, 0, m_sm2);
    QCOMPARE(signature.result, 0);
    QCOMPARE(Pkcs7Verify(dataPath.constData(), 0, bytes(signature.der), signature.der.size()), 0);
    QCOMPARE(verify(content, signature.der), 0);
    const QByteArray missing = m_dir.filePath("missing.bin").toUtf8();
    // An unreadable data file gives 7 when verifying, while Pkcs7Sign answers 2 to the same path
    // in arguments.
    QCOMPARE(Pkcs7Verify(missing.constData(), 0, bytes(signature.der), signature.der.size()), 7);
}

void TestPkiPkcs7::arguments()
{
    const QByteArray pfx = m_sm2.pkcs12(pin);
    const QByteArray missing = m_dir.filePath("missing.bin").toUtf8();
    // The calls below pass a null output buffer, so a check that was skipped would show up as 3,
    // the answer to a size query.
    int length = 0;
    QCOMPARE(Pkcs7Sign(missing.constData(), 0, pfx.constData(), pfx.size(), nullptr, 0, pfx.constData(), pfx.size(),
                       pin.constData(), nullptr, &length),
             2);
    QCOMPARE(Pkcs7Sign(nullptr, 3, pfx.constData(), pfx.size(), nullptr, 0, pfx.constData(), pfx.size(), pin.constData(),
                       nullptr, &length),
             2);
    // Junk in the certificate input gives 4, and junk in the key input gives 5.
    QCOMPARE(Pkcs7Sign("abc", 3, "junk", 4, nullptr, 0, pfx.constData(), pfx.size(), pin.constData(), nullptr, &length), 4);
    QCOMPARE(Pkcs7Sign("abc", 3, pfx.constData(), pfx.size(), nullptr, 0, "junk", 4, pin.constData(), nullptr, &length), 5);
    // The password opens both PKCS#12 inputs, so both would fail. The answer is 4 and not 5
    // because the certificate failure is the one reported.
    QCOMPARE(Pkcs7Sign("abc", 3, pfx.constData(), pfx.size(), nullptr, 0, pfx.constData(), pfx.size(), "wrong", nullptr,
                       &length),
             4);
    // Key of another signer: the library refuses to sign for a certificate it does not match.
    const QByteArray otherKey = m_rsa.key().privateKeyPem();
    QCOMPARE(Pkcs7Sign("abc", 3, pfx.constData(), pfx.size(), nullptr, 0, otherKey.constData(), otherKey.size(),
                       pin.constData(), nullptr, &length),
             6);

    const QByteArray zeros(10, '\0');
    // Bytes that are no PKCS#7 structure count as a bad argument, 2, and not as a failed
    // verification, 7.
    QCOMPARE(Pkcs7Verify("abc", 3, bytes(zeros), zeros.size()), 2);
    QCOMPARE(Pkcs7Verify("abc", 3, bytes(zeros), 0), 2);
    QCOMPARE(Pkcs7Verify(nullptr, 3, bytes(zeros), zeros.size()), 2);
}

void TestPkiPkcs7::info_data()
{
    QTest::addColumn<KeyType>("type");
    QTest::addColumn<bool>("withChain");
    QTest::addColumn<QByteArray>("digestName");
    QTest::newRow("SM2") << KeyType::Sm2 << false << QByteArray("sm3");
    QTest::newRow("SM2 with its root") << KeyType::Sm2 << true << QByteArray("sm3");
    QTest::newRow("RSA") << KeyType::Rsa << false << QByteArray("sha256");
}

void TestPkiPkcs7::info()
{
    QFETCH(KeyType, type);
    QFETCH(bool, withChain);
    QFETCH(QByteArray, digestName);
    const QByteArray root = m_root.certificate().pem();
    const Signed signature = sign(content, content.size(), signer(type), withChain ? root : QByteArray());
    QCOMPARE(signature.result, 0);
    const Info found = pkcs7Info(signature.der);
    QCOMPARE(found.result, 0);
    QCOMPARE(found.digestName, digestName);
    // The chain comes back as PEM blocks joined together, the signer's certificate first and the
    // added ones after it.
    QCOMPARE(found.chain, signer(type).certificate().pem() + (withChain ? root : QByteArray()));
    QCOMPARE(found.tokenLen, -7);
}

// Asking for the chain size succeeds with 0, unlike the 3 of Pkcs7Sign. The length is that of the
// PEM text alone, with no terminating null counted.
void TestPkiPkcs7::infoChainSizeQuery()
{
    const Signed signature = sign(content, content.size(), m_sm2);
    const Info found = pkcs7Info(signature.der, 0);
    QCOMPARE(found.result, 0);
    QCOMPARE(found.chainLen, m_sm2.certificate().pem().size());
}

// GetPkcs7Info gives 2 unless it can name one signer and its certificate. The cases are a missing
// certificate, two signers and input that does not parse.
void TestPkiPkcs7::infoWithoutSingleSigner()
{
    BioPtr in(BIO_new_mem_buf(content.constData(), content.size()));
    // Signs below the level of Pkcs7Sign because PKCS7_NOCERTS is needed to leave the signer's
    // certificate out.
    Pkcs7Ptr noCerts(gm_pkcs7_sign(m_sm2.certificate().x509(), m_sm2.key().pkey(), nullptr, in.get(),
                                   PKCS7_DETACHED | PKCS7_BINARY | PKCS7_NOCERTS));
    QVERIFY(noCerts);
    QCOMPARE(pkcs7Info(der(noCerts.get())).result, 2);

    // A memory BIO is used up as it is read, so each pass over the content gets a new one.
    in.reset(BIO_new_mem_buf(content.constData(), content.size()));
    // PKCS7_PARTIAL puts off hashing and signing, which lets a second signer join before
    // PKCS7_final completes both.
    Pkcs7Ptr two(PKCS7_sign(m_rsa.certificate().x509(), m_rsa.key().pkey(), nullptr, in.get(),
                            PKCS7_DETACHED | PKCS7_BINARY | PKCS7_PARTIAL));
    QVERIFY(two);
    const TestIdentity second = TestIdentity::selfSigned(TestKey::generate(KeyType::EcP256), CertificateProfile::endEntity("Second"));
    QVERIFY(PKCS7_sign_add_signer(two.get(), second.certificate().x509(), second.key().pkey(), nullptr, 0));
    in.reset(BIO_new_mem_buf(content.constData(), content.size()));
    QVERIFY(PKCS7_final(two.get(), in.get(), PKCS7_DETACHED | PKCS7_BINARY));
    // Two signers are fine for verification, so the 2 that follows comes from reading the info and
    // not from a broken signature.
    QCOMPARE(verify(content, der(two.get())), 0);
    QCOMPARE(pkcs7Info(der(two.get())).result, 2);
    QCOMPARE(pkcs7Info("not a PKCS#7").result, 2);
}

void TestPkiPkcs7::infoToken_data()
{
    const char gmTimestampSignature[] = "1.2.156.947213.2.2.2";
    // The identifier gets its number at run time and can be registered only once, so it is created
    // just when the lookup fails. This must come before the row below, which stores that number.
    if (OBJ_txt2nid(gmTimestampSignature) == NID_undef)
        OBJ_create(gmTimestampSignature, "gmtssig", "gmtimestampsignature");
    QTest::addColumn<KeyType>("type");
    QTest::addColumn<int>("attribute");
    QTest::newRow("RSA, RFC 3161 attribute") << KeyType::Rsa << int(NID_id_smime_aa_timeStampToken);
    QTest::newRow("SM2 in GM form, GM attribute") << KeyType::Sm2 << OBJ_txt2nid(gmTimestampSignature);
}

// Has a test authority stamp the signature, puts the token into the signer's unsigned attributes
// and expects GetPkcs7Info to return the same bytes.
void TestPkiPkcs7::infoToken()
{
    QFETCH(KeyType, type);
    QFETCH(int, attribute);
    TestTimestampAuthority tsa(type);
    const Signed signature = sign(content, content.size(), signer(type));
    const QByteArray token = TestTimestampAuthority::token(tsa.reply(TestTimestampAuthority::request(signature.der)));
    QVERIFY(!token.isEmpty());
    const QByteArray stamped = withToken(signature.der, attribute, token);
    QVERIFY(!stamped.isEmpty());
    // The token was added after signing, so the signature must still hold.
    QCOMPARE(verify(content, stamped), 0);
    const Info found = pkcs7Info(stamped);
    QCOMPARE(found.result, 0);
    QCOMPARE(found.token.toHex(), token.toHex());
}

void TestPkiPkcs7::infoSigningTime()
{
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    Pkcs7Ptr p7 = decode(sign(content, content.size(), m_sm2).der);
    QVERIFY(p7);
    char digestName[16] = {};
    int64_t signingTime = 0;
    int tokenLen = 0;
    // Takes the decoded structure instead of DER bytes. The chain is not asked for, and the token
    // buffer is null with a length of 0.
    QCOMPARE(GetPkcs7InfoEx(p7.get(), digestName, &signingTime, nullptr, nullptr, &tokenLen), 0);
    // Signing times hold whole seconds, so the lower bound allows one second of slack. The upper
    // bound reads the clock again after the call.
    QVERIFY(signingTime >= before - 1 && signingTime <= QDateTime::currentSecsSinceEpoch());
    QCOMPARE(QByteArray(digestName), QByteArray("sm3"));
}

QTEST_GUILESS_MAIN(TestPkiPkcs7)
#include "tst_pkipkcs7.moc"

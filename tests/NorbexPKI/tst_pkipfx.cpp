#include "CryptoFixtures.h"
#include "NorbexPKI.h"
#include "common/Ostrel/CertificateOpenssl.h"
#include "common/Ostrel/OpensslPtr.h"

#include <openssl/provider.h>

#include <QtTest>

namespace {

const QByteArray pin("123456");
const int pem = 3;
const int der = 2;

struct PfxContent
{
    int result = 0;
    QByteArray certs;
    QByteArray key;
};

PfxContent openPfx(const QByteArray &pfx, int pfxLen, const char *pass, int format, const char *keyPass = nullptr)
{
    PfxContent content;
    QByteArray certs(16384, '\0');
    QByteArray key(8192, '\0');
    int certLen = certs.size();
    int keyLen = key.size();
    content.result = GetCertKeyFromPfx(pfx.constData(), pfxLen, pass, format, reinterpret_cast<unsigned char *>(certs.data()),
                                       &certLen, reinterpret_cast<unsigned char *>(key.data()), &keyLen, keyPass);
    content.certs = certs.left(certLen);
    content.key = key.left(keyLen);
    return content;
}

bool keyMatches(const QByteArray &key, const char *pass, const TestKey &expected)
{
    EvpPkeyPtr loaded(CERTIFICATE::load_key(key.constData(), key.size(), pass));
    return loaded && EVP_PKEY_eq(loaded.get(), expected.pkey()) == 1;
}

} // namespace

class TestPkiPfx : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void openPkcs12_data();
    void openPkcs12();
    void openErrors();
    void protectedKeyOutput();
    void createPkcs12();
    void createErrors();
    void certConv();
    void keyConv();

private:
    QTemporaryDir m_dir;
    TestIdentity m_root;
    TestIdentity m_leaf;
    QByteArray m_legacyPfx;
};

void TestPkiPfx::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_root = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("Root"));
    m_leaf = m_root.issue(TestKey::generate(KeyType::Sm2), CertificateProfile::endEntity("Signer"));
    QVERIFY(!m_leaf.isNull());
    m_legacyPfx = m_leaf.pkcs12(pin, { m_root.certificate() }, Pkcs12Algorithms::Legacy);

    // Without the start-up of the PKI library the legacy file reads like a wrong PIN: the
    // library must load the legacy provider itself.
    QVERIFY(!OSSL_PROVIDER_available(nullptr, "legacy"));
    const unsigned char *cursor = reinterpret_cast<const unsigned char *>(m_legacyPfx.constData());
    Pkcs12Ptr p12(d2i_PKCS12(nullptr, &cursor, m_legacyPfx.size()));
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    QVERIFY(p12 && !PKCS12_parse(p12.get(), pin.constData(), &key, &cert, nullptr));
}

void TestPkiPfx::openPkcs12_data()
{
    QTest::addColumn<QByteArray>("pfx");
    QTest::addColumn<int>("pfxLen");
    const QByteArray current = m_leaf.pkcs12(pin, { m_root.certificate() });
    const QString cli = m_dir.filePath("cli-legacy.pfx");
    QCOMPARE(OpensslTool::run({ "pkcs12", "-export", "-legacy", "-in", writeFixture(m_dir, "leaf.pem", m_leaf.certificate().pem()),
                                "-inkey", writeFixture(m_dir, "leaf.key", m_leaf.key().privateKeyPem()), "-certfile",
                                writeFixture(m_dir, "root.pem", m_root.certificate().pem()), "-passout", "pass:123456", "-out", cli }),
             0);
    QTest::newRow("current") << current << current.size();
    QTest::newRow("legacy") << m_legacyPfx << m_legacyPfx.size();
    QTest::newRow("openssl -legacy file") << QFile::encodeName(cli) << 0;
}

void TestPkiPfx::openPkcs12()
{
    QFETCH(QByteArray, pfx);
    QFETCH(int, pfxLen);
    const PfxContent content = openPfx(pfx, pfxLen, pin.constData(), pem);
    QCOMPARE(content.result, 0);
    QCOMPARE(content.certs, m_leaf.certificate().pem() + m_root.certificate().pem());
    QVERIFY(content.key.startsWith("-----BEGIN PRIVATE KEY-----"));
    QVERIFY(keyMatches(content.key, nullptr, m_leaf.key()));

    const PfxContent binary = openPfx(pfx, pfxLen, pin.constData(), der);
    QCOMPARE(binary.result, 0);
    QCOMPARE(binary.certs, m_leaf.certificate().der() + m_root.certificate().der());
    QCOMPARE(binary.key, m_leaf.key().traditionalDer());
}

void TestPkiPfx::openErrors()
{
    const QByteArray pfx = m_leaf.pkcs12(pin);
    unsigned char certs[16];
    unsigned char key[16];
    int certLen = sizeof(certs);
    int keyLen = sizeof(key);
    QCOMPARE(GetCertKeyFromPfx(pfx.constData(), pfx.size(), "654321", pem, certs, &certLen, key, &keyLen, nullptr), -2);
    QCOMPARE(GetCertKeyFromPfx("garbage", -1, pin.constData(), pem, certs, &certLen, key, &keyLen, nullptr), -2);
    QCOMPARE(GetCertKeyFromPfx("/nonexistent/a.pfx", 0, pin.constData(), pem, certs, &certLen, key, &keyLen, nullptr), -1);
    QCOMPARE(certLen, int(sizeof(certs)));
    QCOMPARE(keyLen, int(sizeof(key)));
    QCOMPARE(GetCertKeyFromPfx(nullptr, 1, pin.constData(), pem, certs, &certLen, key, &keyLen, nullptr), -3);
    QCOMPARE(GetCertKeyFromPfx(pfx.constData(), pfx.size(), pin.constData(), pem, certs, nullptr, key, &keyLen, nullptr), -3);
    QCOMPARE(GetCertKeyFromPfx(pfx.constData(), pfx.size(), pin.constData(), pem, certs, &certLen, key, nullptr, nullptr), -3);

    // Short buffers: success, full lengths, nothing copied.
    QByteArray untouched(16, 'x');
    certLen = keyLen = untouched.size();
    QCOMPARE(GetCertKeyFromPfx(pfx.constData(), pfx.size(), pin.constData(), pem,
                               reinterpret_cast<unsigned char *>(untouched.data()), &certLen, key, &keyLen, nullptr),
             0);
    QCOMPARE(certLen, m_leaf.certificate().pem().size());
    QVERIFY(keyLen > 16);
    QCOMPARE(untouched, QByteArray(16, 'x'));
}

void TestPkiPfx::protectedKeyOutput()
{
    const QByteArray pfx = m_leaf.pkcs12(pin);
    const PfxContent pemKey = openPfx(pfx, pfx.size(), pin.constData(), pem, "key-pass");
    QVERIFY(pemKey.key.startsWith("-----BEGIN ENCRYPTED PRIVATE KEY-----"));
    QVERIFY(keyMatches(pemKey.key, "key-pass", m_leaf.key()));
    QVERIFY(!keyMatches(pemKey.key, nullptr, m_leaf.key()));

    const PfxContent derKey = openPfx(pfx, pfx.size(), pin.constData(), der, "key-pass");
    QVERIFY(keyMatches(derKey.key, "key-pass", m_leaf.key()));
    QVERIFY(!keyMatches(derKey.key, nullptr, m_leaf.key()));
}

void TestPkiPfx::createPkcs12()
{
    const QByteArray chain = m_leaf.certificate().pem() + m_root.certificate().pem();
    const QByteArray key = m_leaf.key().privateKeyPem("key-pass");
    int pfxLen = 0;
    QCOMPARE(GetPfxFromCertKey(chain.constData(), -1, key.constData(), -1, "key-pass", nullptr, &pfxLen, "new-pin"), 0);
    QVERIFY(pfxLen > 0);
    QByteArray pfx(pfxLen, '\0');
    QCOMPARE(GetPfxFromCertKey(chain.constData(), -1, key.constData(), -1, "key-pass",
                               reinterpret_cast<unsigned char *>(pfx.data()), &pfxLen, "new-pin"),
             0);
    QCOMPARE(pfxLen, pfx.size());

    const PfxContent content = openPfx(pfx, pfx.size(), "new-pin", pem);
    QCOMPARE(content.result, 0);
    QCOMPARE(content.certs, chain);
    QVERIFY(keyMatches(content.key, nullptr, m_leaf.key()));

    const QString path = writeFixture(m_dir, "created.pfx", pfx);
    QByteArray output;
    QCOMPARE(OpensslTool::run({ "pkcs12", "-in", path, "-noenc", "-passin", "pass:new-pin" }, &output), 0);
    QVERIFY2(output.contains("-----BEGIN PRIVATE KEY-----"), output.constData());
    QCOMPARE(OpensslTool::run({ "pkcs12", "-in", path, "-info", "-noout", "-passin", "pass:new-pin" }, &output), 0);
    QVERIFY2(output.contains("MAC: sha256"), output.constData());
    QVERIFY2(output.contains("PBES2, PBKDF2, AES-256-CBC"), output.constData());
    QVERIFY(OpensslTool::run({ "pkcs12", "-in", path, "-noenc", "-passin", "pass:other" }) != 0);
}

void TestPkiPfx::createErrors()
{
    const QByteArray chain = m_leaf.certificate().pem() + m_root.certificate().pem();
    const QByteArray key = m_leaf.key().privateKeyPem();
    const QByteArray rootFirst = m_root.certificate().pem() + m_leaf.certificate().pem();
    int pfxLen = 0;
    QCOMPARE(GetPfxFromCertKey(rootFirst.constData(), -1, key.constData(), -1, nullptr, nullptr, &pfxLen, pin.constData()), -5);
    QCOMPARE(GetPfxFromCertKey("garbage", -1, key.constData(), -1, nullptr, nullptr, &pfxLen, pin.constData()), -1);
    QCOMPARE(GetPfxFromCertKey(chain.constData(), -1, "garbage", -1, nullptr, nullptr, &pfxLen, pin.constData()), -2);
    QCOMPARE(GetPfxFromCertKey(nullptr, -1, key.constData(), -1, nullptr, nullptr, &pfxLen, pin.constData()), -3);
    QCOMPARE(GetPfxFromCertKey(chain.constData(), -1, nullptr, -1, nullptr, nullptr, &pfxLen, pin.constData()), -3);
    QCOMPARE(GetPfxFromCertKey(chain.constData(), -1, key.constData(), -1, nullptr, nullptr, nullptr, pin.constData()), -3);
    QCOMPARE(pfxLen, 0);
}

void TestPkiPfx::certConv()
{
    const QByteArray certPem = m_leaf.certificate().pem();
    QByteArray out(4096, '\0');
    int outLen = out.size();
    QCOMPARE(CertConv(certPem.constData(), -1, der, reinterpret_cast<unsigned char *>(out.data()), &outLen), 0);
    QCOMPARE(out.left(outLen), m_leaf.certificate().der());

    const QByteArray certDer = m_leaf.certificate().der();
    QByteArray small(8, 'x');
    outLen = small.size();
    QCOMPARE(CertConv(certDer.constData(), certDer.size(), pem, reinterpret_cast<unsigned char *>(small.data()), &outLen), 0);
    QCOMPARE(outLen, certPem.size());
    QCOMPARE(small, QByteArray(8, 'x'));

    QCOMPARE(CertConv("garbage", -1, pem, nullptr, &outLen), -1);
    QCOMPARE(CertConv(certDer.constData(), certDer.size(), pem, nullptr, nullptr), -1);
}

void TestPkiPfx::keyConv()
{
    const QByteArray plain = m_leaf.key().privateKeyPem();
    const auto convert = [](const QByteArray &key, int keyLen, const char *pass, int format, int *result) {
        QByteArray out(4096, '\0');
        int outLen = out.size();
        *result = KeyConv(key.constData(), keyLen, pass, format, reinterpret_cast<unsigned char *>(out.data()), &outLen);
        return out.left(outLen);
    };
    int result = -9;
    const QByteArray encryptedDer = convert(plain, -1, "secret", der, &result);
    QCOMPARE(result, 0);
    QVERIFY(!keyMatches(encryptedDer, nullptr, m_leaf.key()));
    QVERIFY(keyMatches(encryptedDer, "secret", m_leaf.key()));

    const QByteArray encryptedPem = convert(encryptedDer, encryptedDer.size(), "secret", pem, &result);
    QCOMPARE(result, 0);
    QVERIFY(encryptedPem.startsWith("-----BEGIN ENCRYPTED PRIVATE KEY-----"));
    QVERIFY(keyMatches(encryptedPem, "secret", m_leaf.key()));

    convert(encryptedDer, encryptedDer.size(), "other", pem, &result);
    QCOMPARE(result, -1);
    QCOMPARE(convert(plain, -1, nullptr, der, &result), m_leaf.key().traditionalDer());
    QCOMPARE(result, 0);
}

QTEST_GUILESS_MAIN(TestPkiPfx)
#include "tst_pkipfx.moc"

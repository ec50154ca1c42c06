#include "CryptoFixtures.h"
#include "FixtureBio.h"
#include "common/Ostrel/CertificateOpenssl.h"
#include "common/Ostrel/CertificatePublicKey.h"
#include "common/Ostrel/OpensslPtr.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>

#include <QtTest>

namespace {

const QByteArray pin("123456");

QByteArray certsDer(const QList<TestCertificate> &certs)
{
    QByteArray all;
    for (const TestCertificate &cert : certs)
        all += cert.der();
    return all;
}

QList<QByteArray> derOf(STACK_OF(X509) *certs)
{
    QList<QByteArray> all;
    for (int i = 0; i < sk_X509_num(certs); ++i)
        all << TestCertificate(X509_dup(sk_X509_value(certs, i))).der();
    return all;
}

} // namespace

class TestCertificateOpenssl : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void streams();
    void loadCert_data();
    void loadCert();
    void loadCertChain_data();
    void loadCertChain();
    void loadKey_data();
    void loadKey();
    void encryptedDerForm();
    void loadPubKey_data();
    void loadPubKey();
    void loadPkcs7();
    void pkcs12();
    void sm2PublicKey_data();
    void sm2PublicKey();

private:
    QByteArray pathOf(const QString &name, const QByteArray &content);

    QTemporaryDir m_dir;
    TestIdentity m_root;
    TestIdentity m_leaf;
    TestKey m_rsa;
};

QByteArray TestCertificateOpenssl::pathOf(const QString &name, const QByteArray &content)
{
    return QFile::encodeName(writeFixture(m_dir, name, content));
}

void TestCertificateOpenssl::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_rsa = TestKey::generate(KeyType::Rsa);
    m_root = TestIdentity::selfSigned(m_rsa, CertificateProfile::authority("Root"));
    m_leaf = m_root.issue(TestKey::generate(KeyType::Sm2), CertificateProfile::endEntity("Leaf"));
    QVERIFY(!m_leaf.isNull());
}

void TestCertificateOpenssl::streams()
{
    const QByteArray text("stream content");
    BioPtr bio(CERTIFICATE::Mem2Bio(text.constData(), -1));
    unsigned char buffer[6] = {};
    int length = sizeof(buffer);
    QCOMPARE(CERTIFICATE::Bio2Mem(bio.get(), buffer, &length), text.size());
    QCOMPARE(length, text.size());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer), 6), text.left(6));

    const QByteArray path = pathOf("stream.txt", text);
    BioPtr file(CERTIFICATE::Mem2Bio(path.constData(), 0));
    QVERIFY(file);
    QCOMPARE(CERTIFICATE::Bio2Mem(file.get(), nullptr, nullptr), -1);
    QVERIFY(!CERTIFICATE::Mem2Bio("/nonexistent/file", 0));
    QVERIFY(!CERTIFICATE::Mem2Bio(nullptr, 4));
}

void TestCertificateOpenssl::loadCert_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("found");
    const QByteArray der = m_leaf.certificate().der();
    const QByteArray pem = m_leaf.certificate().pem();
    const QByteArray pfx = m_leaf.pkcs12(pin, { m_root.certificate() });
    QTest::newRow("DER") << der << der.size() << QByteArray() << true;
    QTest::newRow("PEM") << pem << pem.size() << QByteArray() << true;
    QTest::newRow("PEM text") << pem << -1 << QByteArray() << true;
    QTest::newRow("DER file") << pathOf("leaf.cer", der) << 0 << QByteArray() << true;
    QTest::newRow("PKCS#12 with its PIN") << pfx << pfx.size() << pin << true;
    QTest::newRow("PKCS#12 with a wrong PIN") << pfx << pfx.size() << QByteArray("000000") << false;
    QTest::newRow("truncated DER") << der.left(der.size() / 2) << der.size() / 2 << QByteArray() << false;
    QTest::newRow("garbage") << QByteArray("not a certificate") << 17 << QByteArray() << false;
    QTest::newRow("missing file") << QByteArray("/nonexistent/leaf.cer") << 0 << QByteArray() << false;
}

void TestCertificateOpenssl::loadCert()
{
    QFETCH(QByteArray, data);
    QFETCH(int, length);
    QFETCH(QByteArray, password);
    QFETCH(bool, found);
    X509Ptr cert(CERTIFICATE::load_cert(data.constData(), length, password.constData()));
    QCOMPARE(bool(cert), found);
    if (found)
        QCOMPARE(X509_cmp(cert.get(), m_leaf.certificate().x509()), 0);
}

void TestCertificateOpenssl::loadCertChain_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QList<QByteArray>>("expected");
    const QByteArray leaf = m_leaf.certificate().der();
    const QByteArray root = m_root.certificate().der();
    const QByteArray keyThenCerts = m_rsa.privateKeyPem() + m_leaf.certificate().pem() + m_root.certificate().pem();
    const QByteArray pfx = m_leaf.pkcs12(pin, { m_root.certificate() });
    QTest::newRow("DER sequence") << certsDer({ m_leaf.certificate(), m_root.certificate() }) << leaf.size() + root.size()
                                  << QByteArray() << QList<QByteArray> { leaf, root };
    QTest::newRow("PEM with a key first") << keyThenCerts << -1 << QByteArray() << QList<QByteArray> { leaf, root };
    QTest::newRow("PEM file") << pathOf("chain.pem", keyThenCerts) << 0 << QByteArray() << QList<QByteArray> { leaf, root };
    QTest::newRow("PKCS#12 gives its own certificate only") << pfx << pfx.size() << pin << QList<QByteArray> { leaf };
    QTest::newRow("PKCS#12 without its PIN") << pfx << pfx.size() << QByteArray() << QList<QByteArray>();
    QTest::newRow("garbage") << QByteArray("nothing here") << -1 << QByteArray() << QList<QByteArray>();
}

void TestCertificateOpenssl::loadCertChain()
{
    QFETCH(QByteArray, data);
    QFETCH(int, length);
    QFETCH(QByteArray, password);
    QFETCH(QList<QByteArray>, expected);
    X509StackPtr certs(CERTIFICATE::load_cert_chain(data.constData(), length, password.constData()));
    QCOMPARE(bool(certs), !expected.isEmpty());
    if (certs)
        QCOMPARE(derOf(certs.get()), expected);
}

void TestCertificateOpenssl::loadKey_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("rsa");
    QTest::addColumn<bool>("found");
    const QByteArray pkcs1 = m_rsa.traditionalDer();
    const QByteArray sec1 = m_leaf.key().traditionalDer();
    const QByteArray encrypted = m_rsa.privateKeyPem(pin);
    const QByteArray pfx = m_leaf.pkcs12(pin);
    const QByteArray armoured = "-----BEGIN RSA PRIVATE KEY-----\n" + pkcs1.toBase64() + "\n-----END RSA PRIVATE KEY-----\n";
    QTest::newRow("PKCS#8 DER") << m_rsa.privateKeyDer() << m_rsa.privateKeyDer().size() << QByteArray() << true << true;
    QTest::newRow("PKCS#1 DER") << pkcs1 << pkcs1.size() << QByteArray() << true << true;
    QTest::newRow("PKCS#1 DER with a password") << pkcs1 << pkcs1.size() << pin << true << false;
    QTest::newRow("SEC1 DER") << sec1 << sec1.size() << QByteArray() << false << true;
    QTest::newRow("encrypted PEM") << encrypted << encrypted.size() << pin << true << true;
    QTest::newRow("encrypted PEM, wrong password") << encrypted << encrypted.size() << QByteArray("1") << true << false;
    QTest::newRow("encrypted PEM, no password") << encrypted << encrypted.size() << QByteArray() << true << false;
    QTest::newRow("PKCS#12 file") << pathOf("leaf.pfx", pfx) << 0 << pin << false << true;
    QTest::newRow("bare Base64 RSA") << pkcs1.toBase64() << pkcs1.toBase64().size() << QByteArray() << true << true;
    QTest::newRow("bare Base64 SM2") << sec1.toBase64() << sec1.toBase64().size() << QByteArray() << false << true;
    QTest::newRow("armoured Base64") << armoured << armoured.size() << QByteArray() << true << true;
    QTest::newRow("Base64 of nothing") << QByteArray("QUJD") << 4 << QByteArray() << true << false;
    QTest::newRow("endless file") << QByteArray("/dev/zero") << 0 << pin << true << false;
}

void TestCertificateOpenssl::loadKey()
{
    QFETCH(QByteArray, data);
    QFETCH(int, length);
    QFETCH(QByteArray, password);
    QFETCH(bool, rsa);
    QFETCH(bool, found);
    EvpPkeyPtr key(CERTIFICATE::load_key(data.constData(), length, password.constData()));
    QCOMPARE(bool(key), found);
    if (found)
        QCOMPARE(EVP_PKEY_eq(key.get(), rsa ? m_rsa.pkey() : m_leaf.key().pkey()), 1);
}

// The password-encrypted DER form is checked against the openssl tool's own EVP_BytesToKey decryption.
void TestCertificateOpenssl::encryptedDerForm()
{
    char *buffer = nullptr;
    int length = 0;
    QVERIFY(CERTIFICATE::ConvertKeyToBuff(m_leaf.key().pkey(), "secret", CERTIFICATE::FORMAT_DER, &buffer, &length));
    const QByteArray encrypted(buffer, length);
    CERTIFICATE::FreeBuff(buffer, length);
    QCOMPARE(encrypted.size() % 8, 0);

    const QByteArray path = pathOf("key.enc", encrypted);
    QByteArray plain;
    QCOMPARE(OpensslTool::run({ "enc", "-d", "-des-ede3-cbc", "-md", "sha1", "-nosalt", "-pass", "pass:secret", "-in",
                                QFile::decodeName(path), "-out", m_dir.filePath("key.der") }),
             0);
    QFile der(m_dir.filePath("key.der"));
    QVERIFY(der.open(QIODevice::ReadOnly));
    QCOMPARE(der.readAll(), m_leaf.key().traditionalDer());

    EvpPkeyPtr key(CERTIFICATE::load_key(encrypted.constData(), encrypted.size(), "secret"));
    QVERIFY(key);
    QCOMPARE(EVP_PKEY_eq(key.get(), m_leaf.key().pkey()), 1);
    QVERIFY(!EvpPkeyPtr(CERTIFICATE::load_key(encrypted.constData(), encrypted.size(), "wrong")));
    QVERIFY(!EvpPkeyPtr(CERTIFICATE::load_key(encrypted.constData(), encrypted.size(), nullptr)));
}

void TestCertificateOpenssl::loadPubKey_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("rsa");
    const QByteArray blob = fixtureBytes([this](BIO *bio) { return i2b_PublicKey_bio(bio, m_rsa.pkey()) > 0 ? 1 : 0; });
    QTest::newRow("DER SubjectPublicKeyInfo") << m_leaf.key().publicKeyDer() << m_leaf.key().publicKeyDer().size() << false;
    QTest::newRow("PEM public key") << m_rsa.publicKeyPem() << -1 << true;
    QTest::newRow("PUBLICKEYBLOB") << blob << blob.size() << true;
}

void TestCertificateOpenssl::loadPubKey()
{
    QFETCH(QByteArray, data);
    QFETCH(int, length);
    QFETCH(bool, rsa);
    EvpPkeyPtr key(CERTIFICATE::load_pub_key(data.constData(), length));
    QVERIFY(key);
    QCOMPARE(EVP_PKEY_eq(key.get(), rsa ? m_rsa.pkey() : m_leaf.key().pkey()), 1);
    QVERIFY(!EvpPkeyPtr(CERTIFICATE::load_pub_key("garbage", -1)));
}

void TestCertificateOpenssl::loadPkcs7()
{
    BioPtr content(BIO_new_mem_buf("content", -1));
    Pkcs7Ptr signedData(PKCS7_sign(m_root.certificate().x509(), m_rsa.pkey(), nullptr, content.get(), PKCS7_DETACHED));
    QVERIFY(signedData);
    const QByteArray der = fixtureBytes([&](BIO *bio) { return i2d_PKCS7_bio(bio, signedData.get()); });
    const QByteArray pem = fixtureBytes([&](BIO *bio) { return PEM_write_bio_PKCS7(bio, signedData.get()); });
    QVERIFY(!der.isEmpty() && !pem.isEmpty());

    QVERIFY(Pkcs7Ptr(CERTIFICATE::load_pkcs7(der.constData(), der.size())));
    QVERIFY(Pkcs7Ptr(CERTIFICATE::load_pkcs7(pem.constData(), -1)));
    QVERIFY(!Pkcs7Ptr(CERTIFICATE::load_pkcs7("garbage", -1)));
}

void TestCertificateOpenssl::pkcs12()
{
    const QByteArray pfx = m_leaf.pkcs12(pin, { m_root.certificate() });
    X509 *cert = nullptr;
    STACK_OF(X509) *others = nullptr;
    EVP_PKEY *key = nullptr;
    QCOMPARE(CERTIFICATE::GetCertKeyFromPfx(pfx.constData(), pfx.size(), "000000", &cert, &others, &key), -2);
    QCOMPARE(CERTIFICATE::GetCertKeyFromPfx("garbage", -1, pin.constData(), &cert, &others, &key), -2);
    QCOMPARE(CERTIFICATE::GetCertKeyFromPfx("/nonexistent/a.pfx", 0, pin.constData(), &cert, &others, &key), -1);
    QCOMPARE(CERTIFICATE::GetCertKeyFromPfx(nullptr, 4, pin.constData(), &cert, &others, &key), -1);
    QVERIFY(!cert && !others && !key);

    QCOMPARE(CERTIFICATE::GetCertKeyFromPfx(pfx.constData(), pfx.size(), pin.constData(), &cert, &others, &key), 1);
    X509Ptr ownedCert(cert);
    X509StackPtr ownedOthers(others);
    EvpPkeyPtr ownedKey(key);
    QCOMPARE(X509_cmp(cert, m_leaf.certificate().x509()), 0);
    QCOMPARE(derOf(others), QList<QByteArray> { m_root.certificate().der() });
    QCOMPARE(EVP_PKEY_eq(key, m_leaf.key().pkey()), 1);
}

void TestCertificateOpenssl::sm2PublicKey_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("quick");
    const QByteArray der = m_leaf.certificate().der();
    const TestIdentity p256 = m_root.issue(TestKey::generate(KeyType::EcP256), CertificateProfile::endEntity("P-256"));
    QTest::newRow("DER") << der << der.size() << true;
    QTest::newRow("DER file") << pathOf("quick.cer", der) << 0 << true;
    QTest::newRow("PEM") << m_leaf.certificate().pem() << -1 << false;
    QTest::newRow("RSA key") << m_root.certificate().der() << m_root.certificate().der().size() << false;
    QTest::newRow("P-256 key") << p256.certificate().der() << p256.certificate().der().size() << false;
    QTest::newRow("garbage") << QByteArray("garbage") << -1 << false;
}

// Keys read the quick way equal those of the library's decoder; other inputs are left to it.
void TestCertificateOpenssl::sm2PublicKey()
{
    QFETCH(QByteArray, data);
    QFETCH(int, length);
    QFETCH(bool, quick);
    ERR_clear_error();
    EvpPkeyPtr key(CertificatePublicKey::readSm2(data.constData(), length));
    QCOMPARE(bool(key), quick);
    QCOMPARE(ERR_peek_error(), 0UL);
    if (quick) {
        QVERIFY(EVP_PKEY_is_a(key.get(), "SM2"));
        QCOMPARE(EVP_PKEY_eq(key.get(), m_leaf.key().pkey()), 1);
    }
}

QTEST_GUILESS_MAIN(TestCertificateOpenssl)
#include "tst_certificateopenssl.moc"

#include "CryptoFixtures.h"
#include "NorbexPKI.h"
#include "common/Ostrel/OpensslPtr.h"

#include <openssl/core_names.h>

#include <QtTest>

namespace {

// A big-number parameter of the key, minimal big-endian, as the functions must answer it.
QByteArray paramOf(const TestKey &key, const char *name)
{
    BIGNUM *value = nullptr;
    if (EVP_PKEY_get_bn_param(key.pkey(), name, &value) != 1)
        return QByteArray();
    BignumPtr owned(value);
    QByteArray bytes(BN_num_bytes(value), '\0');
    BN_bn2bin(value, reinterpret_cast<unsigned char *>(bytes.data()));
    return bytes;
}

struct Buffer
{
    QByteArray bytes = QByteArray(512, '\0');
    int length = 512;
    unsigned char *data() { return reinterpret_cast<unsigned char *>(bytes.data()); }
    QByteArray value() const { return bytes.left(length); }
};

} // namespace

class TestPkiKeyParam : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rsaPublic();
    void rsaPrivate();
    void rsaRefusesOtherKeys();
    void eccPoint_data();
    void eccPoint();
    void eccScalar();
    void transToBin();

private:
    TestIdentity m_rsa;
    TestIdentity m_sm2;
};

void TestPkiKeyParam::initTestCase()
{
    m_rsa = TestIdentity::selfSigned(TestKey::generate(KeyType::Rsa), CertificateProfile::endEntity("RSA"));
    m_sm2 = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::endEntity("SM2"));
    QVERIFY(!m_rsa.isNull() && !m_sm2.isNull());
}

void TestPkiKeyParam::rsaPublic()
{
    const QByteArray cert = m_rsa.certificate().der();
    Buffer n, e, p, q, dmp1, dmq1, iqmp;
    QCOMPARE(GetRsaParam(cert.constData(), cert.size(), nullptr, 0, n.data(), &n.length, e.data(), &e.length, p.data(),
                         &p.length, q.data(), &q.length, dmp1.data(), &dmp1.length, dmq1.data(), &dmq1.length, iqmp.data(),
                         &iqmp.length),
             0);
    QCOMPARE(n.length, 256);
    QCOMPARE(n.value(), paramOf(m_rsa.key(), OSSL_PKEY_PARAM_RSA_N));
    QCOMPARE(e.value().toHex(), QByteArray("010001"));
    QCOMPARE(p.length, 512);
    QCOMPARE(iqmp.length, 512);
}

void TestPkiKeyParam::rsaPrivate()
{
    const QByteArray key = m_rsa.key().privateKeyPem();
    Buffer n, e, p, q, dmp1, dmq1, iqmp;
    QCOMPARE(GetRsaParam(key.constData(), -1, nullptr, 0, n.data(), &n.length, e.data(), &e.length, p.data(), &p.length,
                         q.data(), &q.length, dmp1.data(), &dmp1.length, dmq1.data(), &dmq1.length, iqmp.data(), &iqmp.length),
             0);
    QCOMPARE(p.value(), paramOf(m_rsa.key(), OSSL_PKEY_PARAM_RSA_FACTOR1));
    QCOMPARE(q.value(), paramOf(m_rsa.key(), OSSL_PKEY_PARAM_RSA_FACTOR2));
    QCOMPARE(dmp1.value(), paramOf(m_rsa.key(), OSSL_PKEY_PARAM_RSA_EXPONENT1));
    QCOMPARE(dmq1.value(), paramOf(m_rsa.key(), OSSL_PKEY_PARAM_RSA_EXPONENT2));
    QCOMPARE(iqmp.value(), paramOf(m_rsa.key(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1));

    Buffer n2, e2;
    QCOMPARE(GetRsaParam(key.constData(), -1, nullptr, 0, n2.data(), &n2.length, e2.data(), &e2.length, p.data(), nullptr,
                         q.data(), &q.length, dmp1.data(), &dmp1.length, dmq1.data(), &dmq1.length, iqmp.data(), &iqmp.length),
             -1);
    QCOMPARE(n2.value(), n.value());
    QCOMPARE(e2.length, 3);
    QCOMPARE(GetRsaParam(key.constData(), -1, nullptr, 0, n.data(), nullptr, e.data(), &e.length, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
             -1);
}

void TestPkiKeyParam::rsaRefusesOtherKeys()
{
    const QByteArray cert = m_sm2.certificate().der();
    Buffer n, e;
    QCOMPARE(GetRsaParam(cert.constData(), cert.size(), nullptr, 0, n.data(), &n.length, e.data(), &e.length, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
             -2);
    QCOMPARE(GetRsaParam("garbage", -1, nullptr, 0, n.data(), &n.length, e.data(), &e.length, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
             -2);
    QCOMPARE(n.length, 512);
    QCOMPARE(e.length, 512);
}

void TestPkiKeyParam::eccPoint_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("valid");
    QTest::newRow("SM2 certificate") << m_sm2.certificate().der() << m_sm2.certificate().der().size() << true;
    QTest::newRow("SM2 public key") << m_sm2.key().publicKeyPem() << -1 << true;
    QTest::newRow("SM2 private key") << m_sm2.key().privateKeyDer() << m_sm2.key().privateKeyDer().size() << true;
    QTest::newRow("RSA certificate") << m_rsa.certificate().der() << m_rsa.certificate().der().size() << false;
    QTest::newRow("garbage") << QByteArray("garbage") << -1 << false;
}

void TestPkiKeyParam::eccPoint()
{
    QFETCH(QByteArray, input);
    QFETCH(int, length);
    QFETCH(bool, valid);
    Buffer x, y;
    QCOMPARE(GetEccXY(input.constData(), length, x.data(), &x.length, y.data(), &y.length), valid ? 0 : -1);
    if (!valid)
        return;
    QVERIFY(x.length <= 32 && y.length <= 32);
    QCOMPARE(x.value(), paramOf(m_sm2.key(), OSSL_PKEY_PARAM_EC_PUB_X));
    QCOMPARE(y.value(), paramOf(m_sm2.key(), OSSL_PKEY_PARAM_EC_PUB_Y));
    QCOMPARE(GetEccXY(input.constData(), length, x.data(), nullptr, y.data(), &y.length), -1);
}

void TestPkiKeyParam::eccScalar()
{
    const QByteArray pfx = m_sm2.pkcs12("123456");
    Buffer scalar;
    QCOMPARE(GetEccVal(pfx.constData(), pfx.size(), "123456", scalar.data(), &scalar.length), 0);
    QCOMPARE(scalar.value(), paramOf(m_sm2.key(), OSSL_PKEY_PARAM_PRIV_KEY));

    const QByteArray cert = m_sm2.certificate().der();
    const QByteArray rsaKey = m_rsa.key().privateKeyPem();
    Buffer none;
    QCOMPARE(GetEccVal(cert.constData(), cert.size(), nullptr, none.data(), &none.length), -1);
    QCOMPARE(GetEccVal(rsaKey.constData(), -1, nullptr, none.data(), &none.length), -1);
    QCOMPARE(GetEccVal(pfx.constData(), pfx.size(), "123456", none.data(), nullptr), -1);
    QCOMPARE(none.length, 512);
}

void TestPkiKeyParam::transToBin()
{
    BignumPtr zero(BN_new());
    BN_zero(zero.get());
    unsigned char buffer[4] = { 0xAA, 0xAA, 0xAA, 0xAA };
    int length = sizeof(buffer);
    trans_to_bin(zero.get(), buffer, &length);
    QCOMPARE(length, 0);
    QCOMPARE(buffer[0], 0xAA);

    BignumPtr number(BN_new());
    BN_set_word(number.get(), 0x010203);
    length = 2;
    trans_to_bin(number.get(), buffer, &length);
    QCOMPARE(length, 3);
    QCOMPARE(buffer[0], 0xAA);
    trans_to_bin(number.get(), buffer, &length);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer), length).toHex(), QByteArray("010203"));
    trans_to_bin(number.get(), nullptr, &length);
    QCOMPARE(length, 3);
}

QTEST_GUILESS_MAIN(TestPkiKeyParam)
#include "tst_pkikeyparam.moc"

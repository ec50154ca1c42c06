#include "CryptoFixtures.h"
#include "common/Ostrel/CertificateOpenssl.h"
#include "common/Ostrel/OpensslPtr.h"
#include "common/Ostrel/OpensslUtil.h"
#include "gm_objects.h"

#include <openssl/err.h>
#include <openssl/provider.h>

#include <QtTest>

class TestOpensslUtil : public QObject
{
    Q_OBJECT
private slots:
    void startUp();
    void errorsEmpty();
    void errorsOfFailedRead();
    void errorsOfFullQueue();
    void errorData();
    void processMutex();
    void stackDeleters();
};

void TestOpensslUtil::startUp()
{
    QVERIFY(!OpensslUtil::IsInited);
    OpensslUtil::OpenSSLInit();
    OpensslUtil::OpenSSLInit();
    QVERIFY(OpensslUtil::IsInited);
    QVERIFY(OSSL_PROVIDER_available(nullptr, "legacy"));
    QVERIFY(OSSL_PROVIDER_available(nullptr, "default"));
    QVERIFY(NID_gm_pkcs7_signedData > NID_undef);
    QCOMPARE(OBJ_txt2nid("1.2.156.10197.6.1.4.2.2"), NID_gm_pkcs7_signedData);
    QCOMPARE(NID_SM2_SM3, OBJ_txt2nid("1.2.156.10197.1.501"));
}

void TestOpensslUtil::errorsEmpty()
{
    ERR_clear_error();
    QCOMPARE(QString::fromStdString(OpensslUtil::GetOpenSSLErrors()), QString());
}

void TestOpensslUtil::errorsOfFailedRead()
{
    ERR_clear_error();
    const QByteArray garbage(64, '\x30');
    QVERIFY(!X509Ptr(CERTIFICATE::load_cert(garbage.constData(), garbage.size(), nullptr)));
    const QString text = QString::fromStdString(OpensslUtil::GetOpenSSLErrors());
    QVERIFY(text.endsWith(QLatin1Char('\n')));
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    const QRegularExpression form(QStringLiteral("^error:[0-9A-F]{8}:[^:]*:[^:]*:[^,]*, file\\[\\d+\\]:\\S+"));
    for (const QString &line : lines)
        QVERIFY2(form.match(line).hasMatch(), qPrintable(line));
    QCOMPARE(QString::fromStdString(OpensslUtil::GetOpenSSLErrors()), QString());
}

// The thread's queue keeps the latest errors only (fewer than 16), so one call empties a full queue.
void TestOpensslUtil::errorsOfFullQueue()
{
    ERR_clear_error();
    for (int i = 0; i < 20; ++i)
        ERR_raise(ERR_LIB_X509, X509_R_CERT_ALREADY_IN_HASH_TABLE);
    const std::string first = OpensslUtil::GetOpenSSLErrors();
    const long lines = long(std::count(first.begin(), first.end(), '\n'));
    QVERIFY(lines >= 15 && lines <= 16);
    QCOMPARE(OpensslUtil::GetOpenSSLErrors(), std::string());
}

void TestOpensslUtil::errorData()
{
    ERR_clear_error();
    ERR_raise_data(ERR_LIB_X509, X509_R_CERT_ALREADY_IN_HASH_TABLE, "serial %d", 7);
    const QString text = QString::fromStdString(OpensslUtil::GetOpenSSLErrors());
    QVERIFY2(text.endsWith(QStringLiteral(", data:serial 7\n")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("cert already in hash table")));
}

void TestOpensslUtil::processMutex()
{
    OpensslUtil::OpenSSLThreadUninit();
    QVERIFY(!g_OpensslLock);
    QCOMPARE(OpensslUtil::OpenSSLThreadInit(), 0);
    QCOMPARE(OpensslUtil::OpenSSLThreadInit(), 0);
    QVERIFY(g_OpensslLock);
    QCOMPARE(pthread_mutex_lock(g_OpensslLock), 0);
    QCOMPARE(pthread_mutex_unlock(g_OpensslLock), 0);
    OpensslUtil::OpenSSLThreadUninit();
    QVERIFY(!g_OpensslLock);
    OpensslUtil::OpenSSLThreadUninit();
}

void TestOpensslUtil::stackDeleters()
{
    stackOfX509Deleter(nullptr);
    stackOfCRLDeleter(nullptr);
    stackOfPKCS7_SIGNER_INFODeleter(nullptr);
    const TestIdentity root = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("R"));
    STACK_OF(X509) *certs = sk_X509_new_null();
    sk_X509_push(certs, X509_dup(root.certificate().x509()));
    sk_X509_push(certs, X509_dup(root.certificate().x509()));
    stackOfX509Deleter(certs);
    STACK_OF(X509_CRL) *crls = sk_X509_CRL_new_null();
    sk_X509_CRL_push(crls, X509_CRL_dup(root.issueCrl(CrlProfile()).crl()));
    stackOfCRLDeleter(crls);
}

QTEST_GUILESS_MAIN(TestOpensslUtil)
#include "tst_opensslutil.moc"

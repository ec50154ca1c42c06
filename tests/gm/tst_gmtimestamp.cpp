/*
 * Drives two test time-stamp authorities, one with an SM2 key and one with an RSA key, and checks
 * their replies through the gm_ functions and through plain OpenSSL. initTestCase must run first,
 * because it registers the GM objects and creates the authorities the other slots read. One slot
 * takes an SM2 reply apart; the other feeds both authorities' replies to a helper that rebuilds
 * the verification context from the request.
 */
#include "CryptoFixtures.h"
#include "common/Ostrel/OpensslPtr.h"
#include "gm_objects.h"
#include "gm_ts.h"

#include <openssl/ts.h>

#include <QtTest>

namespace {

const QByteArray stamped("Document bytes to be stamped");


TsRespPtr decodeResponse(const QByteArray &der)
{
    // Decoders of the d2i kind move the pointer they are given, so they get a local cursor and the
    // byte array keeps its own.
    const unsigned char *cursor = reinterpret_cast<const unsigned char *>(der.constData());
    return TsRespPtr(gm_d2i_TS_RESP(&cursor, der.size()));
}

// A context that checks what the request asks for, plus the signature against the root.
int verifyToken(const QByteArray &response, const QByteArray &request, const TestCertificate &root,
                bool throughLayer = true)
{
    const unsigned char *cursor = reinterpret_cast<const unsigned char *>(request.constData());
    TsReqPtr req(d2i_TS_REQ(nullptr, &cursor, request.size()));
    TsRespPtr resp = decodeResponse(response);
    // Undecodable input gives -1, so a check that expects a refusal (0) cannot pass on bytes that
    // were never parsed.
    if (!req || !resp)
        return -1;
    TsVerifyCtxPtr ctx(TS_REQ_to_TS_VERIFY_CTX(req.get(), nullptr));
    X509_STORE *store = X509_STORE_new();
    X509_STORE_add_cert(store, TestCertificate::fromDer(root.der()).x509());
    // The context owns the store from here on and frees it, so the store is not released
    // separately.
    TS_VERIFY_CTX_set_store(ctx.get(), store);
    // The flags derived from a request leave out the signature check, so it has to be switched on
    // here.
    TS_VERIFY_CTX_add_flags(ctx.get(), TS_VFY_SIGNATURE);
    PKCS7 *token = TS_RESP_get_token(resp.get());
    return throughLayer ? gm_ts_resp_verify_token(ctx.get(), token, store, nullptr) : TS_RESP_verify_token(ctx.get(), token);
}

} // namespace

Q_DECLARE_METATYPE(KeyType)

class TestGmTimestamp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void gmToken();
    void verifyToken_data();
    void verifyToken();

private:
    std::unique_ptr<TestTimestampAuthority> m_sm2;
    std::unique_ptr<TestTimestampAuthority> m_rsa;
};

void TestGmTimestamp::initTestCase()
{
    QCOMPARE(GM_init_objects(), 1);
    m_sm2 = std::make_unique<TestTimestampAuthority>(KeyType::Sm2);
    m_rsa = std::make_unique<TestTimestampAuthority>(KeyType::Rsa);
    QVERIFY(!m_sm2->isNull() && !m_rsa->isNull());
}

void TestGmTimestamp::gmToken()
{
    const QByteArray response = m_sm2->reply(TestTimestampAuthority::request(stamped));
    QVERIFY(!response.isEmpty());
    const QByteArray token = TestTimestampAuthority::token(response);
    const unsigned char *cursor = reinterpret_cast<const unsigned char *>(token.constData());
    Pkcs7Ptr p7(d2i_PKCS7(nullptr, &cursor, token.size()));
    QVERIFY(p7);
    QCOMPARE(OBJ_obj2nid(p7->type), NID_gm_pkcs7_signedData);

    // d2i_PKCS7 has moved the cursor, so it is set again before the whole response is parsed.
    cursor = reinterpret_cast<const unsigned char *>(response.constData());
    TsRespPtr library(d2i_TS_RESP(nullptr, &cursor, response.size()));
    // OpenSSL's own decoder must refuse the GM token type, which is why decodeResponse goes
    // through gm_d2i_TS_RESP.
    QVERIFY(!library);
    TsRespPtr resp = decodeResponse(response);
    QVERIFY(resp);
    // Status 0 means the request was granted.
    QCOMPARE(ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(TS_RESP_get_status_info(resp.get()))), 0L);
    std::unique_ptr<TS_TST_INFO, OpensslFree<TS_TST_INFO_free>> info(gm_pkcs7_to_ts_tst_info(p7.get()));
    QVERIFY(info);
    QCOMPARE(TS_TST_INFO_get_version(info.get()), 1L);
}

void TestGmTimestamp::verifyToken_data()
{
    QTest::addColumn<KeyType>("type");
    QTest::addColumn<bool>("libraryAlone");
    QTest::newRow("SM2 authority, GM token") << KeyType::Sm2 << false;
    QTest::newRow("RSA authority, openssl ts") << KeyType::Rsa << true;
}

void TestGmTimestamp::verifyToken()
{
    QFETCH(KeyType, type);
    QFETCH(bool, libraryAlone);
    const TestTimestampAuthority &tsa = type == KeyType::Sm2 ? *m_sm2 : *m_rsa;
    const QByteArray request = TestTimestampAuthority::request(stamped);
    const QByteArray response = tsa.reply(request);
    QVERIFY(!response.isEmpty());

    QCOMPARE(::verifyToken(response, request, tsa.root().certificate()), 1);
    // Without the layer the result follows the row: 0 for the SM2 token, 1 for the RSA one.
    QCOMPARE(::verifyToken(response, request, tsa.root().certificate(), false), int(libraryAlone));
    // A second request over the same bytes must not match the first reply, so two requests have to
    // differ in something the context checks.
    QCOMPARE(::verifyToken(response, TestTimestampAuthority::request(stamped), tsa.root().certificate()), 0);
    QCOMPARE(::verifyToken(response, request, m_rsa->signer().certificate()), 0);
}

QTEST_GUILESS_MAIN(TestGmTimestamp)
#include "tst_gmtimestamp.moc"

#include "CryptoFixtures.h"
#include "NorbexPKI.h"
#include "common/Ostrel/CertificateOpenssl.h"
#include "common/Ostrel/CertificateRequest.h"
#include "common/Ostrel/OpensslPtr.h"
#include "gm_sm2.h"
#include "gm_x509.h"

#include <QtTest>

#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <string>

namespace {

stuCSRSUBJECT subject(const char *commonName, const char *organization)
{
    stuCSRSUBJECT s;
    std::memset(&s, 0, sizeof(s));
    std::strncpy(s.CN, commonName, sizeof(s.CN) - 1);
    std::strncpy(s.O, organization, sizeof(s.O) - 1);
    return s;
}

struct Generated
{
    int result = 0;
    QByteArray request;
    uint32_t requestLength = 0;
    QByteArray key;
};

Generated generate(int hash, int keyType, uint32_t requestCapacity = 4096)
{
    const stuCSRSUBJECT s = subject("\xE5\xBC\xA0\xE4\xB8\x89", "Fennick");
    Generated out;
    QByteArray request(int(requestCapacity), '\0');
    QByteArray key(4096, '\0');
    out.requestLength = requestCapacity;
    uint32_t keyLength = uint32_t(key.size());
    out.result = GenerateCSR(&s, hash, keyType, reinterpret_cast<unsigned char *>(request.data()),
                             &out.requestLength, reinterpret_cast<unsigned char *>(key.data()), &keyLength);
    out.request = request.left(int(qMin(out.requestLength, requestCapacity)));
    out.key = key.left(int(keyLength));
    return out;
}

X509ReqPtr readRequest(const QByteArray &pem)
{
    BioPtr bio(BIO_new_mem_buf(pem.constData(), pem.size()));
    return X509ReqPtr(PEM_read_bio_X509_REQ(bio.get(), nullptr, nullptr, nullptr));
}

EvpPkeyPtr readKey(const QByteArray &pem)
{
    BioPtr bio(BIO_new_mem_buf(pem.constData(), pem.size()));
    return EvpPkeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

QByteArray requestWithAltName(const TestKey &key, const QByteArray &altNameDer)
{
    X509ReqPtr req(X509_REQ_new());
    X509_NAME_add_entry_by_txt(X509_REQ_get_subject_name(req.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("Crafted"), -1, -1, 0);
    X509_REQ_set_pubkey(req.get(), key.pkey());
    ASN1_OCTET_STRING *value = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(value, reinterpret_cast<const unsigned char *>(altNameDer.constData()), altNameDer.size());
    STACK_OF(X509_EXTENSION) *extensions = sk_X509_EXTENSION_new_null();
    sk_X509_EXTENSION_push(extensions, X509_EXTENSION_create_by_NID(nullptr, NID_subject_alt_name, 0, value));
    X509_REQ_add_extensions(req.get(), extensions);
    sk_X509_EXTENSION_pop_free(extensions, X509_EXTENSION_free);
    ASN1_OCTET_STRING_free(value);
    if (gm_x509_req_sign(req.get(), key.pkey(), EVP_sm3()) <= 0)
        return QByteArray();
    BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509_REQ(bio.get(), req.get());
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(length));
}

// A general name of a DER SEQUENCE OF: context tag, length and value.
QByteArray derItem(char tag, const QByteArray &value)
{
    QByteArray item(1, tag);
    if (value.size() > 127)
        item.append(char(0x81));
    return item.append(char(value.size())).append(value);
}

int check(const QByteArray &text, stuCSRINFO *info = nullptr)
{
    return CheckCSR(text.constData(), text.size(), info);
}

} // namespace

class TestPkiCsr : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void invalidArguments_data();
    void invalidArguments();
    void sm2Request();
    void rsaRequest();
    void shortRequestBuffer();
    void pastedRequests_data();
    void pastedRequests();
    void subjectText();
    void craftedAltName_data();
    void craftedAltName();
    void dottedNameInEveryRequest();

private:
    Generated m_sm2;
    TestKey m_key;
};

void TestPkiCsr::initTestCase()
{
    m_sm2 = generate(CERTIFICATE::HASH_SM3, 256);
    QCOMPARE(m_sm2.result, 0);
    m_key = TestKey::generate(KeyType::Sm2);
    QVERIFY(!m_key.isNull());
}

void TestPkiCsr::invalidArguments_data()
{
    QTest::addColumn<int>("hash");
    QTest::addColumn<int>("keyType");
    QTest::addColumn<bool>("buffers");
    QTest::newRow("SM3 with P-256") << 5 << 16 << true;
    QTest::newRow("SHA-256 with SM2") << 2 << 256 << true;
    QTest::newRow("hash 0") << 0 << 1 << true;
    QTest::newRow("hash 6") << 6 << 1 << true;
    QTest::newRow("key type 3") << 2 << 3 << true;
    QTest::newRow("no request buffer") << 2 << 1 << false;
}

void TestPkiCsr::invalidArguments()
{
    QFETCH(int, hash);
    QFETCH(int, keyType);
    QFETCH(bool, buffers);
    unsigned char request[16];
    uint32_t length = sizeof(request);
    QCOMPARE(GenerateCSR(nullptr, hash, keyType, buffers ? request : nullptr, &length, nullptr, nullptr), -2);
    QCOMPARE(GenerateCSR(nullptr, hash, keyType, request, nullptr, nullptr, nullptr), -2);
}

void TestPkiCsr::sm2Request()
{
    QVERIFY(m_sm2.request.startsWith("-----BEGIN CERTIFICATE REQUEST-----"));
    QByteArray output;
    QCOMPARE(OpensslTool::run({"req", "-verify", "-noout", "-vfyopt", "distid:" GM_SM2_DEFAULT_ID}, &output,
                              m_sm2.request),
             0);
    QVERIFY2(output.contains("verify OK"), output.constData());
    X509ReqPtr req = readRequest(m_sm2.request);
    QVERIFY(req);
    QCOMPARE(X509_REQ_get_signature_nid(req.get()), NID_SM2_with_SM3);
    const X509_NAME *name = X509_REQ_get_subject_name(req.get());
    QCOMPARE(X509_NAME_entry_count(name), 2);
    QCOMPARE(OBJ_obj2nid(X509_NAME_ENTRY_get_object(X509_NAME_get_entry(name, 0))), NID_commonName);
    QCOMPARE(OBJ_obj2nid(X509_NAME_ENTRY_get_object(X509_NAME_get_entry(name, 1))), NID_organizationName);

    QVERIFY(m_sm2.key.startsWith("-----BEGIN EC PRIVATE KEY-----"));
    EvpPkeyPtr key = readKey(m_sm2.key);
    QVERIFY(gm_pkey_is_sm2(key.get()));
    QCOMPARE(EVP_PKEY_eq(key.get(), X509_REQ_get0_pubkey(req.get())), 1);
}

void TestPkiCsr::rsaRequest()
{
    const Generated rsa = generate(CERTIFICATE::HASH_SHA256, 1);
    QCOMPARE(rsa.result, 0);
    QByteArray output;
    QCOMPARE(OpensslTool::run({"req", "-verify", "-noout"}, &output, rsa.request), 0);
    QVERIFY2(output.contains("verify OK"), output.constData());
    QVERIFY(rsa.key.startsWith("-----BEGIN RSA PRIVATE KEY-----"));
    stuCSRINFO info;
    std::memset(&info, 0, sizeof(info));
    QCOMPARE(check(rsa.request, &info), 0);
    QCOMPARE(QByteArray(info.keyType), QByteArray("RSA"));
    QCOMPARE(info.keyBits, qint64(2048));
    QCOMPARE(QByteArray(info.sigAlg), QByteArray("sha256WithRSAEncryption"));
}

// A short buffer takes the start of the request and learns the full length; no key pointer, no key.
void TestPkiCsr::shortRequestBuffer()
{
    const stuCSRSUBJECT s = subject("Short", "");
    unsigned char request[100];
    uint32_t length = sizeof(request);
    unsigned char key[8] = {0};
    QCOMPARE(GenerateCSR(&s, CERTIFICATE::HASH_SM3, 256, request, &length, key, nullptr), 0);
    QVERIFY(length > sizeof(request));
    QVERIFY(QByteArray(reinterpret_cast<const char *>(request), 100).startsWith("-----BEGIN CERTIFICATE REQUEST-----"));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(key), 8), QByteArray(8, '\0'));
}

void TestPkiCsr::pastedRequests_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("result");
    const QByteArray pem = m_sm2.request;
    QList<QByteArray> lines = pem.trimmed().split('\n');
    const QByteArray header = lines.takeFirst();
    const QByteArray footer = lines.takeLast();
    QByteArray body = lines.join('\n');
    QTest::newRow("LF lines") << pem << 0;
    QTest::newRow("CR LF lines") << QByteArray(pem).replace("\n", "\r\n") << 0;
    QTest::newRow("one line with blanks") << header + "\n" + lines.join(' ') + "\n" + footer << 0;
    QByteArray changed = body;
    const int at = changed.size() - 10;
    changed[at] = changed[at] == 'A' ? 'B' : 'A';
    QTest::newRow("changed signature") << header + "\n" + changed + "\n" + footer << -2;
    QTest::newRow("no BEGIN line") << body + "\n" + footer << -1;
    QTest::newRow("body of 99") << header + "\n" + body.left(99) + footer << -1;
    QTest::newRow("nothing") << QByteArray() << -1;
    QTest::newRow("line breaks only") << QByteArray(102, '\n') << -1;
    QTest::newRow("line breaks between the armour lines") << header + QByteArray(120, '\n') + footer << -1;
}

void TestPkiCsr::pastedRequests()
{
    QFETCH(QByteArray, text);
    QFETCH(int, result);
    QCOMPARE(check(text), result);
}

void TestPkiCsr::subjectText()
{
    char country[] = "C", countryValue[] = "CN", cn[] = "CN", cnValue[] = "Alice", san[] = "subjectAltName",
         sanValue[] = "DNS:a.example,DNS:b.example";
    stuCERTEXT altName = {san, sanValue, nullptr};
    stuCERTEXT commonName = {cn, cnValue, &altName};
    stuCERTEXT first = {country, countryValue, &commonName};
    QByteArray request(4096, '\0');
    int length = request.size();
    std::string error;
    QVERIFY(CERTIFICATE::MakeReq(&first, NID_sm2, nullptr, reinterpret_cast<unsigned char *>(request.data()), &length,
                                 nullptr, nullptr, &error, CERTIFICATE::FORMAT_PEM, CERTIFICATE::KEY_FORM_TRADITIONAL,
                                 CERTIFICATE::HASH_SM3));
    stuCSRINFO info;
    std::memset(&info, 0, sizeof(info));
    QCOMPARE(check(request.left(length), &info), 0);
    QCOMPARE(QByteArray(info.subject), QByteArray("C=CN \r\nCN=Alice \r\nsubjectAltName=a.example,b.example\r\n"));
    QCOMPARE(QByteArray(info.keyType), QByteArray("SM2"));
    QCOMPARE(info.keyBits, qint64(256));
    QCOMPARE(QByteArray(info.sigAlg), QByteArray("SM2-with-SM3"));
}

void TestPkiCsr::craftedAltName_data()
{
    QTest::addColumn<QByteArray>("altName");
    QTest::addColumn<QByteArray>("subject");
    const QByteArray plain("CN=Crafted \r\n");
    const QByteArray longName(200, 'a');
    QTest::newRow("long name") << derItem(0x30, derItem(char(0x82), longName))
                               << plain + "subjectAltName=" + longName + "\r\n";
    QTest::newRow("zero byte inside") << derItem(0x30, derItem(char(0x82), QByteArray("a\0b", 3)))
                                      << plain + "subjectAltName=a\r\n";
    QTest::newRow("address before name")
        << derItem(0x30, derItem(char(0x87), QByteArray("\x7f\0\0\x01", 4)) + derItem(char(0x82), "x.y"))
        << plain + "subjectAltName=x.y\r\n";
    QTest::newRow("length past the end") << QByteArray("\x30\x05\x82\x07" "abc", 7) << plain;
    QByteArray many;
    for (int i = 0; i < 12; ++i)
        many += derItem(char(0x82), QByteArray(100, char('a' + i)));
    QByteArray sequence("\x30\x82", 2);
    sequence.append(char(many.size() >> 8)).append(char(many.size() & 0xff)).append(many);
    QTest::newRow("more than the subject holds") << sequence << QByteArray();
}

// Hostile names are decoded by the library; the text stays inside its field.
void TestPkiCsr::craftedAltName()
{
    QFETCH(QByteArray, altName);
    QFETCH(QByteArray, subject);
    const QByteArray pem = requestWithAltName(m_key, altName);
    QVERIFY(!pem.isEmpty());
    stuCSRINFO info;
    std::memset(&info, 0x5a, sizeof(info));
    QCOMPARE(check(pem, &info), 0);
    const QByteArray text(info.subject, int(strnlen(info.subject, sizeof(info.subject))));
    QVERIFY(text.size() < int(sizeof(info.subject)));
    if (subject.isEmpty())
        QCOMPARE(text.size(), int(sizeof(info.subject)) - 1);
    else
        QCOMPARE(text, subject);
}

// A dotted attribute name registers its object once and names it in every later request.
void TestPkiCsr::dottedNameInEveryRequest()
{
    char oid[] = "1.3.6.1.4.1.55555.1.1", value[] = "v";
    stuCERTEXT entry = {oid, value, nullptr};
    for (int round = 0; round < 2; ++round) {
        X509_REQ *req = nullptr;
        EVP_PKEY *key = m_key.pkey();
        QCOMPARE(CERTIFICATE::mkReq(&entry, &req, &key, 0, nullptr, EVP_sm3()), 1);
        X509ReqPtr owned(req);
        QCOMPARE(X509_NAME_entry_count(X509_REQ_get_subject_name(req)), 1);
    }
}

QTEST_APPLESS_MAIN(TestPkiCsr)
#include "tst_pkicsr.moc"

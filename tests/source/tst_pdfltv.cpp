/*
 * Signs PDFs, appends revocation data to them and verifies them against a test PKI whose OCSP and
 * CRL services answer through a test HTTP server. A test typically signs base.pdf with the
 * services up or down, may edit the result by an incremental save, and then compares the verdict
 * of verifypdf with the expected numbers. The count of requests made to the services tells whether
 * an answer came from the file or from the network. Context, folder, server and PKI are shared by
 * the whole run, so init() renews the PKI and empties the cache folders before each test row.
 */
#include "helpers/cert-revoke-check-ossl.h"
#include "helpers/download.h"
#include "helpers/p7parser-ossl.h"
#include "pdf/pdf-safe.h"
#include "pdf/pdf-sign.h"
#include "pdf/pdf-write.h"

#include "CryptoFixtures.h"
#include "PdfFixture.h"
#include "PdfSigner.h"
#include "RevocationPki.h"
#include "TestHttpServer.h"

#include <openssl/ocsp.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QByteArray kPin = "123456";
const QByteArray kRevocationOid = "1.2.840.113583.1.1.8";

// A file that cannot be opened gives the same empty array as a file without content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Deletes the plain files directly inside the folder and leaves subfolders alone. The tests use it
// to drop cached revocation answers, so that a later check has to ask the services again.
void emptyFolder(const char *path)
{
    QDir dir(QString::fromLocal8Bit(path));
    for (const QString &name : dir.entryList(QDir::Files))
        dir.remove(name);
}

// The thrown message of run, empty when it succeeded.
QByteArray caught(fz_context *ctx, const std::function<void()> &run)
{
    const char *error = nullptr;
    // fz_try rests on setjmp, so a local that changes after it and is read later must be marked,
    // or its value may be lost in the jump.
    fz_var(error);
    // run() is a call of its own, so the plain return that a failing QVERIFY or QCOMPARE makes
    // inside it ends the lambda and still leaves fz_try the regular way. Returning directly out of
    // an fz_try block would upset the error stack of the context.
    fz_try(ctx) run();
    fz_catch(ctx) error = fz_caught_message(ctx);
    // The message lives in the context and the next error overwrites it, hence the copy.
    return error ? QByteArray(error) : QByteArray();
}

// What verifypdf said of the first signature.
struct Verdict
{
    QByteArray error;
    // Counts the whole list of records, unlike the fields below, which come from its first one.
    int count = 0;
    // The -1 values stand for "no signature record", so a file whose signature was not found
    // cannot pass for one with result 0.
    int status = -1;
    int ltv = -1;
    int signerResult = -1;
    int signerOnline = -1;
};

Verdict verify(fz_context *ctx, const QString &path)
{
    Verdict verdict;
    // Zeroed first, so that the list walk and the release below also work when verifypdf throws
    // before it has filled in anything.
    pdf_info_s info{};
    const QByteArray name = QFile::encodeName(path);
    verdict.error = caught(ctx, [&] { verifypdf(ctx, name.constData(), &info); });
    for (const pdf_sig_widget_info_s *rec = info.sigs; rec; rec = rec->next)
        verdict.count++;
    if (const pdf_sig_widget_info_s *rec = info.sigs) {
        verdict.status = rec->status;
        verdict.ltv = rec->ltv;
        verdict.signerResult = rec->signer_result;
        verdict.signerOnline = rec->signer_online;
    }
    // The records belong to info, so their numbers are copied into the verdict before this call.
    free_pdf_info(ctx, &info);
    return verdict;
}

// The DER elements of a SEQUENCE (or of the content of any constructed element).
QList<QByteArray> members(const QByteArray &der, int *tag = nullptr)
{
    // Goes down one level: it reads the outer header, then steps from one inner element to the
    // next by their lengths. The pieces keep their own headers, so a piece can be passed in again.
    // The bytes 30 06 02 01 05 02 01 07 give 02 01 05 and 02 01 07.
    QList<QByteArray> list;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
    const unsigned char *end = p + der.size();
    long len = 0;
    int t = 0, cls = 0;
    // Bit 0x80 reports a broken header or a length that runs past the end. The list is then empty
    // and tag stays as the caller set it.
    if (ASN1_get_object(&p, &len, &t, &cls, end - p) & 0x80)
        return list;
    // A context tag is reported as its full byte, so [1] gives 0xa1. Other classes give the bare
    // number, so a SEQUENCE gives 16 and not 0x30.
    if (tag)
        *tag = cls == V_ASN1_CONTEXT_SPECIFIC ? 0xa0 | t : t;
    // The end moves to where the outer element stops, so bytes trailing it are not taken for
    // members.
    for (end = p + len; p < end;) {
        const unsigned char *start = p;
        // A damaged member ends the walk, and those found before it are still returned.
        if (ASN1_get_object(&p, &len, &t, &cls, end - p) & 0x80)
            break;
        p += len;
        list.append(QByteArray(reinterpret_cast<const char *>(start), int(p - start)));
    }
    return list;
}

// The serial and status of the only single response of a DER OCSP response.
QPair<qint64, int> ocspFacts(const QByteArray &der)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
    OCSP_RESPONSE *resp = d2i_OCSP_RESPONSE(nullptr, &p, der.size());
    OCSP_BASICRESP *basic = resp ? OCSP_response_get1_basic(resp) : nullptr;
    // Stays (-1, -1) when the DER does not parse, holds no basic response or holds a number of
    // single responses other than one.
    QPair<qint64, int> facts(-1, -1);
    if (basic && OCSP_resp_count(basic) == 1) {
        OCSP_SINGLERESP *single = OCSP_resp_get0(basic, 0);
        ASN1_INTEGER *serial = nullptr;
        // The serial still belongs to the response, so it is read before the frees below and not
        // freed itself. The cast is there because the id is handed out as const while this getter
        // takes a plain pointer.
        OCSP_id_get0_info(nullptr, nullptr, nullptr, &serial, const_cast<OCSP_CERTID *>(OCSP_SINGLERESP_get0_id(single)));
        int reason = 0;
        facts = qMakePair(qint64(ASN1_INTEGER_get(serial)), OCSP_single_get0_status(single, &reason, nullptr, nullptr, nullptr));
    }
    // The basic response is a reference of its own and needs its own free. Both calls accept null,
    // which covers the failed parse.
    OCSP_BASICRESP_free(basic);
    OCSP_RESPONSE_free(resp);
    return facts;
}

qint64 serialOf(const TestIdentity &identity)
{
    // ASN1_INTEGER_get returns -1 for a serial too large for a long, so comparing these values
    // needs serials that fit.
    return qint64(ASN1_INTEGER_get(X509_get0_serialNumber(identity.certificate().x509())));
}

// Opens path, lets change edit the document and saves it appended in place.
bool appendRevision(fz_context *ctx, const QString &path, const std::function<void(pdf_document *)> &change)
{
    const QByteArray name = QFile::encodeName(path);
    pdf_document *doc = nullptr;
    fz_var(doc);
    const QByteArray error = caught(ctx, [&] {
        doc = pdf_open_document(ctx, name.constData());
        change(doc);
        pdf_write_options opts = pdf_default_write_options;
        // An incremental save writes the changes after the existing bytes. The byte ranges covered
        // by the signature stay as they were, so the edit does not break it.
        opts.do_incremental = 1;
        fnk_save_beside(ctx, doc, name.constData(), name.constData(), &opts);
    });
    // Placed after the guarded block so that the document is released on failure as well; null is
    // accepted when opening it failed.
    pdf_drop_document(ctx, doc);
    return error.isEmpty();
}

pdf_obj *addStream(fz_context *ctx, pdf_document *doc, const QByteArray &data, bool compressed = false)
{
    fz_buffer *buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char *>(data.constData()),
                                                    size_t(data.size()));
    pdf_obj *ref = pdf_add_stream(ctx, doc, buf, nullptr, compressed);
    // The document holds its own reference to the buffer by now. The returned object reference
    // belongs to the caller, who gives it away with a _drop call or drops it.
    fz_drop_buffer(ctx, buf);
    return ref;
}

// Root/DSS/VRI/key with the streams of ocsps under OCSP.
void putEntry(fz_context *ctx, pdf_document *doc, const QByteArray &key, const QList<QByteArray> &ocsps)
{
    pdf_obj *root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
    // pdf_dict_puts_dict puts a new dictionary under the key, replacing one that is there, and
    // returns it borrowed. That is why nothing on this path is dropped.
    pdf_obj *dss = pdf_dict_puts_dict(ctx, root, "DSS", 2);
    pdf_obj *vri = pdf_dict_puts_dict(ctx, dss, "VRI", 1);
    pdf_obj *entry = pdf_dict_puts_dict(ctx, vri, key.constData(), 2);
    // The array is handed over to the entry and then fetched back as a borrowed object to be
    // filled.
    pdf_dict_puts_drop(ctx, entry, "OCSP", pdf_new_array(ctx, doc, int(ocsps.size())));
    pdf_obj *list = pdf_dict_gets(ctx, entry, "OCSP");
    for (const QByteArray &der : ocsps)
        pdf_array_push_drop(ctx, list, addStream(ctx, doc, der));
}

} // namespace

// QtTest runs the private slots in the order they are declared, takes the rows of a test from the
// slot with the _data suffix and calls init() before each row. Members set up in initTestCase()
// are therefore ready for the tests but not in the constructor.
class TestPdfLtv : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void signingAttribute_data();
    void signingAttribute();
    void attributeProvesOffline();
    void appendLtv_data();
    void appendLtv();
    void appendLtvRefusals_data();
    void appendLtvRefusals();
    void readingTheStore_data();
    void readingTheStore();
    void onlineChecks_data();
    void onlineChecks();
    void onlineWaitingIsBounded();
    void invalidSignatureGetsNoStep();
    void hostileStore_data();
    void hostileStore();
    void boundedStreamRead();
    void attributeLengthForms_data();
    void attributeLengthForms();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // base.pdf signed by the current signer into name; empty on failure.
    QString signedCopy(const QString &name);
    // The same signed while no service answers: the signature carries no revocation data.
    QString unprovenCopy(const QString &name);
    void servicesDown();
    // Sum of both services. A test notes it before verifying and compares it afterwards.
    int requests() const { return m_pki->ocspRequests() + m_pki->crlRequests(); }
    // The VRI key of the only signature of the file.
    QByteArray vriKey(const QString &file) const;
    // Good answers for the signer and the intermediate from the chain's own responders.
    QList<QByteArray> goodAnswers() const;

    fz_context *m_ctx = nullptr;
    QTemporaryDir m_dir;
    // Declared ahead of m_pki, which is constructed with a reference to it: members are destroyed
    // in reverse order, so the PKI goes first.
    TestHttpServer m_server;
    std::unique_ptr<RevocationPki> m_pki;
    std::unique_ptr<PdfSigner> m_pdfsig;
};

void TestPdfLtv::initTestCase()
{
    // An HTTP client that honours these variables would send the requests to a proxy instead of
    // the test server.
    for (const char *name : { "http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
        qunsetenv(name);
    QVERIFY(m_dir.isValid());
    // No lock functions are passed, so this context must stay on one thread.
    m_ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    QVERIFY(m_ctx);
    QVERIFY(m_server.start());
    // The order counts: the PKI is built on the started server, and trustOnly needs the root
    // certificate of that PKI.
    m_pki = std::make_unique<RevocationPki>(m_server);
    QVERIFY(trustOnly(m_pki->root().certificate(), path("trust")));
    QVERIFY(PdfFixture::writePages(path("base.pdf"), 2, QPageSize::A4));
}

void TestPdfLtv::cleanupTestCase()
{
    fz_drop_context(m_ctx);
}

void TestPdfLtv::init()
{
    // Tests revoke the signer, switch services off or set a delay without undoing it, so the next
    // row depends on this call for a working PKI.
    QVERIFY(m_pki->renew());
    // An answer left over from an earlier row could settle a check without a request and spoil the
    // request counts.
    emptyFolder(get_ocsps_path());
    emptyFolder(get_crls_path());
    emptyFolder(get_aias_path());
}

QString TestPdfLtv::signedCopy(const QString &name)
{
    // What the signature carries depends on the services at this moment. With one of them up,
    // revocation data goes in as an attribute; with both down, signing still succeeds but without
    // it. The key file is named after the output, for example offline.pdf.pfx.
    const QString pfx = writeFixture(m_dir, name + QStringLiteral(".pfx"), m_pki->signerPkcs12(kPin));
    const QByteArray in = QFile::encodeName(path("base.pdf")), out = QFile::encodeName(path(name));
    const QByteArray key = QFile::encodeName(pfx);
    pdf_sign_params_s p{};
    const QByteArray error = caught(m_ctx, [&] {
        sign_pfx(m_ctx, in.constData(), key.constData(), kPin.constData(), "", out.constData(), &p);
    });
    return error.isEmpty() ? path(name) : QString();
}

QString TestPdfLtv::unprovenCopy(const QString &name)
{
    // The services are still down when this returns, so a caller that needs them has to switch
    // them on again, as appendLtv() does.
    servicesDown();
    return signedCopy(name);
}

void TestPdfLtv::servicesDown()
{
    m_pki->setOcspUp(false);
    m_pki->setCrlUp(false);
    // Switching off is not enough: signing with the services up leaves answers in these folders,
    // and they would stand in for the closed services.
    emptyFolder(get_ocsps_path());
    emptyFolder(get_crls_path());
}

QByteArray TestPdfLtv::vriKey(const QString &file) const
{
    const QByteArray contents = PdfFixture::contents(file, PdfFixture::signatureSlot(file, "Signature1"));
    // The 20-byte digest becomes 40 hex digits. Upper case matters, since names in a PDF
    // dictionary are compared exactly.
    return QCryptographicHash::hash(contents, QCryptographicHash::Sha1).toHex().toUpper();
}

QList<QByteArray> TestPdfLtv::goodAnswers() const
{
    // Built straight from responder objects, so the answers can be had while the services are
    // down. The signer's answer comes first and the intermediate's second, and readingTheStore()
    // relies on that order.
    TestOcspResponder forSigner(m_pki->intermediate(), m_pki->intermediate());
    TestOcspResponder forIntermediate(m_pki->root(), m_pki->root());
    forSigner.markGood(m_pki->signer().certificate());
    forIntermediate.markGood(m_pki->intermediate().certificate());
    return {RevocationPki::ocspAnswer(forSigner, m_pki->signer().certificate(), m_pki->intermediate().certificate()),
            RevocationPki::ocspAnswer(forIntermediate, m_pki->intermediate().certificate(), m_pki->root().certificate())};
}

void TestPdfLtv::signingAttribute_data()
{
    QTest::addColumn<bool>("ocspUp");
    QTest::addColumn<bool>("crlUp");
    QTest::addColumn<int>("tag");
    // The tag is the context tag expected inside the attribute, [1] for OCSP and [0] for CRLs,
    // while 0 means that no attribute is expected. With both services up, OCSP alone is stored.
    QTest::newRow("responders up: OCSP") << true << true << 0xa1;
    QTest::newRow("responders down: CRLs") << false << true << 0xa0;
    QTest::newRow("nothing reachable: no attribute") << false << false << 0;
}

void TestPdfLtv::signingAttribute()
{
    QFETCH(bool, ocspUp);
    QFETCH(bool, crlUp);
    QFETCH(int, tag);
    m_pki->setOcspUp(ocspUp);
    m_pki->setCrlUp(crlUp);
    const QString file = signedCopy("attribute.pdf");
    QVERIFY(!file.isEmpty());
    const QByteArray stored = PdfFixture::contents(file, PdfFixture::signatureSlot(file, "Signature1"));
    unsigned char *attr = nullptr;
    int len = 0;
    const int absent = get_p7_attr(reinterpret_cast<const unsigned char *>(stored.constData()), stored.size(),
                                   kRevocationOid.constData(), &attr, &len);
    // A nonzero return means that the attribute was not found, and len is then ignored. The bytes
    // are copied because attr is freed on the next line.
    const QByteArray value(reinterpret_cast<const char *>(attr), absent ? 0 : len);
    OPENSSL_free(attr);
    QCOMPARE(value.isEmpty(), tag == 0);
    if (tag == 0)
        return;
    // Peels the value level by level: the outer SEQUENCE, its single tagged member, the SEQUENCE
    // within that, and then two items, for the signer and for the intermediate. A single outer
    // member shows that OCSP answers and CRLs are not mixed.
    const QList<QByteArray> outer = members(value);
    QCOMPARE(outer.size(), 1);
    int memberTag = 0;
    const QList<QByteArray> inner = members(outer.at(0), &memberTag);
    QCOMPARE(memberTag, tag);
    QCOMPARE(inner.size(), 1);
    const QList<QByteArray> items = members(inner.at(0));
    QCOMPARE(items.size(), 2);
    if (tag == 0xa1) {
        QCOMPARE(ocspFacts(items.at(0)), qMakePair(serialOf(m_pki->signer()), int(V_OCSP_CERTSTATUS_GOOD)));
        QCOMPARE(ocspFacts(items.at(1)), qMakePair(serialOf(m_pki->intermediate()), int(V_OCSP_CERTSTATUS_GOOD)));
    } else {
        QCOMPARE(items.at(0), m_pki->crl(RevocationPki::Signer));
        QCOMPARE(items.at(1), m_pki->crl(RevocationPki::Intermediate));
    }
}

void TestPdfLtv::attributeProvesOffline()
{
    const QString file = signedCopy("offline.pdf");
    QVERIFY(!file.isEmpty());
    // Comes after the signing, so that neither a service nor the cache can supply an answer and
    // the proof has to come from the signature itself.
    servicesDown();
    const int before = requests();
    const Verdict verdict = verify(m_ctx, file);
    QCOMPARE(verdict.status, 0);
    QCOMPARE(verdict.ltv, 1);
    QCOMPARE(requests(), before);
}

void TestPdfLtv::appendLtv_data()
{
    QTest::addColumn<bool>("byPdfsig");
    QTest::newRow("signed by sign_pfx") << false;
    QTest::newRow("signed by pdfsig into a locked field") << true;
}

void TestPdfLtv::appendLtv()
{
    QFETCH(bool, byPdfsig);
    PdfSigner pdfsig(m_pki->signerPkcs12(kPin), kPin);
    QVERIFY(!pdfsig.isNull());
    // Runs in both rows. In the pdfsig row another file takes the place of this one, but the call
    // still puts the services down for that signing.
    QString signedFile = unprovenCopy("unproven.pdf");
    if (byPdfsig) {
        SignatureField field;
        field.name = "Signature1";
        field.x0 = 100, field.y0 = 100, field.x1 = 200, field.y1 = 150;
        signedFile = path("by-pdfsig.pdf");
        QVERIFY(PdfFixture::addSignatureFields(path("base.pdf"), path("field.pdf"), {field}));
        QVERIFY(pdfsig.sign(path("field.pdf"), signedFile, "Signature1"));
    }
    QVERIFY(!signedFile.isEmpty());
    m_pki->setOcspUp(true);
    m_pki->setCrlUp(true);
    const QString file = path("appended.pdf");
    const QByteArray src = QFile::encodeName(signedFile), dst = QFile::encodeName(file);
    // The first call writes a new file and the second takes that file as both source and target.
    // Each adds an answer for the signer and one for the intermediate, which makes the 2 + 2 = 4
    // streams counted below.
    QCOMPARE(caught(m_ctx, [&] { append_ltv(m_ctx, src.constData(), dst.constData()); }), QByteArray());
    QCOMPARE(caught(m_ctx, [&] { append_ltv(m_ctx, dst.constData(), dst.constData()); }), QByteArray());
    // The signed file is an unchanged prefix of the result, so the data was appended and no signed
    // byte was rewritten.
    QVERIFY(readAll(file).startsWith(readAll(signedFile)));

    // Both saves share DSS, VRI and the entry; the second only lengthens the arrays.
    const QByteArray key = vriKey(file);
    pdf_document *doc = nullptr;
    fz_var(doc);
    // A check that fails in here leaves the lambda alone: the test is marked as failed, yet it
    // runs on and the document is still dropped below.
    QCOMPARE(caught(m_ctx, [&] {
        doc = pdf_open_document(m_ctx, dst.constData());
        pdf_obj *dss = pdf_dict_getp(m_ctx, pdf_trailer(m_ctx, doc), "Root/DSS");
        pdf_obj *entry = pdf_dict_gets(m_ctx, pdf_dict_gets(m_ctx, dss, "VRI"), key.constData());
        QVERIFY(pdf_is_indirect(m_ctx, pdf_dict_getp(m_ctx, pdf_trailer(m_ctx, doc), "Root/DSS")));
        QVERIFY(pdf_is_dict(m_ctx, entry));
        pdf_obj *all = pdf_dict_gets(m_ctx, dss, "OCSPs"), *own = pdf_dict_gets(m_ctx, entry, "OCSP");
        QCOMPARE(pdf_array_len(m_ctx, all), 4);
        QCOMPARE(pdf_array_len(m_ctx, own), 4);
        // OCSP answered for both certificates, so no CRL was stored.
        QVERIFY(!pdf_dict_gets(m_ctx, dss, "CRLs"));
        for (int i = 0; i < 4; ++i) {
            // Equal object numbers mean that the DSS array and the entry refer to the same stream
            // and not to two copies of it.
            QCOMPARE(pdf_to_num(m_ctx, pdf_array_get(m_ctx, all, i)), pdf_to_num(m_ctx, pdf_array_get(m_ctx, own, i)));
            fz_buffer *buf = pdf_load_stream(m_ctx, pdf_array_get(m_ctx, own, i));
            const QByteArray der(reinterpret_cast<const char *>(buf->data), int(buf->len));
            fz_drop_buffer(m_ctx, buf);
            QCOMPARE(ocspFacts(der).second, int(V_OCSP_CERTSTATUS_GOOD));
        }
    }), QByteArray());
    pdf_drop_document(m_ctx, doc);

    // Empties the caches filled by append_ltv, so that the verdict has to rest on the appended
    // store.
    servicesDown();
    const int before = requests();
    const Verdict verdict = verify(m_ctx, file);
    QCOMPARE(verdict.status, 0);
    QCOMPARE(verdict.ltv, 1);
    QCOMPARE(requests(), before);
    QVERIFY(pdfsig.report(file).contains("Signature is Valid"));
    QByteArray checked;
    // qpdf exits with 0 only when it finds neither errors nor warnings; its output becomes the
    // failure message.
    QVERIFY2(OpensslTool::runTool("qpdf", {"--check", file}, &checked) == 0, checked.constData());
}

void TestPdfLtv::appendLtvRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("message");
    // The messages are compared in full, so rewording one in append_ltv means changing its row
    // here.
    QTest::newRow("no signature") << QStringLiteral("unsigned") << QByteArray("no sig widget for adding ltv");
    QTest::newRow("signer revoked") << QStringLiteral("revoked") << QByteArray("revoked");
    QTest::newRow("nothing fetched") << QStringLiteral("down") << QByteArray("get cert chain revoke info failed, return ossle: 1");
    QTest::newRow("DSS of another type") << QStringLiteral("dss") << QByteArray("DSS is not a dictionary");
}

void TestPdfLtv::appendLtvRefusals()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, message);
    QString src = path("base.pdf");
    if (kind != QLatin1String("unsigned")) {
        src = signedCopy("refused.pdf");
        QVERIFY(!src.isEmpty());
    }
    if (kind == QLatin1String("revoked")) {
        // The signing cached good answers, which stay current: the revocation is news.
        m_pki->revoke(RevocationPki::Signer);
        emptyFolder(get_ocsps_path());
    }
    // The file was signed while the services were up. They close just before the appending, which
    // then has nothing to fetch.
    if (kind == QLatin1String("down"))
        servicesDown();
    if (kind == QLatin1String("dss"))
        QVERIFY(appendRevision(m_ctx, src, [this](pdf_document *doc) {
            pdf_dict_puts_drop(m_ctx, pdf_dict_get(m_ctx, pdf_trailer(m_ctx, doc), PDF_NAME(Root)), "DSS",
                               pdf_new_int(m_ctx, 7));
        }));
    const QString dst = path("refused-out.pdf");
    // The target exists beforehand with known content, so the last check can show that a refusal
    // leaves the old file alone.
    QVERIFY(writeFixture(dst, "as it was"));
    const QByteArray in = QFile::encodeName(src), out = QFile::encodeName(dst);
    QCOMPARE(caught(m_ctx, [&] { append_ltv(m_ctx, in.constData(), out.constData()); }), message);
    QCOMPARE(readAll(dst), QByteArray("as it was"));
}

void TestPdfLtv::readingTheStore_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("ltv");
    QTest::newRow("good for signer and intermediate") << QStringLiteral("good") << 0 << 1;
    QTest::newRow("signer revoked") << QStringLiteral("revoked") << 14 << 0;
    // The expected result equals that of the good row: a revoked answer in eleventh place has no
    // effect.
    QTest::newRow("revoked eleventh stream") << QStringLiteral("eleventh") << 0 << 1;
    QTest::newRow("signer's answer only") << QStringLiteral("signer") << 0 << 0;
}

void TestPdfLtv::readingTheStore()
{
    QFETCH(QString, stored);
    QFETCH(int, status);
    QFETCH(int, ltv);
    const QString file = unprovenCopy("stored.pdf");
    QVERIFY(!file.isEmpty());
    QList<QByteArray> answers = goodAnswers();
    // A separate responder calls the signer revoked as of an hour ago, while the state of m_pki
    // stays good. The revocation is thus found in the file alone.
    TestOcspResponder revoking(m_pki->intermediate(), m_pki->intermediate());
    revoking.markRevoked(m_pki->signer().certificate(), QDateTime::currentDateTimeUtc().addSecs(-3600));
    const QByteArray revoked = RevocationPki::ocspAnswer(revoking, m_pki->signer().certificate(), m_pki->intermediate().certificate());
    // Put first, ahead of the good answer for the same certificate, which must not outweigh it.
    if (stored == QLatin1String("revoked"))
        answers.prepend(revoked);
    if (stored == QLatin1String("eleventh")) {
        // Repeats the signer's good answer until the two answers have become ten, so that the
        // revoked one lands at position eleven.
        while (answers.size() < 10)
            answers.append(answers.at(0));
        answers.append(revoked);
    }
    // Leaves the signer's answer and takes away the intermediate's. The signature stays valid with
    // status 0, but the chain is not fully proven and ltv is 0.
    if (stored == QLatin1String("signer"))
        answers.removeLast();
    const QByteArray key = vriKey(file);
    QVERIFY(appendRevision(m_ctx, file, [&](pdf_document *doc) { putEntry(m_ctx, doc, key, answers); }));
    const int before = requests();
    const Verdict verdict = verify(m_ctx, file);
    QCOMPARE(verdict.status, status);
    QCOMPARE(verdict.ltv, ltv);
    // Without full proof in the file the verification may go online, so the count is held still
    // only for the proven rows.
    if (ltv == 1)
        QCOMPARE(requests(), before);
}

void TestPdfLtv::onlineChecks_data()
{
    QTest::addColumn<QString>("online");
    QTest::addColumn<int>("signerOnline");
    QTest::addColumn<int>("signerResult");
    QTest::newRow("good online") << QStringLiteral("good") << 0 << 0;
    // 23 is OpenSSL's code for a revoked certificate. In the closed row signerOnline is 1 but
    // signerResult stays 0, so an unreachable service is not held against the signer.
    QTest::newRow("revoked online") << QStringLiteral("revoked") << 23 << 23;
    QTest::newRow("responders closed") << QStringLiteral("closed") << 1 << 0;
}

void TestPdfLtv::onlineChecks()
{
    QFETCH(QString, online);
    QFETCH(int, signerOnline);
    QFETCH(int, signerResult);
    const QString file = unprovenCopy("online.pdf");
    QVERIFY(!file.isEmpty());
    if (online != QLatin1String("closed")) {
        m_pki->setOcspUp(true);
        m_pki->setCrlUp(true);
    }
    if (online == QLatin1String("revoked"))
        m_pki->revoke(RevocationPki::Signer);
    const int before = requests();
    const Verdict verdict = verify(m_ctx, file);
    // The same in the three rows: an online answer, even a revocation, shows in the signer fields
    // and changes neither status nor ltv.
    QCOMPARE(verdict.status, 0);
    QCOMPARE(verdict.ltv, 0);
    QCOMPARE(verdict.signerOnline, signerOnline);
    QCOMPARE(verdict.signerResult, signerResult);
    // Holds for closed services too, since a request counts even when it gets no usable answer.
    QVERIFY(requests() > before);
}

// One budget for all online waiting of a verification: a late responder spends it, and the CRL
// that would have answered at once is not even asked.
void TestPdfLtv::onlineWaitingIsBounded()
{
    const QString file = unprovenCopy("late.pdf");
    QVERIFY(!file.isEmpty());
    m_pki->setOcspUp(true);
    m_pki->setCrlUp(true);
    // The delay of 2500 is well beyond the budget of 500 set next, so the budget runs out while
    // the responder is still waiting.
    m_pki->setOcspDelay(2500);
    fnk_online_set_budget(500);
    const int crls = m_pki->crlRequests();
    const Verdict verdict = verify(m_ctx, file);
    // Restored before the checks, because a failing QCOMPARE returns at once and would leave the
    // short budget to the tests that follow.
    fnk_online_set_budget(10000);
    QCOMPARE(verdict.status, 0);
    QCOMPARE(verdict.signerOnline, 1);
    QCOMPARE(m_pki->crlRequests(), crls);
    // Once the verification is over this reads -1 and not the 10000 just set.
    QCOMPARE(fnk_online_left(), -1L);
}

void TestPdfLtv::invalidSignatureGetsNoStep()
{
    const QString file = signedCopy("broken.pdf");
    QVERIFY(!file.isEmpty());
    const SignatureSlot slot = PdfFixture::signatureSlot(file, "Signature1");
    // Changes a byte 20 past the start of the first signed range, so the digest no longer matches.
    // The file was signed with the services up and carries good revocation data, yet that must not
    // earn it an ltv of 1.
    QVERIFY(PdfFixture::flipByte(file, slot.ranges.at(0).first + 20));
    servicesDown();
    const int before = requests();
    const Verdict verdict = verify(m_ctx, file);
    QCOMPARE(verdict.status, 3);
    QCOMPARE(verdict.ltv, 0);
    QCOMPARE(requests(), before);
}

void TestPdfLtv::hostileStore_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("DSS an integer") << QStringLiteral("dss int");
    QTest::newRow("VRI an array") << QStringLiteral("vri array");
    QTest::newRow("entry arrays of integers") << QStringLiteral("integers");
    QTest::newRow("array holding itself") << QStringLiteral("self");
    QTest::newRow("stream inflating past the cap") << QStringLiteral("bomb");
    QTest::newRow("garbage DER and TS") << QStringLiteral("garbage");
}

void TestPdfLtv::hostileStore()
{
    QFETCH(QString, kind);
    const QString file = unprovenCopy("hostile.pdf");
    QVERIFY(!file.isEmpty());
    // Taken before the edit as the yardstick: a malformed store must leave status and signer
    // result as they are without one.
    const Verdict plain = verify(m_ctx, file);
    const QByteArray key = vriKey(file);
    QVERIFY(appendRevision(m_ctx, file, [&](pdf_document *doc) {
        pdf_obj *root = pdf_dict_get(m_ctx, pdf_trailer(m_ctx, doc), PDF_NAME(Root));
        if (kind == QLatin1String("dss int")) {
            pdf_dict_puts_drop(m_ctx, root, "DSS", pdf_new_int(m_ctx, 1));
            return;
        }
        pdf_obj *dss = pdf_dict_puts_dict(m_ctx, root, "DSS", 2);
        if (kind == QLatin1String("vri array")) {
            pdf_dict_puts_drop(m_ctx, dss, "VRI", pdf_new_array(m_ctx, doc, 1));
            return;
        }
        pdf_obj *entry = pdf_dict_puts_dict(m_ctx, pdf_dict_puts_dict(m_ctx, dss, "VRI", 1), key.constData(), 3);
        // An indirect array, which makes it possible to store a reference to the array within
        // itself. The first put gives the reference away and the second adds another, so the same
        // array is read both as OCSP and as CRL data.
        pdf_obj *ocsp = pdf_add_new_array(m_ctx, doc, 2);
        pdf_dict_puts_drop(m_ctx, entry, "OCSP", ocsp);
        pdf_dict_puts(m_ctx, entry, "CRL", ocsp);
        if (kind == QLatin1String("integers")) {
            pdf_array_push_int(m_ctx, ocsp, 5);
            pdf_array_push_int(m_ctx, ocsp, 6);
        } else if (kind == QLatin1String("self")) {
            // A reader that followed nested arrays without a limit would not come to an end here.
            pdf_array_push(m_ctx, ocsp, ocsp);
        } else if (kind == QLatin1String("bomb")) {
            // Flate data that inflates past the cap (qCompress puts the size before the zlib stream).
            const QByteArray bomb = qCompress(QByteArray(FNK_LTV_STREAM_MAX + 4096, '\0')).mid(4);
            pdf_array_push_drop(m_ctx, ocsp, addStream(m_ctx, doc, bomb, true));
        } else {
            // The header announces 65535 bytes and 8 follow. The TS stream below announces 3 bytes
            // and has 2.
            pdf_array_push_drop(m_ctx, ocsp, addStream(m_ctx, doc, "\x30\x82\xff\xff garbage"));
            pdf_dict_puts_drop(m_ctx, entry, "TS", addStream(m_ctx, doc, "\x30\x03\x02\x01"));
        }
    }));
    const Verdict verdict = verify(m_ctx, file);
    QCOMPARE(verdict.error, QByteArray());
    // The signature must still be listed, so a bad store may not make the verification give up
    // early.
    QCOMPARE(verdict.count, 1);
    QCOMPARE(verdict.status, plain.status);
    QCOMPARE(verdict.ltv, 0);
    QCOMPARE(verdict.signerResult, plain.signerResult);
}

void TestPdfLtv::boundedStreamRead()
{
    pdf_document *doc = nullptr;
    fz_var(doc);
    QCOMPARE(caught(m_ctx, [&] {
        doc = pdf_create_document(m_ctx);
        // The limit of 100 is inclusive: 100 bytes are returned, while 101 give a null buffer and
        // not a cut-off one.
        for (int size : {100, 101}) {
            pdf_obj *ref = addStream(m_ctx, doc, QByteArray(size, 'x'));
            fz_buffer *buf = fnk_load_bounded_stream(m_ctx, ref, 100);
            QCOMPARE(buf ? int(buf->len) : -1, size == 100 ? 100 : -1);
            fz_drop_buffer(m_ctx, buf);
            pdf_drop_obj(m_ctx, ref);
        }
        pdf_obj *number = pdf_new_int(m_ctx, 3);
        fz_buffer *none = fnk_load_bounded_stream(m_ctx, number, 100);
        // Dropped before the check, since a failing QVERIFY would return and skip it. An object
        // that is no stream has to give null without throwing, as the empty message confirms.
        pdf_drop_obj(m_ctx, number);
        QVERIFY(!none);
    }), QByteArray());
    pdf_drop_document(m_ctx, doc);
}

void TestPdfLtv::attributeLengthForms_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("expected");
    QTest::newRow("short and minimal lengths") << 0 << 0;
    // Form 3 writes three length bytes even where fewer would do, and this must be accepted.
    // Negative forms damage a value built with the shortest lengths, for which 1 is expected.
    QTest::newRow("three-byte lengths") << 3 << 0;
    QTest::newRow("truncated") << -1 << 1;
    QTest::newRow("not a sequence") << -2 << 1;
}

void TestPdfLtv::attributeLengthForms()
{
    QFETCH(int, form);
    QFETCH(int, expected);
    // SEQUENCE { [1] { SEQUENCE { responses } } } with each length in the form asked for.
    const auto wrap = [form](unsigned char tag, const QByteArray &content) {
        QByteArray out(1, char(tag));
        const int n = content.size();
        if (form == 3)
            out.append('\x83').append(char(n >> 16)).append(char(n >> 8)).append(char(n));
        else if (n < 128)
            out.append(char(n));
        else if (n < 256)
            out.append('\x81').append(char(n));
        else
            out.append('\x82').append(char(n >> 8)).append(char(n));
        return out + content;
    };
    const QList<QByteArray> answers = goodAnswers();
    QByteArray der = wrap(0x30, wrap(0xa1, wrap(0x30, answers.at(0) + answers.at(1))));
    // Cuts the end off without touching the lengths, so the outer one announces ten bytes more
    // than are there.
    if (form == -1)
        der.chop(10);
    // 0x31 is the tag of a SET, while lengths and content stay correct.
    if (form == -2)
        der[0] = '\x31';
    X509 *signer = m_pki->signer().certificate().x509();
    STACK_OF(X509) *chain = sk_X509_new_null();
    // The stack takes a reference of its own, so sk_X509_pop_free below releases that one and the
    // PKI keeps its certificate. The signer pointer is borrowed and not freed.
    X509_add_cert(chain, m_pki->intermediate().certificate().x509(), X509_ADD_FLAG_UP_REF);
    int64_t now = QDateTime::currentSecsSinceEpoch();
    QCOMPARE(verify_attr_ltv(signer, chain, reinterpret_cast<const unsigned char *>(der.constData()), der.size(), &now),
             expected);
    sk_X509_pop_free(chain, X509_free);
}

QTEST_MAIN(TestPdfLtv)
#include "tst_pdfltv.moc"

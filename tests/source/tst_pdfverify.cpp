/*
 * Builds signed PDFs, alters them in chosen ways and compares the records that verifypdf hands
 * back with what the alteration should cause. initTestCase makes the certificates, starts the HTTP
 * server that offers the intermediate certificate, and signs two files; tests that tamper work on
 * copies of the roomy one. Such a test typically fetches the signature slot, signs the bytes
 * outside it, writes the new PKCS#7 into the slot and verifies the file. A record keeps the
 * integrity of the signature (status) apart from trust in its signer (signer_result), and many
 * tests check both. The trusted roots are shared state that init resets before each test run.
 */
#include "pdf/pdf-safe.h"

#include "helpers/oid-ossl.h"
#include "helpers/pkcs7/pkcs7-openssl.h"

#include "CryptoFixtures.h"
#include "PdfFieldTree.h"
#include "PdfFixture.h"
#include "PdfSigner.h"
#include "TestHttpServer.h"

#include "gm_pkcs7.h"
#include "gm_pkcs7_sm2.h"

#include <openssl/pkcs7.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include <memory>

// Needed to carry these types through addColumn and QFETCH, which store the values as QVariant.
Q_DECLARE_METATYPE(PdfFieldTree::Shape)
Q_DECLARE_METATYPE(SignatureField)

namespace {

// Used at both ends: the signer's PKCS#12 is exported under it and PdfSigner opens it with the
// same one.
const QByteArray kPin = "123456";
// Name, page counted from 0, the rectangle's corners, and the page that the P entry names (-1 for
// no P). The tests expect the same numbers back in the records.
const SignatureField kFirstField{"Sig1", 0, 50, 60, 150, 110, 0};
const SignatureField kSecondField{"Sig2", 1, 200, 300, 320, 360, 1};

// The freeing function is part of the type, so the pointers need no stored deleter. It has to
// return void, which is why BIO goes with BIO_free_all: BIO_free returns an int and would not
// match.
template <typename T, void (*Free)(T *)>
struct Deleter
{
    void operator()(T *p) const { Free(p); }
};
using P7 = std::unique_ptr<PKCS7, Deleter<PKCS7, PKCS7_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// verifypdf with its error caught; empty when it succeeded, else the thrown message.
QByteArray verify(fz_context *ctx, const char *path, pdf_info_s *info)
{
    const char *error = nullptr;
    // MuPDF leaves a failing fz_try by longjmp; without fz_var a local changed inside may have
    // lost its value afterwards.
    fz_var(error);
    fz_try(ctx) verifypdf(ctx, path, info);
    fz_catch(ctx) error = fz_caught_message(ctx);
    // The message belongs to the context and a later error overwrites it, so it is copied at once.
    return error ? QByteArray(error) : QByteArray();
}

// Unlike verify, this opens the document itself and hands it to verifypdf_doc, so info may already
// hold a record naming the signature to look for.
QByteArray verifyDoc(fz_context *ctx, const char *path, pdf_info_s *info)
{
    pdf_document *doc = nullptr;
    const char *error = nullptr;
    fz_var(doc);
    fz_var(error);
    fz_try(ctx)
    {
        doc = pdf_open_document(ctx, path);
        verifypdf_doc(ctx, doc, info);
    }
    // Runs on success and on failure alike. If opening failed, doc is still null and dropping it
    // does nothing.
    fz_always(ctx) pdf_drop_document(ctx, doc);
    fz_catch(ctx) error = fz_caught_message(ctx);
    return error ? QByteArray(error) : QByteArray();
}

// pdf_signature_widget_get_value on the first signature widget of the file: its answer, and buf
// and len as it leaves them.
int widgetValue(fz_context *ctx, const char *path, const char *key, char *buf, int *len)
{
    pdf_document *doc = nullptr;
    fnk_sig_widget *widgets = nullptr;
    // Stays -1 when the file has no signature widget, and is set to -1 again on an error, so
    // neither can pass for the answer 0 of an absent key.
    int stored = -1;
    fz_var(doc);
    fz_var(widgets);
    fz_var(stored);
    fz_try(ctx)
    {
        doc = pdf_open_document(ctx, path);
        get_sig_widget(ctx, doc, &widgets);
        if (widgets)
            stored = pdf_signature_widget_get_value(ctx, widgets->widget, key, buf, len);
    }
    fz_always(ctx)
    {
        // The widgets were taken from the document, so they are released before it.
        fnk_drop_sig_widgets(ctx, widgets);
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx) stored = -1;
    return stored;
}

// The pointers are borrowed from info and dangle once free_pdf_info has run on it.
QList<const pdf_sig_widget_info_s *> records(const pdf_info_s &info)
{
    QList<const pdf_sig_widget_info_s *> list;
    for (const pdf_sig_widget_info_s *rec = info.sigs; rec; rec = rec->next)
        list.append(rec);
    return list;
}

// verifypdf of a file; the records go with the object, also when a check fails on the way.
class Verification
{
    // A copy would free the same records a second time.
    Q_DISABLE_COPY(Verification)
public:
    Verification(fz_context *ctx, const QString &path)
        : m_ctx(ctx), m_error(verify(ctx, QFile::encodeName(path).constData(), &m_info))
    {
    }
    ~Verification() { free_pdf_info(m_ctx, &m_info); }

    const QByteArray &error() const { return m_error; }
    const pdf_info_s &info() const { return m_info; }
    pdf_info_s &info() { return m_info; }
    const pdf_sig_widget_info_s *first() const { return m_info.sigs; }
    // The leading :: reaches the free function; the plain name would mean this method.
    QList<const pdf_sig_widget_info_s *> records() const { return ::records(m_info); }

private:
    fz_context *m_ctx;
    // Must stay declared before m_error. Members are initialized in this order, and the
    // initializer of m_error runs verify, which fills m_info; the other way round the finished
    // records would be wiped.
    pdf_info_s m_info{};
    QByteArray m_error;
};

QByteArray der(PKCS7 *p7)
{
    // Starting from null makes i2d_PKCS7 allocate the buffer, which has to be released here after
    // copying. A negative length reports failure and becomes an empty array.
    unsigned char *out = nullptr;
    const int len = i2d_PKCS7(p7, &out);
    const QByteArray bytes(reinterpret_cast<const char *>(out), qMax(len, 0));
    OPENSSL_free(out);
    return bytes;
}

P7 decode(const QByteArray &bytes)
{
    // d2i_PKCS7 moves the pointer it is given past the bytes it read, so it gets a local one.
    // Bytes that do not decode give a null P7.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    return P7(d2i_PKCS7(nullptr, &p, bytes.size()));
}

// A detached PKCS#7 of the data by the identity, carrying its certificate and the ones given; an
// SM2 identity signs SM3 in the GM form.
P7 signDetached(const TestIdentity &signer, const QByteArray &data, const QList<TestCertificate> &certs = {},
                int flags = 0)
{
    // The BIO only refers to the data and does not copy it, so data has to outlive it.
    Bio bio(BIO_new_mem_buf(data.constData(), data.size()));
    STACK_OF(X509) *extra = sk_X509_new_null();
    // The stack takes its own reference to each certificate; sk_X509_pop_free gives these back
    // below, and the identities keep theirs.
    for (const TestCertificate &cert : certs)
        X509_add_cert(extra, cert.x509(), X509_ADD_FLAG_UP_REF);
    // PKCS7_DETACHED leaves the data out of the result, as the PDF already holds it. PKCS7_BINARY
    // stops line ends from being translated, which would change the digest of PDF bytes.
    P7 p7(gm_pkcs7_sign(signer.certificate().x509(), signer.key().pkey(), extra, bio.get(),
                        PKCS7_DETACHED | PKCS7_BINARY | flags));
    sk_X509_pop_free(extra, X509_free);
    return p7;
}

// signDetached with one more signed attribute, whose value is the element given (DER).
P7 signWithAttribute(const TestIdentity &signer, const QByteArray &data, int nid, const QByteArray &element)
{
    Bio bio(BIO_new_mem_buf(data.constData(), data.size()));
    const int flags = PKCS7_DETACHED | PKCS7_BINARY;
    // PKCS7_PARTIAL leaves the structure open. The order is fixed: add the signer, then the
    // attribute, and let PKCS7_final compute the signature, because a signed attribute added later
    // would not be covered by it.
    P7 p7(PKCS7_sign(nullptr, nullptr, nullptr, nullptr, flags | PKCS7_PARTIAL));
    PKCS7_SIGNER_INFO *si = p7 ? PKCS7_sign_add_signer(p7.get(), signer.certificate().x509(), signer.key().pkey(),
                                                       nullptr, 0)
                               : nullptr;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(element.constData());
    // Parsing the element yields the ASN.1 type and the value separately, the form in which
    // PKCS7_add_signed_attribute wants them.
    ASN1_TYPE *value = d2i_ASN1_TYPE(nullptr, &p, element.size());
    if (!si || !value || !PKCS7_add_signed_attribute(si, nid, value->type, value->value.ptr)) {
        ASN1_TYPE_free(value);
        return nullptr;
    }
    // The attribute owns the value now. Clearing the pointer lets the empty shell be freed without
    // freeing the value under the attribute.
    value->value.ptr = nullptr;
    ASN1_TYPE_free(value);
    return PKCS7_final(p7.get(), bio.get(), flags) ? std::move(p7) : nullptr;
}

// The token as the first signer's unsigned attribute nid, the timestamp's by default.
bool addTimestamp(PKCS7 *p7, const QByteArray &token, int nid = NID_id_smime_aa_timeStampToken)
{
    // The GM getter is used because an SM2 signature has a content type of its own, for which
    // PKCS7_get_signer_info returns null.
    PKCS7_SIGNER_INFO *si = sk_PKCS7_SIGNER_INFO_value(gm_pkcs7_get_signer_info(p7), 0);
    // For the type V_ASN1_SEQUENCE the string holds the whole encoded element, header included, so
    // the token goes in unchanged. After success the attribute owns the string; after a failure it
    // is freed here. Unsigned attributes lie outside the signature, so adding one to a finished
    // PKCS#7 does not break it.
    ASN1_STRING *value = ASN1_STRING_new();
    if (!si || !value || !ASN1_STRING_set(value, token.constData(), token.size())
        || !PKCS7_add_attribute(si, nid, V_ASN1_SEQUENCE, value)) {
        ASN1_STRING_free(value);
        return false;
    }
    return true;
}

} // namespace

// Holds what is costly to make and shared by the tests: keys, certificates, server and signed
// files. Tests must leave the shared files alone and change copies, since later tests read them
// again. The declaration order is the order of execution.
class TestPdfVerify : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void signedFieldRecord();
    void signerResultFollowsTrust_data();
    void signerResultFollowsTrust();
    void changedSignedByte();
    void corruptedSignatureValue();
    void twoSignaturesInFieldOrder();
    void unsignedField();
    void widgetsFoundOnTheirPages_data();
    void widgetsFoundOnTheirPages();
    void fieldOnNoPageIsLeftOut();
    void invisibleSignatures_data();
    void invisibleSignatures();
    void invisibleSignaturesInTwoRevisions();
    void signedFieldWithoutWidget();
    void documentWithoutSignatures();
    void passwordProtectedDocument_data();
    void passwordProtectedDocument();
    void refusedInput_data();
    void refusedInput();
    void reverify_data();
    void reverify();
    void recordsOutliveTheDocument();
    void signerWithoutDigitalSignature();
    void embeddedGmSignature_data();
    void embeddedGmSignature();
    void brokenSignatureValues_data();
    void brokenSignatureValues();
    void partialByteRanges_data();
    void partialByteRanges();
    void signatureFieldTrees_data();
    void signatureFieldTrees();
    void gmSealSignaturesAreNotVerified_data();
    void gmSealSignaturesAreNotVerified();
    void chainCheckedAtTheSigningTime();
    void sm2Signature_data();
    void sm2Signature();
    void embeddedSm3Signature_data();
    void embeddedSm3Signature();
    void timestampedSignature_data();
    void timestampedSignature();
    void pkcs7Checks_data();
    void pkcs7Checks();
    void checkCertificate_data();
    void checkCertificate();
    void signatureValueText_data();
    void signatureValueText();
    void findP7Len_data();
    void findP7Len();

private:
    QString path(const QString &name) const;
    // base.pdf with the fields, each field of toSign signed by pdfsig in turn.
    QString signedFile(const QString &name, const QList<SignatureField> &fields, const QList<QByteArray> &toSign,
                       const QString &reason = QStringLiteral("审批 approved"));
    // Trusts exactly these roots (the installed folder empty, the user's folder holding them).
    void trustRoots(const QList<TestCertificate> &roots);
    // A copy of a file that pdfsig signed with the whole chain.
    QString copyOfSigned(const QString &name) const;
    // Rewrites every signing time of the file (pdfsig's "(D:YYYYMMDDHHmmSSZ)", inside the signed bytes).
    bool setSigningTime(const QString &file, const QByteArray &date) const;
    // Replaces the signature of Sig1 by one of signer over the same bytes, carrying the certificates.
    bool resign(const QString &file, const TestIdentity &signer, const QList<TestCertificate> &certs = {}) const;
    // Rewrites the ByteRange numbers of the file (one signature), padded with blanks to pdfsig's width.
    bool setByteRange(const QString &file, const QByteArray &numbers) const;

    // Created in initTestCase and dropped in cleanupTestCase; every Verification borrows it and
    // must be gone by then.
    fz_context *m_ctx = nullptr;
    // The directory and all files in it disappear with the test object.
    QTemporaryDir m_dir;
    TestHttpServer m_server;
    // The chain of the RSA signatures: m_root issues m_intermediate, which issues m_signer. Tests
    // trust m_root and let the rest be found.
    TestIdentity m_root;
    TestIdentity m_intermediate;
    TestIdentity m_signer;
    // Null until initTestCase makes them; one signs tokens with a P-256 key, the other with an SM2
    // key.
    std::unique_ptr<TestTimestampAuthority> m_tsa;
    std::unique_ptr<TestTimestampAuthority> m_sm2Tsa;
    TestIdentity m_sm2Root;
    TestIdentity m_sm2Signer;
    // Signs with a PKCS#12 that holds the signer's certificate but none of its issuers.
    std::unique_ptr<PdfSigner> m_pdfsig;
    // The file with Sig1 signed once and nothing after it. Several tests verify it or derive other
    // files from it, so it must not be modified.
    QString m_signedPath;
};

QString TestPdfVerify::path(const QString &name) const
{
    return m_dir.filePath(name);
}

void TestPdfVerify::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Sends the user's INI settings into the temporary directory. It does not affect QSettings
    // objects that exist already, so it has to come before the trust settings are first used.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path("settings"));
    // Without lock functions the context may be used from a single thread only.
    m_ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    QVERIFY(m_ctx);
    QVERIFY(m_server.start());

    m_root = TestIdentity::selfSigned(TestKey::generate(KeyType::Rsa), CertificateProfile::authority("Test Root"));
    CertificateProfile intermediate = CertificateProfile::authority("Test Intermediate");
    m_intermediate = m_root.issue(TestKey::generate(KeyType::Rsa), intermediate);
    CertificateProfile signer = CertificateProfile::endEntity("Test Signer");
    // This address becomes part of the signed certificate, so the server has to be running before
    // the certificate is issued.
    signer.caIssuersUrl = m_server.url("/intermediate.crt");
    m_signer = m_intermediate.issue(TestKey::generate(KeyType::Rsa), signer);
    QVERIFY(!m_signer.isNull());
    m_server.route("/intermediate.crt", TestHttpResponse::ok(m_intermediate.certificate().der()));
    m_tsa = std::make_unique<TestTimestampAuthority>(KeyType::EcP256);
    m_sm2Tsa = std::make_unique<TestTimestampAuthority>(KeyType::Sm2);
    QVERIFY(!m_tsa->isNull() && !m_sm2Tsa->isNull());
    // Only two levels here: the SM2 root issues the signer directly, so no intermediate has to be
    // fetched.
    m_sm2Root = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("SM2 Root"));
    m_sm2Signer = m_sm2Root.issue(TestKey::generate(KeyType::Sm2), CertificateProfile::endEntity("SM2 Signer"));
    QVERIFY(!m_sm2Signer.isNull());

    // Without its issuers the PKCS#7 names only the signer: the intermediate has to come through AIA.
    m_pdfsig = std::make_unique<PdfSigner>(m_signer.pkcs12(kPin), kPin);
    QVERIFY(!m_pdfsig->isNull());
    // Two pages, so that the fields can name page 0 or page 1.
    QVERIFY(PdfFixture::writePages(path("base.pdf"), 2));
    m_signedPath = signedFile("signed.pdf", {kFirstField}, {"Sig1"});
    QVERIFY(!m_signedPath.isEmpty());
    // pdfsig leaves room for its own signature only: one that carries the whole chain leaves room
    // for the signatures the tests make.
    const PdfSigner roomy(m_signer.pkcs12(kPin, {m_intermediate.certificate(), m_root.certificate()}), kPin);
    // Signs the unsigned file with fields that signedFile left behind when it made signed.pdf, so
    // it has to follow that call.
    QVERIFY(roomy.sign(path("signed.pdf.fields.pdf"), path("roomy.pdf"), "Sig1"));
}

void TestPdfVerify::cleanupTestCase()
{
    fz_drop_context(m_ctx);
}

void TestPdfVerify::init()
{
    // Runs before every test function and each of its data rows, undoing the roots that an earlier
    // test trusted or took away.
    trustRoots({m_root.certificate()});
}

// Chains the steps through files of their own: for two.pdf with two signatures these are
// two.pdf.fields.pdf, two.pdf.0.pdf and two.pdf.1.pdf. The last one is copied to the wanted name.
// A failing step gives an empty path, which callers have to check.
QString TestPdfVerify::signedFile(const QString &name, const QList<SignatureField> &fields,
                                  const QList<QByteArray> &toSign, const QString &reason)
{
    QString current = path(name + ".fields.pdf");
    if (!PdfFixture::addSignatureFields(path("base.pdf"), current, fields))
        return QString();
    for (int i = 0; i < toSign.size(); ++i) {
        const QString next = path(name + QStringLiteral(".%1.pdf").arg(i));
        if (!m_pdfsig->sign(current, next, toSign[i], reason))
            return QString();
        current = next;
    }
    // QFile::copy refuses to overwrite, and a data-driven test asks for the same name once per
    // row.
    QFile::remove(path(name));
    return QFile::copy(current, path(name)) ? path(name) : QString();
}

QString TestPdfVerify::copyOfSigned(const QString &name) const
{
    QFile::remove(path(name));
    return QFile::copy(path("roomy.pdf"), path(name)) ? path(name) : QString();
}

bool TestPdfVerify::resign(const QString &file, const TestIdentity &signer, const QList<TestCertificate> &certs) const
{
    // The signed bytes exclude the Contents, so writing a new signature there leaves its own
    // digest valid. Any change to the date or the ranges has to be made before this, as those lie
    // inside the signed bytes.
    const SignatureSlot slot = PdfFixture::signatureSlot(file, "Sig1");
    P7 p7 = signDetached(signer, PdfFixture::signedBytes(file, slot), certs);
    return p7 && PdfFixture::replaceContents(file, slot, der(p7.get()));
}

bool TestPdfVerify::setByteRange(const QString &file, const QByteArray &numbers) const
{
    QFile pdf(file);
    if (!pdf.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = pdf.readAll();
    // The searched text has 12 characters, so start points just behind the bracket. If it is
    // missing, -1 + 12 gives 11, which the check start >= 12 below turns into a refusal.
    const int start = bytes.indexOf("/ByteRange [") + 12;
    const QByteArray old = bytes.mid(start, bytes.indexOf(']', start) - start);
    // Numbers longer than the old ones are refused and shorter ones padded, so no later byte moves
    // and the offsets in the file stay right.
    return start >= 12 && old.size() >= numbers.size()
        && PdfFixture::replaceBytes(file, "[" + old + "]", "[" + numbers.leftJustified(old.size()) + "]");
}

bool TestPdfVerify::setSigningTime(const QString &file, const QByteArray &date) const
{
    QFile pdf(file);
    if (!pdf.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = pdf.readAll();
    const QByteArray replacement = "(" + date + ")";
    // Anchored at both ends and tried on exactly as many bytes as the replacement has.
    // "D:20200102030405Z" in parentheses makes 19, the width of the dates it matches, so the file
    // keeps its size.
    const QRegularExpression pattern(QStringLiteral("^\\(D:\\d{14}Z\\)$"));
    int found = 0;
    for (int at = bytes.indexOf("(D:"); at >= 0; at = bytes.indexOf("(D:", at + 1)) {
        if (pattern.match(QString::fromLatin1(bytes.mid(at, replacement.size()))).hasMatch()) {
            bytes.replace(at, replacement.size(), replacement);
            ++found;
        }
    }
    // Finding no date counts as a failure; otherwise a test would run on with the old time. The
    // bytes are written back over the same file, and a signature covering them no longer holds
    // until resign is called.
    return found > 0 && pdf.seek(0) && pdf.write(bytes) == bytes.size();
}

// The test root is trusted the way users trust one: through the folders of the trust settings.
void TestPdfVerify::trustRoots(const QList<TestCertificate> &roots)
{
    QVERIFY(trustOnly(roots, path("trust")));
}

void TestPdfVerify::signedFieldRecord()
{
    const Verification verified(m_ctx, m_signedPath);
    QCOMPARE(verified.error(), QByteArray());
    const auto list = verified.records();
    QCOMPARE(list.size(), 1);
    const pdf_sig_widget_info_s *rec = list[0];
    QCOMPARE(rec->kind, int(FNK_SIG_PKCS7));
    QCOMPARE(rec->status, int(FNK_STATUS_VALID));
    QCOMPARE(QByteArray(rec->field_name), QByteArray("Sig1"));
    QCOMPARE(rec->page, 0);
    QCOMPARE(QList<float>({rec->rect[0], rec->rect[1], rec->rect[2], rec->rect[3]}), QList<float>({50, 60, 150, 110}));
    QCOMPARE(QString::fromUtf8(rec->reason), QStringLiteral("审批 approved"));
    // Allows ten minutes between signing in initTestCase and this check.
    QVERIFY(qAbs(rec->sign_time - QDateTime::currentSecsSinceEpoch()) < 600);
    QCOMPARE(QByteArray(rec->sign_alg), QByteArray("sha256WithrsaEncryption"));
    QCOMPARE(rec->locked, 1);
    QCOMPARE(rec->signer_result, 0);
    // No timestamp in the signature is reported as a missing chain, not as a failed one.
    QCOMPARE(rec->tsa_result, int(FNK_CHAIN_MISSING));

    const QByteArray chain(rec->signer_chain, rec->signer_chain_len);
    // Signer first, then its issuer; the root is left out. The intermediate is not in the PKCS#7,
    // so it can only have come from the server, which the request list confirms below.
    QCOMPARE(chain, m_signer.certificate().pem() + m_intermediate.certificate().pem());
    // The text ends with a terminator that the length does not count.
    QCOMPARE(int(strlen(rec->signer_chain)), rec->signer_chain_len);
    bool fetched = false;
    for (const TestHttpRequest &request : m_server.requests())
        fetched = fetched || request.path == "/intermediate.crt";
    QVERIFY(fetched);

    const SignatureSlot slot = PdfFixture::signatureSlot(m_signedPath, "Sig1");
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(rec->p7), rec->p7_len), PdfFixture::contents(m_signedPath, slot));
    QCOMPARE(verified.info().encrypt.kind, int(FNK_ENCRYPT_NONE));
}

void TestPdfVerify::signerResultFollowsTrust_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("selfMade");
    QTest::addColumn<int>("result");
    // Zero is OpenSSL's code for a chain that verified.
    QTest::newRow("root trusted") << true << false << 0;
    QTest::newRow("root not trusted") << false << false << int(X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
    QTest::newRow("self-made root of the same name") << true << true << int(X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN);
}

void TestPdfVerify::signerResultFollowsTrust()
{
    QFETCH(bool, trusted);
    QFETCH(bool, selfMade);
    QFETCH(int, result);
    // An empty list takes away even the root that init has just trusted.
    trustRoots(trusted ? QList<TestCertificate>{m_root.certificate()} : QList<TestCertificate>());
    QString file = m_signedPath;
    // Names and structure equal the real chain, but the keys are new, so this fails only if roots
    // are compared by more than their name.
    if (selfMade) {
        // A signature whose chain ends in a root anyone can make, named like the trusted one.
        const TestIdentity root =
            TestIdentity::selfSigned(TestKey::generate(KeyType::EcP256), CertificateProfile::authority("Test Root"));
        const TestIdentity intermediate =
            root.issue(TestKey::generate(KeyType::EcP256), CertificateProfile::authority("Test Intermediate"));
        const TestIdentity signer =
            intermediate.issue(TestKey::generate(KeyType::EcP256), CertificateProfile::endEntity("Test Signer"));
        file = copyOfSigned("self-made.pdf");
        QVERIFY(resign(file, signer, {intermediate.certificate(), root.certificate()}));
    }
    const Verification verified(m_ctx, file);
    QCOMPARE(verified.error(), QByteArray());
    QVERIFY(verified.first());
    // Valid in all three rows: who signed and whether that signer is trusted does not change
    // whether the bytes match.
    QCOMPARE(verified.first()->status, int(FNK_STATUS_VALID));
    QCOMPARE(verified.first()->signer_result, result);
}

void TestPdfVerify::changedSignedByte()
{
    const QString file = copyOfSigned("changed.pdf");
    // The binary comment after the header line: the file still opens, its digest no longer holds.
    QVERIFY(PdfFixture::flipByte(file, 11));
    // The signing tool's own report is a second opinion that the change really breaks the
    // signature.
    QVERIFY(m_pdfsig->report(file).contains("Digest Mismatch"));

    const Verification verified(m_ctx, file);
    QCOMPARE(verified.error(), QByteArray());
    QVERIFY(verified.first());
    QCOMPARE(verified.first()->status, int(FNK_STATUS_MISMATCH));
}

void TestPdfVerify::corruptedSignatureValue()
{
    const QString file = copyOfSigned("corrupted.pdf");
    const SignatureSlot slot = PdfFixture::signatureSlot(file, "Sig1");
    P7 p7 = decode(PdfFixture::contents(file, slot));
    QVERIFY(p7);
    // enc_digest is the signature value itself. Changing one byte in its middle keeps the length
    // and the encoding, so the PKCS#7 still decodes and only the cryptographic check can fail.
    ASN1_OCTET_STRING *value = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7.get()), 0)->enc_digest;
    value->data[value->length / 2] ^= 0x55;
    QVERIFY(PdfFixture::replaceContents(file, slot, der(p7.get())));
    const QByteArray report = m_pdfsig->report(file);
    // Makes sure the report speaks of a signature at all; otherwise the missing "Signature is
    // Valid" in the next check would prove nothing.
    QVERIFY(report.contains("Signature Validation"));
    QVERIFY2(!report.contains("Signature is Valid"), report.constData());

    const Verification verified(m_ctx, file);
    QCOMPARE(verified.error(), QByteArray());
    QVERIFY(verified.first());
    QCOMPARE(verified.first()->status, int(FNK_STATUS_MISMATCH));
}

void TestPdfVerify::twoSignaturesInFieldOrder()
{
    // Signed in the reverse of the field order, so that records sorted by signing would show up as
    // a failure.
    const QString file = signedFile("two.pdf", {kFirstField, kSecondField}, {"Sig2", "Sig1"});
    QVERIFY(!file.isEmpty());
    const Verification verified(m_ctx, file);
    QCOMPARE(verified.error(), QByteArray());
    const auto list = verified.records();
    QCOMPARE(list.size(), 2);
    QCOMPARE(QByteArray(list[0]->field_name), QByteArray("Sig1"));
    QCOMPARE(QByteArray(list[1]->field_name), QByteArray("Sig2"));
    QCOMPARE(list[1]->page, 1);
    QCOMPARE(list[0]->status, int(FNK_STATUS_VALID));
    // Sig2 was signed first and locks its field: the revision that signs Sig1 changes the file after it.
    QCOMPARE(list[1]->status, int(FNK_STATUS_MISMATCH));
    QVERIFY(!list[1]->changes);
}

void TestPdfVerify::unsignedField()
{
    const QString file = signedFile("unsigned.pdf", {kFirstField, kSecondField}, {"Sig1"});
    QVERIFY(!file.isEmpty());
    const Verification verified(m_ctx, file);
    QCOMPARE(verified.error(), QByteArray());
    const auto list = verified.records();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0]->status, int(FNK_STATUS_VALID));
    // An empty field still gets a record, with no PKCS#7 and therefore no known kind.
    QCOMPARE(list[1]->status, int(FNK_STATUS_UNSIGNED));
    QCOMPARE(list[1]->kind, int(FNK_SIG_UNKNOWN));
    QVERIFY(!list[1]->p7);
}

void TestPdfVerify::widgetsFoundOnTheirPages_data()
{
    QTest::addColumn<int>("pageRef");
    QTest::newRow("P names the page") << 1;
    QTest::newRow("no P") << -1;
    QTest::newRow("P names another page") << 0;
}

void TestPdfVerify::widgetsFoundOnTheirPages()
{
    QFETCH(int, pageRef);
    // The widget sits on page 1 in all rows; only the P entry varies, and it ends up right, absent
    // or wrong.
    SignatureField field = kSecondField;
    field.pageRef = pageRef;
    const QString file = signedFile(QStringLiteral("placed%1.pdf").arg(pageRef), {field}, {"Sig2"});
    QVERIFY(!file.isEmpty());
    const Verification verified(m_ctx, file);
    QCOMPARE(verified.error(), QByteArray());
    QVERIFY(verified.first());
    // The page must come from where the widget is really listed, even when P names page 0.
    QCOMPARE(verified.first()->page, 1);
    QCOMPARE(verified.first()->status, int(FNK_STATUS_VALID));
}

void TestPdfVerify::fieldOnNoPageIsLeftOut()
{
    SignatureField lost = kSecondField;
    lost.onPage = false;
    QVERIFY(PdfFixture::addSignatureFields(path("base.pdf"), path("lost.pdf"), {lost, kFirstField}));
    const Verification verified(m_ctx, path("lost.pdf"));
    QCOMPARE(verified.error(), QByteArray());
    // Only Sig1 is left. The lost field is unsigned here; a signed one without a page is still
    // listed, as the row "widget on no page" of invisibleSignatures shows.
    QCOMPARE(verified.records().size(), 1);
}

void TestPdfVerify::invisibleSignatures_data()
{
    QTest::addColumn<SignatureField>("field");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("visible");
    const SignatureField shown{"Shown", 1, 40, 50, 140, 90, 1};
    SignatureField hidden{"Hidden", 1, 40, 50, 140, 90, 1};
    // Same place as the shown field, so only the annotation flags can make it invisible.
    hidden.flags = PDF_ANNOT_IS_HIDDEN | PDF_ANNOT_IS_PRINT;
    SignatureField noView = hidden;
    noView.flags = PDF_ANNOT_IS_NO_VIEW;
    // Without P and without an area, its page can be found only through the page that lists the
    // widget.
    SignatureField point{"Point", 1, 0, 0, 0, 0, -1};
    point.flags = PDF_ANNOT_IS_HIDDEN;
    SignatureField lost{"Lost", 1, 40, 50, 140, 90, -1};
    lost.onPage = false;
    // pdfsig's own new field: rectangle [0 0 0 0] on the first page.
    QTest::newRow("added by pdfsig") << SignatureField{"Added"} << 0 << 0;
    QTest::newRow("shown") << shown << 1 << 1;
    QTest::newRow("hidden") << hidden << 1 << 0;
    QTest::newRow("no view") << noView << 1 << 0;
    QTest::newRow("zero rectangle, hidden, no P") << point << 1 << 0;
    // With no page to name, the record falls back to page 0 and is marked as not visible.
    QTest::newRow("widget on no page") << lost << 0 << 0;
}

// Signatures that show nothing are verified and listed like any other, on the page of their widget.
void TestPdfVerify::invisibleSignatures()
{
    QFETCH(SignatureField, field);
    QFETCH(int, page);
    QFETCH(int, visible);
    const QString file = path("invisible-" + QString::fromLatin1(field.name) + ".pdf");
    // For this row pdfsig creates the field itself, so the file starts from base.pdf without
    // prepared fields.
    if (field.name == "Added")
        QVERIFY(m_pdfsig->addSignature(path("base.pdf"), file, field.name));
    else
        QCOMPARE(signedFile(QFileInfo(file).fileName(), {field}, {field.name}), file);
    QVERIFY(m_pdfsig->report(file).contains("Signature is Valid"));
    const Verification verified(m_ctx, file);
    QCOMPARE(verified.error(), QByteArray());
    const auto list = verified.records();
    QCOMPARE(list.size(), 1);
    QCOMPARE(QByteArray(list[0]->field_name), field.name);
    QCOMPARE(list[0]->status, int(FNK_STATUS_VALID));
    QCOMPARE(list[0]->signer_result, 0);
    QCOMPARE(list[0]->page, page);
    QCOMPARE(list[0]->visible, visible);
}

void TestPdfVerify::invisibleSignaturesInTwoRevisions()
{
    const QString file = path("invisible-two.pdf");
    QVERIFY(m_pdfsig->addSignature(path("base.pdf"), path("invisible-one.pdf"), "First"));
    // The second signature is a revision on top of the first. The first must stay valid all the
    // same, unlike in twoSignaturesInFieldOrder, where the earlier signature locks its field.
    QVERIFY(m_pdfsig->addSignature(path("invisible-one.pdf"), file, "Second"));
    {
        const Verification verified(m_ctx, file);
        const auto list = verified.records();
        QCOMPARE(list.size(), 2);
        QCOMPARE(QByteArray(list[0]->field_name), QByteArray("First"));
        QCOMPARE(QByteArray(list[1]->field_name), QByteArray("Second"));
        for (const pdf_sig_widget_info_s *rec : list)
            QCOMPARE(rec->status, int(FNK_STATUS_VALID));
    }
    // The binary comment after the header line, inside the first revision's signed bytes.
    QVERIFY(PdfFixture::flipByte(file, 11));
    const Verification verified(m_ctx, file);
    // Only the first record is examined: the changed byte belongs to the revision it signed.
    QVERIFY(verified.first());
    QCOMPARE(QByteArray(verified.first()->field_name), QByteArray("First"));
    QCOMPARE(verified.first()->status, int(FNK_STATUS_MISMATCH));
}

void TestPdfVerify::signedFieldWithoutWidget()
{
    const QString file = path("no-widget.pdf");
    // Writes a new file, so the shared signed.pdf stays as it is.
    QVERIFY(PdfFieldTree::reshapeField(m_signedPath, file, "Sig1", PdfFieldTree::Shape::NoWidget));
    const Verification verified(m_ctx, file);
    QCOMPARE(verified.error(), QByteArray());
    const auto list = verified.records();
    QCOMPARE(list.size(), 1);
    QCOMPARE(QByteArray(list[0]->field_name), QByteArray("Sig1"));
    // Taking the widget away is a revision after the signature, which locks its field.
    QCOMPARE(list[0]->status, int(FNK_STATUS_MISMATCH));
    QCOMPARE(list[0]->page, 0);
    QCOMPARE(list[0]->visible, 0);
    // Without a widget there is no place to report, hence page 0, an empty rectangle and not
    // visible.
    QCOMPARE(QList<float>({list[0]->rect[0], list[0]->rect[1], list[0]->rect[2], list[0]->rect[3]}),
             QList<float>({0, 0, 0, 0}));
}

void TestPdfVerify::documentWithoutSignatures()
{
    const Verification verified(m_ctx, path("base.pdf"));
    // Having no signatures is a success with an empty list, not an error.
    QCOMPARE(verified.error(), QByteArray());
    QVERIFY(!verified.first());
    QCOMPARE(verified.info().encrypt.kind, int(FNK_ENCRYPT_NONE));
}

void TestPdfVerify::passwordProtectedDocument_data()
{
    // P as qpdf writes it: every bit allowed, or all but printing (bit 3) and high-quality printing (bit 12).
    const int all = -4, noPrinting = -4 & ~(1 << 2) & ~(1 << 11);
    // Bits are counted from 1, so bit 3 is 1 << 2 and bit 12 is 1 << 11. Clearing both takes 4 and
    // 2048 away from -4, which gives -2056.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("permissions");
    QTest::addColumn<int>("metadata");
    QTest::newRow("AES-256") << QStringList{"256", "--"} << int(FNK_CRYPT_AES) << 256 << all << 1;
    QTest::newRow("AES-128 without printing")
        << QStringList{"128", "--use-aes=y", "--print=none", "--"} << int(FNK_CRYPT_AES) << 128 << noPrinting << 1;
    // The first "--" closes the encryption options. The switch that permits RC4 belongs to qpdf as
    // a whole and so has to stand behind it.
    QTest::newRow("RC4-128, metadata in the clear")
        << QStringList{"128", "--use-aes=n", "--cleartext-metadata", "--", "--allow-weak-crypto"}
        << int(FNK_CRYPT_RC4) << 128 << all << 0;
}

void TestPdfVerify::passwordProtectedDocument()
{
    QFETCH(QStringList, options);
    QFETCH(int, method);
    QFETCH(int, length);
    QFETCH(int, permissions);
    QFETCH(int, metadata);
    const QString file = path("protected.pdf");
    QFile::remove(file);
    QProcess qpdf;
    // The two words after --encrypt are the user and the owner password. Both are set, so the file
    // cannot be opened with an empty one.
    qpdf.start("qpdf", QStringList{"--encrypt", "user", "owner"} + options + QStringList{m_signedPath, file});
    QVERIFY(qpdf.waitForFinished());
    QCOMPARE(qpdf.exitCode(), 0);
    // No password is passed on, yet this must succeed and fill the encryption record. The
    // signatures are not looked at here.
    const Verification verified(m_ctx, file);
    QCOMPARE(verified.error(), QByteArray());
    const pdf_encrypt_info_s &encrypt = verified.info().encrypt;
    QCOMPARE(encrypt.kind, int(FNK_ENCRYPT_PASSWORD));
    QCOMPARE(encrypt.method, method);
    QCOMPARE(encrypt.length, length);
    QCOMPARE(encrypt.permissions, permissions);
    QCOMPARE(encrypt.encrypt_metadata, metadata);
}

void TestPdfVerify::refusedInput_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("withInfo");
    QTest::addColumn<QByteArray>("error");
    // An empty expected error means that some message must be thrown, but its wording is left open
    // because it comes from opening the file.
    QTest::newRow("no path") << QByteArray() << true << QByteArray("verify pdf, param invalid");
    QTest::newRow("no record") << QByteArray("base.pdf") << false << QByteArray("verify pdf, param invalid");
    QTest::newRow("missing file") << QByteArray("missing.pdf") << true << QByteArray();
    QTest::newRow("not a PDF") << QByteArray("text.pdf") << true << QByteArray();
}

void TestPdfVerify::refusedInput()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, withInfo);
    QFETCH(QByteArray, error);
    writeFixture(path("text.pdf"), "not a document at all\n");
    pdf_info_s info{};
    const QByteArray file = QFile::encodeName(path(QString::fromUtf8(name)));
    // An empty name stands for a null path, since path("") would still name the directory.
    const QByteArray thrown = verify(m_ctx, name.isEmpty() ? nullptr : file.constData(), withInfo ? &info : nullptr);
    QVERIFY(!thrown.isEmpty());
    if (!error.isEmpty())
        QCOMPARE(thrown, error);
    // A refused call must leave no record behind that somebody would have to free.
    QVERIFY(!info.sigs);
}

void TestPdfVerify::reverify_data()
{
    QTest::addColumn<bool>("known");
    QTest::newRow("signature of the document") << true;
    QTest::newRow("signature found nowhere") << false;
}

void TestPdfVerify::reverify()
{
    QFETCH(bool, known);
    const QString file = signedFile("reverify.pdf", {kFirstField, kSecondField}, {"Sig1", "Sig2"});
    QVERIFY(!file.isEmpty());
    Verification all(m_ctx, file);
    QCOMPARE(all.records().size(), 2);
    // The second record, Sig2, still owned by all; it is only lent to the next call.
    pdf_sig_widget_info_s *wanted = all.info().sigs->next;
    // One changed bit is enough for the record to match no signature of the document.
    if (!known)
        wanted->p7[10] ^= 1;

    pdf_info_s again{};
    // The record put in is a question, not a result: verifypdf_doc is to look for this signature
    // and put its own list in its place. The lent record remains with all, which frees it at the
    // end.
    again.sigs = wanted;
    const QByteArray error = verifyDoc(m_ctx, QFile::encodeName(file).constData(), &again);
    // What the checks need is gathered first, then the records are freed, because a failing
    // QCOMPARE leaves the function at once. After the free only the size of this list may be used,
    // not its pointers.
    const QList<const pdf_sig_widget_info_s *> found = records(again);
    const bool replaced = again.sigs != wanted;
    const QByteArray name = found.isEmpty() ? QByteArray() : QByteArray(found[0]->field_name);
    free_pdf_info(m_ctx, &again);
    QCOMPARE(error, QByteArray());
    QVERIFY(replaced);
    // One record, not two: the other signature of the document is not reported when a particular
    // one was asked for. An unknown one gives an empty list without an error.
    QCOMPARE(found.size(), known ? 1 : 0);
    QCOMPARE(name, known ? QByteArray("Sig2") : QByteArray());
}

void TestPdfVerify::recordsOutliveTheDocument()
{
    // Handled without Verification because freeing is part of what is tested.
    pdf_info_s info{};
    QCOMPARE(verify(m_ctx, QFile::encodeName(m_signedPath).constData(), &info), QByteArray());
    QVERIFY(info.sigs);
    // The document is gone: everything read now is the record's own (the sanitizer build checks).
    const QByteArray chain(info.sigs->signer_chain, info.sigs->signer_chain_len);
    QVERIFY(chain.startsWith("-----BEGIN CERTIFICATE-----"));
    // DER of a PKCS#7 begins with the SEQUENCE tag 0x30.
    QVERIFY(info.sigs->p7_len > 0 && info.sigs->p7[0] == 0x30);
    free_pdf_info(m_ctx, &info);
    QVERIFY(!info.sigs);
    // A second call on a cleared record, and one on null, must both do nothing.
    free_pdf_info(m_ctx, &info);
    free_pdf_info(m_ctx, nullptr);
    QVERIFY(!info.sigs);
    QCOMPARE(info.encrypt.cert_len, 0);
}

void TestPdfVerify::signerWithoutDigitalSignature()
{
    CertificateProfile profile = CertificateProfile::endEntity("Encipherment Only");
    // Everything else about the chain is in order, so the result can only come from the missing
    // right to sign.
    profile.keyUsage = "critical,keyEncipherment";
    profile.caIssuersUrl = m_server.url("/intermediate.crt");
    const TestIdentity signer = m_intermediate.issue(TestKey::generate(KeyType::EcP256), profile);
    const QString file = copyOfSigned("encipherment.pdf");
    QVERIFY(resign(file, signer));

    const Verification verified(m_ctx, file);
    QCOMPARE(verified.error(), QByteArray());
    QVERIFY(verified.first());
    // The signature holds mathematically; the unsuitable certificate shows up in signer_result
    // alone.
    QCOMPARE(verified.first()->status, int(FNK_STATUS_VALID));
    QCOMPARE(verified.first()->signer_result, int(FNK_CHAIN_NO_DIGITAL_SIGNATURE));
    QCOMPARE(QByteArray(verified.first()->sign_alg), QByteArray("ecdsa-with-SHA256"));
}

void TestPdfVerify::embeddedGmSignature_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QByteArray>("inner");
    const QByteArray seal = QByteArray::fromHex("3003020101");
    // A PKCS#7 wrapped in an OCTET STRING with a two-byte length loses the wrapper's header.
    const QByteArray p7 = der(signDetached(m_signer, "inner data", {}, PKCS7_NOCERTS).get());
    // The wrapper below writes a two-byte length, which suits sizes from 256 to 65535 only.
    QVERIFY(p7.size() > 255 && p7.size() < 65536);
    // The header is four bytes: tag 04, 82 for "two length bytes follow", then the length, high
    // byte first. A size of 1000 would give 04 82 03 E8.
    const QByteArray wrapped = QByteArray::fromHex("0482") + char(p7.size() >> 8) + char(p7.size() & 0xff) + p7;
    QTest::newRow("seal signature") << seal << seal;
    QTest::newRow("PKCS#7 in an OCTET STRING") << wrapped << p7;
}

void TestPdfVerify::embeddedGmSignature()
{
    QFETCH(QByteArray, element);
    QFETCH(QByteArray, inner);
    const QString file = copyOfSigned("embedded.pdf");
    const SignatureSlot slot = PdfFixture::signatureSlot(file, "Sig1");
    // The outer signature covers the attribute, so the element has to be there before signing and
    // cannot be added to the finished PKCS#7.
    P7 p7 = signWithAttribute(m_signer, PdfFixture::signedBytes(file, slot), str_to_nid("1.2.156.947213.2.2.1"), element);
    QVERIFY(p7);
    QVERIFY(PdfFixture::replaceContents(file, slot, der(p7.get())));

    const Verification verified(m_ctx, file);
    QCOMPARE(verified.error(), QByteArray());
    const pdf_sig_widget_info_s *rec = verified.first();
    QVERIFY(rec && rec->inner);
    QCOMPARE(rec->kind, int(FNK_SIG_WITH_GM_SIGNATURE));
    QCOMPARE(rec->inner->kind, int(FNK_SIG_GM_SEAL));
    // For the wrapped row this is shorter than the element put in by those four header bytes.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(rec->inner->p7), rec->inner->p7_len), inner);
    // The outer PKCS#7 holds, but a GM seal signature is never verified.
    QCOMPARE(rec->status, int(FNK_STATUS_NOT_VERIFIED));
    // The inner signature has no field of its own, so its record repeats name, reason and page of
    // the outer one.
    QCOMPARE(QByteArray(rec->inner->field_name), QByteArray("Sig1"));
    QCOMPARE(QByteArray(rec->inner->reason), QByteArray(rec->reason));
    QCOMPARE(rec->inner->page, 0);
}

void TestPdfVerify::brokenSignatureValues_data()
{
    QTest::addColumn<QByteArray>("byteRange");
    QTest::addColumn<bool>("zeroContents");
    QTest::addColumn<int>("status");
    QTest::newRow("Contents of zeros") << QByteArray() << true << int(FNK_STATUS_NOT_VERIFIED);
    QTest::newRow("ranges past the end") << QByteArray("0 10 20 99999999") << false << int(FNK_STATUS_NOT_VERIFIED);
    // These ranges can be read but cover no byte, so the check runs and fails. Contents or ranges
    // that cannot be used at all give "not verified" instead.
    QTest::newRow("ranges of nothing") << QByteArray("0 0 0 0") << false << int(FNK_STATUS_MISMATCH);
}

void TestPdfVerify::brokenSignatureValues()
{
    QFETCH(QByteArray, byteRange);
    QFETCH(bool, zeroContents);
    QFETCH(int, status);
    const QString file = copyOfSigned("broken.pdf");
    // Taken before the ranges are rewritten, while they still describe the real gap.
    const SignatureSlot slot = PdfFixture::signatureSlot(file, "Sig1");
    if (zeroContents)
        QVERIFY(PdfFixture::replaceContents(file, slot, QByteArray(1, '\0')));
    if (!byteRange.isEmpty())
        QVERIFY(setByteRange(file, byteRange));
    const Verification verified(m_ctx, file);
    QCOMPARE(verified.error(), QByteArray());
    QVERIFY(verified.first());
    QCOMPARE(verified.first()->status, status);
}

void TestPdfVerify::partialByteRanges_data()
{
    // Changes to pdfsig's ranges [0 a c d]: the first range starts later by startShift and ends
    // earlier by firstCut, the second ends earlier by lastCut, or it is listed twice.
    QTest::addColumn<int>("startShift");
    QTest::addColumn<int>("firstCut");
    QTest::addColumn<int>("lastCut");
    QTest::addColumn<bool>("twice");
    QTest::addColumn<int>("status");
    QTest::newRow("the whole revision") << 0 << 0 << 0 << false << int(FNK_STATUS_VALID);
    // MuPDF finds the Contents through the first range's length: it reads none there.
    QTest::newRow("not from the start") << 10 << 0 << 0 << false << int(FNK_STATUS_NOT_VERIFIED);
    // The last 10 bytes of the file lie outside the ranges, so they could change unnoticed.
    QTest::newRow("short of the revision's end") << 0 << 0 << 10 << false << int(FNK_STATUS_MISMATCH);
    // The first range stops one byte before the Contents begin, and that byte is not covered.
    QTest::newRow("a gap wider than the Contents") << 0 << 1 << 0 << false << int(FNK_STATUS_MISMATCH);
    QTest::newRow("the second range twice") << 0 << 0 << 0 << true << int(FNK_STATUS_MISMATCH);
}

// A signature that truly holds over the bytes its ranges name, but not over its whole revision.
void TestPdfVerify::partialByteRanges()
{
    QFETCH(int, startShift);
    QFETCH(int, firstCut);
    QFETCH(int, lastCut);
    QFETCH(bool, twice);
    QFETCH(int, status);
    const QString file = copyOfSigned("partial.pdf");
    const SignatureSlot contents = PdfFixture::signatureSlot(file, "Sig1");
    const qint64 a = contents.ranges[0].second, c = contents.ranges[1].first, d = contents.ranges[1].second;
    // The first length shrinks by the shift as well, so that its end moves by firstCut only. With
    // a = 1000, a shift of 10 gives "10 990" and a cut of 1 gives "0 999".
    QByteArray numbers = QByteArray::number(startShift) + ' ' + QByteArray::number(a - startShift - firstCut) + ' '
        + QByteArray::number(c) + ' ' + QByteArray::number(d - lastCut);
    if (twice)
        numbers += ' ' + QByteArray::number(c) + ' ' + QByteArray::number(d);
    // The ByteRange is itself among the signed bytes, so it has to be final before they are
    // collected.
    QVERIFY(setByteRange(file, numbers));
    // Two slots on purpose: this one supplies the bytes named by the new ranges, while the one
    // read earlier still knows where the Contents really are.
    const SignatureSlot ranges = PdfFixture::signatureSlot(file, "Sig1");
    P7 p7 = signDetached(m_signer, PdfFixture::signedBytes(file, ranges));
    QVERIFY(p7 && PdfFixture::replaceContents(file, contents, der(p7.get())));

    const Verification verified(m_ctx, file);
    QCOMPARE(verified.error(), QByteArray());
    QVERIFY(verified.first());
    QCOMPARE(verified.first()->status, status);
    // The signer stays trusted in all rows; the missing coverage affects the status only.
    QCOMPARE(verified.first()->signer_result, 0);
}

void TestPdfVerify::signatureFieldTrees_data()
{
    QTest::addColumn<PdfFieldTree::Shape>("shape");
    QTest::newRow("the widget a kid of its field") << PdfFieldTree::Shape::KidWidget;
    QTest::newRow("the field below a parent field") << PdfFieldTree::Shape::UnderParent;
    QTest::newRow("a parent listing itself and the field twice") << PdfFieldTree::Shape::LoopedParent;
}

void TestPdfVerify::signatureFieldTrees()
{
    QFETCH(PdfFieldTree::Shape, shape);
    const QString file = path("tree.pdf");
    // Starts from the signed file, so the signature dictionary is real and only the way to it
    // through the fields differs.
    QVERIFY(PdfFieldTree::reshapeField(m_signedPath, file, "Sig1", shape));
    const Verification verified(m_ctx, file);
    QCOMPARE(verified.error(), QByteArray());
    const auto list = verified.records();
    // Holds for the looped parent too: the walk has to end, and a field reached twice is listed
    // once.
    QCOMPARE(list.size(), 1);
    // The new field tree is a revision after the signature, which locks its field.
    QCOMPARE(list[0]->status, int(FNK_STATUS_MISMATCH));
    QCOMPARE(list[0]->kind, int(FNK_SIG_PKCS7));
    QCOMPARE(QByteArray(list[0]->field_name), QByteArray("Sig1"));
    QCOMPARE(QString::fromUtf8(list[0]->reason), QStringLiteral("审批 approved"));
    QCOMPARE(list[0]->page, 0);
    // The rectangle belongs to the widget, so it must be found even where the widget is a kid of
    // the field.
    QCOMPARE(QList<float>({list[0]->rect[0], list[0]->rect[1], list[0]->rect[2], list[0]->rect[3]}),
             QList<float>({50, 60, 150, 110}));
    QCOMPARE(list[0]->locked, 1);
}

void TestPdfVerify::gmSealSignaturesAreNotVerified_data()
{
    QTest::addColumn<QByteArray>("filter");
    QTest::addColumn<QByteArray>("subFilter");
    QTest::addColumn<int>("kind");
    // Names padded with blanks to the length of pdfsig's, so that no offset moves.
    QTest::newRow("GM.PKILite") << QByteArray("/Filter /GM.PKILite   ") << QByteArray() << int(FNK_SIG_GM_SEAL);
    QTest::newRow("any case") << QByteArray("/Filter /gm.pkilite   ") << QByteArray() << int(FNK_SIG_GM_SEAL);
    // Same Filter as in the first row, so here the SubFilter alone changes the kind.
    QTest::newRow("GM.0031") << QByteArray("/Filter /GM.PKILite   ") << QByteArray("/SubFilter /GM.0031            ")
                             << int(FNK_SIG_GM_0031);
}

void TestPdfVerify::gmSealSignaturesAreNotVerified()
{
    QFETCH(QByteArray, filter);
    QFETCH(QByteArray, subFilter);
    QFETCH(int, kind);
    const QString file = copyOfSigned("gm-seal.pdf");
    // "/Filter /GM.PKILite" has 19 characters and three blanks bring it to the 22 of the replaced
    // text.
    QVERIFY(PdfFixture::replaceBytes(file, "/Filter /Adobe.PPKLite", filter));
    if (!subFilter.isEmpty())
        QVERIFY(PdfFixture::replaceBytes(file, "/SubFilter /adbe.pkcs7.detached", subFilter));
    const Verification verified(m_ctx, file);
    QCOMPARE(verified.error(), QByteArray());
    QVERIFY(verified.first());
    QCOMPARE(verified.first()->kind, kind);
    // The edit lies inside the signed bytes, so a digest check would report a mismatch. "Not
    // verified" shows that none was attempted.
    QCOMPARE(verified.first()->status, int(FNK_STATUS_NOT_VERIFIED));
    QCOMPARE(verified.first()->gm_seal_result, int(FNK_CHAIN_MISSING));
    QCOMPARE(verified.first()->gm_sign_result, int(FNK_CHAIN_MISSING));
    // The signature bytes are handed over even though they were not checked.
    QVERIFY(verified.first()->p7_len > 0);
}

void TestPdfVerify::chainCheckedAtTheSigningTime()
{
    const QString file = copyOfSigned("signed-2020.pdf");
    // The date is part of the signed bytes, so it is rewritten first and the file signed again
    // after that.
    QVERIFY(setSigningTime(file, "D:20200102030405Z"));
    QVERIFY(resign(file, m_signer));
    const Verification verified(m_ctx, file);
    QCOMPARE(verified.error(), QByteArray());
    QVERIFY(verified.first());
    // The new signature covers the new date, so the status stays valid and only the chain suffers
    // from the early time.
    QCOMPARE(verified.first()->status, int(FNK_STATUS_VALID));
    QCOMPARE(verified.first()->sign_time, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC).toSecsSinceEpoch());
    // The signer's certificate was not valid yet then.
    QCOMPARE(verified.first()->signer_result, int(X509_V_ERR_CERT_NOT_YET_VALID));
}

void TestPdfVerify::sm2Signature_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("stamped");
    QTest::addColumn<int>("status");
    QTest::newRow("signed") << false << false << int(FNK_STATUS_VALID);
    QTest::newRow("signed, then a byte changed") << true << false << int(FNK_STATUS_MISMATCH);
    QTest::newRow("signed and stamped") << false << true << int(FNK_STATUS_VALID);
}

void TestPdfVerify::sm2Signature()
{
    QFETCH(bool, changed);
    QFETCH(bool, stamped);
    QFETCH(int, status);
    // Replaces the roots set by init: the RSA root plays no part here, and the SM2 timestamp
    // authority has a root of its own.
    trustRoots({m_sm2Root.certificate(), m_sm2Tsa->root().certificate()});
    const QString file = copyOfSigned("sm2.pdf");
    const SignatureSlot slot = PdfFixture::signatureSlot(file, "Sig1");
    P7 p7 = signDetached(m_sm2Signer, PdfFixture::signedBytes(file, slot));
    QVERIFY(p7);
    // The content type is the GM one, which OpenSSL's own test does not recognize. This proves
    // that the file really takes the GM path.
    QVERIFY(gm_pkcs7_type_is(p7.get(), NID_pkcs7_signed) && !PKCS7_type_is_signed(p7.get()));
    // Stays empty in the rows without a timestamp, and the comparison below then expects an empty
    // token in the record.
    QByteArray token;
    if (stamped) {
        // SM3 signatures carry their timestamp under the GM attribute.
        const ASN1_OCTET_STRING *value = sk_PKCS7_SIGNER_INFO_value(gm_pkcs7_get_signer_info(p7.get()), 0)->enc_digest;
        // The stamp covers the signature value, not the document, so it can be requested only
        // after signing.
        token = TestTimestampAuthority::token(m_sm2Tsa->reply(
            TestTimestampAuthority::request(QByteArray(reinterpret_cast<const char *>(value->data), value->length))));
        QVERIFY(addTimestamp(p7.get(), token, str_to_nid("1.2.156.947213.2.2.2")));
    }
    QVERIFY(PdfFixture::replaceContents(file, slot, der(p7.get())));
    // Done last, after the signature is in place, so that the signed bytes no longer match.
    if (changed)
        QVERIFY(PdfFixture::flipByte(file, 11));

    const Verification verified(m_ctx, file);
    QCOMPARE(verified.error(), QByteArray());
    const pdf_sig_widget_info_s *rec = verified.first();
    QVERIFY(rec);
    QCOMPARE(rec->kind, int(FNK_SIG_SM3_PKCS7));
    QCOMPARE(rec->status, status);
    QCOMPARE(QByteArray(rec->sign_alg), QByteArray("SM2-with-SM3"));
    // The signer's issuer is the root, and roots are left out, so a single certificate remains.
    QCOMPARE(QByteArray(rec->signer_chain, rec->signer_chain_len), m_sm2Signer.certificate().pem());
    QCOMPARE(rec->signer_result, 0);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(rec->ts_token), rec->ts_token_len), token);
    QCOMPARE(rec->ts_time > 0, stamped);
    QCOMPARE(rec->tsa_result, stamped ? 0 : int(FNK_CHAIN_MISSING));
}

void TestPdfVerify::embeddedSm3Signature_data()
{
    QTest::addColumn<bool>("overOtherBytes");
    QTest::addColumn<int>("status");
    QTest::newRow("both over the signed bytes") << false << int(FNK_STATUS_VALID);
    QTest::newRow("inner over other bytes") << true << int(FNK_STATUS_MISMATCH);
}

void TestPdfVerify::embeddedSm3Signature()
{
    QFETCH(bool, overOtherBytes);
    QFETCH(int, status);
    // The outer chain ends in the RSA root and the inner one in the SM2 root; both results are
    // compared with 0 below.
    trustRoots({m_root.certificate(), m_sm2Root.certificate()});
    const QString file = copyOfSigned("embedded-sm3.pdf");
    const SignatureSlot slot = PdfFixture::signatureSlot(file, "Sig1");
    const QByteArray data = PdfFixture::signedBytes(file, slot);
    // The outer signature covers the real bytes in both rows, so a mismatch can only stem from the
    // inner one.
    const QByteArray inner = der(signDetached(m_sm2Signer, overOtherBytes ? QByteArray("other") : data).get());
    // The PKCS#7 goes in as it is, without the OCTET STRING used in embeddedGmSignature, and is
    // recognized as a signature that can be verified.
    P7 p7 = signWithAttribute(m_signer, data, str_to_nid("1.2.156.947213.2.2.1"), inner);
    QVERIFY(p7);
    QVERIFY(PdfFixture::replaceContents(file, slot, der(p7.get())));

    const Verification verified(m_ctx, file);
    QCOMPARE(verified.error(), QByteArray());
    const pdf_sig_widget_info_s *rec = verified.first();
    QVERIFY(rec && rec->inner);
    QCOMPARE(rec->kind, int(FNK_SIG_WITH_INNER_PKCS7));
    QCOMPARE(rec->inner->kind, int(FNK_SIG_SM3_PKCS7));
    // The outer record answers for both signatures: a failing inner one makes the whole a
    // mismatch.
    QCOMPARE(rec->status, status);
    QCOMPARE(QByteArray(rec->inner->sign_alg), QByteArray("SM2-with-SM3"));
    QCOMPARE(rec->inner->signer_result, 0);
    QCOMPARE(rec->signer_result, 0);
}

void TestPdfVerify::timestampedSignature_data()
{
    QTest::addColumn<bool>("tsaTrusted");
    QTest::addColumn<bool>("otherBytes");
    QTest::addColumn<bool>("signedIn2020");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("signerResult");
    QTest::addColumn<int>("tsaResult");
    const int selfSigned = X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN;
    const int notYetValid = X509_V_ERR_CERT_NOT_YET_VALID;
    QTest::newRow("stamped") << true << false << false << int(FNK_STATUS_VALID) << 0 << 0;
    // The authority is trusted and its token intact, so both chain results are 0, but the token
    // speaks of other bytes and proves nothing about this signature.
    QTest::newRow("stamped over other bytes") << true << true << false << int(FNK_STATUS_TIMESTAMP_FAILED) << 0 << 0;
    // A stamp from an authority that is not trusted spoils the status just as a wrong one does.
    QTest::newRow("authority not trusted") << false << false << false << int(FNK_STATUS_TIMESTAMP_FAILED) << 0
                                           << selfSigned;
    // The dictionary says 2020, before any certificate here: only a verified timestamp outweighs it.
    QTest::newRow("stamped, M of 2020") << true << false << true << int(FNK_STATUS_VALID) << 0 << 0;
    // The stamp does not count, so both chains are judged at the date of the dictionary, when none
    // of the certificates was valid yet.
    QTest::newRow("authority not trusted, M of 2020") << false << false << true << int(FNK_STATUS_TIMESTAMP_FAILED)
                                                      << notYetValid << notYetValid;
}

void TestPdfVerify::timestampedSignature()
{
    QFETCH(bool, tsaTrusted);
    QFETCH(bool, otherBytes);
    QFETCH(bool, signedIn2020);
    QFETCH(int, status);
    QFETCH(int, signerResult);
    QFETCH(int, tsaResult);
    // The signer's root stays trusted in every row, so a signer_result other than 0 comes from the
    // time alone.
    trustRoots(tsaTrusted ? QList<TestCertificate>{m_root.certificate(), m_tsa->root().certificate()}
                          : QList<TestCertificate>{m_root.certificate()});
    const QString file = copyOfSigned("stamped.pdf");
    // Has to precede the signing below, which covers the date.
    if (signedIn2020)
        QVERIFY(setSigningTime(file, "D:20200102030405Z"));
    const SignatureSlot slot = PdfFixture::signatureSlot(file, "Sig1");
    P7 p7 = signDetached(m_signer, PdfFixture::signedBytes(file, slot));
    QVERIFY(p7);
    const ASN1_OCTET_STRING *value = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7.get()), 0)->enc_digest;
    // A correct stamp is made over the signature value of the first signer; any other bytes stand
    // for a token taken from elsewhere.
    const QByteArray stamped = otherBytes ? QByteArray("other bytes")
                                          : QByteArray(reinterpret_cast<const char *>(value->data), value->length);
    const QByteArray token = TestTimestampAuthority::token(m_tsa->reply(TestTimestampAuthority::request(stamped)));
    QVERIFY(!token.isEmpty());
    QVERIFY(addTimestamp(p7.get(), token));
    QVERIFY(PdfFixture::replaceContents(file, slot, der(p7.get())));

    const Verification verified(m_ctx, file);
    QCOMPARE(verified.error(), QByteArray());
    const pdf_sig_widget_info_s *rec = verified.first();
    QVERIFY(rec);
    QCOMPARE(rec->status, status);
    QCOMPARE(rec->signer_result, signerResult);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(rec->ts_token), rec->ts_token_len), token);
    // The time of the token is the present even in the rows whose dictionary says 2020.
    QVERIFY(qAbs(rec->ts_time - QDateTime::currentSecsSinceEpoch()) < 600);
    QCOMPARE(QByteArray(rec->ts_sign_alg), QByteArray("ecdsa-with-SHA256"));
    // This chain includes the authority's root, unlike the signer's chain in signedFieldRecord.
    QCOMPARE(QByteArray(rec->tsa_chain, rec->tsa_chain_len),
             m_tsa->signer().certificate().pem() + m_tsa->root().certificate().pem());
    QCOMPARE(rec->tsa_result, tsaResult);
}

void TestPdfVerify::pkcs7Checks_data()
{
    QTest::addColumn<QByteArray>("p7");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("result");

    const QByteArray data = "the signed bytes";
    P7 one = signDetached(m_signer, data);
    QTest::newRow("valid") << der(one.get()) << data << int(FNK_P7_VALID);
    QTest::newRow("data changed") << der(one.get()) << QByteArray("the signed bytez") << int(FNK_P7_MISMATCH);
    QTest::newRow("all zeros") << QByteArray(512, '\0') << data << int(FNK_P7_FAILED);

    // A well-formed signed PKCS#7 with an empty signer list. The type has to be set first, because
    // the following calls fill the body that it creates.
    P7 none(PKCS7_new());
    PKCS7_set_type(none.get(), NID_pkcs7_signed);
    PKCS7_content_new(none.get(), NID_pkcs7_data);
    PKCS7_set_detached(none.get(), 1);
    QTest::newRow("no signer") << der(none.get()) << data << int(FNK_P7_NO_SIGNER);

    // Two signers where only the second fails: the check fails.
    Bio bio(BIO_new_mem_buf(data.constData(), data.size()));
    // With null for signer and key, PKCS7_PARTIAL gives an empty frame; two signers are added
    // before PKCS7_final signs for both in one pass.
    P7 two(PKCS7_sign(nullptr, nullptr, nullptr, nullptr, PKCS7_PARTIAL | PKCS7_DETACHED | PKCS7_BINARY));
    QVERIFY(PKCS7_sign_add_signer(two.get(), m_signer.certificate().x509(), m_signer.key().pkey(), nullptr, 0));
    QVERIFY(PKCS7_sign_add_signer(two.get(), m_intermediate.certificate().x509(), m_intermediate.key().pkey(), nullptr, 0));
    QVERIFY(PKCS7_final(two.get(), bio.get(), PKCS7_DETACHED | PKCS7_BINARY));
    QTest::newRow("two signers") << der(two.get()) << data << int(FNK_P7_VALID);
    // The row "two signers" already holds its own encoded bytes, so this change reaches only the
    // row that follows.
    ASN1_OCTET_STRING *value = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(two.get()), 1)->enc_digest;
    value->data[value->length / 2] ^= 0x55;
    QTest::newRow("second signer fails") << der(two.get()) << data << int(FNK_P7_MISMATCH);
}

void TestPdfVerify::pkcs7Checks()
{
    QFETCH(QByteArray, p7);
    QFETCH(QByteArray, data);
    QFETCH(int, result);
    // The stream reads straight from data and keeps no copy, so data must live until the stream is
    // dropped.
    fz_stream *stm = fz_open_memory(m_ctx, reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
    const int got = pkcs7_openssl_check_digest(m_ctx, stm, reinterpret_cast<const unsigned char *>(p7.constData()),
                                               p7.size());
    // Dropped before the comparison, since a failing QCOMPARE returns from the function.
    fz_drop_stream(m_ctx, stm);
    QCOMPARE(got, result);
}

void TestPdfVerify::checkCertificate_data()
{
    QTest::addColumn<QByteArray>("p7");
    QTest::addColumn<int>("result");
    const QByteArray data = "data";
    const TestIdentity self =
        TestIdentity::selfSigned(TestKey::generate(KeyType::EcP256), CertificateProfile::endEntity("Self"));
    QTest::newRow("self-signed signer") << der(signDetached(self, data).get()) << int(FNK_P7_SELF_SIGNED);
    // The root travels inside the PKCS#7, so the chain is complete but ends in a certificate that
    // vouches for itself.
    QTest::newRow("chain up to its root")
        << der(signDetached(m_signer, data, {m_intermediate.certificate(), m_root.certificate()}).get())
        << int(FNK_P7_SELF_SIGNED_IN_CHAIN);
    // The root is missing, so the chain cannot be finished and the general failure is reported.
    QTest::newRow("chain below its root") << der(signDetached(m_signer, data, {m_intermediate.certificate()}).get())
                                          << int(FNK_P7_FAILED);
    // PKCS7_NOCERTS leaves out the signer's certificate as well, and without it there is nothing
    // to check.
    QTest::newRow("signer certificate left out") << der(signDetached(m_signer, data, {}, PKCS7_NOCERTS).get())
                                                 << int(FNK_P7_SIGNER_CERT_MISSING);
    QTest::newRow("not a PKCS#7") << QByteArray("garbage") << int(FNK_P7_FAILED);
}

void TestPdfVerify::checkCertificate()
{
    QFETCH(QByteArray, p7);
    QFETCH(int, result);
    QCOMPARE(pkcs7_openssl_check_certificate(reinterpret_cast<const unsigned char *>(p7.constData()), p7.size()),
             result);
}

void TestPdfVerify::signatureValueText_data()
{
    // A Reason is stored as UTF-16 with its byte order mark: "审批 approved" in 24 bytes, which
    // are 15 in UTF-8; "审批通过同意签署" in 18, which are 24 in UTF-8.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    // Eight characters: 2 + 8 * 2 = 18 bytes as stored, 8 * 3 = 24 in UTF-8, so the converted text
    // is the longer one here.
    const QString cjk = signedFile("cjk.pdf", {kFirstField}, {"Sig1"}, QStringLiteral("审批通过同意签署"));
    QTest::newRow("room enough") << m_signedPath << QByteArray("Reason") << 64 << 24 << QStringLiteral("审批 approved")
                                 << 24;
    // The limit is inclusive: 24 stored bytes fit a capacity of 24. The length handed back is the
    // stored 24, not the 15 of the converted text.
    QTest::newRow("room of the stored length") << m_signedPath << QByteArray("Reason") << 24 << 24
                                               << QStringLiteral("审批 approved") << 24;
    // One byte too few: the needed 24 is returned, while buffer and length stay as they were, so a
    // caller can tell and try again.
    QTest::newRow("stored text too long") << m_signedPath << QByteArray("Reason") << 23 << 24
                                          << QStringLiteral("untouched") << 23;
    // The stored 18 bytes fit into 20, but the converted 24 do not. Six characters take 18 bytes
    // and a seventh would need 21, so the text ends after the sixth instead of in the middle of
    // the seventh.
    QTest::newRow("cut before a character") << cjk << QByteArray("Reason") << 20 << 18
                                            << QStringLiteral("审批通过同意") << 18;
    // An absent key and a value of another type look alike to the caller: 0, with nothing written.
    QTest::newRow("absent") << m_signedPath << QByteArray("Location") << 64 << 0 << QStringLiteral("untouched") << 64;
    QTest::newRow("not a text") << m_signedPath << QByteArray("ByteRange") << 64 << 0 << QStringLiteral("untouched")
                                << 64;
}

void TestPdfVerify::signatureValueText()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, key);
    QFETCH(int, capacity);
    QFETCH(int, stored);
    QFETCH(QString, text);
    QFETCH(int, length);
    char buf[64] = "untouched";
    // Capacity on the way in, length on the way out; the rows never ask for more than the 64 bytes
    // of buf.
    int len = capacity;
    QCOMPARE(widgetValue(m_ctx, QFile::encodeName(file).constData(), key.constData(), buf, &len), stored);
    QCOMPARE(QString::fromUtf8(buf), text);
    QCOMPARE(len, length);
}

void TestPdfVerify::findP7Len_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<int>("length");
    // The rows expect everything up to the last byte that is not zero, plus one zero if any
    // follow. Here that is 5 + 1 = 6. Contents are padded with zeros, and the DER may itself end
    // in one, so a single zero is kept.
    QTest::newRow("padding") << QByteArray::fromHex("3003010203000000") << 6;
    QTest::newRow("one zero at the end") << QByteArray::fromHex("30020100") << 4;
    QTest::newRow("no zeros") << QByteArray::fromHex("300101") << 3;
    // Only the run at the end counts: the last nonzero byte is the fourth, so the length is 5, and
    // the zeros in the middle stay.
    QTest::newRow("last of two runs") << QByteArray::fromHex("300000010000") << 5;
    QTest::newRow("all zeros") << QByteArray(4, '\0') << 1;
    QTest::newRow("empty") << QByteArray() << 0;
}

void TestPdfVerify::findP7Len()
{
    QFETCH(QByteArray, buffer);
    QFETCH(int, length);
    // The empty row passes a null pointer with size 0, which must give 0.
    QCOMPARE(find_p7_len(buffer.isEmpty() ? nullptr : reinterpret_cast<const unsigned char *>(buffer.constData()),
                         buffer.size()),
             length);
}

QTEST_MAIN(TestPdfVerify)
#include "tst_pdfverify.moc"

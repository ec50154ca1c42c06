/*
 * Checks PDF signing from outside: it signs generated files through sign_pfx and judges the result
 * with verifypdf, an independent signature reader, qpdf, OpenSSL and two page renderers. The
 * helpers at the top turn MuPDF's longjmp errors into plain return values, so the test bodies can
 * use Qt's comparison macros, which leave the function when they fail. initTestCase builds the
 * shared state the tests lean on: a certificate chain, a local HTTP server, a trust folder, a seal
 * picture and the two-page base.pdf. A typical test fills a SignRequest, turns it into library
 * parameters, signs into the temporary folder and reads the file back.
 */
#include "pdf/pdf-safe.h"
#include "pdf/pdf-sign.h"
#include "pdf/pdf-write.h"

#include "helpers/p7parser-ossl.h"
#include "helpers/pkcs7/pkcs7-openssl.h"
#include "helpers/pkcs7/pkcs7-signer.h"

#include "CrlProfile.h"
#include "CryptoFixtures.h"
#include "FileSizeLimit.h"
#include "OpensslTool.h"
#include "PdfFixture.h"
#include "PdfSigner.h"
#include "RecipientKeys.h"
#include "TestHttpServer.h"
#include "norbex_c_entries.h"

#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryFile>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// Protects the PKCS#12 files made here and opens them again, so the two sides have to stay the
// same value.
const QByteArray kPin = "123456";
// Searched for as part of MuPDF's warnings; timestamp() expects it exactly when the signature
// carries no token.
const QByteArray kTsaFailure = "no timestamp from ";
// Dotted text of the signed attribute that holds revocation data, handed to get_p7_attr by
// signedAttribute.
const QByteArray kRevocationOid = "1.2.840.113583.1.1.8";

// What one sign_pfx call is given; the rest of the parameters stay zero.
struct SignRequest
{
    // Counted from 0: the second page of base.pdf is 1, and 5 serves as a page that does not
    // exist.
    int page = 0;
    // Left, bottom, right, top in points from the lower left corner of the page. The default is
    // 200 wide and 100 high, the same 2:1 shape as the seal picture.
    float rect[4] = {300, 600, 500, 700};
    // Empty leaves image_path an empty string. A file that cannot be found makes the signing fail
    // when the rectangle has an area, but not when it is empty.
    QString picture;
    // Left empty, the library picks a name and writes it back into the parameter struct.
    QByteArray fieldName;
    QByteArray reason, location, contact;
    int certify = 0, mdpLevel = 0;
};

// qstrncpy writes at most size - 1 characters and ends them with a zero, so a text that is too
// long is cut instead of running past the fixed array.
void setText(char *field, size_t size, const QByteArray &text)
{
    qstrncpy(field, text.constData(), uint(size));
}

// Returns the struct by value and non-const on purpose of use: sign_pfx takes a pointer to it and
// stores the field name it chose there, which signedTwoPagePdf reads afterwards.
pdf_sign_params_s params(const SignRequest &request)
{
    // The braces zero the whole struct, so members not set below reach the library as 0 or empty
    // text.
    pdf_sign_params_s p{};
    p.page = request.page;
    for (int i = 0; i < 4; ++i)
        p.rect[i] = request.rect[i];
    setText(p.image_path, sizeof(p.image_path), QFile::encodeName(request.picture));
    setText(p.field_name, sizeof(p.field_name), request.fieldName);
    setText(p.reason, sizeof(p.reason), request.reason);
    setText(p.location, sizeof(p.location), request.location);
    setText(p.contact_info, sizeof(p.contact_info), request.contact);
    p.certify = request.certify;
    p.mdp_level = request.mdpLevel;
    return p;
}

// Standard output written while the function runs.
QByteArray captureStdout(const std::function<void()> &run)
{
    // Works on the file descriptor, not on the stdout stream, so output written by C code through
    // printf or write lands in the sink too.
    QTemporaryFile sink;
    // The text is not empty, so a caller that expects no output fails when the capture could not
    // be set up. The function is not run in that case.
    if (!sink.open())
        return "no capture";
    // Text buffered before the call would otherwise be flushed while the descriptor already points
    // to the sink and would count as output of the function.
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(sink.handle(), STDOUT_FILENO);
    run();
    // Must come before the descriptor is put back, or buffered output of the function would go to
    // the real standard output and be missed.
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    // The duplicated descriptor shares its file offset with the sink, which now stands behind the
    // written text; reading has to start at the beginning again.
    sink.seek(0);
    return sink.readAll();
}

// The user pointer is the list installed by captureWarnings. Appending copies the text, so the
// message need not outlive the callback.
void collectWarning(void *user, const char *message)
{
    static_cast<QByteArrayList *>(user)->append(message);
}

// MuPDF's warnings of ctx while the function runs.
QByteArrayList captureWarnings(fz_context *ctx, const std::function<void()> &run)
{
    QByteArrayList warnings;
    void *previousUser = nullptr;
    // Both the callback and its user pointer are kept, because they have to be restored as a pair.
    fz_warning_cb *previous = fz_warning_callback(ctx, &previousUser);
    fz_set_warning_callback(ctx, collectWarning, &warnings);
    run();
    // MuPDF folds repeated warnings into a count and reports it on a flush. Flushing while the
    // list is still installed keeps that report from reaching the previous callback.
    fz_flush_warnings(ctx);
    // The list is a local variable, so the context must not keep its address after the return.
    fz_set_warning_callback(ctx, previous, previousUser);
    return warnings;
}

// sign_pfx with its error caught: empty when it succeeded, else the thrown message.
QByteArray signPdf(fz_context *ctx, const QString &src, const QString &dst, const QString &pfx,
                   const QByteArray &pin, const QByteArray &tsa, pdf_sign_params_s *p)
{
    // The encoded names are kept in variables because sign_pfx receives pointers into them, which
    // have to stay valid for the whole call.
    const QByteArray in = QFile::encodeName(src), out = QFile::encodeName(dst), key = QFile::encodeName(pfx);
    const char *error = nullptr;
    // fz_try is built on setjmp. A local that is changed inside it or in fz_catch and read
    // afterwards needs fz_var, or the compiler may leave it with an old value.
    fz_var(error);
    fz_try(ctx) sign_pfx(ctx, in.constData(), key.constData(), pin.constData(), tsa.constData(), out.constData(), p);
    fz_catch(ctx) error = fz_caught_message(ctx);
    // The message belongs to the context, and a later error may overwrite it, so it is copied
    // before the return.
    return error ? QByteArray(error) : QByteArray();
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The DER PKCS#7 of a signature field, without its zero padding.
QByteArray signatureDer(const QString &file, const QByteArray &field)
{
    // The slot for Contents is reserved larger than the signature and filled up with zeros;
    // find_p7_len tells how many leading bytes are the real DER.
    const QByteArray stored = PdfFixture::contents(file, PdfFixture::signatureSlot(file, field));
    return stored.left(find_p7_len(reinterpret_cast<const unsigned char *>(stored.constData()), stored.size()));
}

// Returns the signature bytes of the first signer, which are the data a timestamp token covers.
// Input that does not decode, or that has no signer, gives an empty array.
QByteArray signatureValue(const QByteArray &der)
{
    PKCS7 *p7 = fnk_pkcs7_decode(reinterpret_cast<const unsigned char *>(der.constData()), der.size());
    PKCS7_SIGNER_INFO *si = p7 ? fnk_pkcs7_first_signer(p7) : nullptr;
    const QByteArray value = si ? QByteArray(reinterpret_cast<const char *>(si->enc_digest->data), si->enc_digest->length)
                                : QByteArray();
    // The signer info lives inside the PKCS7 object, so the value had to be copied before this
    // line. Freeing a null pointer is allowed and covers the failed decode.
    PKCS7_free(p7);
    return value;
}

// Empty when get_p7_attr reports anything but 0, which is how revocationAttribute recognises a
// signature without the attribute.
QByteArray signedAttribute(const QByteArray &der, const QByteArray &oid)
{
    unsigned char *out = nullptr;
    int len = 0;
    if (get_p7_attr(reinterpret_cast<const unsigned char *>(der.constData()), der.size(), oid.constData(), &out, &len) != 0)
        return QByteArray();
    const QByteArray value(reinterpret_cast<const char *>(out), len);
    // The attribute arrives in a buffer allocated for the caller, so it is freed here once its
    // bytes are copied.
    OPENSSL_free(out);
    return value;
}

// The records of verifypdf; released with the object.
class Verification
{
    // A copy would hold the same linked records, and both destructors would free them.
    Q_DISABLE_COPY(Verification)
public:
    // Runs the verification at once and keeps a thrown message instead of letting the error leave
    // the constructor, where no fz_try of the caller would be waiting. Tests look at error()
    // before they trust the records.
    Verification(fz_context *ctx, const QString &path) : m_ctx(ctx)
    {
        const QByteArray name = QFile::encodeName(path);
        fz_try(ctx) verifypdf(ctx, name.constData(), &m_info);
        fz_catch(ctx) m_error = fz_caught_message(ctx);
    }
    // Also runs after a verification that threw, which is why m_info starts zeroed. The context
    // must still exist here.
    ~Verification() { free_pdf_info(m_ctx, &m_info); }

    const QByteArray &error() const { return m_error; }
    // The pointers are borrowed from this object and end with it. The order is that of the linked
    // list, and secondSignature relies on the older signature coming first.
    QList<const pdf_sig_widget_info_s *> records() const
    {
        QList<const pdf_sig_widget_info_s *> list;
        for (const pdf_sig_widget_info_s *rec = m_info.sigs; rec; rec = rec->next)
            list.append(rec);
        return list;
    }

private:
    fz_context *m_ctx;
    pdf_info_s m_info{};
    QByteArray m_error;
};

// The widget entries the signing wrote, read back with MuPDF.
struct WidgetFacts
{
    // The defaults are mostly what a signed file must not show, so a file that could not be read
    // does not pass for a good one. A file without a signature widget keeps them too, and
    // copyWhole counts on the 0 in flags.
    bool hasLock = true;
    bool pointsToPage = false;
    int flags = 0;
    QByteArray date;
};

// Looks at the first signature widget of the file. The page number, counted from 0, is only used
// to test whether the widget's P entry names that page.
WidgetFacts widgetFacts(fz_context *ctx, const QString &path, int pageNo)
{
    WidgetFacts facts;
    const QByteArray name = QFile::encodeName(path);
    pdf_document *doc = nullptr;
    fnk_sig_widget *list = nullptr;
    // Both pointers are set inside fz_try and read in fz_always, also after an error has jumped
    // out of the middle.
    fz_var(doc);
    fz_var(list);
    fz_try(ctx)
    {
        doc = pdf_open_document(ctx, name.constData());
        get_sig_widget(ctx, doc, &list);
        if (list) {
            pdf_obj *obj = pdf_annot_obj(ctx, list->widget);
            facts.hasLock = pdf_dict_get(ctx, obj, PDF_NAME(Lock)) != nullptr;
            // Both sides are references to a page object, so equal object numbers mean the same
            // page; comparing pointers would not be reliable.
            facts.pointsToPage = pdf_to_num(ctx, pdf_dict_get(ctx, obj, PDF_NAME(P)))
                                 == pdf_to_num(ctx, pdf_lookup_page_obj(ctx, doc, pageNo));
            facts.flags = pdf_dict_get_int(ctx, obj, PDF_NAME(F));
            // V leads to the signature dictionary, whose M entry is the signing time as PDF date
            // text.
            facts.date = pdf_dict_get_text_string(ctx, pdf_dict_get(ctx, obj, PDF_NAME(V)), PDF_NAME(M));
        }
    }
    fz_always(ctx)
    {
        // Runs after success and after an error alike. The list goes before the document its
        // widgets were read from.
        fnk_drop_sig_widgets(ctx, list);
        pdf_drop_document(ctx, doc);
    }
    // An error may come after some members were filled, so the half-read facts are replaced by the
    // defaults.
    fz_catch(ctx) facts = WidgetFacts();
    return facts;
}

// The two strings of the trailer's ID.
QPair<QByteArray, QByteArray> trailerId(fz_context *ctx, const QString &path)
{
    // Stays a pair of empty strings when the file has no ID or cannot be read.
    QPair<QByteArray, QByteArray> id;
    const QByteArray name = QFile::encodeName(path);
    pdf_document *doc = nullptr;
    fz_var(doc);
    fz_try(ctx)
    {
        doc = pdf_open_document(ctx, name.constData());
        pdf_obj *array = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(ID));
        for (int i = 0; i < 2; ++i) {
            // A missing array or element is null, which MuPDF's accessors read as an empty string.
            // The length is passed along because the ID is binary and may contain zero bytes.
            pdf_obj *part = pdf_array_get(ctx, array, i);
            (i ? id.second : id.first) = QByteArray(pdf_to_str_buf(ctx, part), int(pdf_to_str_len(ctx, part)));
        }
    }
    fz_always(ctx) pdf_drop_document(ctx, doc);
    fz_catch(ctx) id = {};
    return id;
}

// The page drawn at 72 dpi by an independent renderer.
QImage render(const QString &tool, const QString &pdf, const QString &prefix)
{
    // mutool takes the full output name, whereas pdftoppm takes a prefix and adds the extension
    // itself. The prefix is extended here so that both leave their picture under the same name.
    if (tool == QLatin1String("mutool")) {
        const QString out = prefix + QStringLiteral(".png");
        // At 72 dpi one pixel is one point, which lets the caller compute sample positions
        // straight from the signature rectangle. A failed run gives a null image, whose size no
        // longer matches the page.
        if (OpensslTool::runTool(tool, {"draw", "-q", "-r", "72", "-o", out, pdf, "1"}) != 0)
            return QImage();
        return QImage(out);
    }
    // With -singlefile no page number is added to the name, so the result is exactly the prefix
    // plus .png.
    if (OpensslTool::runTool(tool, {"-r", "72", "-f", "1", "-l", "1", "-singlefile", "-png", pdf, prefix}) != 0)
        return QImage();
    return QImage(prefix + QStringLiteral(".png"));
}

// A PKCS#12 whose first certificate bag holds another certificate than the key's.
QByteArray pkcs12WithStrangerFirst(const TestIdentity &owner, const TestCertificate &stranger, const QByteArray &pin)
{
    // The stacks start as null; the PKCS12_add functions create them on first use.
    STACK_OF(PKCS12_SAFEBAG) *bags = nullptr;
    STACK_OF(PKCS7) *safes = nullptr;
    PKCS12 *p12 = nullptr;
    QByteArray der;
    // The order of the two certificates is the point of this fixture: a reader that takes the
    // first one would sign under the stranger's name. The chain stops at the first call that
    // fails, and der then stays empty, which the test checks.
    if (PKCS12_add_cert(&bags, stranger.x509()) && PKCS12_add_cert(&bags, owner.certificate().x509())
        && PKCS12_add_key(&bags, owner.key().pkey(), 0, PKCS12_DEFAULT_ITER, NID_aes_256_cbc, pin.constData())
        && PKCS12_add_safe(&safes, bags, -1, 0, nullptr) && (p12 = PKCS12_add_safes(safes, 0))
        && PKCS12_set_mac(p12, pin.constData(), -1, nullptr, 0, PKCS12_DEFAULT_ITER, nullptr)) {
        unsigned char *out = nullptr;
        // A failed encoding returns a negative length, which qMax turns into an empty array.
        const int len = i2d_PKCS12(p12, &out);
        der = QByteArray(reinterpret_cast<const char *>(out), qMax(len, 0));
        OPENSSL_free(out);
    }
    // The PKCS12 object holds its own encoding of the safes, so all three are released separately.
    // The free functions accept null, so a chain that stopped early needs no cases of its own.
    PKCS12_free(p12);
    sk_PKCS7_pop_free(safes, PKCS7_free);
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    return der;
}

} // namespace

// QtTest runs the private slots in the order they are declared, with initTestCase before and
// cleanupTestCase after them. A slot ending in _data supplies the rows for the slot it is named
// after, which then runs once per row. The tests share one temporary folder and reuse file names
// between rows, so a test should write the file it reads and not count on what an earlier one
// left.
class TestPdfSign : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void signedTwoPagePdf();
    void encryptedFile_data();
    void encryptedFile();
    void certificateEncryptedFile();
    void appearanceRenders_data();
    void appearanceRenders();
    void changedByteAfterSigning();
    void secondSignature();
    void secondIdPartRenewed();
    void timestamp_data();
    void timestamp();
    void dictionaryEntries();
    void invisibleSignature();
    void newFieldNames_data();
    void newFieldNames();
    void failureLeavesDestination_data();
    void failureLeavesDestination();
    void repairedFile_data();
    void repairedFile();
    void keyCertificateIsUsed_data();
    void keyCertificateIsUsed();
    void revocationAttribute_data();
    void revocationAttribute();
    void tooSmallBuffer();
    void copyFile();
    void clearSignature_data();
    void clearSignature();
    void copyWhole();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // base.pdf signed into name with the request; empty unless it succeeded.
    QString signedCopy(const QString &name, const SignRequest &request, const QString &src = QString());

    // One MuPDF context for all tests; errors, warnings and the objects opened here go through it.
    fz_context *m_ctx = nullptr;
    QTemporaryDir m_dir;
    // Serves the intermediate certificate, the timestamp replies and the revocation lists, so the
    // tests need no outside network.
    TestHttpServer m_server;
    // Root, intermediate and signer form one chain. The root goes into the trust folder, and the
    // address of the intermediate stands in the signer's certificate.
    TestIdentity m_root;
    TestIdentity m_intermediate;
    TestIdentity m_signer;
    // Has a root of its own, separate from the signer's, so a timestamp is judged by a different
    // chain than the signature.
    std::unique_ptr<TestTimestampAuthority> m_tsa;
    // Second opinion on signatures: its report is compared as text, apart from what verifypdf
    // says.
    std::unique_ptr<PdfSigner> m_pdfsig;
    QString m_pfx;
    QString m_picture;
};

void TestPdfSign::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    QVERIFY(m_ctx);
    // The server has to run before the signer is issued, because its address is written into the
    // certificate.
    QVERIFY(m_server.start());

    m_root = TestIdentity::selfSigned(TestKey::generate(KeyType::Rsa), CertificateProfile::authority("Test Root"));
    m_intermediate = m_root.issue(TestKey::generate(KeyType::Rsa), CertificateProfile::authority("Test Intermediate"));
    CertificateProfile signer = CertificateProfile::endEntity("Test Signer");
    signer.organization = QStringLiteral("Fennick");
    // The certificate keeps this URL for good, while the route that answers it is added a few
    // lines below, once the intermediate's bytes can be served.
    signer.caIssuersUrl = m_server.url("/intermediate.crt");
    m_signer = m_intermediate.issue(TestKey::generate(KeyType::Rsa), signer);
    QVERIFY(!m_signer.isNull());
    m_server.route("/intermediate.crt", TestHttpResponse::ok(m_intermediate.certificate().der()));
    m_tsa = std::make_unique<TestTimestampAuthority>(KeyType::EcP256);
    QVERIFY(!m_tsa->isNull());
    m_pfx = writeFixture(m_dir, QStringLiteral("signer.pfx"), m_signer.pkcs12(kPin));
    m_pdfsig = std::make_unique<PdfSigner>(m_signer.pkcs12(kPin), kPin);
    QVERIFY(!m_pdfsig->isNull());

    // The intermediate is left out on purpose of the check: a chain is accepted only if it can be
    // built up to one of these two roots.
    QVERIFY(trustOnly({m_root.certificate(), m_tsa->root().certificate()}, path("trust")));

    // The seal: its left half opaque red, its right half transparent.
    QImage seal(200, 100, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so the transparent half has to be filled in explicitly.
    seal.fill(Qt::transparent);
    // The painter is a temporary that ends with this statement, so the drawing is finished before
    // the image is saved.
    QPainter(&seal).fillRect(0, 0, 100, 100, Qt::red);
    m_picture = path("seal.png");
    QVERIFY(seal.save(m_picture));
    // Two A4 pages: page 0 and 1 can be signed, and the drawn picture is 595 by 842 pixels at 72
    // dpi.
    QVERIFY(PdfFixture::writePages(path("base.pdf"), 2, QPageSize::A4));
}

void TestPdfSign::cleanupTestCase()
{
    // Accepts null, so it also works when initTestCase stopped before the context was made.
    fz_drop_context(m_ctx);
}

// For tests where signing is only the preparation. The error text is dropped and an empty path
// returned, so a test about a certain message calls signPdf itself. The empty timestamp address
// means no timestamp is asked for.
QString TestPdfSign::signedCopy(const QString &name, const SignRequest &request, const QString &src)
{
    pdf_sign_params_s p = params(request);
    const QByteArray error = signPdf(m_ctx, src.isEmpty() ? path("base.pdf") : src, path(name), m_pfx, kPin, "", &p);
    return error.isEmpty() ? path(name) : QString();
}

// The plain case, checked in most detail. The same signature is judged by three readers that share
// no result: the m_pdfsig report, the openssl command and verifypdf.
void TestPdfSign::signedTwoPagePdf()
{
    SignRequest request;
    request.picture = m_picture;
    pdf_sign_params_s p = params(request);
    const QString file = path("signed.pdf");
    QCOMPARE(signPdf(m_ctx, path("base.pdf"), file, m_pfx, kPin, "", &p), QByteArray());
    // The request had no field name, so this is the generated one, written back into the struct by
    // sign_pfx.
    QCOMPARE(QByteArray(p.field_name), QByteArray("Signature1"));

    const QByteArray report = m_pdfsig->report(file);
    QVERIFY2(report.contains("Signature is Valid") && report.contains("Total document signed"), report);

    const QByteArray der = signatureDer(file, "Signature1");
    writeFixture(path("signed.p7"), der);
    writeFixture(path("signed.bytes"), PdfFixture::signedBytes(file, PdfFixture::signatureSlot(file, "Signature1")));
    writeFixture(path("root.pem"), m_root.certificate().pem());
    QByteArray output;
    // The signature is detached, so the signed byte ranges are given as content, and -binary keeps
    // openssl from changing their line endings. Only the root is offered as CA, which means the
    // intermediate has to come from the PKCS#7 itself.
    QCOMPARE(OpensslTool::run({"cms", "-verify", "-binary", "-inform", "DER", "-in", path("signed.p7"), "-content",
                               path("signed.bytes"), "-CAfile", path("root.pem"), "-purpose", "any", "-out", "/dev/null"},
                              &output),
             0);

    const Verification verified(m_ctx, file);
    QCOMPARE(verified.error(), QByteArray());
    const auto list = verified.records();
    // A failed QCOMPARE returns from the test, so list[0] below is reached only when the record
    // exists.
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0]->status, int(FNK_STATUS_VALID));
    QCOMPARE(list[0]->kind, int(FNK_SIG_PKCS7));
    QCOMPARE(QByteArray(list[0]->field_name), QByteArray("Signature1"));
    QCOMPARE(list[0]->page, 0);
    QCOMPARE(QList<float>({list[0]->rect[0], list[0]->rect[1], list[0]->rect[2], list[0]->rect[3]}),
             QList<float>({300, 600, 500, 700}));
    QCOMPARE(QByteArray(list[0]->sign_alg), QByteArray("sha256WithrsaEncryption"));
    QCOMPARE(list[0]->signer_result, 0);
    // The chain is PEM text from the signer upwards and ends before the root.
    QCOMPARE(QByteArray(list[0]->signer_chain, list[0]->signer_chain_len),
             m_signer.certificate().pem() + m_intermediate.certificate().pem());
    QCOMPARE(list[0]->ts_token_len, 0);

    const WidgetFacts facts = widgetFacts(m_ctx, file, 0);
    QVERIFY(!facts.hasLock);
    QVERIFY(facts.pointsToPage);
    // 132 is 128 + 4, the Locked and Print bits of a PDF annotation. clearSignature expects only
    // the print bit to remain.
    QCOMPARE(facts.flags, 132);
    // Two characters for D:, fourteen digits from year to second, and the Z for UTC make 17.
    QCOMPARE(facts.date.size(), 17);
    QVERIFY(facts.date.startsWith("D:") && facts.date.endsWith('Z'));
    // The signature appends to the file as it was.
    QVERIFY(readAll(file).startsWith(readAll(path("base.pdf"))));

    pdf_pkcs7_designated_name *name = pkcs7_openssl_designated_name(
        m_ctx, reinterpret_cast<const unsigned char *>(der.constData()), der.size());
    QVERIFY(name);
    QCOMPARE(QByteArray(name->cn), QByteArray("Test Signer"));
    pkcs7_openssl_drop_designated_name(m_ctx, name);
    // There is no fz_try around this call, so bytes that are not PKCS#7 have to be answered with
    // null and not with a thrown error.
    QVERIFY(!pkcs7_openssl_designated_name(m_ctx, reinterpret_cast<const unsigned char *>("junk"), 4));
}

void TestPdfSign::encryptedFile_data()
{
    // Each row holds the qpdf options that follow the two passwords, up to the -- that closes the
    // encryption part. The R3 row, for example, becomes 128 --use-aes=n --.
    QTest::addColumn<QStringList>("qpdf");
    const QStringList rc4 = {"--use-aes=n", "--"};
    QTest::newRow("R2") << QStringList{"40", "--"};
    QTest::newRow("R3") << QStringList{"128"} + rc4;
    QTest::newRow("R4 RC4, clear metadata") << QStringList{"128", "--force-V4", "--cleartext-metadata"} + rc4;
    QTest::newRow("R4 AES") << QStringList{"128", "--use-aes=y", "--"};
    QTest::newRow("R6") << QStringList{"256", "--"};
}

// A file that opens with the empty password is signed in its own encryption; the signature's
// Contents stay clear, so other readers and the verification find it valid.
void TestPdfSign::encryptedFile()
{
    QFETCH(QStringList, qpdf);
    const QString source = path("encrypted-source.pdf");
    // Removes the file of the previous row, so a failed qpdf run cannot leave that one to be
    // signed.
    QFile::remove(source);
    // The user password is empty and the owner password is not, so the file opens without being
    // asked for one. For R2 the arguments read: --encrypt, an empty string, owner, 40, --, then
    // source and target. The weak-crypto switch is what lets qpdf write the RC4 rows.
    QCOMPARE(OpensslTool::runTool("qpdf", QStringList{"--allow-weak-crypto", "--encrypt", "", "owner"} + qpdf
                                              + QStringList{path("base.pdf"), source}),
             0);
    SignRequest request;
    request.picture = m_picture;
    pdf_sign_params_s p = params(request);
    const QString file = path("encrypted-signed.pdf");
    QCOMPARE(signPdf(m_ctx, source, file, m_pfx, kPin, "", &p), QByteArray());
    const QByteArray report = m_pdfsig->report(file);
    QVERIFY2(report.contains("Signature is Valid") && report.contains("Total document signed"), report);
    QByteArray output;
    // A clean exit means qpdf could decrypt the file and follow its structure after the signature
    // was appended.
    QCOMPARE(OpensslTool::runTool("qpdf", {"--check", file}, &output), 0);
    QVERIFY2(output.contains("No syntax or stream encoding errors found"), output);
    const Verification verified(m_ctx, file);
    QCOMPARE(verified.error(), QByteArray());
    QCOMPARE(verified.records().size(), 1);
    QCOMPARE(verified.records()[0]->status, int(FNK_STATUS_VALID));
}

// With a recipient's key at hand a file encrypted for certificate holders is signed and verifies.
void TestPdfSign::certificateEncryptedFile()
{
    // The envelopes take RC2, which the program's start-up makes available.
    norbex_openssl_init();
    const TestIdentity holder
        = TestIdentity::selfSigned(TestKey::generate(KeyType::Rsa), CertificateProfile::endEntity("Holder"));
    const QByteArray der = holder.certificate().der();
    // The recipients are passed as an array of DER strings that belongs to no document, hence the
    // null document.
    pdf_obj *certs = pdf_new_array(m_ctx, nullptr, 1);
    pdf_array_push_string(m_ctx, certs, der.constData(), size_t(der.size()));
    const QByteArray in = QFile::encodeName(path("base.pdf")), out = QFile::encodeName(path("for-holder.pdf"));
    const char *error = nullptr;
    fz_var(error);
    fz_try(m_ctx)
        encryptpdf(m_ctx, in.constData(), out.constData(), nullptr, nullptr, certs, -4, PDF_ENCRYPT_AES_128, 1);
    fz_catch(m_ctx) error = fz_caught_message(m_ctx);
    // Dropped before the check, because QVERIFY2 returns from the function when it fails.
    pdf_drop_obj(m_ctx, certs);
    QVERIFY2(!error, error);
    // Signing and verifying both have to open the file, so the key is installed before the first
    // and removed after the second.
    RecipientKeys::install({holder});
    SignRequest request;
    request.picture = m_picture;
    pdf_sign_params_s p = params(request);
    const QString file = path("for-holder-signed.pdf");
    const QByteArray signError = signPdf(m_ctx, path("for-holder.pdf"), file, m_pfx, kPin, "", &p);
    // The records are read in full here, so they can still be compared after the key is gone.
    const Verification verified(m_ctx, file);
    // Comes before the comparisons: one that failed would return early and leave the key installed
    // for the tests that follow.
    RecipientKeys::remove();
    QCOMPARE(signError, QByteArray());
    QCOMPARE(verified.error(), QByteArray());
    QCOMPARE(verified.records().size(), 1);
    QCOMPARE(verified.records()[0]->status, int(FNK_STATUS_VALID));
}

void TestPdfSign::appearanceRenders_data()
{
    QTest::addColumn<QString>("tool");
    QTest::newRow("mutool") << QStringLiteral("mutool");
    QTest::newRow("pdftoppm") << QStringLiteral("pdftoppm");
}

void TestPdfSign::appearanceRenders()
{
    QFETCH(QString, tool);
    SignRequest request;
    request.picture = m_picture;
    const QString file = signedCopy(QStringLiteral("drawn.pdf"), request);
    QVERIFY(!file.isEmpty());
    const QImage page = render(tool, file, path("drawn-" + tool));
    // Proves the scale first; with another page size the sample points below would lie in the
    // wrong places.
    QCOMPARE(page.size(), QSize(595, 842));
    // Rect 300 600 500 700 is x 300..500, y 142..242 from the top at 72 dpi.
    const QColor opaque = page.pixelColor(350, 192), clear = page.pixelColor(450, 192), outside = page.pixelColor(250, 192);
    // The samples sit on the middle line of the rectangle, y 192: x 350 in its red left half, 450
    // in its transparent right half, 250 beside it. The limits leave room for small colour
    // differences between the renderers.
    QVERIFY2(opaque.red() > 200 && opaque.green() < 60 && opaque.blue() < 60, qPrintable(opaque.name()));
    // White paper has to show through here; a picture drawn without its transparency would not
    // pass.
    QVERIFY2(clear.red() > 240 && clear.green() > 240 && clear.blue() > 240, qPrintable(clear.name()));
    QVERIFY2(outside.green() > 240, qPrintable(outside.name()));
}

void TestPdfSign::changedByteAfterSigning()
{
    SignRequest request;
    request.picture = m_picture;
    const QString file = signedCopy(QStringLiteral("changed.pdf"), request);
    QVERIFY(!file.isEmpty());
    const SignatureSlot slot = PdfFixture::signatureSlot(file, "Signature1");
    QVERIFY(!slot.isNull());
    // A byte of the page text, inside the first signed range.
    QVERIFY(PdfFixture::flipByte(file, slot.ranges.first().second / 2));

    // The signature itself is untouched, so the damage shows as a digest mismatch and the record
    // is still listed.
    QVERIFY(m_pdfsig->report(file).contains("Digest Mismatch"));
    const Verification verified(m_ctx, file);
    QCOMPARE(verified.records().size(), 1);
    QCOMPARE(verified.records()[0]->status, int(FNK_STATUS_MISMATCH));
}

void TestPdfSign::secondSignature()
{
    SignRequest first;
    first.picture = m_picture;
    const QString once = signedCopy(QStringLiteral("once.pdf"), first);
    QVERIFY(!once.isEmpty());
    SignRequest second;
    second.page = 1;
    const float corner[4] = {50, 50, 150, 100};
    // Arrays cannot be assigned, so the four numbers are copied one by one.
    std::copy(corner, corner + 4, second.rect);
    second.picture = m_picture;
    const QString twice = signedCopy(QStringLiteral("twice.pdf"), second, once);
    QVERIFY(!twice.isEmpty());

    // The first signature stays valid because the second is appended behind the bytes it covers.
    QCOMPARE(m_pdfsig->report(twice).count("Signature is Valid"), 2);
    const Verification verified(m_ctx, twice);
    const auto list = verified.records();
    QCOMPARE(list.size(), 2);
    QCOMPARE(QByteArray(list[0]->field_name), QByteArray("Signature1"));
    // Nobody asked for a name, so the second field continues the count of the first.
    QCOMPARE(QByteArray(list[1]->field_name), QByteArray("Signature2"));
    QCOMPARE(list[0]->status, int(FNK_STATUS_VALID));
    QCOMPARE(list[1]->status, int(FNK_STATUS_VALID));
    QCOMPARE(list[1]->page, 1);
}

void TestPdfSign::secondIdPartRenewed()
{
    // qpdf writes the trailer ID that Qt leaves out.
    QCOMPARE(OpensslTool::runTool(QStringLiteral("qpdf"), {path("base.pdf"), path("with-id.pdf")}), 0);
    SignRequest request;
    request.picture = m_picture;
    const QString file = signedCopy(QStringLiteral("new-id.pdf"), request, path("with-id.pdf"));
    QVERIFY(!file.isEmpty());
    const QPair<QByteArray, QByteArray> before = trailerId(m_ctx, path("with-id.pdf")), after = trailerId(m_ctx, file);
    // Of the two parts of a PDF's ID, the first names the document for good and the second names
    // its current state. Signing therefore has to keep one and replace the other.
    QCOMPARE(before.first.size(), 16);
    QCOMPARE(after.first, before.first);
    QCOMPARE(after.second.size(), 16);
    QVERIFY(after.second != before.second);
    QVERIFY(m_pdfsig->report(file).contains("Signature is Valid"));
}

void TestPdfSign::timestamp_data()
{
    // The answer picks a branch of the route in timestamp(). A value without a branch there, such
    // as token, gets the honest reply to the request it sent.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("stamped");
    QTest::newRow("granted") << QByteArray("token") << true;
    QTest::newRow("garbage") << QByteArray("garbage") << false;
    QTest::newRow("token of other bytes") << QByteArray("other") << false;
    QTest::newRow("rejected") << QByteArray("rejected") << false;
    QTest::newRow("server closed") << QByteArray("closed") << false;
    QTest::newRow("empty address text") << QByteArray("empty url") << false;
}

void TestPdfSign::timestamp()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, stamped);
    const TestTimestampAuthority *tsa = m_tsa.get();
    // The route stays in the shared server after this function returns, so the answer is captured
    // by value and the authority as a pointer to the long-lived member.
    m_server.route("/tsa", [tsa, answer](const TestHttpRequest &r) {
        if (answer == "garbage")
            return TestHttpResponse::ok("not a timestamp reply");
        if (answer == "rejected")
            return TestHttpResponse::ok(tsa->reply(TestTimestampAuthority::request("x", "1.2.3.4")));
        // A well-formed token over different data: it is refused only if the signer compares the
        // token with its own signature value.
        if (answer == "other")
            return TestHttpResponse::ok(tsa->reply(TestTimestampAuthority::request("other bytes")));
        return TestHttpResponse::ok(tsa->reply(r.body));
    });
    QByteArray url = m_server.url("/tsa").toLatin1();
    // The second server is started only to obtain a real port. It ends with the block, and then
    // nothing listens at the address.
    if (answer == "closed") {
        TestHttpServer closed;
        QVERIFY(closed.start());
        url = closed.url("/tsa").toLatin1();
    }
    // The server counts across all tests; this mark lets the requests of this row be cut out
    // later.
    const int before = m_server.requestCount();

    SignRequest request;
    request.picture = m_picture;
    pdf_sign_params_s p = params(request);
    const QString file = path("stamped.pdf");
    QByteArray error;
    const qint64 signedAt = QDateTime::currentSecsSinceEpoch();
    QByteArrayList warnings;
    // Two captures are nested, so a message counts whether it is printed or sent through MuPDF's
    // warnings.
    const QByteArray printed = captureStdout([&] { warnings = captureWarnings(m_ctx, [&] {
        if (answer == "empty url") {
            // An empty text is no timestamp for sign_pfx; the signer itself tries it and fails.
            int len = 0;
            // The caller owns the signer that is read here and gives it back through its own drop
            // function.
            pdf_pkcs7_signer *signer = pkcs7_openssl_read_pfx(m_ctx, QFile::encodeName(m_pfx).constData(), kPin.constData());
            // Null would mean no timestamp is wanted; the empty text is an address to try, and the
            // attempt has to end in the warning.
            signer_create_digest(signer, "", nullptr, nullptr, &len);
            signer->drop(m_ctx, signer);
            return;
        }
        error = signPdf(m_ctx, path("base.pdf"), file, m_pfx, kPin, url, &p);
    }); });
    // The signer prints nothing; a missing timestamp is MuPDF's warning, which the program logs.
    QCOMPARE(printed, QByteArray());
    // The warning and the timestamp exclude each other: each row has to show one of them.
    QCOMPARE(warnings.join('|').contains(kTsaFailure), !stamped);
    // No file was signed in this row, and stamped.pdf would be that of an earlier one.
    if (answer == "empty url")
        return;
    // Holds for the rows without a stamp as well: a timestamp that cannot be had costs a warning,
    // not the signature.
    QCOMPARE(error, QByteArray());

    const Verification verified(m_ctx, file);
    QCOMPARE(verified.records().size(), 1);
    const pdf_sig_widget_info_s *rec = verified.records()[0];
    QCOMPARE(rec->status, int(FNK_STATUS_VALID));
    QCOMPARE(rec->ts_token_len > 0, stamped);
    if (!stamped)
        return;
    // The minute allows for a slow run between reading the clock and the authority's answer.
    QVERIFY(qAbs(rec->ts_time - signedAt) < 60);
    // Signing may also fetch the intermediate from the same server, so the timestamp request is
    // looked for at the end of this row's requests.
    const QList<TestHttpRequest> requests = m_server.requests().mid(before);
    QVERIFY(!requests.isEmpty());
    const TestHttpRequest &sent = requests.last();
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/timestamp-query"));
    QCOMPARE(sent.header("Accept"), QByteArray("application/timestamp-reply"));
    QCOMPARE(sent.header("User-Agent"), QByteArray("Transport"));
    QCOMPARE(sent.header("Cache-Control"), QByteArray("no-cache"));

    writeFixture(path("token.der"), QByteArray(reinterpret_cast<const char *>(rec->ts_token), rec->ts_token_len));
    // The token covers the signature value, not the document, so this is the data openssl has to
    // check it against.
    writeFixture(path("value.bin"), signatureValue(signatureDer(file, "Signature1")));
    writeFixture(path("tsa-root.pem"), m_tsa->root().certificate().pem());
    QByteArray output;
    // -token_in says the file holds the bare token and not a whole timestamp reply.
    QCOMPARE(OpensslTool::run({"ts", "-verify", "-token_in", "-in", path("token.der"), "-data", path("value.bin"),
                               "-CAfile", path("tsa-root.pem")},
                              &output),
             0);
    QVERIFY2(output.contains("Verification: OK"), output);
}

void TestPdfSign::dictionaryEntries()
{
    SignRequest request;
    request.picture = m_picture;
    // Text outside ASCII shows that the reason survives the way into a PDF string and back as the
    // same UTF-8 bytes.
    request.reason = "审批 approved";
    request.location = "Beijing";
    request.contact = "signer@example.org";
    // A given name is used as it is, in place of the generated Signature1.
    request.fieldName = "Approval";
    request.certify = 1;
    request.mdpLevel = 1;
    const QString file = signedCopy(QStringLiteral("certified.pdf"), request);
    QVERIFY(!file.isEmpty());
    QVERIFY(m_pdfsig->report(file).contains("Signature is Valid"));
    const Verification verified(m_ctx, file);
    QCOMPARE(verified.records().size(), 1);
    const pdf_sig_widget_info_s *rec = verified.records()[0];
    QCOMPARE(rec->status, int(FNK_STATUS_VALID));
    QCOMPARE(QByteArray(rec->field_name), QByteArray("Approval"));
    QCOMPARE(QByteArray(rec->reason), request.reason);
    QCOMPARE(QByteArray(rec->location), request.location);
    QCOMPARE(QByteArray(rec->contact_info), request.contact);
    QCOMPARE(rec->certified, 1);
    // The level asked for and the permission stored are different numbers: mdpLevel 1 is read back
    // as permission 2.
    QCOMPARE(rec->mdp_permissions, 2);
}

void TestPdfSign::invisibleSignature()
{
    SignRequest request;
    // All four edges at 100 make a rectangle without width or height.
    std::fill(request.rect, request.rect + 4, 100.0f);
    // The file does not exist, yet the signing has to succeed, which shows that the picture is not
    // needed for an empty rectangle.
    request.picture = path("no such picture.png");
    const QString file = signedCopy(QStringLiteral("invisible.pdf"), request);
    QVERIFY(!file.isEmpty());
    QVERIFY(m_pdfsig->report(file).contains("Signature is Valid"));
    // Without a visible area no appearance form is written either.
    QVERIFY(!readAll(file).contains("/FRM"));
}

void TestPdfSign::newFieldNames_data()
{
    // The last existing field decides: its trailing digits plus one follow the word Signature,
    // whatever the field itself is called. Signature9 gives 10, a last field without digits gives
    // 1, even after Signature5.
    QTest::addColumn<QList<QByteArray>>("existing");
    QTest::addColumn<QByteArray>("next");
    QTest::newRow("none") << QList<QByteArray>() << QByteArray("Signature1");
    QTest::newRow("after Signature9") << QList<QByteArray>{"Sig", "Signature9"} << QByteArray("Signature10");
    QTest::newRow("after Signature10") << QList<QByteArray>{"Signature10"} << QByteArray("Signature11");
    QTest::newRow("last without digits") << QList<QByteArray>{"Signature5", "Approval"} << QByteArray("Signature1");
    // The number stops at the largest 64-bit value, 18446744073709551615, instead of wrapping
    // round to 0.
    QTest::newRow("too many digits to count") << QList<QByteArray>{"S99999999999999999999999"}
                                              << QByteArray("Signature18446744073709551615");
}

void TestPdfSign::newFieldNames()
{
    QFETCH(QList<QByteArray>, existing);
    QFETCH(QByteArray, next);
    QList<SignatureField> fields;
    for (const QByteArray &name : existing)
        fields.append(SignatureField{name, 0, 10, 10, 60, 40});
    const QString file = path("named.pdf");
    QVERIFY(PdfFixture::addSignatureFields(path("base.pdf"), file, fields));

    char name[FNK_FIELD_NAME_SIZE] = "";
    const QByteArray in = QFile::encodeName(file);
    pdf_document *doc = nullptr;
    fnk_sig_widget *list = nullptr;
    fz_var(doc);
    fz_var(list);
    fz_try(m_ctx)
    {
        doc = pdf_open_document(m_ctx, in.constData());
        get_sig_widget(m_ctx, doc, &list);
        // An empty list is a valid input and gives Signature1.
        get_new_sig_name(m_ctx, list, name);
    }
    fz_always(m_ctx)
    {
        fnk_drop_sig_widgets(m_ctx, list);
        pdf_drop_document(m_ctx, doc);
    }
    // QFAIL returns from the function. That is allowed here, but not inside fz_try, where it would
    // leave MuPDF's error stack out of step.
    fz_catch(m_ctx) QFAIL(fz_caught_message(m_ctx));
    QCOMPARE(QByteArray(name), next);
}

void TestPdfSign::failureLeavesDestination_data()
{
    QTest::addColumn<QString>("pfx");
    QTest::addColumn<QByteArray>("pin");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("fullDisk");
    // The beginning of the expected message. An empty value accepts whatever text is thrown, since
    // every text starts with the empty one.
    QTest::addColumn<QByteArray>("error");
    const QString pfx = QStringLiteral("signer.pfx"), picture = QStringLiteral("seal.png");
    QTest::newRow("wrong PIN") << pfx << QByteArray("654321") << picture << 0 << false
                               << QByteArray("Failed to obtain public key");
    QTest::newRow("no PKCS#12 file") << QStringLiteral("none.pfx") << kPin << picture << 0 << false
                                     << QByteArray("Can't open pfx file");
    QTest::newRow("no picture") << pfx << kPin << QStringLiteral("none.png") << 0 << false << QByteArray();
    QTest::newRow("no such page") << pfx << kPin << picture << 5 << false << QByteArray();
    QTest::newRow("save fails") << pfx << kPin << picture << 0 << true << QByteArray();
}

void TestPdfSign::failureLeavesDestination()
{
    QFETCH(QString, pfx);
    QFETCH(QByteArray, pin);
    QFETCH(QString, picture);
    QFETCH(int, page);
    QFETCH(bool, fullDisk);
    QFETCH(QByteArray, error);
    // A folder of its own, so that its listing at the end shows nothing but what this signing left
    // behind.
    QTemporaryDir folder;
    const QString file = folder.filePath("in place.pdf");
    QVERIFY(QFile::copy(path("base.pdf"), file));
    const QByteArray before = readAll(file);
    SignRequest request;
    request.page = page;
    request.picture = path(picture);
    pdf_sign_params_s p = params(request);

    // Declared outside the block so that it survives it. The size limit ends with the block and no
    // longer affects the checks below.
    QByteArray thrown;
    {
        // Room for the copy of the file, none for the signature appended to it.
        std::unique_ptr<FileSizeLimit> limit(fullDisk ? new FileSizeLimit(rlim_t(before.size() + 100)) : nullptr);
        thrown = signPdf(m_ctx, file, file, path(pfx), pin, "", &p);
    }
    // Source and destination are the same file here, so a failure at whatever stage must leave its
    // bytes as they were and no temporary file beside it.
    QVERIFY(!thrown.isEmpty());
    QVERIFY2(thrown.startsWith(error), thrown);
    QCOMPARE(readAll(file), before);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"in place.pdf"});
}

void TestPdfSign::repairedFile_data()
{
    QTest::addColumn<bool>("signedBefore");
    QTest::newRow("unsigned: rewritten whole") << false;
    QTest::newRow("signed: refused") << true;
}

void TestPdfSign::repairedFile()
{
    QFETCH(bool, signedBefore);
    SignRequest first;
    first.picture = m_picture;
    QString file = path("broken.pdf");
    // QFile::copy does not overwrite, so the result of the previous row has to go first.
    QFile::remove(file);
    QVERIFY(signedBefore ? !signedCopy(QStringLiteral("broken.pdf"), first).isEmpty()
                         : QFile::copy(path("base.pdf"), file));
    // A cross-reference offset that points nowhere makes MuPDF repair the file on opening.
    QByteArray bytes = readAll(file);
    // A signed file has one startxref per revision, and readers start from the last one.
    const int at = bytes.lastIndexOf("startxref");
    QVERIFY(at > 0);
    bytes = bytes.left(at) + "startxref\n999999999\n%%EOF\n";
    QVERIFY(writeFixture(file, bytes));

    SignRequest request;
    request.page = 1;
    request.picture = m_picture;
    pdf_sign_params_s p = params(request);
    const QByteArray error = signPdf(m_ctx, file, file, m_pfx, kPin, "", &p);
    if (signedBefore) {
        // A repaired file can only be saved by writing it anew, which would move the bytes that
        // existing signatures cover. Signing is refused for that reason, and the file keeps its
        // damaged form.
        QVERIFY(error.contains("would break its signatures"));
        QCOMPARE(readAll(file), bytes);
        return;
    }
    QCOMPARE(error, QByteArray());
    // Without earlier signatures nothing stands in the way of a rewrite, and the new signature has
    // to be valid on the repaired file.
    const Verification verified(m_ctx, file);
    QCOMPARE(verified.records().size(), 1);
    QCOMPARE(verified.records()[0]->status, int(FNK_STATUS_VALID));
}

void TestPdfSign::keyCertificateIsUsed_data()
{
    // The rows hold finished PKCS#12 bytes. They can be built here because initTestCase has
    // already made the identities.
    QTest::addColumn<QByteArray>("pkcs12");
    QTest::newRow("another certificate first")
        << pkcs12WithStrangerFirst(m_signer, m_intermediate.certificate(), kPin);
    QTest::newRow("legacy protection") << m_signer.pkcs12(kPin, {m_intermediate.certificate()}, Pkcs12Algorithms::Legacy);
}

void TestPdfSign::keyCertificateIsUsed()
{
    QFETCH(QByteArray, pkcs12);
    QVERIFY(!pkcs12.isEmpty());
    const QByteArray pfx = QFile::encodeName(writeFixture(m_dir, QStringLiteral("read.pfx"), pkcs12));
    pdf_pkcs7_signer *signer = nullptr;
    pdf_pkcs7_distinguished_name *name = nullptr;
    fz_var(signer);
    fz_var(name);
    fz_try(m_ctx)
    {
        // The PIN opens the file; which certificate was chosen then shows in the name: Test Signer
        // belongs to the key, Test Intermediate would be the stranger.
        signer = pkcs7_openssl_read_pfx(m_ctx, pfx.constData(), kPin.constData());
        name = signer->get_signing_name(m_ctx, signer);
    }
    fz_catch(m_ctx) QFAIL(fz_caught_message(m_ctx));
    QVERIFY(name);
    QCOMPARE(QByteArray(name->cn), QByteArray("Test Signer"));
    QCOMPARE(QByteArray(name->o), QByteArray("Fennick"));
    QCOMPARE(QByteArray(name->c), QByteArray("CN"));
    // Parts missing from the certificate's subject are null pointers, not empty strings, so a user
    // of the struct has to test them.
    QVERIFY(!name->ou && !name->email);
    pkcs7_openssl_drop_designated_name(m_ctx, name);
    signer->drop(m_ctx, signer);
}

void TestPdfSign::revocationAttribute_data()
{
    // A list is embedded only if it comes from the signer's own issuer and does not name the
    // signer.
    QTest::addColumn<QString>("crl");
    QTest::addColumn<bool>("embedded");
    QTest::newRow("no distribution point") << QString() << false;
    QTest::newRow("current CRL") << QStringLiteral("good") << true;
    QTest::newRow("signer revoked") << QStringLiteral("revoked") << false;
    QTest::newRow("CRL of another issuer") << QStringLiteral("stranger") << false;
}

void TestPdfSign::revocationAttribute()
{
    QFETCH(QString, crl);
    QFETCH(bool, embedded);
    CertificateProfile profile = CertificateProfile::endEntity("Listed Signer");
    // Fixed so that the revoked row can name this certificate in its list.
    profile.serial = 4242;
    profile.caIssuersUrl = m_server.url("/intermediate.crt");
    if (!crl.isEmpty())
        profile.crlUrl = m_server.url("/list-" + crl.toLatin1() + ".crl");
    const TestIdentity signer = m_intermediate.issue(TestKey::generate(KeyType::EcP256), profile);
    QVERIFY(!signer.isNull());
    CrlProfile list;
    if (crl == QLatin1String("revoked"))
        list.revoked.append(RevokedCertificate{4242});
    // The stranger row lets the root sign the list, although the signer was issued by the
    // intermediate.
    const QByteArray crlDer = (crl == QLatin1String("stranger") ? m_root : m_intermediate).issueCrl(list).der();
    m_server.route("/list-" + crl.toLatin1() + ".crl", TestHttpResponse::ok(crlDer));
    const QString pfx = writeFixture(m_dir, QStringLiteral("listed.pfx"), signer.pkcs12(kPin));

    SignRequest request;
    request.picture = m_picture;
    pdf_sign_params_s p = params(request);
    const QString file = path("listed.pdf");
    // Signing succeeds in all four rows; a list that cannot be used is left out and does not stop
    // it.
    QCOMPARE(signPdf(m_ctx, path("base.pdf"), file, pfx, kPin, "", &p), QByteArray());
    const QByteArray value = signedAttribute(signatureDer(file, "Signature1"), kRevocationOid);
    QCOMPARE(!value.isEmpty(), embedded);
    if (embedded) {
        // SEQUENCE { [0] { SEQUENCE OF CertificateList } }
        QCOMPARE(value.at(0), '\x30');
        // Counts the bytes of the DER length. A first byte below 0x80 is the length itself, so the
        // count is 1 and the next tag is at index 2. With 0x82 two more bytes follow, the count is
        // 3 and the tag is at index 4.
        const int lengthBytes = (value.at(1) & 0x80) ? 1 + (value.at(1) & 0x7f) : 1;
        QCOMPARE(value.at(1 + lengthBytes), '\xa0');
        QVERIFY(value.contains(crlDer));
    }
    QVERIFY(m_pdfsig->report(file).contains("Signature is Valid"));
}

void TestPdfSign::tooSmallBuffer()
{
    const QByteArray pfx = QFile::encodeName(m_pfx);
    pdf_pkcs7_signer *signer = nullptr;
    fz_var(signer);
    fz_try(m_ctx) signer = pkcs7_openssl_read_pfx(m_ctx, pfx.constData(), kPin.constData());
    fz_catch(m_ctx) QFAIL(fz_caught_message(m_ctx));
    int needed = 0;
    // Without a buffer the call only reports the space it needs and returns 1.
    QCOMPARE(signer_create_digest(signer, nullptr, nullptr, nullptr, &needed), 1);
    QVERIFY(needed > 0);
    // The room reserved in the PDF is the measured size plus a fixed margin.
    QCOMPARE(int(signer->max_digest_size(m_ctx, signer)), needed + FNK_SIGNER_MARGIN);
    QByteArray buf(needed, '\0');
    // One byte short: the call has to return 0 and set the length to what it needs, so the caller
    // can try again with a larger buffer.
    int len = needed - 1;
    QByteArray printed = captureStdout([&] {
        // A comparison that fails in here returns from the lambda only, so captureStdout still
        // restores the output.
        QCOMPARE(signer_create_digest(signer, nullptr, nullptr, reinterpret_cast<unsigned char *>(buf.data()), &len), 0);
    });
    QCOMPARE(len, needed);
    QCOMPARE(printed, QByteArray());
    // The exact size has to be enough, which marks the border between refusal and success.
    len = needed;
    QCOMPARE(signer_create_digest(signer, nullptr, nullptr, reinterpret_cast<unsigned char *>(buf.data()), &len), 1);
    QCOMPARE(len, needed);
    signer->drop(m_ctx, signer);
}

void TestPdfSign::copyFile()
{
    const QString src = writeFixture(m_dir, QStringLiteral("copy-src.bin"), QByteArray("new bytes"));
    // Longer than the source, so old bytes would remain at the end if the destination were not
    // cut.
    const QString dst = writeFixture(m_dir, QStringLiteral("copy-dst.bin"), QByteArray("much longer old content"));
    QCOMPARE(copy_file(QFile::encodeName(src).constData(), QFile::encodeName(dst).constData()), 0);
    QCOMPARE(readAll(dst), QByteArray("new bytes"));
    // Failure is the return value 1, for a missing source as for a null path.
    QCOMPARE(copy_file(QFile::encodeName(path("missing")).constData(), QFile::encodeName(dst).constData()), 1);
    QCOMPARE(copy_file(nullptr, QFile::encodeName(dst).constData()), 1);
    // The same file under another name, and through a hard link, is not removed.
    const QString other = m_dir.path() + QStringLiteral("/./copy-src.bin");
    QCOMPARE(copy_file(QFile::encodeName(src).constData(), QFile::encodeName(other).constData()), 0);
    QCOMPARE(readAll(src), QByteArray("new bytes"));
    const QString link = path("copy-link.bin");
    // link does not replace an existing name, so one left over has to go.
    QFile::remove(link);
    QCOMPARE(::link(QFile::encodeName(src).constData(), QFile::encodeName(link).constData()), 0);
    // Source and destination have different paths but the same content on disk; emptying the
    // destination first would lose the source.
    QCOMPARE(copy_file(QFile::encodeName(link).constData(), QFile::encodeName(src).constData()), 0);
    QCOMPARE(readAll(src), QByteArray("new bytes"));
}

void TestPdfSign::clearSignature_data()
{
    QTest::addColumn<bool>("matching");
    QTest::newRow("its Contents") << true;
    QTest::newRow("other bytes") << false;
}

void TestPdfSign::clearSignature()
{
    QFETCH(bool, matching);
    SignRequest request;
    request.picture = m_picture;
    const QString file = signedCopy(QStringLiteral("to-clear.pdf"), request);
    QVERIFY(!file.isEmpty());
    // Taken with its zero padding, because clear_sign compares against the Contents as stored in
    // the file.
    QByteArray p7 = PdfFixture::contents(file, PdfFixture::signatureSlot(file, "Signature1"));
    if (!matching)
        p7[0] = char(p7[0] ^ 1);
    const QString cleared = path("cleared.pdf");
    const QByteArray in = QFile::encodeName(file), out = QFile::encodeName(cleared);
    const char *error = nullptr;
    fz_var(error);
    // The signature to clear is found by its bytes, not by field name. When none matches, the call
    // still ends without an error and the signature stays valid.
    fz_try(m_ctx) clear_sign(m_ctx, in.constData(), out.constData(), reinterpret_cast<const unsigned char *>(p7.constData()),
                             p7.size());
    fz_catch(m_ctx) error = fz_caught_message(m_ctx);
    QVERIFY2(!error, error);

    const Verification verified(m_ctx, cleared);
    QCOMPARE(verified.records().size(), 1);
    QCOMPARE(verified.records()[0]->status, matching ? int(FNK_STATUS_UNSIGNED) : int(FNK_STATUS_VALID));
    const WidgetFacts facts = widgetFacts(m_ctx, cleared, 0);
    // Clearing also takes away the lock, so the emptied field can be used again.
    QCOMPARE(facts.flags, matching ? int(PDF_ANNOT_IS_PRINT) : 132);
    QVERIFY(readAll(cleared).startsWith(readAll(file)));
}

void TestPdfSign::copyWhole()
{
    const QString copy = path("whole.pdf");
    const QByteArray in = QFile::encodeName(path("base.pdf")), out = QFile::encodeName(copy);
    const char *error = nullptr;
    fz_var(error);
    fz_try(m_ctx) pdf_copy(m_ctx, in.constData(), out.constData());
    fz_catch(m_ctx) error = fz_caught_message(m_ctx);
    QVERIFY2(!error, error);
    QVERIFY(readAll(copy).startsWith("%PDF-"));
    // The copy is written anew by MuPDF and is not a copy of the bytes.
    QVERIFY(readAll(copy) != readAll(path("base.pdf")));
    // base.pdf has no signature field, so the default of widgetFacts comes back.
    QCOMPARE(widgetFacts(m_ctx, copy, 0).flags, 0);

    // Null is tested in the same way as other errors: it is thrown, and error, still null from the
    // first call, receives the message.
    fz_try(m_ctx) pdf_copy(m_ctx, nullptr, out.constData());
    fz_catch(m_ctx) error = fz_caught_message(m_ctx);
    QCOMPARE(QByteArray(error), QByteArray("ltv pdf, src or dst is null"));
}

// Supplies main with a Qt application object. The .moc include below is needed because a class
// with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestPdfSign)
#include "tst_pdfsign.moc"

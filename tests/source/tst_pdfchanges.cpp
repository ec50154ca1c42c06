/*
 * Signs small PDF files, appends a later revision to them and checks what verifypdf says about the
 * change. signedFile makes a fresh signed copy, revise changes it, and laterRevision compares the
 * status and the change nodes with its table after qpdf and a separate signature report have
 * confirmed that the file and signature are sound. Revisions are appended after the signed bytes,
 * either through an incremental save or as hand-written PDF syntax, so the signature itself stays
 * intact and the verdict depends on what was added. The MuPDF context, source files and signer are
 * made once in initTestCase and shared.
 */
#include "pdf/pdf-safe.h"
#include "pdf/pdf-sign.h"

#include "CryptoFixtures.h"
#include "OpensslTool.h"
#include "PdfFixture.h"
#include "PdfSigner.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Password of the PKCS#12 data. Both signers use it: sign() through the file on disk, PdfSigner
// through the bytes in memory.
const QByteArray kPin = "123456";

// What a later revision does to a signed file.
enum class Revision {
    None,
    TextAnnotation,
    // Written by hand in appendObjectStreamRevision rather than through an incremental save.
    TextAnnotationInObjectStream,
    SecondSignature,
    NewTextField,
    TextFieldFilled,
    WidgetDeleted,
    DssWithVri,
    DssWithoutVri,
    PageAdded,
    PagesReordered,
    ContentRewritten,
    // Adds bytes that are not PDF syntax, which pushes startxref out of the library's reach.
    RepairingBytes,
    BrokenObject,
};

// How the file to change was signed.
enum class Signature {
    Approval,
    ApprovalOfObjectStreams, // signed after qpdf moved the objects into object streams
    // For the certified values P is the DocMDP permission: 1 allows no changes, 2 allows form
    // filling and signing, 3 allows annotations as well.
    CertifiedP1,
    CertifiedP2,
    CertifiedP3,
    // Signed by PdfSigner in a signature field that was prepared beforehand, instead of by sign().
    Locked,
};

// One change node as the test compares it.
struct Change
{
    int changed = 0, page = 0, kind = 0;
    // QByteArray copies the text, so a Change does not depend on the record it was read from.
    QByteArray type, subtype, fieldType;
};

} // namespace

// The macro has to stand at global scope, which is why the unnamed namespace is closed above and
// opened again below.
Q_DECLARE_METATYPE(Revision)
Q_DECLARE_METATYPE(Signature)

namespace {

bool copyTo(const QString &from, const QString &to)
{
    // QFile::copy refuses to overwrite, so an earlier file at the target has to go first.
    QFile::remove(to);
    return QFile::copy(from, to);
}

bool append(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

// Opens the file, lets edit change it and saves the change appended to the same file; empty when
// that worked, else the error.
QByteArray editIncrementally(fz_context *ctx, const QString &path, const std::function<void(pdf_document *)> &edit)
{
    const QByteArray name = QFile::encodeName(path);
    pdf_document *doc = nullptr;
    const char *error = nullptr;
    // MuPDF leaves fz_try by longjmp. fz_var keeps the values assigned inside the block reliable
    // in fz_always and fz_catch.
    fz_var(doc);
    fz_var(error);
    fz_try(ctx)
    {
        doc = pdf_open_document(ctx, name.constData());
        edit(doc);
        pdf_write_options options = pdf_default_write_options;
        // An incremental save adds the changed objects behind the existing bytes. A full rewrite
        // would alter the signed bytes and break the signature instead of making a later revision.
        options.do_incremental = 1;
        pdf_save_document(ctx, doc, name.constData(), &options);
    }
    fz_always(ctx) pdf_drop_document(ctx, doc);
    fz_catch(ctx) error = fz_caught_message(ctx);
    // The message belongs to the context and may be replaced by its next error, so the caller gets
    // a copy.
    return error ? QByteArray(error) : QByteArray();
}

void withPage(fz_context *ctx, pdf_document *doc, int number, const std::function<void(pdf_page *)> &use)
{
    // Stands outside fz_try because there is no page to drop yet if loading fails. From here on
    // the page is dropped on success and on error, and the error goes on to editIncrementally,
    // which drops the document.
    pdf_page *page = pdf_load_page(ctx, doc, number);
    fz_try(ctx) use(page);
    fz_always(ctx) fz_drop_page(ctx, &page->super);
    fz_catch(ctx) fz_rethrow(ctx);
}

void addTextAnnotation(fz_context *ctx, pdf_document *doc)
{
    // Pages are counted from 0, so this is the second page. textAnnotationNode expects that page
    // number and this rectangle again in the change node.
    withPage(ctx, doc, 1, [ctx](pdf_page *page) {
        pdf_annot *annot = pdf_create_annot(ctx, page, PDF_ANNOT_TEXT);
        pdf_set_annot_rect(ctx, annot, fz_make_rect(100, 100, 120, 120));
        pdf_set_annot_contents(ctx, annot, "later note");
        pdf_drop_annot(ctx, annot);
    });
}

// A text field merged with its widget on the first page, listed in the form's fields.
void addTextField(fz_context *ctx, pdf_document *doc, const char *name)
{
    withPage(ctx, doc, 0, [ctx, doc, name](pdf_page *page) {
        pdf_annot *annot = pdf_create_annot(ctx, page, PDF_ANNOT_WIDGET);
        pdf_obj *obj = pdf_annot_obj(ctx, annot);
        // FT and T are put on the widget itself, which makes one object both field and widget.
        // textWidget relies on that when it looks for FT on the entries of Annots.
        pdf_dict_put(ctx, obj, PDF_NAME(FT), PDF_NAME(Tx));
        pdf_dict_put_text_string(ctx, obj, PDF_NAME(T), name);
        pdf_set_annot_rect(ctx, annot, fz_make_rect(50, 50, 200, 80));
        pdf_obj *root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
        pdf_obj *form = pdf_dict_get(ctx, root, PDF_NAME(AcroForm));
        // The base file may have no form yet, so AcroForm and Fields are created when they are
        // absent.
        if (!form)
            form = pdf_dict_put_dict(ctx, root, PDF_NAME(AcroForm), 1);
        pdf_obj *fields = pdf_dict_get(ctx, form, PDF_NAME(Fields));
        if (!fields)
            fields = pdf_dict_put_array(ctx, form, PDF_NAME(Fields), 1);
        // The array takes its own reference, so dropping the annotation handle afterwards does not
        // remove the field.
        pdf_array_push(ctx, fields, obj);
        pdf_drop_annot(ctx, annot);
    });
}

// The first widget of the first page that is not a signature.
pdf_obj *textWidget(fz_context *ctx, pdf_document *doc)
{
    pdf_obj *annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, 0), PDF_NAME(Annots));
    for (int i = 0; i < pdf_array_len(ctx, annots); ++i) {
        pdf_obj *annot = pdf_array_get(ctx, annots, i);
        // Signature widgets have FT Sig and are passed over, so this also finds the right widget
        // in a file that has been signed.
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(FT)), PDF_NAME(Tx)))
            return annot;
    }
    // Throws instead of returning null, so callers can use the result unchecked and the error text
    // reaches the test.
    fz_throw(ctx, FZ_ERROR_GENERIC, "no text field");
}

void fillTextField(fz_context *ctx, pdf_document *doc)
{
    // Changes the value and nothing else; the field keeps its name, type and place. This is the
    // form filling that P 2 still permits.
    pdf_dict_put_text_string(ctx, textWidget(ctx, doc), PDF_NAME(V), "filled later");
}

// Removes the field in three places: the page's annotations, the form's fields and the object
// itself, whose number becomes a free entry in the new cross-reference table.
void deleteTextField(fz_context *ctx, pdf_document *doc)
{
    pdf_obj *widget = textWidget(ctx, doc);
    const int num = pdf_to_num(ctx, widget);
    pdf_obj *annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, 0), PDF_NAME(Annots));
    pdf_array_delete(ctx, annots, pdf_array_find(ctx, annots, widget));
    pdf_obj *fields = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/Fields");
    pdf_array_delete(ctx, fields, pdf_array_find(ctx, fields, widget));
    pdf_delete_object(ctx, doc, num);
}

void addDss(fz_context *ctx, pdf_document *doc, bool withVri)
{
    pdf_obj *root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
    pdf_obj *dss = pdf_new_dict(ctx, doc, 2);
    // The _drop call hands the reference over to the catalog, which keeps the dictionary alive
    // while the entries below are added to it.
    pdf_dict_puts_drop(ctx, root, "DSS", dss);
    pdf_dict_puts_drop(ctx, dss, "OCSPs", pdf_new_array(ctx, doc, 0));
    // The key whose presence decides the outcome under a locking signature: with VRI the status
    // stays valid, without it the table expects a mismatch.
    if (withVri)
        pdf_dict_puts_drop(ctx, dss, "VRI", pdf_new_dict(ctx, doc, 0));
}

void addPage(fz_context *ctx, pdf_document *doc)
{
    // "q Q" saves and restores the graphics state and draws nothing, a valid content stream of
    // three bytes.
    fz_buffer *contents = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char *>("q Q"), 3);
    pdf_obj *page = nullptr;
    fz_var(page);
    fz_try(ctx)
    {
        page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, 595, 842), 0, nullptr, contents);
        // pdf_add_page just creates the page object; this call links it into the page tree, and -1
        // means after the last page.
        pdf_insert_page(ctx, doc, -1, page);
    }
    fz_always(ctx)
    {
        // Runs with or without an error. The page tree holds its own reference by then, and page
        // is still null if creating it failed.
        pdf_drop_obj(ctx, page);
        fz_drop_buffer(ctx, contents);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

void reorderPages(fz_context *ctx, pdf_document *doc)
{
    pdf_obj *kids = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages/Kids");
    // Deleting the entry gives up the array's reference, so one is kept here and handed back by
    // the push. For two pages [A B] becomes [B A].
    pdf_obj *first = pdf_keep_obj(ctx, pdf_array_get(ctx, kids, 0));
    pdf_array_delete(ctx, kids, 0);
    pdf_array_push_drop(ctx, kids, first);
}

void rewriteContent(fz_context *ctx, pdf_document *doc)
{
    pdf_obj *contents = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, 0), PDF_NAME(Contents));
    // Contents may be one stream or an array of them. For an array the first stream is replaced
    // and the rest stay.
    if (pdf_is_array(ctx, contents))
        contents = pdf_array_get(ctx, contents, 0);
    fz_buffer *data = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char *>("q Q"), 3);
    // The final 0 says that the data is not compressed.
    fz_try(ctx) pdf_update_stream(ctx, doc, contents, data, 0);
    fz_always(ctx) fz_drop_buffer(ctx, data);
    fz_catch(ctx) fz_rethrow(ctx);
}

// What a hand-written revision needs of the file before it: the object that lists the second
// page's annotations (its Annots array, or the page when that is direct) and the trailer.
struct Tail
{
    // size is one past the highest object number, so it is the first number free for a new object.
    // A size of 0 and an empty list mean that the file could not be read.
    int size = 0, pageNum = 0, listNum = 0, rootNum = 0;
    // Goes into the Prev entry of the new trailer, which links the appended revision to the one
    // before.
    qint64 startxref = 0;
    QByteArray list; // that object, written tight
};

Tail readTail(fz_context *ctx, const QString &path)
{
    Tail tail;
    const QByteArray name = QFile::encodeName(path);
    pdf_document *doc = nullptr;
    fz_var(doc);
    fz_try(ctx)
    {
        doc = pdf_open_document(ctx, name.constData());
        tail.size = pdf_xref_len(ctx, doc);
        tail.startxref = doc->startxref;
        pdf_obj *page = pdf_lookup_page_obj(ctx, doc, 1);
        pdf_obj *annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        // pdf_dict_get hands back the reference unresolved, so an Annots array that is an object
        // of its own can be told from a direct one. The former can be rewritten alone; with the
        // latter the page has to be.
        pdf_obj *list = pdf_is_indirect(ctx, annots) ? annots : page;
        tail.pageNum = pdf_to_num(ctx, page);
        tail.listNum = pdf_to_num(ctx, list);
        tail.rootNum = pdf_to_num(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)));
        size_t len = 0;
        // The reference is resolved first, as otherwise the text would be just "7 0 R". The 1 asks
        // for the tight form that withAnnotation cuts at fixed lengths.
        char *text = pdf_sprint_obj(ctx, nullptr, 0, &len, pdf_resolve_indirect(ctx, list), 1, 0);
        tail.list = QByteArray(text, int(len));
        fz_free(ctx, text);
    }
    fz_always(ctx) pdf_drop_document(ctx, doc);
    // Whatever was read before the error is thrown away, so callers see either a complete Tail or
    // an empty one.
    fz_catch(ctx) tail = Tail();
    return tail;
}

// The list of annotations with one more.
QByteArray withAnnotation(const QByteArray &list, int annot)
{
    const QByteArray ref = QByteArray::number(annot) + " 0 R";
    // "[5 0 R]" and annotation 21 give "[5 0 R 21 0 R]". An empty array "[]" has size 2 and gets
    // no leading space: "[21 0 R]".
    if (list.startsWith('['))
        return list.left(list.size() - 1) + (list.size() > 2 ? " " : "") + ref + "]";
    // The two characters cut off are the closing ">>": "<</Type/Page>>" becomes
    // "<</Type/Page/Annots[21 0 R]>>". The dictionary must not have an Annots key yet, which the
    // caller checks.
    return list.left(list.size() - 2) + "/Annots[" + ref + "]>>";
}

// Writes the value with the highest byte first, as cross-reference streams need it. For 300 and a
// width of 4 the bytes are 00 00 01 2C.
QByteArray xrefField(qint64 value, int width)
{
    QByteArray bytes;
    for (int i = width - 1; i >= 0; --i)
        bytes.append(char((value >> (8 * i)) & 0xff));
    return bytes;
}

// A revision with a cross-reference stream that keeps a new text annotation of the second page
// in an object stream, as a writer that compresses objects saves it.
bool appendObjectStreamRevision(fz_context *ctx, const QString &path)
{
    const Tail tail = readTail(ctx, path);
    // An empty list means readTail failed. A page with a direct Annots array is refused because
    // withAnnotation would give it a second Annots key.
    if (tail.list.size() < 2 || (!tail.list.startsWith('[') && tail.list.contains("/Annots")))
        return false;
    // Three new numbers in a row: with a size of 20 the object stream is 20, the annotation 21 and
    // the cross-reference stream 22. Being consecutive they fit into one range of the Index.
    const int stm = tail.size, annot = tail.size + 1, xref = tail.size + 2;
    // The revision starts at the current end of the file, so the offsets are this size plus what
    // has been put together so far. Nothing may be written to the file in between.
    const qint64 pageOffset = QFileInfo(path).size();
    QByteArray revision = QByteArray::number(tail.listNum) + " 0 obj\n" + withAnnotation(tail.list, annot) + "\nendobj\n";
    const QByteArray body = "<</Type/Annot/Subtype/Text/Rect[100 100 120 120]/Contents(later note)/P "
                                        + QByteArray::number(tail.pageNum) + " 0 R>>";
    // The index of an object stream pairs an object number with an offset counted from First. "21
    // 0 " is five bytes long, so First is 5 and the annotation starts right there.
    const QByteArray header = QByteArray::number(annot) + " 0 ";
    const qint64 stmOffset = pageOffset + revision.size();
    revision += QByteArray::number(stm) + " 0 obj\n<</Type/ObjStm/N 1/First " + QByteArray::number(header.size())
                + "/Length " + QByteArray::number(header.size() + body.size()) + ">>\nstream\n" + header + body
                + "\nendstream\nendobj\n";
    const qint64 xrefOffset = pageOffset + revision.size();
    // One byte of type, four for the second field and two for the third, as W says, so four
    // entries make 28 bytes. Type 1 entries hold a file offset. The annotation's entry has type 2
    // and holds the number of the object stream and the position 0 in it. The order must follow
    // the Index: the list object first, then stm, annot and xref.
    const QByteArray entries = xrefField(1, 1) + xrefField(pageOffset, 4) + xrefField(0, 2) + xrefField(1, 1)
                               + xrefField(stmOffset, 4) + xrefField(0, 2) + xrefField(2, 1) + xrefField(stm, 4)
                               + xrefField(0, 2) + xrefField(1, 1) + xrefField(xrefOffset, 4) + xrefField(0, 2);
    // Size is one past the highest number used, and Index names two ranges: the rewritten object
    // alone and the three new ones. Prev leads to the older cross-reference data for the other
    // objects.
    revision += QByteArray::number(xref) + " 0 obj\n<</Type/XRef/Size " + QByteArray::number(xref + 1) + "/Index["
                + QByteArray::number(tail.listNum) + " 1 " + QByteArray::number(stm) + " 3]/W[1 4 2]/Root "
                + QByteArray::number(tail.rootNum) + " 0 R/Prev " + QByteArray::number(tail.startxref)
                + "/Length " + QByteArray::number(entries.size()) + ">>\nstream\n" + entries
                + "\nendstream\nendobj\nstartxref\n" + QByteArray::number(xrefOffset) + "\n%%EOF\n";
    return append(path, revision);
}

// A revision whose one new object sits where there are no object's bytes: loading it makes the
// library repair the file.
bool appendBrokenRevision(fz_context *ctx, const QString &path)
{
    const Tail tail = readTail(ctx, path);
    // readTail returns an empty Tail on failure, and without a size there is no number to give to
    // the new object.
    if (tail.size == 0)
        return false;
    // The table entry written below points here, where the text "no object here" stands instead of
    // an object header.
    const qint64 garbage = QFileInfo(path).size();
    QByteArray revision = "no object here\n";
    const qint64 xref = garbage + revision.size();
    // A table entry is exactly 20 bytes long: ten digits of offset, a space, five digits of
    // generation, a space, the letter n and a two-byte line end, here a space and a newline. That
    // is why the offset is padded with zeros.
    revision += "xref\n" + QByteArray::number(tail.size) + " 1\n"
                + QByteArray::number(garbage).rightJustified(10, '0') + " 00000 n \ntrailer\n<</Size "
                + QByteArray::number(tail.size + 1) + "/Root " + QByteArray::number(tail.rootNum) + " 0 R/Prev "
                + QByteArray::number(tail.startxref) + ">>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return append(path, revision);
}

QList<Change> changes(const pdf_sig_widget_info_s *rec)
{
    QList<Change> list;
    // Keeps the order of the linked list, so list[0] in laterRevision is the first node of the
    // record.
    for (const pdf_annot_change_s *node = rec->changes; node; node = node->next)
        list.append({node->changed, node->page, node->kind, node->type, node->subtype, node->field_type});
    return list;
}

} // namespace

// Every row of laterRevision works on a signed file of its own, so the order of the rows does not
// matter. What the rows share is built in initTestCase and not changed afterwards, apart from the
// file counter.
class TestPdfChanges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void laterRevision_data();
    void laterRevision();
    void textAnnotationNode();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Returns an empty string when signing failed.
    QString signedFile(Signature signature, bool withTextField);
    QString sign(const QString &src, const QString &dst, int certify, int mdpLevel);
    // Changes the file in place. An empty result means success and anything else is the error
    // text, which lets the tests compare it with QByteArray().
    QByteArray revise(Revision revision, const QString &file);

    fz_context *m_ctx = nullptr;
    QTemporaryDir m_dir;
    TestIdentity m_root;
    TestIdentity m_signer;
    std::unique_ptr<PdfSigner> m_pdfsig;
    QString m_pfx;
    QString m_picture;
    // Counts the signed files made so far, so that each one gets a new name.
    int m_files = 0;
};

void TestPdfChanges::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    QVERIFY(m_ctx);
    // What changed after signing does not depend on the chain: the signer is issued by the root.
    m_root = TestIdentity::selfSigned(TestKey::generate(KeyType::Rsa), CertificateProfile::authority("Test Root"));
    m_signer = m_root.issue(TestKey::generate(KeyType::Rsa), CertificateProfile::endEntity("Test Signer"));
    QVERIFY(!m_signer.isNull());
    // Both signers work with the same certificate and key, so results differ by the kind of
    // signature and not by the signer.
    m_pfx = writeFixture(m_dir, QStringLiteral("signer.pfx"), m_signer.pkcs12(kPin));
    m_pdfsig = std::make_unique<PdfSigner>(m_signer.pkcs12(kPin), kPin);
    QVERIFY(!m_pdfsig->isNull());
    // Without a trusted root the expected FNK_STATUS_VALID could not be told apart from a chain
    // problem.
    QVERIFY(trustOnly({m_root.certificate()}, path("trust")));

    QImage seal(100, 50, QImage::Format_ARGB32);
    seal.fill(Qt::red);
    m_picture = path("seal.png");
    QVERIFY(seal.save(m_picture));
    QVERIFY(PdfFixture::writePages(path("base.pdf"), 2, QPageSize::A4));
    QVERIFY(copyTo(path("base.pdf"), path("form.pdf")));
    // The field is added before signing, so it belongs to the signed revision and filling or
    // deleting it counts as a later change.
    QCOMPARE(editIncrementally(m_ctx, path("form.pdf"),
                               [this](pdf_document *doc) { addTextField(m_ctx, doc, "Name"); }),
             QByteArray());
    // Both sources also get a variant in which qpdf has packed the objects into object streams.
    // The test checks that added, moved and deleted objects are judged the same way there.
    for (const char *name : {"base", "form"}) {
        QByteArray output;
        QVERIFY2(OpensslTool::runTool("qpdf", {"--object-streams=generate", path(QString(name) + ".pdf"),
                                               path(QString(name) + "-objstm.pdf")},
                                      &output)
                     == 0,
                 output);
    }
    // The name must be the one signedFile passes to PdfSigner, which signs this existing field.
    const SignatureField locked{"Sig1", 0, 50, 600, 150, 650, 0};
    QVERIFY(PdfFixture::addSignatureFields(path("base.pdf"), path("lock-field.pdf"), {locked}));
    QVERIFY(PdfFixture::addSignatureFields(path("form.pdf"), path("form-lock-field.pdf"), {locked}));
}

void TestPdfChanges::cleanupTestCase()
{
    fz_drop_context(m_ctx);
}

QString TestPdfChanges::sign(const QString &src, const QString &dst, int certify, int mdpLevel)
{
    // Cleared first, so the members not set below are zero.
    pdf_sign_params_s p{};
    p.page = 0;
    p.rect[0] = 300, p.rect[1] = 600, p.rect[2] = 500, p.rect[3] = 700;
    qstrncpy(p.image_path, QFile::encodeName(m_picture).constData(), sizeof(p.image_path));
    p.certify = certify;
    p.mdp_level = mdpLevel;
    // Held in variables because the calls get plain pointers, which must stay valid until sign_pfx
    // returns.
    const QByteArray in = QFile::encodeName(src), out = QFile::encodeName(dst), key = QFile::encodeName(m_pfx);
    const char *error = nullptr;
    fz_var(error);
    fz_try(m_ctx) sign_pfx(m_ctx, in.constData(), key.constData(), kPin.constData(), "", out.constData(), &p);
    fz_catch(m_ctx) error = fz_caught_message(m_ctx);
    return error ? QString() : dst;
}

// A new signed copy of the two-page file (with a filled-in-later text field when asked).
QString TestPdfChanges::signedFile(Signature signature, bool withTextField)
{
    const QString out = path(QStringLiteral("signed-%1.pdf").arg(++m_files));
    const QString src = path(withTextField ? "form.pdf" : "base.pdf");
    switch (signature) {
    case Signature::Approval: return sign(src, out, 0, 0);
    case Signature::ApprovalOfObjectStreams:
        return sign(path(withTextField ? "form-objstm.pdf" : "base-objstm.pdf"), out, 0, 0);
    // mdp_level is one less than P: levels 0, 1 and 2 stand for P 1, 2 and 3. It means something
    // only with certify set, so the approval cases pass 0 for both.
    case Signature::CertifiedP1: return sign(src, out, 1, 0);
    case Signature::CertifiedP2: return sign(src, out, 1, 1);
    case Signature::CertifiedP3: return sign(src, out, 1, 2);
    case Signature::Locked:
        return m_pdfsig->sign(path(withTextField ? "form-lock-field.pdf" : "lock-field.pdf"), out, "Sig1") ? out
                                                                                                            : QString();
    }
    return QString();
}

QByteArray TestPdfChanges::revise(Revision revision, const QString &file)
{
    fz_context *ctx = m_ctx;
    switch (revision) {
    case Revision::None: return QByteArray();
    case Revision::TextAnnotation:
        return editIncrementally(ctx, file, [ctx](pdf_document *doc) { addTextAnnotation(ctx, doc); });
    case Revision::TextAnnotationInObjectStream:
        return appendObjectStreamRevision(ctx, file) ? QByteArray() : QByteArray("not appended");
    case Revision::SecondSignature: {
        const QString second = file + QStringLiteral(".second");
        // The second signature goes into a new file that then takes the place of the first. The
        // conditions run left to right, so the file is not removed unless signing worked.
        if (sign(file, second, 0, 0).isEmpty() || !QFile::remove(file) || !QFile::rename(second, file))
            return "not signed again";
        return QByteArray();
    }
    case Revision::NewTextField:
        return editIncrementally(ctx, file, [ctx](pdf_document *doc) { addTextField(ctx, doc, "Later"); });
    case Revision::TextFieldFilled:
        return editIncrementally(ctx, file, [ctx](pdf_document *doc) { fillTextField(ctx, doc); });
    case Revision::WidgetDeleted:
        return editIncrementally(ctx, file, [ctx](pdf_document *doc) { deleteTextField(ctx, doc); });
    case Revision::DssWithVri:
        return editIncrementally(ctx, file, [ctx](pdf_document *doc) { addDss(ctx, doc, true); });
    case Revision::DssWithoutVri:
        return editIncrementally(ctx, file, [ctx](pdf_document *doc) { addDss(ctx, doc, false); });
    case Revision::PageAdded: return editIncrementally(ctx, file, [ctx](pdf_document *doc) { addPage(ctx, doc); });
    case Revision::PagesReordered:
        return editIncrementally(ctx, file, [ctx](pdf_document *doc) { reorderPages(ctx, doc); });
    case Revision::ContentRewritten:
        return editIncrementally(ctx, file, [ctx](pdf_document *doc) { rewriteContent(ctx, doc); });
    case Revision::RepairingBytes:
        // Past the last kilobyte the library looks for startxref in, so it must rebuild the file.
        return append(file, QByteArray(4096, 'x')) ? QByteArray() : QByteArray("not appended");
    case Revision::BrokenObject: return appendBrokenRevision(ctx, file) ? QByteArray() : QByteArray("not appended");
    }
    // Reached only for a value outside the enum. The text is not empty, so the test fails instead
    // of passing unchanged.
    return "unknown revision";
}

void TestPdfChanges::laterRevision_data()
{
    QTest::addColumn<Signature>("signature");
    QTest::addColumn<Revision>("revision");
    QTest::addColumn<int>("status");
    // kind and changed describe the first change node and are compared only when nodes is not 0;
    // in the other rows their zeros are placeholders.
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("changed");

    // The local changed is the mismatch status; the column named changed is the flag of a single
    // node.
    const int valid = FNK_STATUS_VALID, changed = FNK_STATUS_MISMATCH;
    QTest::newRow("none, approval") << Signature::Approval << Revision::None << valid << 0 << 0 << 0;
    QTest::newRow("none, certified P 1") << Signature::CertifiedP1 << Revision::None << valid << 0 << 0 << 0;
    QTest::newRow("none, locked") << Signature::Locked << Revision::None << valid << 0 << 0 << 0;
    QTest::newRow("annotation, approval") << Signature::Approval << Revision::TextAnnotation << valid << 1 << 1 << 0;
    QTest::newRow("annotation, certified P 3")
        << Signature::CertifiedP3 << Revision::TextAnnotation << valid << 1 << 1 << 0;
    // P 2 permits form filling and signing but no annotations, so the same note that passes under
    // P 3 is a mismatch here and its node is marked as changed.
    QTest::newRow("annotation, certified P 2")
        << Signature::CertifiedP2 << Revision::TextAnnotation << changed << 1 << 1 << 1;
    // P 1 permits no change, and the mismatch is expected without a single node to explain it.
    QTest::newRow("annotation, certified P 1")
        << Signature::CertifiedP1 << Revision::TextAnnotation << changed << 0 << 0 << 0;
    QTest::newRow("annotation, locked") << Signature::Locked << Revision::TextAnnotation << changed << 1 << 1 << 1;
    // The note is noticed inside an object stream too, but its node has kind 0 where a note saved
    // as a plain object has kind 1.
    QTest::newRow("object stream, certified P 2")
        << Signature::CertifiedP2 << Revision::TextAnnotationInObjectStream << changed << 1 << 0 << 1;
    QTest::newRow("object stream, approval")
        << Signature::Approval << Revision::TextAnnotationInObjectStream << valid << 1 << 0 << 0;
    QTest::newRow("second signature, approval")
        << Signature::Approval << Revision::SecondSignature << valid << 0 << 0 << 0;
    QTest::newRow("second signature, certified P 2")
        << Signature::CertifiedP2 << Revision::SecondSignature << valid << 0 << 0 << 0;
    // Adding a field counts as a mismatch even under an approval signature and under P 3, unlike
    // filling one that was there when the file was signed.
    QTest::newRow("new text field, approval") << Signature::Approval << Revision::NewTextField << changed << 1 << 1
                                              << 1;
    QTest::newRow("new text field, certified P 3")
        << Signature::CertifiedP3 << Revision::NewTextField << changed << 1 << 1 << 1;
    QTest::newRow("text field filled, approval")
        << Signature::Approval << Revision::TextFieldFilled << valid << 1 << 2 << 0;
    QTest::newRow("text field filled, certified P 2")
        << Signature::CertifiedP2 << Revision::TextFieldFilled << valid << 1 << 2 << 0;
    // A deleted widget leaves nothing to describe, so the status alone tells of it.
    QTest::newRow("widget deleted, approval") << Signature::Approval << Revision::WidgetDeleted << changed << 0 << 0
                                              << 0;
    QTest::newRow("widget deleted, approval of object streams")
        << Signature::ApprovalOfObjectStreams << Revision::WidgetDeleted << changed << 0 << 0 << 0;
    QTest::newRow("DSS with VRI, locked") << Signature::Locked << Revision::DssWithVri << valid << 0 << 0 << 0;
    QTest::newRow("DSS without VRI, locked") << Signature::Locked << Revision::DssWithoutVri << changed << 0 << 0 << 0;
    QTest::newRow("page added, approval") << Signature::Approval << Revision::PageAdded << changed << 0 << 0 << 0;
    // Swapping the pages adds and removes none, so the status stays valid, while the row above
    // with an additional page does not.
    QTest::newRow("pages reordered, approval") << Signature::Approval << Revision::PagesReordered << valid << 0 << 0
                                               << 0;
    QTest::newRow("page added, approval of object streams")
        << Signature::ApprovalOfObjectStreams << Revision::PageAdded << changed << 0 << 0 << 0;
    QTest::newRow("pages reordered, approval of object streams")
        << Signature::ApprovalOfObjectStreams << Revision::PagesReordered << valid << 0 << 0 << 0;
    QTest::newRow("content rewritten, certified P 2")
        << Signature::CertifiedP2 << Revision::ContentRewritten << changed << 0 << 0 << 0;
    QTest::newRow("content rewritten, certified P 3")
        << Signature::CertifiedP3 << Revision::ContentRewritten << changed << 0 << 0 << 0;
    // The same rewrite is a mismatch under the certifying signatures above. An approval signature
    // sets no limits on later changes of this sort.
    QTest::newRow("content rewritten, approval")
        << Signature::Approval << Revision::ContentRewritten << valid << 0 << 0 << 0;
    QTest::newRow("repair, approval") << Signature::Approval << Revision::RepairingBytes << changed << 0 << 0 << 0;
    // The object that cannot be loaded ends the field's check, the file repaired on the way.
    QTest::newRow("broken object, approval")
        << Signature::Approval << Revision::BrokenObject << int(FNK_STATUS_NOT_VERIFIED) << 0 << 0 << 0;
    QTest::newRow("repair, locked") << Signature::Locked << Revision::RepairingBytes << changed << 0 << 0 << 0;
}

void TestPdfChanges::laterRevision()
{
    QFETCH(Signature, signature);
    QFETCH(Revision, revision);
    QFETCH(int, status);
    QFETCH(int, nodes);
    QFETCH(int, kind);
    QFETCH(int, changed);

    // These two revisions need a text field that existed at signing. NewTextField starts without
    // one, so the field it adds is the only one.
    const bool formFile = revision == Revision::TextFieldFilled || revision == Revision::WidgetDeleted;
    const QString file = signedFile(signature, formFile);
    QVERIFY(!file.isEmpty());
    QCOMPARE(revise(revision, file), QByteArray());
    // The two excluded revisions damage the file on purpose, so qpdf and the signature report
    // would have nothing dependable to say about them.
    if (revision != Revision::RepairingBytes && revision != Revision::BrokenObject) {
        QByteArray output;
        const int checked = OpensslTool::runTool("qpdf", {"--check", file}, &output);
        // qpdf only warns of a free entry over an object it knew in an object stream.
        const bool freedFromStream = signature == Signature::ApprovalOfObjectStreams
                                     && revision == Revision::WidgetDeleted && checked == 3
                                     && output.count("WARNING") == 1 && output.contains("unexpected xref entry type");
        QVERIFY2(checked == 0 || freedFromStream, output);
        const QByteArray report = m_pdfsig->report(file);
        // A second implementation confirms that the signature itself holds, so a mismatch reported
        // below comes from the later change and not from a broken signature.
        QVERIFY2(report.contains("Signature is Valid"), report);
        if (revision != Revision::None)
            QVERIFY2(!report.contains("Total document signed") || revision == Revision::SecondSignature, report);
    }

    pdf_info_s info{};
    const QByteArray name = QFile::encodeName(file);
    const char *error = nullptr;
    fz_var(error);
    fz_try(m_ctx) verifypdf(m_ctx, name.constData(), &info);
    fz_catch(m_ctx) error = fz_caught_message(m_ctx);
    QVERIFY2(!error, error);
    // info lives on the stack, so the deleter releases just what verifypdf allocated inside it.
    // From here on a failing check can return early without leaking.
    const std::unique_ptr<pdf_info_s, std::function<void(pdf_info_s *)>> release(
        &info, [this](pdf_info_s *i) { free_pdf_info(m_ctx, i); });
    QVERIFY(info.sigs);
    // The first record belongs to the signature that was there before the revision; a second
    // signature follows as next.
    const pdf_sig_widget_info_s *rec = info.sigs;
    QCOMPARE(rec->status, status);
    const QList<Change> list = changes(rec);
    QCOMPARE(list.size(), nodes);
    // Each row expects one node at most, so looking at the first is enough.
    if (nodes) {
        QCOMPARE(list[0].kind, kind);
        QCOMPARE(list[0].changed, changed);
    }
    if (revision == Revision::SecondSignature) {
        QVERIFY(rec->next);
        // The new signature was made last, so nothing comes after it and it must be valid whatever
        // the first one allows.
        QCOMPARE(rec->next->status, int(FNK_STATUS_VALID));
    }
}

// What a change node tells of the annotation it stands for.
void TestPdfChanges::textAnnotationNode()
{
    const QString file = signedFile(Signature::Approval, false);
    QVERIFY(!file.isEmpty());
    QCOMPARE(revise(Revision::TextAnnotation, file), QByteArray());
    pdf_info_s info{};
    const QByteArray name = QFile::encodeName(file);
    fz_try(m_ctx) verifypdf(m_ctx, name.constData(), &info);
    fz_catch(m_ctx) QFAIL(fz_caught_message(m_ctx));
    // The node is copied so that info can be released before the checks, each of which leaves the
    // function when it fails. With no node at all an empty one is used, and the check of the type
    // fails instead of a null pointer being read.
    const pdf_annot_change_s node = info.sigs && info.sigs->changes ? *info.sigs->changes : pdf_annot_change_s{};
    free_pdf_info(m_ctx, &info);
    QCOMPARE(QByteArray(node.type), QByteArray("Annot"));
    QCOMPARE(QByteArray(node.subtype), QByteArray("Text"));
    // A text note is no form field, so the field type stays empty.
    QCOMPARE(QByteArray(node.field_type), QByteArray());
    // Counted from 0: the second page, where addTextAnnotation puts the note.
    QCOMPARE(node.page, 1);
    QCOMPARE(node.rect[0], 100.0f);
    QCOMPARE(node.rect[2], 120.0f);
    // The height is compared instead of the two y values, so the check does not depend on which
    // edge of the page they are measured from.
    QCOMPARE(node.rect[3] - node.rect[1], 20.0f);
    // One annotation was added, so one node is expected. The pointer is only compared with null
    // and not followed, as the list has been freed.
    QVERIFY(!node.next);
}

QTEST_MAIN(TestPdfChanges)
#include "tst_pdfchanges.moc"

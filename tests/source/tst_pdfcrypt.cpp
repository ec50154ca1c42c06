/*
 * Tests the PDF encryption layer from both sides: files written with it are read back by qpdf,
 * mutool and the openssl tool, and files made by qpdf or by hand are opened through it.
 * initTestCase builds one clear source file, its reference picture and two recipient certificates,
 * and the tests compare their encrypted copies with these. Files, MuPDF context and certificates
 * are shared by the tests, while private keys are installed by the tests that need them and taken
 * away by cleanup. MuPDF errors are caught in small helpers and turned into message strings or
 * null results, so that a test can compare them.
 */
#include "pdf/pdf-crypt.h"
#include "pdf/pdf-safe.h"
#include "pdf/pdf-write.h"


#include "CryptoFixtures.h"
#include "TestHttpServer.h"
#include "helpers/download.h"
#include "norbex_c_entries.h"

#include "OpensslTool.h"
#include "PdfFixture.h"
#include "PdfSamples.h"
#include "RecipientKeys.h"

#include <openssl/evp.h>
#include <openssl/pkcs7.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The document opened through the program's crypt layer, or the thrown message.
pdf_document *openDocument(fz_context *ctx, const char *path, QByteArray *error)
{
    // fz_try is built on setjmp, so a local changed inside the block has no certain value after a
    // throw unless fz_var marks it. The same holds for the other fz_var lines here.
    pdf_document *doc = nullptr;
    const char *message = nullptr;
    fz_var(doc);
    fz_var(message);
    fz_try(ctx) doc = pdf_open_document(ctx, path);
    fz_catch(ctx) message = fz_caught_message(ctx);
    // The message lives in the context and the next error overwrites it, so it is copied here. On
    // success error is left as it was, and a caller that reuses one must clear it first.
    if (message)
        *error = message;
    return doc;
}

// fz_needs_certificate of the file opened as any document; -1 when it does not open.
int needsCertificate(fz_context *ctx, const QString &file)
{
    const QByteArray name = QFile::encodeName(file);
    fz_document *doc = nullptr;
    // A file that opens answers 0 or 1, so -1 keeps a failure to open apart from a plain no.
    int answer = -1;
    fz_var(doc);
    fz_var(answer);
    fz_try(ctx)
    {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, name.constData());
        answer = fz_needs_certificate(ctx, doc);
    }
    // Runs after success and after a throw alike. When the open itself threw, doc is still null,
    // which MuPDF's drop functions accept.
    fz_always(ctx) fz_drop_document(ctx, doc);
    fz_catch(ctx) answer = -1;
    return answer;
}

// Page 1 at 72 dpi as RGB samples of w x h, NULL when it does not render.
fz_pixmap *renderFirstPage(fz_context *ctx, pdf_document *doc)
{
    fz_pixmap *pixmap = nullptr;
    fz_var(pixmap);
    // The identity matrix maps one PDF point to one pixel, which is 72 dpi. The last 0 asks for no
    // alpha, so each pixel takes three bytes, as imageOf expects.
    fz_try(ctx) pixmap = fz_new_pixmap_from_page_number(ctx, &doc->super, 0, fz_identity, fz_device_rgb(ctx), 0);
    fz_catch(ctx) pixmap = nullptr;
    return pixmap;
}

// Takes over the pixmap and drops it; the caller must not use it afterwards. A null pixmap gives a
// null image, so a failed rendering can be passed straight in.
QImage imageOf(fz_context *ctx, fz_pixmap *pixmap)
{
    if (!pixmap)
        return QImage();
    // The view borrows the pixmap's samples. The stride has to be passed because QImage otherwise
    // assumes rows padded to four bytes: a row 201 pixels wide is 603 bytes, where QImage would
    // step 604.
    const QImage view(fz_pixmap_samples(ctx, pixmap), fz_pixmap_width(ctx, pixmap), fz_pixmap_height(ctx, pixmap),
                      int(fz_pixmap_stride(ctx, pixmap)), QImage::Format_RGB888);
    // The deep copy must come before the drop, since the view points into memory that the drop
    // frees.
    QImage copy = view.copy();
    fz_drop_pixmap(ctx, pixmap);
    return copy;
}

// What mutool draws of page 1 at 72 dpi, with the password when one is given.
QImage mutoolPage(const QString &file, const QString &out, const QString &password)
{
    // Resolution and colour space match renderFirstPage, otherwise the pictures could not be
    // compared pixel by pixel.
    QStringList arguments{"draw", "-q", "-r", "72", "-c", "rgb", "-o", out};
    if (!password.isEmpty())
        arguments << "-p" << password;
    // The exit status decides, not the presence of the output: callers reuse the same out path,
    // and a picture left by an earlier run would pass for this one.
    if (OpensslTool::runTool("mutool", arguments << file << "1") != 0)
        return QImage();
    // QImage's comparison also looks at the pixel format, so the loaded picture is brought to the
    // one imageOf produces.
    return QImage(out).convertToFormat(QImage::Format_RGB888);
}

// A one-page file whose trailer names the Encrypt dictionary given.
QByteArray encryptedFile(const QByteArray &encrypt)
{
    // There is no cross-reference table, so the reader has to find the objects by scanning. That
    // lets a dictionary of any length be put in as object 4 without computing offsets.
    return "%PDF-1.6\n"
           "1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n"
           "2 0 obj <</Type /Pages /Kids [3 0 R] /Count 1>> endobj\n"
           "3 0 obj <</Type /Page /Parent 2 0 R /MediaBox [0 0 200 100]>> endobj\n"
           "4 0 obj "
        + encrypt
        + " endobj\n"
          "trailer <</Root 1 0 R /Encrypt 4 0 R"
          " /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]>>\n%%EOF\n";
}

// encryptpdf with its error caught: empty when it succeeded, else the thrown message.
QByteArray encrypt(fz_context *ctx, const QString &src, const QString &dst, const char *owner, const char *user,
                   pdf_obj *recipients, int permissions, int method, int metadata)
{
    // The encoded names are held in locals because encryptpdf gets bare pointers into them, which
    // must stay valid for the whole call.
    const QByteArray in = QFile::encodeName(src), out = QFile::encodeName(dst);
    const char *error = nullptr;
    fz_var(error);
    fz_try(ctx)
        encryptpdf(ctx, in.constData(), out.constData(), owner, user, recipients, permissions, method, metadata);
    fz_catch(ctx) error = fz_caught_message(ctx);
    // A null pointer means nothing was thrown, and this becomes an empty array; callers compare
    // with QByteArray() for success.
    return error ? QByteArray(error) : QByteArray();
}

// The array of DER certificate strings the save takes.
pdf_obj *certificateArray(fz_context *ctx, const QList<TestIdentity> &holders)
{
    // Made without a document, so it can outlive any opened file. The caller owns the array and
    // drops it after the save.
    pdf_obj *array = pdf_new_array(ctx, nullptr, holders.size());
    for (const TestIdentity &holder : holders) {
        // Keeps the DER bytes alive while the push copies them into a new PDF string.
        const QByteArray der = holder.certificate().der();
        pdf_array_push_string(ctx, array, der.constData(), size_t(der.size()));
    }
    return array;
}

// A metadata stream (Type Metadata, Subtype XML) added to the catalogue of the file, in place.
bool addMetadata(fz_context *ctx, const QString &file, const QByteArray &xmp)
{
    const QByteArray name = QFile::encodeName(file);
    pdf_document *doc = nullptr;
    fz_buffer *buf = nullptr;
    bool ok = true;
    fz_var(doc);
    fz_var(buf);
    fz_try(ctx)
    {
        doc = pdf_open_document(ctx, name.constData());
        buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char *>(xmp.constData()),
                                             size_t(xmp.size()));
        // This reference is local: it is dropped once the stream has been made from the
        // dictionary, while the buffer's reference is dropped in the always block.
        pdf_obj *dict = pdf_new_dict(ctx, doc, 2);
        pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Metadata));
        pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(XML));
        // The final 0 says that the data is not already compressed, so the XMP text goes in as
        // plain bytes.
        pdf_obj *stream = pdf_add_stream(ctx, doc, buf, dict, 0);
        pdf_drop_obj(ctx, dict);
        // The drop variant hands the only local reference to the catalogue, so stream must not be
        // dropped again.
        pdf_dict_put_drop(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)), PDF_NAME(Metadata), stream);
        // The defaults ask for a full rewrite without compression, which leaves the metadata words
        // searchable in the source file.
        pdf_write_options opts = pdf_default_write_options;
        pdf_save_document(ctx, doc, name.constData(), &opts);
    }
    fz_always(ctx)
    {
        fz_drop_buffer(ctx, buf);
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx) ok = false;
    return ok;
}

// A file that cannot be opened reads as empty, so a test that needs the bytes to be there has to
// check for that itself.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The stored bytes of stream object num in a file written without object streams.
QByteArray storedStream(const QByteArray &file, int num)
{
    // The leading newline stops a match inside a longer number: looking for 5 must not stop at "15
    // 0 obj".
    const int at = file.indexOf("\n" + QByteArray::number(num) + " 0 obj");
    const int keyword = at < 0 ? -1 : file.indexOf("stream", at);
    // The search is limited to the text between the object header and its stream keyword, so the
    // Length of a later object is not picked up. Length has to be a direct number. If the object
    // was not found, at and keyword are both -1 and the searched text is empty.
    const QRegularExpressionMatch length
        = QRegularExpression("/Length (\\d+)").match(QString::fromLatin1(file.mid(at, keyword - at)));
    if (keyword < 0 || !length.hasMatch())
        return QByteArray();
    // Skips the six letters of "stream" and then the line end, which may be CR LF or LF alone.
    int start = keyword + 6;
    start += file.at(start) == '\r' ? 1 : 0;
    start += file.at(start) == '\n' ? 1 : 0;
    // The length is counted rather than searching for the end keyword, since encrypted bytes can
    // hold any sequence.
    return file.mid(start, length.captured(1).toInt());
}

// The object numbers of the first page's content stream and of the catalogue's metadata.
QPair<int, int> streamNumbers(fz_context *ctx, const QString &file)
{
    // Called on the clear source only. The numbers are then used in the encrypted copies as well,
    // which relies on the save keeping object numbers.
    QByteArray error;
    pdf_document *doc = openDocument(ctx, QFile::encodeName(file).constData(), &error);
    QPair<int, int> numbers(0, 0);
    fz_var(numbers);
    fz_try(ctx)
    {
        // The dictionary lookup returns the reference unresolved, so its number can be read. An
        // entry that is no reference gives 0, which no real object has.
        numbers.first = pdf_to_num(ctx, pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, 0), PDF_NAME(Contents)));
        numbers.second = pdf_to_num(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Metadata"));
    }
    fz_catch(ctx) numbers = QPair<int, int>(0, 0);
    pdf_drop_document(ctx, doc);
    return numbers;
}

// The file key of the public-key handler from the envelope's seed, as its documentation gives it.
QByteArray fileKey(const QByteArray &seed, const QList<QByteArray> &envelopes, int method, bool metadata)
{
    // The order of the input is part of the key: seed, then the envelopes as they stand in
    // Recipients, then the metadata marker. SHA-256 serves the 256-bit method and SHA-1 the
    // others.
    QCryptographicHash hash(method == 5 ? QCryptographicHash::Sha256 : QCryptographicHash::Sha1);
    hash.addData(seed);
    for (const QByteArray &envelope : envelopes)
        hash.addData(envelope);
    // Four 0xff bytes go in only when the metadata stays clear, so a reader that gets this setting
    // wrong derives another key.
    if (!metadata)
        hash.addData(QByteArray(4, '\xff'));
    // Cuts the digest to the cipher's key size: 5 bytes for 40-bit RC4, 16 of SHA-1's 20 for the
    // 128-bit methods, and all 32 of SHA-256 for AES 256.
    return hash.result().left(method == 5 ? 32 : method == 2 ? 5 : 16);
}

// Derives the key for one object from the file key. With AES 256 the file key is used as it is;
// the older methods mix in the object number, so equal streams in different objects encrypt
// differently.
QByteArray objectKey(const QByteArray &key, int num, int method)
{
    if (method == 5)
        return key;
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(key);
    // The low three bytes of the object number, lowest first, then two bytes of generation. The
    // generation is fixed at 0, so only such objects can be decrypted. Number 300 gives 2c 01 00
    // 00 00.
    const char extra[5] = {char(num & 0xff), char((num >> 8) & 0xff), char((num >> 16) & 0xff), 0, 0};
    md5.addData(extra, 5);
    // The AES variant adds this fixed salt; without it, the key would be the one RC4 uses for the
    // same object.
    if (method == 4)
        md5.addData("sAlT", 4);
    // The key is five bytes longer than the file key but at most 16: a 5-byte file key gives 10
    // bytes, a 16-byte one gives 16.
    return md5.result().left(qMin(key.size() + 5, 16));
}

// The stream decrypted by the crypto library: AES-CBC after its IV, or RC4.
QByteArray decryptStream(const QByteArray &key, const QByteArray &data, int method)
{
    EVP_CIPHER_CTX *cipher = EVP_CIPHER_CTX_new();
    // Decryption may write up to one block more than it was given, hence the slack beyond the
    // input size.
    QByteArray out(data.size() + 32, 0);
    auto *to = reinterpret_cast<unsigned char *>(out.data());
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *in = reinterpret_cast<const unsigned char *>(data.constData());
    int len = 0, tail = 0;
    bool ok = cipher;
    // AES data starts with its 16-byte IV and padding makes at least one more block, so fewer than
    // 32 bytes cannot be valid. For RC4 the cipher is set first, then the key length, then the
    // key: the default length is 16 bytes and would be wrong for the 10-byte keys of method 2.
    if (ok && method >= 4)
        ok = data.size() >= 32
            && EVP_DecryptInit_ex(cipher, method == 5 ? EVP_aes_256_cbc() : EVP_aes_128_cbc(), nullptr, k, in)
            && EVP_DecryptUpdate(cipher, to, &len, in + 16, data.size() - 16);
    else if (ok)
        ok = EVP_DecryptInit_ex(cipher, EVP_rc4(), nullptr, nullptr, nullptr)
            && EVP_CIPHER_CTX_set_key_length(cipher, key.size())
            && EVP_DecryptInit_ex(cipher, nullptr, nullptr, k, nullptr)
            && EVP_DecryptUpdate(cipher, to, &len, in, data.size());
    // For AES this checks and strips the padding, so a wrong key nearly always ends here with an
    // empty result. For RC4 it adds nothing.
    ok = ok && EVP_DecryptFinal_ex(cipher, to + len, &tail);
    EVP_CIPHER_CTX_free(cipher);
    return ok ? out.left(len + tail) : QByteArray();
}

} // namespace

// Qt Test runs the private slots in the order declared and calls each _data slot first to get the
// rows of its test. The cleanup slot runs after every row, also when a failed check has returned
// early.
class TestPdfCrypt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void standardFiles_data();
    void standardFiles();
    void certificateEncryptedRefused();
    void hostileDictionaries_data();
    void hostileDictionaries();
    void passwordEncryption_data();
    void passwordEncryption();
    void reencryption_data();
    void reencryption();
    void encryptionRefused_data();
    void encryptionRefused();
    void recipientEncryption_data();
    void recipientEncryption();
    void recipientRevocation();
    void openedEnvelopes_data();
    void openedEnvelopes();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    bool writeFile(const QString &name, const QByteArray &bytes) const;

    // The directory and everything written in it go away with the test object. Several tests write
    // the same names again, so no file here should be taken as lasting beyond its test, apart from
    // the source.
    QTemporaryDir m_dir;
    // The Encrypt dictionary of file as the crypt layer reads it, printed; empty when it does not open.
    // With envelopes, the strings of its Recipients go there.
    QByteArray encryptDictionary(const QString &file, QByteArray *error, QList<QByteArray> *envelopes = nullptr);
    QImage ourPage(const QString &file, const char *password);

    // Created in initTestCase without locking functions, so it may be used from one thread only.
    fz_context *m_ctx = nullptr;
    // The clear two-page file with metadata that the encrypted copies are made from. Tests read it
    // and must not change it.
    QString m_source;
    // Page 1 of the source as mutool draws it, made once; both our rendering and mutool's of the
    // encrypted copies are held against it.
    QImage m_sourcePage;
    // Certificates with their private keys. Encrypting needs only the certificate; the key has
    // effect on opening only once a test installs it.
    QList<TestIdentity> m_recipients;
    TestHttpServer m_server;
};

QByteArray TestPdfCrypt::encryptDictionary(const QString &file, QByteArray *error, QList<QByteArray> *envelopes)
{
    // The Encrypt dictionary itself is not encrypted, so a password file can be inspected here
    // without authenticating. A certificate file needs an installed key, because without one the
    // open fails.
    pdf_document *doc = openDocument(m_ctx, QFile::encodeName(file).constData(), error);
    if (!doc)
        return QByteArray();
    QByteArray text;
    fz_buffer *buf = nullptr;
    fz_output *out = nullptr;
    fz_var(buf);
    fz_var(out);
    fz_try(m_ctx)
    {
        buf = fz_new_buffer(m_ctx, 256);
        out = fz_new_output_with_buffer(m_ctx, buf);
        pdf_obj *dict = pdf_dict_get(m_ctx, pdf_trailer(m_ctx, doc), PDF_NAME(Encrypt));
        // Printed in the tight form, without spaces between names. The expected entries depend on
        // that: "/CFM/AESV2" would not match a loosely printed dictionary.
        pdf_print_obj(m_ctx, out, pdf_resolve_indirect(m_ctx, dict), 1, 0);
        // The older layout keeps Recipients at the top of the dictionary and the newer one in the
        // crypt filter, so both places are tried in turn.
        pdf_obj *strings = pdf_dict_gets(m_ctx, dict, "Recipients");
        if (!strings)
            strings = pdf_dict_gets(m_ctx, pdf_dict_getp(m_ctx, dict, "CF/DefaultCryptFilter"), "Recipients");
        // Skipped when the caller wants no envelopes, and when no Recipients were found, as a null
        // array has length 0. The bytes are copied with their length because DER may contain
        // zeros.
        for (int i = 0; envelopes && i < pdf_array_len(m_ctx, strings); i++)
            *envelopes << QByteArray(pdf_to_str_buf(m_ctx, pdf_array_get(m_ctx, strings, i)),
                                     int(pdf_to_str_len(m_ctx, pdf_array_get(m_ctx, strings, i))));
        // Closing flushes the output; reading the buffer earlier could miss the end of the text.
        fz_close_output(m_ctx, out);
        unsigned char *data = nullptr;
        // Only a pointer into the buffer is returned, so the text is copied before the always
        // block drops it.
        const size_t len = fz_buffer_storage(m_ctx, buf, &data);
        text = QByteArray(reinterpret_cast<const char *>(data), int(len));
    }
    fz_always(m_ctx)
    {
        fz_drop_output(m_ctx, out);
        fz_drop_buffer(m_ctx, buf);
        pdf_drop_document(m_ctx, doc);
    }
    fz_catch(m_ctx) text.clear();
    return text;
}

QImage TestPdfCrypt::ourPage(const QString &file, const char *password)
{
    QByteArray error;
    pdf_document *doc = openDocument(m_ctx, QFile::encodeName(file).constData(), &error);
    if (!doc)
        return QImage();
    QImage page;
    // A null password skips authentication, for files that a certificate opens. A refused password
    // leaves the image null, which never equals the source page.
    if (!password || pdf_authenticate_password(m_ctx, doc, password))
        page = imageOf(m_ctx, renderFirstPage(m_ctx, doc));
    pdf_drop_document(m_ctx, doc);
    return page;
}

bool TestPdfCrypt::writeFile(const QString &name, const QByteArray &bytes) const
{
    // Opening for writing empties an existing file, so rows may reuse a name. A short write counts
    // as failure.
    QFile file(path(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void TestPdfCrypt::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Done before the first key is generated and the first document is opened, since both depend
    // on OpenSSL.
    norbex_openssl_init();
    m_ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    QVERIFY(m_ctx);
    m_source = path("source.pdf");
    // The metadata has to be added before any test runs: object numbers and stream bytes are later
    // read from this finished file.
    QVERIFY(PdfFixture::writePages(m_source, 2));
    QVERIFY(addMetadata(m_ctx, m_source, "<x:xmpmeta xmlns:x='adobe:ns:meta/'>clear words</x:xmpmeta>"));
    m_sourcePage = mutoolPage(m_source, path("source.png"), QString());
    QVERIFY(!m_sourcePage.isNull());
    // Two holders are needed so that one envelope can be addressed to more than one recipient.
    for (const char *name : {"Recipient One", "Recipient Two"})
        m_recipients << TestIdentity::selfSigned(TestKey::generate(KeyType::Rsa), CertificateProfile::endEntity(name));
}

void TestPdfCrypt::cleanup()
{
    // Tests that expect a refusal for lack of a key depend on this, since a failed check elsewhere
    // returns before that test could remove its keys.
    RecipientKeys::remove();
}

void TestPdfCrypt::cleanupTestCase()
{
    fz_drop_context(m_ctx);
}

// The first column holds the qpdf arguments that follow the two passwords: the key length, then
// its options. The plus binds tighter than the shift, so each list is joined before it is stored.
void TestPdfCrypt::standardFiles_data()
{
    QTest::addColumn<QStringList>("qpdf");
    QTest::addColumn<int>("revision");
    const QStringList rc4 = {"--use-aes=n"};
    QTest::newRow("R2") << QStringList{"40"} << 2;
    QTest::newRow("R3") << QStringList{"128"} + rc4 << 3;
    // With RC4 at 128 bits qpdf would choose revision 3, as in the row before; forcing V4 gives
    // the crypt filter form.
    QTest::newRow("R4 RC4, clear metadata") << QStringList{"128", "--force-V4", "--cleartext-metadata"} + rc4 << 4;
    QTest::newRow("R4 AES") << QStringList{"128", "--use-aes=y"} << 4;
    QTest::newRow("R4 AES, clear metadata") << QStringList{"128", "--use-aes=y", "--cleartext-metadata"} << 4;
    QTest::newRow("R6") << QStringList{"256"} << 6;
}

// Without a user password the pages are MuPDF's own; with one, either password opens the file
// as mutool does with it, and nothing else does.
void TestPdfCrypt::standardFiles()
{
    QFETCH(QStringList, qpdf);
    QFETCH(int, revision);
    for (const QString &user : {QString(), QStringLiteral("user")}) {
        // The rows of revision 4 share their file names, so each run of qpdf overwrites the file
        // of the row before.
        const QString file = path(QStringLiteral("standard-%1-%2.pdf").arg(revision).arg(user));
        // qpdf expects the user password before the owner password, then the key length and
        // options up to the double dash. The weak crypto switch is needed for the RC4 rows.
        const QStringList options
            = QStringList{"--allow-weak-crypto", "--encrypt", user, "owner"} + qpdf + QStringList{"--", m_source, file};
        QCOMPARE(OpensslTool::runTool("qpdf", options), 0);
        QByteArray error;
        pdf_document *doc = openDocument(m_ctx, QFile::encodeName(file).constData(), &error);
        QVERIFY2(doc, error.constData());
        QCOMPARE(pdf_crypt_revision(m_ctx, doc->crypt), revision);
        QCOMPARE(pdf_needs_password(m_ctx, doc), user.isEmpty() ? 0 : 1);
        QCOMPARE(pdf_needs_certificate(m_ctx, doc), 0);
        QCOMPARE(needsCertificate(m_ctx, file), 0);
        if (!user.isEmpty()) {
            // The wrong password comes first, while nothing has been authenticated. The successful
            // calls after it leave the document ready for rendering below.
            QCOMPARE(pdf_authenticate_password(m_ctx, doc, "wrong"), 0);
            // The result is a set of bits, 2 for the user password and 4 for the owner password.
            // Only the owner bit is checked here, so a result that also carries the user bit would
            // pass.
            QCOMPARE(pdf_authenticate_password(m_ctx, doc, "owner") & 4, 4);
            QCOMPARE(pdf_authenticate_password(m_ctx, doc, "user"), 2);
        }
        const QImage ours = imageOf(m_ctx, renderFirstPage(m_ctx, doc));
        pdf_drop_document(m_ctx, doc);
        const QImage theirs = mutoolPage(file, path("mutool.png"), user);
        // Checked before the comparison because two null images are equal, and two failed
        // renderings would otherwise pass.
        QVERIFY(!ours.isNull());
        QCOMPARE(ours.size(), theirs.size());
        QVERIFY(ours == theirs);
    }
}

// No key store: a file for certificate holders is recognised and refused with the handler's reason.
void TestPdfCrypt::certificateEncryptedRefused()
{
    QVERIFY(writeFile("certificate.pdf", PdfSamples::certificateEncrypted()));
    QByteArray error;
    pdf_document *doc = openDocument(m_ctx, QFile::encodeName(path("certificate.pdf")).constData(), &error);
    QVERIFY(!doc);
    QCOMPARE(error, QByteArray("not found useful recipient"));
}

void TestPdfCrypt::hostileDictionaries_data()
{
    QTest::addColumn<QByteArray>("encrypt");
    QTest::addColumn<QByteArray>("message");
    // The shared part of the public-key dictionaries. Each row replaces %1 in a copy of the crypt
    // filter with its own Recipients, and works on a copy because replace edits in place.
    const QByteArray s5 = "/Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V 4 /R 4 /StmF /DefaultCryptFilter"
                          " /StrF /DefaultCryptFilter ";
    const QByteArray cf = "/CF <</DefaultCryptFilter <</CFM /AESV2 /Length 16 %1>>>>";
    QTest::newRow("no Filter") << QByteArray("<</V 1 /R 2 /O <00> /U <00> /P -4>>")
                               << QByteArray("unspecified encryption handler");
    QTest::newRow("unknown Filter") << QByteArray("<</Filter /Mine /V 1 /R 2>>")
                                    << QByteArray("unknown encryption handler: 'Mine'");
    QTest::newRow("unknown V") << QByteArray("<</Filter /Standard /V 7 /R 2>>")
                               << QByteArray("unknown encryption version: 7");
    QTest::newRow("unknown R") << QByteArray("<</Filter /Standard /V 2 /R 9 /Length 128>>")
                               << QByteArray("unknown encryption revision: 9");
    // 41 bits is not a whole number of bytes, so the length is refused before O and U, which are
    // missing here, are asked for.
    QTest::newRow("odd Length") << QByteArray("<</Filter /Standard /V 2 /R 3 /Length 41>>")
                                << QByteArray("invalid key length: 41");
    QTest::newRow("short O") << QByteArray("<</Filter /Standard /V 2 /R 3 /Length 128 /O <00> /U <00> /P -4>>")
                             << QByteArray("invalid encryption entry O");
    // O and U have 96 hex digits, which is 48 bytes, and OE has 64, which is 32 bytes. These are
    // the sizes revision 6 wants, so the check gets as far as UE, which has one byte.
    QTest::newRow("short UE") << QByteArray("<</Filter /Standard /V 5 /R 6 /O <" + QByteArray(96, '0') + "> /U <"
                                            + QByteArray(96, '0') + "> /OE <" + QByteArray(64, '0')
                                            + "> /UE <00> /P -4>>")
                              << QByteArray("invalid encryption entry UE");
    QTest::newRow("wrong crypt filter name")
        << QByteArray("<</Filter /Standard /V 4 /R 4 /StmF /Other /CF <</Other <</CFM /V2>>>>>>")
        << QByteArray("Crypt Filter not Identity or StdCF or DefaultCryptFilter or DefEmbeddedFile (0 0 R)");
    // StdCF is a valid filter name for the password handler but not for the public-key one, hence
    // a message with a shorter list of names.
    QTest::newRow("public key, StdCF") << QByteArray("<</Filter /Adobe.PubSec /V 4 /R 4 /StmF /StdCF /StrF /StdCF"
                                                     " /CF <</StdCF <</CFM /AESV2>>>>>>")
                                       << QByteArray("Crypt Filter DefaultCryptFilter or DefEmbeddedFile (0 0 R)");
    QTest::newRow("no Recipients") << "<<" + s5 + QByteArray(cf).replace("%1", "") + ">>"
                                   << QByteArray("Crypt Filter parse recipients error (0 0 R)");
    QTest::newRow("Recipients not an array") << "<<" + s5 + QByteArray(cf).replace("%1", "/Recipients (x)") + ">>"
                                             << QByteArray("Crypt Filter parse recipients error (0 0 R)");
    QTest::newRow("empty Recipients") << "<<" + s5 + QByteArray(cf).replace("%1", "/Recipients []") + ">>"
                                      << QByteArray("not found useful recipient");
    QTest::newRow("a number among Recipients") << "<<" + s5 + QByteArray(cf).replace("%1", "/Recipients [7]") + ">>"
                                               << QByteArray("parse recipient fail");
    QTest::newRow("an empty string among Recipients")
        << "<<" + s5 + QByteArray(cf).replace("%1", "/Recipients [()]") + ">>" << QByteArray("parse recipient fail");
    // An envelope that cannot be read ends with the same message as an empty array, while an entry
    // that is no string or an empty string is a parse error.
    QTest::newRow("garbage envelope") << "<<" + s5 + QByteArray(cf).replace("%1", "/Recipients [<3082ffff00>]") + ">>"
                                      << QByteArray("not found useful recipient");
    QTest::newRow("envelope without RecipientInfo")
        << "<<" + s5
               + QByteArray(cf).replace("%1", "/Recipients [<304006092A864886F70D010703A03330310201003100302A06092A864"
                                              "886F70D010701301D0609608648016503040102041000000000000000000000000000"
                                              "000000>]")
               + ">>"
        << QByteArray("parse recipient num is 0");
    // Without crypt filters the Recipients stand directly in the Encrypt dictionary, so this row
    // reaches the other place they are read from.
    QTest::newRow("top-level Recipients, V 2")
        << QByteArray("<</Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s4 /V 2 /R 3 /Length 128"
                      " /Recipients [<3003020100>]>>")
        << QByteArray("not found useful recipient");
    QTest::newRow("public key, unknown CFM")
        << "<<" + s5 + "/CF <</DefaultCryptFilter <</CFM /Mine /Recipients [<3003020100>]>>>>>>"
        << QByteArray("unknown crypt method in crypt filter DefaultCryptFilter");
}

// Each broken dictionary is refused with its reason; nothing is read beyond what it holds.
void TestPdfCrypt::hostileDictionaries()
{
    QFETCH(QByteArray, encrypt);
    QFETCH(QByteArray, message);
    QVERIFY(writeFile("hostile.pdf", encryptedFile(encrypt)));
    QByteArray error;
    pdf_document *doc = openDocument(m_ctx, QFile::encodeName(path("hostile.pdf")).constData(), &error);
    // Dropped before the check so that a file opened against expectation does not leak. Afterwards
    // the pointer is only compared with null.
    pdf_drop_document(m_ctx, doc);
    QVERIFY(!doc);
    QCOMPARE(error, message);
}

void TestPdfCrypt::passwordEncryption_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("metadata");
    QTest::addColumn<QList<QByteArray>>("entries");
    QTest::addColumn<QList<QByteArray>>("absent");
    // Version 1 has no way to say that metadata is clear, so the request has no effect: no entry
    // is written and the metadata is encrypted with the rest.
    QTest::newRow("RC4 40, metadata asked clear") << 2 << 0 << QList<QByteArray>{"/R 2", "/V 1", "/Length 40"}
                                                   << QList<QByteArray>{"/EncryptMetadata", "/CF"};
    // Clear metadata needs a crypt filter, so RC4 is written as version 4 here. With encrypted
    // metadata the same method gives revision 3, as the reencryption rows show.
    QTest::newRow("RC4 128, metadata clear")
        << 3 << 0 << QList<QByteArray>{"/R 4", "/V 4", "/CFM/V2", "/EncryptMetadata false", "/StmF/StdCF"}
        << QList<QByteArray>{"/AESV2"};
    // Encrypted metadata is the default in the format, so the entry is left out rather than
    // written as true.
    QTest::newRow("AES 128") << 4 << 1 << QList<QByteArray>{"/R 4", "/V 4", "/CFM/AESV2", "/AuthEvent/DocOpen"}
                             << QList<QByteArray>{"/EncryptMetadata", "/OE"};
    QTest::newRow("AES 256") << 5 << 1 << QList<QByteArray>{"/R 6", "/V 5", "/CFM/AESV3", "/OE", "/UE", "/Perms"}
                             << QList<QByteArray>{"/EncryptMetadata"};
}

// qpdf and mutool open the file with either password and not without; the pages are the source's.
void TestPdfCrypt::passwordEncryption()
{
    QFETCH(int, method);
    QFETCH(int, metadata);
    QFETCH(QList<QByteArray>, entries);
    QFETCH(QList<QByteArray>, absent);
    const QString file = path(QStringLiteral("password-%1-%2.pdf").arg(method).arg(metadata));
    // -4 has every bit set but the lowest two, which grants all permissions.
    QCOMPARE(encrypt(m_ctx, m_source, file, "owner", "user", nullptr, -4, method, metadata), QByteArray());
    QByteArray error;
    const QByteArray dict = encryptDictionary(file, &error);
    for (const QByteArray &entry : entries)
        QVERIFY2(dict.contains(entry), (dict + error).constData());
    for (const QByteArray &entry : absent)
        QVERIFY2(!dict.contains(entry), dict.constData());
    QVERIFY(dict.contains("/Filter/Standard"));
    QByteArray output;
    QCOMPARE(OpensslTool::runTool("qpdf", {"--check", "--password=user", file}, &output), 0);
    QCOMPARE(OpensslTool::runTool("qpdf", {"--show-encryption", "--password=owner", file}, &output), 0);
    QVERIFY2(output.contains("Supplied password is owner password"), output.constData());
    QVERIFY(OpensslTool::runTool("qpdf", {"--check", file}, &output) != 0);
    for (const QString password : {"user", "owner"})
        QVERIFY(mutoolPage(file, path("encrypted.png"), password) == m_sourcePage);
    // A failed run must give a null image here although encrypted.png from the runs above still
    // exists.
    QVERIFY(mutoolPage(file, path("encrypted.png"), "nothing").isNull());
    QVERIFY(ourPage(file, "user") == m_sourcePage);
    // The number comes from the clear source and is used to address the metadata stream in the
    // encrypted copy.
    const QString metadataObject = QString::number(streamNumbers(m_ctx, m_source).second);
    QCOMPARE(OpensslTool::runTool("qpdf", {"--password=user", "--show-object=" + metadataObject,
                                           "--filtered-stream-data", file},
                                  &output),
             0);
    QVERIFY2(output.contains("clear words"), output.constData());
    // Searches the raw file for the XMP words. They may appear only in the RC4 128 row: the 40-bit
    // row also passes 0 for metadata, but its words must still be hidden.
    if (metadata == 0 && method == 3)
        QVERIFY2(fileBytes(file).contains("clear words"), "metadata written clear");
    else
        QVERIFY(!fileBytes(file).contains("clear words"));
}

void TestPdfCrypt::reencryption_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QByteArray>("shown");
    // Method 1 removes the encryption, although the call still passes passwords.
    QTest::newRow("no encryption") << 1 << QByteArray("File is not encrypted");
    QTest::newRow("AES 256") << 5 << QByteArray("R = 6");
    QTest::newRow("RC4 128") << 3 << QByteArray("R = 3");
}

// An encrypted file is read with its own key while the copy is written with the new one.
void TestPdfCrypt::reencryption()
{
    QFETCH(int, method);
    QFETCH(QByteArray, shown);
    const QString source = path("aes128-source.pdf");
    QFile::remove(source);
    // The user password is empty, so the file opens without authentication; encryptpdf is given
    // passwords for the new file only.
    QCOMPARE(OpensslTool::runTool("qpdf", {"--encrypt", "", "first", "128", "--use-aes=y", "--", m_source, source}), 0);
    const QString file = path(QStringLiteral("reencrypted-%1.pdf").arg(method));
    QCOMPARE(encrypt(m_ctx, source, file, "owner", "user", nullptr, -4, method, 1), QByteArray());
    QByteArray output;
    // For method 1 the password is superfluous and qpdf ignores it, so one command serves all
    // rows.
    QCOMPARE(OpensslTool::runTool("qpdf", {"--show-encryption", "--password=user", file}, &output), 0);
    QVERIFY2(output.contains(shown), output.constData());
    QCOMPARE(OpensslTool::runTool("qpdf", {"--check", "--password=user", file}, &output), 0);
    const QString password = method == 1 ? QString() : QStringLiteral("user");
    QVERIFY(mutoolPage(file, path("reencrypted.png"), password) == m_sourcePage);
}

void TestPdfCrypt::encryptionRefused_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("incremental");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("unknown method") << 6 << false << QByteArray("invalid encryption method");
    // Method 1 is included because removing encryption changes it too: an incremental save keeps
    // the old bytes, which stay encrypted with the old key.
    for (int method = 1; method <= 5; method++)
        QTest::newRow(qPrintable(QStringLiteral("incremental, method %1").arg(method)))
            << method << true << QByteArray("Can't do incremental writes when changing encryption");
}

// A refused save writes nothing: the destination keeps its bytes.
void TestPdfCrypt::encryptionRefused()
{
    QFETCH(int, method);
    QFETCH(bool, incremental);
    QFETCH(QByteArray, message);
    const QString file = path("refused.pdf");
    // QFile::copy does not overwrite, so the file of the previous row has to go first.
    QFile::remove(file);
    QVERIFY(QFile::copy(m_source, file));
    const QByteArray before = fileBytes(file);
    QByteArray error;
    // Source and destination are the same file, so a save that opened its output before checking
    // the method would destroy the input.
    if (!incremental)
        error = encrypt(m_ctx, file, file, "owner", "user", nullptr, -4, method, 1);
    else {
        pdf_document *doc = openDocument(m_ctx, QFile::encodeName(file).constData(), &error);
        QVERIFY(doc);
        // encryptpdf has no parameter for incremental saving, so the options are filled in here
        // and the save is called directly.
        fnk_write_options opts = {pdf_default_write_options, 1, nullptr};
        opts.pdf.do_incremental = 1;
        opts.pdf.do_encrypt = method;
        const QByteArray name = QFile::encodeName(file);
        const char *thrown = nullptr;
        fz_var(thrown);
        fz_try(m_ctx) fnk_save_document(m_ctx, doc, name.constData(), &opts);
        fz_catch(m_ctx) thrown = fz_caught_message(m_ctx);
        error = thrown ? QByteArray(thrown) : QByteArray();
        pdf_drop_document(m_ctx, doc);
    }
    QCOMPARE(error, message);
    QCOMPARE(fileBytes(file), before);
}

void TestPdfCrypt::recipientEncryption_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("metadata");
    QTest::addColumn<int>("recipients");
    QTest::addColumn<QList<QByteArray>>("entries");
    QTest::newRow("AES 128, two certificates")
        << 4 << 1 << 2
        << QList<QByteArray>{"/SubFilter/adbe.pkcs7.s5", "/DefaultCryptFilter", "/CFM/AESV2", "/R 4"};
    QTest::newRow("AES 256") << 5 << 1 << 1 << QList<QByteArray>{"/SubFilter/adbe.pkcs7.s5", "/CFM/AESV3", "/R 6"};
    // The 40-bit method uses the older layout without crypt filters, so the envelope is expected
    // at the top of the dictionary.
    QTest::newRow("RC4 40") << 2 << 1 << 1 << QList<QByteArray>{"/SubFilter/adbe.pkcs7.s4", "/V 1", "/R 2"};
    QTest::newRow("RC4 128, metadata clear")
        << 3 << 0 << 1 << QList<QByteArray>{"/SubFilter/adbe.pkcs7.s5", "/CFM/V2", "/EncryptMetadata false"};
}

// One envelope names every recipient and holds a seed and P; with a key at hand the file opens
// as the source, reports its recipient, and without one it is refused.
void TestPdfCrypt::recipientEncryption()
{
    QFETCH(int, method);
    QFETCH(int, metadata);
    QFETCH(int, recipients);
    QFETCH(QList<QByteArray>, entries);
    const QString file = path(QStringLiteral("recipients-%1-%2.pdf").arg(method).arg(metadata));
    const QList<TestIdentity> holders = m_recipients.mid(0, recipients);
    pdf_obj *certs = certificateArray(m_ctx, holders);
    // As 32 bits this is 0xfffff0c0, the value looked for at the end of the decrypted message
    // below.
    const int permissions = -3904;
    const QByteArray error = encrypt(m_ctx, m_source, file, nullptr, nullptr, certs, permissions, method, metadata);
    pdf_drop_obj(m_ctx, certs);
    QCOMPARE(error, QByteArray());

    // No key is installed yet, so the open fails and the dictionary comes back empty with the
    // reason in refusal.
    QByteArray refusal;
    QVERIFY(encryptDictionary(file, &refusal).isEmpty());
    QCOMPARE(refusal, QByteArray("not found useful recipient"));

    // Only the last holder's key is installed. With two recipients that is the second, so the
    // reader has to look past the first entry of the envelope.
    const QList<TestIdentity> keyHolders = holders.mid(recipients - 1);
    RecipientKeys::install(keyHolders);
    QByteArray opened;
    QList<QByteArray> envelopes;
    const QByteArray dict = encryptDictionary(file, &opened, &envelopes);
    QVERIFY2(dict.contains("/Filter/Adobe.PubSec"), (dict + opened).constData());
    for (const QByteArray &entry : entries)
        QVERIFY2(dict.contains(entry), dict.constData());
    QCOMPARE(dict.count("/Recipients"), 1);
    QVERIFY(ourPage(file, nullptr) == m_sourcePage);
    QCOMPARE(needsCertificate(m_ctx, file), 1);
    pdf_info_s info = {};
    const QByteArray name = QFile::encodeName(file);
    const char *thrown = nullptr;
    fz_var(thrown);
    fz_try(m_ctx) verifypdf(m_ctx, name.constData(), &info);
    fz_catch(m_ctx) thrown = fz_caught_message(m_ctx);
    // Whatever follows works from the bytes already read, so the key is taken away before the
    // first check that could leave the test.
    RecipientKeys::remove();
    QVERIFY2(!thrown, thrown);
    // These checks read memory owned by info, so they must come before free_pdf_info.
    QCOMPARE(info.encrypt.kind, int(FNK_ENCRYPT_CERTIFICATE));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(info.encrypt.cert), info.encrypt.cert_len),
             keyHolders.first().certificate().der());
    QCOMPARE(info.encrypt.permissions, permissions);
    QCOMPARE(info.encrypt.length, method == 2 ? 40 : method == 5 ? 256 : 128);
    // Version 1 cannot leave metadata clear, so 1 is expected for method 2 whatever was asked.
    QCOMPARE(info.encrypt.encrypt_metadata, method == 2 ? 1 : metadata);
    QCOMPARE(info.encrypt.method, method <= 3 ? int(FNK_CRYPT_RC4) : int(FNK_CRYPT_AES));
    free_pdf_info(m_ctx, &info);

    // The envelope opens with each recipient's key, independently of the program.
    QCOMPARE(envelopes.size(), 1);
    const QByteArray envelope = envelopes.first();
    QVERIFY(writeFile("envelope.der", envelope));
    for (int i = 0; i < holders.size(); i++) {
        QVERIFY(writeFile("recipient.pem", holders[i].certificate().pem()));
        QVERIFY(writeFile("recipient.key", holders[i].key().privateKeyPem()));
        // Naming any provider stops openssl from loading its default one by itself, so both are
        // listed.
        QCOMPARE(OpensslTool::run({"cms", "-decrypt", "-inform", "DER", "-binary", "-provider", "legacy", "-provider",
                                   "default", "-in", path("envelope.der"), "-recip", path("recipient.pem"), "-inkey",
                                   path("recipient.key"), "-out", path("message.bin")}),
                 0);
        const QByteArray message = fileBytes(path("message.bin"));
        // 20 bytes of seed followed by 4 bytes of permissions, highest byte first.
        QCOMPARE(message.size(), 24);
        QCOMPARE(message.right(4), QByteArray::fromHex("fffff0c0"));
    }

    // The key derived from the seed opens a page's content with the crypto library alone.
    const bool encryptsMetadata = method == 2 || metadata;
    // message.bin is the one left by the last turn of the loop; the recipients share one message,
    // so any turn would do. The envelope bytes enter the digest exactly as stored in the file.
    const QByteArray key = fileKey(fileBytes(path("message.bin")).left(20), envelopes, method, encryptsMetadata);
    const int num = streamNumbers(m_ctx, m_source).first;
    QVERIFY(num > 0);
    const QByteArray stored = storedStream(fileBytes(file), num);
    QVERIFY(!stored.isEmpty());
    // Both sides are stored bytes, so this also requires that the save did not recompress the
    // content stream.
    QCOMPARE(decryptStream(objectKey(key, num, method), stored, method), storedStream(fileBytes(m_source), num));

    // Other readers name the handler they lack.
    QByteArray output;
    // The exit status is ignored, as the tool is expected to fail; only its message counts.
    OpensslTool::runTool("pdfinfo", {file}, &output);
    QVERIFY2(output.contains("Adobe.PubSec"), output.constData());
}

namespace {

// Counts the status queries alone. Fetching the root certificate also reaches the server and must
// not be mistaken for one.
int ocspRequests(const TestHttpServer &server)
{
    int count = 0;
    for (const TestHttpRequest &request : server.requests())
        count += request.path == "/ocsp" ? 1 : 0;
    return count;
}

// A cached answer would stand in for the responder: each check here asks it.
void forgetOcspAnswers()
{
    // An empty path would make QDir mean the current directory, and the recursive removal would
    // then delete that.
    const QString folder = QString::fromUtf8(get_ocsps_path());
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

} // namespace

// The recipient certificate that opens a file is checked once: a revoked one is refused at once
// the next time, a good one is asked about again only after ten others; an unreachable responder
// does not stop the opening, and a password file asks nothing.
void TestPdfCrypt::recipientRevocation()
{
    QVERIFY(m_server.start());
    const TestIdentity root
        = TestIdentity::selfSigned(TestKey::generate(KeyType::Rsa), CertificateProfile::authority("Crypt Root"));
    // Shared with the route's handler, because the server is a member and keeps the handler after
    // this function has returned.
    auto responder = std::make_shared<TestOcspResponder>(root, root);
    m_server.route("/root.crt", TestHttpResponse::ok(root.certificate().der()));
    m_server.route("/ocsp", [responder](const TestHttpRequest &request) {
        return TestHttpResponse::ok(responder->respond(request.body));
    });
    QList<TestIdentity> holders;
    QStringList files;
    // The 13 holders have fixed parts: 0 is revoked, 1 is asked about twice, 2 to 11 are the ten
    // others that push it out, and 12 stays unchecked until the server is stopped.
    for (int i = 0; i < 13; i++) {
        CertificateProfile profile = CertificateProfile::endEntity(QStringLiteral("Holder %1").arg(i));
        profile.ocspUrl = m_server.url("/ocsp");
        profile.caIssuersUrl = m_server.url("/root.crt");
        holders << root.issue(TestKey::generate(KeyType::Rsa), profile);
        if (i == 0)
            responder->markRevoked(holders[i].certificate(), QDateTime::currentDateTimeUtc().addDays(-1));
        else
            responder->markGood(holders[i].certificate());
        files << path(QStringLiteral("holder-%1.pdf").arg(i));
        pdf_obj *certs = certificateArray(m_ctx, {holders[i]});
        const QByteArray error = encrypt(m_ctx, m_source, files[i], nullptr, nullptr, certs, -4, 4, 1);
        pdf_drop_obj(m_ctx, certs);
        QCOMPARE(error, QByteArray());
    }
    QByteArray error;
    // Clears the stored answers before each open, so when no request is counted the result must
    // have been remembered in the process. The document is dropped at once, and only whether it
    // opened is returned.
    const auto opens = [&](const QString &file) {
        error.clear();
        forgetOcspAnswers();
        pdf_document *doc = openDocument(m_ctx, QFile::encodeName(file).constData(), &error);
        pdf_drop_document(m_ctx, doc);
        return doc != nullptr;
    };

    QVERIFY(!opens(files[0]));
    QCOMPARE(error, QByteArray("not found useful recipient"));
    // Neither encrypting for the 13 holders nor an open that finds no key has asked the responder.
    QCOMPARE(ocspRequests(m_server), 0);

    RecipientKeys::install(holders);
    QVERIFY(!opens(files[0]));
    QCOMPARE(error, QByteArray("crypt cert revoked"));
    int asked = ocspRequests(m_server);
    QVERIFY(asked > 0);
    // The second refusal must leave the count unchanged, so it comes from the remembered result.
    QVERIFY(!opens(files[0]));
    QCOMPARE(error, QByteArray("crypt cert revoked"));
    QCOMPARE(ocspRequests(m_server), asked);

    QVERIFY2(opens(files[1]), error.constData());
    QVERIFY(ocspRequests(m_server) > asked);
    asked = ocspRequests(m_server);
    QVERIFY(opens(files[1]));
    QCOMPARE(ocspRequests(m_server), asked);
    // Indices 2 to 11 are exactly ten other certificates, after which holder 1 has to be asked
    // about again. One fewer would not reach the limit described above.
    for (int i = 2; i <= 11; i++)
        QVERIFY2(opens(files[i]), error.constData());
    asked = ocspRequests(m_server);
    QVERIFY(opens(files[1]));
    QVERIFY(ocspRequests(m_server) > asked);

    const QString standard = path("password-4-1.pdf");
    // The empty user password lets the file open without authentication, and the total request
    // count then covers every route, not just the status queries.
    QCOMPARE(encrypt(m_ctx, m_source, standard, "owner", "", nullptr, -4, 4, 1), QByteArray());
    asked = m_server.requestCount();
    QVERIFY(opens(standard));
    QCOMPARE(m_server.requestCount(), asked);

    // Holder 12 has not been opened before, so no remembered result can answer for it and the
    // failed query itself is put to the test.
    m_server.stop();
    QVERIFY2(opens(files[12]), error.constData());
}

namespace {

// The DER of an envelope of the content for the holder, with AES: any cipher is read.
QByteArray envelopeFor(const TestIdentity &holder, const QByteArray &content)
{
    STACK_OF(X509) *certs = sk_X509_new_null();
    BIO *in = BIO_new_mem_buf(content.constData(), content.size());
    // The binary flag keeps the content byte for byte. Without it line feeds are turned into CR
    // LF, and the 20 bytes of 0x0a used below would become 40. If any step fails, p7 is null and
    // the result is empty.
    PKCS7 *p7 = certs && in && sk_X509_push(certs, holder.certificate().x509())
        ? PKCS7_encrypt(certs, in, EVP_aes_128_cbc(), PKCS7_BINARY)
        : nullptr;
    unsigned char *der = nullptr;
    // With a null pointer i2d_PKCS7 allocates the output itself, which is why OPENSSL_free
    // releases it. A negative length means failure and is raised to 0 below.
    const int len = p7 ? i2d_PKCS7(p7, &der) : 0;
    const QByteArray envelope(reinterpret_cast<const char *>(der), qMax(len, 0));
    OPENSSL_free(der);
    PKCS7_free(p7);
    BIO_free(in);
    // Frees the list only; the certificate in it still belongs to the holder.
    sk_X509_free(certs);
    return envelope;
}

} // namespace

void TestPdfCrypt::openedEnvelopes_data()
{
    QTest::addColumn<int>("content");
    QTest::addColumn<QByteArray>("encrypt");
    QTest::addColumn<QByteArray>("message");
    // Enough for the seed but without the 4 bytes of permissions, so it decrypts and is then
    // refused for its size.
    QTest::newRow("20 bytes") << 20
                              << QByteArray("/V 4 /R 4 /StmF /DefaultCryptFilter"
                                            " /CF <</DefaultCryptFilter <</CFM /AESV2 /Recipients [%1]>>>>")
                              << QByteArray("decrypt data fail");
    // The content has the full 24 bytes, so the refusal comes from the key length: the stream
    // filter asks for 32 bytes, while the filter that carries the Recipients states 16.
    QTest::newRow("key longer than its digest")
        << 24
        << QByteArray("/V 5 /R 6 /StrF /DefaultCryptFilter /StmF /DefEmbeddedFile"
                      " /CF <</DefaultCryptFilter <</CFM /None /Length 16 /Recipients [%1]>>"
                      " /DefEmbeddedFile <</CFM /AESV3 /Length 32>>>>")
        << QByteArray("crypt->length error");
}

// An envelope that opens must hold a seed and permissions, and give a key its digest can fill.
void TestPdfCrypt::openedEnvelopes()
{
    QFETCH(int, content);
    QFETCH(QByteArray, encrypt);
    QFETCH(QByteArray, message);
    const TestIdentity &holder = m_recipients.first();
    const QByteArray envelope = envelopeFor(holder, QByteArray(content, '\x0a'));
    QVERIFY(!envelope.isEmpty());
    // The envelope goes in as a hexadecimal string, so its bytes need no escaping in the PDF
    // syntax.
    QVERIFY(writeFile("opened.pdf", encryptedFile("<</Filter /Adobe.PubSec "
                                                  + QByteArray(encrypt).replace("%1", "<" + envelope.toHex() + ">")
                                                  + ">>")));
    // Without the key the open would stop at "not found useful recipient" and never reach the
    // checks on the content.
    RecipientKeys::install({holder});
    QByteArray error;
    pdf_document *doc = openDocument(m_ctx, QFile::encodeName(path("opened.pdf")).constData(), &error);
    pdf_drop_document(m_ctx, doc);
    QVERIFY(!doc);
    QCOMPARE(error, message);
}

// The class is declared in this source file rather than a header, so the code moc generates for it
// has to be included after it.
QTEST_MAIN(TestPdfCrypt)
#include "tst_pdfcrypt.moc"

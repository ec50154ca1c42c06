#include "pdf/pdf-crypt.h"

#include "OpensslTool.h"
#include "PdfFixture.h"
#include "PdfSamples.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The document opened through the program's crypt layer, or the thrown message.
pdf_document *openDocument(fz_context *ctx, const char *path, QByteArray *error)
{
    pdf_document *doc = nullptr;
    const char *message = nullptr;
    fz_var(doc);
    fz_var(message);
    fz_try(ctx) doc = pdf_open_document(ctx, path);
    fz_catch(ctx) message = fz_caught_message(ctx);
    if (message)
        *error = message;
    return doc;
}

// Page 1 at 72 dpi as RGB samples of w x h, NULL when it does not render.
fz_pixmap *renderFirstPage(fz_context *ctx, pdf_document *doc)
{
    fz_pixmap *pixmap = nullptr;
    fz_var(pixmap);
    fz_try(ctx) pixmap = fz_new_pixmap_from_page_number(ctx, &doc->super, 0, fz_identity, fz_device_rgb(ctx), 0);
    fz_catch(ctx) pixmap = nullptr;
    return pixmap;
}

QImage imageOf(fz_context *ctx, fz_pixmap *pixmap)
{
    if (!pixmap)
        return QImage();
    const QImage view(fz_pixmap_samples(ctx, pixmap), fz_pixmap_width(ctx, pixmap), fz_pixmap_height(ctx, pixmap),
                      int(fz_pixmap_stride(ctx, pixmap)), QImage::Format_RGB888);
    QImage copy = view.copy();
    fz_drop_pixmap(ctx, pixmap);
    return copy;
}

// What mutool draws of page 1 at 72 dpi, with the password when one is given.
QImage mutoolPage(const QString &file, const QString &out, const QString &password)
{
    QStringList arguments{"draw", "-q", "-r", "72", "-c", "rgb", "-o", out};
    if (!password.isEmpty())
        arguments << "-p" << password;
    if (OpensslTool::runTool("mutool", arguments << file << "1") != 0)
        return QImage();
    return QImage(out).convertToFormat(QImage::Format_RGB888);
}

// A one-page file whose trailer names the Encrypt dictionary given.
QByteArray encryptedFile(const QByteArray &encrypt)
{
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

} // namespace

class TestPdfCrypt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void standardFiles_data();
    void standardFiles();
    void certificateEncryptedRefused();
    void hostileDictionaries_data();
    void hostileDictionaries();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    bool writeFile(const QString &name, const QByteArray &bytes) const;

    QTemporaryDir m_dir;
    fz_context *m_ctx = nullptr;
    QString m_source;
};

bool TestPdfCrypt::writeFile(const QString &name, const QByteArray &bytes) const
{
    QFile file(path(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void TestPdfCrypt::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    QVERIFY(m_ctx);
    m_source = path("source.pdf");
    QVERIFY(PdfFixture::writePages(m_source, 2));
}

void TestPdfCrypt::cleanupTestCase()
{
    fz_drop_context(m_ctx);
}

void TestPdfCrypt::standardFiles_data()
{
    QTest::addColumn<QStringList>("qpdf");
    QTest::addColumn<int>("revision");
    const QStringList rc4 = {"--use-aes=n"};
    QTest::newRow("R2") << QStringList{"40"} << 2;
    QTest::newRow("R3") << QStringList{"128"} + rc4 << 3;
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
        const QString file = path(QStringLiteral("standard-%1-%2.pdf").arg(revision).arg(user));
        const QStringList options = QStringList{"--allow-weak-crypto", "--encrypt", user, "owner"} + qpdf + QStringList{"--", m_source, file};
        QCOMPARE(OpensslTool::runTool("qpdf", options), 0);
        QByteArray error;
        pdf_document *doc = openDocument(m_ctx, QFile::encodeName(file).constData(), &error);
        QVERIFY2(doc, error.constData());
        QCOMPARE(pdf_crypt_revision(m_ctx, doc->crypt), revision);
        QCOMPARE(pdf_needs_password(m_ctx, doc), user.isEmpty() ? 0 : 1);
        QCOMPARE(pdf_needs_certificate(m_ctx, doc), 0);
        if (!user.isEmpty()) {
            QCOMPARE(pdf_authenticate_password(m_ctx, doc, "wrong"), 0);
            QCOMPARE(pdf_authenticate_password(m_ctx, doc, "owner") & 4, 4);
            QCOMPARE(pdf_authenticate_password(m_ctx, doc, "user"), 2);
        }
        const QImage ours = imageOf(m_ctx, renderFirstPage(m_ctx, doc));
        pdf_drop_document(m_ctx, doc);
        const QImage theirs = mutoolPage(file, path("mutool.png"), user);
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
    QTest::newRow("odd Length") << QByteArray("<</Filter /Standard /V 2 /R 3 /Length 41>>")
                                << QByteArray("invalid key length: 41");
    QTest::newRow("short O") << QByteArray("<</Filter /Standard /V 2 /R 3 /Length 128 /O <00> /U <00> /P -4>>")
                             << QByteArray("invalid encryption entry O");
    QTest::newRow("short UE") << QByteArray("<</Filter /Standard /V 5 /R 6 /O <" + QByteArray(96, '0') + "> /U <"
                                            + QByteArray(96, '0') + "> /OE <" + QByteArray(64, '0')
                                            + "> /UE <00> /P -4>>")
                              << QByteArray("invalid encryption entry UE");
    QTest::newRow("wrong crypt filter name")
        << QByteArray("<</Filter /Standard /V 4 /R 4 /StmF /Other /CF <</Other <</CFM /V2>>>>>>")
        << QByteArray("Crypt Filter not Identity or StdCF or DefaultCryptFilter or DefEmbeddedFile (0 0 R)");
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
    QTest::newRow("garbage envelope") << "<<" + s5 + QByteArray(cf).replace("%1", "/Recipients [<3082ffff00>]") + ">>"
                                      << QByteArray("not found useful recipient");
    QTest::newRow("top-level Recipients, V 2")
        << QByteArray("<</Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s4 /V 2 /R 3 /Length 128 /Recipients [<3003020100>]>>")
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
    pdf_drop_document(m_ctx, doc);
    QVERIFY(!doc);
    QCOMPARE(error, message);
}

QTEST_MAIN(TestPdfCrypt)
#include "tst_pdfcrypt.moc"

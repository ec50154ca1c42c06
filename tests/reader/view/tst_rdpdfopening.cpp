/*
 * Opens PDF files through working copies and checks what the viewer depends on: page sizes,
 * rendered pixels, signature records, and that nothing stays behind in the work root.
 * initTestCase() builds a two-page file with a signature on its second page, and most tests only
 * read that file. RdPdfOpening owns the copy and the document until handOver() passes them on, so
 * several tests place it in an inner scope to see what its destruction leaves. Rendering is
 * compared with the mutool program, and one encrypted sample is made with qpdf, so both must be
 * installed.
 */
#include "CT_SealData.h"
#include "CryptoFixtures.h"
#include "PdfFixture.h"
#include "PdfSamples.h"
#include "PdfSigner.h"
#include "WorkRoot.h"
#include "rdpdfdocument.h"
#include "rdpdfopening.h"
#include "rdpdfverificationthread.h"
#include "rdpdfworkingcopy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <memory>

namespace {

const QByteArray kPin = "123456";

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Taken before and after an opening and compared, which reveals leftovers. Hidden entries are
// included so that dot files count as well.
QStringList rootEntries()
{
    return QDir(WorkRoot::path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// A page with ink on it: rendered text, not a blank sheet.
bool hasInk(const QImage& image)
{
    // One pixel darker than middle grey is enough. A null image has no rows and therefore counts
    // as blank.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                return true;
        }
    }
    return false;
}

// mutool's rendering of one page (counted from 1) at 144 dpi.
QImage mutoolDraw(const QString& file, int page)
{
    // The drawing lies beside the source file and goes away with the test folder.
    const QString drawn = file + QStringLiteral(".pnm");
    QProcess mutool;
    // PDF units are 1/72 inch, so 144 dpi corresponds to zoom 2.0 in renderPage().
    mutool.start(QStringLiteral("mutool"),
                 {"draw", "-q", "-r", "144", "-c", "rgb", "-o", drawn, file, QString::number(page)});
    // A null image signals that mutool could not run or failed, and callers check for it before
    // comparing.
    if (!mutool.waitForFinished() || mutool.exitCode() != 0)
        return QImage();
    // Converted to the format renderPage() delivers, so that comparing the images compares pixels.
    return QImage(drawn).convertToFormat(QImage::Format_RGB888);
}

} // namespace

class TestRdPdfOpening : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void opensSignedDocument();
    void recordsOnlyOnTheirPage();
    void failedOpeningsLeaveNothing_data();
    void failedOpeningsLeaveNothing();
    void pageThatCannotRender();
    void workingCopies();
    void sourceInTheTemporaryFolderStays();
    void pixelSizeAsRendered_data();
    void pixelSizeAsRendered();
    void rendersAsMutoolDraws();
    void emptyUserPasswordOpens();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    TestIdentity m_root;
    TestIdentity m_signer;
    QString m_signed;
};

void TestRdPdfOpening::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_root = TestIdentity::selfSigned(TestKey::generate(KeyType::Rsa), CertificateProfile::authority("PDF Root"));
    m_signer = m_root.issue(TestKey::generate(KeyType::Rsa), CertificateProfile::endEntity("PDF Signer"));
    QVERIFY(!m_signer.isNull());
    // With this root as the only trusted one, the signer's certificate status is expected to be 0.
    QVERIFY(trustOnly(m_root.certificate(), path("trust")));
    const PdfSigner pdfsig(m_signer.pkcs12(kPin, {m_root.certificate()}), kPin);
    QVERIFY(!pdfsig.isNull());
    // The signature lies on the second of two pages.
    QVERIFY(PdfFixture::writePages(path("base.pdf"), 2));
    // The field's page counts from 0. Its position 40, 50 and size 140 by 90 come back unchanged
    // in the record that recordsOnlyOnTheirPage() checks.
    QVERIFY(PdfFixture::addSignatureFields(path("base.pdf"), path("fields.pdf"), {{"Sig1", 1, 40, 50, 140, 90, 1}}));
    m_signed = path("signed.pdf");
    QVERIFY(pdfsig.sign(path("fields.pdf"), m_signed, "Sig1"));
}

void TestRdPdfOpening::opensSignedDocument()
{
    fz_context* ctx = nullptr;
    fz_document* doc = nullptr;
    QString copy;
    {
        // The inner scope destroys the opening after the handover. Document and copy must survive
        // that.
        RdPdfOpening opening;
        QVERIFY(opening.open(m_signed));
        copy = opening.workingCopy();
        QVERIFY(WorkRoot::contains(copy));
        // The copy's name starts with the source's base name and a hyphen and keeps the extension.
        QVERIFY(copy.endsWith(QLatin1String(".pdf")) && QFileInfo(copy).fileName().startsWith("signed-"));
        QCOMPARE(readAll(copy), readAll(m_signed));
        QCOMPARE(opening.document().pageCount(), 2);
        // A5 is 420 x 595 points.
        QCOMPARE(opening.document().firstPageHeight(), 595);

        // Bounds are in points, and at zoom 1.0 one point becomes one pixel, hence the same 420 by
        // 595 for the images below.
        QCOMPARE(opening.document().pageBounds(), QVector<QRectF>(2, QRectF(0, 0, 420, 595)));
        for (int page = 0; page < 2; ++page) {
            const QImage image = opening.document().renderPage(page, 1.0);
            QCOMPARE(image.format(), QImage::Format_RGB888);
            QCOMPARE(image.size(), QSize(420, 595));
            QVERIFY(hasInk(image));
        }
        // From here on the caller is responsible for both: release() for the context and document,
        // remove() for the copy.
        opening.handOver(&ctx, &doc);
    }
    // The tab holds the document and the copy now.
    QVERIFY(ctx && doc);
    QVERIFY(QFile::exists(copy));
    QVERIFY(!RdPdfDocument::renderPage(ctx, doc, 1, 1.0).isNull());
    // Takes the addresses of the pointers so that it can clear them, which keeps a released
    // document from being used again.
    RdPdfDocument::release(&ctx, &doc);
    QVERIFY(!ctx && !doc);
    RdPdfWorkingCopy::remove(copy);
    QVERIFY(!QFile::exists(copy));
}

// The verification off the GUI thread: one record, on the page of its widget.
void TestRdPdfOpening::recordsOnlyOnTheirPage()
{
    RdPdfOpening opening;
    QVERIFY(opening.open(m_signed));
    RdPdfVerificationThread verification(opening.document().context(), opening.workingCopy(), 2);
    // Nothing can be taken before the thread has run.
    QVERIFY(verification.takeRecords().isEmpty());
    verification.start();
    // The limit of 60 seconds turns a hanging verification into a failure.
    QVERIFY(verification.wait(60000));
    const QList<CT_SealData*> records = verification.takeRecords();
    // The caller owns the records it takes. This line comes before the size check, which returns
    // on failure, and value(0) gives null for an empty list where first() would not be allowed.
    const std::unique_ptr<CT_SealData> owned(records.value(0));
    QCOMPARE(records.size(), 1);
    const CT_SealData* record = records.first();
    QCOMPARE(record->sealKind, 1);
    QCOMPARE(record->sealName, QStringLiteral("Sig1"));
    QCOMPARE(record->pageIndex, 1);
    QCOMPARE(QList<double>({record->x, record->y}), QList<double>({40, 50}));
    QCOMPARE(QList<int>({record->picWidth, record->picHeight}), QList<int>({140, 90}));
    QCOMPARE(record->docChanged, false);
    QCOMPARE(record->certStatus, 0);
    QCOMPARE(record->signMethod, QStringLiteral("sha256WithrsaEncryption"));
    // Compared by its beginning, so further text after the signer's own certificate is accepted.
    QVERIFY(record->signCert.startsWith(m_signer.certificate().pem()));
    // The text carries no time zone and is read as local time. Ten minutes allow for the time
    // between signing in initTestCase() and this check.
    const QDateTime signedAt = QDateTime::fromString(record->signTime, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QVERIFY2(qAbs(signedAt.secsTo(QDateTime::currentDateTime())) < 600, qPrintable(record->signTime));
    QCOMPARE(record->hasTimestamp, false);
}

void TestRdPdfOpening::failedOpeningsLeaveNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("failure");
    const int damaged = int(RdPdfFailure::Damaged);
    // The content is ignored here, as the file is not written. Without a source there is no copy,
    // so this fails one step earlier than the other rows.
    QTest::newRow("missing file") << QByteArray() << false << int(RdPdfFailure::WorkingCopy);
    // An empty file can still be copied; it fails only when it is opened as a document.
    QTest::newRow("empty file") << QByteArray() << true << damaged;
    QTest::newRow("not a PDF") << QByteArray("just some words\n") << true << damaged;
    QTest::newRow("no pages") << PdfSamples::noPages() << true << damaged;
    QTest::newRow("certificate-encrypted") << PdfSamples::certificateEncrypted() << true
                                           << int(RdPdfFailure::Certificate);
}

void TestRdPdfOpening::failedOpeningsLeaveNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(int, failure);
    const QString file = path("failing.pdf");
    // All rows use one path, so the file of an earlier row has to go or the missing file would
    // exist.
    QFile::remove(file);
    QFile written(file);
    if (exists) {
        QVERIFY(written.open(QIODevice::WriteOnly));
        QCOMPARE(written.write(content), qint64(content.size()));
        // Closing flushes the bytes to disk before the file is opened by path.
        written.close();
    }
    const QStringList before = rootEntries();
    RdPdfOpening opening;
    QVERIFY(!opening.open(file));
    QCOMPARE(int(opening.failure()), failure);
    // The opening is still alive here, so a failed open() has to clean up by itself and cannot
    // leave that to the destructor.
    QVERIFY(opening.workingCopy().isEmpty());
    QVERIFY(!opening.document().context() && !opening.document().document());
    QCOMPARE(rootEntries(), before);
}

void TestRdPdfOpening::pageThatCannotRender()
{
    const QString file = path("broken-page.pdf");
    QVERIFY(writeFixture(file, PdfSamples::brokenSecondPage()));
    // The inner scope below ends before the second listing: an opening that was not handed over
    // has to remove its copy when it is destroyed.
    const QStringList before = rootEntries();
    {
        // The document opens; the page that cannot be loaded has the first one's size and renders
        // as nothing.
        RdPdfOpening opening;
        QVERIFY(opening.open(file));
        QCOMPARE(opening.document().pageCount(), 2);
        QCOMPARE(opening.document().pageBounds(), QVector<QRectF>(2, QRectF(0, 0, 200, 100)));
        QCOMPARE(opening.document().renderPage(0, 1.0).size(), QSize(200, 100));
        // A page that fails gives a null image and does not affect the other page.
        QVERIFY(opening.document().renderPage(1, 1.0).isNull());
    }
    QCOMPARE(rootEntries(), before);
}

void TestRdPdfOpening::workingCopies()
{
    // Two files of one name: each gets a copy of its own, and the first copy is left alone.
    QVERIFY(QDir().mkpath(path("a")) && QDir().mkpath(path("b")));
    QVERIFY(QFile::copy(path("base.pdf"), path("a/same.pdf")));
    QVERIFY(QFile::copy(m_signed, path("b/same.pdf")));
    const QString first = RdPdfWorkingCopy::create(path("a/same.pdf"));
    const QString second = RdPdfWorkingCopy::create(path("b/same.pdf"));
    QVERIFY(!first.isEmpty() && !second.isEmpty() && first != second);
    QCOMPARE(readAll(first), readAll(path("base.pdf")));
    QCOMPARE(readAll(second), readAll(m_signed));
    // Neither the group nor other users may read a copy, whatever the source file allows.
    QCOMPARE(QFileInfo(first).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    RdPdfWorkingCopy::remove(first);
    RdPdfWorkingCopy::remove(second);
    // Only copies are removed, never a source.
    RdPdfWorkingCopy::remove(path("a/same.pdf"));
    QVERIFY(QFile::exists(path("a/same.pdf")));
    QVERIFY(!QFile::exists(first) && !QFile::exists(second));
}

void TestRdPdfOpening::sourceInTheTemporaryFolderStays()
{
    // Declared before the opening and thus destroyed after it, so the file exists for the whole
    // test. QTemporaryFile deletes it in the end.
    QTemporaryFile source(QDir::tempPath() + QStringLiteral("/fennick-source-XXXXXX.pdf"));
    QVERIFY(source.open());
    source.write(readAll(m_signed));
    source.close();
    RdPdfOpening opening;
    QVERIFY(opening.open(source.fileName()));
    // A file that already lies in the temporary folder is copied like any other and is not taken
    // for a working copy.
    QVERIFY(opening.workingCopy() != source.fileName());
    QCOMPARE(readAll(source.fileName()), readAll(m_signed));
}

void TestRdPdfOpening::pixelSizeAsRendered_data()
{
    QTest::addColumn<double>("zoom");
    QTest::newRow("50 %") << 0.5;
    QTest::newRow("100 %") << 1.0;
    QTest::newRow("150 %") << 1.5;
    // Letter measures 612 by 792 points, so this zoom gives 2037.96 by 2637.36 pixels, and the
    // rounding of both calculations has to agree. The other zooms give whole numbers.
    QTest::newRow("333 %") << 3.33;
}

// The tab lays its pages out before they are rendered: the sizes must be the images' own.
void TestRdPdfOpening::pixelSizeAsRendered()
{
    QFETCH(double, zoom);
    QVERIFY(PdfFixture::writePages(path("letter.pdf"), 2, QPageSize::Letter));
    RdPdfDocument document;
    QVERIFY(document.open(path("letter.pdf")));
    const QImage image = document.renderPage(1, zoom);
    QVERIFY(!image.isNull());
    QCOMPARE(RdPdfDocument::pixelSize(document.pageBounds().at(1), zoom), image.size());
    // Pages count from 0, so index 2 lies behind the last of two pages and gives a null image.
    QVERIFY(document.renderPage(2, 1.0).isNull());
}

// The pages are MuPDF's own rendering, pixel for pixel, at the zoom asked for.
void TestRdPdfOpening::rendersAsMutoolDraws()
{
    // mutool counts pages from 1 and renderPage() from 0, so 2 here and 1 below are the same page.
    const QImage expected = mutoolDraw(m_signed, 2);
    QVERIFY(!expected.isNull());
    RdPdfDocument document;
    QVERIFY(document.open(m_signed));
    QCOMPARE(document.renderPage(1, 2.0), expected);
}

// An encrypted file whose user password is empty opens without asking, and renders.
void TestRdPdfOpening::emptyUserPasswordOpens()
{
    const QString file = path("empty-password.pdf");
    QProcess qpdf;
    // qpdf expects the user password, the owner password and the key length in this order; the two
    // hyphens end the encryption options.
    qpdf.start(QStringLiteral("qpdf"), {"--encrypt", "", "owner", "256", "--", m_signed, file});
    QVERIFY(qpdf.waitForFinished());
    QCOMPARE(qpdf.exitCode(), 0);
    // Drawn from the encrypted file itself, so both renderers have to decrypt it.
    const QImage expected = mutoolDraw(file, 2);
    QVERIFY(!expected.isNull());
    RdPdfOpening opening;
    QVERIFY(opening.open(file));
    QCOMPARE(opening.document().pageCount(), 2);
    QVERIFY(hasInk(opening.document().renderPage(1, 1.0)));
    QCOMPARE(opening.document().renderPage(1, 2.0), expected);
}

QTEST_MAIN(TestRdPdfOpening)
#include "tst_rdpdfopening.moc"

/*
 * Converts PDF files with PdfToDocTransform and compares the pages, page images and seal records
 * that arrive by signal with what mutool, ImageMagick, OpenSSL and a signature report say about
 * the same files. initTestCase() creates the certificates and the PDFs the tests share; convert()
 * starts a fresh transform and waits until its Receiver has seen a finish or a failure. The
 * Receiver logs the signals in order and owns the delivered documents, so a document is valid
 * until the next convert(). Tests depend on their order in one place: receiverDeletesTheDocument()
 * reads the many.pdf that deletedRightAfterTheFirstPage() writes.
 */
#include "CT_SealData.h"
#include "CryptoFixtures.h"
#include "PdfFixture.h"
#include "PdfSamples.h"
#include "PdfSigner.h"
#include "WorkRoot.h"
#include "docdatadelegate.h"
#include "docpagedelegate.h"
#include "pdftodoctransform.h"
#include "rdservicesettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QByteArray kPin = "123456";
// Upper limit in milliseconds, two minutes; the waits end as soon as their condition holds.
const int kWait = 120000;

// An unreadable file gives the same empty result as an empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure; the file is closed when the QFile goes out of scope.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Hidden entries are listed too, so a leftover whose name starts with a dot shows up in
// before-and-after comparisons.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Page `page` (from 1) as mutool draws it in RGB at the resolution.
QImage mutoolDraw(const QString& pdf, int page, int dpi, const QString& out)
{
    QProcess mutool;
    mutool.start(QStringLiteral("mutool"), {"draw", "-q", "-r", QString::number(dpi), "-c", "rgb", "-o", out, pdf,
                                            QString::number(page)});
    // A null image stands for a failed run. looksAlike() rejects it on either side: directly as
    // the first image, through the differing size as the second.
    if (!mutool.waitForFinished(60000) || mutool.exitCode() != 0)
        return QImage();
    return QImage(out).convertToFormat(QImage::Format_RGB888);
}

// Equal in size, and at most 0.1 % of the pixels off by more than 8 levels in a channel.
bool looksAlike(const QImage& a, const QImage& b)
{
    if (a.isNull() || a.size() != b.size())
        return false;
    qint64 off = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAbs(qRed(p) - qRed(q)) > 8 || qAbs(qGreen(p) - qGreen(q)) > 8 || qAbs(qBlue(p) - qBlue(q)) > 8)
                ++off;
        }
    }
    // Multiplying avoids the rounding of a division. A 300 x 400 image has 120000 pixels, so 120
    // may differ and 121 may not.
    return off * 1000 <= qint64(a.width()) * a.height();
}

// What ImageMagick's identify makes of an image file: "<format> <width> <height>".
QString identify(const QString& image)
{
    QByteArray out;
    // If the tool fails, the empty result matches no expected description, so the comparison in
    // the test fails.
    if (OpensslTool::runTool(QStringLiteral("identify"), {"-format", "%m %w %h", image}, &out) != 0)
        return QString();
    return QString::fromLatin1(out).trimmed();
}

// The SHA-256 fingerprint is taken over the encoded certificate, so two PEM texts with different
// line breaks or surrounding text still compare equal. Failure gives an empty string, which
// callers must rule out before comparing two results.
QString fingerprint(const QByteArray& pem)
{
    QByteArray out;
    if (OpensslTool::run({"x509", "-noout", "-fingerprint", "-sha256"}, &out, pem) != 0)
        return QString();
    return QString::fromLatin1(out).trimmed();
}

// The records are reached through the pages, so they have to go before the document does. Null is
// accepted because a guarded pointer may already have been cleared.
void deleteWithRecords(DocDataDelegate* document)
{
    if (!document)
        return;
    for (int i = 0; i < document->getPageListCount(); ++i)
        qDeleteAll(document->getPage(i)->getCtSealData());
    delete document;
}

// A receiver of one transform: the signals in order, whether all came on its own thread, and the
// document delegates, which it owns and deletes with their seal records.
class Receiver : public QObject
{
public:
    // The receiver is the context of the connections, so they end with it and calls from another
    // thread are queued to its own.
    explicit Receiver(PdfToDocTransform* transform)
    {
        connect(transform, &PdfToDocTransform::sigPageFinish, this,
                [this](int index, DocPageDelegate* page, DocDataDelegate* document) {
                    note(QStringLiteral("page %1").arg(index));
                    // A document comes with each of its pages and again at the end, but is listed
                    // once, so the size of the list is the number of documents.
                    if (!documents.contains(document))
                        documents << document;
                    // Compares the page in the signal with the one stored in the document, by
                    // address and by index. This must happen before onPage, which may delete the
                    // document.
                    if (page != document->getPage(index) || page->getCurrentIndex() != index)
                        mismatched = true;
                    // The hook comes last because it may delete the transform or the document;
                    // nothing after it touches either.
                    if (onPage)
                        onPage(index, document);
                });
        connect(transform, &PdfToDocTransform::PdfCanOpen, this,
                [this](DocDataDelegate*) { note(QStringLiteral("open")); });
        connect(transform, &PdfToDocTransform::sigConverFinish, this, [this](DocDataDelegate* document) {
            note(QStringLiteral("finish"));
            if (!documents.contains(document))
                documents << document;
        });
        connect(transform, &PdfToDocTransform::changePicFinish, this, [this] { note(QStringLiteral("zoom")); });
        connect(transform, &PdfToDocTransform::sigConvertFailed, this, [this](const QString& path, const QString& why) {
            note(QStringLiteral("failed"));
            failedPath = path;
            reason = why;
        });
    }
    // Documents a test has already deleted are null here and are skipped.
    ~Receiver() override
    {
        for (const QPointer<DocDataDelegate>& document : documents)
            deleteWithRecords(document);
    }

    int count(const QString& event) const { return events.count(event); }
    // Stays true once set, so a receiver that serves several conversions has to wait on count()
    // instead, unless the earlier ones were cut off before their end.
    bool ended() const { return count("finish") + count("failed") > 0; }
    // The latest document, or null if none has arrived or it has been deleted.
    DocDataDelegate* document() const { return documents.isEmpty() ? nullptr : documents.last().data(); }

    QStringList events;
    // Guarded pointers become null when a document is deleted. This prevents a second deletion,
    // and a new document at a reused address is not mistaken for a known one.
    QList<QPointer<DocDataDelegate>> documents;
    QString failedPath;
    QString reason;
    bool offThread = false;
    bool mismatched = false;
    // Optional; lets a test intervene while the conversion is still running.
    std::function<void(int index, DocDataDelegate* document)> onPage;

private:
    void note(const QString& event)
    {
        events << event;
        if (QThread::currentThread() != thread())
            offThread = true;
    }
};

// For two pages: page 0, open, page 1, open, finish. The open signal is expected after each page,
// not once per file.
QStringList expectedEvents(int pages)
{
    QStringList events;
    for (int i = 0; i < pages; ++i)
        events << QStringLiteral("page %1").arg(i) << QStringLiteral("open");
    return events << QStringLiteral("finish");
}

} // namespace

class TestPdfToDocTransform : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void convertsEveryPage();
    void mixedSizesAndZoom();
    void sealRecords_data();
    void sealRecords();
    void stampedCopyConvertsAgain();
    void failures_data();
    void failures();
    void deletedRightAfterTheFirstPage();
    void receiverDeletesTheDocument();
    void twoConversionsInARow();
    void startAfterStop();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Converts the file with a new transform; the receiver keeps what arrived.
    void convert(const QString& file, Receiver** receiver);

    // Declared first and therefore destroyed last, after the members that work with files in it.
    QTemporaryDir m_dir;
    TestIdentity m_root;
    TestIdentity m_signer;
    std::unique_ptr<PdfSigner> m_pdfsig;
    std::unique_ptr<PdfToDocTransform> m_transform;
    std::unique_ptr<Receiver> m_receiver;
};

// The root certificate must exist before it can issue the signer, and the fields must be added
// before the files are signed. Later tests read two.pdf, signed.pdf and named.pdf and leave them
// unchanged.
void TestPdfToDocTransform::initTestCase()
{
    QVERIFY(m_dir.isValid());
    RdServiceSettings::setFile(path("setting.ini"));
    m_root = TestIdentity::selfSigned(TestKey::generate(KeyType::Rsa), CertificateProfile::authority("Transform Root"));
    m_signer = m_root.issue(TestKey::generate(KeyType::Rsa), CertificateProfile::endEntity("Transform Signer"));
    QVERIFY(!m_signer.isNull());
    QVERIFY(trustOnly(m_root.certificate(), path("trust")));
    m_pdfsig = std::make_unique<PdfSigner>(m_signer.pkcs12(kPin, {m_root.certificate()}), kPin);
    QVERIFY(!m_pdfsig->isNull());
    QVERIFY(PdfFixture::writePages(path("two.pdf"), 2));
    // Beside the signed field an empty one without a rectangle, which is no seal.
    QVERIFY(PdfFixture::addSignatureFields(path("two.pdf"), path("fields.pdf"),
                                           {{"Sig1", 1, 40, 50, 140, 90, 1}, {"Empty", 0, 0, 0, 0, 0}}));
    // Signs Sig1 alone; the field Empty stays unsigned in signed.pdf.
    QVERIFY(m_pdfsig->sign(path("fields.pdf"), path("signed.pdf"), "Sig1"));
    QVERIFY(PdfFixture::addSignatureFields(path("two.pdf"), path("named-field.pdf"), {{"签名一", 0, 40, 50, 140, 90, 0}}));
    QVERIFY(m_pdfsig->sign(path("named-field.pdf"), path("named.pdf"), "签名一"));
}

void TestPdfToDocTransform::cleanupTestCase()
{
    // The receiver goes first, as in convert(), so its documents are deleted while the transform
    // that delivered them still exists.
    m_receiver.reset();
    m_transform.reset();
}

// Deletes the documents of the previous conversion, so pointers taken from it become invalid. The
// out parameter is set before the wait: if that times out, only this helper returns, and the
// caller still has a receiver to look at.
void TestPdfToDocTransform::convert(const QString& file, Receiver** receiver)
{
    m_receiver.reset();
    m_transform = std::make_unique<PdfToDocTransform>();
    m_receiver = std::make_unique<Receiver>(m_transform.get());
    *receiver = m_receiver.get();
    m_transform->startConvert(file);
    QTRY_VERIFY_WITH_TIMEOUT(m_receiver->ended(), kWait);
}

void TestPdfToDocTransform::convertsEveryPage()
{
    // A file of the same name in the shared temporary folder is neither read nor touched.
    const QString name = QStringLiteral("transform-%1.pdf").arg(QCoreApplication::applicationPid());
    const QString source = path(name);
    const QString planted = QDir::tempPath() + QLatin1Char('/') + name;
    QVERIFY(PdfFixture::writePages(source, 3));
    QVERIFY(writeFixture(planted, "planted, not a PDF"));
    const QByteArray sourceBytes = readAll(source);

    Receiver* receiver = nullptr;
    convert(source, &receiver);
    // The planted file is read and removed before the first comparison, so a failing check cannot
    // leave it in the shared folder.
    const QByteArray plantedBytes = readAll(planted);
    QFile::remove(planted);
    QCOMPARE(plantedBytes, QByteArray("planted, not a PDF"));
    QCOMPARE(readAll(source), sourceBytes);
    QCOMPARE(receiver->events, expectedEvents(3));
    QVERIFY(!receiver->offThread);
    QVERIFY(!receiver->mismatched);

    const DocDataDelegate* document = receiver->document();
    QVERIFY(document);
    QCOMPARE(document->getFilePath(), source);
    const QString copy = document->getTempPath();
    QVERIFY(WorkRoot::contains(copy));
    QVERIFY(QFileInfo(copy).fileName().startsWith(QStringLiteral("transform-")) && copy.endsWith(".pdf"));
    QCOMPARE(readAll(copy), sourceBytes);
    // Cuts the four characters of ".pdf" and appends "img/": a copy named transform-x.pdf has its
    // images in transform-ximg/.
    const QString folder = copy.left(copy.size() - 4) + QStringLiteral("img/");
    QCOMPARE(document->getPageImageDir(), folder);
    // These are the bits of group and others. Masking with them ignores the owner's rights, and
    // the result must be empty.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFileInfo(folder).permissions() & others, QFile::Permissions());
    QCOMPARE(document->getPageCount(), 3);
    QCOMPARE(document->getPageListCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const DocPageDelegate* page = document->getPage(i);
        QCOMPARE(page->getPageHeight(), 595);
        QCOMPARE(page->getPageImagePath(), folder + QStringLiteral("%1.png").arg(i));
        QVERIFY(page->getCtSealData().isEmpty());
        // mutool counts pages from 1, the document from 0. At 72 dpi one PDF point becomes one
        // pixel, which matches an unscaled conversion.
        const QImage expected = mutoolDraw(source, i + 1, 72, path("expected.pnm"));
        // An outside tool reads the format from the content, so a file that merely carries the
        // .png ending would not pass.
        QCOMPARE(identify(page->getPageImagePath()),
                 QStringLiteral("PNG %1 %2").arg(expected.width()).arg(expected.height()));
        const QImage image(page->getPageImagePath());
        QVERIFY2(looksAlike(image.convertToFormat(QImage::Format_RGB888), expected), qPrintable(QString::number(i)));
    }
    // Nothing may be written to an img folder relative to the working directory.
    QVERIFY(!QFileInfo::exists(QStringLiteral("img")));
}

void TestPdfToDocTransform::mixedSizesAndZoom()
{
    // Each text file becomes one page with its own MediaBox, so a size carried over from the first
    // page to the second would show.
    const QString small = path("small.txt"), large = path("large.txt"), mixed = path("mixed.pdf");
    QVERIFY(writeFixture(small, "%%MediaBox 0 0 300 400\n%%Font F1 Helvetica\n"
                                "BT /F1 24 Tf 30 300 Td (Small) Tj ET\n0 0 1 rg 20 20 100 50 re f\n"));
    QVERIFY(writeFixture(large, "%%MediaBox 0 0 595 842\n%%Font F1 Times-Roman\n"
                                "BT /F1 40 Tf 60 700 Td (Large) Tj ET\n1 0 0 rg 100 100 300 200 re f\n"));
    QCOMPARE(QProcess::execute(QStringLiteral("mutool"), {"create", "-o", mixed, small, large}), 0);

    Receiver* receiver = nullptr;
    convert(mixed, &receiver);
    QCOMPARE(receiver->events, expectedEvents(2));
    DocDataDelegate* document = receiver->document();
    QCOMPARE(document->getPage(0)->getPageHeight(), 400);
    QCOMPARE(document->getPage(1)->getPageHeight(), 842);
    // Unscaled, a 300 x 400 point page becomes 300 x 400 pixels.
    QCOMPARE(QImageReader(document->getPage(0)->getPageImagePath()).size(), QSize(300, 400));
    QCOMPARE(QImageReader(document->getPage(1)->getPageImagePath()).size(), QSize(595, 842));

    // An image that cannot be written fails the re-rendering; the document stays open for the next.
    m_transform->setScale(2.0);
    QCOMPARE(m_transform->getScale(), 2.0);
    // The path is a prefix to which the page number and .png are added. Its folder does not exist,
    // so writing the first image must fail.
    m_transform->setPicPath(path("no-such-folder/zoomed-"));
    m_transform->ChangeingZoom();
    QTRY_COMPARE_WITH_TIMEOUT(receiver->count("failed"), 1, kWait);
    // The failure names the converted PDF, not the image that could not be written.
    QCOMPARE(receiver->failedPath, mixed);

    // Twice the size into the prefix the caller names.
    const QString prefix = path("zoomed-");
    m_transform->setPicPath(prefix);
    m_transform->ChangeingZoom();
    QTRY_COMPARE_WITH_TIMEOUT(receiver->count("zoom"), 1, kWait);
    // The failed attempt adds a single event, and re-rendering repeats neither the page nor the
    // open signals.
    QCOMPARE(receiver->events, expectedEvents(2) << "failed" << "zoom");
    for (int i = 0; i < 2; ++i) {
        const QImage zoomed(prefix + QStringLiteral("%1.png").arg(i));
        // The unscaled images are still in place and serve as the measure: 300 x 400 becomes 600 x
        // 800, and 595 x 842 becomes 1190 x 1684.
        QCOMPARE(zoomed.size(), QImageReader(document->getPage(i)->getPageImagePath()).size() * 2);
        // Scale 2 corresponds to 144 dpi, twice the 72 of the unscaled page.
        QVERIFY(looksAlike(zoomed.convertToFormat(QImage::Format_RGB888),
                           mutoolDraw(mixed, i + 1, 144, path("expected.pnm"))));
    }
}

// The page column counts from 0, and -1 means that no page may have a record. The rows with
// signed.pdf vary trust and content separately, because the two results must not influence each
// other.
void TestPdfToDocTransform::sealRecords_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name");
    QTest::newRow("unsigned") << QStringLiteral("two.pdf") << true << false << -1 << QString();
    QTest::newRow("signed, trusted root") << QStringLiteral("signed.pdf") << true << false << 1 << QStringLiteral("Sig1");
    QTest::newRow("signed, no trusted root") << QStringLiteral("signed.pdf") << false << false << 1
                                             << QStringLiteral("Sig1");
    QTest::newRow("changed after signing") << QStringLiteral("signed.pdf") << true << true << 1 << QStringLiteral("Sig1");
    QTest::newRow("name outside Latin-1") << QStringLiteral("named.pdf") << true << false << 0
                                          << QStringLiteral("签名一");
}

void TestPdfToDocTransform::sealRecords()
{
    QFETCH(QString, file);
    QFETCH(bool, trusted);
    QFETCH(bool, changed);
    QFETCH(int, page);
    QFETCH(QString, name);
    // Works on a copy, since flipping a byte in the shared file would spoil it for the other
    // tests.
    const QString input = path(QStringLiteral("records-") + file);
    // QFile::copy() does not overwrite, and several rows use the same file name.
    QFile::remove(input);
    QVERIFY(QFile::copy(path(file), input));
    // The binary comment after the header line: inside the signed range, the file still opens.
    if (changed)
        QVERIFY(PdfFixture::flipByte(input, 11));
    // Without trust the list is empty, so the signer's root is unknown during the conversion.
    QVERIFY(trustOnly(trusted ? QList<TestCertificate>{m_root.certificate()} : QList<TestCertificate>{},
                      path("trust")));
    Receiver* receiver = nullptr;
    convert(input, &receiver);
    // Trust is restored before the first comparison that could end the test; the tests that follow
    // rely on it.
    QVERIFY(trustOnly(m_root.certificate(), path("trust")));
    // A changed or untrusted signature is no failure: the conversion delivers both pages and
    // reports the state in the record.
    QCOMPARE(receiver->events, expectedEvents(2));
    const DocDataDelegate* document = receiver->document();
    for (int i = 0; i < 2; ++i)
        QCOMPARE(document->getPage(i)->getCtSealData().size(), i == page ? 1 : 0);
    if (page < 0)
        return;
    const CT_SealData* record = document->getPage(page)->getCtSealData().first();
    QCOMPARE(record->sealName, name);
    QCOMPARE(record->sealKind, 1);
    QCOMPARE(record->pageIndex, page);
    // Position and size are the numbers given to addSignatureFields() in initTestCase(), without
    // scaling or flipping.
    QCOMPARE(QList<double>({record->x, record->y}), QList<double>({40, 50}));
    QCOMPARE(QList<int>({record->picWidth, record->picHeight}), QList<int>({140, 90}));
    QCOMPARE(record->docChanged, changed);
    // 0 when the signer leads to a trusted root, 1 when it does not. A changed document leaves
    // this value at 0 and shows in docChanged alone.
    QCOMPARE(record->certStatus, trusted ? 0 : 1);
    // Two failed fingerprints would both be empty and compare equal, so this is checked first.
    QVERIFY(!fingerprint(record->signCert).isEmpty());
    QCOMPARE(fingerprint(record->signCert), fingerprint(m_signer.certificate().pem()));

    const QByteArray report = m_pdfsig->report(input);
    const int at = report.indexOf("Signing Time: ");
    QVERIFY(at >= 0);
    // The label is 14 characters long, so the value starts at at + 14 and ends before the line
    // break. simplified() turns a doubled blank, as in "Jan  5 2024", into one, which the date
    // format needs.
    const QString shown = QString::fromLatin1(report.mid(at + 14, report.indexOf('\n', at) - at - 14)).simplified();
    // The C locale reads English month names whatever the system language is.
    const QDateTime signedAt = QLocale::c().toDateTime(shown, QStringLiteral("MMM d yyyy hh:mm:ss"));
    QVERIFY2(signedAt.isValid(), qPrintable(shown));
    // No time zone is converted here, so the record must show the same local time as the report.
    QCOMPARE(record->signTime, signedAt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

// Stamps the working copy of a converted document, then converts that copy like any other file to
// see whether the new signature is found again.
void TestPdfToDocTransform::stampedCopyConvertsAgain()
{
    Receiver* receiver = nullptr;
    convert(path("two.pdf"), &receiver);
    DocDataDelegate* document = receiver->document();
    QVERIFY(document);
    const QString pfx = writeFixture(m_dir, QStringLiteral("stamp.pfx"), m_signer.pkcs12(kPin, {m_root.certificate()}));
    QImage picture(80, 40, QImage::Format_ARGB32);
    // Partly transparent, so the seal picture has an alpha channel to deal with.
    picture.fill(QColor(200, 0, 0, 160));
    QVERIFY(picture.save(path("seal.png")));
    document->setCerDataPath(pfx);
    document->setSealDataPath(path("seal.png"));
    document->setStampPin(QString::fromLatin1(kPin));
    std::unique_ptr<CT_SealData> stamped;
    // The test takes over the record from the signal. The connection ends with the document, which
    // the second convert() deletes while stamped still exists.
    connect(document, &DocDataDelegate::signals_SignOFDFinsh, this,
            [&stamped](CT_SealData* record, int) { stamped.reset(record); });
    // Page index 1 is the second page, and 0 means success. The record is checked right afterwards
    // without waiting, so the signal must arrive during this call.
    QCOMPARE(document->stampFile(1, QPointF(200, 300)), 0);
    QVERIFY(stamped);
    const QString copy = document->getTempPath();
    const QByteArray report = m_pdfsig->report(copy);
    // The signature must be valid and also cover the whole file, not just an earlier part of it.
    QVERIFY2(report.contains("Signature is Valid") && report.contains("Total document signed"), report.constData());

    // The stamped copy is read after its document has been deleted, so it has to outlive the
    // document. The receiver pointer is replaced here too.
    convert(copy, &receiver);
    QCOMPARE(receiver->events, expectedEvents(2));
    QVERIFY(receiver->document()->getPage(0)->getCtSealData().isEmpty());
    const QList<CT_SealData*> records = receiver->document()->getPage(1)->getCtSealData();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0]->certStatus, 0);
    QCOMPARE(records[0]->docChanged, false);
}

// pagesFirst is the number of pages delivered before the failure. mayConvert allows a full
// conversion as an alternative outcome.
void TestPdfToDocTransform::failures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("pagesFirst");
    QTest::addColumn<bool>("mayConvert");
    QTest::newRow("missing file") << QStringLiteral("missing.pdf") << QByteArray() << 0 << false;
    QTest::newRow("folder") << QStringLiteral("folder.pdf") << QByteArray() << 0 << false;
    QTest::newRow("empty file") << QStringLiteral("empty.pdf") << QByteArray("") << 0 << false;
    QTest::newRow("garbage") << QStringLiteral("garbage.pdf") << QByteArray(4096, '\x9c') << 0 << false;
    // Cutting after 900 bytes loses the end of the file, where a PDF keeps its cross-reference
    // data. A reader may rebuild that from what is left, so both outcomes are accepted.
    QTest::newRow("truncated") << QStringLiteral("truncated.pdf") << readAll(path("signed.pdf")).left(900) << 0
                               << true;
    QTest::newRow("no pages") << QStringLiteral("nopages.pdf") << PdfSamples::noPages() << 0 << false;
    // The first page is delivered before the second one fails, so a failure can follow pages
    // already received.
    QTest::newRow("second page broken") << QStringLiteral("broken.pdf") << PdfSamples::brokenSecondPage() << 1
                                        << false;
}

void TestPdfToDocTransform::failures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, pagesFirst);
    QFETCH(bool, mayConvert);
    const QString file = path(QStringLiteral("failing/") + name);
    QVERIFY(QDir().mkpath(path("failing")));
    if (name == QLatin1String("folder.pdf"))
        QVERIFY(QDir().mkpath(file));
    else if (name != QLatin1String("missing.pdf"))
        QVERIFY(writeFile(file, content));
    // The folder keeps the files of earlier rows, so the check compares it with this snapshot
    // rather than with a fixed list.
    const QStringList before = entries(path("failing"));
    const QStringList rootBefore = entries(WorkRoot::path());

    Receiver* receiver = nullptr;
    convert(file, &receiver);
    // Leaves time for late signals; a second failure or a page after the failure would show in the
    // checks below.
    QTest::qWait(100);
    // If the conversion went through, it must have done so completely, with the full sequence for
    // the number of pages it found.
    if (mayConvert && receiver->count("finish") == 1) {
        QCOMPARE(receiver->count("failed"), 0);
        QCOMPARE(receiver->events, expectedEvents(receiver->document()->getPageCount()));
        return;
    }
    QCOMPARE(receiver->count("failed"), 1);
    QCOMPARE(receiver->count("finish"), 0);
    QCOMPARE(receiver->events.last(), QStringLiteral("failed"));
    QCOMPARE(receiver->failedPath, file);
    QVERIFY(!receiver->reason.isEmpty());
    // One open signal comes with each delivered page, so this counts the pages before the failure.
    QCOMPARE(receiver->count("open"), pagesFirst);
    QCOMPARE(entries(path("failing")), before);
    QVERIFY(!QFileInfo::exists(QStringLiteral("img")));
    // A conversion that reported nothing leaves nothing behind.
    if (pagesFirst == 0)
        QCOMPARE(entries(WorkRoot::path()), rootBefore);
}

// Deletes the transform from within the handler of its own first page signal. With 200 pages the
// conversion still has most of its work ahead then, and the deletion has to stop it.
void TestPdfToDocTransform::deletedRightAfterTheFirstPage()
{
    QVERIFY(PdfFixture::writePages(path("many.pdf"), 200));
    auto* transform = new PdfToDocTransform;
    Receiver receiver(transform);
    QString folder;
    receiver.onPage = [&](int, DocDataDelegate* document) {
        // Copied for the checks after the transform is gone; the document itself stays with the
        // receiver, which outlives the transform.
        folder = document->getPageImageDir();
        delete transform;
        transform = nullptr;
    };
    transform->startConvert(path("many.pdf"));
    QTRY_VERIFY_WITH_TIMEOUT(!transform, kWait);
    // Counted right after the deletion and again after the pause: equal numbers show that nothing
    // goes on writing in the background.
    const int written = entries(folder).size();
    QTest::qWait(300);
    // Not even the open signal that normally follows page 0 may arrive after the deletion.
    QCOMPARE(receiver.events, QStringList{"page 0"});
    QVERIFY(written < 200);
    QCOMPARE(entries(folder).size(), written);
}

// The receiver deletes the document while its remaining pages are still to be converted. The
// transform has to notice this, drop the rest of that file and remain usable.
void TestPdfToDocTransform::receiverDeletesTheDocument()
{
    m_receiver.reset();
    m_transform = std::make_unique<PdfToDocTransform>();
    Receiver receiver(m_transform.get());
    QString folder;
    receiver.onPage = [&](int, DocDataDelegate* document) {
        // The path must be read before the next line deletes the document.
        folder = document->getPageImageDir();
        deleteWithRecords(document);
    };
    m_transform->startConvert(path("many.pdf"));
    QTRY_VERIFY_WITH_TIMEOUT(!folder.isEmpty(), kWait);
    // Cleared before the next start, or the document of two.pdf would be deleted at its first page
    // as well.
    receiver.onPage = nullptr;
    // The transform still converts the next file.
    m_transform->startConvert(path("two.pdf"));
    // The abandoned conversion reports neither finish nor failure, so ended() turns true with the
    // second file.
    QTRY_VERIFY_WITH_TIMEOUT(receiver.ended(), kWait);
    QCOMPARE(receiver.events, QStringList{"page 0"} + expectedEvents(2));
    QVERIFY(entries(folder).size() < 200);
}

void TestPdfToDocTransform::twoConversionsInARow()
{
    m_receiver.reset();
    m_transform = std::make_unique<PdfToDocTransform>();
    Receiver receiver(m_transform.get());
    // Both starts happen before events are processed. The second must wait its turn and neither
    // replace the first nor mix its signals with it.
    m_transform->startConvert(path("signed.pdf"));
    m_transform->startConvert(path("two.pdf"));
    QTRY_COMPARE_WITH_TIMEOUT(receiver.count("finish"), 2, kWait);
    QCOMPARE(receiver.events, expectedEvents(2) + expectedEvents(2));
    QCOMPARE(receiver.documents.size(), 2);
    QCOMPARE(receiver.documents[0]->getFilePath(), path("signed.pdf"));
    QCOMPARE(receiver.documents[1]->getFilePath(), path("two.pdf"));
    // Separate working copies keep one document's files apart from the other's.
    QVERIFY(receiver.documents[0]->getTempPath() != receiver.documents[1]->getTempPath());
}

// A stopped transform stays stopped: a later start is refused with a failure that names the file.
void TestPdfToDocTransform::startAfterStop()
{
    PdfToDocTransform transform;
    Receiver receiver(&transform);
    transform.stop();
    transform.startConvert(path("two.pdf"));
    // Checked without waiting, so the refusal must be reported during startConvert() itself; the
    // pause below shows that nothing follows it.
    QCOMPARE(receiver.events, QStringList{"failed"});
    QCOMPARE(receiver.failedPath, path("two.pdf"));
    QTest::qWait(100);
    QCOMPARE(receiver.events, QStringList{"failed"});
}

QTEST_MAIN(TestPdfToDocTransform)
#include "tst_pdftodoctransform.moc"

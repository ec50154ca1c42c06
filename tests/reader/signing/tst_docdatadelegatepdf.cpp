/*
 * Stamps a picture signature onto a working copy of a PDF through DocDataDelegate and reads the
 * result back with verifypdf. The fixtures are made once: settings file, PKCS#12 file, trust,
 * picture and a two-page base PDF. A fresh copy of the base is then made for each test and each
 * data row. A test gets a configured object from delegate(), and stamp() runs it and gathers the
 * records and page numbers it signals. Success is judged by the signature found in the copy,
 * failure by a copy that stays byte for byte the same.
 */
#include "CT_SealData.h"
#include "CryptoFixtures.h"
#include "FileSizeLimit.h"
#include "PdfFixture.h"
#include "TestHttpServer.h"
#include "TestTimestampAuthority.h"
#include "docdatadelegate.h"
#include "pdf/pdf-safe.h"
#include "rdservicesettings.h"

#include <QDir>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const QByteArray kPin("123456");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What verifypdf says of the first signature of the file: status, page, rectangle and token.
struct FirstSignature
{
    int count = 0;
    int status = -1;
    int page = -1;
    QList<float> rect;
    bool stamped = false;
};

// Copies what the tests need out of the verifypdf records, so nothing returned depends on the
// MuPDF context. With no signature, status and page keep their -1 and cannot be taken for status 0
// or page 0.
FirstSignature firstSignature(const QString &path)
{
    FirstSignature found;
    fz_context *ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    pdf_info_s info{};
    const QByteArray name = QFile::encodeName(path);
    // MuPDF reports errors by jumping to fz_catch, so the block must not be left with a return.
    // After an error the count starts from -1, which keeps a failure without records apart from a
    // file without signatures.
    fz_try(ctx) verifypdf(ctx, name.constData(), &info);
    fz_catch(ctx) found.count = -1;
    for (const pdf_sig_widget_info_s *rec = info.sigs; rec; rec = rec->next)
        ++found.count;
    if (info.sigs) {
        found.status = info.sigs->status;
        found.page = info.sigs->page;
        found.rect = {info.sigs->rect[0], info.sigs->rect[1], info.sigs->rect[2], info.sigs->rect[3]};
        found.stamped = info.sigs->ts_token_len > 0;
    }
    // The records are released through the context, so this comes before the context is dropped.
    free_pdf_info(ctx, &info);
    fz_drop_context(ctx);
    return found;
}
}

class TestDocDataDelegatePdf : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void stampSignsWorkingCopy();
    void timestampServerFromSettings();
    void failureLeavesCopy_data();
    void failureLeavesCopy();

private:
    std::unique_ptr<DocDataDelegate> delegate(const QString &pin, const QString &picture);
    // stampFile with the signals it sent: the records (kept until cleanup) and their pages.
    int stamp(DocDataDelegate &doc, int page, QList<int> *pages);

    QTemporaryDir m_dir;
    std::unique_ptr<QTemporaryDir> m_work;
    QString m_copy;
    QString m_pfx;
    QString m_picture;
    // The test owns the records the signal hands over; cleanup deletes them after each test or
    // data row.
    QList<CT_SealData *> m_records;
};

void TestDocDataDelegatePdf::initTestCase()
{
    QVERIFY(m_dir.isValid());
    RdServiceSettings::setFile(m_dir.filePath("setting.ini"));
    const TestIdentity root = TestIdentity::selfSigned(TestKey::generate(KeyType::EcP256),
                                                       CertificateProfile::authority("Delegate Root"));
    const TestIdentity signer = root.issue(TestKey::generate(KeyType::EcP256), CertificateProfile::endEntity("Stamper"));
    QVERIFY(!signer.isNull());
    m_pfx = writeFixture(m_dir, QStringLiteral("pdf.pfx"), signer.pkcs12(kPin, {root.certificate()}));
    QVERIFY(trustOnly(root.certificate(), m_dir.filePath("trust")));

    // A name outside Latin-1 reaches the signer as UTF-8.
    QImage seal(101, 51, QImage::Format_ARGB32);
    seal.fill(QColor(200, 0, 0, 128));
    m_picture = m_dir.filePath(QStringLiteral("印章.png"));
    QVERIFY(seal.save(m_picture));
    QVERIFY(PdfFixture::writePages(m_dir.filePath("base.pdf"), 2, QPageSize::A4));
}

void TestDocDataDelegatePdf::init()
{
    // Replacing the pointer deletes the previous directory with its files. The new one is empty,
    // which QFile::copy needs because it does not overwrite an existing target.
    m_work = std::make_unique<QTemporaryDir>();
    m_copy = m_work->filePath(QStringLiteral("contract.pdf"));
    QVERIFY(QFile::copy(m_dir.filePath("base.pdf"), m_copy));
}

void TestDocDataDelegatePdf::cleanup()
{
    qDeleteAll(m_records);
    m_records.clear();
}

std::unique_ptr<DocDataDelegate> TestDocDataDelegatePdf::delegate(const QString &pin, const QString &picture)
{
    auto doc = std::make_unique<DocDataDelegate>();
    doc->setTempPath(m_copy);
    doc->setDocumentType(Pdf);
    doc->setCerDataPath(m_pfx);
    doc->setSealDataPath(picture);
    doc->setStampPin(pin);
    return doc;
}

int TestDocDataDelegatePdf::stamp(DocDataDelegate &doc, int page, QList<int> *pages)
{
    // The lambda appends through the caller's pages pointer, so the connection is cut before stamp
    // returns. Callers look at pages straight afterwards, so the signal has to arrive while
    // stampFile is still running.
    const QMetaObject::Connection c = connect(&doc, &DocDataDelegate::signals_SignOFDFinsh, this,
                                              [this, pages](CT_SealData *data, int n) {
                                                  m_records << data;
                                                  pages->append(n);
                                              });
    const int result = doc.stampFile(page, QPointF(300, 200));
    disconnect(c);
    return result;
}

void TestDocDataDelegatePdf::stampSignsWorkingCopy()
{
    const auto doc = delegate(QString::fromLatin1(kPin), m_picture);
    QList<int> pages;
    QCOMPARE(stamp(*doc, 1, &pages), 0);
    QCOMPARE(pages, QList<int>{1});
    QCOMPARE(doc->stampError(), QString());
    // Safe to take the first record: the lambda adds one record for each page number, and exactly
    // one page number was checked above.
    const CT_SealData *record = m_records.first();
    QCOMPARE(record->sealKind, 1);
    QCOMPARE(record->pageIndex, 1);
    QCOMPARE(record->sealName, QStringLiteral("Signature1"));
    QCOMPARE(record->picPath, m_picture);

    // A 101 x 51 picture at (300, 200) of an 842-unit-high page.
    const FirstSignature signature = firstSignature(m_copy);
    QCOMPARE(signature.count, 1);
    QCOMPARE(signature.status, 0);
    QCOMPARE(signature.page, 1);
    // The point is the centre of the picture, measured from the top. Half the size is 50 x 25 in
    // whole units, so x runs from 300 - 50 = 250 to 350. The centre lies 842 - 200 = 642 above the
    // bottom, so y runs from 617 to 667.
    QCOMPARE(signature.rect, QList<float>({250, 617, 350, 667}));
    QVERIFY(!signature.stamped);
    // The signature is appended: the base file's bytes must remain as an unchanged prefix.
    QVERIFY(readAll(m_copy).startsWith(readAll(m_dir.filePath("base.pdf"))));
}

void TestDocDataDelegatePdf::timestampServerFromSettings()
{
    // Declared before the server, whose handler holds a reference to it; locals are destroyed in
    // reverse order, so the server goes first.
    const TestTimestampAuthority tsa(KeyType::EcP256);
    QVERIFY(!tsa.isNull());
    TestHttpServer server;
    server.route("/tsa", [&tsa](const TestHttpRequest &r) { return TestHttpResponse::ok(tsa.reply(r.body)); });
    QVERIFY(server.start());
    {
        // The inner scope destroys this QSettings, which writes the value to the file before
        // stamping starts.
        QSettings settings(RdServiceSettings::file(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Server/timestamp"), server.url("/tsa"));
    }
    const auto doc = delegate(QString::fromLatin1(kPin), m_picture);
    QList<int> pages;
    const int result = stamp(*doc, 0, &pages);
    // Removed before the first check on the result, because a failing QCOMPARE returns at once and
    // would leave later tests pointed at a server that is gone.
    QSettings(RdServiceSettings::file(), QSettings::IniFormat).remove(QStringLiteral("Server/timestamp"));
    QCOMPARE(result, 0);
    QCOMPARE(server.requestCount(), 1);
    QVERIFY(firstSignature(m_copy).stamped);
}

void TestDocDataDelegatePdf::failureLeavesCopy_data()
{
    QTest::addColumn<QByteArray>("pin");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("wrong PIN") << QByteArray("000000") << QString() << false;
    QTest::newRow("save fails") << kPin << QString() << true;
    // 300 characters exceed the usual limit of 255 bytes for one file name. An empty picture in
    // the other rows stands for the normal m_picture.
    QTest::newRow("picture path too long") << kPin << QString(300, QLatin1Char('p')) << false;
}

void TestDocDataDelegatePdf::failureLeavesCopy()
{
    QFETCH(QByteArray, pin);
    QFETCH(QString, picture);
    QFETCH(bool, fullDisk);
    const QByteArray before = readAll(m_copy);
    const auto doc = delegate(QString::fromLatin1(pin), picture.isEmpty() ? m_picture : m_work->filePath(picture));
    QList<int> pages;
    int result = 0;
    {
        // Room for the copy of the file, none for the signature appended to it.
        std::unique_ptr<FileSizeLimit> limit(fullDisk ? new FileSizeLimit(rlim_t(before.size() + 100)) : nullptr);
        // The size limit ends with this scope, so it does not affect the checks below or later
        // rows.
        result = stamp(*doc, 0, &pages);
    }
    QVERIFY(result != 0);
    QVERIFY(pages.isEmpty());
    QVERIFY(!doc->stampError().isEmpty());
    QCOMPARE(readAll(m_copy), before);
    // No partial or temporary file may stay beside the copy.
    QCOMPARE(QDir(m_work->path()).entryList(QDir::Files), QStringList{"contract.pdf"});
}

QTEST_MAIN(TestDocDataDelegatePdf)
#include "tst_docdatadelegatepdf.moc"

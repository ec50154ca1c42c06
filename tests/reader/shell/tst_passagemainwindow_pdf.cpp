/*
 * Runs the main window on PDF files made in a temporary folder and compares what it shows with
 * expected strings. The setup step builds a trusted root, a signer and the base documents once,
 * and the later tests read these shared files, so a test that saves works on its own copy. Opening
 * and rendering go on after openFile returns, so the tests wait for the window to load before they
 * look at pages. One string list, from shown, sums up a tab and serves both the table of openings
 * and the signing test.
 */
#include "CryptoFixtures.h"
#include "ModalAnswerer.h"
#include "PdfFieldTree.h"
#include "PdfFixture.h"
#include "PdfSigner.h"
#include "PdfSamples.h"
#include "StderrCapture.h"
#include "WorkRoot.h"
#include "TabProbe.h"
#include "WindowProbe.h"
#include "fennickresources.h"
#include "passagemainwindow.h"
#include "rdaddsignature.h"
#include "rdagreementrecord.h"
#include "rdcenterwidget.h"
#include "rdconfiglocation.h"
#include "rdfilechooser.h"
#include "rddocscene.h"
#include "rddocview.h"
#include "rdpageitem.h"
#include "rdscaletoolwidget.h"
#include "rdservicesettings.h"
#include "rdstartup.h"
#include "rdthumbnailitem.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace TabProbe;
using namespace WindowProbe;

namespace {
// Protects the signer's PKCS#12 file, so it has to match in three places: the export, PdfSigner,
// and the answer given to the PIN prompt in stampSaveReopen.
const QByteArray kPin = "123456";
const QString kValidBanner = QStringLiteral("已签名且所有签名都有效");
const QString kUnsignedBanner = QStringLiteral("此文档未签名，发布者未知");
const QString kInvalidBanner = QStringLiteral("至少一个签名是无效");

// Names only, hidden ones included. Comparing the list before and after an opening shows a working
// copy left behind, but not a change inside an existing entry.
QStringList workRootEntries()
{
    return QDir(WorkRoot::path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// The messages of the PDF log category while recordPdfLog is the message handler.
QStringList pdfLog;

// While this is installed, messages of other categories are dropped and not passed on to the
// test's own handler.
void recordPdfLog(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (qstrcmp(context.category, "fennick.pdf") == 0)
        pdfLog << message;
}

// False also when qpdf cannot be started or does not finish within the default wait. The exit
// status is checked first because the exit code of a crashed process means nothing.
bool runQpdf(const QStringList& arguments)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), arguments);
    return qpdf.waitForFinished() && qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0;
}

// What the window shows of its one tab: pages, thumbnails, records and seal items per page, list
// entries and the banner.
QStringList shown(const PassageMainWindow& window)
{
    // Ends here without exactly one tab: the code below dereferences the current tab, and a failed
    // comparison then prints the tab count.
    if (tabs(window)->count() != 1)
        return {"tabs", QString::number(tabs(window)->count())};
    const RdCenterWidget& tab = *window.curCenterWidget();
    QStringList seen{QString::number(tab.findChild<RdDocView*>()->getScene()->getListPageItem().size()),
                     QString::number(tab.findChildren<RdThumbnailItem*>().size())};
    // Assumes two pages, as each document compared through this function has. In "1/0" the first
    // number counts records, while the second only tells whether a first seal item exists, so it
    // is never above 1.
    for (int page = 0; page < 2; ++page)
        seen << QString::number(recordCount(tab, page)) + "/" + QString::number(pageOf(tab, page)->getSealItem(0) != nullptr);
    return seen << QString::number(listEntries(tab)) << banner(tab);
}
}

// PDF documents through the main window: opening with their signatures, and signing, saving and
// opening again.
class TestPassageMainWindowPdf : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void opens_data();
    void opens();
    void refusedFiles_data();
    void refusedFiles();
    void pageThatCannotRender();
    void stampSaveReopen();
    void saveAsRefused();
    void zoomRerenders();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    void makeForeignFiles(const PdfSigner& pdfsig);
    // The file of a refusedFiles row.
    QString refusedFile(const QString& kind);

    QTemporaryDir m_dir;
    // Set in initTestCase, once the file is to be written; stampSaveReopen hands it to the signing
    // panel.
    QString m_pfx;
};

// The order matters: every document derives from unsigned.pdf, and most of the signed ones from
// fields.pdf. A failure here, also one inside makeForeignFiles, makes Qt Test skip the test
// functions.
void TestPassageMainWindowPdf::initTestCase()
{
    QVERIFY(m_dir.isValid());
    RdConfigLocation::setProgramFolder(m_dir.path());
    RdServiceSettings::setFile(path("setting.ini"));
    RdAgreementRecord().setAccepted();
    initFennickResources();
    RdStartup::prepareApplication();

    const TestIdentity root =
        TestIdentity::selfSigned(TestKey::generate(KeyType::Rsa), CertificateProfile::authority("Window PDF Root"));
    const TestIdentity signer = root.issue(TestKey::generate(KeyType::Rsa), CertificateProfile::endEntity("PDF Signer"));
    QVERIFY(!signer.isNull());
    // The signer is issued by this root, so the banners that call every signature valid depend on
    // it being trusted.
    QVERIFY(trustOnly(root.certificate(), path("trust")));
    const QByteArray pkcs12 = signer.pkcs12(kPin, {root.certificate()});
    m_pfx = path("signer.pfx");
    QVERIFY(writeFixture(m_pfx, pkcs12));
    QImage seal(80, 40, QImage::Format_ARGB32);
    seal.fill(QColor(200, 0, 0, 128));
    QVERIFY(seal.save(path("seal.png")));

    QVERIFY(PdfFixture::writePages(path("unsigned.pdf"), 2));
    // The signature lies on the second page.
    QVERIFY(PdfFixture::addSignatureFields(path("unsigned.pdf"), path("fields.pdf"), {{"Sig1", 1, 40, 50, 140, 90, 1}}));
    const PdfSigner pdfsig(pkcs12, kPin);
    QVERIFY(!pdfsig.isNull());
    // Writes to a new file, so fields.pdf keeps its field empty for the "empty field" row and for
    // the reshaped field trees.
    QVERIFY(pdfsig.sign(path("fields.pdf"), path("signed.pdf"), "Sig1"));
    makeForeignFiles(pdfsig);
}

// Signatures and fields as other producers leave them.
void TestPassageMainWindowPdf::makeForeignFiles(const PdfSigner& pdfsig)
{
    // pdfsig's own new field: no rectangle, on the first page.
    QVERIFY(pdfsig.addSignature(path("unsigned.pdf"), path("invisible.pdf"), "Invisible"));
    SignatureField hidden{"Hidden", 1, 40, 50, 140, 90, 1};
    hidden.flags = 2; // Hidden
    QVERIFY(PdfFixture::addSignatureFields(path("unsigned.pdf"), path("hidden-field.pdf"), {hidden}));
    QVERIFY(pdfsig.sign(path("hidden-field.pdf"), path("hidden.pdf"), "Hidden"));
    // The second value is the page index counted from 0: Sig1 lies on the second page, Sig2 on the
    // first.
    QVERIFY(PdfFixture::addSignatureFields(path("unsigned.pdf"), path("two-fields.pdf"),
                                           {{"Sig1", 1, 40, 50, 140, 90, 1}, {"Sig2", 0, 40, 50, 140, 90, 0}}));
    QVERIFY(PdfFieldTree::reshapeField(path("fields.pdf"), path("field-tree.pdf"), "Sig1",
                                       PdfFieldTree::Shape::UnderParent));
    QVERIFY(PdfFieldTree::reshapeField(path("fields.pdf"), path("field-loop.pdf"), "Sig1",
                                       PdfFieldTree::Shape::LoopedParent));
    // Only Sig1 is signed. Sig2 stays empty on the first page, which must therefore show "0/0".
    QVERIFY(pdfsig.sign(path("two-fields.pdf"), path("signed-and-empty.pdf"), "Sig1"));
    // Two invisible signatures, the first revision changed after signing.
    QVERIFY(pdfsig.addSignature(path("unsigned.pdf"), path("one-invisible.pdf"), "First"));
    QVERIFY(pdfsig.addSignature(path("one-invisible.pdf"), path("two-invisible.pdf"), "Second"));
    QVERIFY(QFile::copy(path("two-invisible.pdf"), path("two-invisible-changed.pdf")));
    // Changed in a copy after both signatures were made. The document still opens with two
    // records, "2/0", and only the banner turns invalid.
    QVERIFY(PdfFixture::flipByte(path("two-invisible-changed.pdf"), 11));
}

// The expected lists follow the order of shown: pages, thumbnails, records/seal for the first and
// the second page, list entries, banner. For "signed", "0/0", "1/1", "1" means nothing on page
// one, one record with its seal on page two, and one entry in the list.
void TestPassageMainWindowPdf::opens_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("signed") << "signed.pdf" << QStringList{"2", "2", "0/0", "1/1", "1", kValidBanner};
    QTest::newRow("unsigned") << "unsigned.pdf" << QStringList{"2", "2", "0/0", "0/0", "0", kUnsignedBanner};
    // A signature without a rectangle still counts as a record, on the first page, but has no seal
    // item: "1/0".
    QTest::newRow("invisible, by pdfsig") << "invisible.pdf" << QStringList{"2", "2", "1/0", "0/0", "1", kValidBanner};
    QTest::newRow("hidden widget") << "hidden.pdf" << QStringList{"2", "2", "0/0", "1/0", "1", kValidBanner};
    QTest::newRow("two invisible, one changed")
        << "two-invisible-changed.pdf" << QStringList{"2", "2", "2/0", "0/0", "2", kInvalidBanner};
    QTest::newRow("empty field") << "fields.pdf" << QStringList{"2", "2", "0/0", "0/0", "0", kUnsignedBanner};
    QTest::newRow("two empty fields") << "two-fields.pdf" << QStringList{"2", "2", "0/0", "0/0", "0", kUnsignedBanner};
    QTest::newRow("empty field in a tree") << "field-tree.pdf" << QStringList{"2", "2", "0/0", "0/0", "0", kUnsignedBanner};
    // The field's parents form a loop here, so opening must also come to an end, not just give the
    // right counts.
    QTest::newRow("empty field, looping parent")
        << "field-loop.pdf" << QStringList{"2", "2", "0/0", "0/0", "0", kUnsignedBanner};
    QTest::newRow("empty field beside a signature")
        << "signed-and-empty.pdf" << QStringList{"2", "2", "0/0", "1/1", "1", kValidBanner};
}

void TestPassageMainWindowPdf::opens()
{
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    PassageMainWindow window;
    window.openFile(path(file));
    QVERIFY(waitLoaded(window));
    QCOMPARE(shown(window), expected);
    QCOMPARE(window.curCenterWidget()->getDocumentType(), Pdf);
    QCOMPARE(pageTool(window), QString("1 /2"));
}

// The kind selects the recipe in refusedFile and becomes the file's base name, which refusedFiles
// looks for in the log line.
void TestPassageMainWindowPdf::refusedFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    const QString password = QStringLiteral("文档受密码保护，无法打开");
    QTest::newRow("password, AES-256") << "aes256" << password;
    QTest::newRow("password, RC4-40") << "rc4-40" << password;
    QTest::newRow("certificate-encrypted") << "certificate" << QStringLiteral("文档已使用证书加密，暂不支持打开");
    QTest::newRow("truncated") << "truncated" << QString::fromUtf8(kPdfDamaged);
}

// Returns an empty string for an unknown kind or when a step fails, for instance when qpdf is not
// installed; the caller then fails before it opens a window.
QString TestPassageMainWindowPdf::refusedFile(const QString& kind)
{
    const QString file = path(kind + ".pdf");
    QFile::remove(file);
    const QString source = path("signed.pdf");
    if (kind == "aes256" && runQpdf({"--encrypt", "user", "owner", "256", "--", source, file}))
        return file;
    // Recent qpdf refuses to write 40-bit RC4 unless weak cryptography is allowed explicitly.
    if (kind == "rc4-40" && runQpdf({"--allow-weak-crypto", "--encrypt", "user", "owner", "40", "--", source, file}))
        return file;
    if (kind == "certificate" && writeFixture(file, PdfSamples::certificateEncrypted()))
        return file;
    QFile signedFile(source);
    // Keeps the first eighth of the bytes, so 8000 would leave 1000. The cross-reference data and
    // trailer at the end of the file are lost.
    if (kind == "truncated" && signedFile.open(QIODevice::ReadOnly)
        && writeFixture(file, signedFile.read(signedFile.size() / 8)))
        return file;
    return QString();
}

// No tab, no working copy, the reason in the box, and one log line instead of MuPDF's noise.
void TestPassageMainWindowPdf::refusedFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString file = refusedFile(kind);
    QVERIFY(!file.isEmpty());
    PassageMainWindow window;
    ModalAnswerer answerer;
    // Taken after the window is built, so that only what openFile leaves behind can make a
    // difference.
    const QStringList before = workRootEntries();
    // The list is global and would otherwise still hold the line of the previous row.
    pdfLog.clear();
    const QtMessageHandler testHandler = qInstallMessageHandler(recordPdfLog);
    StderrCapture capture;
    window.openFile(file);
    const QByteArray printed = capture.finish();
    // Both the capture and the handler are undone before the first comparison, because a failing
    // one returns from the function at once.
    qInstallMessageHandler(testHandler);
    QCOMPARE(answerer.seen, QStringList{pdfRefusal(file, reason)});
    QCOMPARE(tabs(window)->count(), 0);
    QVERIFY(!menuAction(window, "保存")->isEnabled());
    QCOMPARE(workRootEntries(), before);
    QCOMPARE(printed, QByteArray());
    // Checked before the element is read. For "rc4-40.pdf" the next line looks for "rc4-40".
    QCOMPARE(pdfLog.size(), 1);
    QVERIFY2(pdfLog[0].contains(file.section('/', -1).section('.', 0, 0)), qPrintable(pdfLog[0]));
}

// Pages are rendered when they come into view: the document opens, and the page that cannot be
// rendered stays blank at the first page's size.
void TestPassageMainWindowPdf::pageThatCannotRender()
{
    const QString file = path("broken.pdf");
    QVERIFY(writeFixture(file, PdfSamples::brokenSecondPage()));
    PassageMainWindow window;
    ModalAnswerer answerer;
    window.openFile(file);
    QVERIFY(waitLoaded(window));
    QCOMPARE(answerer.seen, QStringList());
    QCOMPARE(pageTool(window), QString("1 /2"));
    const RdCenterWidget& tab = *window.curCenterWidget();
    // The picture may arrive after loading is done, so this retries; the blank second page is
    // checked only once the first has been rendered.
    QTRY_COMPARE(pageOf(tab, 0)->pictureSize(), QSize(200, 100));
    QVERIFY(pageOf(tab, 1)->pictureSize().isEmpty());
    QCOMPARE(QSize(pageOf(tab, 1)->width(), pageOf(tab, 1)->height()), QSize(200, 100));
    QVERIFY(menuAction(window, "保存")->isEnabled());
}

// One stamp adds one record on the stamped page; the saved file opens with it, valid.
void TestPassageMainWindowPdf::stampSaveReopen()
{
    const QString file = path("contract.pdf");
    QFile::remove(file);
    QVERIFY(QFile::copy(path("unsigned.pdf"), file));
    {
        // The inner scope destroys this window before the file is opened again, so the second one
        // has to find the signature in the file.
        PassageMainWindow window;
        window.openFile(file);
        QVERIFY(waitLoaded(window));
        RdCenterWidget* tab = window.curCenterWidget();
        auto* panel = window.findChild<RdAddSignature*>();
        panel->setCerPath(m_pfx);
        panel->setSealPath(path("seal.png"));
        ModalAnswerer answerer;
        answerer.answers = QStringList{QString::fromLatin1(kPin)};
        runAction(window, InsertSeal);
        clickPage(*tab, 0, QPointF(150, 200));
        // The click reaches the signing 100 ms later.
        QDeadlineTimer deadline(60000);
        // Waiting runs the event loop, which the delayed signing needs. After 60 seconds the loop
        // gives up and the comparisons below report what is missing.
        while (recordCount(*tab, 0) == 0 && !deadline.hasExpired())
            QTest::qWait(10);
        QCOMPARE(answerer.seen, QStringList{"input|请输入证书PIN码"});
        QCOMPARE(shown(window), QStringList({"2", "2", "1/1", "0/0", "1", kValidBanner}));
        QVERIFY(tab->isModify());
        QVERIFY(window.saveFile());
        QVERIFY(!tab->isModify());
    }
    PassageMainWindow window;
    window.openFile(file);
    QVERIFY(waitLoaded(window));
    QCOMPARE(shown(window), QStringList({"2", "2", "1/1", "0/0", "1", kValidBanner}));
}

// Save as writes OFD packages only: on a PDF tab it says so and leaves a file already at the
// chosen place as it was.
void TestPassageMainWindowPdf::saveAsRefused()
{
    const QString target = path("existing.ofd");
    QVERIFY(writeFixture(target, "kept"));
    RdFileChooser::setSaveFunction([&](QWidget*, const QString&, const QString&, const QString&) { return target; });
    PassageMainWindow window;
    window.openFile(path("unsigned.pdf"));
    QVERIFY(waitLoaded(window));
    ModalAnswerer answerer;
    menuAction(window, "另存为")->trigger();
    // Cleared before the comparisons: the function refers to the local target, and a failing
    // comparison would leave the test with it still set.
    RdFileChooser::setSaveFunction({});
    QCOMPARE(answerer.seen, QStringList{"错误提示|" + QCoreApplication::translate("RdCenterWidget",
                                            "A PDF document cannot be saved as an OFD file.")});
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("kept"));
}

// The zoom tool lays the PDF tab's pages out at the new scale and renders the ones in view.
void TestPassageMainWindowPdf::zoomRerenders()
{
    PassageMainWindow window;
    window.openFile(path("signed.pdf"));
    QVERIFY(waitLoaded(window));
    const RdCenterWidget& tab = *window.curCenterWidget();
    const int width = pageOf(tab, 0)->width();
    QVERIFY(width > 0);
    QVERIFY(tab.fzContext);
    // Emits the tool's signal directly, so the test covers what the window does with a new scale
    // and not the tool's own controls.
    emit window.findChild<RdScaleToolWidget*>()->sigScaleChanged(2.0);
    QVERIFY(tab.fzContext);
    QCOMPARE(tab.getZoomScale(), 2.0);
    // One pixel of tolerance allows for rounding: a page 267 wide may become 533 to 535.
    for (int page = 0; page < 2; ++page)
        QVERIFY2(qAbs(pageOf(tab, page)->width() - 2 * width) <= 1, qPrintable(QString("%1: %2 of %3").arg(page).arg(pageOf(tab, page)->width()).arg(width)));
    // The layout has changed by now, but the picture follows later, so its width is retried until
    // it matches the page.
    QTRY_COMPARE(pageOf(tab, 0)->pictureSize().width(), pageOf(tab, 0)->width());
}

QTEST_MAIN(TestPassageMainWindowPdf)
#include "tst_passagemainwindow_pdf.moc"

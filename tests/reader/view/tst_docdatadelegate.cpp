/*
 * Stamps seals onto generated OFD packages through DocDataDelegate and checks three results: the
 * files left in the working folder, the CT_SealData record sent by signal, and what the loader
 * reads after the folder has been zipped again. The key file, the seal and the server that hands
 * out issuer certificates are made once, while the package folder is made anew for the tests one
 * by one. A test gets a delegate from delegate(), which reads m_pkg at that moment, then stamps
 * through stamp(), which collects the emitted records for cleanup(). Failing stamps are judged by
 * comparing snapshots of the folder taken before and after.
 */
#include "CT_SealData.h"
#include "CT_Signature.h"
#include "CT_SignedInfo.h"
#include "CT_StampAnnot.h"
#include "CryptoFixtures.h"
#include "LoadRecorder.h"
#include "PackageFixture.h"
#include "Signature.h"
#include "Signatures.h"
#include "TestHttpServer.h"
#include "TestSeal.h"
#include "ZipFixture.h"
#include "ZipTool.h"
#include "doc_ofdconvertor.h"
#include "docdatadelegate.h"
#include "docpagedelegate.h"
#include "rdpkidelegate.h"

#include <QDirIterator>
#include <QDomDocument>
#include <QImageReader>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Password of the signer's key file and default PIN of delegate(); the two have to agree for a
// stamp to succeed.
const QByteArray kPin("123456");

// Every path below the folder with its bytes (folders as "<dir>"), links not followed.
QMap<QString, QByteArray> tree(const QString &folder)
{
    QMap<QString, QByteArray> found;
    // Hidden and System take in dot files and dangling links too, so that leftovers of a failed
    // stamp show up in the comparison.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The folder is given without a final slash, so the keys begin with one: "/OFD.xml",
        // "/Doc_0".
        found.insert(path.mid(folder.size()), it.fileInfo().isDir() ? QByteArray("<dir>") : PackageFixture::readFile(path));
    }
    return found;
}

QDomElement rootOf(const QString &path)
{
    // Without namespace processing the prefix stays part of the tag name, which is why the callers
    // look for "ofd:DocBody" and not "DocBody".
    QDomDocument document;
    document.setContent(PackageFixture::readFile(path));
    return document.documentElement();
}
}

class TestDocDataDelegate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstSeal();
    void secondSeal();
    void failureLeavesFolder_data();
    void failureLeavesFolder();
    void refusedMaterial_data();
    void refusedMaterial();
    void removedFolder();
    void emptyListGetsEntry();
    void listingStaysInside();
    void pinClearedWithNewCertificate();
    void kindFromTab_data();
    void kindFromTab();
    void savedAndReopened_data();
    void savedAndReopened();
    void changedCopy_data();
    void changedCopy();
    void pageDelegates();

private:
    std::unique_ptr<DocDataDelegate> delegate(const QString &pin = QString::fromLatin1(kPin));
    int stamp(DocDataDelegate &doc, int page, CT_SealData **record);
    // Opens `file` through the loader as the reader does, stamps the pages in turn and saves the
    // working folder over the file.
    bool stampOpened(const QString &file, const QList<int> &pages);
    // The seal records of every page of `file` as the loader reads it.
    QList<QList<CT_SealData *>> reopen(LoadRecorder &recorder, const QString &file);

    // Lives for the whole run, so a file written here by one test is still there for the next one.
    QTemporaryDir m_dir;
    TestHttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_work;
    // Working folder of the current test, without a final slash; change it before calling
    // delegate(), which copies it into the new object.
    QString m_pkg;
    QString m_pfx;
    QString m_seal;
    QByteArray m_sealBytes;
    // Owns the records seen by stamp() until cleanup() deletes them; the pointers a test receives
    // are borrowed.
    QList<CT_SealData *> m_records;
};

void TestDocDataDelegate::initTestCase()
{
    // The issuer certificates come from a server started by this test, and a proxy set in the
    // environment would catch those requests.
    for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    QVERIFY(m_dir.isValid());
    // The server has to run before the certificates are made, since its address is written into
    // them. The replies are routed last, when the certificates they carry exist.
    QVERIFY(m_server.start());
    // Root, intermediate and signer; the signer's issuers are found over their AIA addresses.
    const TestIdentity root =
        TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("Stamp Test Root"));
    CertificateProfile middle = CertificateProfile::authority("Stamp Test Intermediate");
    middle.caIssuersUrl = m_server.url("/root.cer");
    const TestIdentity intermediate = root.issue(TestKey::generate(KeyType::Sm2), middle);
    CertificateProfile leaf = CertificateProfile::endEntity("Stamp Test Signer");
    leaf.caIssuersUrl = m_server.url("/intermediate.cer");
    const TestIdentity signer = intermediate.issue(TestKey::generate(KeyType::Sm2), leaf);
    QVERIFY(!signer.isNull());
    m_server.route("/root.cer", TestHttpResponse::ok(root.certificate().der()));
    m_server.route("/intermediate.cer", TestHttpResponse::ok(intermediate.certificate().der()));
    // Holds the intermediate besides the signer, but not the root, which is made known through
    // trustOnly() instead.
    m_pfx = writeFixture(m_dir, QStringLiteral("signer.pfx"), signer.pkcs12(kPin, {intermediate.certificate()}));
    m_sealBytes = TestSeal::der();
    m_seal = writeFixture(m_dir, QStringLiteral("user.esl"), m_sealBytes);
    QVERIFY(trustOnly(root.certificate(), m_dir.path()));
}

// Qt Test runs this before each test function and before each of its data rows, so rows can't see
// one another's seals.
void TestDocDataDelegate::init()
{
    // Assigning the new directory deletes the one of the previous test.
    m_work = std::make_unique<QTemporaryDir>();
    m_pkg = m_work->filePath(QStringLiteral("pkg"));
    QVERIFY(PackageFixture::writeFolder(m_pkg + QLatin1Char('/'), PackageFixture::generated(2)));
}

// Runs after a failed check too. A failing QVERIFY leaves the test function at once, so the
// records could not be freed reliably there.
void TestDocDataDelegate::cleanup()
{
    qDeleteAll(m_records);
    m_records.clear();
}

std::unique_ptr<DocDataDelegate> TestDocDataDelegate::delegate(const QString &pin)
{
    auto doc = std::make_unique<DocDataDelegate>();
    doc->setTempPath(m_pkg);
    doc->setCerDataPath(m_pfx);
    doc->setSealDataPath(m_seal);
    // Must come after setCerDataPath(), which drops the PIN already set; the other way round the
    // stamp would be refused.
    doc->setStampPin(pin);
    return doc;
}

// Returns the result of stampFile(), 0 for success, or -100 if the signal came more than once or
// named another page. *record is the record sent with the signal, or null if there was none; it
// stays owned by m_records. The point (400, 300) is the centre of the seal picture.
int TestDocDataDelegate::stamp(DocDataDelegate &doc, int page, CT_SealData **record)
{
    QList<QPair<CT_SealData *, int>> seen;
    // The lambda writes to the local list, so the connection is cut again before the list goes out
    // of scope.
    const QMetaObject::Connection c = connect(&doc, &DocDataDelegate::signals_SignOFDFinsh, this,
                                              [&seen](CT_SealData *data, int n) { seen.append({data, n}); });
    const int result = doc.stampFile(page, QPointF(400, 300));
    disconnect(c);
    *record = nullptr;
    // Taken over before the check below, so that the records are freed even when -100 is returned.
    for (const auto &s : qAsConst(seen))
        m_records << s.first;
    if (seen.size() > 1 || (seen.size() == 1 && seen.first().second != page))
        return -100;
    if (!seen.isEmpty())
        *record = seen.first().first;
    return result;
}

// Checks a first seal from the emitted record down to the single entries of the written XML.
void TestDocDataDelegate::firstSeal()
{
    auto doc = delegate();
    CT_SealData *record = nullptr;
    QCOMPARE(stamp(*doc, 0, &record), 0);
    QVERIFY(record);
    QCOMPARE(record->sealKind, 2);
    QVERIFY(!record->signCert.isEmpty());
    QCOMPARE(record->certStatus, 0);
    QCOMPARE(record->pageIndex, 0);
    // The picture is 160 pixels square and centred on the stamped point: 400 - 80 = 320 and 300 -
    // 80 = 220.
    QCOMPARE(record->x, 320.0);
    QCOMPARE(record->y, 220.0);
    QImageReader picture(record->picPath);
    QCOMPARE(picture.format(), QByteArray("png"));
    QCOMPARE(picture.size(), QSize(160, 160));

    QCOMPARE(rootOf(m_pkg + "/OFD.xml").firstChildElement("ofd:DocBody").firstChildElement("ofd:Signatures").text(),
             QStringLiteral("Doc_0/Signs/Signatures.xml"));
    const QDomElement list = rootOf(m_pkg + "/Doc_0/Signs/Signatures.xml");
    QCOMPARE(list.firstChildElement("ofd:MaxSignId").text(), QStringLiteral("14"));
    QCOMPARE(list.firstChildElement("ofd:Signature").attribute("ID"), QStringLiteral("1"));
    QCOMPARE(list.firstChildElement("ofd:Signature").attribute("BaseLoc"), QStringLiteral("Sign_0/Signature.xml"));
    const QString sign = m_pkg + "/Doc_0/Signs/Sign_0/";
    QCOMPARE(PackageFixture::readFile(sign + "Seal.esl"), m_sealBytes);
    QVERIFY(QFileInfo(sign + "SignedValue.dat").size() > 0);

    const QDomElement info = rootOf(sign + "Signature.xml").firstChildElement("ofd:SignedInfo");
    const QDomElement annot = info.firstChildElement("ofd:StampAnnot");
    QCOMPARE(annot.attribute("PageRef"), QStringLiteral("1"));
    QCOMPARE(annot.attribute("ID"), QStringLiteral("21"));
    // The same rectangle in millimetres at 96 pixels an inch: 320 * 25.4 / 96 = 84.6667, 220 *
    // 25.4 / 96 = 58.2083 and 160 * 25.4 / 96 = 42.3333.
    QCOMPARE(annot.attribute("Boundary"), QStringLiteral("84.6667 58.2083 42.3333 42.3333"));
    QStringList refs;
    for (QDomElement r = info.firstChildElement("ofd:References").firstChildElement("ofd:Reference"); !r.isNull();
         r = r.nextSiblingElement("ofd:Reference"))
        refs << r.attribute("FileRef");
    // The signature has to refer to all files of the package except those in its own folder.
    // Signatures.xml lies one level higher, so it must be among them.
    QStringList expected;
    for (const QString &path : tree(m_pkg).keys()) {
        if (QFileInfo(m_pkg + path).isFile() && !path.startsWith("/Doc_0/Signs/Sign_0/"))
            expected << path;
    }
    // The expected paths are keys of a QMap and therefore sorted already; the references come in
    // document order.
    refs.sort();
    QCOMPARE(refs, expected);
    QVERIFY(refs.contains("/OFD.xml"));
    QCOMPARE(doc->getSignatures()->SignatureEntries->size(), 1);
    // The entry in memory carries 2 although the file says 1. A further seal by the same delegate
    // is therefore numbered 3, as secondSeal() expects, while a reopened file goes on with 2.
    QCOMPARE(doc->getSignatures()->SignatureEntries->last()->ID.id, qint64(2));
    // No list was handed in through addSignatures(), so the delegate made one while stamping, and
    // the test frees it.
    delete doc->getSignatures();
}

// Two seals by one delegate: the second gets its own folder Sign_1 and is added to the existing
// list instead of replacing it.
void TestDocDataDelegate::secondSeal()
{
    auto doc = delegate();
    CT_SealData *record = nullptr;
    QCOMPARE(stamp(*doc, 0, &record), 0);
    QCOMPARE(stamp(*doc, 1, &record), 0);
    QVERIFY(record);
    QCOMPARE(record->pageIndex, 1);
    // elementsByTagName() answers in document order, so index 1 is the entry added last.
    const QDomElement second =
        rootOf(m_pkg + "/Doc_0/Signs/Signatures.xml").elementsByTagName("ofd:Signature").at(1).toElement();
    QCOMPARE(second.attribute("ID"), QStringLiteral("3"));
    QCOMPARE(second.attribute("BaseLoc"), QStringLiteral("Sign_1/Signature.xml"));
    const QDomElement annot = rootOf(m_pkg + "/Doc_0/Signs/Sign_1/Signature.xml")
                                  .firstChildElement("ofd:SignedInfo")
                                  .firstChildElement("ofd:StampAnnot");
    // The first seal's annotation has ID 21 and this one 20; savedAndReopened() expects 20 for the
    // second seal as well.
    QCOMPARE(annot.attribute("ID"), QStringLiteral("20"));
    QCOMPARE(annot.attribute("PageRef"), QStringLiteral("2"));
    QVERIFY(QFileInfo::exists(m_pkg + "/Doc_0/Signs/Sign_1/SignedValue.dat"));
    delete doc->getSignatures();
}

void TestDocDataDelegate::failureLeavesFolder_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("wrong PIN") << "pin";
    QTest::newRow("unreadable seal") << "seal";
    // The largest value of a signed 32-bit integer: a following ID would overflow, so the stamp
    // has to be refused.
    QTest::newRow("last ID 2147483647") << "id";
    QTest::newRow("writer fails") << "writer";
    QTest::newRow("second seal, wrong PIN") << "second";
}

// A stamp that fails must leave no trace: the same files with the same bytes, no record, and the
// same signature list with the same number of entries.
void TestDocDataDelegate::failureLeavesFolder()
{
    QFETCH(QString, failure);
    auto doc = delegate(failure == "pin" ? QStringLiteral("654321") : QString::fromLatin1(kPin));
    std::unique_ptr<Signatures> held;
    CT_SealData *record = nullptr;
    if (failure == "seal")
        doc->setSealDataPath(m_dir.filePath("missing.esl"));
    // A plain file takes the name of the folder the seal should go into, so the folder can't be
    // created.
    if (failure == "writer")
        QVERIFY(writeFixture(m_pkg + "/Doc_0/Signs", "not a folder"));
    if (failure == "id") {
        held = std::make_unique<Signatures>();
        auto *entry = new CT_Signature("Seal", "/Sign_0/Signature.xml", m_pkg + "/Doc_0/Signs/Signatures.xml");
        entry->setID(2147483647);
        held->SignatureEntries->append(entry);
        doc->addSignatures(held.get());
    }
    // Here the package already holds one good seal, which has to survive the failed second attempt
    // together with its list.
    if (failure == "second") {
        QCOMPARE(stamp(*doc, 0, &record), 0);
        doc->setStampPin("654321");
    }
    Signatures *before = doc->getSignatures();
    // The "id" and "second" rows have a list at this point; for the others -1 only fills the
    // variable and is not compared.
    const int entries = before ? before->SignatureEntries->size() : -1;
    // Taken after all preparations, so that any difference later is due to the failing stamp
    // alone.
    const QMap<QString, QByteArray> files = tree(m_pkg);

    QVERIFY(stamp(*doc, 0, &record) != 0);
    QVERIFY(!record);
    QCOMPARE(tree(m_pkg), files);
    QCOMPARE(doc->getSignatures(), before);
    if (before)
        QCOMPARE(before->SignatureEntries->size(), entries);
    QCOMPARE(doc->getTempPath().isEmpty(), false);
    // This list was made by the first stamp. The one of the "id" row belongs to held and must not
    // be deleted here.
    if (failure == "second")
        delete doc->getSignatures();
}

void TestDocDataDelegate::refusedMaterial_data()
{
    QTest::addColumn<bool>("signerExpired");
    QTest::addColumn<QByteArray>("sealEnd");
    QTest::addColumn<bool>("sealNamesOther");
    QTest::addColumn<QString>("message");
    // The seal's end is written as YYMMDDhhmmssZ: the value starting with 49 lies in 2049 and is
    // still ahead, the one starting with 21 is past.
    QTest::newRow("signer certificate expired") << true << QByteArray("491231235959Z") << false
                                                << QStringLiteral("签名证书已过期或尚未生效");
    QTest::newRow("seal expired") << false << QByteArray("210101000000Z") << false
                                  << QStringLiteral("签名时印章不在有效期内");
    QTest::newRow("signer not named by the seal") << false << QByteArray("491231235959Z") << true
                                                  << QStringLiteral("签名者的证书不是印章绑定的证书");
}

// Material that must not sign is refused with its reason before anything is written.
void TestDocDataDelegate::refusedMaterial()
{
    QFETCH(bool, signerExpired);
    QFETCH(QByteArray, sealEnd);
    QFETCH(bool, sealNamesOther);
    QFETCH(QString, message);
    // This root is not passed to trustOnly(), yet the messages name the reason under test; an
    // unknown issuer must not be reported in its place.
    const TestIdentity root =
        TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("Refusing Root"));
    CertificateProfile profile = CertificateProfile::endEntity("Refused Signer");
    // One minute in the past is enough to be expired, while the certificate is otherwise issued
    // like any other.
    if (signerExpired)
        profile.notAfter = QDateTime::currentDateTimeUtc().addSecs(-60);
    const TestIdentity signer = root.issue(TestKey::generate(KeyType::Sm2), profile);
    const TestIdentity other = root.issue(TestKey::generate(KeyType::Sm2), CertificateProfile::endEntity("Named"));
    QVERIFY(!signer.isNull() && !other.isNull());
    TestSealParts seal;
    seal.validEnd = sealEnd;
    // The other certificate has the same issuer, so the seal differs from the signer just in whose
    // certificate it names.
    if (sealNamesOther)
        seal.certlist = {other.certificate().der()};
    auto doc = delegate();
    doc->setCerDataPath(writeFixture(m_dir, QStringLiteral("refused.pfx"), signer.pkcs12(kPin)));
    // Needed once more, as the new key file has just cleared the PIN set by delegate(); without it
    // the refusal would be about the PIN.
    doc->setStampPin(QString::fromLatin1(kPin));
    doc->setSealDataPath(writeFixture(m_dir, QStringLiteral("refused.esl"), TestSeal::der(seal)));
    const QMap<QString, QByteArray> files = tree(m_pkg);

    CT_SealData *record = nullptr;
    QVERIFY(stamp(*doc, 0, &record) != 0);
    QVERIFY(!record);
    QCOMPARE(doc->stampError(), message);
    QCOMPARE(tree(m_pkg), files);
    QVERIFY(!doc->getSignatures());
}

// With its working folder gone the delegate has to fail and must not create the folder again.
void TestDocDataDelegate::removedFolder()
{
    auto doc = delegate();
    QVERIFY(QDir(m_pkg).removeRecursively());
    CT_SealData *record = nullptr;
    QVERIFY(stamp(*doc, 0, &record) != 0);
    QVERIFY(!QFileInfo::exists(m_pkg));
    QVERIFY(!doc->getSignatures());
}

// The package names a signature list that exists but has no entries. The first seal must then be
// numbered 1, go to Sign_0 and be added to the list object handed in.
void TestDocDataDelegate::emptyListGetsEntry()
{
    QVERIFY(QDir().mkpath(m_pkg + "/Doc_0/Signs"));
    QVERIFY(writeFixture(m_pkg + "/Doc_0/Signs/Signatures.xml",
                         PackageFixture::xml("Signatures", QString(), "<ofd:MaxSignId>0</ofd:MaxSignId>")));
    QFile ofd(m_pkg + "/OFD.xml");
    QByteArray text = PackageFixture::readFile(ofd.fileName());
    text.replace("</ofd:DocRoot>", "</ofd:DocRoot><ofd:Signatures>Doc_0/Signs/Signatures.xml</ofd:Signatures>");
    QVERIFY(writeFixture(ofd.fileName(), text));
    // Declared before the delegate so that it outlives it; the delegate just borrows the list.
    Signatures empty;
    auto doc = delegate();
    doc->addSignatures(&empty);
    CT_SealData *record = nullptr;
    QCOMPARE(stamp(*doc, 0, &record), 0);
    const QDomElement entry = rootOf(m_pkg + "/Doc_0/Signs/Signatures.xml").firstChildElement("ofd:Signature");
    QCOMPARE(entry.attribute("ID"), QStringLiteral("1"));
    QCOMPARE(entry.attribute("BaseLoc"), QStringLiteral("Sign_0/Signature.xml"));
    QVERIFY(QFileInfo::exists(m_pkg + "/Doc_0/Signs/Sign_0/SignedValue.dat"));
    QCOMPARE(empty.SignatureEntries->size(), 1);
}

// Hidden files belong to the listing, but links to a folder or file elsewhere do not: following
// them would bring foreign data into the package.
void TestDocDataDelegate::listingStaysInside()
{
    QTemporaryDir outside;
    QVERIFY(writeFixture(outside.filePath("secret.txt"), "outside"));
    QVERIFY(QDir().mkpath(m_pkg + "/.hidden"));
    QVERIFY(writeFixture(m_pkg + "/.hidden/inner.xml", "hidden"));
    QVERIFY(QFile::link(outside.path(), m_pkg + "/Doc_0/linked"));
    QVERIFY(QFile::link(outside.filePath("secret.txt"), m_pkg + "/Doc_0/secret.txt"));
    Doc_OFDConvertor convertor;
    QStringList listed;
    for (const QFileInfo &file : convertor.GetFileList(m_pkg))
        listed << file.absoluteFilePath().mid(m_pkg.size());
    QVERIFY(listed.contains("/.hidden/inner.xml"));
    QVERIFY(listed.contains("/OFD.xml"));
    // "linked" catches the linked folder and what is listed below it, "secret" the target file
    // reached by either link.
    for (const QString &path : qAsConst(listed))
        QVERIFY2(!path.contains("secret") && !path.contains("linked"), qPrintable(path));
}

void TestDocDataDelegate::pinClearedWithNewCertificate()
{
    // A PIN of the old certificate file is not tried on a new one: the stamp is refused.
    auto doc = delegate();
    const QString copy = m_dir.filePath("other.pfx");
    // QFile::copy() does not overwrite, and m_dir outlives the test.
    QFile::remove(copy);
    QVERIFY(QFile::copy(m_pfx, copy));
    // The copy has the same bytes, so the old PIN would open it. That the stamp still fails shows
    // that the PIN was dropped.
    doc->setCerDataPath(copy);
    CT_SealData *record = nullptr;
    QVERIFY(stamp(*doc, 0, &record) != 0);
    doc->setStampPin(QString::fromLatin1(kPin));
    QCOMPARE(stamp(*doc, 0, &record), 0);
    delete doc->getSignatures();
}

void TestDocDataDelegate::kindFromTab_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("signs");
    // ".pdf" occurs in the folder's path here; the kind must come from setDocumentType() and not
    // from such a match.
    QTest::newRow("OFD in a folder named a.pdfs") << "a.pdfs/pkg" << int(Ofd) << true;
    QTest::newRow("a document the tab calls PDF") << "pkg" << int(Pdf) << false;
}

void TestDocDataDelegate::kindFromTab()
{
    QFETCH(QString, folder);
    QFETCH(int, kind);
    QFETCH(bool, signs);
    // Replaces the folder made by init(), and has to happen before delegate() reads m_pkg.
    m_pkg = m_work->filePath(folder);
    QVERIFY(PackageFixture::writeFolder(m_pkg + QLatin1Char('/'), PackageFixture::generated(1)));
    auto doc = delegate();
    doc->setDocumentType(DocmentType(kind));
    CT_SealData *record = nullptr;
    QCOMPARE(stamp(*doc, 0, &record) == 0, signs);
    QCOMPARE(record != nullptr, signs);
    delete doc->getSignatures();
}

// Stops stamping at the first page that fails, since stamped then short-circuits the rest, and
// leaves the file as it was in that case.
bool TestDocDataDelegate::stampOpened(const QString &file, const QList<int> &pages)
{
    LoadRecorder recorder;
    recorder.start(file);
    if (!recorder.wait() || recorder.failed)
        return false;
    auto doc = delegate();
    // Overrides the folder set by delegate() with the one the loader unpacked the file into.
    doc->setTempPath(recorder.tempPath);
    doc->addSignatures(recorder.signatures);
    bool stamped = true;
    for (int page : pages) {
        CT_SealData *record = nullptr;
        stamped = stamped && stamp(*doc, page, &record) == 0 && record && record->certStatus == 0;
    }
    // A file without seals gives no list, so the delegate has made its own; otherwise the list is
    // the loader's and is left alone.
    if (!recorder.signatures)
        delete doc->getSignatures();
    return stamped && ZipTool::compressDir(file, recorder.tempPath, true);
}

// The records belong to the pages kept in the recorder, so the recorder has to outlive the
// returned lists. A failed load gives an empty outer list, which the callers notice by checking
// its size first.
QList<QList<CT_SealData *>> TestDocDataDelegate::reopen(LoadRecorder &recorder, const QString &file)
{
    QList<QList<CT_SealData *>> seals;
    recorder.start(file);
    if (!recorder.wait() || recorder.failed)
        return seals;
    ZipTool::deleteFolder(recorder.tempPath);
    for (const PageInfo *page : qAsConst(recorder.pages))
        seals << page->pkiDelegate->getCtSealData();
    return seals;
}

void TestDocDataDelegate::savedAndReopened_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("logo");
    QTest::addColumn<bool>("reopenBetween");
    QTest::addColumn<QStringList>("entryIds");
    // In one session the second seal continues from the 2 held in memory and gets 3; after
    // reopening it continues from the 1 read from the file and gets 2.
    const QStringList oneSession{"1", "3"};
    const QStringList twoSessions{"1", "2"};
    QTest::newRow("one session") << "contract.ofd" << false << false << oneSession;
    QTest::newRow("reopened between the seals") << "contract.ofd" << false << true << twoSessions;
    // This name and some below contain "Doc_" or "Signs", like folders inside the package, so
    // searching a full path for those words could stop at the wrong place.
    QTest::newRow("named Doc_test.ofd") << "Doc_test.ofd" << false << false << oneSession;
    QTest::newRow("named Doc_test.ofd, reopened") << "Doc_test.ofd" << false << true << twoSessions;
    QTest::newRow("holding Doc_0/Res/Doc_logo.png") << "contract.ofd" << true << false << oneSession;
    QTest::newRow("holding Doc_logo.png, reopened") << "contract.ofd" << true << true << twoSessions;
    QTest::newRow("named Signs.ofd, reopened") << "Signs.ofd" << false << true << twoSessions;
}

// Seals on pages 0 and 1 of an opened file, saved and reopened through the loader, in one session
// or with the file saved and reopened in between.
void TestDocDataDelegate::savedAndReopened()
{
    QFETCH(QString, name);
    QFETCH(bool, logo);
    QFETCH(bool, reopenBetween);
    QFETCH(QStringList, entryIds);
    PackageFixture::Files files = PackageFixture::generated(2);
    if (logo)
        files["Doc_0/Res/Doc_logo.png"] = files["Doc_0/Res/image_3.png"];
    const QString file = m_work->filePath(name);
    QVERIFY(PackageFixture::writeZip(file, files));

    if (reopenBetween) {
        QVERIFY(stampOpened(file, {0}));
        LoadRecorder recorder;
        const QList<QList<CT_SealData *>> seals = reopen(recorder, file);
        QCOMPARE(seals.size(), 2);
        QCOMPARE(seals.at(0).size(), 1);
        QCOMPARE(seals.at(1).size(), 0);
        QCOMPARE(seals.at(0).first()->docChanged, false);
        QCOMPARE(seals.at(0).first()->certStatus, 0);
        QVERIFY(stampOpened(file, {1}));
    } else {
        QVERIFY(stampOpened(file, {0, 1}));
    }

    const QStringList entries = ZipTool::getFileList(file);
    for (const char *entry : {"Signature.xml", "Seal.esl", "SignedValue.dat"})
        QVERIFY2(entries.contains(QStringLiteral("Doc_0/Signs/Sign_1/") + entry), entry);
    LoadRecorder recorder;
    const QList<QList<CT_SealData *>> seals = reopen(recorder, file);
    QCOMPARE(seals.size(), 2);
    // Both seals must still count as unchanged: adding the second one may not invalidate the
    // first.
    for (int page = 0; page < 2; ++page) {
        QCOMPARE(seals.at(page).size(), 1);
        QCOMPARE(seals.at(page).first()->docChanged, false);
        QCOMPARE(seals.at(page).first()->certStatus, 0);
    }
    QStringList ids;
    for (const CT_Signature *entry : qAsConst(*recorder.signatures->SignatureEntries))
        ids << QString::number(entry->ID.id);
    QCOMPARE(ids, entryIds);
    const CT_Signature *second = recorder.signatures->SignatureEntries->last();
    // The front of the path is the loader's temporary folder, which differs from run to run.
    QVERIFY(second->BaseLoc.absolutePath.endsWith("/Doc_0/Signs/Sign_1/Signature.xml"));
    QCOMPARE(second->SignatureList->first()->SignedInfo->StampAnnot->ID.id, qint64(20));
}

void TestDocDataDelegate::changedCopy_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("certValid");
    QTest::newRow("unchanged") << QString() << QByteArray() << false << true;
    // A page is covered by the references, so the document counts as changed, while the signature
    // over Signature.xml still holds.
    QTest::newRow("a byte of Page_0's Content.xml") << "Doc_0/Pages/Page_0/Content.xml" << QByteArray("Clause") << true
                                                   << true;
    // Signature.xml is not among its own references, so no document change is reported; the
    // signature value no longer fits instead.
    QTest::newRow("a byte of Signature.xml") << "Doc_0/Signs/Sign_0/Signature.xml" << QByteArray("ver1.0") << false
                                             << false;
}

// One byte changed in a copy of a stamped and saved package.
void TestDocDataDelegate::changedCopy()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, from);
    QFETCH(bool, changed);
    QFETCH(bool, certValid);
    const QString file = m_work->filePath("stamped.ofd");
    QVERIFY(PackageFixture::writeZip(file, PackageFixture::generated(2)));
    QVERIFY(stampOpened(file, {0}));

    // The change is made in unpacked data and the copy zipped anew, because a byte flipped in the
    // archive itself would hit compressed data or its checksum.
    const QString unpacked = ZipTool().FilePathToFloderPath(file);
    QVERIFY(!ZipTool::extractDir(file, unpacked).isEmpty());
    QVector<ZipFixture::Entry> entries = ZipFixture::folderEntries(unpacked);
    ZipTool::deleteFolder(unpacked);
    int changedEntries = 0;
    for (ZipFixture::Entry &e : entries) {
        if (e.name != entry)
            continue;
        const int at = e.data.indexOf(from);
        QVERIFY(at >= 0);
        // Flips the lowest bit of the last matched byte, which keeps the XML readable: "Clause"
        // becomes "Clausd" and "ver1.0" becomes "ver1.1".
        e.data[at + from.size() - 1] = char(e.data.at(at + from.size() - 1) ^ 1);
        ++changedEntries;
    }
    // The "unchanged" row has an empty name that matches no entry, so it goes through the same
    // repacking without a change.
    QCOMPARE(changedEntries, entry.isEmpty() ? 0 : 1);
    const QString copy = m_work->filePath("copy.ofd");
    QVERIFY(ZipFixture::zipEntries(copy, entries));

    LoadRecorder recorder;
    const QList<QList<CT_SealData *>> seals = reopen(recorder, copy);
    QCOMPARE(seals.size(), 2);
    QCOMPARE(seals.at(0).size(), 1);
    QCOMPARE(seals.at(0).first()->docChanged, changed);
    QCOMPARE(seals.at(0).first()->certStatus == 0, certValid);
}

// The delegate owns the pages added to it and deletes them with itself, but not the signature
// list, which must still be usable afterwards. Indexes outside 0 to 1 yield null.
void TestDocDataDelegate::pageDelegates()
{
    Signatures held;
    auto doc = std::make_unique<DocDataDelegate>();
    doc->addSignatures(&held);
    // QPointer turns null when its object is deleted, which makes the deletion visible without
    // touching freed memory.
    QPointer<DocPageDelegate> first = new DocPageDelegate;
    QPointer<DocPageDelegate> second = new DocPageDelegate;
    doc->addPage(first);
    doc->addPage(second);
    QCOMPARE(doc->getPageListCount(), 2);
    QCOMPARE(doc->getPage(0), first.data());
    QCOMPARE(doc->getPage(1), second.data());
    QVERIFY(!doc->getPage(-1));
    QVERIFY(!doc->getPage(2));
    doc.reset();
    QVERIFY(first.isNull());
    QVERIFY(second.isNull());
    QCOMPARE(held.SignatureEntries->size(), 0);
}

QTEST_MAIN(TestDocDataDelegate)
#include "tst_docdatadelegate.moc"

/*
 * Loads OFD packages assembled in memory and checks the seal records that come out, one list per
 * page, from the choice of hash up to signature and certificate status. A package test takes the
 * sample's files, edits some bytes, and hands them to load(), which zips them, runs a LoadRecorder
 * and collects the records through the page delegates. initTestCase() has to run first: it creates
 * the identities, serves the issuer certificates over HTTP and installs trust in one root, and the
 * expected status values depend on all of that. The recorder stays in scope while a test reads the
 * returned pointers.
 */
#include "CT_Reference.h"
#include "CT_SealData.h"
#include "CT_Signature.h"
#include "CT_SignedInfo.h"
#include "CryptoFixtures.h"
#include "LoadRecorder.h"
#include "PackageFixture.h"
#include "References.h"
#include "SealDo.h"
#include "Signature.h"
#include "TestHttpServer.h"
#include "TestSeal.h"
#include "TestSignedValue.h"
#include "UnitTool.h"
#include "WorkRoot.h"
#include "ZipTool.h"
#include "rdpkidelegate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <openssl/evp.h>

namespace {
const QString kSign0 = QStringLiteral("Doc_0/Signs/Sign_0/Signature.xml");
const QString kSign1 = QStringLiteral("Doc_0/Signs/Sign_1/Signature.xml");
const QString kSignFolder0 = QStringLiteral("Doc_0/Signs/Sign_0/");
const QByteArray kPin = "123456";

// Expected positions are written in millimetres and go through the same UnitTool conversion, so
// they follow its resolution and rounding instead of repeating pixel numbers.
int px(double mm)
{
    return UnitTool::mmToPixel(mm);
}

// Gives the digest as Base64 text, the form in which check values stand in a signature's
// references. EVP_Digest sets size to the real length, so only that part of the maximum-sized
// buffer is encoded: an SM3 value of 32 bytes becomes 44 characters.
QByteArray digest(const QByteArray& data, const EVP_MD* md)
{
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.constData(), size_t(data.size()), value, &size, md, nullptr);
    return QByteArray(reinterpret_cast<const char*>(value), int(size)).toBase64();
}

QByteArray sm3(const QByteArray& data)
{
    return digest(data, EVP_sm3());
}

// The seal records of every page of a loaded package.
QList<QList<CT_SealData*>> sealsOf(const LoadRecorder& recorder)
{
    QList<QList<CT_SealData*>> seals;
    // A page without seals adds an empty list, so the index in the result stays the page index.
    for (const PageInfo* page : recorder.pages)
        seals << page->pkiDelegate->getCtSealData();
    return seals;
}

// Tests compare this pointer with a record's signedInfo, which shows that the record refers to the
// loaded signature itself and not to an equal copy. The entry is a position in the signature list,
// not a page number, and it must exist.
CT_SignedInfo* signedInfoOf(const Signatures* signatures, int entry)
{
    return signatures->SignatureEntries->at(entry)->SignatureList->first()->SignedInfo;
}
}

// How the first signature of the sample package is signed.
enum class Signer { TestSupport, SealEngine, Untrusted };

// QtTest runs the private slots in the order of their declaration, after initTestCase(), and feeds
// each test from the slot of the same name ending in _data. The members are set up once and shared
// by all tests, so a test that compares server requests has to work with differences.
class TestRdParseOfdSeals : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void hashAlgorithm_data();
    void hashAlgorithm();
    void verifySeal_data();
    void verifySeal();
    void sampleSeals();
    void pageRefs_data();
    void pageRefs();
    void changedPackages_data();
    void changedPackages();
    void referenceLeavingPackage();
    void signedPackages_data();
    void signedPackages();
    void borrowedSignatureValue();
    void issuerFetchedOncePerLoad();

private:
    // An empty result means that the package could not be written or the load did not finish.
    // Tests therefore check for two pages before they index into the list.
    QList<QList<CT_SealData*>> load(LoadRecorder& recorder, const PackageFixture::Files& files);
    // The sample package with a real seal and signature value for its first signature.
    PackageFixture::Files signedSample(Signer signer);
    // Empty when any step of the signing fails.
    QByteArray engineSignedValue(const QByteArray& signatureXml);

    // Scratch folder for the packages and the engine's input files, deleted together with the test
    // object.
    QTemporaryDir m_dir;
    TestHttpServer m_server;
    TestIdentity m_root;
    TestIdentity m_signer;
    // Issued by a root that is not trusted and that the loader can get only from m_server.
    TestIdentity m_stranger;
};

void TestRdParseOfdSeals::initTestCase()
{
    // With a proxy set in the environment, the requests for issuer certificates could go there
    // instead of to m_server, and the request counts would be wrong.
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    QVERIFY(m_dir.isValid());
    QVERIFY(m_server.start());
    // One profile serves both signers. Its issuer address is changed between the two issue()
    // calls, so each certificate names the place where its own issuer is served.
    CertificateProfile profile = CertificateProfile::endEntity(QStringLiteral("Loader Signer"));
    profile.caIssuersUrl = m_server.url("/root.cer");
    m_root = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("Loader Root"));
    m_signer = m_root.issue(TestKey::generate(KeyType::Sm2), profile);
    // This root is not kept in a member: after this function the tests meet its certificate only
    // through the route below.
    const TestIdentity strangerRoot =
        TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("Stranger Root"));
    profile.caIssuersUrl = m_server.url("/stranger.cer");
    m_stranger = strangerRoot.issue(TestKey::generate(KeyType::Sm2), profile);
    QVERIFY(!m_signer.isNull() && !m_stranger.isNull());
    // Both issuers are served in DER form, yet only m_root is trusted afterwards. Finding an
    // issuer and trusting it are thus tested apart.
    m_server.route("/root.cer", TestHttpResponse::ok(m_root.certificate().der()));
    m_server.route("/stranger.cer", TestHttpResponse::ok(strangerRoot.certificate().der()));

    // Only the test root is trusted.
    QVERIFY(trustOnly(m_root.certificate(), m_dir.path()));
}

// Signs with SealDo instead of the test support, so that a value made by the engine is verified by
// the loader too. SealDo works on paths, hence the key file, the seal and Signature.xml are first
// written to disk and the result is read back from there.
QByteArray TestRdParseOfdSeals::engineSignedValue(const QByteArray& signatureXml)
{
    const QString folder = m_dir.filePath("engine");
    const QString pfx = m_dir.filePath("signer.pfx");
    const QString sealFile = m_dir.filePath("seal.esl");
    // Starting from an empty folder ensures that a SignedValue.dat of an earlier call is not read
    // back as this call's result.
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder) || !writeFixture(folder + "/Signature.xml", signatureXml)
        || !writeFixture(pfx, m_signer.pkcs12(kPin, {m_root.certificate()})) || !writeFixture(sealFile, TestSeal::der()))
        return QByteArray();
    std::unique_ptr<CT_SealData> record(RdPkiDelegate::newSealData());
    SealDo seal;
    // The paths and the PIN are set before InitSealParams(), and SignDatas() comes between it and
    // UnInitSealParams().
    seal.setSealPathFile(sealFile);
    seal.setSignCertPathFile(pfx);
    seal.setPin(QString::fromLatin1(kPin));
    seal.InitSealParams();
    // SignDatas() is told only where to write, so Signature.xml has to lie beside the target. The
    // result is kept in a variable so that UnInitSealParams() also runs after a failure.
    const long signedResult = seal.SignDatas(folder + "/SignedValue.dat", record.get());
    seal.UnInitSealParams();
    // Only the signed value is wanted here, so a picture file named by the record is removed.
    if (!record->picPath.isEmpty())
        QFile::remove(record->picPath);
    return signedResult == 0 ? PackageFixture::readFile(folder + "/SignedValue.dat") : QByteArray();
}

PackageFixture::Files TestRdParseOfdSeals::signedSample(Signer signer)
{
    PackageFixture::Files files = PackageFixture::sampleV1();
    QByteArray& value = files[kSignFolder0 + "SignedValue.dat"];
    files[kSignFolder0 + "Seal.esl"] = TestSeal::der();
    // The engine signs with m_signer as well. The other two kinds share the path below and differ
    // only in the identity they use.
    if (signer == Signer::SealEngine) {
        value = engineSignedValue(files[kSign0]);
        return files;
    }
    TestSignedValueParts parts;
    parts.signer = signer == Signer::Untrusted ? m_stranger : m_signer;
    // The signed value covers Signature.xml as it stands now. Changing that file afterwards breaks
    // the signature, which one row of signedPackages_data() does on purpose; changing a referenced
    // file does not.
    parts.signedFile = files[kSign0];
    value = TestSignedValue::der(parts);
    return files;
}

// Each call overwrites the same package path, so only the most recent package exists on disk.
QList<QList<CT_SealData*>> TestRdParseOfdSeals::load(LoadRecorder& recorder, const PackageFixture::Files& files)
{
    const QString path = m_dir.filePath(QStringLiteral("signed.ofd"));
    if (!PackageFixture::writeZip(path, files))
        return {};
    recorder.start(path);
    if (!recorder.wait())
        return {};
    // The unpacked folder goes before the records are returned. Tests can rely only on what the
    // records hold, and the seal picture that signedPackages() looks for has to outlive this
    // folder.
    ZipTool::deleteFolder(recorder.tempPath);
    return sealsOf(recorder);
}

// Names and object identifiers lead to the same selectors, and everything else gives -1. Names are
// matched exactly: SHA-1 is accepted with and without its hyphen, while SHA-256 with a hyphen or
// sm3 in lower case is unknown.
void TestRdParseOfdSeals::hashAlgorithm_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("selector");
    QTest::newRow("SM3") << "SM3" << 0;
    QTest::newRow("MD5") << "MD5" << 1;
    QTest::newRow("SHA-1") << "SHA-1" << 2;
    QTest::newRow("SHA1") << "SHA1" << 2;
    QTest::newRow("SHA256") << "SHA256" << 3;
    QTest::newRow("SM3 by identifier") << "1.2.156.10197.1.401" << 0;
    QTest::newRow("MD5 by identifier") << "1.2.840.113549.2.5" << 1;
    QTest::newRow("SHA-1 by identifier") << "1.3.14.3.2.26" << 2;
    QTest::newRow("SHA-256 by identifier") << "2.16.840.1.101.3.4.2.1" << 3;
    QTest::newRow("SHA-256 is another name") << "SHA-256" << -1;
    QTest::newRow("unknown identifier") << "1.2.3.4" << -1;
    QTest::newRow("case counts") << "sm3" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestRdParseOfdSeals::hashAlgorithm()
{
    QFETCH(QString, method);
    QFETCH(int, selector);
    QCOMPARE(RdParseOfd::GetHashAlgorithm(method), selector);
}

// The entries of paths and values belong together by index. The expected result is true when a
// referenced file does not match its check value.
void TestRdParseOfdSeals::verifySeal_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("changed");
    const QByteArray content = "<ofd:Page/>";
    const QString file = m_dir.filePath("Content.xml");
    // This file is never created and its check value below is no digest, so the row can only pass
    // if the entry is skipped because of its path.
    const QString list = m_dir.filePath("Signs/Signatures.xml");
    writeFixture(file, content);
    const QString good = sm3(content);
    const QString sha256 = digest(content, EVP_sha256());

    QTest::newRow("no references") << "SM3" << QStringList() << QStringList() << false;
    QTest::newRow("matching") << "SM3" << QStringList{file} << QStringList{good} << false;
    // The same file is listed twice, first with the right value and then with a wrong one: a
    // single mismatch is enough.
    QTest::newRow("one differs") << "SM3" << QStringList{file, file} << QStringList{good, "AAAA"} << true;
    QTest::newRow("missing file") << "SM3" << QStringList{m_dir.filePath("gone.xml")} << QStringList{good} << true;
    // An empty path stands for a reference that does not resolve inside the package. It counts as
    // changed, just like a missing file.
    QTest::newRow("left the package") << "SM3" << QStringList{QString()} << QStringList{good} << true;
    QTest::newRow("the signature list is skipped") << "SM3" << QStringList{list, file} << QStringList{"x", good}
                                                   << false;
    QTest::newRow("SHA256") << "SHA256" << QStringList{file} << QStringList{sha256} << false;
    QTest::newRow("SHA256 by identifier") << "2.16.840.1.101.3.4.2.1" << QStringList{file} << QStringList{sha256}
                                          << false;
    // An unknown method digests nothing, so nothing is found changed.
    QTest::newRow("unknown method") << "1.2.3.4" << QStringList{file} << QStringList{"AAAA"} << false;
}

void TestRdParseOfdSeals::verifySeal()
{
    QFETCH(QString, method);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, values);
    QFETCH(bool, changed);
    auto* references = new ::References;
    // The digest method belongs to the references. The identifier passed to CT_SignedInfo below
    // stays the same in every row and does not select it.
    references->setCheckMethod(method);
    for (int i = 0; i < paths.size(); ++i)
        references->ReferenceList->append(new CT_Reference(paths.at(i), values.at(i)));
    // Declared before the record, so it is still alive when the record that points to it is
    // destroyed.
    CT_SignedInfo info(QStringLiteral("1.2.156.10197.1.501"), QStringLiteral("2024-01-01T00:00:00"));
    info.setReferences(references);
    std::unique_ptr<CT_SealData> record(RdPkiDelegate::newSealData());
    // A record without signed info has nothing to compare and is reported as unchanged.
    QCOMPARE(RdParseOfd::VerifySeal(record.get()), false);
    record->setSignedInfo(&info);
    QCOMPARE(RdParseOfd::VerifySeal(record.get()), changed);
}

// The unedited sample has one seal on each of its two pages, in the order of its signature list,
// so one index serves for page, record and signature.
void TestRdParseOfdSeals::sampleSeals()
{
    LoadRecorder recorder;
    const QList<QList<CT_SealData*>> seals = load(recorder, PackageFixture::sampleV1());
    QCOMPARE(seals.size(), 2);
    QCOMPARE(seals.at(0).size(), 1);
    QCOMPARE(seals.at(1).size(), 1);
    QVERIFY(recorder.signatures);
    const QList<QPoint> positions = {QPoint(px(120), px(200)), QPoint(px(30), px(230))};
    for (int page = 0; page < 2; ++page) {
        const CT_SealData* seal = seals.at(page).first();
        QCOMPARE(seal->signedInfo, signedInfoOf(recorder.signatures, page));
        QCOMPARE(seal->pageIndex, page);
        QCOMPARE(QPoint(int(seal->x), int(seal->y)), positions.at(page));
        QCOMPARE(seal->sealKind, 2);
        // Real check values, placeholder signature values.
        QCOMPARE(seal->docChanged, false);
        // The two results are independent: the file digests match, while the placeholder signature
        // value yields neither a certificate nor a seal name, and the status is not 0.
        QVERIFY(seal->signCert.isEmpty());
        QVERIFY(seal->sealName.isEmpty());
        QVERIFY(seal->certStatus != 0);
    }
}

// PageRef counts from 1, so "2" means the page at index 1. The second column is the expected
// number of records on each page.
void TestRdParseOfdSeals::pageRefs_data()
{
    QTest::addColumn<QByteArray>("pageRef");
    QTest::addColumn<QList<int>>("perPage");
    QTest::newRow("on its page") << QByteArray("2") << QList<int>{1, 1};
    // A signature that names none of the pages is still listed, on the first.
    QTest::newRow("page 0 is no page") << QByteArray("0") << QList<int>{2, 0};
    QTest::newRow("beyond the last page") << QByteArray("3") << QList<int>{2, 0};
    QTest::newRow("two on one page") << QByteArray("1") << QList<int>{2, 0};
}

void TestRdParseOfdSeals::pageRefs()
{
    QFETCH(QByteArray, pageRef);
    QFETCH(QList<int>, perPage);
    PackageFixture::Files files = PackageFixture::sampleV1();
    // Only the second signature is moved. If the pattern were not found, the counts would stay at
    // 1 and 1 and the rows expecting 2 and 0 would fail.
    files[kSign1].replace("PageRef=\"2\"", "PageRef=\"" + pageRef + "\"");
    LoadRecorder recorder;
    const QList<QList<CT_SealData*>> seals = load(recorder, files);
    QCOMPARE(seals.size(), 2);
    QList<int> counts;
    for (const QList<CT_SealData*>& page : seals)
        counts << page.size();
    QCOMPARE(counts, perPage);
    // Records that share a page keep the order of the signature list, including one that ended up
    // there for want of a valid page.
    if (perPage.first() == 2) {
        QCOMPARE(seals.first().at(0)->signedInfo, signedInfoOf(recorder.signatures, 0));
        QCOMPARE(seals.first().at(1)->signedInfo, signedInfoOf(recorder.signatures, 1));
    }
}

// Each row replaces a text by one of the same length that differs in one character. The last
// column is the expected docChanged of the seal on the first and on the second page.
void TestRdParseOfdSeals::changedPackages_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QList<bool>>("changed");
    QTest::newRow("page 1 content") << "Doc_0/Pages/Page_0/Content.xml" << QByteArray("page one")
                                    << QByteArray("page onE") << QList<bool>{true, false};
    // Only the second signature reports this picture, so a seal answers for the files its own
    // signature references and not for the whole package.
    QTest::newRow("a picture") << "Doc_0/Res/image_8.png" << QByteArray("IDAT") << QByteArray("IDAt")
                               << QList<bool>{false, true};
    // Signatures.xml is skipped in the comparison, hence neither seal reports a change.
    QTest::newRow("the signature list") << "Doc_0/Signs/Signatures.xml" << QByteArray("MaxSignId>2")
                                        << QByteArray("MaxSignId>3") << QList<bool>{false, false};
}

void TestRdParseOfdSeals::changedPackages()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QList<bool>, changed);
    PackageFixture::Files files = PackageFixture::sampleV1();
    // Without this check, a pattern missing from the sample would leave the package as it was, and
    // the row that expects no change would pass without testing anything.
    QVERIFY(files[file].contains(from));
    files[file].replace(from, to);
    LoadRecorder recorder;
    const QList<QList<CT_SealData*>> seals = load(recorder, files);
    QCOMPARE(seals.size(), 2);
    QCOMPARE(seals.at(0).first()->docChanged, changed.at(0));
    QCOMPARE(seals.at(1).first()->docChanged, changed.at(1));
}

// A reference out of the package is refused even when the file there matches its check value.
void TestRdParseOfdSeals::referenceLeavingPackage()
{
    const QByteArray outside = "<outside/>";
    // From a package unpacked one level below the work root, ../outside.xml leads to this file.
    const QString outsidePath = WorkRoot::path() + QStringLiteral("/outside.xml");
    QVERIFY(writeFixture(outsidePath, outside));
    PackageFixture::Files files = PackageFixture::sampleV1();
    QByteArray& signature = files[kSign0];
    QVERIFY(signature.contains(sm3(files["OFD.xml"])));
    // Path and check value are swapped together. The digest would match if the file were read, so
    // only the refusal of the path can set docChanged.
    signature.replace("FileRef=\"/OFD.xml\"", "FileRef=\"../outside.xml\"").replace(sm3(files["OFD.xml"]), sm3(outside));
    LoadRecorder recorder;
    const QList<QList<CT_SealData*>> seals = load(recorder, files);
    // Removed before the checks, because a failing QCOMPARE returns at once and would leave the
    // file behind.
    QFile::remove(outsidePath);
    QCOMPARE(seals.size(), 2);
    QCOMPARE(seals.at(0).first()->docChanged, true);
}

void TestRdParseOfdSeals::signedPackages_data()
{
    // The enum travels as an int, which QTest can store in a column without registering a type,
    // and is cast back in the test.
    QTest::addColumn<int>("signer");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("withCert");
    QTest::addColumn<int>("certStatus");
    const int support = int(Signer::TestSupport);
    const QString content = QStringLiteral("Doc_0/Pages/Page_0/Content.xml");
    QTest::newRow("signed by the test support") << support << QString() << QByteArray() << QByteArray() << false
                                                << true << 0;
    QTest::newRow("signed by the seal engine") << int(Signer::SealEngine) << QString() << QByteArray() << QByteArray()
                                               << false << true << 0;
    // The signature covers Signature.xml and not the page itself, so the certificate status stays
    // 0 while the digest comparison reports the change.
    QTest::newRow("one byte of a page changed") << support << content << QByteArray("page one")
                                                << QByteArray("page onE") << true << true << 0;
    // The reverse case: the referenced files still match, but the signed value no longer fits
    // Signature.xml. No certificate is recorded and the status is -2.
    QTest::newRow("Signature.xml changed") << support << kSign0 << QByteArray("Version=\"1.0\"")
                                           << QByteArray("Version=\"1.1\"") << false << false << -2;
    // The certificate is recorded even though its chain does not end in the trusted root; only the
    // status tells the difference.
    QTest::newRow("untrusted signer") << int(Signer::Untrusted) << QString() << QByteArray() << QByteArray() << false
                                      << true << 27;
}

void TestRdParseOfdSeals::signedPackages()
{
    QFETCH(int, signer);
    QFETCH(QString, file);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(bool, changed);
    QFETCH(bool, withCert);
    QFETCH(int, certStatus);
    PackageFixture::Files files = signedSample(Signer(signer));
    // An empty value means that signing failed, which would otherwise show up later as a confusing
    // verification result.
    QVERIFY(!files[kSignFolder0 + "SignedValue.dat"].isEmpty());
    // The edit comes after signing, so the signed value still belongs to the original bytes.
    if (!file.isEmpty()) {
        QVERIFY(files[file].contains(from));
        files[file].replace(from, to);
    }
    LoadRecorder recorder;
    const QList<QList<CT_SealData*>> seals = load(recorder, files);
    QCOMPARE(seals.size(), 2);
    QCOMPARE(seals.at(0).size(), 1);
    const CT_SealData* seal = seals.at(0).first();
    QCOMPARE(seal->docChanged, changed);
    QCOMPARE(!seal->signCert.isEmpty(), withCert);
    QCOMPARE(seal->certStatus, certStatus);
    // Name and picture of the seal are expected in every row, also where the signature itself does
    // not verify.
    QCOMPARE(seal->sealName, QString::fromUtf8("测试专用章"));
    QVERIFY(QFile::exists(seal->picPath));
    QCOMPARE(seal->signedInfo, signedInfoOf(recorder.signatures, 0));
    QCOMPARE(QPoint(int(seal->x), int(seal->y)), QPoint(px(120), px(200)));
    // The placeholder value of the second signature stays unverified.
    QVERIFY(seals.at(1).first()->signCert.isEmpty());
    QVERIFY(seals.at(1).first()->certStatus != 0);
}

// A signature that names another signature's value is not verified with that one's Signature.xml.
void TestRdParseOfdSeals::borrowedSignatureValue()
{
    PackageFixture::Files files = signedSample(Signer::TestSupport);
    QByteArray& second = files[kSign1];
    const QByteArray own = "<ofd:SignedValue>SignedValue.dat</ofd:SignedValue>";
    QVERIFY(second.contains(own));
    // The borrowed value is valid, but for the Signature.xml of Sign_0. The first seal keeps its
    // status 0, while the second gets neither certificate nor seal name.
    second.replace(own, "<ofd:SignedValue>../Sign_0/SignedValue.dat</ofd:SignedValue>");
    LoadRecorder recorder;
    const QList<QList<CT_SealData*>> seals = load(recorder, files);
    QCOMPARE(seals.size(), 2);
    QCOMPARE(seals.at(0).first()->certStatus, 0);
    const CT_SealData* borrowing = seals.at(1).first();
    QVERIFY(borrowing->signCert.isEmpty());
    QVERIFY(borrowing->sealName.isEmpty());
    QVERIFY(borrowing->certStatus != 0);
}

// Both seals are made by a signer whose issuer is only found at its caIssuers address.
void TestRdParseOfdSeals::issuerFetchedOncePerLoad()
{
    PackageFixture::Files files = signedSample(Signer::Untrusted);
    const QString signFolder1 = QStringLiteral("Doc_0/Signs/Sign_1/");
    TestSignedValueParts parts;
    parts.signer = m_stranger;
    // Signed over its own Signature.xml, so both seals are intact and differ from a good one only
    // in the issuer's trust.
    parts.signedFile = files[kSign1];
    files[signFolder1 + "SignedValue.dat"] = TestSignedValue::der(parts);
    files[signFolder1 + "Seal.esl"] = TestSeal::der();
    // The server keeps the requests of all tests so far, and other tests load packages by the same
    // signer. Only the difference before and after a load is meaningful.
    const auto issuerRequests = [this]() {
        int count = 0;
        for (const TestHttpRequest& request : m_server.requests())
            count += request.path == "/stranger.cer" ? 1 : 0;
        return count;
    };
    // One request for two seals shows that the issuer is shared within a load. One more in the
    // second round shows that it is not carried over to the next load.
    for (int loads = 0; loads < 2; ++loads) {
        const int before = issuerRequests();
        LoadRecorder recorder;
        const QList<QList<CT_SealData*>> seals = load(recorder, files);
        QCOMPARE(seals.size(), 2);
        for (const QList<CT_SealData*>& page : seals) {
            QCOMPARE(page.size(), 1);
            QVERIFY(!page.first()->signCert.isEmpty());
            QCOMPARE(page.first()->certStatus, 27);
        }
        // Once for the load, and again for the next one.
        QCOMPARE(issuerRequests() - before, 1);
    }
}

QTEST_MAIN(TestRdParseOfdSeals)
#include "tst_rdparseofd_seals.moc"

/*
 * Signs packages with keys made on the spot, loads them and checks the verdict recorded for each
 * signature, and finally what the reader's tab shows of it. A test edits a set of files in memory,
 * calls sign(), then load(), which writes the package and collects the seal data from the pages.
 * Order matters: sign() covers the signature file's bytes as they stand, so changes to that file
 * come first, while a change to a covered page afterwards counts as tampering. The seal pointers
 * come from the recorder's pages, so the recorder is kept alive while they are read.
 */
#include "CT_SealData.h"
#include "CryptoFixtures.h"
#include "LoadRecorder.h"
#include "PackageFixture.h"
#include "TestSeal.h"
#include "TestSignedValue.h"
#include "TabLoader.h"
#include "TabProbe.h"
#include "ZipTool.h"
#include "fennickresources.h"
#include "rdcenterwidget.h"
#include "rdpageitem.h"
#include "rdparseofd.h"
#include "rdpkidelegate.h"
#include "rdsigntipswidget.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

// Signed packages as other producers write them: locations from the package root, digest methods
// by object identifier, entries the seal engine cannot read, and signers judged at signing time.
namespace {
const QString kSigns = QStringLiteral("Doc_0/Signs/");
const QString kSign0 = QStringLiteral("Doc_0/Signs/Sign_0/Signature.xml");
const QString kSign1 = QStringLiteral("Doc_0/Signs/Sign_1/Signature.xml");
const QString kSign2 = QStringLiteral("Doc_0/Signs/Sign_2/Signature.xml");
// Nothing listens there: an issuer download fails at once.
const QString kClosedIssuer = QStringLiteral("http://127.0.0.1:9/root.cer");

// Each entry is a ready string of attributes, pasted in as it is; IDs count from 1 and MaxSignId
// equals the number of entries. Two entries thus give MaxSignId 2 and the IDs 1 and 2.
QByteArray signatureList(const QStringList& entries)
{
    QString body = QStringLiteral("<ofd:MaxSignId>%1</ofd:MaxSignId>").arg(entries.size());
    for (int i = 0; i < entries.size(); ++i)
        body += QStringLiteral("<ofd:Signature ID=\"%1\" %2/>").arg(i + 1).arg(entries.at(i));
    return PackageFixture::xml("Signatures", QString(), body);
}

// The sample package with one signature whose list entry, seal, value and references all name
// their files from the package root.
PackageFixture::Files rootLocated()
{
    PackageFixture::Files files = PackageFixture::sampleV1();
    // The leading slash marks a location from the package root. Without it the name is taken from
    // the folder of the file that holds it, as in "Sign_0/Signature.xml" in the other tests.
    files[kSigns + "Signatures.xml"] = signatureList({"Type=\"Seal\" BaseLoc=\"/" + kSign0 + "\""});
    QByteArray& signature = files[kSign0];
    signature.replace("<ofd:BaseLoc>Seal.esl</ofd:BaseLoc>", "<ofd:BaseLoc>/Doc_0/Signs/Sign_0/Seal.esl</ofd:BaseLoc>");
    signature.replace("<ofd:SignedValue>SignedValue.dat</ofd:SignedValue>",
                      "<ofd:SignedValue>/Doc_0/Signs/Sign_0/SignedValue.dat</ofd:SignedValue>");
    // The new list no longer names the second signature, so its files go too.
    for (const char* name : {"Doc_0/Signs/Sign_1/Signature.xml", "Doc_0/Signs/Sign_1/Seal.esl",
                             "Doc_0/Signs/Sign_1/SignedValue.dat"})
        files.remove(name);
    return files;
}
}

class TestRdParseOfdForeign : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rootLocations_data();
    void rootLocations();
    void checkMethods_data();
    void checkMethods();
    void unreadableEntries();
    void missingFiles();
    void signerAtSigningTime_data();
    void signerAtSigningTime();
    void inTheTab_data();
    void inTheTab();

private:
    // Signs the signature file `name` of `files` in place; the seal and value go beside it.
    bool sign(PackageFixture::Files& files, const QString& name, const TestIdentity& signer,
              const QByteArray& timeInfo = QByteArray());
    // Seals come in page order. An empty list can also mean that the package was not written or
    // the load did not end, so callers check the count before they use an entry.
    QList<CT_SealData*> load(LoadRecorder& recorder, const PackageFixture::Files& files);

    PackageFixture::Files unreadableSample();

    QTemporaryDir m_dir;
    QTranslator m_translator;
    // The trusted issuer of the signers used here. signerAtSigningTime() swaps it out of the trust
    // store for one row and puts it back.
    TestIdentity m_root;
    TestIdentity m_signer;
};

void TestRdParseOfdForeign::initTestCase()
{
    QVERIFY(m_dir.isValid());
    CertificateProfile rootProfile = CertificateProfile::authority(QStringLiteral("Foreign Root"));
    // Early enough to cover the oldest signing time used below, June 2019. With the root valid
    // throughout, only the signer's own dates decide the certificate status.
    rootProfile.notBefore = QDateTime(QDate(2019, 1, 1), QTime(0, 0), Qt::UTC);
    rootProfile.notAfter = QDateTime::currentDateTimeUtc().addYears(5);
    m_root = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), rootProfile);
    // Issued straight by the trusted root; its issuer address leads nowhere.
    CertificateProfile profile = CertificateProfile::endEntity(QStringLiteral("Foreign Signer"));
    profile.caIssuersUrl = kClosedIssuer;
    m_signer = m_root.issue(TestKey::generate(KeyType::Sm2), profile);
    QVERIFY(!m_signer.isNull());
    QVERIFY(trustOnly(m_root.certificate(), m_dir.filePath("trust")));
    initFennickResources();
    // inTheTab() compares Chinese interface texts, so the translation has to be in place. It is
    // read from the compiled resources, which must be initialised first. The translator is a
    // member because Qt keeps only a pointer to it.
    QVERIFY(m_translator.load(QStringLiteral(":/linguist/linguist_cn.qm")));
    QCoreApplication::installTranslator(&m_translator);
}

bool TestRdParseOfdForeign::sign(PackageFixture::Files& files, const QString& name, const TestIdentity& signer,
                                 const QByteArray& timeInfo)
{
    TestSignedValueParts parts;
    parts.signer = signer;
    // Takes the bytes as they are now; a later edit of this file would break the signature.
    parts.signedFile = files[name];
    // Without a time the default of TestSignedValueParts stays in force.
    if (!timeInfo.isEmpty())
        parts.timeInfo = timeInfo;
    // Keeps the slash: "Doc_0/Signs/Sign_0/Signature.xml" gives "Doc_0/Signs/Sign_0/".
    const QString folder = name.left(name.lastIndexOf('/') + 1);
    // The seal file is made from the same parts as the signed value below, so the two agree.
    files[folder + "Seal.esl"] = TestSeal::der(parts.seal);
    files[folder + "SignedValue.dat"] = TestSignedValue::der(parts);
    return !files[folder + "SignedValue.dat"].isEmpty();
}

QList<CT_SealData*> TestRdParseOfdForeign::load(LoadRecorder& recorder, const PackageFixture::Files& files)
{
    const QString path = m_dir.filePath(QStringLiteral("foreign.ofd"));
    if (!PackageFixture::writeZip(path, files))
        return {};
    recorder.start(path);
    if (!recorder.wait())
        return {};
    // Removed before the seals are handed back: nothing the tests read from them may depend on the
    // unpacked files.
    ZipTool::deleteFolder(recorder.tempPath);
    QList<CT_SealData*> seals;
    for (const PageInfo* page : recorder.pages)
        seals += page->pkiDelegate->getCtSealData();
    return seals;
}

void TestRdParseOfdForeign::rootLocations_data()
{
    QTest::addColumn<bool>("changePage");
    QTest::newRow("as signed") << false;
    QTest::newRow("one byte of a covered page changed") << true;
}

void TestRdParseOfdForeign::rootLocations()
{
    QFETCH(bool, changePage);
    PackageFixture::Files files = rootLocated();
    QVERIFY(sign(files, kSign0, m_signer));
    // Changed after signing, and in the page, not in the signature file. The digest of the page no
    // longer matches, while the certificate status stays 0 and no problem is reported, so
    // docChanged alone makes the seal invalid.
    if (changePage)
        files["Doc_0/Pages/Page_0/Content.xml"].replace("page one", "page onE");
    LoadRecorder recorder;
    const QList<CT_SealData*> seals = load(recorder, files);
    QCOMPARE(seals.size(), 1);
    const CT_SealData* seal = seals.first();
    QCOMPARE(seal->docChanged, changePage);
    QCOMPARE(seal->certStatus, 0);
    QCOMPARE(seal->problem, QString());
    QCOMPARE(seal->isValid(), !changePage);
    QCOMPARE(seal->sealName, QString::fromUtf8("测试专用章"));
    // load() has already deleted the unpacked folder, so the picture has to be stored elsewhere.
    QVERIFY(QFile::exists(seal->picPath));
}

void TestRdParseOfdForeign::checkMethods_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("problem");
    QTest::newRow("SM3 by identifier") << QByteArray("1.2.156.10197.1.401") << QString();
    QTest::newRow("unknown identifier") << QByteArray("1.2.3.4") << RdParseOfd::unknownDigestText();
}

void TestRdParseOfdForeign::checkMethods()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, problem);
    PackageFixture::Files files = rootLocated();
    // Guards the replacement below: if the fixture lacked this text, nothing would be replaced and
    // the row would test the plain name. The change precedes sign() because the signed value
    // covers this file.
    QVERIFY(files[kSign0].contains("CheckMethod=\"SM3\""));
    files[kSign0].replace("CheckMethod=\"SM3\"", "CheckMethod=\"" + method + "\"");
    QVERIFY(sign(files, kSign0, m_signer));
    LoadRecorder recorder;
    const QList<CT_SealData*> seals = load(recorder, files);
    QCOMPARE(seals.size(), 1);
    QCOMPARE(seals.first()->problem, problem);
    // A digest that cannot be computed is reported as a problem and not as a changed document,
    // since nothing was compared.
    QCOMPARE(seals.first()->docChanged, false);
    QCOMPARE(seals.first()->isValid(), problem.isEmpty());
}

// Beside a readable seal, a signature of Type "Sign" and a value of the later format.
PackageFixture::Files TestRdParseOfdForeign::unreadableSample()
{
    PackageFixture::Files files = PackageFixture::sampleV1();
    // The temporary QByteArray takes the replacement, so the second signature's own file stays as
    // it was.
    files[kSign2] = QByteArray(files[kSign1]).replace("SignedValue.dat", "Value.dat");
    files[kSigns + "Sign_2/Value.dat"] = TestSignedValue::versionFour();
    files[kSigns + "Sign_2/Seal.esl"] = TestSeal::versionFour();
    // The value is plain text that cannot be parsed as a signed value, while the seal beside it is
    // a readable one. That parts the two outcomes: no verification, but still a picture.
    files[kSigns + "Sign_1/SignedValue.dat"] = "a signature of another kind";
    files[kSigns + "Sign_1/Seal.esl"] = TestSeal::der();
    files[kSigns + "Signatures.xml"] = signatureList({"Type=\"Seal\" BaseLoc=\"Sign_0/Signature.xml\"",
                                                      "Type=\"Sign\" BaseLoc=\"Sign_1/Signature.xml\"",
                                                      "Type=\"Seal\" BaseLoc=\"Sign_2/Signature.xml\""});
    // An empty set means that signing failed; the callers then miss the entries they expect.
    return sign(files, kSign0, m_signer) ? files : PackageFixture::Files();
}

// All three are listed, the two with the reason they cannot be verified, and none calls the files changed.
void TestRdParseOfdForeign::unreadableEntries()
{
    LoadRecorder recorder;
    const QList<CT_SealData*> seals = load(recorder, unreadableSample());
    QCOMPARE(seals.size(), 3);
    QVERIFY(seals.at(0)->isValid());
    for (const CT_SealData* unread : {seals.at(1), seals.at(2)}) {
        QCOMPARE(unread->problem, RdParseOfd::unsupportedText());
        QCOMPARE(unread->docChanged, false);
        QVERIFY(!unread->isValid());
    }
    // The plain signature's entry has a seal of the readable kind: its picture is drawn.
    QVERIFY(QFile::exists(seals.at(1)->picPath));
    // A seal of the later format yields no picture, so the path stays empty.
    QVERIFY(seals.at(2)->picPath.isEmpty());
}

// An entry whose signature file or value is missing is still listed, on the first page, with its reason.
void TestRdParseOfdForeign::missingFiles()
{
    PackageFixture::Files files = rootLocated();
    QVERIFY(sign(files, kSign0, m_signer));
    // The list is rewritten after signing and the first entry must still be valid, so the list
    // cannot be among the files its references cover. It also shows that broken neighbours do not
    // spoil a good entry.
    files[kSigns + "Signatures.xml"] = signatureList({"Type=\"Seal\" BaseLoc=\"/" + kSign0 + "\"",
                                                      "Type=\"Seal\" BaseLoc=\"Sign_8/Signature.xml\"",
                                                      "Type=\"Seal\" BaseLoc=\"Sign_9/Signature.xml\""});
    files[kSigns + "Sign_9/Signature.xml"] = files[kSign0];
    LoadRecorder recorder;
    const QList<CT_SealData*> seals = load(recorder, files);
    QCOMPARE(seals.size(), 3);
    QVERIFY(seals.at(0)->isValid());
    for (const CT_SealData* missing : {seals.at(1), seals.at(2)}) {
        QCOMPARE(missing->problem, RdParseOfd::missingFilesText());
        QCOMPARE(missing->pageIndex, 0);
        QVERIFY(!missing->isValid());
    }
}

// The signer is valid from 2020 to 2022, and each time is judged against that span: 2021 lies
// inside and gives 0, 2023 is late and gives 10, 2019 is early and gives 9. The times come in
// three notations, all of which have to be understood.
void TestRdParseOfdForeign::signerAtSigningTime_data()
{
    QTest::addColumn<QDateTime>("notBefore");
    QTest::addColumn<QDateTime>("notAfter");
    QTest::addColumn<QByteArray>("timeInfo");
    QTest::addColumn<bool>("trustRoot");
    QTest::addColumn<int>("certStatus");
    const QDateTime start(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime end(QDate(2022, 1, 1), QTime(0, 0), Qt::UTC);
    QTest::newRow("expired by now, valid when signed") << start << end << QByteArray("20210601120000Z") << true << 0;
    QTest::newRow("expired when signed") << start << end << QByteArray("2023-06-01:12:00:00") << true << 10;
    QTest::newRow("not yet valid when signed") << start << end << QByteArray("2019-06-01 12:00:00") << true << 9;
    // Neither trusted nor carried, and its download fails: the chain stays incomplete.
    QTest::newRow("root missing") << start << end << QByteArray("20210601120000Z") << false << 1;
}

void TestRdParseOfdForeign::signerAtSigningTime()
{
    QFETCH(QDateTime, notBefore);
    QFETCH(QDateTime, notAfter);
    QFETCH(QByteArray, timeInfo);
    QFETCH(bool, trustRoot);
    QFETCH(int, certStatus);
    CertificateProfile profile = CertificateProfile::endEntity(QStringLiteral("Dated Signer"));
    profile.notBefore = notBefore;
    profile.notAfter = notAfter;
    const TestIdentity signer = m_root.issue(TestKey::generate(KeyType::Sm2), profile);
    QVERIFY(!signer.isNull());
    PackageFixture::Files files = rootLocated();
    QVERIFY(sign(files, kSign0, signer, timeInfo));
    const TestIdentity other =
        TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("Other Root"));
    // Trusting an unrelated root leaves the store filled but without the signer's issuer.
    QVERIFY(trustOnly(trustRoot ? m_root.certificate() : other.certificate(), m_dir.filePath("trust")));
    LoadRecorder recorder;
    const QList<CT_SealData*> seals = load(recorder, files);
    // Restored before the comparisons, because a failed one returns at once and would leave later
    // tests with the wrong trusted root.
    QVERIFY(trustOnly(m_root.certificate(), m_dir.filePath("trust")));
    QCOMPARE(seals.size(), 1);
    QCOMPARE(seals.first()->certStatus, certStatus);
}

void TestRdParseOfdForeign::inTheTab_data()
{
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("drawnOnFirstPage");
    QTest::newRow("root locations") << false << QStringLiteral("已签名且所有签名都有效") << 1 << 1;
    // Entries that cannot be verified count as invalid in the banner and are listed, but only the
    // first signature is required to be drawn.
    QTest::newRow("unreadable entries") << true << QStringLiteral("至少一个签名是无效") << 3 << 1;
}

void TestRdParseOfdForeign::inTheTab()
{
    QFETCH(bool, unreadable);
    QFETCH(QString, banner);
    QFETCH(int, entries);
    QFETCH(int, drawnOnFirstPage);
    PackageFixture::Files files = unreadable ? unreadableSample() : rootLocated();
    // unreadableSample() has already signed its first entry, so only the other package is signed
    // here.
    QVERIFY(unreadable || sign(files, kSign0, m_signer));
    const QString path = m_dir.filePath(QStringLiteral("tab.ofd"));
    QVERIFY(PackageFixture::writeZip(path, files));
    RdCenterWidget tab;
    tab.resize(800, 600);
    tab.show();
    QVERIFY(loadIntoTab(tab, path));
    QCOMPARE(tab.findChild<RdSignTipsWidget*>()->findChild<QLabel*>()->text(), banner);
    QCOMPARE(TabProbe::listEntries(tab), entries);
    QCOMPARE(TabProbe::listEntryTitle(tab, 0), QStringLiteral("由Foreign Signer签名"));
    RdPageItem* first = TabProbe::pageOf(tab, 0);
    for (int i = 0; i < drawnOnFirstPage; ++i)
        QVERIFY(first->getSealItem(i));
}

QTEST_MAIN(TestRdParseOfdForeign)
#include "tst_rdparseofd_foreign.moc"

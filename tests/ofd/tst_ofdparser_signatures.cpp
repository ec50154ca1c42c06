/*
 * Checks how the signature list of a package and the signature files it names are parsed. The
 * helpers build a package whose OFD.xml points to Doc_0/Signs/Signatures.xml, and that list leads
 * on to the separate signature files. Tests then follow the model from list entry to signature to
 * signed info. Much of the checking concerns which folder a path counts from, and how absent or
 * malformed parts show up: as a null object, a null flag, an empty text or a zero.
 */
#include "CT_Provider.h"
#include "CT_Reference.h"
#include "CT_Seal.h"
#include "CT_Signature.h"
#include "CT_SignedInfo.h"
#include "CT_StampAnnot.h"
#include "ParsedPackage.h"
#include "References.h"
#include "Signature.h"
#include "Signatures.h"

#include <QtTest>

namespace {
using Files = PackageFixture::Files;

// Ends with a slash because file names are appended to it directly. It is relative to the package
// root.
const QString kSigns = QStringLiteral("Doc_0/Signs/");

// A package without pages whose signature list and signature files are given as texts.
Files signedPackage(const QString &entries, const Files &signatureFiles)
{
    // The fixture package is the base. Its OFD.xml is then replaced, so that the document body
    // names the signature list.
    Files files = PackageFixture::onePage(QString(), QString());
    files["OFD.xml"] = PackageFixture::xml(
        "OFD", QString(), PackageFixture::docBody("Doc_0/Document.xml", "Doc_0/Signs/Signatures.xml"));
    files[kSigns + "Signatures.xml"] = PackageFixture::xml("Signatures", QString(), entries);
    // Keys are relative to the Signs folder: "Sign_0/Signature.xml" is stored as
    // "Doc_0/Signs/Sign_0/Signature.xml".
    for (auto it = signatureFiles.cbegin(); it != signatureFiles.cend(); ++it)
        files[kSigns + it.key()] = it.value();
    return files;
}

// The one signature of a package whose only entry's file holds `signedInfo`.
struct ParsedSignature
{
    // packageFolder must be empty or end with a slash, as "OFD.xml" is appended to it:
    // "Doc_files/x/" makes the parser open "Doc_files/x/OFD.xml". tail is passed to the fixture
    // apart from the signed info; signedInfo() uses it for SignedValue.
    explicit ParsedSignature(const QString &signedInfo, const QString &tail = QString(),
                             const QString &packageFolder = QString())
        : package(PackageFixture::movedTo(
                      packageFolder,
                      signedPackage("<ofd:Signature ID=\"1\" BaseLoc=\"Sign_0/Signature.xml\"/>",
                                    {{"Sign_0/Signature.xml", PackageFixture::signatureFile(signedInfo, tail)}})),
                  packageFolder + "OFD.xml")
    {
    }

    // Relies on the one entry that the constructor writes, and on its file having been read as a
    // signature. The list can hold a null pointer, as missingParts() shows, and info() would then
    // dereference it.
    Signature *get() const { return package.signatures()->SignatureEntries->first()->SignatureList->first(); }
    CT_SignedInfo *info() const { return get()->SignedInfo; }

    ParsedPackage package;
};

QString reference(const QString &attributes, const QString &check = QString())
{
    // Passing both texts to a single arg() call fills the places in one pass, so a percent sign in
    // attributes is not taken for a place marker.
    return QStringLiteral("<ofd:Reference %1>%2</ofd:Reference>").arg(attributes, check);
}
}

class TestOFDParserSignatures : public QObject
{
    Q_OBJECT
private slots:
    void listEntries();
    void emptyList();
    void signedInfo();
    void fileReferences_data();
    void fileReferences();
    void stampBoundary_data();
    void stampBoundary();
    void missingParts();
};

void TestOFDParserSignatures::listEntries()
{
    // One signature file text serves two folders, since this test is about the entries and not
    // about what they lead to.
    const QByteArray file = PackageFixture::signatureFile(QString());
    // The entries cover a relative location, a negative ID, and a location from the package root
    // without any ID. The third names the same file as the first.
    const ParsedPackage package(signedPackage(
        "<ofd:MaxSignId>2</ofd:MaxSignId>"
        "<ofd:Signature ID=\"1\" Type=\"Seal\" BaseLoc=\"Sign_0/Signature.xml\"/>"
        "<ofd:Signature ID=\"-2\" BaseLoc=\"Sign_1/Signature.xml\"/>"
        "<ofd:Signature BaseLoc=\"/Doc_0/Signs/Sign_0/Signature.xml\"/>",
        {{"Sign_0/Signature.xml", file}, {"Sign_1/Signature.xml", file}}));
    const Signatures *list = package.signatures();
    QVERIFY(list);
    QCOMPARE(list->MaxSignId.id, qint64(2));
    QVERIFY(!list->MaxSignId.isNull);
    const QVector<CT_Signature *> &entries = *list->SignatureEntries;
    QCOMPARE(entries.size(), 3);
    const QString signs = package.folder() + "/" + kSigns;
    QCOMPARE(entries[0]->BaseLoc.absolutePath, signs + "Sign_0/Signature.xml");
    // The location also keeps the text as it was written in the list.
    QCOMPARE(entries[0]->BaseLoc.relativePath, QString("Sign_0/Signature.xml"));
    QCOMPARE(entries[0]->Type, QString("Seal"));
    QCOMPARE(entries[1]->BaseLoc.absolutePath, signs + "Sign_1/Signature.xml");
    QCOMPARE(entries[1]->ID.id, qint64(-2));
    QVERIFY(entries[1]->Type.isNull());
    // A leading "/" counts from the package root.
    QCOMPARE(entries[2]->BaseLoc.absolutePath, package.folder() + "/Doc_0/Signs/Sign_0/Signature.xml");
    // A missing ID on an entry reads as 0 and is not flagged as null, unlike the missing MaxSignId
    // in emptyList().
    QCOMPARE(entries[2]->ID.id, qint64(0));
    QVERIFY(!entries[2]->ID.isNull);
    // Every entry gets its own signature, even the two that share a file. The size is checked
    // before the next loop calls first(), which needs a non-empty list.
    for (const CT_Signature *entry : entries)
        QCOMPARE(entry->SignatureList->size(), 1);
    for (const CT_Signature *entry : entries)
        QVERIFY(entry->SignatureList->first());
}

void TestOFDParserSignatures::emptyList()
{
    const ParsedPackage package(signedPackage(QString(), {}));
    // A list file without entries still gives a list object. It is empty, not null.
    QVERIFY(package.signatures());
    QVERIFY(package.signatures()->SignatureEntries->isEmpty());
    QVERIFY(package.signatures()->MaxSignId.isNull);
}

void TestOFDParserSignatures::signedInfo()
{
    // Fills each part of the signed info once and adds a second reference without a check value
    // and a second stamp. SignedValue goes in as the tail, because it is read from the signature
    // and not from the signed info.
    const ParsedSignature parsed(
        "<ofd:Provider ProviderName=\"Fennick\" Version=\"1.0\"/>"
        "<ofd:SignatureMethod>1.2.156.10197.1.501</ofd:SignatureMethod>"
        "<ofd:SignatureDateTime>2020-05-01T10:20:30</ofd:SignatureDateTime>"
        "<ofd:References CheckMethod=\"SM3\">"
            + reference("FileRef=\"/OFD.xml\"", "<ofd:CheckValue>q83v</ofd:CheckValue>")
            + reference("FileRef=\"Doc_0/Document.xml\"") + "</ofd:References>"
            "<ofd:StampAnnot ID=\"7\" Boundary=\"10 20 30 40\"/><ofd:StampAnnot ID=\"8\" PageRef=\"3\"/>"
            "<ofd:Seal><ofd:BaseLoc>Seal.esl</ofd:BaseLoc></ofd:Seal>",
        "<ofd:SignedValue>SignedValue.dat</ofd:SignedValue>");
    const CT_SignedInfo *info = parsed.info();
    // Guards every pointer followed below: a failed QVERIFY leaves the test function at once.
    QVERIFY(info && info->Provider && info->References && info->StampAnnot && info->Seal);
    QCOMPARE(info->Provider->ProviderName, QString("Fennick"));
    QCOMPARE(info->Provider->Version, QString("1.0"));
    // An attribute that is not given stays a null string here, which QCOMPARE with an empty text
    // could not show.
    QVERIFY(info->Provider->Company.isNull());
    QCOMPARE(info->SignatureMethod, QString("1.2.156.10197.1.501"));
    QCOMPARE(info->SignatureDateTime, QString("2020-05-01T10:20:30"));
    QCOMPARE(info->References->CheckMethod, QString("SM3"));
    const QVector<CT_Reference *> &references = *info->References->ReferenceList;
    QCOMPARE(references.size(), 2);
    QCOMPARE(references[0]->CheckValue, QString("q83v"));
    QCOMPARE(references[1]->CheckValue, QString(""));
    // Only the first stamp annotation is read.
    QCOMPARE(info->StampAnnot->ID.id, qint64(7));
    // The 3 given for the second stamp must not show up here. The first stamp has no PageRef,
    // which reads as 0 without the null flag.
    QCOMPARE(info->StampAnnot->PageRef.id, qint64(0));
    QVERIFY(!info->StampAnnot->PageRef.isNull);
    // Seal and signed value are both located from the folder of the signature file, not from the
    // folder of the list.
    const QString sign = parsed.package.folder() + "/" + kSigns + "Sign_0/";
    QCOMPARE(info->Seal->BaseLoc.absolutePath, sign + "Seal.esl");
    QCOMPARE(parsed.get()->SignedValue.absolutePath, sign + "SignedValue.dat");
}

void TestOFDParserSignatures::fileReferences_data()
{
    QTest::addColumn<QString>("packageFolder");
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("leading slash") << "" << "FileRef=\"/Doc_0/Pages/Page_0/Content.xml\""
                                   << "Doc_0/Pages/Page_0/Content.xml";
    // Even without a leading slash the path counts from the package root, and not from the
    // signature's folder as the seal's location does.
    QTest::newRow("without slash") << "" << "FileRef=\"Doc_0/Document.xml\"" << "Doc_0/Document.xml";
    QTest::newRow("the package file") << "" << "FileRef=\"/OFD.xml\"" << "OFD.xml";
    // Without FileRef the absolute path is the bare package root, ending in a slash.
    QTest::newRow("missing") << "" << "" << "";
    // The root is the folder of OFD.xml, not whatever stands before the first "/Doc_".
    QTest::newRow("package below a Doc_ folder") << "Doc_files/x/" << "FileRef=\"/Doc_0/Document.xml\""
                                                 << "Doc_0/Document.xml";
    QTest::newRow("package folder named Doc_") << "Doc_2023_ofd/" << "FileRef=\"/OFD.xml\"" << "OFD.xml";
    // Going one folder up from the root leaves the package, so the absolute path is emptied while
    // the relative text is kept.
    QTest::newRow("leaving the package") << "" << "FileRef=\"../x/OFD.xml\"" << "<none>";
}

void TestOFDParserSignatures::fileReferences()
{
    QFETCH(QString, packageFolder);
    QFETCH(QString, attributes);
    QFETCH(QString, expected);
    const ParsedSignature parsed("<ofd:References>" + reference(attributes) + "</ofd:References>", QString(),
                                 packageFolder);
    QVERIFY(parsed.info() && parsed.info()->References);
    const ST_Loc &fileRef = parsed.info()->References->ReferenceList->first()->FileRef;
    // The title is set even in the row where the attribute is missing.
    QCOMPARE(fileRef.title, QString("FileRef"));
    const QString root = parsed.package.folder() + "/" + packageFolder;
    QCOMPARE(fileRef.absolutePath, expected == "<none>" ? QString("") : root + expected);
    // The relative text is null exactly when FileRef was not given, which tells a missing
    // reference from one that was rejected.
    QCOMPARE(fileRef.relativePath.isNull(), attributes.isEmpty());
    // The other two rows name no file: one ends at a folder, the other has no path.
    if (!expected.isEmpty() && expected != "<none>")
        QVERIFY(QFileInfo(fileRef.absolutePath).isFile());
}

void TestOFDParserSignatures::stampBoundary_data()
{
    QTest::addColumn<QString>("boundary");
    // Tells whether the box counts as given. The numbers alone cannot, because zeros appear in
    // both cases.
    QTest::addColumn<bool>("set");
    QTest::addColumn<QVector<double>>("box");
    QTest::newRow("four numbers") << "10 20 30 40" << true << QVector<double>{10, 20, 30, 40};
    // One blank too many spoils the whole box: it stays unset, and none of the four numbers is
    // kept.
    QTest::newRow("two blanks") << "10 20  30 40" << false << QVector<double>{0, 0, 0, 0};
    QTest::newRow("three numbers") << "10 20 30" << false << QVector<double>{0, 0, 0, 0};
    // Four parts are enough for the box to count as set. Words that are not numbers become 0.
    QTest::newRow("four words") << "a b c d" << true << QVector<double>{0, 0, 0, 0};
}

void TestOFDParserSignatures::stampBoundary()
{
    QFETCH(QString, boundary);
    QFETCH(bool, set);
    QFETCH(QVector<double>, box);
    const ParsedSignature parsed(QStringLiteral("<ofd:StampAnnot PageRef=\"2\" Boundary=\"%1\"/>").arg(boundary));
    const CT_StampAnnot *stamp = parsed.info()->StampAnnot;
    QVERIFY(stamp);
    QCOMPARE(stamp->PageRef.id, qint64(2));
    QCOMPARE(stamp->Boundary.isNull, !set);
    // The outer parentheses keep the commas between the braces from splitting the macro arguments.
    QCOMPARE((QVector<double>{stamp->Boundary.x, stamp->Boundary.y, stamp->Boundary.width, stamp->Boundary.height}),
             box);
}

void TestOFDParserSignatures::missingParts()
{
    // Three files with less and less to use: a signature without signed info, a signature with an
    // empty one, and a file whose root element is not Signature at all.
    const ParsedPackage package(signedPackage(
        "<ofd:Signature ID=\"1\" BaseLoc=\"Sign_0/Signature.xml\"/>"
        "<ofd:Signature ID=\"2\" BaseLoc=\"Sign_1/Signature.xml\"/>"
        "<ofd:Signature ID=\"3\" BaseLoc=\"Sign_2/Signature.xml\"/>",
        {{"Sign_0/Signature.xml", PackageFixture::xml("Signature", QString(), QString())},
         {"Sign_1/Signature.xml", PackageFixture::signatureFile(QString())},
         {"Sign_2/Signature.xml", PackageFixture::xml("Other", QString(), QString())}}));
    const QVector<CT_Signature *> &entries = *package.signatures()->SignatureEntries;
    // The missing SignedInfo does not make the signature itself null; only the inner pointer is.
    const Signature *bare = entries[0]->SignatureList->first();
    QVERIFY(bare);
    QVERIFY(!bare->SignedInfo);
    // The location carries its title although the element is absent; the empty path shows that
    // nothing was given.
    QCOMPARE(bare->SignedValue.title, QString("SignedValue"));
    QCOMPARE(bare->SignedValue.absolutePath, QString(""));
    const CT_SignedInfo *empty = entries[1]->SignatureList->first()->SignedInfo;
    QVERIFY(empty);
    QVERIFY(!empty->Provider && !empty->References && !empty->StampAnnot && !empty->Seal);
    QCOMPARE(empty->SignatureMethod, QString(""));
    // The entry stays in the list and its SignatureList still has one element, but that element is
    // null. Code that walks signatures has to test for it.
    QVERIFY(!entries[2]->SignatureList->first());
}

QTEST_GUILESS_MAIN(TestOFDParserSignatures)
#include "tst_ofdparser_signatures.moc"

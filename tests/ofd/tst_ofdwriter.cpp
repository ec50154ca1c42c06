/*
 * Runs OFDWriter on small packages laid out in temporary folders and checks the signature files it
 * leaves there, as raw bytes, as XML elements or through OFDParser. The writer holds a pointer to
 * the test's Signatures model, so an entry appended between two writer calls is seen by the next
 * one. Sealing follows one order: the package or list file is updated, the entry is appended, then
 * CreateSignsXML writes the file for a given folder index. Refused operations are judged by
 * comparing snapshots of the whole temporary folder.
 */
#include "CT_Provider.h"
#include "CT_Reference.h"
#include "CT_Seal.h"
#include "CT_Signature.h"
#include "CT_SignedInfo.h"
#include "CT_StampAnnot.h"
#include "OFD.h"
#include "OFDParser.h"
#include "OFDWriter.h"
#include "PackageFixture.h"
#include "ParsedPackage.h"
#include "References.h"
#include "Signature.h"
#include "Signatures.h"

#include <QtTest>

#include <QDomDocument>

#include <functional>
#include <memory>

// Lets ST_Box travel through a QTest data column and QFETCH. The macro specialises a Qt template,
// so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(ST_Box)

namespace {
using Files = PackageFixture::Files;

// Paths relative to the package root. They serve both as keys of Files and as input to inFolder,
// which yields the full paths used for signing.
const QString kContent = QStringLiteral("Doc_0/Pages/Page_0/Content.xml");
const QString kLogo = QStringLiteral("Doc_0/Res/Doc_logo.png");
// More decimals than the writer prints: 42.333333 has to come out as 42.3333 in kGoldenSignature.
const ST_Box kBox(12.7, 25.4, 42.333333, 42.333333);

// Expected list after the first seal, and also the existing list that refusedWritesChangeNothing
// starts from.
const QByteArray kGoldenList = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<ofd:Signatures xmlns:ofd=\"http://www.ofdspec.org/2016\">\n"
                               "    <ofd:MaxSignId>14</ofd:MaxSignId>\n"
                               "    <ofd:Signature ID=\"1\" Type=\"Seal\" BaseLoc=\"Sign_0/Signature.xml\"/>\n"
                               "</ofd:Signatures>\n";

// Expected file for sealEntry with index 0 and the two signed files. It differs from the model's
// values in several places: the "T" in the date becomes a space, full file paths become paths
// starting at the package root, and the signed value shrinks to its file name. The check values
// are the base64 forms of "check 0" and "check 1".
const QByteArray kGoldenSignature =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ofd:Signature xmlns:ofd=\"http://www.ofdspec.org/2016\">\n"
    "    <ofd:SignedInfo>\n"
    "        <ofd:Provider ProviderName=\"Fennick\" Company=\"印章公司\" Version=\"1.0\"/>\n"
    "        <ofd:SignatureMethod>1.2.156.10197.1.501</ofd:SignatureMethod>\n"
    "        <ofd:SignatureDateTime>2021-01-02 03:04:05</ofd:SignatureDateTime>\n"
    "        <ofd:References CheckMethod=\"SM3\">\n"
    "            <ofd:Reference FileRef=\"/Doc_0/Pages/Page_0/Content.xml\">\n"
    "                <ofd:CheckValue>Y2hlY2sgMA==</ofd:CheckValue>\n"
    "            </ofd:Reference>\n"
    "            <ofd:Reference FileRef=\"/Doc_0/Res/Doc_logo.png\">\n"
    "                <ofd:CheckValue>Y2hlY2sgMQ==</ofd:CheckValue>\n"
    "            </ofd:Reference>\n"
    "        </ofd:References>\n"
    "        <ofd:StampAnnot PageRef=\"1\" ID=\"1\" Boundary=\"12.7 25.4 42.3333 42.3333\"/>\n"
    "        <ofd:Seal>\n"
    "            <ofd:BaseLoc>Seal.esl</ofd:BaseLoc>\n"
    "        </ofd:Seal>\n"
    "    </ofd:SignedInfo>\n"
    "    <ofd:SignedValue>SignedValue.dat</ofd:SignedValue>\n"
    "</ofd:Signature>\n";

// A package without signatures, with a resource whose name starts like a document folder.
Files unsignedPackage()
{
    Files files = PackageFixture::onePage(QString(), QString());
    files[kLogo] = "logo";
    return files;
}

// The entry of a new seal as the signing workflow builds it through the model's setters.
CT_Signature *sealEntry(const QString &signPath, int id, int index, const QStringList &files, const ST_Box &box = kBox)
{
    // The id goes into the ID attribute while the index picks the Sign_N folder, and the two may
    // differ: furtherSeal passes 6 and 2. CreateSignsXML has to be called with the same index as
    // was given here.
    const QString empty("");
    auto *references = new References;
    references->setCheckMethod("SM3");
    for (int i = 0; i < files.size(); ++i) {
        // The check value depends on the position alone, not on the file's content, so the golden
        // bytes are predictable: i = 0 gives "check 0", encoded as Y2hlY2sgMA==.
        auto *reference = new CT_Reference(empty, QString("check %1").arg(i).toLatin1().toBase64());
        reference->setFileRef(files[i]);
        references->ReferenceList->append(reference);
    }
    auto *stamp = new CT_StampAnnot;
    stamp->setID(1);
    stamp->PageRef = ST_ID(1, false);
    stamp->Boundary = box;
    auto *info = new CT_SignedInfo("1.2.156.10197.1.501", "2021-01-02T03:04:05");
    info->setProvider(new CT_Provider("Fennick", "1.0", "印章公司"));
    info->setReferences(references);
    info->setStampAnnot(stamp);
    info->setSeal(new CT_Seal("Seal.esl"));
    auto *signature = new Signature(empty);
    signature->setSignedValue(signPath + QString("/Signs/Sign_%1/SignedValue.dat").arg(index));
    signature->setSignedInfo(info);
    auto *entry = new CT_Signature(empty, empty, empty);
    entry->setType("Seal");
    entry->setID(id);
    entry->setBaseLoc(signPath + "/Signs/temp", QString("/Sign_%1/Signature.xml").arg(index));
    // The entry holds exactly one signature, which is what lets a test reach it with
    // SignatureList->first().
    entry->setSignatureList(new QVector<Signature *>{signature});
    return entry;
}

std::unique_ptr<OFD> parse(const QString &folder)
{
    // Takes over the parsed model from a parser that is gone when the statement ends. The pointer
    // may be null, so callers check it before use.
    return std::unique_ptr<OFD>(OFDParser(folder + "/OFD.xml").ofd);
}

// The root element of a written file; the element keeps its document alive.
QDomElement rootElement(const QString &file)
{
    // The result of setContent is not looked at. Unreadable XML leaves a null root, and lookups on
    // it give null elements, so callers have to assert on what they find. Namespace processing
    // stays off, which is why tags are searched with their "ofd:" prefix.
    QDomDocument document;
    document.setContent(PackageFixture::readFile(file));
    return document.documentElement();
}
}

// Each function ending in _data supplies the rows for the test of the same name. Every row starts
// from a new temporary folder, so rows do not depend on each other.
class TestOFDWriter : public QObject
{
    Q_OBJECT
private slots:
    void firstSeal_data();
    void firstSeal();
    void furtherSeal();
    void updateListWithoutEntries();
    void stampBoundary_data();
    void stampBoundary();
    void refusedWritesChangeNothing_data();
    void refusedWritesChangeNothing();
};

// The rows hold files laid over unsignedPackage, replacing those with the same key. Whatever the
// package looked like before, firstSeal expects the same golden output.
void TestOFDWriter::firstSeal_data()
{
    QTest::addColumn<Files>("extra");
    QTest::newRow("unsigned package") << Files();
    // Here OFD.xml already names a signature list under another name. That reference must be
    // replaced, not joined by a second one.
    QTest::newRow("OFD.xml names a broken list") << Files{
        {"OFD.xml", PackageFixture::xml("OFD", " Version=\"1.0\"",
                                        PackageFixture::docBody("Doc_0/Document.xml", "Doc_0/Signs/Broken.xml"))}};
    // Left from an earlier attempt, longer than what replaces them.
    QTest::newRow("stale signature files") << Files{{"Doc_0/Signs/Signatures.xml", QByteArray(20000, 'x')},
                                                    {"Doc_0/Signs/Sign_0/Signature.xml", QByteArray(20000, 'y')}};
}

void TestOFDWriter::firstSeal()
{
    // Walks through the first seal of a package. The 20000-byte stale files are longer than the
    // golden ones, so the exact comparisons below would also show a tail left by an overwrite that
    // did not truncate.
    QFETCH(Files, extra);
    QTemporaryDir dir;
    const QString folder = dir.path();
    Files files = unsignedPackage();
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        files[it.key()] = it.value();
    QVERIFY(PackageFixture::writeFolder(folder, files));

    // Declared before the writer, which gets the bare pointer, so the model outlives it.
    const std::unique_ptr<Signatures> list(new Signatures);
    OFDWriter writer(list.get(), folder + "/");
    // This step has to come first: it moves the sign path from the package root to the document
    // folder, and the entry's paths are then built from that result. The new path has no trailing
    // slash, although the constructor's argument had one.
    QVERIFY(writer.UpdataOFDXMLForSign());
    QCOMPARE(writer.GetSignPath(), folder + "/Doc_0");
    QVERIFY(writer.CreateSignatureXML());
    // Full paths on purpose. The written file must show them relative to the package root, and
    // reading it back must give these same paths again.
    const QStringList signedFiles = PackageFixture::inFolder(folder, {kContent, kLogo});
    list->SignatureEntries->append(sealEntry(writer.GetSignPath(), 1, 0, signedFiles));
    QVERIFY(writer.CreateSignsXML(0));

    const QByteArray ofdXml = PackageFixture::readFile(folder + "/OFD.xml");
    // OFD.xml carries single quotes in its declaration, unlike the two golden files, and is
    // checked piece by piece instead of as a whole.
    QVERIFY(ofdXml.startsWith("<?xml version='1.0' encoding='UTF-8'?>\n"));
    QVERIFY(ofdXml.contains("\n    <ofd:DocBody>\n        <ofd:DocRoot>"));
    const QDomElement body = rootElement(folder + "/OFD.xml").firstChildElement("ofd:DocBody");
    // The search covers all descendants, so in the row with the broken list a leftover old
    // reference would make this 2.
    QCOMPARE(body.elementsByTagName("ofd:Signatures").size(), 1);
    QCOMPARE(body.lastChildElement().tagName(), QString("ofd:Signatures"));
    QCOMPARE(body.lastChildElement().text(), QString("Doc_0/Signs/Signatures.xml"));
    QCOMPARE(PackageFixture::readFile(folder + "/Doc_0/Signs/Signatures.xml"), kGoldenList);
    QCOMPARE(PackageFixture::readFile(folder + "/Doc_0/Signs/Sign_0/Signature.xml"), kGoldenSignature);

    const std::unique_ptr<OFD> root = parse(folder);
    QVERIFY(root && root->SignatureLists->value(0));
    // A reference into the model owned by root, valid as long as root lives.
    const QVector<CT_Signature *> &entries = *root->SignatureLists->first()->SignatureEntries;
    QCOMPARE(entries.size(), 1);
    QCOMPARE(ParsedPackage::referencePaths(entries[0]), signedFiles);
}

// Adds a third seal to a package that has two. The IDs 1 and 5 leave a gap and MaxSignId is 14, so
// three numbers that could be mixed up stay apart: the new ID is 6, the folder index is 2, and the
// maximum stays 14.
void TestOFDWriter::furtherSeal()
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    Files files = unsignedPackage();
    files["OFD.xml"] = PackageFixture::xml(
        "OFD", QString(), PackageFixture::docBody("Doc_0/Document.xml", "Doc_0/Signs/Signatures.xml"));
    files["Doc_0/Signs/Signatures.xml"] = PackageFixture::xml(
        "Signatures", QString(),
        "<ofd:MaxSignId>14</ofd:MaxSignId><ofd:Signature ID=\"1\" Type=\"Seal\" BaseLoc=\"Sign_0/Signature.xml\"/>"
        "<ofd:Signature ID=\"5\" Type=\"Seal\" BaseLoc=\"Sign_1/Signature.xml\"/>");
    QVERIFY(PackageFixture::writeFolder(folder, files));
    // Owns the model the writer works on, so it has to stay alive until the last writer call.
    const std::unique_ptr<OFD> before = parse(folder);
    Signatures *model = before ? before->SignatureLists->value(0) : nullptr;
    QVERIFY(model);
    QCOMPARE(model->SignatureEntries->size(), 2);

    // The package already names its list, so the writer is pointed straight at the document folder
    // and UpdataOFDXMLForSign is not called.
    OFDWriter writer(model, folder + "/Doc_0/");
    QVERIFY(writer.UpdataSignaturesXML());
    // OFD.xml lies above the document folder, which shows that references are made relative to the
    // package root: it must appear as "/OFD.xml".
    const QStringList signedFiles = PackageFixture::inFolder(folder, {"OFD.xml", kContent});
    model->SignatureEntries->append(sealEntry(writer.GetSignPath(), 6, 2, signedFiles));
    QVERIFY(writer.CreateSignsXML(2));

    const std::unique_ptr<OFD> after = parse(folder);
    QVERIFY(after && after->SignatureLists->value(0));
    const QVector<CT_Signature *> &entries = *after->SignatureLists->first()->SignatureEntries;
    QCOMPARE(entries.size(), 3);
    QCOMPARE(after->SignatureLists->first()->MaxSignId.id, qint64(14));
    const QVector<qint64> ids{1, 5, 6};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(entries[i]->ID.id, ids[i]);
        // The folder number follows the position and not the ID: the entry with ID 5 sits in
        // Sign_1.
        QCOMPARE(entries[i]->BaseLoc.relativePath, QString("Sign_%1/Signature.xml").arg(i));
    }
    QCOMPARE(entries[2]->Type, QString("Seal"));
    QCOMPARE(ParsedPackage::referencePaths(entries[2]), signedFiles);
    const QByteArray written = PackageFixture::readFile(folder + "/Doc_0/Signs/Sign_2/Signature.xml");
    QVERIFY(written.contains("FileRef=\"/OFD.xml\""));
    // A path of the temporary folder inside the file would tie the package to the place where it
    // was signed.
    QVERIFY(!written.contains(folder.toUtf8()));
}

// With neither entries nor a MaxSignId to count from, numbering has to begin at ID 1 and folder
// Sign_0. The model stays empty, so the expected entry comes from UpdataSignaturesXML itself.
void TestOFDWriter::updateListWithoutEntries()
{
    QTemporaryDir dir;
    Files files = unsignedPackage();
    files["Doc_0/Signs/Signatures.xml"] = PackageFixture::xml("Signatures", QString(), QString());
    QVERIFY(PackageFixture::writeFolder(dir.path(), files));
    Signatures empty;
    QVERIFY(OFDWriter(&empty, dir.path() + "/Doc_0/").UpdataSignaturesXML());
    const QDomNodeList entries =
        rootElement(dir.path() + "/Doc_0/Signs/Signatures.xml").elementsByTagName("ofd:Signature");
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).toElement().attribute("ID"), QString("1"));
    QCOMPARE(entries.at(0).toElement().attribute("BaseLoc"), QString("Sign_0/Signature.xml"));
}

// Numbers are expected with six significant digits and an exponent where that is shorter:
// 123456789 becomes 1.23457e+08. A null text marks the row in which the attribute must be absent.
void TestOFDWriter::stampBoundary_data()
{
    QTest::addColumn<ST_Box>("box");
    QTest::addColumn<QString>("text");
    // An origin of zero is a valid position and must not be taken for an unset box.
    QTest::newRow("zero origin") << ST_Box(0, 0, 42.3333333, 42.3333333) << "0 0 42.3333 42.3333";
    QTest::newRow("tiny and huge") << ST_Box(1e-7, 123456789, 1, 2.5) << "1e-07 1.23457e+08 1 2.5";
    QTest::newRow("unset") << ST_Box() << QString();
}

void TestOFDWriter::stampBoundary()
{
    QFETCH(ST_Box, box);
    QFETCH(QString, text);
    QTemporaryDir dir;
    QVERIFY(PackageFixture::writeFolder(dir.path(), unsignedPackage()));
    Signatures list;
    // The sign path is the package root here, so the file lands in Signs/Sign_4 directly below it.
    // An empty file list is accepted.
    list.SignatureEntries->append(sealEntry(dir.path(), 1, 4, QStringList(), box));
    // Has to be registered before the write. It also demands the message: QTest fails the row if
    // the warning does not appear, and the text must match exactly.
    if (text.isNull())
        QTest::ignoreMessage(QtWarningMsg, "StampAnnot类型数据缺少必要的属性Boundary");
    QVERIFY(OFDWriter(&list, dir.path() + "/").CreateSignsXML(4));
    const QDomElement stamp = rootElement(dir.path() + "/Signs/Sign_4/Signature.xml")
                                  .firstChildElement("ofd:SignedInfo")
                                  .firstChildElement("ofd:StampAnnot");
    QVERIFY(!stamp.isNull());
    // Tests for null rather than empty, since an attribute that is present but empty would
    // otherwise pass for an absent one.
    QCOMPARE(stamp.hasAttribute("Boundary"), !text.isNull());
    QCOMPARE(stamp.attribute("Boundary"), text);
}

// Each row spoils one thing: a file on disk, the model or the writer's folder. An empty path means
// that no package file is replaced.
void TestOFDWriter::refusedWritesChangeNothing_data()
{
    QTest::addColumn<QString>("path");         // a package file to replace ("<dir>" makes a folder there)
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("writerFolder"); // relative to the temporary folder holding "pkg"
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("operation");
    const QByteArray dir("<dir>");
    QTest::newRow("malformed OFD.xml") << "OFD.xml" << QByteArray("<?xml version=\"1.0\"?>\n<ofd:OFD><ofd:DocBody>")
                                       << "pkg/" << "seal" << "UpdataOFDXMLForSign";
    QTest::newRow("OFD.xml without DocBody") << "OFD.xml" << PackageFixture::xml("OFD", QString(), QString())
                                             << "pkg/" << "seal" << "UpdataOFDXMLForSign";
    QTest::newRow("malformed signature list") << "Doc_0/Signs/Signatures.xml" << QByteArray("<ofd:Signatures>")
                                              << "pkg/Doc_0/" << "seal" << "UpdataSignaturesXML";
    QTest::newRow("folder in place of the list") << "Doc_0/Signs/Signatures.xml" << dir << "pkg/Doc_0" << "seal"
                                                 << "CreateSignatureXML";
    // The folder number matches the index 3 that the test passes to CreateSignsXML.
    QTest::newRow("folder in place of Sign_3/Signature.xml") << "Doc_0/Signs/Sign_3/Signature.xml" << dir
                                                             << "pkg/Doc_0/" << "seal" << "CreateSignsXML";
    QTest::newRow("empty list") << QString() << QByteArray() << "pkg/Doc_0/" << "empty" << "CreateSignsXML";
    QTest::newRow("entry without signature") << QString() << QByteArray() << "pkg/Doc_0/" << "unsigned entry"
                                             << "CreateSignsXML";
    QTest::newRow("signature without signed information") << QString() << QByteArray() << "pkg/Doc_0/"
                                                          << "no signed info" << "CreateSignsXML";
    QTest::newRow("no model") << QString() << QByteArray() << "pkg/Doc_0/" << "none" << "model operations";
    QTest::newRow("signed file outside the package") << QString() << QByteArray() << "pkg/Doc_0/" << "outside file"
                                                     << "CreateSignsXML";
    QTest::newRow("folder outside any package") << QString() << QByteArray() << "outside/" << "seal" << "all";
}

void TestOFDWriter::refusedWritesChangeNothing()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, content);
    QFETCH(QString, writerFolder);
    QFETCH(QString, model);
    QFETCH(QString, operation);
    QTemporaryDir dir;
    const QString package = dir.path() + "/pkg";
    Files files = unsignedPackage();
    files["Doc_0/Signs/Signatures.xml"] = kGoldenList;
    files["Doc_0/Signs/Sign_0/Signature.xml"] = kGoldenSignature;
    const bool folderInPlace = content == "<dir>";
    // The file is taken out of the set first, because a file of that name would stop mkpath below
    // from making the folder.
    if (folderInPlace)
        files.remove(path);
    else if (!path.isEmpty())
        files[path] = content;
    QVERIFY(PackageFixture::writeFolder(package, files));
    // Lies beside "pkg" within the snapshot, so a write that strays there is noticed too.
    QVERIFY(PackageFixture::writeFolder(dir.path() + "/outside", {{"secret.txt", "outside"}}));
    if (folderInPlace)
        QVERIFY(QDir().mkpath(package + "/" + path));

    std::unique_ptr<Signatures> list(new Signatures);
    // The variants build on one another: every model except "none" and "empty" begins with a valid
    // entry, which the next conditions then damage or add to. "outside file" appends a second
    // entry for the same index 3.
    if (model == "none")
        list.reset();
    else if (model != "empty")
        list->SignatureEntries->append(sealEntry(package + "/Doc_0", 2, 3, PackageFixture::inFolder(package, {kContent})));
    if (model == "unsigned entry")
        list->SignatureEntries->last()->setSignatureList(new QVector<Signature *>);
    if (model == "no signed info")
        list->SignatureEntries->last()->SignatureList->first()->setSignedInfo(nullptr);
    if (model == "outside file")
        list->SignatureEntries->append(sealEntry(package + "/Doc_0", 3, 3, {dir.path() + "/outside/secret.txt"}));

    const QMap<QString, std::function<bool(OFDWriter &)>> operations{
        {"UpdataOFDXMLForSign", [](OFDWriter &w) { return w.UpdataOFDXMLForSign(); }},
        {"CreateSignatureXML", [](OFDWriter &w) { return w.CreateSignatureXML(); }},
        {"UpdataSignaturesXML", [](OFDWriter &w) { return w.UpdataSignaturesXML(); }},
        {"CreateSignsXML", [](OFDWriter &w) { return w.CreateSignsXML(3); }},
    };
    // Two values of the column stand for groups of operations; the others are keys of the map.
    QStringList run{operation};
    if (operation == "model operations")
        run = QStringList{"UpdataSignaturesXML", "CreateSignsXML"};
    if (operation == "all")
        run = operations.keys();

    // Taken after the whole setup, so that any difference comes from the writer.
    const Files before = PackageFixture::snapshot(dir.path());
    for (const QString &name : qAsConst(run)) {
        // A new writer for each operation, so that one refusal cannot influence the next. In the
        // "none" row it is constructed with a null model.
        OFDWriter writer(list.get(), dir.path() + "/" + writerFolder);
        // A name not in the map gives an empty function, and calling that throws, so a misspelt
        // row cannot pass quietly.
        QVERIFY2(!operations.value(name)(writer), qPrintable(name));
        // A refusal must also leave the writer's own path as it was given, with or without the
        // trailing slash.
        QCOMPARE(writer.GetSignPath(), dir.path() + "/" + writerFolder);
    }
    QCOMPARE(PackageFixture::snapshot(dir.path()), before);
}

// Runs without a GUI application. The moc include below is needed because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestOFDWriter)
#include "tst_ofdwriter.moc"

/*
 * Writes whole packages with OFDWriter::writeOFD and checks the resulting folder, from exact XML
 * bytes to a model parsed back from it. The models come from two sources: one built in memory,
 * whose binary files lie in a separate source folder, and one parsed from a sample package. Two
 * further tests cover writes that return false, where a location leaves the output folder or a
 * target cannot be opened. In both, the rest of the package is still written, so a false result
 * does not mean an empty folder.
 */
#include "CT_CommonData.h"
#include "CT_Image.h"
#include "CT_Layer.h"
#include "CT_MultiMedia.h"
#include "CT_Seal.h"
#include "CT_Signature.h"
#include "CT_SignedInfo.h"
#include "CT_Text.h"
#include "DocBody.h"
#include "Document.h"
#include "MemoryPackage.h"
#include "OFD.h"
#include "OFDParser.h"
#include "OFDWriter.h"
#include "PackageFixture.h"
#include "Page.h"
#include "Pages.h"
#include "ParsedPackage.h"
#include "Res.h"
#include "Signature.h"
#include "Signatures.h"
#include "TextCode.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {
using Files = PackageFixture::Files;
using Model = std::unique_ptr<OFD>;

// Has to stay above the golden texts: they are built from it during static initialisation, which
// runs from top to bottom within a source file.
const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The IDs tie this page to the two resource files below: Font 9 is in the public resources, and
// ResourceID 12 is the image in the document resources. The page block holds a path of its own,
// which is written although the parser does not read it back.
const QByteArray kGoldenContent =
    kHead + "<ofd:Page xmlns:ofd=\"http://www.ofdspec.org/2016\">\n"
            "    <ofd:Area>\n"
            "        <ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox>\n"
            "    </ofd:Area>\n"
            "    <ofd:Content>\n"
            "        <ofd:Layer ID=\"3\" Type=\"Body\">\n"
            "            <ofd:TextObject ID=\"4\" Boundary=\"20 20 170 10\" Font=\"9\" Size=\"4.23333\">\n"
            "                <ofd:FillColor Value=\"0 0 0\"/>\n"
            "                <ofd:TextCode X=\"0\" Y=\"7.5\" DeltaX=\"g 3 4.2333\">采购合同</ofd:TextCode>\n"
            "            </ofd:TextObject>\n"
            "            <ofd:PathObject ID=\"5\" Boundary=\"20 35 170 1\">\n"
            "                <ofd:AbbreviatedData>M 0 0 L 170 0</ofd:AbbreviatedData>\n"
            "            </ofd:PathObject>\n"
            "            <ofd:ImageObject ID=\"6\" Boundary=\"10 20 50 30.5\" ResourceID=\"12\" CTM=\"50 0 0 30.5 0 0\"/>\n"
            "            <ofd:PageBlock ID=\"7\">\n"
            "                <ofd:PathObject ID=\"8\" Boundary=\"0 0 1 1\" Fill=\"true\" Rule=\"Even-Odd\">\n"
            "                    <ofd:AbbreviatedData>M 0 0 L 1 1</ofd:AbbreviatedData>\n"
            "                </ofd:PathObject>\n"
            "            </ofd:PageBlock>\n"
            "        </ofd:Layer>\n"
            "    </ofd:Content>\n"
            "</ofd:Page>\n";

// Covers the resources that are not media. BaseLoc is the folder against which media file names
// are resolved.
const QByteArray kGoldenPublicRes = kHead + "<ofd:Res xmlns:ofd=\"http://www.ofdspec.org/2016\" BaseLoc=\"Res\">\n"
                                            "    <ofd:ColorSpaces>\n"
                                            "        <ofd:ColorSpace ID=\"10\" Type=\"RGB\"/>\n"
                                            "    </ofd:ColorSpaces>\n"
                                            "    <ofd:DrawParams>\n"
                                            "        <ofd:DrawParam ID=\"11\"/>\n"
                                            "    </ofd:DrawParams>\n"
                                            "    <ofd:Fonts>\n"
                                            "        <ofd:Font ID=\"9\" FontName=\"宋体\" FamilyName=\"宋体\"/>\n"
                                            "    </ofd:Fonts>\n"
                                            "</ofd:Res>\n";

// MediaFile is a bare name. Together with BaseLoc "Res" and the document folder it stands for
// Doc_0/Res/image.png.
const QByteArray kGoldenDocumentRes = kHead + "<ofd:Res xmlns:ofd=\"http://www.ofdspec.org/2016\" BaseLoc=\"Res\">\n"
                                              "    <ofd:MultiMedias>\n"
                                              "        <ofd:MultiMedia ID=\"12\" Format=\"PNG\" Type=\"Image\">\n"
                                              "            <ofd:MediaFile>image.png</ofd:MediaFile>\n"
                                              "        </ofd:MultiMedia>\n"
                                              "    </ofd:MultiMedias>\n"
                                              "</ofd:Res>\n";

Model parse(const QString &folder)
{
    // The caller owns the result, which may be null; firstDocument accepts that.
    return Model(OFDParser(folder + "/OFD.xml").ofd);
}

// Gives null for a missing model as well as for one without documents, so a single check by the
// caller covers both.
Document *firstDocument(const Model &model)
{
    return model && !model->Documents->isEmpty() ? model->Documents->first() : nullptr;
}

// Sums text, path and image objects over the page's layers. Objects nested in page blocks are not
// counted, which suits a comparison of two parsed pages.
int objectCount(const Page *page)
{
    int count = 0;
    for (const CT_Layer *layer : qAsConst(*page->Layers))
        count += layer->TextObject->size() + layer->PathObject->size() + layer->ImageObject->size();
    return count;
}
}

// The tests share no state: each builds or parses its own model and writes to its own temporary
// folder, so a changed model cannot affect another test.
class TestOFDWriterPackage : public QObject
{
    Q_OBJECT
private slots:
    void modelBuiltInMemory();
    void locationsLeavingTheFolder_data();
    void locationsLeavingTheFolder();
    void modelReadFromAPackage();
    void fileThatCannotBeWrittenFailsTheWrite();
};

void TestOFDWriterPackage::modelBuiltInMemory()
{
    QTemporaryDir dir;
    // Source and output are separate folders, so a file found in the output must have been copied
    // there, and a source path left in the XML can be recognised.
    const QString source = dir.filePath("source");
    const QString out = dir.filePath("out");
    QVERIFY(MemoryPackage::writeSources(source));
    const Model model(MemoryPackage::converterLike(source));
    OFDWriter writer(model.get(), out + "/");
    // Set before writeOFD, for a model whose binary files lie outside the output folder. The model
    // read from a package is written without this call.
    writer.setSourcePath(source);
    QVERIFY(writer.writeOFD());

    const QByteArray ofdXml = PackageFixture::readFile(out + "/OFD.xml");
    QVERIFY(ofdXml.contains("<ofd:OFD xmlns:ofd=\"http://www.ofdspec.org/2016\" DocType=\"OFD\" Version=\"1.0\">"));
    // One string spans both lines to fix their order as well as their content: the signature list
    // follows the document root directly.
    QVERIFY(ofdXml.contains("        <ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot>\n"
                            "        <ofd:Signatures>Doc_0/Signs/Signatures.xml</ofd:Signatures>\n"));
    const QByteArray documentXml = PackageFixture::readFile(out + "/Doc_0/Document.xml");
    QVERIFY(documentXml.contains("        <ofd:PublicRes>PublicRes.xml</ofd:PublicRes>\n"
                                 "        <ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>\n"));
    QVERIFY(documentXml.contains("<ofd:Page ID=\"1\" BaseLoc=\"Pages/Page_0/Content.xml\"/>"));
    QCOMPARE(PackageFixture::readFile(out + "/Doc_0/Pages/Page_0/Content.xml"), kGoldenContent);
    QCOMPARE(PackageFixture::readFile(out + "/Doc_0/PublicRes.xml"), kGoldenPublicRes);
    QCOMPARE(PackageFixture::readFile(out + "/Doc_0/DocumentRes.xml"), kGoldenDocumentRes);
    // The maximum is taken over from the model and not worked out from the entries: it is 200
    // although the one entry has ID 1.
    QVERIFY(PackageFixture::readFile(out + "/Doc_0/Signs/Signatures.xml")
                .contains("    <ofd:MaxSignId>200</ofd:MaxSignId>\n"
                          "    <ofd:Signature ID=\"1\" Type=\"Seal\" BaseLoc=\"Sign_0/Signature.xml\"/>\n"));
    const QString sign = out + "/Doc_0/Signs/Sign_0/";
    const QByteArray signatureXml = PackageFixture::readFile(sign + "Signature.xml");
    // The reference names the page in the written package, starting at the package root.
    QVERIFY(signatureXml.contains("<ofd:Reference FileRef=\"/Doc_0/Pages/Page_0/Content.xml\">"));
    QVERIFY(signatureXml.contains("<ofd:BaseLoc>Seal.esl</ofd:BaseLoc>"));
    QVERIFY(signatureXml.contains("<ofd:SignedValue>SignedValue.dat</ofd:SignedValue>"));
    QVERIFY(!signatureXml.contains(source.toUtf8()));
    // Binary files must arrive byte for byte, under the names that the signature file gives them:
    // seal.esl is found again as Seal.esl, and value.dat as SignedValue.dat.
    QCOMPARE(PackageFixture::readFile(sign + "Seal.esl"), MemoryPackage::sourceFile("seal.esl"));
    QCOMPARE(PackageFixture::readFile(sign + "SignedValue.dat"), MemoryPackage::sourceFile("value.dat"));
    QCOMPARE(PackageFixture::readFile(out + "/Doc_0/Res/image.png"), MemoryPackage::sourceFile("image.png"));

    // Read back: nested page blocks are not read, and the empty layer was not written.
    const Model back = parse(out);
    // Points into back, which therefore has to live until the end of the test.
    const Document *document = firstDocument(back);
    QVERIFY(document && document->Pages && document->Pages->PageList->size() == 1);
    const Page *page = document->Pages->PageList->first();
    QCOMPARE(page->Layers->size(), 1);
    const CT_Layer *layer = page->Layers->first();
    QCOMPARE(layer->TextObject->size(), 1);
    QCOMPARE(layer->PathObject->size(), 1);
    QCOMPARE(layer->ImageObject->size(), 1);
    QCOMPARE(layer->TextObject->first()->TextCodes->first()->Text, QString("采购合同"));
    QCOMPARE(layer->ImageObject->first()->ResourceID.id, qint64(MemoryPackage::kMedia));
    // The parser puts both resource files into one list in reading order: index 0 is PublicRes.xml
    // with the font, index 1 is DocumentRes.xml with the image.
    QCOMPARE(document->PublicResources->size(), 2);
    QCOMPARE(document->PublicResources->at(0)->Fonts->size(), 1);
    // The bare name in the file turns into a full path on reading, which shows that BaseLoc and
    // MediaFile fit together.
    QCOMPARE(document->PublicResources->at(1)->MultiMedias->first()->MediaFile, out + "/Doc_0/Res/image.png");
    const Signatures *list = back->SignatureLists->value(0);
    QVERIFY(list && list->SignatureEntries->size() == 1);
    QCOMPARE(list->MaxSignId.id, qint64(200));
    QCOMPARE(ParsedPackage::referencePaths(list->SignatureEntries->first()),
             QStringList{out + "/Doc_0/Pages/Page_0/Content.xml"});
    const Signature *signature = list->SignatureEntries->first()->SignatureList->first();
    QCOMPARE(signature->SignedInfo->Seal->BaseLoc.absolutePath, sign + "Seal.esl");
    QCOMPARE(signature->SignedValue.absolutePath, sign + "SignedValue.dat");
}

// The column holds keys of the map of changes in the test. Each row redirects one kind of
// location, since the writer meets them at different points.
void TestOFDWriterPackage::locationsLeavingTheFolder_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("document") << "document";
    QTest::newRow("page") << "page";
    QTest::newRow("resource file") << "resource file";
    QTest::newRow("resource folder") << "resource folder";
    QTest::newRow("media file") << "media file";
    QTest::newRow("signature file") << "signature file";
}

void TestOFDWriterPackage::locationsLeavingTheFolder()
{
    QFETCH(QString, change);
    QTemporaryDir dir;
    const QString source = dir.filePath("source");
    // Nested two levels below the temporary folder so that an escaping path still ends inside the
    // snapshot. For example, "../../escape.xml" as document root leads from a/b/out to
    // a/escape.xml.
    const QString out = dir.filePath("a/b/out");
    QVERIFY(MemoryPackage::writeSources(source));
    const Model model(MemoryPackage::converterLike(source));
    Document *document = model->Documents->first();
    const QString escape("../../escape.xml");
    // The extra "../" parts make up for deeper starting folders. A page is located from Doc_0, so
    // it needs three steps up to reach a/escape.xml, where the document root needs two. The
    // functions capture by reference and run while the model is still alive.
    const QMap<QString, std::function<void()>> changes{
        {"document", [&] { model->DocBodys->first()->setDocRoot(escape); }},
        {"page", [&] { document->Pages->PageList->first()->BaseLoc = ST_Loc("Page", "../" + escape, "x"); }},
        {"resource file", [&] { (*document->CommonData->PublicRes)[0] = ST_Loc("PublicRes", escape, "x"); }},
        {"resource folder", [&] {
             // The media file is set to a path in the source folder, so that the resource folder
             // is the one location that leads out.
             Res *res = document->DocumentResources->first();
             res->setBaseLoc("../../../escape");
             res->MultiMedias->first()->MediaFile = source + "/Doc_0/Res/image.png";
         }},
        {"media file", [&] { document->DocumentResources->first()->MultiMedias->first()->MediaFile = "../" + escape; }},
        {"signature file", [&] { model->SignatureLists->first()->SignatureEntries->first()->setBaseLoc("x", "../../" + escape); }},
    };
    // Applied before the writer exists. An unknown key would give an empty function, and calling
    // it throws.
    changes.value(change)();
    const Files before = PackageFixture::snapshot(dir.path());

    OFDWriter writer(model.get(), out + "/");
    writer.setSourcePath(source);
    QVERIFY(!writer.writeOFD());
    Files after = PackageFixture::snapshot(dir.path());
    // keys() returns a separate list, so entries can be removed from the map during the loop. Left
    // out are the output folder and the two parents created for it; an escaped file such as
    // a/escape.xml or a/b/escape.xml stays in and breaks the comparison.
    for (const QString &name : after.keys()) {
        if (name == "a" || name == "a/b" || name.startsWith("a/b/out"))
            after.remove(name);
    }
    // Also covers the source folder, which the write must leave as it was.
    QCOMPARE(after, before);
    // Refusing one location does not stop the write: OFD.xml is there even though the result is
    // false.
    QVERIFY(QFileInfo::exists(out + "/OFD.xml"));
}

// Read packages list their DocumentRes files among the public resources: these go back to where they were read.
void TestOFDWriterPackage::modelReadFromAPackage()
{
    // Has to outlive the write and the comparisons, since both use the model it owns.
    const ParsedPackage package(PackageFixture::sampleV1());
    QVERIFY(package.root());
    QTemporaryDir dir;
    QVERIFY(OFDWriter(package.root(), dir.path() + "/").writeOFD());

    const Model back = parse(dir.path());
    const Document *document = firstDocument(back);
    QVERIFY(document);
    QCOMPARE(document->Pages->PageList->size(), 2);
    // Compares page by page, so objects moved from one page to the other would show even if the
    // total stayed the same.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(objectCount(document->Pages->PageList->at(i)), objectCount(package.page(i)));
    QCOMPARE(document->PublicResources->size(), 2);
    QCOMPARE(document->PublicResources->at(0)->Fonts->size(), 2);
    QCOMPARE(document->PublicResources->at(1)->MultiMedias->first()->MediaFile, dir.path() + "/Doc_0/Res/image_8.png");
    // Parsed media files carry full paths, so writing them back unchanged would leave the old
    // package's folder in this file.
    QVERIFY(!PackageFixture::readFile(dir.path() + "/Doc_0/DocumentRes.xml").contains(package.folder().toUtf8()));
    const Files source = PackageFixture::sampleV1();
    // A sample of the binary files: an image, a seal and a signed value from different Sign
    // folders.
    for (const QString name : {"Doc_0/Res/image_8.png", "Doc_0/Signs/Sign_0/Seal.esl", "Doc_0/Signs/Sign_1/SignedValue.dat"})
        QCOMPARE(PackageFixture::readFile(dir.path() + "/" + name), source.value(name));
    const Signatures *list = back->SignatureLists->value(0);
    QVERIFY(list);
    QCOMPARE(list->SignatureEntries->size(), 2);
    // Both sides hold full paths below different temporary folders. Exchanging the old folder for
    // the new one leaves just the position within the package to compare.
    QCOMPARE(ParsedPackage::referencePaths(list->SignatureEntries->at(1)),
             ParsedPackage::referencePaths(package.signatures()->SignatureEntries->at(1)).replaceInStrings(package.folder(), dir.path()));
}

// One page cannot be written because a folder bears its name. The write has to report that, yet
// still produce the files that come before and after it, without restoring what it has replaced.
void TestOFDWriterPackage::fileThatCannotBeWrittenFailsTheWrite()
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source");
    const QString out = dir.filePath("out");
    QVERIFY(MemoryPackage::writeSources(source));
    // An old file at a valid target, to show that it is overwritten in spite of the failure
    // elsewhere.
    QVERIFY(PackageFixture::writeFolder(out, {{"Doc_0/PublicRes.xml", "old"}}));
    // mkpath makes every part a folder, including Content.xml itself, so opening that path as a
    // file for writing fails.
    QVERIFY(QDir().mkpath(out + "/Doc_0/Pages/Page_0/Content.xml"));
    const Model model(MemoryPackage::converterLike(source));
    OFDWriter writer(model.get(), out + "/");
    writer.setSourcePath(source);
    QVERIFY(!writer.writeOFD());
    QCOMPARE(PackageFixture::readFile(out + "/Doc_0/PublicRes.xml"), kGoldenPublicRes);
    // The obstacle must still be there: the writer may not remove a folder to make room for its
    // file.
    QVERIFY(QFileInfo(out + "/Doc_0/Pages/Page_0/Content.xml").isDir());
    QCOMPARE(PackageFixture::readFile(out + "/Doc_0/DocumentRes.xml"), kGoldenDocumentRes);
}

QTEST_GUILESS_MAIN(TestOFDWriterPackage)
#include "tst_ofdwriter_package.moc"

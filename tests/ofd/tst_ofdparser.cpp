/*
 * Builds small OFD packages, unpacks and parses them, and checks the model that comes out. open()
 * takes a zip file through ZipTool and OFDParser; other tests let ParsedPackage turn a map of file
 * names and contents into a model. The cases cover the sample package, the way locations inside a
 * package become paths, how IDs are entered in tables, and input that should give no model.
 * Pointers are often guarded with QVERIFY before they are followed, since a part that was not read
 * can stand in the model as null.
 */
#include "CT_Color.h"
#include "CT_ColorSpace.h"
#include "CT_CommonData.h"
#include "CT_DocInfo.h"
#include "CT_DrawParam.h"
#include "CT_Font.h"
#include "CT_Image.h"
#include "CT_Layer.h"
#include "CT_MultiMedia.h"
#include "CT_PageArea.h"
#include "CT_Path.h"
#include "CT_Reference.h"
#include "CT_Seal.h"
#include "CT_Signature.h"
#include "CT_SignedInfo.h"
#include "CT_StampAnnot.h"
#include "CT_Text.h"
#include "DocBody.h"
#include "Document.h"
#include "HostileArchive.h"
#include "ID_Table.h"
#include "OFD.h"
#include "OFDParser.h"
#include "Page.h"
#include "Pages.h"
#include "ParsedPackage.h"
#include "References.h"
#include "Res.h"
#include "Signature.h"
#include "Signatures.h"
#include "TextCode.h"
#include "WorkRoot.h"
#include "ZipTool.h"

#include <QtTest>

#include <memory>

namespace {
using Files = PackageFixture::Files;

// Wraps a body in the root element of OFD.xml. Attributes are passed with their own leading blank;
// leaving them out gives Version 1.0.
QByteArray ofdXml(const QString &body, const QString &attributes = QStringLiteral(" Version=\"1.0\""))
{
    return PackageFixture::xml(QStringLiteral("OFD"), attributes, body);
}

// An opened package file: its working folder and the model, released together.
struct OpenedFile
{
    QString folder;
    std::unique_ptr<OFD> root;

    // The folder is deleted before the members are destroyed, so the model is released when its
    // files no longer exist.
    ~OpenedFile() { WorkRoot::removePath(folder); }
};

void open(OpenedFile &opened, const QString &file)
{
    // Stored before anything is unpacked, so the destructor removes the folder even when
    // extraction or parsing goes wrong.
    opened.folder = ZipTool().FilePathToFloderPath(file);
    ZipTool::extractDir(file, opened.folder);
    // The parser is a temporary, so the model is taken from it here and owned by opened from now
    // on. A package that could not be read leaves root null.
    opened.root.reset(OFDParser(opened.folder + QStringLiteral("/OFD.xml")).ofd);
}

// Every reference of a page must name an object of its own kind in the document's table.
int checkPageReferences(const Page *page, const ID_Table *table)
{
    int count = 0;
    // A null reference passes and is not counted. The kind of object is tested by the caller,
    // through the class given to getItem.
    const auto check = [&](bool resolved, const ST_ID &ref) {
        if (!ref.isNull) {
            ++count;
            if (!resolved)
                qWarning() << "unresolved reference" << ref.id;
        }
        return ref.isNull || resolved;
    };
    const auto colour = [&](const CT_Color *c) {
        return !c || check(table->getItem<CT_ColorSpace>(int(c->ColorSpace.id)), c->ColorSpace);
    };
    bool ok = true;
    for (const CT_Layer *layer : qAsConst(*page->Layers)) {
        // The new check stands before ok, so a failure found earlier does not keep later objects
        // from being checked and reported. Inside one statement it is different: a text whose font
        // is unresolved skips its colour.
        ok = check(table->getItem<CT_DrawParam>(int(layer->DrawParam.id)), layer->DrawParam) && ok;
        for (const CT_Text *text : qAsConst(*layer->TextObject))
            ok = check(table->getItem<CT_Font>(int(text->Font.id)), text->Font) && colour(text->FillColor) && ok;
        for (const CT_Path *path : qAsConst(*layer->PathObject))
            ok = colour(path->FillColor) && colour(path->StrokeColor) && ok;
        for (const CT_Image *image : qAsConst(*layer->ImageObject))
            ok = check(table->getItem<CT_MultiMedia>(int(image->ResourceID.id)), image->ResourceID) && ok;
    }
    // A page with no references gives 0, so a failure needs a value that no count can take.
    return ok ? count : -1;
}
}

// Reading whole packages: the sample from its zip, the vocabulary of OFD.xml and Document.xml,
// and files that try to leave their package or break the model.
class TestOFDParser : public QObject
{
    Q_OBJECT
private slots:
    void sample_data();
    void sample();
    void sampleDocumentInfo();
    void sampleResourcesAndPages();
    void locationsLeavingThePackage();
    void rootLocations();
    void caseBlindLocations_data();
    void caseBlindLocations();
    void invalidLayerTypeLeavesNullRoot();
    void brokenFiles_data();
    void brokenFiles();

    void packageWithoutPrefixIsEmpty();
    void twoDocumentsHaveTheirOwnTables();
    void missingDocumentStillReadsSignatures();
    void documentVocabulary();

private:
    QTemporaryDir m_dir;
};

void TestOFDParser::sample_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("folderPrefix");
    // The folder is named after the file with its dots turned into underscores. The test compares
    // just the start of the name, as more may follow.
    QTest::newRow("sample") << "sample.v1.ofd" << "sample_v1_ofd";
    // A "Doc_" in the package's own name must not move the root that file references resolve against.
    QTest::newRow("named like a document folder") << "Doc_2023.ofd" << "Doc_2023_ofd";
}

void TestOFDParser::sample()
{
    QFETCH(QString, fileName);
    QFETCH(QString, folderPrefix);
    const QString file = m_dir.filePath(fileName);
    QVERIFY(PackageFixture::writeZip(file, PackageFixture::sampleV1()));
    OpenedFile opened;
    open(opened, file);
    QVERIFY(QFileInfo(opened.folder).fileName().startsWith(folderPrefix));
    QVERIFY(WorkRoot::contains(opened.folder));
    QVERIFY(opened.root);

    // value() gives null for an empty list, where at() requires a valid index, so the next line
    // can report the problem.
    const Signatures *list = opened.root->SignatureLists->value(0);
    QVERIFY(list);
    QCOMPARE(list->MaxSignId.id, qint64(2));
    QCOMPARE(list->SignatureEntries->size(), 2);
    // Files covered by the first and the second signature, in the order of their references; the
    // comparison below fails if the order changes.
    const QVector<QStringList> expected{
        {"OFD.xml", "Doc_0/Document.xml", "Doc_0/PublicRes.xml", "Doc_0/Pages/Page_0/Content.xml"},
        {"Doc_0/Pages/Page_1/Content.xml", "Doc_0/Res/image_8.png", "Doc_0/Signs/Sign_0/Signature.xml"}};
    const QVector<ST_Box> boxes{ST_Box(120, 200, 40, 40), ST_Box(30, 230, 40, 40)};
    // Index 0 stands for signature ID 1 on page ID 1 in folder Sign_0, index 1 for ID 2, page 2
    // and Sign_1.
    for (int i = 0; i < 2; ++i) {
        const CT_Signature *entry = list->SignatureEntries->at(i);
        QCOMPARE(entry->ID.id, qint64(i + 1));
        QCOMPARE(entry->Type, QString("Seal"));
        QCOMPARE(entry->SignatureList->size(), 1);
        const Signature *signature = entry->SignatureList->first();
        QVERIFY(signature && signature->SignedInfo && signature->SignedInfo->References);
        const QStringList paths = ParsedPackage::referencePaths(entry);
        QCOMPARE(paths, PackageFixture::inFolder(opened.folder, expected[i]));
        for (const QString &path : paths)
            QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        const QString signFolder = QStringLiteral("/Sign_%1/").arg(i);
        QVERIFY(signature->SignedValue.absolutePath.endsWith(signFolder + "SignedValue.dat"));
        QVERIFY(signature->SignedInfo->Seal->BaseLoc.absolutePath.endsWith(signFolder + "Seal.esl"));
        QVERIFY(QFileInfo(signature->SignedInfo->Seal->BaseLoc.absolutePath).isFile());
        const CT_StampAnnot *stamp = signature->SignedInfo->StampAnnot;
        QCOMPARE(stamp->PageRef.id, qint64(i + 1));
        QVERIFY(!stamp->Boundary.isNull);
        QCOMPARE(stamp->Boundary.x, boxes[i].x);
        QCOMPARE(stamp->Boundary.y, boxes[i].y);
        QCOMPARE(stamp->Boundary.width, boxes[i].width);
        QCOMPARE(stamp->Boundary.height, boxes[i].height);
    }
}

void TestOFDParser::sampleDocumentInfo()
{
    const ParsedPackage package(PackageFixture::sampleV1());
    QVERIFY(package.root());
    QCOMPARE(package.root()->Version, QString("1.0"));
    QCOMPARE(package.root()->DocType, QString("OFD"));
    QCOMPARE(package.root()->RootPath.absolutePath, package.folder() + "/OFD.xml");
    QCOMPARE(package.root()->DocBodys->size(), 1);
    const DocBody *body = package.root()->DocBodys->first();
    QCOMPARE(body->DocRoot.title, QString("Document"));
    // relativePath keeps the text as written in OFD.xml; absolutePath, checked next for the
    // signature list, is the location joined to the unpacked folder.
    QCOMPARE(body->DocRoot.relativePath, QString("Doc_0/Document.xml"));
    QCOMPARE(body->Signatures.absolutePath, package.folder() + "/Doc_0/Signs/Signatures.xml");
    const CT_DocInfo *info = body->DocInfo;
    QVERIFY(info);
    QCOMPARE(info->Title, QString("采购合同 Purchase contract"));
    QCOMPARE(info->Author, QString("张三"));
    QCOMPARE(info->CreationDate, QString("2023-05-01"));
    QCOMPARE(info->DocUsage, QString("Normal"));
    // Equality holds for a null string too, so this does not tell an empty element from a missing
    // one.
    QCOMPARE(info->Abstract, QString(""));
    QCOMPARE(*info->CustomDatas, (QVector<QStringList>{{"k", "v"}, {"部门", "法务部"}}));
}

void TestOFDParser::sampleResourcesAndPages()
{
    const ParsedPackage package(PackageFixture::sampleV1());
    const Document *doc = package.document();
    QVERIFY(doc && doc->CommonData && doc->CommonData->PageArea);
    QCOMPARE(doc->CommonData->MaxUnitID.id, qint64(30));
    QCOMPARE(doc->CommonData->PageArea->ContentBox.width, 190.0);
    // Public resource files first although Document.xml names the document resources first.
    QCOMPARE(doc->PublicResources->size(), 2);
    // Both files are collected in PublicResources, so the multimedia list is looked up there at
    // index 1.
    QVERIFY(doc->DocumentResources->isEmpty());
    const Res *publicRes = doc->PublicResources->at(0);
    QCOMPARE(publicRes->Fonts->size(), 2);
    QCOMPARE(publicRes->DrawParams->size(), 1);
    // The drawing parameter's colour refers to a colour space declared after it in the file.
    QCOMPARE(publicRes->DrawParams->first()->StrokeColor->ColorSpace.id, qint64(4));
    const CT_MultiMedia *media = doc->PublicResources->at(1)->MultiMedias->value(0);
    QVERIFY(media);
    QCOMPARE(media->MediaFile, package.folder() + "/Doc_0/Res/image_8.png");
    QVERIFY(QFileInfo(media->MediaFile).isFile());

    QCOMPARE(doc->Pages->PageList->size(), 2);
    const CT_Layer *body = package.layer(0, 0);
    QVERIFY(body);
    QCOMPARE(body->TextObject->size(), 3);
    QCOMPARE(body->PathObject->size(), 2);
    QCOMPARE(body->ImageObject->size(), 1);
    // The array keeps its tokens as text: "g", "3" and "1.2" are not expanded into a list of
    // distances.
    QCOMPARE(body->TextObject->at(0)->TextCodes->first()->DeltaX.values, (QStringList{"g", "3", "1.2"}));
    QCOMPARE(body->ImageObject->first()->CTM.values, (QStringList{"40", "0", "0", "20", "0", "0"}));
    const CT_Text *scaled = body->TextObject->at(1);
    QVERIFY(!scaled->hasSize);
    // QCOMPARE compares doubles with a small relative tolerance, so a decimal written with enough
    // digits matches a third.
    QCOMPARE(scaled->TextCodes->at(1)->X, 1 / 3.0);
    QCOMPARE(scaled->Alpha, 255);

    const Page *second = package.page(1);
    QCOMPARE(second->PageResources->size(), 1);
    QCOMPARE(second->Layers->size(), 2);
    QCOMPARE(second->Layers->at(0)->DrawParam.id, qint64(5));
    QCOMPARE(second->Layers->at(1)->Type, QString("Foreground"));
    // Text 11 (font, colour space), image 13, text 14 (font), text 16 (font) on the first page;
    // the layer's drawing parameter, the page resource's font 30 and text 24's font on the second.
    QCOMPARE(checkPageReferences(package.page(0), doc->IDTable), 5);
    // An unresolved reference would make the result -1, so one comparison tests both the number of
    // references and that they resolve.
    QCOMPARE(checkPageReferences(second, doc->IDTable), 3);
}

void TestOFDParser::locationsLeavingThePackage()
{
    const QString leaving =
        "<ofd:Reference FileRef=\"../evil/secret.txt\"><ofd:CheckValue>x</ofd:CheckValue></ofd:Reference>";
    Files package = PackageFixture::onePage(
        "<ofd:MultiMedias><ofd:MultiMedia ID=\"8\" Type=\"Image\">"
        "<ofd:MediaFile>../../../evil/x.png</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>",
        "<ofd:Layer><ofd:ImageObject ID=\"20\" ResourceID=\"8\"/></ofd:Layer>");
    package["OFD.xml"] = ofdXml(PackageFixture::docBody("Doc_0/Document.xml", "Doc_0/Signs/Signatures.xml"));
    package["Doc_0/Pages/Page_0/Content.xml"] = PackageFixture::xml(
        "Page", QString(), "<ofd:PageRes>../../../../evil/Res.xml</ofd:PageRes><ofd:Content/>");
    package["Doc_0/Signs/Signatures.xml"] =
        PackageFixture::xml("Signatures", QString(),
                            "<ofd:Signature ID=\"1\" BaseLoc=\"../../../evil/Signature.xml\"/>"
                            "<ofd:Signature ID=\"2\" BaseLoc=\"Sign_0/Signature.xml\"/>");
    package["Doc_0/Signs/Sign_0/Signature.xml"] = PackageFixture::signatureFile(
        "<ofd:References>" + leaving + "</ofd:References>"
            "<ofd:Seal><ofd:BaseLoc>../../../../evil/Seal.esl</ofd:BaseLoc></ofd:Seal>",
        "<ofd:SignedValue>../../../../evil/SignedValue.dat</ofd:SignedValue>");
    // The package moves into pkg, which makes evil its neighbour within the unpacked folder. From
    // pkg/Doc_0/Signs, for example, ../../../evil/Signature.xml climbs past Doc_0 and pkg and ends
    // at evil/Signature.xml. The targets added below really exist, so empty results cannot be put
    // down to missing files.
    Files files = PackageFixture::movedTo("pkg/", package);
    // ID 99 is used nowhere else here, so finding it in the table would show that this file had
    // been read.
    files["evil/Res.xml"] = PackageFixture::xml("Res", QString(), "<ofd:Fonts><ofd:Font ID=\"99\"/></ofd:Fonts>");
    files["evil/Signature.xml"] =
        PackageFixture::signatureFile("<ofd:SignatureMethod>outside</ofd:SignatureMethod>");
    for (const char *name : {"evil/secret.txt", "evil/Seal.esl", "evil/SignedValue.dat", "evil/x.png"})
        files[name] = "outside";

    const ParsedPackage parsed(files, "pkg/OFD.xml");
    QVERIFY(parsed.root());
    const Page *page = parsed.page(0);
    // The page keeps an entry for the resource, but one with no fonts in it.
    QCOMPARE(page->PageResources->size(), 1);
    QVERIFY(page->PageResources->first()->Fonts->isEmpty());
    QVERIFY(!parsed.document()->IDTable->contains(99));
    const CT_MultiMedia *media = parsed.document()->PublicResources->first()->MultiMedias->value(0);
    QVERIFY(media);
    QCOMPARE(media->MediaFile, QString(""));

    const Signatures *list = parsed.signatures();
    QVERIFY(list);
    const CT_Signature *outside = list->SignatureEntries->at(0);
    // A refused location has an empty absolute path and keeps its original text.
    QCOMPARE(outside->BaseLoc.absolutePath, QString(""));
    QCOMPARE(outside->BaseLoc.relativePath, QString("../../../evil/Signature.xml"));
    // The list still has its one entry, which is null, so code that takes first() must test it.
    QCOMPARE(outside->SignatureList->size(), 1);
    QVERIFY(!outside->SignatureList->first());
    const Signature *inside = list->SignatureEntries->at(1)->SignatureList->first();
    QVERIFY(inside && inside->SignedInfo);
    QCOMPARE(ParsedPackage::referencePaths(list->SignatureEntries->at(1)), QStringList{""});
    QCOMPARE(inside->SignedInfo->Seal->BaseLoc.absolutePath, QString(""));
    QCOMPARE(inside->SignedValue.absolutePath, QString(""));
}

// Locations beginning with "/" name files from the package root wherever they stand; a file that
// only exists relative to the referring file (as older packages meant it) is still found.
void TestOFDParser::rootLocations()
{
    // The image location is written from the root although it stands in a resource file. Joined to
    // a folder such as Doc_0/Res it would repeat Doc_0/Res and find nothing.
    Files package = PackageFixture::onePage(
        "<ofd:MultiMedias><ofd:MultiMedia ID=\"8\" Type=\"Image\">"
        "<ofd:MediaFile>/Doc_0/Res/seal.png</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>",
        "<ofd:Layer><ofd:ImageObject ID=\"20\" ResourceID=\"8\"/></ofd:Layer>");
    package["OFD.xml"] = ofdXml(PackageFixture::docBody("/Doc_0/Document.xml", "/Doc_0/Signs/Signatures.xml"));
    package["Doc_0/Res/seal.png"] = "png";
    package["Doc_0/Signs/Signatures.xml"] =
        PackageFixture::xml("Signatures", QString(),
                            "<ofd:Signature ID=\"1\" BaseLoc=\"/Doc_0/Signs/Sign_0/Signature.xml\"/>"
                            "<ofd:Signature ID=\"2\" BaseLoc=\"/Sign_1/Signature.xml\"/>"
                            "<ofd:Signature ID=\"3\" BaseLoc=\"/../outside/Signature.xml\"/>");
    package["Doc_0/Signs/Sign_0/Signature.xml"] = PackageFixture::signatureFile(
        "<ofd:References><ofd:Reference FileRef=\"/Doc_0/Pages/Page_0/Content.xml\"/></ofd:References>"
        "<ofd:Seal><ofd:BaseLoc>/Doc_0/Signs/Sign_0/Seal.esl</ofd:BaseLoc></ofd:Seal>",
        "<ofd:SignedValue>/Doc_0/Signs/Sign_0/SignedValue.dat</ofd:SignedValue>");
    package["Doc_0/Signs/Sign_1/Signature.xml"] = PackageFixture::signatureFile(QString());
    // Moving the package into pkg makes the root the folder that holds OFD.xml, one level below
    // the unpacked folder. "/../outside/Signature.xml" then points at a file that exists, so its
    // refusal is not a matter of a missing file.
    Files files = PackageFixture::movedTo("pkg/", package);
    files["outside/Signature.xml"] = PackageFixture::signatureFile(QString());

    const ParsedPackage parsed(files, "pkg/OFD.xml");
    QVERIFY(parsed.document());
    const QString root = parsed.folder() + "/pkg";
    QCOMPARE(parsed.document()->PublicResources->first()->MultiMedias->first()->MediaFile,
             root + "/Doc_0/Res/seal.png");
    const QVector<CT_Signature *> &entries = *parsed.signatures()->SignatureEntries;
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[0]->BaseLoc.absolutePath, root + "/Doc_0/Signs/Sign_0/Signature.xml");
    const Signature *signature = entries[0]->SignatureList->first();
    QVERIFY(signature && signature->SignedInfo);
    QCOMPARE(ParsedPackage::referencePaths(entries[0]), QStringList{root + "/Doc_0/Pages/Page_0/Content.xml"});
    QCOMPARE(signature->SignedInfo->Seal->BaseLoc.absolutePath, root + "/Doc_0/Signs/Sign_0/Seal.esl");
    QCOMPARE(signature->SignedValue.absolutePath, root + "/Doc_0/Signs/Sign_0/SignedValue.dat");
    // "/Sign_1/Signature.xml" names nothing from the root, as there is no pkg/Sign_1. Taken from
    // the folder of Signatures.xml it gives Doc_0/Signs/Sign_1/Signature.xml, which exists.
    QCOMPARE(entries[1]->BaseLoc.absolutePath, root + "/Doc_0/Signs/Sign_1/Signature.xml");
    QVERIFY(entries[1]->SignatureList->first());
    // Starting at the root does not allow a step above it: the path comes out blank and the
    // signature null.
    QCOMPARE(entries[2]->BaseLoc.absolutePath, QString(""));
    QVERIFY(!entries[2]->SignatureList->first());
}

void TestOFDParser::caseBlindLocations_data()
{
    QTest::addColumn<QStringList>("onDisk");
    QTest::addColumn<QString>("expected");
    // The exact spelling wins even though another file differs from it in case alone. Rows with
    // two spellings need a file system that tells case apart, or both names would be one file.
    QTest::newRow("exact") << QStringList{"Doc_0/Res/image_4.jpeg", "DOC_0/Res/Image_4.JPEG"}
                           << "Doc_0/Res/image_4.jpeg";
    QTest::newRow("one case-variant") << QStringList{"DOC_0/Res/Image_4.JPEG"} << "DOC_0/Res/Image_4.JPEG";
    // Neither file is chosen when both differ from the location in case; the empty expectation
    // stands for this undecided result.
    QTest::newRow("two case-variants") << QStringList{"DOC_0/Res/Image_4.JPEG", "Doc_0/RES/image_4.JPEG"}
                                       << "";
}

void TestOFDParser::caseBlindLocations()
{
    QFETCH(QStringList, onDisk);
    QFETCH(QString, expected);
    Files files = PackageFixture::onePage(
        "<ofd:MultiMedias><ofd:MultiMedia ID=\"8\" Type=\"Image\">"
        "<ofd:MediaFile>image_4.jpeg</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>",
        "<ofd:Layer><ofd:ImageObject ID=\"20\" ResourceID=\"8\"/></ofd:Layer>");
    for (const QString &name : onDisk)
        files[name] = "jpeg";
    // Has to come before the parse, which logs the warning. Qt Test also fails the row if an
    // announced message does not arrive.
    if (expected.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Several files match .*image_4.jpeg"));
    const ParsedPackage parsed(files);
    const QString found = parsed.document()->PublicResources->first()->MultiMedias->first()->MediaFile;
    const QString folder = parsed.folder() + "/";
    // When undecided, the path is the location as spelled in the package, and the next check
    // confirms that no file is there.
    QCOMPARE(found, folder + (expected.isEmpty() ? QString("Doc_0/Res/image_4.jpeg") : expected));
    QCOMPARE(QFileInfo(found).isFile(), !expected.isEmpty());
}

void TestOFDParser::invalidLayerTypeLeavesNullRoot()
{
    // The text is that of the exception thrown for a layer type that is not allowed; during
    // parsing it surfaces as a warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("CT_Layer对象中的Type属性使用了非法值: Custom"));
    // Objects are read before the bad layer so that the released partial model holds something.
    const ParsedPackage package(PackageFixture::onePage(
        "<ofd:Fonts><ofd:Font ID=\"3\"/></ofd:Fonts>",
        "<ofd:Layer Type=\"Body\"><ofd:TextObject ID=\"5\" Font=\"3\"><ofd:TextCode>a</ofd:TextCode>"
        "</ofd:TextObject></ofd:Layer><ofd:Layer Type=\"Custom\"/>"));
    // One bad layer costs the whole model, including the good layer read before it.
    QVERIFY(!package.root());
}

void TestOFDParser::brokenFiles_data()
{
    QTest::addColumn<QByteArray>("data");
    const QMap<QString, QByteArray> files = HostileArchive::brokenFiles();
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.value();
}

void TestOFDParser::brokenFiles()
{
    QFETCH(QByteArray, data);
    const QString file = m_dir.filePath("broken.ofd");
    QFile out(file);
    // Rows reuse one file name, so a shorter file must not keep the tail of the one before.
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(data), qint64(data.size()));
    out.close();
    OpenedFile opened;
    open(opened, file);
    QVERIFY(!opened.root);
}

void TestOFDParser::packageWithoutPrefixIsEmpty()
{
    Files files = PackageFixture::onePage(QString(), QString());
    // The elements belong to a namespace but lack the ofd: prefix. Names are expected to carry
    // that prefix, so this root is not recognised even though the other files are unchanged.
    files["OFD.xml"] = "<?xml version=\"1.0\"?>\n<OFD xmlns=\"http://www.ofdspec.org/2016\"><DocBody>"
                       "<DocRoot>Doc_0/Document.xml</DocRoot></DocBody></OFD>\n";
    QVERIFY(!ParsedPackage(files).root());
}

void TestOFDParser::twoDocumentsHaveTheirOwnTables()
{
    // Both documents will use font ID 7, which would collide in a shared table.
    Files files = PackageFixture::onePage("<ofd:Fonts><ofd:Font ID=\"7\"/></ofd:Fonts>", QString());
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        // Copies the document to a second folder, for example Doc_0/Document.xml to
        // Doc_1/Document.xml. The new keys start with Doc_1/, so this test skips them if the loop
        // meets them.
        if (it.key().startsWith("Doc_0/"))
            files[QString(it.key()).replace("Doc_0/", "Doc_1/")] = it.value();
    }
    files["OFD.xml"] = ofdXml(PackageFixture::docBody("Doc_0/Document.xml") + PackageFixture::docBody("Doc_1/Document.xml"));
    const ParsedPackage package(files);
    QVERIFY(package.root());
    QCOMPARE(package.root()->DocBodys->size(), 2);
    QCOMPARE(package.root()->Documents->size(), 2);
    // Neither body names a signature list, yet each has its (null) entry.
    QCOMPARE(package.root()->SignatureLists->size(), 2);
    QVERIFY(!package.root()->SignatureLists->at(1));
    const Document *first = package.root()->Documents->at(0);
    const Document *second = package.root()->Documents->at(1);
    QVERIFY(first && second && first->IDTable != second->IDTable);
    QVERIFY(first->IDTable->getItem<CT_Font>(7));
    QVERIFY(second->IDTable->getItem<CT_Font>(7));
    QVERIFY(first->IDTable->getItem<CT_Font>(7) != second->IDTable->getItem<CT_Font>(7));
}

void TestOFDParser::missingDocumentStillReadsSignatures()
{
    Files files;
    files["OFD.xml"] = ofdXml(PackageFixture::docBody("Doc_0/Document.xml", "Doc_0/Signs/Signatures.xml"));
    files["Doc_0/Signs/Signatures.xml"] = PackageFixture::xml("Signatures", QString(), QString());
    const ParsedPackage package(files);
    QVERIFY(package.root());
    // The missing document keeps its place as null, so the list stays in step with the bodies.
    QCOMPARE(*package.root()->Documents, QVector<Document *>{nullptr});
    QVERIFY(package.signatures());
    QVERIFY(package.signatures()->SignatureEntries->isEmpty());
    // With no maximum in the file the ID stays null, unlike the unreadable one in
    // documentVocabulary(), which becomes 0.
    QVERIFY(package.signatures()->MaxSignId.isNull);
}

void TestOFDParser::documentVocabulary()
{
    Files files = PackageFixture::onePage(QString(), QString());
    files["OFD.xml"] = ofdXml(PackageFixture::docBody("Doc_0/Document.xml"), " Version=\"2.0\"");
    // Replaces the document with one full of odd values: an ID that is no number, one resource
    // file named in two roles, a repeated page ID, and pages without an ID or a location.
    files["Doc_0/Document.xml"] = PackageFixture::xml(
        "Document", QString(),
        "<ofd:CommonData><ofd:MaxUnitID>abc</ofd:MaxUnitID>"
        "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes><ofd:DocumentRes>PublicRes.xml</ofd:DocumentRes>"
        "</ofd:CommonData>"
        "<ofd:Pages><ofd:Page ID=\"3\" BaseLoc=\"Pages/Page_0/Content.xml\"/><ofd:Page ID=\"3\"/>"
        "<ofd:Page BaseLoc=\"Pages/Page_0/Content.xml\"/><ofd:Page ID=\"4294967301\"/></ofd:Pages>"
        "<ofd:CustomTags>Tags/CustomTags.xml</ofd:CustomTags>");
    const ParsedPackage package(files);
    QVERIFY(package.root());
    QCOMPARE(package.root()->Version, QString("2.0"));
    QCOMPARE(package.root()->DocType, QString(""));
    const Document *doc = package.document();
    QVERIFY(doc);
    // "abc" is no number and reads as 0, but as a set ID and not a null one.
    QCOMPARE(doc->CommonData->MaxUnitID.id, qint64(0));
    QVERIFY(!doc->CommonData->MaxUnitID.isNull);
    QCOMPARE(doc->CommonData->PublicRes->size(), 1);
    QCOMPARE(doc->CommonData->DocumentRes->size(), 1);
    // The file is named once as public and once as document resource; it is loaded for both, and
    // both results go to PublicResources.
    QCOMPARE(doc->PublicResources->size(), 2);
    QVERIFY(doc->DocumentResources->isEmpty());
    QCOMPARE(doc->CustomTags.absolutePath, package.folder() + "/Doc_0/Tags/CustomTags.xml");

    const QVector<Page *> &pages = *doc->Pages->PageList;
    QCOMPARE(pages.size(), 4);
    QCOMPARE(pages[0]->ID.id, qint64(3));
    QCOMPARE(pages[1]->ID.id, qint64(3));
    QCOMPARE(doc->IDTable->getItem<Page>(3), pages[0]);
    // The repeated ID stays on the page itself, but the table files the second page under 4, so
    // looking up a page by its own ID can return a different page.
    QCOMPARE(doc->IDTable->getItem<Page>(4), pages[1]);
    // Without an ID a page reads as 0; a 64-bit ID keeps its low 32 bits.
    QCOMPARE(pages[2]->ID.id, qint64(0));
    QVERIFY(!pages[2]->ID.isNull);
    QCOMPARE(doc->IDTable->getItem<Page>(0), pages[2]);
    // 4294967301 is 4294967296 + 5, so keeping the low 32 bits leaves 5.
    QCOMPARE(pages[3]->ID.id, qint64(5));
    // A page without BaseLoc points at the document's folder, which opens as nothing.
    QVERIFY(pages[1]->BaseLoc.relativePath.isNull());
    QCOMPARE(pages[1]->BaseLoc.absolutePath, package.folder() + "/Doc_0/");
    // Nothing was read for this page, so it stands in the list with no layers and no area.
    QVERIFY(pages[1]->Layers->isEmpty() && !pages[1]->Area);
}

QTEST_GUILESS_MAIN(TestOFDParser)
#include "tst_ofdparser.moc"

/*
 * Produces whole OFD packages as maps from a path inside the package to the file's bytes. Small
 * helpers fill text templates, xml() adds the declaration and the namespace, and sampleV1, onePage
 * and generated put the parts together. withTemplates, withSeals and movedTo take such a map and
 * return a changed one. Their order matters: withSeals digests the files as it finds them, so
 * templates go in first, and both look for fixed paths, so moving comes last. writeFolder and
 * writeZip store a map, and snapshot reads a folder back into one for comparison.
 */
#include "PackageFixture.h"

#include "ZipFixture.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStringList>

#include <openssl/evp.h>

namespace {
const QString kNamespace = QStringLiteral("http://www.ofdspec.org/2016");

// A deterministic noise picture, so that the PNG does not shrink to nothing.
QByteArray png(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The unsigned product wraps at 32 bits, which makes this a linear congruential
            // generator: the same seed gives the same picture. The shift drops the low 8 bits, the
            // least random ones of such a generator, and leaves 24 bits for red, green and blue
            // below an opaque alpha.
            seed = seed * 1664525u + 1013904223u;
            image.setPixel(x, y, 0xff000000u | (seed >> 8));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// SM3 gives 32 bytes, so the result has 44 characters. If OpenSSL cannot compute the digest the
// result is a null string, and the reference made from it has an empty CheckValue.
QString sm3Base64(const QByteArray &data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!EVP_Digest(data.constData(), size_t(data.size()), digest, &size, EVP_sm3(), nullptr))
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(size)).toBase64());
}

// Both parameters are finished, indented lines or nothing. withSeals finds the end of the body by
// its closing tag with four spaces before it, so the indentation here and the text searched for
// there must change together.
QByteArray ofdXml(const QString &docInfo, const QString &signatures)
{
    return PackageFixture::xml(QStringLiteral("OFD"), QStringLiteral(" DocType=\"OFD\" Version=\"1.0\""),
               QStringLiteral("    <ofd:DocBody>\n%1"
                              "        <ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot>\n%2"
                              "    </ofd:DocBody>\n")
                   .arg(docInfo, signatures));
}

// Ids count from firstId but folders from 0: pageList(1, 2) lists id 1 in Page_0 and id 2 in
// Page_1, and pageList(100, 1) lists id 100 in Page_0.
QString pageList(int firstId, int count)
{
    QString pages;
    for (int i = 0; i < count; ++i)
        pages += QStringLiteral("        <ofd:Page ID=\"%1\" BaseLoc=\"Pages/Page_%2/Content.xml\"/>\n").arg(firstId + i).arg(i);
    return pages;
}

// maxUnitId is the greatest id in use: sampleV1 passes 30, the id of the font of its second page,
// and generated passes the last id it gave out. withTemplates puts its entries before the closing
// CommonData tag and searches for it with its four spaces, so that line must keep its form.
QByteArray documentXml(int maxUnitId, const QString &resources, const QString &pages)
{
    return PackageFixture::xml(QStringLiteral("Document"), QString(),
               QStringLiteral("    <ofd:CommonData>\n"
                              "        <ofd:MaxUnitID>%1</ofd:MaxUnitID>\n"
                              "        <ofd:PageArea>\n"
                              "            <ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox>\n"
                              "            <ofd:ApplicationBox>0 0 210 297</ofd:ApplicationBox>\n"
                              "            <ofd:ContentBox>10 10 190 277</ofd:ContentBox>\n"
                              "            <ofd:BleedBox>0 0 210 297</ofd:BleedBox>\n"
                              "        </ofd:PageArea>\n%2"
                              "    </ofd:CommonData>\n"
                              "    <ofd:Pages>\n%3"
                              "    </ofd:Pages>\n")
                   .arg(maxUnitId)
                   .arg(resources, pages));
}

// The file name is relative to the base "Res" set by mediaResources, so image_8.png means
// Doc_0/Res/image_8.png.
QString mediaEntry(int id, const QString &file)
{
    return QStringLiteral("        <ofd:MultiMedia ID=\"%1\" Type=\"Image\" Format=\"PNG\">\n"
                          "            <ofd:MediaFile>%2</ofd:MediaFile>\n"
                          "        </ofd:MultiMedia>\n")
        .arg(id)
        .arg(file);
}

QByteArray mediaResources(const QString &entries)
{
    return PackageFixture::xml(QStringLiteral("Res"), QStringLiteral(" BaseLoc=\"Res\""),
               QStringLiteral("    <ofd:MultiMedias>\n%1    </ofd:MultiMedias>\n").arg(entries));
}

QByteArray fontResources(const QString &fonts)
{
    return PackageFixture::xml(QStringLiteral("Res"), QStringLiteral(" BaseLoc=\"Res\""),
               QStringLiteral("    <ofd:Fonts>\n%1    </ofd:Fonts>\n").arg(fonts));
}

// The head holds what stands before the content, such as an area or a page resource. With an empty
// head the page has no area of its own and the one in Document.xml applies.
QByteArray pageXml(const QString &head, const QString &layers)
{
    return PackageFixture::xml(QStringLiteral("Page"), QString(),
               QStringLiteral("%1    <ofd:Content>\n%2    </ofd:Content>\n").arg(head, layers));
}

// The attributes bring their own leading space, because they follow the id directly.
QString layer(int id, const QString &attributes, const QString &objects)
{
    return QStringLiteral("        <ofd:Layer ID=\"%1\"%2>\n%3        </ofd:Layer>\n").arg(id).arg(attributes, objects);
}

// The "g" form of DeltaX: `count` advances of `advance` millimetres.
QString repeatedAdvance(int count, const QString &advance)
{
    return QStringLiteral("g %1 %2").arg(count).arg(advance);
}

// ---- sample.v1.ofd

const QString kSampleDocInfo = QStringLiteral(
    "        <ofd:DocInfo>\n"
    "            <ofd:DocID>6c4b2a1e9f3d4e5a8b7c0d1e2f3a4b5c</ofd:DocID>\n"
    "            <ofd:Title>采购合同 Purchase contract</ofd:Title>\n"
    "            <ofd:Author>张三</ofd:Author>\n"
    "            <ofd:Subject>样例 sample</ofd:Subject>\n"
    "            <ofd:Creator>Fennick</ofd:Creator>\n"
    "            <ofd:CreatorVersion>1.0</ofd:CreatorVersion>\n"
    "            <ofd:CreationDate>2023-05-01</ofd:CreationDate>\n"
    "            <ofd:ModDate>2023-05-02</ofd:ModDate>\n"
    "            <ofd:DocUsage>Normal</ofd:DocUsage>\n"
    "            <ofd:CustomDatas>\n"
    "                <ofd:CustomData Name=\"k\">v</ofd:CustomData>\n"
    "                <ofd:CustomData Name=\"部门\">法务部</ofd:CustomData>\n"
    "            </ofd:CustomDatas>\n"
    "        </ofd:DocInfo>\n");

// Document resources are named before public ones, and inside the public file the drawing
// parameters come first, referring to a colour space declared after them.
const QString kSampleResources = QStringLiteral(
    "        <ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>\n"
    "        <ofd:PublicRes>PublicRes.xml</ofd:PublicRes>\n");

// The ids here are used by the two sample pages: fonts 3 and 6 by text objects, colour space 4 by
// a fill colour, and drawing parameter 5 by the body layer of the second page. Renumbering one
// means changing those places too.
const QString kSamplePublicRes = QStringLiteral(
    "    <ofd:DrawParams>\n"
    "        <ofd:DrawParam ID=\"5\" LineWidth=\"0.5\" Join=\"Round\" Cap=\"Round\">\n"
    "            <ofd:StrokeColor Value=\"255 0 0\" ColorSpace=\"4\"/>\n"
    "        </ofd:DrawParam>\n"
    "    </ofd:DrawParams>\n"
    "    <ofd:ColorSpaces>\n"
    "        <ofd:ColorSpace ID=\"4\" Type=\"RGB\" BitsPerComponent=\"8\"/>\n"
    "    </ofd:ColorSpaces>\n"
    "    <ofd:Fonts>\n"
    "        <ofd:Font ID=\"3\" FontName=\"宋体\" FamilyName=\"宋体\" Charset=\"GB18030\"/>\n"
    "        <ofd:Font ID=\"6\" FontName=\"Times New Roman\" FamilyName=\"Times New Roman\" Bold=\"true\" Italic=\"true\"/>\n"
    "    </ofd:Fonts>\n");

// The objects differ in how they give the same kind of data. Text 11 has the short "g" form of
// DeltaX, three advances for four characters; text 14 lists nine advances for ten characters and
// is scaled by its CTM, so that 0.6 becomes about 2.54 mm. Its second TextCode has no X. Path 12
// states Stroke and Fill, while path 15 leaves both out and runs through lines, both kinds of
// curve, an arc and a close.
QString samplePage0Objects()
{
    return QStringLiteral(
               "            <ofd:TextObject ID=\"11\" Boundary=\"20 20 170 10\" Font=\"3\" Size=\"5.2917\" Alpha=\"255\">\n"
               "                <ofd:FillColor Value=\"0 0 0\" ColorSpace=\"4\"/>\n"
               "                <ofd:TextCode X=\"0\" Y=\"7.5\" DeltaX=\"%1\">采购合同</ofd:TextCode>\n"
               "            </ofd:TextObject>\n"
               "            <ofd:PathObject ID=\"12\" Boundary=\"20 35 170 1\" LineWidth=\"0.353\" Stroke=\"true\" Fill=\"false\">\n"
               "                <ofd:StrokeColor Value=\"255 0 0\"/>\n"
               "                <ofd:AbbreviatedData>M 0 0.5 L 170 0.5</ofd:AbbreviatedData>\n"
               "            </ofd:PathObject>\n"
               "            <ofd:ImageObject ID=\"13\" Boundary=\"20 40 40 20\" CTM=\"40 0 0 20 0 0\" ResourceID=\"8\"/>\n"
               "            <ofd:TextObject ID=\"14\" Boundary=\"20 70 170 40\" Font=\"6\" Size=\"1\" CTM=\"4.2333 0 0 4.2333 0 0\">\n"
               "                <ofd:FillColor Value=\"0 0 255\"/>\n"
               "                <ofd:TextCode X=\"0\" Y=\"0.8\" DeltaX=\"0.6 0.6 0.6 0.6 0.6 0.25 0.6 0.25 1\">Party A 甲方</ofd:TextCode>\n"
               "                <ofd:TextCode Y=\"2\">No X given</ofd:TextCode>\n"
               "            </ofd:TextObject>\n"
               "            <ofd:PathObject ID=\"15\" Boundary=\"20 120 60 30\">\n"
               "                <ofd:FillColor Value=\"0 128 0\"/>\n"
               "                <ofd:StrokeColor Value=\"0 0 0\"/>\n"
               "                <ofd:AbbreviatedData>M 0 0 L 60 0 L 60 30 L 0 30 C 0 20 10 10 0 0 Q 5 5 10 0 A 5 5 0 1 0 10 10 Z</ofd:AbbreviatedData>\n"
               "            </ofd:PathObject>\n"
               "            <ofd:TextObject ID=\"16\" Boundary=\"20 160 170 10\" Font=\"3\" Size=\"4.2333\" Weight=\"700\" Italic=\"true\">\n"
               "                <ofd:TextCode X=\"0\" Y=\"4\">第一页 page one</ofd:TextCode>\n"
               "            </ofd:TextObject>\n")
        .arg(repeatedAdvance(3, QStringLiteral("1.2")));
}

// This page states its own area, which the second page does not. Its ids run from 10 to 16, clear
// of the resources below 10 and of the second page from 20 on.
QByteArray samplePage0()
{
    return pageXml(QStringLiteral("    <ofd:Area>\n"
                                  "        <ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox>\n"
                                  "    </ofd:Area>\n"),
                   layer(10, QStringLiteral(" Type=\"Body\""), samplePage0Objects()));
}

QByteArray samplePage1()
{
    // Font 30 comes from the page's own resource file, not from the public one. Path 22 gives
    // neither a width nor a colour, so it depends on drawing parameter 5 of its layer: 0.5 wide
    // and red.
    const QString body = QStringLiteral(
        "            <ofd:TextObject ID=\"21\" Boundary=\"20 20 170 10\" Font=\"30\" Size=\"4.2333\">\n"
        "                <ofd:TextCode X=\"0\" Y=\"4\">第二页 page two</ofd:TextCode>\n"
        "            </ofd:TextObject>\n"
        "            <ofd:PathObject ID=\"22\" Boundary=\"20 40 170 60\" Stroke=\"true\">\n"
        "                <ofd:AbbreviatedData>M 0 0 L 170 60</ofd:AbbreviatedData>\n"
        "            </ofd:PathObject>\n");
    const QString foreground = QStringLiteral(
        "            <ofd:TextObject ID=\"24\" Boundary=\"120 250 70 10\" Font=\"3\" Size=\"3.5\">\n"
        "                <ofd:FillColor Value=\"128 128 128\"/>\n"
        "                <ofd:TextCode X=\"0\" Y=\"3\">仅供内部使用</ofd:TextCode>\n"
        "            </ofd:TextObject>\n");
    // Res.xml is relative to the page's folder; sampleV1 stores it as Doc_0/Pages/Page_1/Res.xml.
    return pageXml(QStringLiteral("    <ofd:PageRes>Res.xml</ofd:PageRes>\n"),
                   layer(20, QStringLiteral(" Type=\"Body\" DrawParam=\"5\""), body)
                       + layer(23, QStringLiteral(" Type=\"Foreground\""), foreground));
}

// Digests the contents that the map holds at the time of the call, so a file changed later no
// longer matches its CheckValue. A path that is not in the map is digested as empty data without
// any error, so the files must be added first. The prefix goes into FileRef but is not part of the
// key: "/" with "OFD.xml" writes "/OFD.xml".
QString references(const PackageFixture::Files &files, const QStringList &paths, const QString &fileRefPrefix)
{
    QString text;
    for (const QString &path : paths) {
        text += QStringLiteral("            <ofd:Reference FileRef=\"%1%2\">\n"
                               "                <ofd:CheckValue>%3</ofd:CheckValue>\n"
                               "            </ofd:Reference>\n")
                    .arg(fileRefPrefix, path, sm3Base64(files.value(path)));
    }
    return text;
}

QByteArray signatureXml(const QString &references, int stampId, int pageRef, const QString &boundary)
{
    // pageRef is used twice, for the page of the stamp and for the last digit of the date: 2 gives
    // 2023-05-02. As arg fills the lowest number that is left, the calls have to follow the order
    // %1 to %5.
    return PackageFixture::xml(QStringLiteral("Signature"), QString(),
               QStringLiteral("    <ofd:SignedInfo>\n"
                              "        <ofd:Provider ProviderName=\"Fennick\" Company=\"Fennick\" Version=\"1.0\"/>\n"
                              "        <ofd:SignatureMethod>1.2.156.10197.1.501</ofd:SignatureMethod>\n"
                              "        <ofd:SignatureDateTime>2023-05-0%1T10:20:30</ofd:SignatureDateTime>\n"
                              "        <ofd:References CheckMethod=\"SM3\">\n%2"
                              "        </ofd:References>\n"
                              "        <ofd:StampAnnot ID=\"%3\" PageRef=\"%4\" Boundary=\"%5\"/>\n"
                              "        <ofd:Seal>\n"
                              "            <ofd:BaseLoc>Seal.esl</ofd:BaseLoc>\n"
                              "        </ofd:Seal>\n"
                              "    </ofd:SignedInfo>\n"
                              "    <ofd:SignedValue>SignedValue.dat</ofd:SignedValue>\n")
                   .arg(pageRef)
                   .arg(references)
                   .arg(stampId)
                   .arg(pageRef)
                   .arg(boundary));
}

// Two signatures, the second also covering the first one's file; the values themselves are placeholders.
void addSignatures(PackageFixture::Files &files)
{
    const QString signs = QStringLiteral("Doc_0/Signs/");
    // The BaseLoc values are relative to Doc_0/Signs, the folder of this file.
    files[signs + QStringLiteral("Signatures.xml")] =
        PackageFixture::xml(QStringLiteral("Signatures"), QString(),
            QStringLiteral("    <ofd:MaxSignId>2</ofd:MaxSignId>\n"
                           "    <ofd:Signature ID=\"1\" Type=\"Seal\" BaseLoc=\"Sign_0/Signature.xml\"/>\n"
                           "    <ofd:Signature ID=\"2\" Type=\"Seal\" BaseLoc=\"Sign_1/Signature.xml\"/>\n"));
    const QStringList first = {QStringLiteral("OFD.xml"), QStringLiteral("Doc_0/Document.xml"),
                               QStringLiteral("Doc_0/PublicRes.xml"), QStringLiteral("Doc_0/Pages/Page_0/Content.xml")};
    // The first signature writes its references with a leading slash and the second without one,
    // so a reader meets both spellings of a path from the package root.
    files[signs + QStringLiteral("Sign_0/Signature.xml")] =
        signatureXml(references(files, first, QStringLiteral("/")), 1, 1, QStringLiteral("120 200 40 40"));
    // The first Signature.xml must be in the map by now, because the second signature digests it.
    // Changing the first afterwards would break the second.
    const QStringList second = {QStringLiteral("Doc_0/Pages/Page_1/Content.xml"), QStringLiteral("Doc_0/Res/image_8.png"),
                                signs + QStringLiteral("Sign_0/Signature.xml")};
    files[signs + QStringLiteral("Sign_1/Signature.xml")] =
        signatureXml(references(files, second, QString()), 2, 2, QStringLiteral("30 230 40 40"));
    // These names are the ones signatureXml writes, relative to the folder of the signature.
    // Neither list of references covers these files.
    for (const QString &sign : {QStringLiteral("Sign_0/"), QStringLiteral("Sign_1/")}) {
        files[signs + sign + QStringLiteral("Seal.esl")] = QByteArray("placeholder seal ") + sign.toLatin1();
        files[signs + sign + QStringLiteral("SignedValue.dat")] = QByteArray("placeholder value ") + sign.toLatin1();
    }
}

// ---- generated packages

const int kLinesPerPage = 40;
// Together with 40 lines, one image and the layer itself, a generated page uses 62 ids.
const int kPathsPerPage = 20;

QString generatedText(int page, int line)
{
    // Page and line count from 0 in the code and from 1 in the text. The line number appears
    // twice, and arg replaces both places.
    return QStringLiteral("第%1页第%2行 Clause %2: 甲方 Party A 与乙方 Party B 同意 agree 本合同条款").arg(page + 1).arg(line + 1);
}

// nextId is passed on from page to page, which keeps the ids unique in the document. The layer
// takes its id last, so it is greater than those of the objects inside it.
QString generatedPage(int page, int mediaId, int &nextId)
{
    QString objects;
    for (int line = 0; line < kLinesPerPage; ++line) {
        const QString text = generatedText(page, line);
        // Lines are 6.5 mm apart: the last one, 39, starts at 15 + 253.5 = 268.5 and ends at
        // 274.5, still on a page 297 high. Fonts 1 and 2 alternate, and a text of n characters
        // gets n - 1 advances.
        objects += QStringLiteral("            <ofd:TextObject ID=\"%1\" Boundary=\"20 %2 170 6\" Font=\"%3\" Size=\"3.175\">\n"
                                  "                <ofd:FillColor Value=\"0 0 0\"/>\n"
                                  "                <ofd:TextCode X=\"0\" Y=\"4.5\" DeltaX=\"%4\">%5</ofd:TextCode>\n"
                                  "            </ofd:TextObject>\n")
                       .arg(nextId++)
                       .arg(15 + line * 6.5)
                       .arg(1 + line % 2)
                       .arg(repeatedAdvance(text.size() - 1, QStringLiteral("3.175")), text);
    }
    for (int i = 0; i < kPathsPerPage; ++i) {
        // Five columns 38 mm apart and four rows 70 mm apart, the row coming from integer
        // division. Path 19 is in column 4 and row 3, at 162 and 220, and with its width of 30
        // stays within the 210 of the page. Its red value is 228, so the colour stays below 256.
        objects += QStringLiteral("            <ofd:PathObject ID=\"%1\" Boundary=\"%2 %3 30 8\" LineWidth=\"0.25\" Stroke=\"true\">\n"
                                  "                <ofd:StrokeColor Value=\"%4 0 0\"/>\n"
                                  "                <ofd:AbbreviatedData>M 0 0 L 30 0 L 30 8 C 20 8 10 4 0 8 Z</ofd:AbbreviatedData>\n"
                                  "            </ofd:PathObject>\n")
                       .arg(nextId++)
                       .arg(10 + (i % 5) * 38)
                       .arg(10 + (i / 5) * 70)
                       .arg(i * 12);
    }
    objects += QStringLiteral("            <ofd:ImageObject ID=\"%1\" Boundary=\"150 250 40 30\" CTM=\"40 0 0 30 0 0\" ResourceID=\"%2\"/>\n")
                   .arg(nextId++)
                   .arg(mediaId);
    return layer(nextId++, QStringLiteral(" Type=\"Body\""), objects);
}
}

QByteArray PackageFixture::xml(const QString &root, const QString &attributes, const QString &body)
{
    // The four strings are put in by one arg call, so a "%1" inside the body stays as it is; a
    // chain of calls would replace it. The attributes need a leading space. The conversion to
    // UTF-8 has to match the encoding in the declaration, as the texts contain Chinese.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ofd:%1 xmlns:ofd=\"%2\"%3>\n%4</ofd:%1>\n")
        .arg(root, kNamespace, attributes, body)
        .toUtf8();
}

QString PackageFixture::docBody(const QString &docRoot, const QString &signatures)
{
    QString body = QStringLiteral("<ofd:DocBody><ofd:DocRoot>%1</ofd:DocRoot>").arg(docRoot);
    // A null string leaves the element out, while an empty one that is not null writes an empty
    // element. A test can thus ask for either case.
    if (!signatures.isNull())
        body += QStringLiteral("<ofd:Signatures>%1</ofd:Signatures>").arg(signatures);
    return body + QStringLiteral("</ofd:DocBody>\n");
}

// The tail follows the signed info directly, so the caller decides what comes after it, if
// anything.
QByteArray PackageFixture::signatureFile(const QString &signedInfo, const QString &tail)
{
    return xml(QStringLiteral("Signature"), QString(),
               QStringLiteral("<ofd:SignedInfo>%1</ofd:SignedInfo>%2").arg(signedInfo, tail));
}

PackageFixture::Files PackageFixture::sampleV1()
{
    Files files;
    files[QStringLiteral("OFD.xml")] =
        ofdXml(kSampleDocInfo, QStringLiteral("        <ofd:Signatures>Doc_0/Signs/Signatures.xml</ofd:Signatures>\n"));
    files[QStringLiteral("Doc_0/Document.xml")] = documentXml(30, kSampleResources, pageList(1, 2));
    files[QStringLiteral("Doc_0/PublicRes.xml")] = xml(QStringLiteral("Res"), QStringLiteral(" BaseLoc=\"Res\""), kSamplePublicRes);
    files[QStringLiteral("Doc_0/DocumentRes.xml")] = mediaResources(mediaEntry(8, QStringLiteral("image_8.png")));
    files[QStringLiteral("Doc_0/Res/image_8.png")] = png(32, 16, 8);
    files[QStringLiteral("Doc_0/Pages/Page_0/Content.xml")] = samplePage0();
    files[QStringLiteral("Doc_0/Pages/Page_1/Content.xml")] = samplePage1();
    files[QStringLiteral("Doc_0/Pages/Page_1/Res.xml")] =
        fontResources(QStringLiteral("        <ofd:Font ID=\"30\" FontName=\"黑体\" FamilyName=\"黑体\"/>\n"));
    // Has to come last: the signatures digest the files above, and one added or changed after this
    // call would be missing or no longer match.
    addSignatures(files);
    return files;
}

// The page has id 100, which is also the declared maximum, so ids 1 to 99 are free for the
// resources and layers of the caller. Both parameters are plain element text and may be empty; the
// page and the resource file exist in either case.
PackageFixture::Files PackageFixture::onePage(const QString &resources, const QString &layers)
{
    Files files;
    files[QStringLiteral("OFD.xml")] = ofdXml(QString(), QString());
    files[QStringLiteral("Doc_0/Document.xml")] =
        documentXml(100, QStringLiteral("        <ofd:PublicRes>PublicRes.xml</ofd:PublicRes>\n"), pageList(100, 1));
    files[QStringLiteral("Doc_0/PublicRes.xml")] = xml(QStringLiteral("Res"), QStringLiteral(" BaseLoc=\"Res\""), resources);
    files[QStringLiteral("Doc_0/Pages/Page_0/Content.xml")] = pageXml(QString(), layers);
    return files;
}

PackageFixture::Files PackageFixture::generated(int pages)
{
    Files files;
    files[QStringLiteral("OFD.xml")] =
        ofdXml(QStringLiteral("        <ofd:DocInfo>\n"
                              "            <ofd:DocID>generated</ofd:DocID>\n"
                              "            <ofd:Title>生成的文档 %1 pages</ofd:Title>\n"
                              "        </ofd:DocInfo>\n")
                   .arg(pages),
               QString());
    files[QStringLiteral("Doc_0/PublicRes.xml")] =
        fontResources(QStringLiteral("        <ofd:Font ID=\"1\" FontName=\"宋体\" FamilyName=\"宋体\"/>\n"
                                     "        <ofd:Font ID=\"2\" FontName=\"Arial\" FamilyName=\"Arial\"/>\n"));
    const int firstMedia = 3;
    // Ids are dealt out in blocks: fonts 1 and 2, then one picture per page, then the pages, then
    // the objects. With 2 pages the pictures are 3 and 4, the pages 5 and 6, and the objects start
    // at 7.
    const int firstPage = firstMedia + pages;
    // Encoded once and stored under a name of its own for each page, so the package has as many
    // media files as pages, with equal bytes.
    const QByteArray picture = png(128, 96, 1);
    QString media;
    int nextId = firstPage + pages;
    for (int page = 0; page < pages; ++page) {
        const QString file = QStringLiteral("image_%1.png").arg(firstMedia + page);
        media += mediaEntry(firstMedia + page, file);
        files[QStringLiteral("Doc_0/Res/") + file] = picture;
        files[QStringLiteral("Doc_0/Pages/Page_%1/Content.xml").arg(page)] =
            pageXml(QString(), generatedPage(page, firstMedia + page, nextId));
    }
    files[QStringLiteral("Doc_0/DocumentRes.xml")] = mediaResources(media);
    // Written after the pages because only then is the last id known. For 2 pages nextId has gone
    // from 7 to 131, so the maximum is 130.
    files[QStringLiteral("Doc_0/Document.xml")] =
        documentXml(nextId - 1,
                    QStringLiteral("        <ofd:PublicRes>PublicRes.xml</ofd:PublicRes>\n"
                                   "        <ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>\n"),
                    pageList(firstPage, pages));
    return files;
}

PackageFixture::Files PackageFixture::withSeals(Files files, int seals, int pages)
{
    const QString signs = QStringLiteral("Doc_0/Signs/");
    QByteArray &root = files[QStringLiteral("OFD.xml")];
    // This entry has to be in place before the digests are taken, since OFD.xml is one of the
    // files covered. Without the expected closing tag replace changes nothing and reports nothing.
    root.replace("    </ofd:DocBody>", "        <ofd:Signatures>Doc_0/Signs/Signatures.xml</ofd:Signatures>\n    </ofd:DocBody>");
    // Taken once, before a signature file is added: the seals share the same references, and none
    // covers another.
    const QString covered = references(files, files.keys(), QStringLiteral("/"));
    QString list = QStringLiteral("    <ofd:MaxSignId>%1</ofd:MaxSignId>\n").arg(seals);
    for (int i = 0; i < seals; ++i) {
        const QString folder = signs + QStringLiteral("Sign_%1/").arg(i);
        list += QStringLiteral("    <ofd:Signature ID=\"%1\" Type=\"Seal\" BaseLoc=\"Sign_%2/Signature.xml\"/>\n").arg(i + 1).arg(i);
        // Stamps get ids from 1,000,000 on, and the page numbers go round: with 3 pages the first
        // four seals get 1, 2, 3 and 1. pages must be at least 1, as it is a divisor.
        files[folder + QStringLiteral("Signature.xml")] =
            signatureXml(covered, 1000000 + i, i % pages + 1, QStringLiteral("120 200 40 40"));
        files[folder + QStringLiteral("Seal.esl")] = QByteArray("placeholder seal");
        files[folder + QStringLiteral("SignedValue.dat")] = QByteArray("placeholder value");
    }
    // Stored after the loop, which adds one entry per seal to the list.
    files[signs + QStringLiteral("Signatures.xml")] = xml(QStringLiteral("Signatures"), QString(), list);
    return files;
}

// Both templates use fixed ids, 9001 and 9002, which the package must not use otherwise, and the
// function can be applied once to a package. The files passed in are a copy, so the caller's map
// stays as it was.
PackageFixture::Files PackageFixture::withTemplates(Files files, const QString &background, const QString &foreground)
{
    const QString documentPath = QStringLiteral("Doc_0/Document.xml");
    QString entries = QStringLiteral("        <ofd:TemplatePage ID=\"9001\" BaseLoc=\"Tpls/Tpl_0/Content.xml\"/>\n");
    QString refs = QStringLiteral("<ofd:Template TemplateID=\"9001\"/>");
    files[QStringLiteral("Doc_0/Tpls/Tpl_0/Content.xml")] = pageXml(QString(), background);
    // A null foreground means no second template; an empty one that is not null still adds a
    // template page without layers. ZOrder is given for the second alone, since a template without
    // it belongs to the background.
    if (!foreground.isNull()) {
        entries += QStringLiteral("        <ofd:TemplatePage ID=\"9002\" BaseLoc=\"Tpls/Tpl_1/Content.xml\"/>\n");
        refs += QStringLiteral("<ofd:Template TemplateID=\"9002\" ZOrder=\"Foreground\"/>");
        files[QStringLiteral("Doc_0/Tpls/Tpl_1/Content.xml")] = pageXml(QString(), foreground);
    }
    files[documentPath].replace("    </ofd:CommonData>", entries.toUtf8() + "    </ofd:CommonData>");
    for (auto it = files.begin(); it != files.end(); ++it) {
        // Matches the content of pages but not their Res.xml, nor the templates under Doc_0/Tpls,
        // which would otherwise refer to themselves.
        if (it.key().startsWith(QLatin1String("Doc_0/Pages/")) && it.key().endsWith(QLatin1String("/Content.xml")))
            it.value().replace("<ofd:Content>", refs.toUtf8() + "\n<ofd:Content>");
    }
    return files;
}

PackageFixture::Files PackageFixture::movedTo(const QString &folder, const Files &files)
{
    Files moved;
    // The folder is put before the path as it is, so it needs its closing slash: "a/" makes
    // "a/OFD.xml". Paths written inside the files are not adapted.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        moved[folder + it.key()] = it.value();
    return moved;
}

bool PackageFixture::writeFolder(const QString &folder, const Files &files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = folder + QLatin1Char('/') + it.key();
        QFile file(path);
        // Parent folders are created as needed. The first failure ends the loop, and files written
        // before it stay on disk.
        if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly)
            || file.write(it.value()) != it.value().size())
            return false;
    }
    return true;
}

bool PackageFixture::writeZip(const QString &zipPath, const Files &files)
{
    QVector<ZipFixture::Entry> entries;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        entries.append({it.key(), it.value(), false});
    return ZipFixture::zipEntries(zipPath, entries);
}

PackageFixture::Files PackageFixture::snapshot(const QString &folder)
{
    Files entries;
    // Hidden and system entries are included so that leftovers show up in a comparison. Without
    // FollowSymlinks a linked folder is listed but not entered.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Folders get a marker as content, so an empty folder is visible too. The keys are
        // relative, so snapshots of two different folders can be compared.
        entries[QDir(folder).relativeFilePath(path)] =
            it.fileInfo().isDir() ? QByteArray("<dir>") : readFile(path);
    }
    return entries;
}

QByteArray PackageFixture::readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gets a text of its own and is not mistaken for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Adds the slash itself, unlike movedTo, so the folder is given without one.
QStringList PackageFixture::inFolder(const QString &folder, const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names)
        paths << folder + QLatin1Char('/') + name;
    return paths;
}

/*
 * Writes one-page packages whose page XML or picture is expensive to read. page() wraps the layer
 * content and slips a prolog in before the root element, and withPage() puts the result over the
 * page that PackageFixture::onePage made. The PNG is put together chunk by chunk, which lets its
 * header declare a size that its data does not fill.
 */
#include "HostilePackage.h"

#include <QtEndian>

#include <zlib.h>

namespace {
// Ties the MultiMedia entry to the ResourceID of the image object; the two must agree for the
// picture to be found.
const int kMediaId = 4;

// A PNG chunk: the length counts the data alone, while the checksum covers type and data. IEND
// without data is thus 12 bytes, with length 0.
QByteArray chunk(const char *type, const QByteArray &data)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian(quint32(data.size()), out.data());
    const QByteArray body = QByteArray(type, 4) + data;
    out += body;
    QByteArray crc(4, Qt::Uninitialized);
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))), crc.data());
    return out + crc;
}

PackageFixture::Files withPage(const QString &resources, const QByteArray &page)
{
    PackageFixture::Files files = PackageFixture::onePage(resources, QString());
    files["Doc_0/Pages/Page_0/Content.xml"] = page;
    return files;
}

// A page of the given content whose root is preceded by `prolog`.
QByteArray page(const QByteArray &prolog, const QString &content)
{
    const QByteArray xml = PackageFixture::xml("Page", QString(),
                                               "<ofd:Area><ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox></ofd:Area>"
                                               "<ofd:Content><ofd:Layer ID=\"10\">" + content + "</ofd:Layer></ofd:Content>");
    // A document type has to stand after the XML declaration and before the root, so the text is
    // split at the root's opening tag.
    const int root = xml.indexOf("<ofd:Page");
    return xml.left(root) + prolog + xml.mid(root);
}
}

PackageFixture::Files HostilePackage::declarationDepth()
{
    // The entity holds 50,000 times two closing tags. A counter that takes them for markup falls
    // about 100,000 below its start, and the 100,000 opening tags only bring it back up.
    const QByteArray prolog = "<!DOCTYPE x [<!ENTITY z \"" + QByteArray("</x></x>").repeated(50000) + "\">]>";
    return withPage(QString(), page(prolog, QString("<x>").repeated(100000) + QString("</x>").repeated(100000)));
}

PackageFixture::Files HostilePackage::quadraticEntity()
{
    // About 250 kB of XML expands to 100,000 times 50,000, which is 5,000,000,000 characters.
    const QByteArray prolog = "<!DOCTYPE x [<!ENTITY z \"" + QByteArray(100000, 'a') + "\">]>";
    return withPage(QString(), page(prolog, "<ofd:TextObject Boundary=\"0 0 10 10\" Font=\"1\" Size=\"3\"><ofd:TextCode X=\"0\" Y=\"3\">"
                                                + QString("&z;").repeated(50000) + "</ofd:TextCode></ofd:TextObject>"));
}

PackageFixture::Files HostilePackage::image(int width, int height, double boxMillimetres, bool complete)
{
    const QString resources = QStringLiteral("<ofd:MultiMedias><ofd:MultiMedia ID=\"%1\" Type=\"Image\" Format=\"PNG\">"
                                             "<ofd:MediaFile>picture.png</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>")
                                  .arg(kMediaId);
    PackageFixture::Files files =
        withPage(resources, page(QByteArray(), QStringLiteral("<ofd:ImageObject Boundary=\"10 10 %1 %1\" ResourceID=\"%2\"/>")
                                                   .arg(boxMillimetres)
                                                   .arg(kMediaId)));
    files["Doc_0/Res/picture.png"] = declaredPng(width, height, complete ? height : 1);
    return files;
}

PackageFixture::Files HostilePackage::manyTexts(int count)
{
    const QString resources = QStringLiteral("<ofd:Fonts><ofd:Font ID=\"1\" FontName=\"宋体\"/></ofd:Fonts>");
    const QString text = QStringLiteral("<ofd:TextObject Boundary=\"10 10 20 5\" Font=\"1\" Size=\"3\">"
                                        "<ofd:TextCode X=\"0\" Y=\"3\">a</ofd:TextCode></ofd:TextObject>");
    return withPage(resources, page(QByteArray(), text.repeated(count)));
}

PackageFixture::Files HostilePackage::manyEmptyImages(int count)
{
    return withPage(QString(), page(QByteArray(), QStringLiteral("<ofd:ImageObject/>").repeated(count)));
}

QByteArray HostilePackage::declaredPng(int width, int height, int rows)
{
    // Thirteen bytes: width and height in four each, bit depth, colour type, and three method
    // bytes that stay 0.
    QByteArray header(13, '\0');
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    header[8] = 8; // bit depth; colour type 0: grey
    // A reader that allocates by the declared size does so before it finds missing rows.
    const QByteArray row(qint64(width + 1) * rows, '\0');
    // A row is one filter byte and one byte per pixel, so one row of width 1000 packs 1001 bytes.
    // compressBound makes room for the worst case; compress2 then sets size to the length used, to
    // which the array is cut.
    QByteArray packed(int(compressBound(uLong(row.size()))), Qt::Uninitialized);
    uLongf size = uLongf(packed.size());
    compress2(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(row.constData()),
              uLong(row.size()), 9);
    packed.resize(int(size));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", QByteArray());
}

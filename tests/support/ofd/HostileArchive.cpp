/*
 * Builds input for unpacking tests in three forms: a list of entries for the caller to zip, a bomb
 * written straight to disk, and byte strings that are no usable package. The bomb deflates its
 * zeros once and stores that same stream in each entry, so the checksum and the uncompressed size
 * must be worked out beforehand from the same byte count.
 */
#include "HostileArchive.h"

#include "PackageFixture.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QFile>
#include <QTemporaryDir>

#include <zlib.h>

namespace {
// Raw deflate (no zlib header) of `size` zero bytes, as a zip entry stores it.
QByteArray deflatedZeros(qint64 size)
{
    // The negative window size selects raw deflate; a zlib header and trailer would not belong in
    // a zip entry.
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    const QByteArray zeros(64 * 1024, '\0');
    QByteArray out;
    char chunk[16 * 1024];
    qint64 left = size;
    int status = Z_OK;
    while (status == Z_OK) {
        if (stream.avail_in == 0 && left > 0) {
            const qint64 n = qMin<qint64>(left, zeros.size());
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
            stream.avail_in = uInt(n);
            left -= n;
        }
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof(chunk);
        // Z_FINISH is due only once the last block has been handed over and consumed. For 100,000
        // bytes the input is 65,536 and then 34,464 bytes, both with Z_NO_FLUSH; the next pass
        // finishes the stream. A size of 0 finishes in the first pass.
        status = deflate(&stream, left == 0 && stream.avail_in == 0 ? Z_FINISH : Z_NO_FLUSH);
        out.append(chunk, int(sizeof(chunk) - stream.avail_out));
    }
    deflateEnd(&stream);
    return status == Z_STREAM_END ? out : QByteArray();
}

quint32 zerosCrc(qint64 size)
{
    const QByteArray zeros(64 * 1024, '\0');
    uLong crc = crc32(0, nullptr, 0);
    // The last step may take left below zero, so qMin limits the length that is summed.
    for (qint64 left = size; left > 0; left -= zeros.size())
        crc = crc32(crc, reinterpret_cast<const Bytef *>(zeros.constData()), uInt(qMin<qint64>(left, zeros.size())));
    return quint32(crc);
}

QByteArray sampleZipBytes()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/sample.v1.ofd");
    QFile file(path);
    // The bytes must be read before returning, because the temporary folder is deleted with dir.
    if (!PackageFixture::writeZip(path, PackageFixture::sampleV1()) || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}
}

QVector<ZipFixture::Entry> HostileArchive::traversalEntries(const QString &outside)
{
    QString deep;
    for (int i = 0; i < 300; ++i)
        deep += QStringLiteral("../");
    // The link comes before the entry that goes through it: an unpacker that creates the link
    // would then write below `outside`.
    return {
        {QStringLiteral("../evil.txt"), "up one", false},
        {QStringLiteral("/abs/evil.txt"), "absolute", false},
        {QStringLiteral("a\\..\\..\\evil.txt"), "backslashes", false},
        {QStringLiteral("Doc_0/lnk"), QFile::encodeName(outside), true},
        {QStringLiteral("Doc_0/lnk/x"), "through the link", false},
        {deep + QStringLiteral("evil.txt"), "far up", false},
        {QStringLiteral("OFD.xml"), PackageFixture::sampleV1().value(QStringLiteral("OFD.xml")), false},
    };
}

bool HostileArchive::zipBomb(const QString &zipPath, int entries, qint64 entryBytes)
{
    const QByteArray data = deflatedZeros(entryBytes);
    const quint32 crc = zerosCrc(entryBytes);
    QuaZip zip(zipPath);
    if (data.isEmpty() || !zip.open(QuaZip::mdCreate))
        return false;
    bool ok = true;
    for (int i = 0; ok && i < entries; ++i) {
        QuaZipNewInfo info(QStringLiteral("zeros/%1.bin").arg(i));
        // The last argument of open below selects raw mode: QuaZip stores the bytes as they are
        // and cannot count or sum the unpacked ones, so the size and the checksum are given here.
        info.uncompressedSize = ulong(entryBytes);
        QuaZipFile file(&zip);
        ok = file.open(QIODevice::WriteOnly, info, nullptr, crc, Z_DEFLATED, Z_BEST_COMPRESSION, true)
            && file.write(data) == data.size();
        file.close();
        ok = ok && file.getZipError() == ZIP_OK;
    }
    zip.close();
    return ok && zip.getZipError() == ZIP_OK;
}

QMap<QString, QByteArray> HostileArchive::brokenFiles()
{
    const QByteArray sample = sampleZipBytes();
    return {
        {QStringLiteral("empty"), QByteArray()},
        {QStringLiteral("not a zip"), QByteArrayLiteral("<?xml version=\"1.0\"?><ofd:OFD/>\n")},
        {QStringLiteral("truncated"), sample.left(sample.size() / 2)},
        {QStringLiteral("zip header only"), QByteArrayLiteral("PK\x03\x04\x14\x00\x00\x00")},
        {QStringLiteral("archive without entries"), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')},
    };
}

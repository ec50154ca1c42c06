/*
 * Stores a seal's picture bytes as a file and brings that file to the size the views need. The
 * bytes are saved first and scaled from the file afterwards, so a picture that cannot be scaled
 * still leaves its raw bytes behind. Side lengths are bounded both for the requested size and for
 * the size the picture itself declares. Graying is separate and works on an image in memory.
 */
#include "SealPicture.h"

#include "SealDo.h"
#include "UnitTool.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

namespace {

// Far beyond any seal (about 8000 pixels), far below what would exhaust memory.
const long kMaxMillimetres = 2000;
const int kMaxSide = 8192;

bool isReasonable(const QSize &size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= kMaxSide && size.height() <= kMaxSide;
}

} // namespace

int SealPicture::pixels(long millimetres)
{
    // At 96 dpi the upper bound of 2000 mm comes to about 7559 pixels, which still fits under
    // kMaxSide.
    if (millimetres <= 0 || millimetres > kMaxMillimetres)
        return 0;
    return UnitTool::mmToPixel(double(millimetres));
}

bool SealPicture::write(const QString &path, const QByteArray &data, const QSize &size)
{
    const QByteArray native = QFile::encodeName(path);
    if (!SealDo::Save2File(native.constData(), reinterpret_cast<const unsigned char *>(data.constData()),
                           static_cast<unsigned long>(data.size())))
        return false;
    scale(path, size);
    return true;
}

void SealPicture::scale(const QString &path, const QSize &size)
{
    if (!isReasonable(size))
        return;
    QImageReader reader(path);
    // A picture's own size is checked before its pixels are allocated.
    if (!isReasonable(reader.size()))
        return;
    const QImage image = reader.read();
    if (!image.isNull())
        image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(path, "PNG");
}

void SealPicture::gray(QImage &picture)
{
    // A null image has no scan lines to work on.
    if (picture.isNull())
        return;
    // The loop reads each pixel as a 32-bit QRgb with plain colour values, so other layouts,
    // premultiplied ones included, are converted first.
    if (picture.format() != QImage::Format_ARGB32 && picture.format() != QImage::Format_RGB32)
        picture = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = line[x];
            // The weights add up to 32, so white stays 255 and the result cannot leave 0 to 255;
            // pure red gives 11 * 255 / 32 = 87.
            const int grey = (11 * qRed(pixel) + 16 * qGreen(pixel) + 5 * qBlue(pixel)) / 32;
            line[x] = qRgba(grey, grey, grey, qAlpha(pixel));
        }
    }
}

#include "rdofdpicture.h"

#include "rdjbig2decoder.h"
#include "rdlog.h"

#include <QFile>
#include <QImageReader>
#include <QString>

namespace {
// Beyond these a picture is not decoded: its pixels alone could exhaust the memory.
const int kMaxImageSide = 8192;
const qint64 kMaxImagePixels = 64000000;

bool decodable(const QSize& size)
{
    return size.width() <= kMaxImageSide && size.height() <= kMaxImageSide
           && qint64(size.width()) * size.height() <= kMaxImagePixels;
}
}

QImage RdOfdPicture::load(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // The declared size is checked before any pixel is allocated.
    const QSize size = reader.size();
    if (size.isValid() && !decodable(size)) {
        qCWarning(lcReader) << "Image" << path << "not drawn: its size" << size << "is beyond" << kMaxImageSide
                            << "pixels a side or" << kMaxImagePixels << "pixels";
        return QImage();
    }
    QImage image = reader.read();
    if (image.isNull()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            image = RdJbig2Decoder::decode(file.readAll());
    }
    if (image.isNull())
        qCWarning(lcReader).noquote() << "Cannot decode the picture" << path;
    return image;
}

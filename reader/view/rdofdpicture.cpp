#include "rdofdpicture.h"

#include "rdjbig2decoder.h"
#include "rdlog.h"

#include <QFile>
#include <QImageReader>
#include <QString>

QImage RdOfdPicture::load(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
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

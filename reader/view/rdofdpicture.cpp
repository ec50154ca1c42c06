#include "rdofdpicture.h"

#include "rdjbig2decoder.h"

#include <QDebug>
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
        qWarning().noquote() << "Cannot decode the picture" << path;
    return image;
}

#ifndef RDOFDPICTURE_H
#define RDOFDPICTURE_H

#include <QImage>

class QString;

// Reads the picture of an OFD multimedia file by what the file holds, whatever its name says:
// the formats Qt reads, and JBIG2.
class RdOfdPicture
{
public:
    RdOfdPicture() = delete;

    // A null image, with one log line, when the file is missing or holds no picture that decodes.
    static QImage load(const QString& path);
};

#endif

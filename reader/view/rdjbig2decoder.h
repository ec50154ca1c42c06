#ifndef RDJBIG2DECODER_H
#define RDJBIG2DECODER_H

#include <QImage>

class QByteArray;

// Decodes bitonal JBIG2 pictures with jbig2dec: a JBIG2 file, or an embedded stream (the segments
// without the file header, as PDF and OFD producers store them). Set pixels are opaque black, the
// others transparent.
class RdJbig2Decoder
{
public:
    // What the decoder may allocate for one picture; a stream that needs more is not decoded.
    static constexpr size_t kMemoryBudget = 256u << 20;

    RdJbig2Decoder() = delete;

    // The first page, or a null image when the data holds none that decodes.
    static QImage decode(const QByteArray& data);
    static bool isJbig2File(const QByteArray& data);
};

#endif

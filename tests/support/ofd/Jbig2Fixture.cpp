#include "Jbig2Fixture.h"

#include <QVector>
#include <QtEndian>

namespace {
// MSB-first bit writer for the MMR (T.6) data.
class Bits
{
public:
    void put(const char *code)
    {
        for (; *code; ++code)
            m_bits.append(*code == '1');
    }
    QByteArray bytes() const
    {
        QByteArray out((m_bits.size() + 7) / 8, '\0');
        for (int i = 0; i < m_bits.size(); ++i) {
            if (m_bits.at(i))
                out[i / 8] = char(out.at(i / 8) | (0x80 >> (i % 8)));
        }
        return out;
    }

private:
    QVector<bool> m_bits;
};

QByteArray be32(quint32 value)
{
    QByteArray out(4, '\0');
    qToBigEndian(value, out.data());
    return out;
}

QByteArray segment(quint32 number, quint8 type, const QByteArray &data)
{
    // One-byte page association (page 1), no referred-to segments.
    return be32(number) + char(type) + char(0) + char(1) + be32(quint32(data.size())) + data;
}

// Horizontal mode (001) with the white and black run codes of 0 and 8, and vertical mode 0 (1)
// where a row repeats the one above; then the end-of-block code.
QByteArray regionData()
{
    Bits bits;
    bits.put("001" "00110101" "000101" "1");
    for (int row = 1; row < 8; ++row)
        bits.put("111");
    bits.put("001" "10011" "000101");
    for (int row = 9; row < Jbig2Fixture::kSide; ++row)
        bits.put("11");
    bits.put("000000000001" "000000000001");
    return bits.bytes();
}
}

bool Jbig2Fixture::isSet(int x, int y)
{
    return y < 8 ? x < 8 : x >= 8;
}

QByteArray Jbig2Fixture::pageSegments(quint32 pageWidth, quint32 pageHeight, bool endOfPage)
{
    const QByteArray info = be32(pageWidth) + be32(pageHeight) + be32(0) + be32(0) + char(0) + QByteArray(2, '\0');
    const QByteArray region = be32(kSide) + be32(kSide) + be32(0) + be32(0) + char(0) + char(1) + regionData();
    QByteArray segments = segment(0, 48, info) + segment(1, 38, region);
    if (endOfPage)
        segments += segment(2, 49, QByteArray());
    return segments;
}

QByteArray Jbig2Fixture::jbig2File(quint32 pageWidth, quint32 pageHeight)
{
    return QByteArray("\x97JB2\r\n\x1a\n", 8) + char(1) + be32(1) + pageSegments(pageWidth, pageHeight, true)
           + segment(3, 51, QByteArray());
}

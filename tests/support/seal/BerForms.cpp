/*
 * Builds small DER values and takes existing encodings apart to re-encode or damage them. The
 * recursive walk is the base: it yields the offsets that rewriting copies from and that the length
 * mutations overwrite. It takes lengths as they stand, so its input has to be well formed, with
 * single-byte tags and definite lengths.
 */
#include "BerForms.h"

namespace {

QByteArray fourByteLength(int size)
{
    // 0x84 announces four length bytes, highest first: 300 becomes 84 00 00 01 2c.
    return QByteArray("\x84") + char(size >> 24) + char(size >> 16) + char(size >> 8) + char(size);
}

} // namespace

QByteArray BerForms::derLength(int length)
{
    if (length < 0x80)
        return QByteArray(1, char(length));
    // From 128 on, a first byte gives the number of length bytes: 300 is 0x12c, so the digits are
    // 01 2c and the result is 82 01 2c.
    QByteArray digits;
    for (; length > 0; length >>= 8)
        digits.prepend(char(length & 0xff));
    return char(0x80 | digits.size()) + digits;
}

QByteArray BerForms::tlv(int tag, const QByteArray &content)
{
    return char(tag) + derLength(content.size()) + content;
}

QByteArray BerForms::sequence(const QByteArray &content)
{
    return tlv(0x30, content);
}

QByteArray BerForms::integer(int value)
{
    // Only the low byte is written, so the value has to lie between -128 and 127: 200 would decode
    // as -56.
    return tlv(0x02, QByteArray(1, char(value)));
}

QByteArray BerForms::ia5(const QByteArray &text)
{
    return tlv(0x16, text);
}

QByteArray BerForms::bits(const QByteArray &bytes)
{
    // The leading zero byte is the count of unused bits.
    return tlv(0x03, '\0' + bytes);
}

QVector<BerElement> BerForms::elements(const QByteArray &der)
{
    return walk(der, 0, der.size());
}

QByteArray BerForms::indefinite(const QByteArray &der)
{
    return rewrite(der, 0, der.size(), Form::Indefinite);
}

QByteArray BerForms::longLengths(const QByteArray &der)
{
    return rewrite(der, 0, der.size(), Form::LongLengths);
}

QVector<BerElement> BerForms::walk(const QByteArray &der, int from, int to)
{
    QVector<BerElement> found;
    for (int p = from; p < to;) {
        BerElement e;
        e.start = p;
        // Bit 0x20 of the tag marks a constructed element, whose content is made of elements
        // again.
        e.constructed = der[p++] & 0x20;
        e.lengthAt = p;
        const int first = uchar(der[p++]);
        e.size = first;
        // In the long form the low seven bits count the length bytes: 82 01 2c reads two, giving 1
        // << 8 | 0x2c = 300.
        if (first & 0x80) {
            e.size = 0;
            for (int n = first & 0x7f; n > 0; --n)
                e.size = e.size << 8 | uchar(der[p++]);
        }
        e.content = p;
        found << e;
        // Children follow their parent in the list, and their offsets too count from the start of
        // der.
        if (e.constructed)
            found << walk(der, e.content, e.content + e.size);
        p = e.content + e.size;
    }
    return found;
}

QByteArray BerForms::rewrite(const QByteArray &der, int from, int to, Form form)
{
    QByteArray out;
    for (int p = from; p < to;) {
        const BerElement e = walk(der, p, to).first();
        // The content is rewritten before its header, since changed inner lengths alter the outer
        // length as well.
        const QByteArray content = e.constructed ? rewrite(der, e.content, e.content + e.size, form)
                                                 : der.mid(e.content, e.size);
        // 0x80 opens the indefinite form and two zero bytes close it. BER allows it only for
        // constructed elements, so primitive ones get a definite length below.
        if (form == Form::Indefinite && e.constructed)
            out += der[e.start] + QByteArray("\x80") + content + QByteArray(2, '\0');
        else if (form == Form::LongLengths)
            out += der[e.start] + fourByteLength(content.size()) + content;
        else
            out += der[e.start] + derLength(content.size()) + content;
        p = e.content + e.size;
    }
    return out;
}

QVector<QByteArray> BerForms::bitFlips(const QByteArray &der, bool everyBit)
{
    QVector<QByteArray> variants;
    for (int i = 0; i < der.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            // The sparse form keeps one variant per byte: byte 10 has only bit 2 flipped.
            if (!everyBit && bit != i % 8)
                continue;
            QByteArray flipped = der;
            flipped[i] = char(flipped[i] ^ (1 << bit));
            variants << flipped;
        }
    }
    return variants;
}

QVector<QByteArray> BerForms::mutations(const QByteArray &der, BerMutation mutation)
{
    QVector<QByteArray> variants;
    switch (mutation) {
    case BerMutation::Truncated:
        for (int n = 0; n < der.size(); ++n)
            variants << der.left(n);
        break;
    case BerMutation::BitFlips:
    case BerMutation::SparseBitFlips:
        variants = bitFlips(der, mutation == BerMutation::BitFlips);
        break;
    case BerMutation::HugeLengths:
        for (const BerElement &e : elements(der)) {
            // The length field may span several bytes, such as three for 82 01 2c, and is replaced
            // as a whole.
            const int lengthSize = e.content - e.lengthAt;
            for (const QByteArray &huge : {QByteArray("\x84\xff\xff\xff\xff"), QByteArray("\x84\x7f\xff\xff\xff"),
                                           QByteArray("\x88\xff\xff\xff\xff\xff\xff\xff\xff"),
                                           QByteArray("\x89\x01\x00\x00\x00\x00\x00\x00\x00\x00")})
                variants << QByteArray(der).replace(e.lengthAt, lengthSize, huge);
        }
        break;
    case BerMutation::LengthPlusOne:
        for (const BerElement &e : elements(der))
            variants << QByteArray(der).replace(e.lengthAt, e.content - e.lengthAt, derLength(e.size + 1));
        break;
    case BerMutation::TrailingBytes:
        variants << der + QByteArray(1, '\0') << der + der << der + QByteArray(100000, '\xff');
        break;
    }
    return variants;
}

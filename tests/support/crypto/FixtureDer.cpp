/*
 * Builds and splits DER by hand. One function puts a tag and a definite length before its content,
 * the other cuts a constructed element into children that keep their own headers, so a child can
 * go unchanged into a new element.
 */
#include "FixtureDer.h"

#include <openssl/asn1.h>

namespace {

// The length of the element at the cursor, header included; 0 when it does not parse.
long elementSize(const unsigned char *start, long available)
{
    const unsigned char *cursor = start;
    long content = 0;
    int tag = 0;
    int cls = 0;
    // Bit 0x80 reports a header that does not parse or content that runs past the available bytes,
    // so a returned size stays inside the buffer.
    if (ASN1_get_object(&cursor, &content, &tag, &cls, available) & 0x80)
        return 0;
    return long(cursor - start) + content;
}

} // namespace

QByteArray derElement(unsigned char tag, const QByteArray &content)
{
    QByteArray length;
    for (int size = content.size(); size > 0; size >>= 8)
        length.prepend(char(size & 0xff));
    // Content of 5 bytes gets the length 05; 300 bytes get 82 01 2C, the first byte being 0x80
    // plus two size bytes.
    if (content.size() >= 0x80)
        length.prepend(char(0x80 | length.size()));
    else
        length = QByteArray(1, char(content.size()));
    return char(tag) + length + content;
}

QList<QByteArray> derChildren(const QByteArray &constructed)
{
    const auto *start = reinterpret_cast<const unsigned char *>(constructed.constData());
    const unsigned char *cursor = start;
    long content = 0;
    int tag = 0;
    int cls = 0;
    if (ASN1_get_object(&cursor, &content, &tag, &cls, constructed.size()) & 0x80)
        return {};
    QList<QByteArray> children;
    const unsigned char *end = cursor + content;
    while (cursor < end) {
        const long size = elementSize(cursor, long(end - cursor));
        if (size == 0)
            return {};
        children << QByteArray(reinterpret_cast<const char *>(cursor), int(size));
        cursor += size;
    }
    return children;
}

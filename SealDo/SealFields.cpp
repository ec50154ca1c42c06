/*
 * Moves values between Qt byte arrays and the ASN.1 string, integer and object identifier
 * structures, and converts bytes to and from Base64. Readers return copies, so results outlive the
 * structure they came from. Setters report failure through their return value, which callers must
 * check before encoding.
 */
#include "SealFields.h"

#include "TBuffer.h"

#include "BIT_STRING.h"
#include "INTEGER.h"
#include "OBJECT_IDENTIFIER.h"
#include "OCTET_STRING.h"

#include <QString>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const long kSm2WithSm3[] = {1, 2, 156, 10197, 1, 501};

// Copies the bytes despite its name; a null buffer or a size below 1 gives an empty array.
QByteArray view(const uint8_t *buf, int size)
{
    return buf && size > 0 ? QByteArray(reinterpret_cast<const char *>(buf), size) : QByteArray();
}

} // namespace

QByteArray SealFields::bytes(const OCTET_STRING &value)
{
    return view(value.buf, value.size);
}

QByteArray SealFields::bytes(const BIT_STRING_s &value)
{
    return view(value.buf, value.size);
}

QByteArray SealFields::text(const OCTET_STRING &value)
{
    const QByteArray all = bytes(value);
    const int zero = all.indexOf('\0');
    // The bytes 41 42 00 43 give "AB"; without a zero byte the whole value is returned.
    return zero < 0 ? all : all.left(zero);
}

long SealFields::integer(const ASN__PRIMITIVE_TYPE_s &value, long fallback)
{
    long number = 0;
    return asn_INTEGER2long(&value, &number) == 0 ? number : fallback;
}

bool SealFields::setBytes(OCTET_STRING &target, const QByteArray &bytes)
{
    return OCTET_STRING_fromBuf(&target, bytes.constData(), bytes.size()) == 0;
}

bool SealFields::setText(OCTET_STRING &target, const QByteArray &text)
{
    const int zero = text.indexOf('\0');
    return setBytes(target, zero < 0 ? text : text.left(zero));
}

bool SealFields::setBits(BIT_STRING_s &target, const QByteArray &bytes)
{
    // One spare byte, so that even an empty value has storage and counts as set.
    uint8_t *copy = static_cast<uint8_t *>(malloc(size_t(bytes.size()) + 1));
    if (!copy)
        return false;
    memcpy(copy, bytes.constData(), size_t(bytes.size()));
    copy[bytes.size()] = 0;
    // Freed only after the allocation succeeded, so a failure leaves the target intact. The old
    // buffer must be null or come from malloc.
    free(target.buf);
    target.buf = copy;
    target.size = bytes.size();
    target.bits_unused = 0;
    return true;
}

bool SealFields::setInteger(ASN__PRIMITIVE_TYPE_s &target, long value)
{
    return asn_long2INTEGER(&target, value) == 0;
}

bool SealFields::setSm2WithSm3(ASN__PRIMITIVE_TYPE_s &target)
{
    // The count 6 must match the number of arcs in kSm2WithSm3.
    return OBJECT_IDENTIFIER_set_arcs(&target, kSm2WithSm3, sizeof kSm2WithSm3[0], 6) == 0;
}

QByteArray SealFields::toBase64(const QByteArray &bytes)
{
    TCommon::TBuffer buffer(reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()));
    const char *text = buffer.Base64Encode();
    return text ? QByteArray(text) : QByteArray();
}

bool SealFields::fromBase64(const QByteArray &text, QByteArray *out)
{
    // The decoder receives a zero-terminated string, so an embedded zero would silently cut the
    // text short.
    if (text.contains('\0'))
        return false;
    const std::wstring wide = QString::fromLatin1(text).toStdWString();
    TCommon::TBuffer buffer;
    // The length is cast to int below, hence the upper limit.
    if (!buffer.Base64Decode(wide.c_str()) || buffer.GetLength() > size_t(INT_MAX))
        return false;
    *out = view(buffer.GetData(), int(buffer.GetLength()));
    return true;
}

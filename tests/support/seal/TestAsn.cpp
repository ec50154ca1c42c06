/*
 * Fills asn1c structures from Qt byte arrays and numbers and encodes them to DER, turning the
 * library's return codes into a bool or an empty array.
 */
#include "TestAsn.h"

#include "BIT_STRING.h"
#include "INTEGER.h"
#include "OBJECT_IDENTIFIER.h"
#include "OCTET_STRING.h"
#include "der_encoder.h"

#include <cstdlib>
#include <cstring>

namespace {

// The number of arcs is repeated as 6 in setSm2WithSm3 and has to change with this list.
const long kSm2WithSm3[] = {1, 2, 156, 10197, 1, 501};

int appendChunk(const void *chunk, size_t size, void *out)
{
    static_cast<QByteArray *>(out)->append(static_cast<const char *>(chunk), int(size));
    return 0;
}

} // namespace

bool TestAsn::setBytes(OCTET_STRING &target, const QByteArray &bytes)
{
    return OCTET_STRING_fromBuf(&target, bytes.constData(), bytes.size()) == 0;
}

bool TestAsn::setBits(BIT_STRING_s &target, const QByteArray &bytes)
{
    // Allocated with malloc because asn1c releases the buffer with free. The extra byte keeps the
    // request above zero for empty input, where malloc could return null.
    uint8_t *copy = static_cast<uint8_t *>(malloc(size_t(bytes.size()) + 1));
    if (!copy)
        return false;
    memcpy(copy, bytes.constData(), size_t(bytes.size()));
    // The old buffer goes only after the new one exists, so a failed allocation leaves the target
    // untouched.
    free(target.buf);
    target.buf = copy;
    target.size = bytes.size();
    target.bits_unused = 0;
    return true;
}

bool TestAsn::setInteger(ASN__PRIMITIVE_TYPE_s &target, long value)
{
    return asn_long2INTEGER(&target, value) == 0;
}

bool TestAsn::setSm2WithSm3(ASN__PRIMITIVE_TYPE_s &target)
{
    return OBJECT_IDENTIFIER_set_arcs(&target, kSm2WithSm3, sizeof kSm2WithSm3[0], 6) == 0;
}

QByteArray TestAsn::der(asn_TYPE_descriptor_s &type, const void *value)
{
    QByteArray out;
    const asn_enc_rval_t result = der_encode(&type, const_cast<void *>(value), appendChunk, &out);
    // A failed encoding reports -1 but may have appended chunks already, so the partial output is
    // dropped.
    return result.encoded > 0 ? out : QByteArray();
}

QByteArray TestAsn::sm2WithSm3Der()
{
    return QByteArray("\x06\x08\x2a\x81\x1c\xcf\x55\x01\x83\x75", 10);
}

/*
 * Converts seals and seal signatures between bytes and asn1c structures, and their times between
 * UTCTime text and seconds. Decoding allocates a structure tree that the matching free function
 * releases. Encoding streams chunks through decode_callbackk into a buffer. Times are read by way
 * of a generalized time with a four-digit year, and written directly.
 */
#include "SealCodec.h"

#include "SESSignature.h"
#include "SESeal.h"
#include "TBuffer.h"
#include "UTCTime.h"
#include "ber_decoder.h"
#include "der_encoder.h"
#include "x509_cert_model.h"

#include <openssl/asn1.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

// Encodings start with this capacity; a seal is a few kilobytes plus its picture.
const size_t kInitialCapacity = 1000;

// The hundred years that two digits can name under the rule in utcTimeToSeconds.
const int kFirstUtcYear = 1960;
const int kLastUtcYear = 2059;

} // namespace

int decode_callbackk(const void *chunk, size_t count, void *buffer)
{
    TCommon::TBuffer *out = static_cast<TCommon::TBuffer *>(buffer);
    // A negative answer makes der_encode stop and report failure. Empty chunks are not appended
    // but still answer the length.
    if (count > 0 && !out->Append(static_cast<const unsigned char *>(chunk), count))
        return -1;
    return out->GetLength() > INT_MAX ? -1 : static_cast<int>(out->GetLength());
}

void *SealCodec::decode(asn_TYPE_descriptor_t &type, const unsigned char *data, size_t length)
{
    if (!data || length == 0)
        return nullptr;
    void *value = nullptr;
    const asn_dec_rval_t result = ber_decode(nullptr, &type, &value, data, length);
    // Fewer bytes consumed than given is accepted, which lets data follow the value.
    if (result.code != RC_OK || result.consumed == 0 || result.consumed > length) {
        // A failed decode leaves a partial structure behind.
        ASN_STRUCT_FREE(type, value);
        return nullptr;
    }
    return value;
}

SESeal *SealCodec::decodeSeal(const unsigned char *data, size_t length)
{
    return static_cast<SESeal *>(decode(asn_DEF_SESeal, data, length));
}

SESSignature *SealCodec::decodeSignature(const unsigned char *data, size_t length)
{
    return static_cast<SESSignature *>(decode(asn_DEF_SESSignature, data, length));
}

void SealCodec::freeSeal(SESeal *seal)
{
    ASN_STRUCT_FREE(asn_DEF_SESeal, seal);
}

void SealCodec::freeSignature(SESSignature *signature)
{
    ASN_STRUCT_FREE(asn_DEF_SESSignature, signature);
}

long SealCodec::encode(asn_TYPE_descriptor_t &type, void *value, TCommon::TBuffer &out)
{
    if (!value)
        return -1;
    // Encodes into a local buffer, so that a failure halfway leaves the caller's buffer as it was.
    TCommon::TBuffer der(kInitialCapacity);
    const asn_enc_rval_t result = der_encode(&type, value, decode_callbackk, &der);
    if (result.encoded <= 0)
        return -1;
    out.Trans(der);
    return static_cast<long>(result.encoded);
}

bool SealCodec::utcTimeToSeconds(const OCTET_STRING &time, int64_t *seconds)
{
    if (!time.buf || time.size <= 0)
        return false;
    const std::string text(reinterpret_cast<const char *>(time.buf), static_cast<size_t>(time.size));
    // Read as a generalized time, which takes further digits as fractions and a missing zone as local
    // time: a UTCTime must have its zone right after the minutes or the seconds.
    const size_t digits = text.find_first_not_of("0123456789");
    // Ten digits are YYMMDDhhmm, twelve add the seconds. The zone sign must be the first character
    // after them.
    if ((digits != 10 && digits != 12) || text.find_first_of("Z+-", digits) != digits)
        return false;
    // The first digit decides the century: 59 becomes 2059 and 60 becomes 1960.
    const std::string generalized = (text[0] < '6' ? "20" : "19") + text;

    ASN1_GENERALIZEDTIME *value = ASN1_GENERALIZEDTIME_new();
    if (!value || !ASN1_STRING_set(value, generalized.data(), static_cast<int>(generalized.size()))) {
        // Freeing accepts null, so this covers both a failed allocation and a failed copy.
        ASN1_GENERALIZEDTIME_free(value);
        return false;
    }
    int32_t error = 0;
    const int64_t result = x509_cert_model::ASN1_TIME_get(value, &error);
    ASN1_GENERALIZEDTIME_free(value);
    if (error != 0)
        return false;
    *seconds = result;
    return true;
}

bool SealCodec::setUtcTime(OCTET_STRING &time, int64_t seconds)
{
    const time_t when = static_cast<time_t>(seconds);
    struct tm fields;
    if (!gmtime_r(&when, &fields))
        return false;
    // tm_year counts from 1900; checking the full year matters because only its last two digits
    // are written.
    const int year = fields.tm_year + 1900;
    if (year < kFirstUtcYear || year > kLastUtcYear)
        return false;
    char text[16];
    const int size = snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02dZ", year % 100, fields.tm_mon + 1,
                              fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
    // Twelve digits and the Z make 13 characters; 0 seconds gives 700101000000Z. Any other size is
    // refused.
    return size == 13 && OCTET_STRING_fromBuf(&time, text, size) == 0;
}

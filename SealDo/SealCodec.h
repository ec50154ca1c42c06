#ifndef SEALCODEC_H
#define SEALCODEC_H

#include <cstddef>
#include <cstdint>

struct SESeal;
struct SESSignature;
struct OCTET_STRING;
struct asn_TYPE_descriptor_s;

namespace TCommon {
class TBuffer;
}

// DER encoder output callback: appends a chunk to the TCommon::TBuffer passed as context and answers the
// buffer's new length (negative when it cannot grow).
int decode_callbackk(const void *chunk, size_t count, void *buffer);

// Decoding and encoding of seals ("Seal.esl") and seal signatures ("SignedValue.dat"), and their times.
class SealCodec
{
public:
    // Any BER form is read and bytes after the value are ignored. Null when the bytes hold no value;
    // a value returned is the caller's, released with the matching free function.
    static SESeal *decodeSeal(const unsigned char *data, size_t length);
    static SESSignature *decodeSignature(const unsigned char *data, size_t length);
    static void freeSeal(SESeal *seal);
    static void freeSignature(SESSignature *signature);

    // The DER encoding of value replaces the content of out; answers its length, or -1 with out unchanged.
    static long encode(asn_TYPE_descriptor_s &type, void *value, TCommon::TBuffer &out);

    // A UTCTime with or without seconds, in UTC ("Z") or with an offset; years 00 to 59 are 2000 to 2059.
    static bool utcTimeToSeconds(const OCTET_STRING &time, int64_t *seconds);
    // Writes YYMMDDhhmmssZ; false for a time outside 1960 to 2059, which the form cannot hold.
    static bool setUtcTime(OCTET_STRING &time, int64_t seconds);

private:
    SealCodec() = delete;
    static void *decode(asn_TYPE_descriptor_s &type, const unsigned char *data, size_t length);
};

#endif

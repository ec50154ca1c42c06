#ifndef SEALFIELDS_H
#define SEALFIELDS_H

#include <QByteArray>

struct ASN__PRIMITIVE_TYPE_s;
struct BIT_STRING_s;
struct OCTET_STRING;

// Reading and writing the primitive members of the seal types with Qt byte arrays, and the Base64
// form in which certificates, pictures and signatures travel.
class SealFields
{
public:
    SealFields() = delete;

    static QByteArray bytes(const OCTET_STRING &value);
    static QByteArray bytes(const BIT_STRING_s &value);
    // The bytes up to the first zero byte.
    static QByteArray text(const OCTET_STRING &value);
    // The value, or fallback when it does not fit a long.
    static long integer(const ASN__PRIMITIVE_TYPE_s &value, long fallback = 0);

    static bool setBytes(OCTET_STRING &target, const QByteArray &bytes);
    static bool setText(OCTET_STRING &target, const QByteArray &text);
    // A BIT STRING without unused bits.
    static bool setBits(BIT_STRING_s &target, const QByteArray &bytes);
    static bool setInteger(ASN__PRIMITIVE_TYPE_s &target, long value);
    // 1.2.156.10197.1.501, SM2 signature with the SM3 digest.
    static bool setSm2WithSm3(ASN__PRIMITIVE_TYPE_s &target);

    // Standard alphabet, "=" padding, no line breaks; empty for empty bytes.
    static QByteArray toBase64(const QByteArray &bytes);
    // False, with out unchanged, when the text is empty or not Base64.
    static bool fromBase64(const QByteArray &text, QByteArray *out);
};

#endif

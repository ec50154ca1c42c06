#ifndef TESTASN_H
#define TESTASN_H

#include <QByteArray>

struct ASN__PRIMITIVE_TYPE_s;
struct BIT_STRING_s;
struct OCTET_STRING;
struct asn_TYPE_descriptor_s;

// Member setters and the DER encoder of the generated seal types, for the fixture makers.
class TestAsn
{
public:
    TestAsn() = delete;

    static bool setBytes(OCTET_STRING &target, const QByteArray &bytes);
    static bool setBits(BIT_STRING_s &target, const QByteArray &bytes);
    static bool setInteger(ASN__PRIMITIVE_TYPE_s &target, long value);
    static bool setSm2WithSm3(ASN__PRIMITIVE_TYPE_s &target);
    // Empty when the value does not encode.
    static QByteArray der(asn_TYPE_descriptor_s &type, const void *value);
    // The DER bytes of the identifier 1.2.156.10197.1.501 (SM2 with SM3).
    static QByteArray sm2WithSm3Der();
};

#endif

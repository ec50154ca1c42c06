/*
 * Encodes version-4 seals and signature values with OpenSSL ASN.1 templates declared here. The V4_
 * structs hold the members and the templates give their DER order; newItem() allocates a whole
 * tree from a template, the fill and set helpers write fixed contents into it, and der() encodes
 * it. fillSeal() serves both public methods, so the seal inside a signature value has the same
 * content as the one seal() returns. The signatures and certificates are plain words, so the
 * results have the right structure but do not verify.
 */
#include "TestSealVersionFour.h"

#include "TestSeal.h"

#include <openssl/asn1t.h>

#include <memory>

// The certificate list of a version-4 seal is a list of octet strings.
DEFINE_STACK_OF(ASN1_OCTET_STRING)

namespace {

// The members are pointers because the templates allocate, encode and free each of them through
// its offset in the struct.
struct V4_HEADER
{
    ASN1_IA5STRING *id;
    ASN1_INTEGER *version;
    ASN1_IA5STRING *vid;
};

// certList is a choice of which the certificate list is taken: a SEQUENCE OF OCTET STRING.
struct V4_PROPERTY
{
    ASN1_INTEGER *type;
    ASN1_UTF8STRING *name;
    // Set to 1 here, together with a list of octet strings in certList.
    ASN1_INTEGER *certListType;
    // Owns its strings: freeing the record frees them too.
    STACK_OF(ASN1_OCTET_STRING) *certList;
    ASN1_GENERALIZEDTIME *createDate;
    ASN1_GENERALIZEDTIME *validStart;
    ASN1_GENERALIZEDTIME *validEnd;
};

struct V4_PICTURE
{
    ASN1_IA5STRING *type;
    ASN1_OCTET_STRING *data;
    ASN1_INTEGER *width;
    ASN1_INTEGER *height;
};

// The part of a seal that the maker's signature would cover; certificate, algorithm and signature
// stand beside it in V4_SEAL.
struct V4_SEALINFO
{
    V4_HEADER *header;
    ASN1_IA5STRING *esID;
    V4_PROPERTY *property;
    V4_PICTURE *picture;
};

struct V4_SEAL
{
    V4_SEALINFO *eSealInfo;
    ASN1_OCTET_STRING *cert;
    ASN1_OBJECT *signAlgID;
    ASN1_BIT_STRING *signedValue;
};

// Embeds the complete seal, not a reference to it. The signer's certificate is outside this part,
// in V4_SIGNATURE.
struct V4_TBSSIGN
{
    ASN1_INTEGER *version;
    V4_SEAL *eseal;
    ASN1_GENERALIZEDTIME *timeInfo;
    ASN1_BIT_STRING *dataHash;
    ASN1_IA5STRING *propertyInfo;
};

struct V4_SIGNATURE
{
    V4_TBSSIGN *toSign;
    ASN1_OCTET_STRING *cert;
    ASN1_OBJECT *signatureAlgID;
    ASN1_BIT_STRING *signature;
};

// The order of the entries, not that of the struct members, decides the DER order. A template must
// come after the ones it names, so the inner types are defined first and V4_SIGNATURE last.
ASN1_SEQUENCE(V4_HEADER) = {
    ASN1_SIMPLE(V4_HEADER, id, ASN1_IA5STRING),
    ASN1_SIMPLE(V4_HEADER, version, ASN1_INTEGER),
    ASN1_SIMPLE(V4_HEADER, vid, ASN1_IA5STRING),
} ASN1_SEQUENCE_END(V4_HEADER)

ASN1_SEQUENCE(V4_PROPERTY) = {
    ASN1_SIMPLE(V4_PROPERTY, type, ASN1_INTEGER),
    ASN1_SIMPLE(V4_PROPERTY, name, ASN1_UTF8STRING),
    ASN1_SIMPLE(V4_PROPERTY, certListType, ASN1_INTEGER),
    ASN1_SEQUENCE_OF(V4_PROPERTY, certList, ASN1_OCTET_STRING),
    ASN1_SIMPLE(V4_PROPERTY, createDate, ASN1_GENERALIZEDTIME),
    ASN1_SIMPLE(V4_PROPERTY, validStart, ASN1_GENERALIZEDTIME),
    ASN1_SIMPLE(V4_PROPERTY, validEnd, ASN1_GENERALIZEDTIME),
} ASN1_SEQUENCE_END(V4_PROPERTY)

ASN1_SEQUENCE(V4_PICTURE) = {
    ASN1_SIMPLE(V4_PICTURE, type, ASN1_IA5STRING),
    ASN1_SIMPLE(V4_PICTURE, data, ASN1_OCTET_STRING),
    ASN1_SIMPLE(V4_PICTURE, width, ASN1_INTEGER),
    ASN1_SIMPLE(V4_PICTURE, height, ASN1_INTEGER),
} ASN1_SEQUENCE_END(V4_PICTURE)

ASN1_SEQUENCE(V4_SEALINFO) = {
    ASN1_SIMPLE(V4_SEALINFO, header, V4_HEADER),
    ASN1_SIMPLE(V4_SEALINFO, esID, ASN1_IA5STRING),
    ASN1_SIMPLE(V4_SEALINFO, property, V4_PROPERTY),
    ASN1_SIMPLE(V4_SEALINFO, picture, V4_PICTURE),
} ASN1_SEQUENCE_END(V4_SEALINFO)

ASN1_SEQUENCE(V4_SEAL) = {
    ASN1_SIMPLE(V4_SEAL, eSealInfo, V4_SEALINFO),
    ASN1_SIMPLE(V4_SEAL, cert, ASN1_OCTET_STRING),
    ASN1_SIMPLE(V4_SEAL, signAlgID, ASN1_OBJECT),
    ASN1_SIMPLE(V4_SEAL, signedValue, ASN1_BIT_STRING),
} ASN1_SEQUENCE_END(V4_SEAL)

ASN1_SEQUENCE(V4_TBSSIGN) = {
    ASN1_SIMPLE(V4_TBSSIGN, version, ASN1_INTEGER),
    ASN1_SIMPLE(V4_TBSSIGN, eseal, V4_SEAL),
    ASN1_SIMPLE(V4_TBSSIGN, timeInfo, ASN1_GENERALIZEDTIME),
    ASN1_SIMPLE(V4_TBSSIGN, dataHash, ASN1_BIT_STRING),
    ASN1_SIMPLE(V4_TBSSIGN, propertyInfo, ASN1_IA5STRING),
} ASN1_SEQUENCE_END(V4_TBSSIGN)

ASN1_SEQUENCE(V4_SIGNATURE) = {
    ASN1_SIMPLE(V4_SIGNATURE, toSign, V4_TBSSIGN),
    ASN1_SIMPLE(V4_SIGNATURE, cert, ASN1_OCTET_STRING),
    ASN1_SIMPLE(V4_SIGNATURE, signatureAlgID, ASN1_OBJECT),
    ASN1_SIMPLE(V4_SIGNATURE, signature, ASN1_BIT_STRING),
} ASN1_SEQUENCE_END(V4_SIGNATURE)

const char kSm2WithSm3[] = "1.2.156.10197.1.501";

// Frees a value with everything below it. The template has to travel with the pointer, because
// ASN1_item_free() learns the members from it.
template <class T>
struct ItemFree
{
    const ASN1_ITEM *item;
    void operator()(T *value) const { ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(value), item); }
};

template <class T>
using ItemPtr = std::unique_ptr<T, ItemFree<T>>;

// T must be the struct that the template describes, since the cast is not checked. Nested members
// and the list are allocated as well, so the fill functions can follow pointers such as
// info.header->id at once. Null when memory runs out.
template <class T>
ItemPtr<T> newItem(const ASN1_ITEM *item)
{
    return ItemPtr<T>(reinterpret_cast<T *>(ASN1_item_new(item)), ItemFree<T>{item});
}

// Copies the bytes, so a temporary may be passed; a literal arrives without its terminating zero.
bool setString(ASN1_STRING *target, const QByteArray &bytes)
{
    return ASN1_STRING_set(target, bytes.constData(), bytes.size()) == 1;
}

bool setBits(ASN1_BIT_STRING *target, const QByteArray &bytes)
{
    // No unused bits.
    target->flags = (target->flags & ~0x07) | ASN1_STRING_FLAG_BITS_LEFT;
    // The low three flag bits hold the unused-bit count, and the flag makes the encoder use it.
    // Without it the encoder would drop trailing zero bits: a value ending in 0x50 would be
    // written with 4 unused bits.
    return setString(target, bytes);
}

// Takes the pointer by reference because an object identifier is replaced, not written in place.
// The 1 lets only the dotted number form through, not names. On failure the target is null.
bool setOid(ASN1_OBJECT *&target, const char *oid)
{
    ASN1_OBJECT_free(target);
    target = OBJ_txt2obj(oid, 1);
    return target != nullptr;
}

// Expects a four-digit year, as in 20200101000000Z, and fails on text that is not a well-formed
// time.
bool setTime(ASN1_GENERALIZEDTIME *target, const char *text)
{
    return ASN1_GENERALIZEDTIME_set_string(target, text) == 1;
}

bool fillSealInfo(V4_SEALINFO &info)
{
    ASN1_OCTET_STRING *listed = ASN1_OCTET_STRING_new();
    // The push gives the new count, 1 for this first entry, and 0 on failure. Until it succeeds
    // the string has no other owner and is freed here; afterwards it belongs to certList.
    if (!listed || !setString(listed, "certificate") || !sk_ASN1_OCTET_STRING_push(info.property->certList, listed)) {
        ASN1_OCTET_STRING_free(listed);
        return false;
    }
    return setString(info.header->id, "ES") && ASN1_INTEGER_set(info.header->version, 4) == 1
        && setString(info.header->vid, "vid") && setString(info.esID, "esid")
        && ASN1_INTEGER_set(info.property->type, 1) == 1 && setString(info.property->name, "name")
        && ASN1_INTEGER_set(info.property->certListType, 1) == 1
        && setTime(info.property->createDate, "20200101000000Z") && setTime(info.property->validStart, "20200101000000Z")
        && setTime(info.property->validEnd, "20491231235959Z") && setString(info.picture->type, "png")
        && setString(info.picture->data, TestSeal::png()) && ASN1_INTEGER_set(info.picture->width, 40) == 1
        && ASN1_INTEGER_set(info.picture->height, 30) == 1;
}

bool fillSeal(V4_SEAL &seal)
{
    return fillSealInfo(*seal.eSealInfo) && setString(seal.cert, "maker certificate")
        && setOid(seal.signAlgID, kSm2WithSm3) && setBits(seal.signedValue, "seal signature");
}

// With a null out pointer the encoder allocates the buffer itself; its bytes are copied before it
// is freed. An error gives a length that is not positive, hence an empty result.
template <class T>
QByteArray der(const T *value, const ASN1_ITEM *item)
{
    unsigned char *out = nullptr;
    const int length = ASN1_item_i2d(reinterpret_cast<const ASN1_VALUE *>(value), &out, item);
    const QByteArray bytes = length > 0 ? QByteArray(reinterpret_cast<const char *>(out), length) : QByteArray();
    OPENSSL_free(out);
    return bytes;
}

} // namespace

QByteArray TestSealVersionFour::seal()
{
    ItemPtr<V4_SEAL> seal = newItem<V4_SEAL>(ASN1_ITEM_rptr(V4_SEAL));
    return seal && fillSeal(*seal) ? der(seal.get(), ASN1_ITEM_rptr(V4_SEAL)) : QByteArray();
}

QByteArray TestSealVersionFour::signedValue()
{
    ItemPtr<V4_SIGNATURE> value = newItem<V4_SIGNATURE>(ASN1_ITEM_rptr(V4_SIGNATURE));
    if (!value)
        return QByteArray();
    V4_TBSSIGN &toSign = *value->toSign;
    // The hash is 32 bytes, the length of an SM3 digest, but a constant that belongs to no file.
    const bool filled = ASN1_INTEGER_set(toSign.version, 4) == 1 && fillSeal(*toSign.eseal)
        && setTime(toSign.timeInfo, "20210305140709Z") && setBits(toSign.dataHash, QByteArray(32, '\x11'))
        && setString(toSign.propertyInfo, "SignedValue.dat") && setString(value->cert, "certificate")
        && setOid(value->signatureAlgID, kSm2WithSm3) && setBits(value->signature, "signature");
    return filled ? der(value.get(), ASN1_ITEM_rptr(V4_SIGNATURE)) : QByteArray();
}

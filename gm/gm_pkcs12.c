/*
 * Brings PKCS#7 parts into the standard form so that OpenSSL's own PKCS#12 functions can read
 * them. The MAC check and the unpacking of the authenticated safe work on a temporary copy and
 * leave the caller's PKCS12 unchanged. The two functions that take a single PKCS#7 convert the
 * caller's object itself.
 */
#include "gm_pkcs12.h"

#include "gm_frame.h"
#include "gm_pkcs7.h"

#include <openssl/asn1t.h>

/* PFX as GM/T 0010 allows it: the authenticated safe of either data type. */
typedef struct {
    ASN1_INTEGER *version;
    PKCS7 *authsafes;
    /* Held as any ASN.1 value, so the MAC data passes through without being interpreted. */
    ASN1_TYPE *mac;
} GM_PKCS12_FRAME;

ASN1_SEQUENCE(GM_PKCS12_FRAME) = {
    ASN1_SIMPLE(GM_PKCS12_FRAME, version, ASN1_INTEGER),
    ASN1_SIMPLE(GM_PKCS12_FRAME, authsafes, PKCS7),
    ASN1_OPT(GM_PKCS12_FRAME, mac, ASN1_ANY)
} static_ASN1_SEQUENCE_END(GM_PKCS12_FRAME)

/* A copy with the authenticated safe in the standard form; its MAC still holds. */
static PKCS12 *gm_pkcs12_standard(const PKCS12 *p12)
{
    unsigned char *der = NULL;
    unsigned char *standard = NULL;
    const unsigned char *cursor;
    int size = i2d_PKCS12(p12, &der);
    PKCS12 *copy = NULL;

    /* Decoding advances the pointer it is given, so a separate cursor keeps the start of each
       buffer for freeing. */
    cursor = der;
    if (size > 0)
        size = gm_frame_to_standard(ASN1_ITEM_rptr(GM_PKCS12_FRAME), offsetof(GM_PKCS12_FRAME, authsafes), &cursor,
                                    size, &standard);
    cursor = standard;
    if (size > 0)
        copy = d2i_PKCS12(NULL, &cursor, size);
    OPENSSL_free(standard);
    OPENSSL_free(der);
    return copy;
}

int gm_pkcs12_verify_mac(const PKCS12 *p12, const char *pass, int passlen)
{
    PKCS12 *copy = gm_pkcs12_standard(p12);
    /* A copy that could not be made gives 0, the same answer as a wrong MAC. */
    int ok = copy != NULL && PKCS12_verify_mac(copy, pass, passlen);

    PKCS12_free(copy);
    return ok;
}

STACK_OF(PKCS7) *gm_pkcs12_unpack_authsafes(const PKCS12 *p12)
{
    PKCS12 *copy = gm_pkcs12_standard(p12);
    /* The unpacked stack is decoded anew and does not point into the copy, which can be freed. */
    STACK_OF(PKCS7) *safes = copy != NULL ? PKCS12_unpack_authsafes(copy) : NULL;

    PKCS12_free(copy);
    return safes;
}

STACK_OF(PKCS12_SAFEBAG) *gm_pkcs12_unpack_p7data(PKCS7 *p7)
{
    return gm_pkcs7_to_standard(p7, NULL) ? PKCS12_unpack_p7data(p7) : NULL;
}

STACK_OF(PKCS12_SAFEBAG) *gm_pkcs12_unpack_p7encdata(PKCS7 *p7, const char *pass, int passlen)
{
    return gm_pkcs7_to_standard(p7, NULL) ? PKCS12_unpack_p7encdata(p7, pass, passlen) : NULL;
}

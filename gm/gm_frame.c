/*
 * Decodes a structure by its template, converts the PKCS#7 inside it in place and encodes the
 * whole again.
 */
#include "gm_frame.h"

#include "gm_pkcs7.h"

int gm_frame_to_standard(const ASN1_ITEM *frame, size_t member, const unsigned char **in, long len,
                         unsigned char **out)
{
    ASN1_VALUE *decoded = ASN1_item_d2i(NULL, in, len, frame);
    PKCS7 *p7;
    int size = 0;

    if (decoded == NULL)
        return 0;
    p7 = *(PKCS7 **)((char *)decoded + member);
    /* An absent PKCS#7 needs no conversion; the structure is still encoded again. */
    if (p7 == NULL || gm_pkcs7_to_standard(p7, NULL))
        size = ASN1_item_i2d(decoded, out, frame);
    ASN1_item_free(decoded, frame);
    return size > 0 ? size : 0;
}

#ifndef GM_FRAME_H
#define GM_FRAME_H

#include <openssl/asn1.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Structures around a PKCS#7 (a PKCS#12's authenticated safe, a timestamp response's token) that
 * the library refuses to decode or check once the PKCS#7 has a GM type.
 *
 * Reads one structure of the frame item from *in (which advances past it), brings the PKCS7 *
 * field at offset member into the standard form and writes the structure again into *out (freed
 * with OPENSSL_free). Returns the new length, 0 on failure. */
int gm_frame_to_standard(const ASN1_ITEM *frame, size_t member, const unsigned char **in, long len,
                         unsigned char **out);

#ifdef __cplusplus
}
#endif

#endif

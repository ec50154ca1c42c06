#ifndef GM_PKCS12_H
#define GM_PKCS12_H

#include <openssl/pkcs12.h>

#ifdef __cplusplus
extern "C" {
#endif

/* PKCS#12 files whose authenticated safe is of type gm-pkcs7-data, or whose safes are of the
 * types gm-pkcs7-data and gm-pkcs7-encryptedData. The library refuses the first ("content type
 * not data") and the others; these accept both members of each class. The MAC covers the
 * authenticated safe's content octets, whichever its type.
 *
 * PKCS12_parse, like the system's own PKCS#12 readers, takes bags only from safes of the standard
 * types: a GM-typed safe contributes nothing to it. */

/* PKCS12_verify_mac: 1 when the MAC holds for the password. */
int gm_pkcs12_verify_mac(const PKCS12 *p12, const char *pass, int passlen);
/* PKCS12_unpack_authsafes: the safes as the library decodes them (GM-typed ones in the GM form). */
STACK_OF(PKCS7) *gm_pkcs12_unpack_authsafes(const PKCS12 *p12);
/* PKCS12_unpack_p7data and PKCS12_unpack_p7encdata for a safe of either form. */
STACK_OF(PKCS12_SAFEBAG) *gm_pkcs12_unpack_p7data(PKCS7 *p7);
STACK_OF(PKCS12_SAFEBAG) *gm_pkcs12_unpack_p7encdata(PKCS7 *p7, const char *pass, int passlen);

#ifdef __cplusplus
}
#endif

#endif

#ifndef GM_OCSP_H
#define GM_OCSP_H

#include <openssl/ocsp.h>

#ifdef __cplusplus
extern "C" {
#endif

/* OCSP basic responses signed SM2-with-SM3. The library signs and checks them without the user
 * ID; these sign and check them with the default ID and leave every other key to it. */

/* OCSP_basic_sign with the default user ID for an SM2 responder key (SM3 only). 1 on success,
 * 0 on failure. */
int gm_ocsp_basic_sign(OCSP_BASICRESP *brsp, X509 *signer, EVP_PKEY *key, const EVP_MD *md,
                       STACK_OF(X509) *certs, unsigned long flags);

/* OCSP_basic_verify: unless flags hold OCSP_NOSIGS, a response signed SM2-with-SM3 must verify
 * against its signer's SM2 key with the default user ID; the library then checks the rest (signer
 * lookup, responder chain, issuer rules) with the user ID set on every certificate involved.
 * Above 0 verified, 0 or below not, as the library answers. */
int gm_ocsp_basic_verify(OCSP_BASICRESP *bs, STACK_OF(X509) *certs, X509_STORE *st, unsigned long flags);

#ifdef __cplusplus
}
#endif

#endif

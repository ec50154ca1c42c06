#ifndef GM_PKCS7_H
#define GM_PKCS7_H

#include <openssl/pkcs7.h>

#ifdef __cplusplus
extern "C" {
#endif

/* GM/T 0010 gives every PKCS#7 content type a GM twin with the same body (gm-pkcs7-data is an
 * OCTET STRING, gm-pkcs7-signedData a SignedData, ...). The crypto library knows no body for the
 * GM types: d2i_PKCS7 leaves their content an opaque value, and none of its PKCS#7 functions
 * accepts them. The layer therefore turns a GM-typed structure into its standard twin in place,
 * and back into the GM form for writing.
 *
 * Standard form: outer type pkcs7-signedData and so on, with the library's body; for the
 * signedData class the inner content type gm-pkcs7-data becomes pkcs7-data too. Every library
 * function works on it. The signed contentType attribute, which signatures cover, keeps its
 * GM value.
 * GM form: what d2i_PKCS7 gives for GM-typed DER; i2d_PKCS7 writes it unchanged. */

/* The standard type whose body a GM type shares; any other number comes back unchanged.
 * gm-pkcs7-keyAgreementInfo has no twin: it stays an opaque type. */
int gm_pkcs7_standard_type(int nid);

/* 1 when the structure is of the class of the standard type: that type or its GM twin. */
int gm_pkcs7_type_is(const PKCS7 *p7, int standard_nid);

/* The outer type and, for the signedData class, the inner content type a structure had. */
typedef struct gm_pkcs7_types_st {
    int outer;
    int inner;
} GM_PKCS7_TYPES;

/* Brings the structure into the standard form in place and reports in types (may be null) the
 * types it had, so that gm_pkcs7_to_gm can restore them exactly. A structure already in the
 * standard form is left as it is. 1 on success; 0 when a GM body does not decode: the outer
 * structure is then unchanged, or converted with an inner content that stays opaque. */
int gm_pkcs7_to_standard(PKCS7 *p7, GM_PKCS7_TYPES *types);

/* The reverse: a standard-form structure takes the types given (each the GM twin of what it has,
 * or what it has already) and the GM form; afterwards only i2d_PKCS7 and gm_pkcs7_to_standard
 * apply to it. 1 on success, 0 on failure (unchanged). */
int gm_pkcs7_to_gm(PKCS7 *p7, const GM_PKCS7_TYPES *types);

/* The library's functions for structures in either form; each first brings the structure into
 * the standard form (gm_pkcs7_to_standard) and fails like the library when that fails.
 * PKCS7_get_signer_info: signedData and signedAndEnvelopedData classes.
 * PKCS7_get0_signers: signedData class.
 * PKCS7_dataInit: data, signedData, envelopedData and signedAndEnvelopedData classes; a
 *     detached signedData without an input stream reads from an empty sink.
 * PKCS7_decrypt: envelopedData class. */
STACK_OF(PKCS7_SIGNER_INFO) *gm_pkcs7_get_signer_info(PKCS7 *p7);
STACK_OF(X509) *gm_pkcs7_get0_signers(PKCS7 *p7, STACK_OF(X509) *certs, int flags);
BIO *gm_pkcs7_dataInit(PKCS7 *p7, BIO *bio);
int gm_pkcs7_decrypt(PKCS7 *p7, EVP_PKEY *pkey, X509 *cert, BIO *data, int flags);

#ifdef __cplusplus
}
#endif

#endif

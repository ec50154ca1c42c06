#ifndef FENNICK_HELPERS_P7PARSER_OSSL_H
#define FENNICK_HELPERS_P7PARSER_OSSL_H

#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The signedData body of a PKCS#7 of type signedData or gm-pkcs7-signedData. The crypto library
 * keeps an unknown (GM) content undecoded: such a body is decoded into *owned, which the caller
 * frees with PKCS7_SIGNED_free after the last use of the body. NULL for other types or no content. */
PKCS7_SIGNED *fnk_p7_signed_body(PKCS7 *p7, PKCS7_SIGNED **owned);

/* The certificates of the body's signer infos, found by issuer and serial among its certificates;
 * they belong to the body, the caller frees the stack only. NULL without signers or when one is
 * missing. */
STACK_OF(X509) *fnk_p7_signers(PKCS7_SIGNED *body);

/* The signer info's signingTime (UTCTime or GeneralizedTime) in seconds since 1970 UTC into *at
 * (0 when it does not convert); 1 when it has one that converts. */
int fnk_p7_signing_time(PKCS7_SIGNER_INFO *si, int64_t *at);

/* Facts of a DER PKCS#7: *sha1_text (malloc'ed, 40 upper-case hexadecimal digits, *sha1_len 41)
 * is the SHA-1 of all len bytes and is made even when the rest fails; *signer receives a reference
 * to the only signer certificate; *ts_time (when given) the signing time of the embedded timestamp
 * token, -1 when the token is unreadable, unchanged without one. 0 on success, 1 on failure. */
int get_p7_info(const unsigned char *der, int len, char **sha1_text, int *sha1_len, X509 **signer,
	int64_t *ts_time);

/* The DER value of the first signer's signed attribute named by a dotted identifier (str_to_nid);
 * *out must be NULL on entry and is freed with OPENSSL_free. 0 on success, 1 when absent. */
int get_p7_attr(const unsigned char *der, int len, const char *oid, unsigned char **out, int *out_len);

/* The only signer certificate followed by its issuers found among the PKCS#7's certificates;
 * the stack holds references (sk_X509_pop_free). NULL unless there is exactly one signer. */
STACK_OF(X509) *get_certs_from_pkcs7(PKCS7 *p7);

#ifdef __cplusplus
}
#endif

#endif

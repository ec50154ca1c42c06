#ifndef FENNICK_HELPERS_UTIL_OSSL_H
#define FENNICK_HELPERS_UTIL_OSSL_H

#include <openssl/evp.h>
#include <openssl/safestack.h>
#include <openssl/x509.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every certificate of chain in PEM, in order, into a new malloc'ed text with a terminating zero;
 * *len excludes the zero. 1 on success, 0 for no or an empty chain or a write failure. */
int conv_chain_to_buff(STACK_OF(X509) *chain, char **out, int *len);

/* Adds a copy of a non-empty IA5 text to the sorted list (made when NULL) unless it is there;
 * a text with a zero byte inside is left out. 1, or 0 after an allocation failure, which frees
 * the list and sets it to NULL. The list is released with X509_email_free. */
int append_ia5(STACK_OF(OPENSSL_STRING) **list, const ASN1_IA5STRING *text);

/* The digest of data with md into output (EVP_MD_get_size(md) bytes). 1 on success. */
int compute_digest(const unsigned char *data, size_t len, const EVP_MD *md, unsigned char *output);

/* "sha256-" and the SHA-256 of text in lower-case hexadecimal (71 characters): a stand-in for
 * texts too long for a fixed buffer. 1 on success, 0 when it does not fit or fails. */
int fnk_hash_text(const char *text, char *output, size_t size);

#ifdef __cplusplus
}
#endif

#endif

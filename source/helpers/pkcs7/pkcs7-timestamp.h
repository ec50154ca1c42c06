#ifndef FENNICK_HELPERS_PKCS7_TIMESTAMP_H
#define FENNICK_HELPERS_PKCS7_TIMESTAMP_H

#include <openssl/pkcs7.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Asks the RFC 3161 server at url (http or https) for a token over the SHA-256 of si's signature
 * value and makes it si's only unsigned attribute, once it is a version 1 token of exactly that
 * imprint. 1 when the token was added; 0 when it cannot be had, is not granted or does not match,
 * and si is left as it was (the caller reports it). */
int fnk_add_timestamp(PKCS7_SIGNER_INFO *si, const char *url);

/* libcurl's write callback: appends to the memory BIO given as its user data. */
size_t curl_write(void *data, size_t size, size_t count, void *bio);

#ifdef __cplusplus
}
#endif

#endif

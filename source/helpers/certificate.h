#ifndef FENNICK_HELPERS_CERTIFICATE_H
#define FENNICK_HELPERS_CERTIFICATE_H

#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The private-key store through which certificate-encrypted documents would be opened. The
 * system has none: get_cert_store answers NULL. */
void *get_cert_store(void);

/* Looks up the private key and certificate of a recipient by issuer and serial number in the
 * named store: 1 with both (the caller frees them), else 0 and the outputs left as they are.
 * Without a store only a lookup installed with fnk_set_key_lookup can answer. */
int find_key_by_issuer_and_serial(PKCS7_ISSUER_AND_SERIAL *issuer_and_serial, int flags, const char *store_name,
	EVP_PKEY **key, X509 **cert);

/* A lookup that stands in for the missing store; tests alone set it (NULL removes it). */
typedef int (*fnk_key_lookup)(PKCS7_ISSUER_AND_SERIAL *issuer_and_serial, EVP_PKEY **key, X509 **cert);
void fnk_set_key_lookup(fnk_key_lookup lookup);

#ifdef __cplusplus
}
#endif

#endif

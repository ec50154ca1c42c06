#ifndef FENNICK_HELPERS_PKCS7_REVOCATION_H
#define FENNICK_HELPERS_PKCS7_REVOCATION_H

#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Completes the chain of cert into chain (get_certchain) and gives si the signed revocation
 * attribute (1.2.840.113583.1.1.8) with the CRLs of the chain's certificates, each checked with
 * the next certificate as its issuer, from the first one on until one cannot be had. Nothing is
 * added when there is none, when the chain cannot be built or when a certificate is listed as
 * revoked; signing goes on in every case. */
void fnk_add_revocation_attribute(PKCS7_SIGNER_INFO *si, X509 *cert, STACK_OF(X509) *chain);

#ifdef __cplusplus
}
#endif

#endif

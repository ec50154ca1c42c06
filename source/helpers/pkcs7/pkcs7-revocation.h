#ifndef FENNICK_HELPERS_PKCS7_REVOCATION_H
#define FENNICK_HELPERS_PKCS7_REVOCATION_H

#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Fetches the revocation data of cert's chain (get_cert_revoke_info: OCSP first, a CRL where OCSP
 * fails; the chain and the certificates of the responses go into chain) and gives si the signed
 * revocation attribute (1.2.840.113583.1.1.8): the OCSP responses when there is one, else the
 * CRLs (each at most 1 MiB). Nothing is added when there is no data, when the chain cannot be
 * built or when a certificate is revoked; signing goes on in every case. */
void fnk_add_revocation_attribute(PKCS7_SIGNER_INFO *si, X509 *cert, STACK_OF(X509) *chain);

#ifdef __cplusplus
}
#endif

#endif

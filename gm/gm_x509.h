#ifndef GM_X509_H
#define GM_X509_H

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Certificates and requests signed SM2-with-SM3 only verify with the default user ID set on the
 * object; setting it on any other object would break its check. These set it where it belongs
 * (and leave an ID already set alone). Return 1 on success, 0 when out of memory. */
int gm_x509_set_sm2_id(X509 *cert);
int gm_x509_req_set_sm2_id(X509_REQ *req);
/* The same for every certificate of a list (may be null) or of a store, before the library
 * checks chains through them by itself (OCSP responders). */
int gm_x509_set_sm2_ids(const STACK_OF(X509) *certs);
int gm_x509_store_set_sm2_ids(X509_STORE *store);

/* Signing with the default user ID for SM2 keys (SM3 only); other keys as the library signs.
 * Return the signature length, 0 on failure, like X509_sign. */
int gm_x509_sign(X509 *cert, EVP_PKEY *pkey, const EVP_MD *md);
int gm_x509_req_sign(X509_REQ *req, EVP_PKEY *pkey, const EVP_MD *md);
int gm_x509_crl_sign(X509_CRL *crl, EVP_PKEY *pkey, const EVP_MD *md);

/* X509_verify and X509_REQ_verify after the user ID is in place. */
int gm_x509_verify(X509 *cert, EVP_PKEY *pkey);
int gm_x509_req_verify(X509_REQ *req, EVP_PKEY *pkey);
/* X509_CRL_verify; a CRL signed SM2-with-SM3 is checked here with the default user ID, which the
 * library cannot give a CRL. 1 valid, 0 invalid, -1 when it cannot be checked. */
int gm_x509_crl_verify(X509_CRL *crl, EVP_PKEY *pkey);

/* X509_verify_cert that sets the user ID on every certificate of the built chain, those found in
 * the store included, before their signatures are checked. With CRL checks on, a CRL signed
 * SM2-with-SM3 that the library reports as a signature failure is checked again with
 * gm_x509_crl_verify against its issuer; when it verifies the check goes on, otherwise the
 * caller's verification callback sees the failure. The IDs stay on the certificates: a store
 * shared by threads verifying at the same time should have them set beforehand. */
int gm_x509_verify_cert(X509_STORE_CTX *ctx);

#ifdef __cplusplus
}
#endif

#endif

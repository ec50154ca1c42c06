#ifndef GM_PKCS7_SM2_H
#define GM_PKCS7_SM2_H

#include <openssl/pkcs7.h>
#include <openssl/x509_vfy.h>

#ifdef __cplusplus
extern "C" {
#endif

/* PKCS#7 signing and verification with SM2 keys. The crypto library refuses SM2 signers and
 * checks SM2 signer infos without the Z value of the user ID, so these take over for SM2 keys
 * and hand every other key to the library's function of the same name. Structures in the GM
 * form are brought into the standard form first (gm_pkcs7.h).
 *
 * An SM2 signer signs with SM3 only. With signed attributes its signature covers
 * SM3(Z || DER(attributes)), Z of the default user ID "1234567812345678"; without them it
 * covers SM3(content) with no Z. */

/* PKCS7_add_signature: an SM2 signer info carries digest SM3 with a NULL parameter and
 * signature algorithm SM2-with-SM3 without parameters. Null on failure (also for an SM2 key
 * with another digest; a null digest means SM3 for SM2 keys). */
PKCS7_SIGNER_INFO *gm_pkcs7_add_signature(PKCS7 *p7, X509 *x509, EVP_PKEY *pkey, const EVP_MD *md);

/* PKCS7_add_attrib_content_type: 0 when the signer info has a contentType attribute already;
 * a null type means gm-pkcs7-data for an SM2 signer and pkcs7-data for any other. */
int gm_pkcs7_add_attrib_content_type(PKCS7_SIGNER_INFO *si, ASN1_OBJECT *coid);

/* PKCS7_dataFinal: SM2 signers with signed attributes get signingTime (unless present),
 * messageDigest and a signature with the default user ID; a key on a hardware token signs
 * through its own EC key method (gm_sm2_hardware.h). */
int gm_pkcs7_dataFinal(PKCS7 *p7, BIO *bio);

/* PKCS7_signatureVerify: 1 valid; -1 wrong digest or signature, or an SM2 signer whose digest
 * is not SM3; 0 internal failure (no digest stream for the signer's digest, no messageDigest
 * attribute, wrong structure type). */
int gm_pkcs7_signature_verify(BIO *bio, PKCS7 *p7, PKCS7_SIGNER_INFO *si, X509 *x509);

/* PKCS7_sign: an SM2 key gives outer type gm-pkcs7-signedData, inner type gm-pkcs7-data,
 * digest SM3 and contentType gm-pkcs7-data, returned in the GM form (ready for i2d_PKCS7). Flags
 * as the library's, except that PKCS7_STREAM and PKCS7_PARTIAL are refused for SM2 keys; other
 * keys are signed by the library. Null on failure. */
PKCS7 *gm_pkcs7_sign(X509 *signcert, EVP_PKEY *pkey, STACK_OF(X509) *certs, BIO *data, int flags);

/* PKCS7_verify for the signedData class: the signers are looked up as the library does; unless
 * PKCS7_NOVERIFY, each signer's chain is checked against the store with gm_x509_verify_cert
 * (purpose S/MIME signing, the PKCS#7's certificates as untrusted unless PKCS7_NOCHAIN, its CRLs
 * given); then the content (indata, or the inner octets) is read, copied to out when given, and
 * unless PKCS7_NOSIGS every signer info must pass gm_pkcs7_signature_verify.
 * 1 verified, 0 not. */
int gm_pkcs7_verify(PKCS7 *p7, STACK_OF(X509) *certs, X509_STORE *store, BIO *indata, BIO *out, int flags);

#ifdef __cplusplus
}
#endif

#endif

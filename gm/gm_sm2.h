#ifndef GM_SM2_H
#define GM_SM2_H

#include <openssl/evp.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The GM/T 0009 default user ID. The crypto library would otherwise hash an empty ID into Z. */
#define GM_SM2_DEFAULT_ID "1234567812345678"
#define GM_SM2_DEFAULT_ID_LEN 16

/* 1 when the key is an SM2 key. Keys on the SM2 curve decode as SM2 keys, so this is the only test. */
int gm_pkey_is_sm2(const EVP_PKEY *pkey);

/* Digest-sign and digest-verify initialisation for every key the system uses. An SM2 key takes
 * SM3 only and gets the default user ID; any other key is initialised as the library does.
 * Return 1 on success, 0 on failure (an SM2 key with another digest fails). */
int gm_digest_sign_init(EVP_MD_CTX *ctx, const EVP_MD *md, EVP_PKEY *pkey);
int gm_digest_verify_init(EVP_MD_CTX *ctx, const EVP_MD *md, EVP_PKEY *pkey);

/* One-shot verification of a signature over bytes, initialised as gm_digest_verify_init does.
 * 1 valid, 0 not (also when the context cannot be set up). */
int gm_digest_verify(EVP_PKEY *pkey, const EVP_MD *md, const unsigned char *sig, size_t siglen,
                     const unsigned char *tbs, size_t tbslen);

#ifdef __cplusplus
}
#endif

#endif

#ifndef GM_SM2_HARDWARE_H
#define GM_SM2_HARDWARE_H

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* SM2 signing with a key whose private half lives elsewhere, such as on a hardware token: this
 * layer computes Z and the message hash, the key's own EC key method makes the signature. */

/* Z = H(ENTL || ID || a || b || xG || yG || xA || yA) of GM/T 0009 into out, which holds the
 * digest's size. The ID is at most 8190 bytes. Return 1 on success, 0 on failure. */
int sm2_compute_z_digest(uint8_t *out, const EVP_MD *digest, const uint8_t *id, size_t id_len, const EC_KEY *key);

/* e = H(Z || message) into z, which holds md_size bytes, the digest's size. Return 1 or 0. */
int sm2_compute_msg_hash_value(const EVP_MD *digest, const EC_KEY *key, const uint8_t *id, size_t id_len,
                               const uint8_t *msg, size_t msg_len, uint8_t *z, int md_size);

/* 1 when the key is an SM2 key object of its own whose EC key signs through a method that is not
 * the library's (a PKCS#11 engine's, for one). */
int gm_sm2_is_hardware_key(const EVP_PKEY *pkey);

/* The signature (r, s) of the message with Z prepended, made by the key's own method; null for a
 * key that signs in software (those sign through gm_digest_sign_init). */
ECDSA_SIG *sm2_do_sign(const EC_KEY *key, const EVP_MD *digest, const uint8_t *id, size_t id_len,
                       const uint8_t *msg, size_t msg_len);

/* The DER signature (r, s) of the message with Z of the default user ID prepended, made by a
 * hardware SM2 key's own method, in a new *der (released with OPENSSL_free). Return its length,
 * 0 on failure. */
int gm_sm2_hardware_sign(EVP_PKEY *pkey, const EVP_MD *md, const uint8_t *msg, size_t msg_len, unsigned char **der);

/* Signs a request with a hardware SM2 key, SM2-with-SM3 over the default user ID. Return the
 * signature length, 0 on failure, like X509_REQ_sign. */
int gm_sm2_hardware_req_sign(X509_REQ *req, EVP_PKEY *pkey, const EVP_MD *md);

#ifdef __cplusplus
}
#endif

#endif

/*
 * Hashes a message for SM2 in software and leaves only the final signature to the EC_KEY_METHOD
 * attached to the key. The hash is built in two stages: Z from the user ID, curve and public key,
 * then e from Z and the message. sm2_do_sign hands e to the method's signing entry, and the two
 * outer signers encode what comes back, one as plain DER and one inside a certificate request. No
 * state outlives a call.
 */
#include "gm_sm2_hardware.h"

#include "gm_objects.h"
#include "gm_sm2.h"
#include "gm_x509.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>

/* The ID length is hashed as a 16-bit count of bits. 8190 bytes make 65520, which fits; 8192 would
   make 65536 and wrap to 0. */
#define GM_SM2_ID_MAX 8190
#define GM_SM2_CURVE_NUMBERS 6
/* The widest field of a named curve: P-521. */
#define GM_FIELD_BYTES_MAX 66

/* Each number is written big-endian and padded on the left with zeros, so leading zero bytes count
   in the hash: at width 32, a coordinate of 31 significant bytes goes in as 00 and then those 31. */
static int gm_digest_numbers(EVP_MD_CTX *hash, const BIGNUM *const *numbers, int count, int width)
{
    unsigned char buffer[GM_FIELD_BYTES_MAX];
    int i;

    /* Keeps the stack buffer from being overrun: a 571-bit binary field needs 72 bytes and is
       refused here. */
    if (width <= 0 || width > (int)sizeof(buffer))
        return 0;
    for (i = 0; i < count; ++i) {
        if (BN_bn2binpad(numbers[i], buffer, width) != width || !EVP_DigestUpdate(hash, buffer, (size_t)width))
            return 0;
    }
    return 1;
}

/* a, b, the base point and the public point, each as wide as the field prime. */
static int gm_digest_curve(EVP_MD_CTX *hash, const EC_GROUP *group, const EC_POINT *point, BN_CTX *ctx)
{
    /* Slots 0 to 5 are hashed in index order. The extra slot 6 receives the field prime, which
       only sets the width and is not hashed itself. */
    BIGNUM *numbers[GM_SM2_CURVE_NUMBERS + 1];
    int ok = 1;
    int i;

    BN_CTX_start(ctx);
    /* After one failed allocation ok stays 0, and the chain below is skipped without touching an
       unset slot. */
    for (i = 0; i <= GM_SM2_CURVE_NUMBERS; ++i)
        ok = ok && (numbers[i] = BN_CTX_get(ctx)) != NULL;
    ok = ok && EC_GROUP_get_curve(group, numbers[GM_SM2_CURVE_NUMBERS], numbers[0], numbers[1], ctx)
         && EC_POINT_get_affine_coordinates(group, EC_GROUP_get0_generator(group), numbers[2], numbers[3], ctx)
         && EC_POINT_get_affine_coordinates(group, point, numbers[4], numbers[5], ctx)
         && gm_digest_numbers(hash, (const BIGNUM *const *)numbers, GM_SM2_CURVE_NUMBERS,
                              BN_num_bytes(numbers[GM_SM2_CURVE_NUMBERS]));
    /* Must run on failure too, to match BN_CTX_start. It also releases the numbers, which belong
       to ctx and are not freed singly. */
    BN_CTX_end(ctx);
    return ok;
}

int sm2_compute_z_digest(uint8_t *out, const EVP_MD *digest, const uint8_t *id, size_t id_len, const EC_KEY *key)
{
    const EC_GROUP *group = key != NULL ? EC_KEY_get0_group(key) : NULL;
    const EC_POINT *point = key != NULL ? EC_KEY_get0_public_key(key) : NULL;
    /* Length of the ID in bits, high byte first: a 16-byte ID gives 128, stored as 00 80. */
    const unsigned char entl[2] = {(unsigned char)((id_len * 8) >> 8), (unsigned char)(id_len * 8)};
    EVP_MD_CTX *hash;
    BN_CTX *ctx;
    int ok;

    /* A null ID is accepted with length 0; the hash then starts with 00 00 and goes straight on to
       the curve. */
    if (out == NULL || digest == NULL || group == NULL || point == NULL || id_len > GM_SM2_ID_MAX
        || (id == NULL && id_len != 0))
        return 0;
    hash = EVP_MD_CTX_new();
    ctx = BN_CTX_new();
    ok = hash != NULL && ctx != NULL && EVP_DigestInit(hash, digest) && EVP_DigestUpdate(hash, entl, sizeof(entl))
         && EVP_DigestUpdate(hash, id, id_len) && gm_digest_curve(hash, group, point, ctx)
         && EVP_DigestFinal(hash, out, NULL);
    BN_CTX_free(ctx);
    EVP_MD_CTX_free(hash);
    return ok;
}

int sm2_compute_msg_hash_value(const EVP_MD *digest, const EC_KEY *key, const uint8_t *id, size_t id_len,
                               const uint8_t *msg, size_t msg_len, uint8_t *z, int md_size)
{
    EVP_MD_CTX *hash;
    int ok;

    /* The whole digest lands in z: a smaller size would be written past. */
    if (digest == NULL || md_size < 0 || md_size != EVP_MD_get_size(digest)) {
        ERR_raise(ERR_LIB_EVP, EVP_R_INVALID_DIGEST);
        return 0;
    }
    if (z == NULL || (hash = EVP_MD_CTX_new()) == NULL) {
        ERR_raise(ERR_LIB_EVP, ERR_R_MALLOC_FAILURE);
        return 0;
    }
    /* z is used twice: it receives Z, is fed back as the first input of the second hash, and is
       then overwritten with e. Its content means nothing unless 1 is returned. */
    ok = sm2_compute_z_digest(z, digest, id, id_len, key) && EVP_DigestInit(hash, digest)
         && EVP_DigestUpdate(hash, z, (size_t)md_size) && EVP_DigestUpdate(hash, msg, msg_len)
         && EVP_DigestFinal(hash, z, NULL);
    EVP_MD_CTX_free(hash);
    return ok;
}

/* Must match the third output of EC_KEY_METHOD_get_sign, which is the entry that returns a
   signature object rather than DER bytes. */
typedef ECDSA_SIG *(*gm_sign_sig_entry)(const unsigned char *digest, int digest_len, const BIGNUM *k_inverse,
                                         const BIGNUM *r, EC_KEY *key);

/* The method's own signing entry, or null when the library's software signs. */
static gm_sign_sig_entry gm_hardware_entry(const EC_KEY *key)
{
    const EC_KEY_METHOD *method = key != NULL ? EC_KEY_get_method(key) : NULL;
    gm_sign_sig_entry entry = NULL;

    if (method == NULL || method == EC_KEY_OpenSSL())
        return NULL;
    /* The entry stays null when the method does not supply it, and the key then counts as a
       software key. */
    EC_KEY_METHOD_get_sign(method, NULL, NULL, &entry);
    return entry;
}

/* Only a key object of its own holds an EC key directly; one of a provider keeps its key inside. */
int gm_sm2_is_hardware_key(const EVP_PKEY *pkey)
{
    return gm_pkey_is_sm2(pkey) && EVP_PKEY_get0_provider(pkey) == NULL
           && gm_hardware_entry(EVP_PKEY_get0_EC_KEY(pkey)) != NULL;
}

ECDSA_SIG *sm2_do_sign(const EC_KEY *key, const EVP_MD *digest, const uint8_t *id, size_t id_len,
                       const uint8_t *msg, size_t msg_len)
{
    gm_sign_sig_entry entry = gm_hardware_entry(key);
    uint8_t e[EVP_MAX_MD_SIZE];
    /* With no digest the size is -1, which sm2_compute_msg_hash_value rejects before e is written. */
    const int md_size = digest != NULL ? EVP_MD_get_size(digest) : -1;
    ECDSA_SIG *signature;

    if (entry == NULL || !sm2_compute_msg_hash_value(digest, key, id, id_len, msg, msg_len, e, md_size))
        return NULL;
    /* The two nulls mean that no nonce values were computed in advance, so producing them is up to
       the method. The signature belongs to the caller. */
    signature = entry(e, md_size, NULL, NULL, (EC_KEY *)key);
    OPENSSL_cleanse(e, sizeof(e));
    return signature;
}

/* *der must be null on entry: i2d_ECDSA_SIG allocates only then, and otherwise writes into the
   buffer given and moves the pointer. */
int gm_sm2_hardware_sign(EVP_PKEY *pkey, const EVP_MD *md, const uint8_t *msg, size_t msg_len, unsigned char **der)
{
    ECDSA_SIG *signature = sm2_do_sign(EVP_PKEY_get0_EC_KEY(pkey), md, (const uint8_t *)GM_SM2_DEFAULT_ID,
                                       GM_SM2_DEFAULT_ID_LEN, msg, msg_len);
    int length = signature != NULL ? i2d_ECDSA_SIG(signature, der) : 0;

    ECDSA_SIG_free(signature);
    return length > 0 ? length : 0;
}

static int gm_set_signature(X509_REQ *req, const ECDSA_SIG *signature)
{
    unsigned char *der = NULL;
    const int length = i2d_ECDSA_SIG(signature, &der);
    X509_ALGOR *algorithm = X509_ALGOR_new();
    ASN1_BIT_STRING *bits = ASN1_BIT_STRING_new();
    /* V_ASN1_UNDEF leaves the algorithm's parameters out of the encoding. The request takes a copy
       of the algorithm, so the local one is still freed below. */
    int ok = length > 0 && algorithm != NULL && bits != NULL
             && X509_ALGOR_set0(algorithm, OBJ_nid2obj(NID_SM2_SM3), V_ASN1_UNDEF, NULL)
             && ASN1_BIT_STRING_set(bits, der, length) && X509_REQ_set1_signature_algo(req, algorithm);

    if (ok) {
        /* A signature has no unused bits. */
        bits->flags &= ~(ASN1_STRING_FLAG_BITS_LEFT | 0x07);
        /* Without this flag the encoder derives the unused bits from trailing zeros: a signature
           ending in byte 0x10 would be recorded with 4 of them. */
        bits->flags |= ASN1_STRING_FLAG_BITS_LEFT;
        /* The request now owns the bit string; clearing the pointer turns the free below into a
           no-op. */
        X509_REQ_set0_signature(req, bits);
        bits = NULL;
    }
    ASN1_BIT_STRING_free(bits);
    X509_ALGOR_free(algorithm);
    OPENSSL_free(der);
    return ok ? length : 0;
}

int gm_sm2_hardware_req_sign(X509_REQ *req, EVP_PKEY *pkey, const EVP_MD *md)
{
    unsigned char *tbs = NULL;
    ECDSA_SIG *signature = NULL;
    int tbs_len;
    int length = 0;

    if (md == NULL || !EVP_MD_is_a(md, "SM3")) {
        ERR_raise_data(ERR_LIB_EVP, EVP_R_INVALID_DIGEST, "SM2 signs with SM3 only");
        return 0;
    }
    /* Encodes the request's contents afresh instead of reusing cached bytes. The signed part of a
       request does not name the signature algorithm, so the algorithm can be set after signing. */
    tbs_len = i2d_re_X509_REQ_tbs(req, &tbs);
    if (tbs_len > 0)
        signature = sm2_do_sign(EVP_PKEY_get0_EC_KEY(pkey), md, (const uint8_t *)GM_SM2_DEFAULT_ID,
                                GM_SM2_DEFAULT_ID_LEN, tbs, (size_t)tbs_len);
    if (signature != NULL)
        length = gm_set_signature(req, signature);
    ECDSA_SIG_free(signature);
    OPENSSL_free(tbs);
    /* Has to follow gm_set_signature, because the ID is only attached to a request whose signature
       algorithm is already SM2 with SM3. */
    if (length > 0 && !gm_x509_req_set_sm2_id(req))
        return 0;
    return length;
}

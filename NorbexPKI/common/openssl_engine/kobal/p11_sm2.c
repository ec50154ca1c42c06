/*
 * Provides the EC key method that leaves SM2 key generation and signing to the token. Generation
 * takes the engine's working session, creates the pair on the token, reads x and y back into the
 * EC_KEY and notes both object handles and the session on it. Signing runs through one function
 * that returns an ECDSA_SIG; the DER variant calls it and encodes the result. The private key
 * itself is not read by this code.
 */
#include "p11_internal.h"

#include <openssl/bn.h>
#include <openssl/ec.h>

#define PKCS11_SM2_SIGNATURE_LEN 64

static void pkcs11_sm2_templates(pkcs11_template *pub, pkcs11_template *priv, const pkcs11_key_names *names)
{
    /* Templates store addresses rather than copies, so these values are static to outlive the
       function; names must likewise live until the pair is generated. */
    static const CK_OBJECT_CLASS public_class = CKO_PUBLIC_KEY;
    static const CK_OBJECT_CLASS private_class = CKO_PRIVATE_KEY;
    static const CK_KEY_TYPE key_type = CKK_VENDOR_SM2;
    static const char subject[] = "Kobal Key Pair";
    /* Encryption and decryption are allowed only for a usage other than signing; signing and
       verifying are allowed for both. */
    const int exchange = names->usage != PKCS11_KEY_USAGE_SIGN;
    pkcs11_template_add(pub, CKA_CLASS, &public_class, sizeof(public_class));
    pkcs11_template_add_bool(pub, CKA_TOKEN, 1);
    pkcs11_template_add_bool(pub, CKA_MODIFIABLE, 0);
    pkcs11_template_add(pub, CKA_KEY_TYPE, &key_type, sizeof(key_type));
    pkcs11_template_add(pub, CKA_VENDOR_KEY_USAGE, &names->usage, 1);
    pkcs11_template_add_bool(pub, CKA_ENCRYPT, exchange);
    pkcs11_template_add_bool(pub, CKA_VERIFY, 1);
    pkcs11_template_add_bool(pub, CKA_WRAP, 1);
    pkcs11_template_add_bool(pub, CKA_PRIVATE, 0);
    pkcs11_template_add_names(pub, names);

    pkcs11_template_add(priv, CKA_CLASS, &private_class, sizeof(private_class));
    pkcs11_template_add(priv, CKA_KEY_TYPE, &key_type, sizeof(key_type));
    pkcs11_template_add(priv, CKA_SUBJECT, subject, sizeof(subject));
    pkcs11_template_add_bool(priv, CKA_PRIVATE, 1);
    pkcs11_template_add_bool(priv, CKA_MODIFIABLE, 0);
    pkcs11_template_add_bool(priv, CKA_DECRYPT, exchange);
    pkcs11_template_add_bool(priv, CKA_SIGN, 1);
    pkcs11_template_add_bool(priv, CKA_PRIVATE, 1);
    pkcs11_template_add_bool(priv, CKA_SENSITIVE, 1);
    pkcs11_template_add_bool(priv, CKA_TOKEN, 1);
    pkcs11_template_add_bool(priv, CKA_EXTRACTABLE, 0);
    pkcs11_template_add_bool(priv, CKA_UNWRAP, 1);
    pkcs11_template_add(priv, CKA_VENDOR_KEY_USAGE, &names->usage, 1);
    pkcs11_template_add_names(priv, names);
}

static int pkcs11_sm2_set_point(EC_KEY *key, const CK_ATTRIBUTE *values)
{
    const CK_ATTRIBUTE *x = pkcs11_find_attribute(values, 2, CKA_VENDOR_SM2_X);
    const CK_ATTRIBUTE *y = pkcs11_find_attribute(values, 2, CKA_VENDOR_SM2_Y);
    BIGNUM *bx;
    BIGNUM *by;
    int ok;
    if (x == NULL || y == NULL)
        return 0;
    bx = BN_bin2bn(x->pValue, (int)x->ulValueLen, NULL);
    by = BN_bin2bn(y->pValue, (int)y->ulValueLen, NULL);
    /* OpenSSL rejects coordinates that are not on the key's curve and keeps its own copy of the
       point, so both numbers are freed whatever the result. */
    ok = bx != NULL && by != NULL && EC_KEY_set_public_key_affine_coordinates(key, bx, by);
    BN_free(bx);
    BN_free(by);
    return ok;
}

static int pkcs11_SM2_generate_key(EC_KEY *key)
{
    pkcs11_template pub = {{{0, NULL, 0}}, 0};
    pkcs11_template priv = {{{0, NULL, 0}}, 0};
    pkcs11_key_pair pair = {0, 0};
    CK_ATTRIBUTE values[2] = {{CKA_VENDOR_SM2_X, NULL, 0}, {CKA_VENDOR_SM2_Y, NULL, 0}};
    pkcs11_key_names names;
    pkcs11_token *token = NULL;
    pkcs11_keyref ref = {NULL, key};
    CK_SESSION_HANDLE session;
    CK_RV rv;
    int ok;
    if (key == NULL)
        return 0;
    session = pkcs11_working_session(EC_KEY_get0_engine(key), &token);
    if (session == 0)
        return 0;
    pkcs11_key_names_derive(&names, token);
    pkcs11_sm2_templates(&pub, &priv, &names);
    if (pkcs11_generate_pair(session, CKM_VENDOR_SM2_KEY_PAIR_GEN, &pub, &priv, &pair) != CKR_OK)
        return 0;
    if (pkcs11_read_attributes(session, pair.public_key, values, 2, &rv) != PKCS11_READ_OK)
        return 0;
    ok = pkcs11_sm2_set_point(key, values);
    pkcs11_keyref_set(&ref, PKCS11_ANNOT_PRIVATE, pair.private_key);
    pkcs11_keyref_set(&ref, PKCS11_ANNOT_PUBLIC, pair.public_key);
    pkcs11_keyref_set(&ref, PKCS11_ANNOT_SESSION, session);
    pkcs11_free_attributes(values, 2);
    return ok;
}

/* The token signs the ready digest; its answer is r then s, 32 bytes each. */
static ECDSA_SIG *pkcs11_SM2_sign_sig(const unsigned char *digest, int digest_len, const BIGNUM *k_inverse,
                                      const BIGNUM *r, EC_KEY *key)
{
    const pkcs11_keyref ref = {NULL, key};
    unsigned char signature[PKCS11_SM2_SIGNATURE_LEN] = {0};
    CK_ULONG length = sizeof(signature);
    CK_OBJECT_HANDLE object = 0;
    CK_SESSION_HANDLE session;
    BIGNUM *sig_r;
    BIGNUM *sig_s;
    ECDSA_SIG *result;
    CK_RV rv;
    (void)k_inverse;
    (void)r;
    /* The length is cast to the unsigned CK_ULONG below, where -1 would turn into a huge size. */
    if (digest_len < 0)
        return NULL;
    /* The lock covers both starting the operation and C_Sign, because a started operation belongs
       to the session and another thread's call in between would disturb it. */
    pthread_mutex_lock(&g_mutex);
    session = pkcs11_keyref_begin(&ref, CKO_PRIVATE_KEY, CKM_VENDOR_SM2_SIGN, pFunctionList->C_SignInit,
                                  PKCS11_F_RSA_SIGN, PKCS11_R_SIGNINIT, &object);
    if (session == 0) {
        pthread_mutex_unlock(&g_mutex);
        return NULL;
    }
    rv = pFunctionList->C_Sign(session, (CK_BYTE *)digest, (CK_ULONG)digest_len, signature, &length);
    pthread_mutex_unlock(&g_mutex);
    /* An answer of another length is refused too, because the split below reads fixed offsets: r
       from bytes 0 to 31, s from 32 to 63. */
    if (rv != CKR_OK || length != PKCS11_SM2_SIGNATURE_LEN) {
        PKCS11errRv(PKCS11_F_RSA_SIGN, PKCS11_R_SIGN, rv);
        return NULL;
    }
    sig_r = BN_bin2bn(signature, PKCS11_SM2_COORDINATE_LEN, NULL);
    sig_s = BN_bin2bn(signature + PKCS11_SM2_COORDINATE_LEN, PKCS11_SM2_COORDINATE_LEN, NULL);
    result = ECDSA_SIG_new();
    /* ECDSA_SIG_set0 takes ownership of both numbers only when it succeeds, so the failure branch
       must free them itself. */
    if (sig_r == NULL || sig_s == NULL || result == NULL || !ECDSA_SIG_set0(result, sig_r, sig_s)) {
        BN_free(sig_r);
        BN_free(sig_s);
        ECDSA_SIG_free(result);
        return NULL;
    }
    return result;
}

/* The DER signature goes into the caller's buffer of ECDSA_size bytes, never past it. */
static int pkcs11_SM2_sign(int type, const unsigned char *digest, int digest_len, unsigned char *signature,
                           unsigned int *signature_len, const BIGNUM *k_inverse, const BIGNUM *r, EC_KEY *key)
{
    ECDSA_SIG *result = pkcs11_SM2_sign_sig(digest, digest_len, k_inverse, r, key);
    /* i2d_ECDSA_SIG moves the pointer it is given past the written bytes, hence this copy. */
    unsigned char *out = signature;
    int length;
    (void)type;
    if (result == NULL)
        return 0;
    /* The first pass only measures. With 256-bit numbers the largest encoding is 72 bytes: each
       number takes up to 33 bytes with its sign byte plus 2 of header, and the sequence header
       adds 2. */
    length = i2d_ECDSA_SIG(result, NULL);
    if (length <= 0 || length > ECDSA_size(key)) {
        ECDSA_SIG_free(result);
        return 0;
    }
    length = i2d_ECDSA_SIG(result, &out);
    ECDSA_SIG_free(result);
    if (length <= 0)
        return 0;
    *signature_len = (unsigned int)length;
    return 1;
}

EC_KEY_METHOD *pkcs11_ec_method(void)
{
    static EC_KEY_METHOD *pkcs11_ec = NULL;
    if (pkcs11_ec == NULL) {
        /* Starting from NULL gives an empty method table, so only key generation and signing are
           set. The table is built on the first call and shared by later ones; after a failed
           allocation the next call tries again. */
        pkcs11_ec = EC_KEY_METHOD_new(NULL);
        if (pkcs11_ec == NULL)
            return NULL;
        EC_KEY_METHOD_set_keygen(pkcs11_ec, pkcs11_SM2_generate_key);
        EC_KEY_METHOD_set_sign(pkcs11_ec, pkcs11_SM2_sign, NULL, pkcs11_SM2_sign_sig);
    }
    return pkcs11_ec;
}

/*
 * Implements the crypto library's RSA method with operations on a token. PKCS11_RSA builds the
 * table; its encryption, decryption, signing and verification entries let pkcs11_keyref_begin find
 * session and object and run the init call, then pass the data on that same session. Key
 * generation creates the pair on the token, reads the public half back and stores the handles on
 * the RSA, so later operations need no search. Temporary keys also carry delete marks, which the
 * finish entry acts on.
 */
#include "p11_internal.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/obj_mac.h>
#include <openssl/objects.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <stdio.h>

/* The common shape of C_Encrypt, C_Sign, C_VerifyRecover and C_Decrypt. out_len holds the room in
   out on entry and the length produced on return. */
typedef CK_RV (*pkcs11_data_call)(CK_SESSION_HANDLE session, CK_BYTE *in, CK_ULONG in_len, CK_BYTE *out,
                                  CK_ULONG *out_len);

/* How one of the four encryption and decryption entries runs on the token. */
typedef struct pkcs11_rsa_call {
    /* Error entries combine function with init_reason when the init call fails and with reason
       when the data call does. */
    int function;
    int init_reason;
    int reason;
    CK_OBJECT_CLASS object_class;
    /* Nonzero to hold g_mutex across the init and data calls, so that no other holder of it can
       use the session in between. */
    int locked;
    /* Nonzero to ask for the output length first; otherwise the data call is given the modulus
       size as capacity at once. */
    int query_length;
} pkcs11_rsa_call;

static const pkcs11_rsa_call pkcs11_public_encrypt_call = {
    PKCS11_F_RSA_PUB_ENC, PKCS11_R_ENCRYPTINIT, PKCS11_R_ENCRYPT, CKO_PUBLIC_KEY, 0, 1};
static const pkcs11_rsa_call pkcs11_private_encrypt_call = {
    PKCS11_F_RSA_PRIV_ENC, PKCS11_R_SIGNINIT, PKCS11_R_SIGN, CKO_PRIVATE_KEY, 1, 1};
static const pkcs11_rsa_call pkcs11_public_decrypt_call = {
    PKCS11_F_RSA_PUB_DEC, PKCS11_R_VERIFYRECOVERINIT, PKCS11_R_VERIFYRECOVER_OP, CKO_PUBLIC_KEY, 0, 1};
static const pkcs11_rsa_call pkcs11_private_decrypt_call = {
    PKCS11_F_RSA_PRIV_DEC, PKCS11_R_DECRYPTINIT, PKCS11_R_DECRYPT, CKO_PRIVATE_KEY, 0, 0};

/* A length query first, then the output; the output never takes more than its capacity. */
static CK_RV pkcs11_call_with_query(pkcs11_data_call call, CK_SESSION_HANDLE session, const unsigned char *in,
                                    int in_len, unsigned char *out, CK_ULONG capacity, CK_ULONG *length)
{
    CK_RV rv;
    *length = 0;
    /* A NULL output asks for the length only and leaves the operation active, so the second call
       needs no new init. */
    rv = call(session, (CK_BYTE *)in, (CK_ULONG)in_len, NULL, length);
    if (rv != CKR_OK)
        return rv;
    /* With a capacity of 256 and an answer of 300, the module is told 256; if it needs more it
       reports an error rather than write past the buffer. */
    if (*length > capacity)
        *length = capacity;
    return call(session, (CK_BYTE *)in, (CK_ULONG)in_len, out, length);
}

static int pkcs11_rsa_run(const pkcs11_rsa_call *c, pkcs11_init_call init, pkcs11_data_call data, int in_len,
                          const unsigned char *in, unsigned char *out, RSA *rsa, int padding)
{
    const pkcs11_keyref key = {rsa, NULL};
    /* The modulus size in bytes, 256 for a 2048-bit key, is taken as the room in out. */
    const CK_ULONG capacity = (CK_ULONG)RSA_size(rsa);
    CK_OBJECT_HANDLE object = 0;
    CK_SESSION_HANDLE session;
    CK_ULONG length = capacity;
    CK_RV rv;
    /* CKM_RSA_PKCS makes the module apply PKCS#1 v1.5 padding itself, so a request for another
       padding cannot be honoured. */
    if (padding != RSA_PKCS1_PADDING) {
        PKCS11err(c->function, PKCS11_R_UNKNOWN_PADDING_TYPE);
        return -1;
    }
    /* Refused ahead of the casts to CK_ULONG and of the lock, so there is nothing to undo. */
    if (in_len < 0)
        return -1;
    /* Taken before the init call, because that call is what occupies the session; both the failure
       path and the normal one release it. */
    if (c->locked)
        pthread_mutex_lock(&g_mutex);
    session = pkcs11_keyref_begin(&key, c->object_class, CKM_RSA_PKCS, init, c->function, c->init_reason, &object);
    /* pkcs11_keyref_begin has already reported the error, so only the lock is left to deal with. */
    if (session == 0) {
        if (c->locked)
            pthread_mutex_unlock(&g_mutex);
        return -1;
    }
    if (c->query_length)
        rv = pkcs11_call_with_query(data, session, in, in_len, out, capacity, &length);
    else
        rv = data(session, (CK_BYTE *)in, (CK_ULONG)in_len, out, &length);
    if (c->locked)
        pthread_mutex_unlock(&g_mutex);
    if (rv != CKR_OK) {
        PKCS11errRv(c->function, c->reason, rv);
        return -1;
    }
    return (int)length;
}

static int pkcs11_RSA_public_encrypt(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding)
{
    return pkcs11_rsa_run(&pkcs11_public_encrypt_call, pFunctionList->C_EncryptInit, pFunctionList->C_Encrypt,
                          flen, from, to, rsa, padding);
}

/* In PKCS#11 terms this is signing: C_Sign under CKM_RSA_PKCS pads the bytes as given and applies
   the private key, without hashing them. */
static int pkcs11_RSA_private_encrypt(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding)
{
    return pkcs11_rsa_run(&pkcs11_private_encrypt_call, pFunctionList->C_SignInit, pFunctionList->C_Sign, flen,
                          from, to, rsa, padding);
}

/* The counterpart of private encryption: C_VerifyRecover gives back the signed data with the
   padding removed. */
static int pkcs11_RSA_public_decrypt(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding)
{
    return pkcs11_rsa_run(&pkcs11_public_decrypt_call, pFunctionList->C_VerifyRecoverInit,
                          pFunctionList->C_VerifyRecover, flen, from, to, rsa, padding);
}

static int pkcs11_RSA_private_decrypt(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding)
{
    return pkcs11_rsa_run(&pkcs11_private_decrypt_call, pFunctionList->C_DecryptInit, pFunctionList->C_Decrypt,
                          flen, from, to, rsa, padding);
}

/* The data that C_Sign and C_Verify take. */
typedef struct pkcs11_sign_data {
    unsigned char *bytes;
    CK_ULONG length;
    size_t allocated; /* 0 when bytes is the caller's buffer */
} pkcs11_sign_data;

/* Wraps a digest with its algorithm identifier, which CKM_RSA_PKCS does not add by itself. The
   caller frees the result with X509_SIG_free; when it is NULL the error has already been reported
   under function. */
static X509_SIG *pkcs11_digest_info(int function, int type, const unsigned char *m, unsigned int m_len)
{
    ASN1_OBJECT *object = OBJ_nid2obj(type);
    X509_SIG *info;
    X509_ALGOR *algorithm = NULL;
    ASN1_OCTET_STRING *digest = NULL;
    if (object == NULL) {
        PKCS11err(function, PKCS11_R_UNKNOWN_ALGORITHM_TYPE);
        return NULL;
    }
    /* A NID can be known to the library and still have no object identifier, which would leave
       nothing to encode. */
    if (OBJ_length(object) == 0) {
        PKCS11err(function, PKCS11_R_UNKNOWN_ASN1_OBJECT_ID);
        return NULL;
    }
    info = X509_SIG_new();
    if (info == NULL) {
        PKCS11err(function, PKCS11_R_MALLOC_FAILURE);
        return NULL;
    }
    /* Both pointers lead into info, so freeing info releases them as well. */
    X509_SIG_getm(info, &algorithm, &digest);
    if (!X509_ALGOR_set0(algorithm, object, V_ASN1_NULL, NULL)
        || !ASN1_OCTET_STRING_set(digest, m, (int)m_len)) {
        X509_SIG_free(info);
        PKCS11err(function, PKCS11_R_MALLOC_FAILURE);
        return NULL;
    }
    return info;
}

/* A DigestInfo of the digest, or for MD5-SHA1 the 64 bytes as they are. */
static int pkcs11_prepare_sign_data(pkcs11_sign_data *data, int function, int type, const unsigned char *m,
                                    unsigned int m_len, const RSA *rsa)
{
    const int size = RSA_size(rsa);
    X509_SIG *info;
    unsigned char *p;
    int der_len;
    data->bytes = NULL;
    data->allocated = 0;
    if (type == NID_md5_sha1) {
        if (m_len != 64) {
            PKCS11err(function, PKCS11_R_INVALID_MESSAGE_LENGTH);
            return 0;
        }
        if (size < 63) {
            PKCS11err(function, PKCS11_R_DIGEST_TOO_BIG);
            return 0;
        }
        data->bytes = (unsigned char *)m;
        data->length = m_len;
        return 1;
    }
    info = pkcs11_digest_info(function, type, m, m_len);
    if (info == NULL)
        return 0;
    /* With NULL the encoder only measures. A SHA-256 digest gives 51 bytes: 19 of prefix and 32 of
       digest. */
    der_len = i2d_X509_SIG(info, NULL);
    if (der_len <= 0 || size < der_len - 1) {
        X509_SIG_free(info);
        PKCS11err(function, PKCS11_R_DIGEST_TOO_BIG);
        return 0;
    }
    /* The check above lets der_len reach size + 1, so the extra byte makes the largest accepted
       encoding fit. For a 2048-bit key the buffer has 257 bytes. */
    data->allocated = (size_t)size + 1;
    data->bytes = OPENSSL_zalloc(data->allocated);
    if (data->bytes == NULL) {
        X509_SIG_free(info);
        PKCS11err(function, PKCS11_R_MALLOC_FAILURE);
        return 0;
    }
    /* The encoder moves the pointer it is given past what it wrote, so it gets a copy and
       data->bytes keeps the start. */
    p = data->bytes;
    data->length = (CK_ULONG)i2d_X509_SIG(info, &p);
    X509_SIG_free(info);
    return 1;
}

static void pkcs11_release_sign_data(pkcs11_sign_data *data)
{
    /* A borrowed buffer is left alone. An owned one is wiped over its whole allocation, not just
       the encoded length. */
    if (data->allocated != 0)
        OPENSSL_clear_free(data->bytes, data->allocated);
}

static int pkcs11_RSA_sign(int type, const unsigned char *m, unsigned int m_len, unsigned char *signature,
                           unsigned int *signature_len, const RSA *rsa)
{
    const pkcs11_keyref key = {(RSA *)rsa, NULL};
    pkcs11_sign_data data;
    CK_OBJECT_HANDLE object = 0;
    /* Goes in as the room in signature and comes back as the length written. */
    CK_ULONG length = (CK_ULONG)RSA_size(rsa);
    CK_SESSION_HANDLE session;
    CK_RV rv;
    if (!pkcs11_prepare_sign_data(&data, PKCS11_F_RSA_SIGN, type, m, m_len, rsa))
        return 0;
    /* The data was prepared beforehand, so the lock covers only the init call and C_Sign, which
       must follow each other undisturbed. */
    pthread_mutex_lock(&g_mutex);
    session = pkcs11_keyref_begin(&key, CKO_PRIVATE_KEY, CKM_RSA_PKCS, pFunctionList->C_SignInit,
                                  PKCS11_F_RSA_SIGN, PKCS11_R_SIGNINIT, &object);
    if (session == 0) {
        pthread_mutex_unlock(&g_mutex);
        pkcs11_release_sign_data(&data);
        return 0;
    }
    rv = pFunctionList->C_Sign(session, data.bytes, data.length, signature, &length);
    pthread_mutex_unlock(&g_mutex);
    pkcs11_release_sign_data(&data);
    if (rv != CKR_OK) {
        PKCS11errRv(PKCS11_F_RSA_SIGN, PKCS11_R_SIGN, rv);
        return 0;
    }
    *signature_len = (unsigned int)length;
    return 1;
}

static int pkcs11_RSA_verify(int type, const unsigned char *m, unsigned int m_len, const unsigned char *signature,
                             unsigned int signature_len, const RSA *rsa)
{
    const pkcs11_keyref key = {(RSA *)rsa, NULL};
    pkcs11_sign_data data;
    CK_OBJECT_HANDLE object = 0;
    CK_SESSION_HANDLE session;
    CK_RV rv;
    if (!pkcs11_prepare_sign_data(&data, PKCS11_F_RSA_VERIFY, type, m, m_len, rsa))
        return 0;
    session = pkcs11_keyref_begin(&key, CKO_PUBLIC_KEY, CKM_RSA_PKCS, pFunctionList->C_VerifyInit,
                                  PKCS11_F_RSA_VERIFY, PKCS11_R_VERIFYRECOVER, &object);
    if (session == 0) {
        pkcs11_release_sign_data(&data);
        return 0;
    }
    rv = pFunctionList->C_Verify(session, data.bytes, data.length, (CK_BYTE *)signature, signature_len);
    pkcs11_release_sign_data(&data);
    /* A signature that does not match also arrives as an error code, such as
       CKR_SIGNATURE_INVALID, so it is logged and answered with 0 just like a failure of the
       module. */
    if (rv != CKR_OK) {
        PKCS11errRv(PKCS11_F_RSA_VERIFY, PKCS11_R_VERIFY, rv);
        return 0;
    }
    return 1;
}

static int pkcs11_RSA_init(RSA *rsa)
{
    /* Blinding protects private-key arithmetic done by the library; here the token does that
       arithmetic. */
    RSA_blinding_off(rsa);
    return 1;
}

/* Destroys one token object of the key and clears its annotations; 1 when nothing was to do. */
static int pkcs11_destroy_marked(const pkcs11_keyref *key, pkcs11_annotation mark, pkcs11_annotation object,
                                 CK_SESSION_HANDLE session)
{
    const CK_OBJECT_HANDLE handle = pkcs11_keyref_get(key, object);
    CK_RV rv;
    /* Without a mark, a handle or a session the object is left alone and this counts as success,
       so a key that was never marked passes through. */
    if (!pkcs11_keyref_get(key, mark) || handle == 0 || session == 0)
        return 1;
    rv = pFunctionList->C_DestroyObject(session, handle);
    if (rv != CKR_OK) {
        PKCS11errRv(PKCS11_F_RSA_FINISH, PKCS11_R_DESTROYOBJECT, rv);
        return 0;
    }
    /* Cleared only once the token has destroyed the object, so the stale handle is not used again;
       after a failure both annotations stay. */
    pkcs11_keyref_set(key, mark, 0);
    pkcs11_keyref_set(key, object, 0);
    return 1;
}

/* Destroys the token objects of a key marked for it; the crypto library frees the rest. */
static int pkcs11_RSA_finish(RSA *rsa)
{
    const pkcs11_keyref key = {rsa, NULL};
    const CK_SESSION_HANDLE session = pkcs11_keyref_get(&key, PKCS11_ANNOT_SESSION);
    /* The private object goes first. If destroying it fails, the public one is not tried and the
       answer is 0. */
    return pkcs11_destroy_marked(&key, PKCS11_ANNOT_DELETE_PRIVATE, PKCS11_ANNOT_PRIVATE, session)
           && pkcs11_destroy_marked(&key, PKCS11_ANNOT_DELETE_PUBLIC, PKCS11_ANNOT_PUBLIC, session);
}

/* Fills both templates for one generation call. A CK_ATTRIBUTE holds just a pointer to its value,
   so bits, exponent and names should stay valid until the pair exists; the class and type
   constants are static for that reason. */
static void pkcs11_rsa_templates(pkcs11_template *pub, pkcs11_template *priv, const pkcs11_key_names *names,
                                 const CK_ULONG *bits, const unsigned char *exponent, int exponent_len,
                                 int token_flag)
{
    static const CK_OBJECT_CLASS public_class = CKO_PUBLIC_KEY;
    static const CK_OBJECT_CLASS private_class = CKO_PRIVATE_KEY;
    static const CK_KEY_TYPE key_type = CKK_RSA;
    pkcs11_template_add(pub, CKA_CLASS, &public_class, sizeof(public_class));
    /* A flag of 1 makes a lasting token object, 0 a session object that goes away with its
       session. Both halves get the same flag. */
    pkcs11_template_add_bool(pub, CKA_TOKEN, token_flag);
    pkcs11_template_add_bool(pub, CKA_PRIVATE, 0);
    pkcs11_template_add_bool(pub, CKA_MODIFIABLE, 0);
    pkcs11_template_add(pub, CKA_KEY_TYPE, &key_type, sizeof(key_type));
    pkcs11_template_add(pub, CKA_MODULUS_BITS, bits, sizeof(*bits));
    pkcs11_template_add(pub, CKA_PUBLIC_EXPONENT, exponent, (CK_ULONG)exponent_len);
    pkcs11_template_add(pub, CKA_VENDOR_KEY_USAGE, &names->usage, 1);
    /* These flags mirror the private half: verify goes with sign, wrap with unwrap, and encryption
       is off as decryption is. */
    pkcs11_template_add_bool(pub, CKA_ENCRYPT, 0);
    pkcs11_template_add_bool(pub, CKA_VERIFY, 1);
    pkcs11_template_add_bool(pub, CKA_WRAP, 1);
    pkcs11_template_add_names(pub, names);

    pkcs11_template_add(priv, CKA_CLASS, &private_class, sizeof(private_class));
    pkcs11_template_add_bool(priv, CKA_TOKEN, token_flag);
    pkcs11_template_add_bool(priv, CKA_PRIVATE, 1);
    pkcs11_template_add_bool(priv, CKA_MODIFIABLE, 0);
    pkcs11_template_add(priv, CKA_KEY_TYPE, &key_type, sizeof(key_type));
    /* Together with CKA_EXTRACTABLE off, this keeps the private values from being read or wrapped
       out, so only the public half can be copied into the RSA. */
    pkcs11_template_add_bool(priv, CKA_SENSITIVE, 1);
    pkcs11_template_add_bool(priv, CKA_DECRYPT, 0);
    pkcs11_template_add_bool(priv, CKA_SIGN, 1);
    pkcs11_template_add_bool(priv, CKA_SIGN_RECOVER, 1);
    pkcs11_template_add_bool(priv, CKA_UNWRAP, 1);
    pkcs11_template_add_bool(priv, CKA_EXTRACTABLE, 0);
    pkcs11_template_add(priv, CKA_VENDOR_KEY_USAGE, &names->usage, 1);
    pkcs11_template_add_names(priv, names);
}

/* Gives each way the read can fail its own reason code. values must have exactly two entries,
   modulus and exponent; after success they stay filled and the caller releases them. */
static int pkcs11_rsa_read_public(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE *values)
{
    CK_RV rv;
    switch (pkcs11_read_attributes(session, object, values, 2, &rv)) {
    case PKCS11_READ_OK:
        break;
    case PKCS11_READ_QUERY_FAILED:
        /* The return value separates a refused or unknown attribute from other trouble:
           CKR_ATTRIBUTE_TYPE_INVALID gives the first reason, an invalid session the second. */
        PKCS11err(PKCS11_F_RSA_GEN_KEY, rv == CKR_ATTRIBUTE_SENSITIVE || rv == CKR_ATTRIBUTE_TYPE_INVALID
                                            ? PKCS11_R_ATTRIBUT_SENSITIVE_OR_INVALID
                                            : PKCS11_R_GETATTRIBUTVALUE);
        return 0;
    case PKCS11_READ_UNAVAILABLE:
        PKCS11err(PKCS11_F_RSA_GEN_KEY, PKCS11_R_NO_MODULUS_OR_NO_EXPONENT);
        return 0;
    case PKCS11_READ_NO_MEMORY:
        PKCS11err(PKCS11_F_RSA_GEN_KEY, PKCS11_R_GEN_KEY);
        return 0;
    case PKCS11_READ_VALUE_FAILED:
        PKCS11err(PKCS11_F_RSA_GEN_KEY, PKCS11_R_GETATTRIBUTVALUE);
        return 0;
    }
    if (pkcs11_find_attribute(values, 2, CKA_MODULUS) == NULL) {
        PKCS11err(PKCS11_F_RSA_GEN_KEY, PKCS11_R_NO_MODULUS);
        pkcs11_free_attributes(values, 2);
        return 0;
    }
    if (pkcs11_find_attribute(values, 2, CKA_PUBLIC_EXPONENT) == NULL) {
        PKCS11err(PKCS11_F_RSA_GEN_KEY, PKCS11_R_NO_EXPONENT);
        pkcs11_free_attributes(values, 2);
        return 0;
    }
    return 1;
}

/* The key takes the token's modulus and a copy of the requested exponent. */
static int pkcs11_rsa_adopt(RSA *rsa, const CK_ATTRIBUTE *values, BIGNUM *exponent, const pkcs11_key_pair *pair,
                            CK_SESSION_HANDLE session)
{
    const pkcs11_keyref key = {rsa, NULL};
    const CK_ATTRIBUTE *modulus = pkcs11_find_attribute(values, 2, CKA_MODULUS);
    /* modulus is used without a NULL test because pkcs11_rsa_read_public has already made sure
       that it is present. */
    BIGNUM *n = BN_bin2bn(modulus->pValue, (int)modulus->ulValueLen, NULL);
    /* RSA_set0_key takes both numbers or neither. On failure n is freed here, while exponent still
       belongs to the caller. */
    if (n == NULL || !RSA_set0_key(rsa, n, exponent, NULL)) {
        BN_free(n);
        return 0;
    }
    pkcs11_keyref_set(&key, PKCS11_ANNOT_PUBLIC, pair->public_key);
    pkcs11_keyref_set(&key, PKCS11_ANNOT_PRIVATE, pair->private_key);
    pkcs11_keyref_set(&key, PKCS11_ANNOT_SESSION, session);
    return 1;
}

/* Generates the pair on the token and gives rsa its public half and the handles; answers 1 on
   success, 0 otherwise. Failures leave through done, which releases whatever this function still
   owns. */
static int pkcs11_RSA_generate_key_with_mechanism(RSA *rsa, CK_MECHANISM_TYPE mechanism, int bits,
                                                  const BIGNUM *exponent, int token_flag)
{
    const pkcs11_keyref key = {rsa, NULL};
    /* Converted to the type that CKA_MODULUS_BITS takes, in a local because the template needs its
       address. */
    const CK_ULONG modulus_bits = (CK_ULONG)bits;
    pkcs11_template pub = {{{0, NULL, 0}}, 0};
    pkcs11_template priv = {{{0, NULL, 0}}, 0};
    pkcs11_key_pair pair = {0, 0};
    CK_ATTRIBUTE values[2] = {{CKA_MODULUS, NULL, 0}, {CKA_PUBLIC_EXPONENT, NULL, 0}};
    pkcs11_key_names names;
    pkcs11_token *token = NULL;
    BIGNUM *exponent_copy = NULL;
    unsigned char *exponent_bytes = NULL;
    int exponent_len = 0;
    int ok = 0;
    CK_SESSION_HANDLE session;
    CK_RV rv;
    puts("pkcs11_RSA_generate_key_with_mechanism");
    session = pkcs11_working_session(pkcs11_keyref_engine(&key), &token);
    pkcs11_key_names_derive(&names, token);
    exponent_copy = BN_dup(exponent);
    /* A failed copy and a failed conversion both end as NULL, so one test covers the two. */
    exponent_bytes = exponent_copy != NULL ? BN2Bin(exponent_copy, &exponent_len) : NULL;
    if (exponent_bytes == NULL) {
        PKCS11err(PKCS11_F_RSA_GEN_KEY, PKCS11_R_MALLOC_FAILURE);
        goto done;
    }
    pkcs11_rsa_templates(&pub, &priv, &names, &modulus_bits, exponent_bytes, exponent_len, token_flag);
    rv = pkcs11_generate_pair(session, mechanism, &pub, &priv, &pair);
    if (rv != CKR_OK) {
        PKCS11errRv(PKCS11_F_RSA_GEN_KEY, PKCS11_R_GEN_KEY, rv);
        goto done;
    }
    if (!pkcs11_rsa_read_public(session, pair.public_key, values))
        goto done;
    ok = pkcs11_rsa_adopt(rsa, values, exponent_copy, &pair, session);
    /* The RSA owns the copy now; without this, BN_free below would free it under the key. */
    if (ok)
        exponent_copy = NULL;
done:
    pkcs11_free_attributes(values, 2);
    OPENSSL_free(exponent_bytes);
    BN_free(exponent_copy);
    return ok;
}

/* Keys made through the method table are lasting token objects. The callback gets no progress
   calls, since the module does the work in one step. */
static int pkcs11_RSA_generate_key(RSA *rsa, int bits, BIGNUM *exponent, BN_GENCB *callback)
{
    (void)callback;
    return pkcs11_RSA_generate_key_with_mechanism(rsa, CKM_RSA_PKCS_KEY_PAIR_GEN, bits, exponent, 1);
}

/* Makes a key meant to last no longer than its RSA: session objects on the token, with delete
   marks that pkcs11_RSA_finish acts on. The caller owns the RSA returned. */
RSA *pkcs11_RSA_generate_tmp_key(int bits, const BIGNUM *exponent)
{
    RSA *rsa = RSA_new();
    pkcs11_keyref key = {rsa, NULL};
    if (rsa == NULL)
        return NULL;
    if (!pkcs11_RSA_generate_key_with_mechanism(rsa, CKM_RSA_PKCS_KEY_PAIR_GEN, bits, exponent, 0)) {
        RSA_free(rsa);
        return NULL;
    }
    /* Set only after generation has succeeded, when there are objects to destroy. */
    pkcs11_keyref_set(&key, PKCS11_ANNOT_DELETE_PUBLIC, 1);
    pkcs11_keyref_set(&key, PKCS11_ANNOT_DELETE_PRIVATE, 1);
    return rsa;
}

/* Builds the table on first use and then answers the same pointer, so callers must not free it. */
RSA_METHOD *PKCS11_RSA(void)
{
    static RSA_METHOD *pkcs11_rsa = NULL;
    RSA_METHOD *method;
    if (pkcs11_rsa != NULL)
        return pkcs11_rsa;
    method = RSA_meth_new("PKCS#11 RSA", 0);
    if (method == NULL || !RSA_meth_set_pub_enc(method, pkcs11_RSA_public_encrypt)
        || !RSA_meth_set_pub_dec(method, pkcs11_RSA_public_decrypt)
        || !RSA_meth_set_priv_enc(method, pkcs11_RSA_private_encrypt)
        || !RSA_meth_set_priv_dec(method, pkcs11_RSA_private_decrypt)
        || !RSA_meth_set_init(method, pkcs11_RSA_init) || !RSA_meth_set_finish(method, pkcs11_RSA_finish)
        || !RSA_meth_set_sign(method, pkcs11_RSA_sign) || !RSA_meth_set_verify(method, pkcs11_RSA_verify)
        || !RSA_meth_set_keygen(method, pkcs11_RSA_generate_key)) {
        RSA_meth_free(method);
        return NULL;
    }
    /* Kept only when every setter has succeeded; a partly built table is freed above and the next
       call starts over. */
    pkcs11_rsa = method;
    return pkcs11_rsa;
}

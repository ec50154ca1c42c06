/*
 * Turns a key object on a token into an EVP_PKEY. The public and private loaders differ only in
 * the object class they pass to pkcs11_load_key, which finds the object by key_id, reads its
 * numbers, builds an RSA from them and annotates it with object and session. Those annotations let
 * later token operations skip the search. A failure at any step gives NULL.
 */
#include "p11_internal.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#define PKCS11_RSA_PARTS 7

static BIGNUM *pkcs11_number(const CK_ATTRIBUTE *value)
{
    return BN_bin2bn(value->pValue, (int)value->ulValueLen, NULL);
}

/* n, e, p, q, dmp1, dmq1 and iqmp, in the order the template asks for them. */
static RSA *pkcs11_rsa_from_values(const CK_ATTRIBUTE *values)
{
    RSA *rsa = RSA_new();
    BIGNUM *n[PKCS11_RSA_PARTS] = {NULL};
    int i;
    if (rsa == NULL)
        return NULL;
    for (i = 0; i < PKCS11_RSA_PARTS; ++i) {
        n[i] = pkcs11_number(&values[i]);
        if (n[i] == NULL)
            goto fail;
    }
    if (!RSA_set0_key(rsa, n[0], n[1], NULL))
        goto fail;
    /* RSA_set0_key now owns both numbers. Clearing the entries keeps the fail path from freeing
       them a second time after RSA_free. */
    n[0] = n[1] = NULL;
    if (!RSA_set0_factors(rsa, n[2], n[3]))
        goto fail;
    n[2] = n[3] = NULL;
    if (!RSA_set0_crt_params(rsa, n[4], n[5], n[6]))
        goto fail;
    return rsa;
fail:
    for (i = 0; i < PKCS11_RSA_PARTS; ++i)
        BN_free(n[i]);
    RSA_free(rsa);
    return NULL;
}

EVP_PKEY *pkcs11_load_key(ENGINE *engine, const char *key_id, CK_OBJECT_CLASS object_class)
{
    CK_ATTRIBUTE values[PKCS11_RSA_PARTS] = {
        {CKA_MODULUS, NULL, 0},  {CKA_PUBLIC_EXPONENT, NULL, 0}, {CKA_PRIME_1, NULL, 0},
        {CKA_PRIME_2, NULL, 0},  {CKA_EXPONENT_1, NULL, 0},      {CKA_EXPONENT_2, NULL, 0},
        {CKA_COEFFICIENT, NULL, 0}};
    CK_OBJECT_HANDLE object = 0;
    CK_SESSION_HANDLE session = pkcs11_getSession(engine, NULL, NULL, key_id, NULL, object_class, &object);
    pkcs11_keyref ref = {NULL, NULL};
    RSA *rsa;
    EVP_PKEY *key;
    CK_RV rv;
    if (session == 0 || object == 0)
        return NULL;
    if (pkcs11_read_attributes(session, object, values, PKCS11_RSA_PARTS, &rv) != PKCS11_READ_OK)
        return NULL;
    rsa = pkcs11_rsa_from_values(values);
    /* BN_bin2bn copied the bytes, so the values can go whether or not the key was built. */
    pkcs11_free_attributes(values, PKCS11_RSA_PARTS);
    if (rsa == NULL)
        return NULL;
    ref.rsa = rsa;
    pkcs11_keyref_store(&ref, object_class, object, session);
    key = EVP_PKEY_new();
    /* key takes over rsa only when the assignment succeeds, so on failure the two are freed
       separately; EVP_PKEY_free accepts NULL. */
    if (key == NULL || !EVP_PKEY_assign_RSA(key, rsa)) {
        EVP_PKEY_free(key);
        RSA_free(rsa);
        return NULL;
    }
    return key;
}

EVP_PKEY *pkcs11_load_privkey(ENGINE *engine, const char *key_id, UI_METHOD *ui, void *data)
{
    (void)ui;
    (void)data;
    return pkcs11_load_key(engine, key_id, CKO_PRIVATE_KEY);
}

EVP_PKEY *pkcs11_load_pubkey(ENGINE *engine, const char *key_id, UI_METHOD *ui, void *data)
{
    (void)ui;
    (void)data;
    return pkcs11_load_key(engine, key_id, CKO_PUBLIC_KEY);
}

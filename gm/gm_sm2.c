/*
 * Prepares digest signing and verification so that SM2 keys use SM3 with the default user ID,
 * while other keys are initialised as the library does. Both init functions share gm_digest_init,
 * which checks the digest, initialises the context and then sets the ID; gm_digest_verify runs a
 * complete check on top of that.
 */
#include "gm_sm2.h"

#include <openssl/err.h>

int gm_pkey_is_sm2(const EVP_PKEY *pkey)
{
    return pkey != NULL && EVP_PKEY_is_a(pkey, "SM2");
}

/* SM2 with any digest but SM3 would sign under an empty ID: no peer could check it. */
static int gm_digest_allowed(const EVP_MD *md, const EVP_PKEY *pkey)
{
    if (!gm_pkey_is_sm2(pkey))
        return 1;
    if (md != NULL && EVP_MD_is_a(md, "SM3"))
        return 1;
    ERR_raise_data(ERR_LIB_EVP, EVP_R_INVALID_DIGEST, "SM2 signs with SM3 only");
    return 0;
}

static int gm_set_default_id(EVP_PKEY_CTX *pctx, const EVP_PKEY *pkey)
{
    if (!gm_pkey_is_sm2(pkey))
        return 1;
    return EVP_PKEY_CTX_set1_id(pctx, GM_SM2_DEFAULT_ID, GM_SM2_DEFAULT_ID_LEN) > 0;
}

static int gm_digest_init(EVP_MD_CTX *ctx, const EVP_MD *md, EVP_PKEY *pkey, int sign)
{
    EVP_PKEY_CTX *pctx = NULL;
    int initialised;

    if (!gm_digest_allowed(md, pkey))
        return 0;
    initialised = sign ? EVP_DigestSignInit(ctx, &pctx, md, NULL, pkey) : EVP_DigestVerifyInit(ctx, &pctx, md, NULL, pkey);
    /* The ID can be set only now, because initialisation creates pctx, and it must be set before
       any data is added, since Z is hashed ahead of the message. ctx owns pctx. */
    return initialised == 1 && gm_set_default_id(pctx, pkey);
}

int gm_digest_sign_init(EVP_MD_CTX *ctx, const EVP_MD *md, EVP_PKEY *pkey)
{
    return gm_digest_init(ctx, md, pkey, 1);
}

int gm_digest_verify_init(EVP_MD_CTX *ctx, const EVP_MD *md, EVP_PKEY *pkey)
{
    return gm_digest_init(ctx, md, pkey, 0);
}

int gm_digest_verify(EVP_PKEY *pkey, const EVP_MD *md, const unsigned char *sig, size_t siglen,
                     const unsigned char *tbs, size_t tbslen)
{
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    int ok = ctx != NULL && gm_digest_verify_init(ctx, md, pkey) && EVP_DigestVerify(ctx, sig, siglen, tbs, tbslen) == 1;

    EVP_MD_CTX_free(ctx);
    return ok;
}

#include "gm_x509.h"

#include "gm_objects.h"
#include "gm_sm2.h"
#include "gm_sm2_hardware.h"

#include <openssl/crypto.h>

static ASN1_OCTET_STRING *gm_default_id(void)
{
    ASN1_OCTET_STRING *id = ASN1_OCTET_STRING_new();

    if (id != NULL && !ASN1_OCTET_STRING_set(id, (const unsigned char *)GM_SM2_DEFAULT_ID, GM_SM2_DEFAULT_ID_LEN)) {
        ASN1_OCTET_STRING_free(id);
        return NULL;
    }
    return id;
}

int gm_x509_set_sm2_id(X509 *cert)
{
    ASN1_OCTET_STRING *id;

    if (X509_get_signature_nid(cert) != NID_SM2_SM3 || X509_get0_distinguishing_id(cert) != NULL)
        return 1;
    if ((id = gm_default_id()) == NULL)
        return 0;
    X509_set0_distinguishing_id(cert, id);
    return 1;
}

int gm_x509_req_set_sm2_id(X509_REQ *req)
{
    ASN1_OCTET_STRING *id;

    if (X509_REQ_get_signature_nid(req) != NID_SM2_SM3 || X509_REQ_get0_distinguishing_id(req) != NULL)
        return 1;
    if ((id = gm_default_id()) == NULL)
        return 0;
    X509_REQ_set0_distinguishing_id(req, id);
    return 1;
}

static EVP_MD_CTX *gm_sign_context(EVP_PKEY *pkey, const EVP_MD *md)
{
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();

    if (ctx != NULL && !gm_digest_sign_init(ctx, md, pkey)) {
        EVP_MD_CTX_free(ctx);
        return NULL;
    }
    return ctx;
}

int gm_x509_sign(X509 *cert, EVP_PKEY *pkey, const EVP_MD *md)
{
    EVP_MD_CTX *ctx = gm_sign_context(pkey, md);
    int len = ctx != NULL ? X509_sign_ctx(cert, ctx) : 0;

    EVP_MD_CTX_free(ctx);
    if (len > 0 && !gm_x509_set_sm2_id(cert))
        return 0;
    return len;
}

int gm_x509_req_sign(X509_REQ *req, EVP_PKEY *pkey, const EVP_MD *md)
{
    EVP_MD_CTX *ctx;

    if (gm_sm2_is_hardware_key(pkey))
        return gm_sm2_hardware_req_sign(req, pkey, md);
    ctx = gm_sign_context(pkey, md);
    int len = ctx != NULL ? X509_REQ_sign_ctx(req, ctx) : 0;

    EVP_MD_CTX_free(ctx);
    if (len > 0 && !gm_x509_req_set_sm2_id(req))
        return 0;
    return len;
}

int gm_x509_crl_sign(X509_CRL *crl, EVP_PKEY *pkey, const EVP_MD *md)
{
    EVP_MD_CTX *ctx = gm_sign_context(pkey, md);
    int len = ctx != NULL ? X509_CRL_sign_ctx(crl, ctx) : 0;

    EVP_MD_CTX_free(ctx);
    return len;
}

int gm_x509_verify(X509 *cert, EVP_PKEY *pkey)
{
    if (!gm_x509_set_sm2_id(cert))
        return -1;
    return X509_verify(cert, pkey);
}

int gm_x509_req_verify(X509_REQ *req, EVP_PKEY *pkey)
{
    if (!gm_x509_req_set_sm2_id(req))
        return -1;
    return X509_REQ_verify(req, pkey);
}

/* The library's chain check, kept for the duration of one gm_x509_verify_cert call. */
struct gm_chain_check {
    X509_STORE_CTX_verify_fn library_check;
};

static CRYPTO_ONCE gm_chain_index_once = CRYPTO_ONCE_STATIC_INIT;
static int gm_chain_index = -1;

static void gm_new_chain_index(void)
{
    gm_chain_index = X509_STORE_CTX_get_ex_new_index(0, NULL, NULL, NULL, NULL);
}

/* Runs once the chain is built and before any of its signatures is checked. */
static int gm_check_chain(X509_STORE_CTX *ctx)
{
    struct gm_chain_check *check = X509_STORE_CTX_get_ex_data(ctx, gm_chain_index);
    STACK_OF(X509) *chain = X509_STORE_CTX_get0_chain(ctx);
    int i;

    for (i = 0; i < sk_X509_num(chain); i++) {
        if (!gm_x509_set_sm2_id(sk_X509_value(chain, i))) {
            X509_STORE_CTX_set_error(ctx, X509_V_ERR_OUT_OF_MEM);
            return -1;
        }
    }
    return check->library_check(ctx);
}

int gm_x509_verify_cert(X509_STORE_CTX *ctx)
{
    struct gm_chain_check check;
    int ret;

    if (!CRYPTO_THREAD_run_once(&gm_chain_index_once, gm_new_chain_index) || gm_chain_index < 0)
        return -1;
    check.library_check = X509_STORE_CTX_get_verify(ctx);
    if (check.library_check == NULL || !X509_STORE_CTX_set_ex_data(ctx, gm_chain_index, &check))
        return -1;
    X509_STORE_CTX_set_verify(ctx, gm_check_chain);
    ret = X509_verify_cert(ctx);
    X509_STORE_CTX_set_verify(ctx, check.library_check);
    X509_STORE_CTX_set_ex_data(ctx, gm_chain_index, NULL);
    return ret;
}

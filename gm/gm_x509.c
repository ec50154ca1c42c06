/*
 * Gives certificates and requests the default SM2 user ID, and signs and verifies them and CRLs
 * with it. On certificates and requests the ID is stored in the object, where the library's
 * verification picks it up; a CRL has its signed bytes cut out of its encoding and verified
 * directly. gm_x509_verify_cert joins the two by replacing the context's chain check and callback
 * during one call. Both replacements find their state through an ex_data index that is created
 * once and shared by all calls.
 */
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

    /* Having nothing to do counts as success, so callers can pass any certificate, and pass it
       repeatedly. */
    if (X509_get_signature_nid(cert) != NID_SM2_SM3 || X509_get0_distinguishing_id(cert) != NULL)
        return 1;
    if ((id = gm_default_id()) == NULL)
        return 0;
    /* Ownership of id moves to the certificate, so it is not freed here. */
    X509_set0_distinguishing_id(cert, id);
    return 1;
}

int gm_x509_set_sm2_ids(const STACK_OF(X509) *certs)
{
    int i;

    /* A null list has a count of -1, so the loop is skipped and the result is 1. */
    for (i = 0; i < sk_X509_num(certs); i++) {
        if (!gm_x509_set_sm2_id(sk_X509_value(certs, i)))
            return 0;
    }
    return 1;
}

int gm_x509_store_set_sm2_ids(X509_STORE *store)
{
    STACK_OF(X509) *certs;
    int ok;

    if (store == NULL)
        return 1;
    /* The list is a new one, but it refers to the store's own certificate objects. Setting the ID
       therefore reaches the store, and freeing the list only drops the extra references. */
    if ((certs = X509_STORE_get1_all_certs(store)) == NULL)
        return 0;
    ok = gm_x509_set_sm2_ids(certs);
    sk_X509_pop_free(certs, X509_free);
    return ok;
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

    /* The context is returned only when it is ready to sign; the caller frees it. */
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
    /* The ID can only be set after signing, because gm_x509_set_sm2_id looks at the signature
       algorithm that signing writes into the certificate. */
    if (len > 0 && !gm_x509_set_sm2_id(cert))
        return 0;
    return len;
}

int gm_x509_req_sign(X509_REQ *req, EVP_PKEY *pkey, const EVP_MD *md)
{
    EVP_MD_CTX *ctx;

    /* Decided before any context is made: such a key signs through its own EC key method rather
       than through gm_digest_sign_init. */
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

/* The first element of a DER SEQUENCE, as it stands: for a CRL, the signed part. */
static int gm_first_element(const unsigned char *der, long size, const unsigned char **element, long *length)
{
    const unsigned char *cursor = der;
    long content = 0;
    int tag, cls;

    /* Bit 0x80 of the result reports a bad header. On success the cursor has moved past the outer
       header to the first element. */
    if (ASN1_get_object(&cursor, &content, &tag, &cls, size) & 0x80)
        return 0;
    *element = cursor;
    /* The limit shrinks by the bytes already passed. For 30 08 30 03 followed by content, the
       element starts at offset 2 and its own header takes 2 bytes, so with 3 bytes of content the
       length is 5. */
    if (ASN1_get_object(&cursor, &content, &tag, &cls, size - (cursor - der)) & 0x80)
        return 0;
    *length = (cursor - *element) + content;
    return 1;
}

static int gm_crl_verify_sm2(X509_CRL *crl, EVP_PKEY *pkey)
{
    unsigned char *der = NULL;
    const unsigned char *tbs = NULL;
    const ASN1_BIT_STRING *signature = NULL;
    long tbs_length = 0;
    int size = i2d_X509_CRL(crl, &der);
    /* Stays -1, meaning not checkable, when the CRL cannot be encoded or taken apart. */
    int ok = -1;

    X509_CRL_get0_signature(crl, &signature, NULL);
    if (size > 0 && gm_first_element(der, size, &tbs, &tbs_length))
        ok = gm_digest_verify(pkey, EVP_sm3(), ASN1_STRING_get0_data(signature), (size_t)ASN1_STRING_length(signature),
                              tbs, (size_t)tbs_length);
    OPENSSL_free(der);
    return ok;
}

int gm_x509_crl_verify(X509_CRL *crl, EVP_PKEY *pkey)
{
    if (X509_CRL_get_signature_nid(crl) != NID_SM2_SM3)
        return X509_CRL_verify(crl, pkey);
    /* A key of another type cannot have made this signature, so the answer is invalid rather than
       an error. */
    if (!gm_pkey_is_sm2(pkey))
        return 0;
    return gm_crl_verify_sm2(crl, pkey);
}

/* The library's chain check and the caller's callback, kept for one gm_x509_verify_cert call. */
struct gm_chain_check {
    /* Called by gm_check_chain once the IDs are in place. */
    X509_STORE_CTX_verify_fn library_check;
    /* Receives every verification event that gm_verify_callback does not settle itself. */
    X509_STORE_CTX_verify_cb caller_callback;
};

static CRYPTO_ONCE gm_chain_index_once = CRYPTO_ONCE_STATIC_INIT;
/* Remains -1 if the library cannot provide an index, and gm_x509_verify_cert then gives up. */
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
            /* Recorded so that the caller can tell running out of memory from a bad certificate. */
            X509_STORE_CTX_set_error(ctx, X509_V_ERR_OUT_OF_MEM);
            return -1;
        }
    }
    return check->library_check(ctx);
}

/* The issuer the library chose for the current CRL, else the one it falls back to. */
static X509 *gm_crl_issuer(X509_STORE_CTX *ctx)
{
    STACK_OF(X509) *chain = X509_STORE_CTX_get0_chain(ctx);
    X509 *issuer = X509_STORE_CTX_get0_current_issuer(ctx);
    int depth = X509_STORE_CTX_get_error_depth(ctx);

    if (issuer != NULL)
        return issuer;
    /* The fallback is the next certificate up, or the last one for a root that issues its own CRL:
       in a chain of 3, depth 0 gives index 1 and depth 2 gives index 2. An empty chain yields
       null, which the caller handles. */
    return sk_X509_value(chain, depth + 1 < sk_X509_num(chain) ? depth + 1 : sk_X509_num(chain) - 1);
}

static int gm_crl_signature_holds(X509_STORE_CTX *ctx)
{
    X509_CRL *crl = X509_STORE_CTX_get0_current_crl(ctx);
    X509 *issuer;

    if (crl == NULL || X509_CRL_get_signature_nid(crl) != NID_SM2_SM3 || (issuer = gm_crl_issuer(ctx)) == NULL)
        return 0;
    /* Comparing with 1 makes -1, a CRL that could not be checked, count as a failed signature. */
    return gm_x509_crl_verify(crl, X509_get0_pubkey(issuer)) == 1;
}

static int gm_verify_callback(int ok, X509_STORE_CTX *ctx)
{
    struct gm_chain_check *check = X509_STORE_CTX_get_ex_data(ctx, gm_chain_index);

    /* Only this one error is checked again. Clearing it and returning 1 lets verification continue
       as if the library had accepted the signature. */
    if (!ok && X509_STORE_CTX_get_error(ctx) == X509_V_ERR_CRL_SIGNATURE_FAILURE && gm_crl_signature_holds(ctx)) {
        X509_STORE_CTX_set_error(ctx, X509_V_OK);
        return 1;
    }
    return check->caller_callback(ok, ctx);
}

int gm_x509_verify_cert(X509_STORE_CTX *ctx)
{
    /* Lives on this stack frame while the context points to it, so the context must be restored
       before returning. */
    struct gm_chain_check check;
    int ret;

    if (!CRYPTO_THREAD_run_once(&gm_chain_index_once, gm_new_chain_index) || gm_chain_index < 0)
        return -1;
    /* Both must be read before they are replaced below. X509_STORE_CTX_init fills them in, so a
       context that was not initialised ends in -1. */
    check.library_check = X509_STORE_CTX_get_verify(ctx);
    check.caller_callback = X509_STORE_CTX_get_verify_cb(ctx);
    if (check.library_check == NULL || check.caller_callback == NULL
        || !X509_STORE_CTX_set_ex_data(ctx, gm_chain_index, &check))
        return -1;
    X509_STORE_CTX_set_verify(ctx, gm_check_chain);
    X509_STORE_CTX_set_verify_cb(ctx, gm_verify_callback);
    ret = X509_verify_cert(ctx);
    /* Undone for every result of X509_verify_cert, so that later use of the context cannot reach
       the replaced functions with the pointer to check gone. */
    X509_STORE_CTX_set_verify(ctx, check.library_check);
    X509_STORE_CTX_set_verify_cb(ctx, check.caller_callback);
    X509_STORE_CTX_set_ex_data(ctx, gm_chain_index, NULL);
    return ret;
}

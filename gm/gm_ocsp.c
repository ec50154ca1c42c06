/*
 * Signs and verifies OCSP basic responses, with a path of its own for SM2. Signing prepares the
 * digest context here and lets OpenSSL build the response with it. Verifying checks an SM2
 * signature here first and then leaves the remaining checks to OpenSSL.
 */
#include "gm_ocsp.h"

#include "gm_objects.h"
#include "gm_sm2.h"
#include "gm_x509.h"

#include <openssl/err.h>
#include <openssl/x509.h>

int gm_ocsp_basic_sign(OCSP_BASICRESP *brsp, X509 *signer, EVP_PKEY *key, const EVP_MD *md,
                       STACK_OF(X509) *certs, unsigned long flags)
{
    EVP_MD_CTX *ctx;
    int ok;

    if (!gm_pkey_is_sm2(key))
        return OCSP_basic_sign(brsp, signer, key, md, certs, flags);
    ctx = EVP_MD_CTX_new();
    ok = ctx != NULL && gm_digest_sign_init(ctx, md, key) && OCSP_basic_sign_ctx(brsp, signer, ctx, certs, flags);
    EVP_MD_CTX_free(ctx);
    return ok;
}

static int gm_signature_holds(OCSP_BASICRESP *bs, X509 *signer)
{
    const ASN1_OCTET_STRING *signature = OCSP_resp_get0_signature(bs);
    unsigned char *tbs = NULL;
    /* The signed bytes are the DER encoding of the response data. If encoding fails, the size is
       not positive and the signature counts as not holding. */
    int size = i2d_OCSP_RESPDATA(OCSP_resp_get0_respdata(bs), &tbs);
    EVP_PKEY *key = X509_get0_pubkey(signer);
    int ok = size > 0 && gm_pkey_is_sm2(key)
        && gm_digest_verify(key, EVP_sm3(), ASN1_STRING_get0_data(signature), (size_t)ASN1_STRING_length(signature), tbs,
                            (size_t)size);

    OPENSSL_free(tbs);
    return ok;
}

static int gm_sm2_signed(const OCSP_BASICRESP *bs)
{
    const X509_ALGOR *algorithm = OCSP_resp_get0_tbs_sigalg(bs);

    return OBJ_obj2nid(algorithm->algorithm) == NID_SM2_SM3;
}

static int gm_check_sm2_signature(OCSP_BASICRESP *bs, STACK_OF(X509) *certs)
{
    X509 *signer = NULL;

    /* The signer is borrowed from the response or from certs, so it is not freed here. */
    if (OCSP_resp_get0_signer(bs, &signer, certs) != 1) {
        ERR_raise(ERR_LIB_OCSP, OCSP_R_SIGNER_CERTIFICATE_NOT_FOUND);
        return 0;
    }
    if (!gm_signature_holds(bs, signer)) {
        ERR_raise(ERR_LIB_OCSP, OCSP_R_SIGNATURE_FAILURE);
        return 0;
    }
    return 1;
}

int gm_ocsp_basic_verify(OCSP_BASICRESP *bs, STACK_OF(X509) *certs, X509_STORE *st, unsigned long flags)
{
    /* The IDs are set even under OCSP_NOSIGS, because that flag skips the response's signature but
       not those in the certificate chain. */
    if (bs == NULL || !gm_x509_set_sm2_ids(OCSP_resp_get0_certs(bs)) || !gm_x509_set_sm2_ids(certs)
        || !gm_x509_store_set_sm2_ids(st))
        return 0;
    if (!(flags & OCSP_NOSIGS) && gm_sm2_signed(bs)) {
        if (!gm_check_sm2_signature(bs, certs))
            return 0;
        /* Without this flag the library would check the same signature again, without the user ID. */
        flags |= OCSP_NOSIGS;
    }
    return OCSP_basic_verify(bs, certs, st, flags);
}

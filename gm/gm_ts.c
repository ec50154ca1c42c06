/*
 * Converts timestamp tokens to the standard PKCS#7 form and verifies their signer itself, leaving
 * the remaining checks to the library. gm_ts_resp_verify_token drives this: signature and signer
 * name first, then TS_RESP_verify_token with those two flags switched off. The signature check
 * runs as a chain in which each step needs the one before: single signer info, signer certificate,
 * verified chain, ESS attribute, signature. Conversion acts on the caller's token, which is used
 * in its standard form from then on.
 */
#include "gm_ts.h"

#include "gm_frame.h"
#include "gm_pkcs7.h"
#include "gm_pkcs7_sm2.h"
#include "gm_x509.h"

#include <openssl/asn1t.h>
#include <openssl/err.h>
#include <openssl/ess.h>
#include <openssl/x509v3.h>

/* TimeStampResp, with the token decoded as any PKCS#7. */
typedef struct {
    /* Kept undecoded, since only the token needs converting. */
    ASN1_TYPE *status;
    PKCS7 *token;
} GM_TS_RESP_FRAME;

/* The token is optional because a response that reports a refusal carries none. */
ASN1_SEQUENCE(GM_TS_RESP_FRAME) = {
    ASN1_SIMPLE(GM_TS_RESP_FRAME, status, ASN1_ANY),
    ASN1_OPT(GM_TS_RESP_FRAME, token, PKCS7)
} static_ASN1_SEQUENCE_END(GM_TS_RESP_FRAME)

TS_RESP *gm_d2i_TS_RESP(const unsigned char **in, long len)
{
    unsigned char *standard = NULL;
    const unsigned char *cursor;
    /* The template and the token's offset tell the helper where the PKCS#7 sits in the response;
       the result is a new encoding, which is then parsed by the library's own decoder. */
    int size = gm_frame_to_standard(ASN1_ITEM_rptr(GM_TS_RESP_FRAME), offsetof(GM_TS_RESP_FRAME, token), in, len,
                                    &standard);
    TS_RESP *response = NULL;

    /* d2i_TS_RESP moves the pointer it is given, so a copy is passed and standard still points at
       the start for OPENSSL_free. */
    cursor = standard;
    if (size > 0)
        response = d2i_TS_RESP(NULL, &cursor, size);
    OPENSSL_free(standard);
    return response;
}

TS_TST_INFO *gm_pkcs7_to_ts_tst_info(PKCS7 *token)
{
    return gm_pkcs7_to_standard(token, NULL) ? PKCS7_to_TS_TST_INFO(token) : NULL;
}

static STACK_OF(X509) *gm_verified_chain(X509_STORE *store, STACK_OF(X509) *untrusted, X509 *signer)
{
    X509_STORE_CTX *ctx = X509_STORE_CTX_new();
    STACK_OF(X509) *chain = NULL;

    if (ctx != NULL && X509_STORE_CTX_init(ctx, store, signer, untrusted)
        && X509_STORE_CTX_set_purpose(ctx, X509_PURPOSE_TIMESTAMP_SIGN)) {
        /* The chain is returned with its own references, so it outlives the context and the caller
           frees it with its certificates. */
        if (gm_x509_verify_cert(ctx) > 0)
            chain = X509_STORE_CTX_get1_chain(ctx);
        else
            ERR_raise_data(ERR_LIB_TS, TS_R_CERTIFICATE_VERIFY_ERROR, "Verify error:%s",
                           X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx)));
    }
    X509_STORE_CTX_free(ctx);
    return chain;
}

static STACK_OF(X509) *gm_signer_chain(PKCS7 *token, STACK_OF(X509) *certs, X509_STORE *store, X509 *signer)
{
    STACK_OF(X509) *untrusted = sk_X509_new_null();
    STACK_OF(X509) *chain = NULL;

    /* Null certs simply add nothing. Each certificate added gains a reference, which the
       sk_X509_pop_free below gives back. Reading d.sign relies on gm_only_signer_info having
       confirmed a signed token. */
    if (untrusted != NULL && X509_add_certs(untrusted, certs, X509_ADD_FLAG_UP_REF)
        && X509_add_certs(untrusted, token->d.sign->cert, X509_ADD_FLAG_UP_REF))
        chain = gm_verified_chain(store, untrusted, signer);
    sk_X509_pop_free(untrusted, X509_free);
    return chain;
}

static void *gm_attribute(const PKCS7_SIGNER_INFO *si, int nid, const ASN1_ITEM *item)
{
    const ASN1_TYPE *value = PKCS7_get_signed_attribute(si, nid);

    /* Null stands both for a missing attribute and for one that does not decode; otherwise the
       caller owns the result. */
    return value != NULL ? ASN1_TYPE_unpack_sequence(item, value) : NULL;
}

static int gm_check_signing_certs(const PKCS7_SIGNER_INFO *si, const STACK_OF(X509) *chain)
{
    ESS_SIGNING_CERT *v1 = gm_attribute(si, NID_id_smime_aa_signingCertificate, ASN1_ITEM_rptr(ESS_SIGNING_CERT));
    ESS_SIGNING_CERT_V2 *v2 = gm_attribute(si, NID_id_smime_aa_signingCertificateV2, ASN1_ITEM_rptr(ESS_SIGNING_CERT_V2));
    /* The last argument demands that at least one of the two attributes is present, so a token
       with neither fails. */
    int ok = OSSL_ESS_check_signing_certs(v1, v2, chain, 1) > 0;

    ESS_SIGNING_CERT_free(v1);
    ESS_SIGNING_CERT_V2_free(v2);
    return ok;
}

static int gm_token_signature_holds(PKCS7 *token, PKCS7_SIGNER_INFO *si, X509 *signer)
{
    BIO *content = gm_pkcs7_dataInit(token, NULL);
    char buffer[4096];
    int ok;

    if (content == NULL)
        return 0;
    /* The bytes are discarded on purpose: reading to the end is what drives the content through
       the digest that gm_pkcs7_signature_verify compares. */
    while (BIO_read(content, buffer, sizeof(buffer)) > 0)
        continue;
    ok = gm_pkcs7_signature_verify(content, token, si, signer) > 0;
    BIO_free_all(content);
    if (!ok)
        ERR_raise(ERR_LIB_TS, TS_R_SIGNATURE_FAILURE);
    return ok;
}

static PKCS7_SIGNER_INFO *gm_only_signer_info(PKCS7 *token)
{
    STACK_OF(PKCS7_SIGNER_INFO) *infos;

    /* Conversion comes first because PKCS7_type_is_signed recognises only the standard type
       identifier. */
    if (!gm_pkcs7_to_standard(token, NULL) || !PKCS7_type_is_signed(token)) {
        ERR_raise(ERR_LIB_TS, TS_R_WRONG_CONTENT_TYPE);
        return NULL;
    }
    infos = PKCS7_get_signer_info(token);
    /* A missing list counts as -1 and is refused like an empty one. */
    if (sk_PKCS7_SIGNER_INFO_num(infos) != 1) {
        ERR_raise(ERR_LIB_TS, TS_R_THERE_MUST_BE_ONE_SIGNER);
        return NULL;
    }
    if (PKCS7_get_detached(token)) {
        ERR_raise(ERR_LIB_TS, TS_R_NO_CONTENT);
        return NULL;
    }
    return sk_PKCS7_SIGNER_INFO_value(infos, 0);
}

int gm_ts_resp_verify_signature(PKCS7 *token, STACK_OF(X509) *certs, X509_STORE *store, X509 **signer_out)
{
    PKCS7_SIGNER_INFO *si = token != NULL ? gm_only_signer_info(token) : NULL;
    /* The stack is new but its certificates are borrowed, hence sk_X509_free below rather than a
       pop_free. */
    STACK_OF(X509) *signers = si != NULL ? PKCS7_get0_signers(token, certs, 0) : NULL;
    X509 *signer = sk_X509_num(signers) == 1 ? sk_X509_value(signers, 0) : NULL;
    STACK_OF(X509) *chain = signer != NULL ? gm_signer_chain(token, certs, store, signer) : NULL;
    int ok = chain != NULL && gm_check_signing_certs(si, chain) && gm_token_signature_holds(token, si, signer);

    /* The caller's reference is taken here because signer is otherwise only borrowed. */
    if (ok && signer_out != NULL && X509_up_ref(signer))
        *signer_out = signer;
    sk_X509_pop_free(chain, X509_free);
    sk_X509_free(signers);
    return ok;
}

/* The TSA name of the token names the signer: its subject, or one of its alternative names. */
static int gm_signer_named(GENERAL_NAME *tsa, X509 *signer)
{
    GENERAL_NAMES *names;
    int index = -1, found = 0, i;

    if (tsa->type == GEN_DIRNAME && X509_NAME_cmp(tsa->d.dirn, X509_get_subject_name(signer)) == 0)
        return 1;
    /* index starts at -1 and is moved on by each call, so a certificate with several such
       extensions has them searched in turn. Null ends the loop. */
    while (!found && (names = X509_get_ext_d2i(signer, NID_subject_alt_name, NULL, &index)) != NULL) {
        for (i = 0; !found && i < sk_GENERAL_NAME_num(names); i++)
            found = GENERAL_NAME_cmp(sk_GENERAL_NAME_value(names, i), tsa) == 0;
        GENERAL_NAMES_free(names);
    }
    return found;
}

static int gm_check_signature_and_signer(int flags, PKCS7 *token, X509_STORE *store, STACK_OF(X509) *certs)
{
    TS_TST_INFO *info = gm_pkcs7_to_ts_tst_info(token);
    GENERAL_NAME *tsa = info != NULL ? TS_TST_INFO_get_tsa(info) : NULL;
    /* The token's TSA name is optional; without one there is nothing to compare. */
    int named = (flags & TS_VFY_SIGNER) && tsa != NULL;
    X509 *signer = NULL;
    int ok = info != NULL;

    /* The name check needs the signer's certificate, which only the signature check yields, so
       asking for the name alone still verifies the signature. */
    if (ok && ((flags & TS_VFY_SIGNATURE) || named))
        ok = gm_ts_resp_verify_signature(token, certs, store, &signer);
    if (ok && named && !gm_signer_named(tsa, signer)) {
        ERR_raise(ERR_LIB_TS, TS_R_TSA_NAME_MISMATCH);
        ok = 0;
    }
    X509_free(signer);
    TS_TST_INFO_free(info);
    return ok;
}

int gm_ts_resp_verify_token(TS_VERIFY_CTX *ctx, PKCS7 *token, X509_STORE *store, STACK_OF(X509) *certs)
{
    const int ours = TS_VFY_SIGNATURE | TS_VFY_SIGNER;
    int flags, ok;

    if (ctx == NULL || token == NULL)
        return 0;
    /* Adding no flags is a way to read the current ones. */
    flags = TS_VERIFY_CTX_add_flags(ctx, 0);
    if (flags & TS_VFY_TSA_NAME) {
        ERR_raise(ERR_LIB_TS, TS_R_TSA_UNTRUSTED);
        return 0;
    }
    if (!gm_check_signature_and_signer(flags, token, store, certs))
        return 0;
    /* Left set, these flags would make the library repeat the signature check in its own way,
       without the SM2 user ID. The original flags are put back whatever the result, so the context
       keeps the caller's settings. */
    TS_VERIFY_CTX_set_flags(ctx, flags & ~ours);
    ok = TS_RESP_verify_token(ctx, token);
    TS_VERIFY_CTX_set_flags(ctx, flags);
    return ok;
}

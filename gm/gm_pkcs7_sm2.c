/*
 * Signs and verifies PKCS#7 signed data for SM2 keys and passes other keys on to the library.
 * Signing creates a signer info, runs the content through the digest streams of PKCS7_dataInit,
 * and lets gm_pkcs7_dataFinal complete the attributes and the signature. Verification reads the
 * content through the same kind of chain and checks each signer info against the digest found
 * there. That chain is the shared state: the whole content must have passed through it before a
 * digest is taken.
 */
#include "gm_pkcs7_sm2.h"

#include "gm_objects.h"
#include "gm_pkcs7.h"
#include "gm_sm2.h"
#include "gm_sm2_hardware.h"
#include "gm_x509.h"

#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <string.h>

/* The digest stream of the signer's digest in a chain made by PKCS7_dataInit. */
static EVP_MD_CTX *gm_find_digest(BIO *bio, int nid)
{
    EVP_MD_CTX *ctx;
    const EVP_MD *md;

    /* Going on from BIO_next steps past a stream that does not match; BIO_find_type would
       otherwise return the same one again. */
    for (; (bio = BIO_find_type(bio, BIO_TYPE_MD)) != NULL; bio = BIO_next(bio)) {
        if (BIO_get_md_ctx(bio, &ctx) <= 0 || (md = EVP_MD_CTX_get0_md(ctx)) == NULL)
            return NULL;
        /* Some producers put the signature algorithm where the digest belongs, so that number is
           accepted too: for SHA-256, sha256WithRSAEncryption also matches. */
        if (EVP_MD_get_type(md) == nid || EVP_MD_get_pkey_type(md) == nid)
            return ctx;
    }
    return NULL;
}

/* The content digest so far, without ending the stream's own digest. */
static int gm_content_digest(BIO *bio, const PKCS7_SIGNER_INFO *si, unsigned char *md, unsigned int *len)
{
    EVP_MD_CTX *found = gm_find_digest(bio, OBJ_obj2nid(si->digest_alg->algorithm));
    EVP_MD_CTX *copy;
    int ok;

    if (found == NULL) {
        ERR_raise(ERR_LIB_PKCS7, PKCS7_R_UNABLE_TO_FIND_MESSAGE_DIGEST);
        return 0;
    }
    /* Finalising ends a digest context, and a second signer with the same digest still needs the
       running one, so a copy is finalised. The md buffer must hold EVP_MAX_MD_SIZE bytes. */
    copy = EVP_MD_CTX_new();
    ok = copy != NULL && EVP_MD_CTX_copy_ex(copy, found) && EVP_DigestFinal_ex(copy, md, len);
    EVP_MD_CTX_free(copy);
    return ok;
}

static const EVP_MD *gm_signer_digest(const PKCS7_SIGNER_INFO *si)
{
    /* Null when the library knows no digest for the algorithm; callers test for that themselves or
       leave it to gm_digest_allowed. */
    return EVP_get_digestbyobj(si->digest_alg->algorithm);
}

/* A key on a token signs through its own method: the layer hashes Z and the attributes. */
static int gm_sign_on_token(PKCS7_SIGNER_INFO *si, const unsigned char *tbs, size_t length)
{
    unsigned char *der = NULL;
    int size = gm_sm2_hardware_sign(si->pkey, gm_signer_digest(si), tbs, length, &der);

    if (size <= 0) {
        OPENSSL_free(der);
        return 0;
    }
    /* The signature string takes over der and frees its former value, so der is not freed on this
       path. */
    ASN1_STRING_set0(si->enc_digest, der, size);
    return 1;
}

static int gm_sign_in_software(PKCS7_SIGNER_INFO *si, const unsigned char *tbs, size_t length)
{
    unsigned char *signature = NULL;
    size_t size = 0;
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    /* The first EVP_DigestSign only reports the largest possible size. The second writes the
       signature and sets size to its real length, which varies because the two integers are DER
       encoded. */
    int ok = ctx != NULL && gm_digest_sign_init(ctx, gm_signer_digest(si), si->pkey)
        && EVP_DigestSign(ctx, NULL, &size, tbs, length) == 1 && (signature = OPENSSL_malloc(size)) != NULL
        && EVP_DigestSign(ctx, signature, &size, tbs, length) == 1;

    if (ok)
        ASN1_STRING_set0(si->enc_digest, signature, (int)size);
    else
        OPENSSL_free(signature);
    EVP_MD_CTX_free(ctx);
    return ok;
}

static int gm_sign_attributes(PKCS7_SIGNER_INFO *si)
{
    unsigned char *attributes = NULL;
    /* The signature covers the attributes as a SET OF with its own tag, 0x31, not the context tag
       they carry inside the signer info. Attributes added after this point are not covered. */
    int length = ASN1_item_i2d((ASN1_VALUE *)si->auth_attr, &attributes, ASN1_ITEM_rptr(PKCS7_ATTR_SIGN));
    const EVP_MD *md = gm_signer_digest(si);
    int ok = length > 0 && md != NULL && EVP_MD_is_a(md, "SM3")
        && (gm_sm2_is_hardware_key(si->pkey) ? gm_sign_on_token(si, attributes, (size_t)length)
                                            : gm_sign_in_software(si, attributes, (size_t)length));

    OPENSSL_free(attributes);
    return ok;
}

static int gm_verify_attributes(const PKCS7_SIGNER_INFO *si, EVP_PKEY *pkey)
{
    unsigned char *attributes = NULL;
    /* This template keeps the attributes in the order received. Sorting them as for signing could
       change the bytes if the signer had used another order. */
    int length = ASN1_item_i2d((ASN1_VALUE *)si->auth_attr, &attributes, ASN1_ITEM_rptr(PKCS7_ATTR_VERIFY));
    int ok = length > 0
        && gm_digest_verify(pkey, gm_signer_digest(si), ASN1_STRING_get0_data(si->enc_digest),
                            (size_t)ASN1_STRING_length(si->enc_digest), attributes, (size_t)length);

    OPENSSL_free(attributes);
    return ok;
}

/* Without signed attributes the signature is over the content digest itself: no Z. */
static int gm_verify_digest(const PKCS7_SIGNER_INFO *si, EVP_PKEY *pkey, const unsigned char *md, unsigned int len)
{
    const EVP_MD *digest = gm_signer_digest(si);
    EVP_PKEY_CTX *ctx;
    int ok;

    if (digest == NULL || !EVP_MD_is_a(digest, "SM3"))
        return 0;
    ctx = EVP_PKEY_CTX_new(pkey, NULL);
    /* EVP_PKEY_verify takes md as the finished hash, whereas a digest-verify call would hash it
       once more. It can also return a negative value, hence the comparison with 1. */
    ok = ctx != NULL && EVP_PKEY_verify_init(ctx) == 1
        && EVP_PKEY_verify(ctx, ASN1_STRING_get0_data(si->enc_digest), (size_t)ASN1_STRING_length(si->enc_digest), md,
                           len) == 1;
    EVP_PKEY_CTX_free(ctx);
    return ok;
}

static int gm_set_algorithm(X509_ALGOR *algorithm, int nid, int parameter)
{
    return X509_ALGOR_set0(algorithm, OBJ_nid2obj(nid), parameter, NULL);
}

static int gm_fill_sm2_signer(PKCS7_SIGNER_INFO *si, X509 *x509, EVP_PKEY *pkey)
{
    /* The signer info owns its serial number and the certificate keeps its own, so a duplicate is
       needed. */
    ASN1_INTEGER *serial = ASN1_INTEGER_dup(X509_get0_serialNumber(x509));

    if (serial == NULL || !ASN1_INTEGER_set(si->version, 1)
        || !X509_NAME_set(&si->issuer_and_serial->issuer, X509_get_issuer_name(x509))) {
        ASN1_INTEGER_free(serial);
        return 0;
    }
    ASN1_INTEGER_free(si->issuer_and_serial->serial);
    si->issuer_and_serial->serial = serial;
    /* Freeing the signer info releases its key, so it needs a reference of its own. The field is
       set only once that reference is held; otherwise the caller's cleanup would release one too
       many. */
    if (!EVP_PKEY_up_ref(pkey))
        return 0;
    si->pkey = pkey;
    return gm_set_algorithm(si->digest_alg, NID_sm3, V_ASN1_NULL)
        && gm_set_algorithm(si->digest_enc_alg, NID_SM2_SM3, V_ASN1_UNDEF);
}

PKCS7_SIGNER_INFO *gm_pkcs7_add_signature(PKCS7 *p7, X509 *x509, EVP_PKEY *pkey, const EVP_MD *md)
{
    PKCS7_SIGNER_INFO *si;

    if (!gm_pkcs7_to_standard(p7, NULL))
        return NULL;
    if (!gm_pkey_is_sm2(pkey))
        return PKCS7_add_signature(p7, x509, pkey, md);
    if (md != NULL && !EVP_MD_is_a(md, "SM3")) {
        ERR_raise(ERR_LIB_PKCS7, PKCS7_R_NO_MATCHING_DIGEST_TYPE_FOUND);
        return NULL;
    }
    if ((si = PKCS7_SIGNER_INFO_new()) == NULL)
        return NULL;
    /* PKCS7_add_signer also enters the digest in the structure's list, from which PKCS7_dataInit
       makes its streams, so signers have to be added before that call. Once it succeeds, p7 owns
       si and the returned pointer is borrowed. */
    if (!gm_fill_sm2_signer(si, x509, pkey) || !PKCS7_add_signer(p7, si)) {
        PKCS7_SIGNER_INFO_free(si);
        return NULL;
    }
    return si;
}

int gm_pkcs7_add_attrib_content_type(PKCS7_SIGNER_INFO *si, ASN1_OBJECT *coid)
{
    if (PKCS7_get_signed_attribute(si, NID_pkcs9_contentType) != NULL)
        return 0;
    /* The choice depends on si->pkey, so the key must already be set; a signer info without one
       gets pkcs7-data. */
    if (coid == NULL)
        coid = OBJ_nid2obj(gm_pkey_is_sm2(si->pkey) ? NID_gm_pkcs7_data : NID_pkcs7_data);
    return PKCS7_add_signed_attribute(si, NID_pkcs9_contentType, V_ASN1_OBJECT, coid);
}

static int gm_sign_signer(PKCS7_SIGNER_INFO *si, BIO *bio)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;

    if (!gm_content_digest(bio, si, md, &len))
        return 0;
    if (PKCS7_get_signed_attribute(si, NID_pkcs9_signingTime) == NULL && !PKCS7_add0_attrib_signing_time(si, NULL))
        return 0;
    /* The messageDigest has to be in place before the attributes are encoded, because the
       signature reaches the content only through it. */
    return PKCS7_add1_attrib_digest(si, md, (int)len) && gm_sign_attributes(si);
}

/* The signers the library must leave alone: SM2 keys with signed attributes. */
static int gm_takes_over(const PKCS7_SIGNER_INFO *si)
{
    /* The count is -1 for a missing list and 0 for an empty one. Both leave the signer to the
       library, which signs the content digest directly. */
    return gm_pkey_is_sm2(si->pkey) && sk_X509_ATTRIBUTE_num(si->auth_attr) > 0;
}

int gm_pkcs7_dataFinal(PKCS7 *p7, BIO *bio)
{
    STACK_OF(PKCS7_SIGNER_INFO) *signers;
    EVP_PKEY **held = NULL;
    int count, i, ok;

    if (!gm_pkcs7_to_standard(p7, NULL))
        return 0;
    signers = PKCS7_get_signer_info(p7);
    count = sk_PKCS7_SIGNER_INFO_num(signers);
    /* The count is -1 for a structure without signers, such as envelopedData; then nothing is
       allocated and both loops are skipped. Zeroed entries mark the signers that stay with the
       library. */
    if (count > 0 && (held = OPENSSL_zalloc(sizeof(*held) * (size_t)count)) == NULL)
        return 0;
    /* A signer without key is skipped by the library; it gets its key back afterwards. */
    for (i = 0; i < count; i++) {
        PKCS7_SIGNER_INFO *si = sk_PKCS7_SIGNER_INFO_value(signers, i);
        if (gm_takes_over(si)) {
            held[i] = si->pkey;
            si->pkey = NULL;
        }
    }
    /* The library stores the content and signs for the remaining signers. It too takes digests
       from copies, so gm_sign_signer can still read the streams afterwards. */
    ok = PKCS7_dataFinal(p7, bio);
    for (i = 0; i < count; i++) {
        PKCS7_SIGNER_INFO *si = sk_PKCS7_SIGNER_INFO_value(signers, i);
        if (held[i] == NULL)
            continue;
        /* The key goes back even after a failure, since the signer info holds the reference that
           is released with it. Only the signing is skipped once ok is 0. */
        si->pkey = held[i];
        ok = ok && gm_sign_signer(si, bio);
    }
    OPENSSL_free(held);
    return ok;
}

static int gm_signature_verify_sm2(BIO *bio, PKCS7_SIGNER_INFO *si, EVP_PKEY *pkey)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    ASN1_OCTET_STRING *expected;
    int ok;

    if (!gm_content_digest(bio, si, md, &len))
        return 0;
    if (sk_X509_ATTRIBUTE_num(si->auth_attr) > 0) {
        if ((expected = PKCS7_digest_from_attributes(si->auth_attr)) == NULL)
            return 0;
        /* This ties the content to the signature, which covers just the attributes. Comparing the
           lengths first keeps memcmp within both values. */
        if ((unsigned int)expected->length != len || memcmp(expected->data, md, len) != 0) {
            ERR_raise(ERR_LIB_PKCS7, PKCS7_R_DIGEST_FAILURE);
            return -1;
        }
        ok = gm_verify_attributes(si, pkey);
    } else {
        ok = gm_verify_digest(si, pkey, md, len);
    }
    if (!ok) {
        ERR_raise(ERR_LIB_PKCS7, PKCS7_R_SIGNATURE_FAILURE);
        return -1;
    }
    return 1;
}

int gm_pkcs7_signature_verify(BIO *bio, PKCS7 *p7, PKCS7_SIGNER_INFO *si, X509 *x509)
{
    EVP_PKEY *pkey;

    if (!gm_pkcs7_to_standard(p7, NULL))
        return 0;
    /* Without a certificate the key is null, which does not count as SM2, so the call goes to the
       library. */
    pkey = x509 != NULL ? X509_get0_pubkey(x509) : NULL;
    if (!gm_pkey_is_sm2(pkey))
        return PKCS7_signatureVerify(bio, p7, si, x509);
    if (!PKCS7_type_is_signed(p7) && !PKCS7_type_is_signedAndEnveloped(p7)) {
        ERR_raise(ERR_LIB_PKCS7, PKCS7_R_WRONG_PKCS7_TYPE);
        return 0;
    }
    return gm_signature_verify_sm2(bio, si, pkey);
}

/* The S/MIME capabilities the library's PKCS7_sign lists, as far as the library has them. */
static int gm_add_smime_capabilities(PKCS7_SIGNER_INFO *si)
{
    /* A positive bits value becomes the parameter of the entry, so RC2 appears three times, with
       128, 64 and 40; -1 adds no parameter. */
    static const struct {
        int nid;
        int bits;
    } capabilities[] = {
        { NID_aes_256_cbc, -1 }, { NID_aes_192_cbc, -1 }, { NID_aes_128_cbc, -1 }, { NID_des_ede3_cbc, -1 },
        { NID_rc2_cbc, 128 },    { NID_rc2_cbc, 64 },     { NID_des_cbc, -1 },     { NID_rc2_cbc, 40 },
    };
    STACK_OF(X509_ALGOR) *list = sk_X509_ALGOR_new_null();
    size_t i;
    int ok = list != NULL;

    for (i = 0; ok && i < sizeof(capabilities) / sizeof(capabilities[0]); i++) {
        if (EVP_get_cipherbynid(capabilities[i].nid) != NULL)
            ok = PKCS7_simple_smimecap(list, capabilities[i].nid, capabilities[i].bits);
    }
    ok = ok && PKCS7_add_attrib_smimecap(si, list);
    /* The attribute holds an encoding of the list, so the list is freed on success as well. */
    sk_X509_ALGOR_pop_free(list, X509_ALGOR_free);
    return ok;
}

static int gm_add_certificates(PKCS7 *p7, X509 *signcert, STACK_OF(X509) *certs, int flags)
{
    int i;

    if (flags & PKCS7_NOCERTS)
        return 1;
    if (!PKCS7_add_certificate(p7, signcert))
        return 0;
    /* The structure takes its own reference to each certificate. A null certs has a count of -1
       and adds nothing. */
    for (i = 0; i < sk_X509_num(certs); i++) {
        if (!PKCS7_add_certificate(p7, sk_X509_value(certs, i)))
            return 0;
    }
    return 1;
}

static int gm_add_sm2_signer(PKCS7 *p7, X509 *signcert, EVP_PKEY *pkey, int flags)
{
    PKCS7_SIGNER_INFO *si;

    /* Signing with a key that does not belong to the certificate would succeed, and the mistake
       would show only at verification. */
    if (!X509_check_private_key(signcert, pkey)) {
        ERR_raise(ERR_LIB_PKCS7, PKCS7_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE);
        return 0;
    }
    if ((si = gm_pkcs7_add_signature(p7, signcert, pkey, EVP_sm3())) == NULL)
        return 0;
    /* With no attributes gm_takes_over is false, so the library signs the content digest in
       gm_pkcs7_dataFinal. */
    if (flags & PKCS7_NOATTR)
        return 1;
    /* The contentType attribute is also what makes gm_takes_over true later. The messageDigest
       cannot be added yet, as the content has not been read. */
    return gm_pkcs7_add_attrib_content_type(si, NULL)
        && ((flags & PKCS7_NOSMIMECAP) || gm_add_smime_capabilities(si));
}

static int gm_sign_content(PKCS7 *p7, BIO *data, int flags)
{
    BIO *p7bio = gm_pkcs7_dataInit(p7, NULL);
    /* Unless PKCS7_BINARY is set, line ends are turned into CRLF on the way, and the digest covers
       the converted bytes. */
    int ok = p7bio != NULL && SMIME_crlf_copy(data, p7bio, flags) && BIO_flush(p7bio) > 0
        && gm_pkcs7_dataFinal(p7, p7bio);

    BIO_free_all(p7bio);
    return ok;
}

static PKCS7 *gm_pkcs7_sign_sm2(X509 *signcert, EVP_PKEY *pkey, STACK_OF(X509) *certs, BIO *data, int flags)
{
    GM_PKCS7_TYPES types = { NID_gm_pkcs7_signedData, NID_gm_pkcs7_data };
    PKCS7 *p7 = PKCS7_new();
    /* The order matters: the content must exist before it can be detached, the signer must be
       present when gm_sign_content sets up the digest streams, and the GM form comes last because
       the library's functions do not work on it. */
    int ok = p7 != NULL && PKCS7_set_type(p7, NID_pkcs7_signed) && PKCS7_content_new(p7, NID_pkcs7_data)
        && gm_add_sm2_signer(p7, signcert, pkey, flags) && gm_add_certificates(p7, signcert, certs, flags)
        && (!(flags & PKCS7_DETACHED) || PKCS7_set_detached(p7, 1)) && gm_sign_content(p7, data, flags)
        && gm_pkcs7_to_gm(p7, &types);

    if (ok)
        return p7;
    PKCS7_free(p7);
    return NULL;
}

PKCS7 *gm_pkcs7_sign(X509 *signcert, EVP_PKEY *pkey, STACK_OF(X509) *certs, BIO *data, int flags)
{
    if (!gm_pkey_is_sm2(pkey))
        return PKCS7_sign(signcert, pkey, certs, data, flags);
    /* Both flags leave the content or the signing to later calls, but this path returns a finished
       structure in the GM form. */
    if (signcert == NULL || data == NULL || (flags & (PKCS7_STREAM | PKCS7_PARTIAL))) {
        ERR_raise(ERR_LIB_PKCS7, ERR_R_PASSED_INVALID_ARGUMENT);
        return NULL;
    }
    return gm_pkcs7_sign_sm2(signcert, pkey, certs, data, flags);
}

static int gm_verify_signer_chain(PKCS7 *p7, X509 *signer, X509_STORE *store, int flags)
{
    X509_STORE_CTX *ctx = X509_STORE_CTX_new();
    STACK_OF(X509) *untrusted = (flags & PKCS7_NOCHAIN) ? NULL : p7->d.sign->cert;
    int ok = ctx != NULL && X509_STORE_CTX_init(ctx, store, signer, untrusted)
        && X509_STORE_CTX_set_default(ctx, "smime_sign");

    /* The CRLs are only borrowed, so p7 has to outlive ctx. */
    if (ok && !(flags & PKCS7_NOCRL))
        X509_STORE_CTX_set0_crls(ctx, p7->d.sign->crl);
    if (ok && gm_x509_verify_cert(ctx) <= 0) {
        ERR_raise_data(ERR_LIB_PKCS7, PKCS7_R_CERTIFICATE_VERIFY_ERROR, "Verify error: %s",
                       X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx)));
        ok = 0;
    }
    X509_STORE_CTX_free(ctx);
    return ok;
}

static int gm_verify_chains(PKCS7 *p7, STACK_OF(X509) *signers, X509_STORE *store, int flags)
{
    int i;

    for (i = 0; i < sk_X509_num(signers); i++) {
        if (!gm_verify_signer_chain(p7, sk_X509_value(signers, i), store, flags))
            return 0;
    }
    return 1;
}

static int gm_read_content(BIO *p7bio, BIO *out)
{
    char buffer[4096];
    int read;

    /* Reading is what feeds the digest streams, so the content is read to its end even when out is
       null. */
    while ((read = BIO_read(p7bio, buffer, sizeof(buffer))) > 0) {
        if (out != NULL && BIO_write(out, buffer, read) != read)
            return 0;
    }
    /* An empty memory BIO returns -1 by default, not 0; BIO_eof tells that ordinary end from a
       read error. */
    return read == 0 || BIO_eof(p7bio);
}

static int gm_verify_signer_infos(BIO *p7bio, PKCS7 *p7, STACK_OF(X509) *signers)
{
    STACK_OF(PKCS7_SIGNER_INFO) *infos = PKCS7_get_signer_info(p7);
    int i;

    for (i = 0; i < sk_PKCS7_SIGNER_INFO_num(infos); i++) {
        /* PKCS7_get0_signers gives one certificate per signer info in the same order, so one index
           serves both lists. It fails when there are no signers, so an empty list does not reach
           this loop. Both 0 and -1 count as failure. */
        if (gm_pkcs7_signature_verify(p7bio, p7, sk_PKCS7_SIGNER_INFO_value(infos, i), sk_X509_value(signers, i)) <= 0) {
            ERR_raise(ERR_LIB_PKCS7, PKCS7_R_SIGNATURE_FAILURE);
            return 0;
        }
    }
    return 1;
}

/* The digest streams PKCS7_dataInit put in front of the caller's stream; that one stays. */
static void gm_free_streams_above(BIO *top, BIO *keep)
{
    BIO *next;

    for (; top != NULL && top != keep; top = next) {
        /* The successor is fetched before top is freed. With a null keep the whole chain goes,
           including the source PKCS7_dataInit made. */
        next = BIO_pop(top);
        BIO_free(top);
    }
}

int gm_pkcs7_verify(PKCS7 *p7, STACK_OF(X509) *certs, X509_STORE *store, BIO *indata, BIO *out, int flags)
{
    STACK_OF(X509) *signers;
    BIO *p7bio = NULL;
    int ok;

    if (!gm_pkcs7_to_standard(p7, NULL))
        return 0;
    if (!PKCS7_type_is_signed(p7)) {
        ERR_raise(ERR_LIB_PKCS7, PKCS7_R_WRONG_CONTENT_TYPE);
        return 0;
    }
    /* Without this test a detached structure would be read as empty content and fail later with a
       misleading digest error. */
    if (indata == NULL && PKCS7_get_detached(p7)) {
        ERR_raise(ERR_LIB_PKCS7, PKCS7_R_NO_CONTENT);
        return 0;
    }
    if ((signers = PKCS7_get0_signers(p7, certs, flags)) == NULL)
        return 0;
    /* The signatures come last because their digests exist only after the content has been read.
       Content therefore reaches out before they are checked, and it counts as verified only when
       the result is 1. */
    ok = ((flags & PKCS7_NOVERIFY) || gm_verify_chains(p7, signers, store, flags))
        && (p7bio = PKCS7_dataInit(p7, indata)) != NULL && gm_read_content(p7bio, out)
        && ((flags & PKCS7_NOSIGS) || gm_verify_signer_infos(p7bio, p7, signers));
    gm_free_streams_above(p7bio, indata);
    /* Only the list is freed; the certificates in it are borrowed. */
    sk_X509_free(signers);
    return ok;
}

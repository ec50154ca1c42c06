/*
 * Converts PKCS7 structures in place between the GM content types and the library's standard ones.
 * A single table pairs the types and drives both directions: gm_open unpacks the opaque value into
 * a typed body, gm_close packs it again, and each handles one level. gm_pkcs7_to_standard has to
 * open the outer level before the inner content can be reached; gm_pkcs7_to_gm closes the inner
 * level first. The wrappers at the end convert and then call the library, so the caller's
 * structure stays in the standard form afterwards.
 */
#include "gm_pkcs7.h"

#include "gm_objects.h"

#include <openssl/err.h>
#include <openssl/objects.h>

/* A GM type, its standard twin and the body both share; no body item means an OCTET STRING. */
struct gm_pkcs7_class {
    int standard;
    /* A pointer, because the GM numbers are assigned at run time by registration; the table reads
       the current value at each lookup. */
    const int *gm;
    const ASN1_ITEM *(*body)(void);
};

static const struct gm_pkcs7_class gm_pkcs7_classes[] = {
    { NID_pkcs7_data, &NID_gm_pkcs7_data, NULL },
    { NID_pkcs7_signed, &NID_gm_pkcs7_signedData, PKCS7_SIGNED_it },
    { NID_pkcs7_enveloped, &NID_gm_pkcs7_envelopedData, PKCS7_ENVELOPE_it },
    { NID_pkcs7_signedAndEnveloped, &NID_gm_pkcs7_signedAndEnvelopedData, PKCS7_SIGN_ENVELOPE_it },
    { NID_pkcs7_encrypted, &NID_gm_pkcs7_encryptedData, PKCS7_ENCRYPT_it },
};

#define GM_PKCS7_CLASS_COUNT (sizeof(gm_pkcs7_classes) / sizeof(gm_pkcs7_classes[0]))

/* Before registration the GM numbers are -1 and match nothing. */
static const struct gm_pkcs7_class *gm_class_of_gm(int nid)
{
    size_t i;

    for (i = 0; i < GM_PKCS7_CLASS_COUNT; i++) {
        /* Without the first test a lookup of -1 would match the first row while its GM number is
           still -1. */
        if (nid > NID_undef && *gm_pkcs7_classes[i].gm == nid)
            return &gm_pkcs7_classes[i];
    }
    return NULL;
}

static const struct gm_pkcs7_class *gm_class_of_standard(int nid)
{
    size_t i;

    for (i = 0; i < GM_PKCS7_CLASS_COUNT; i++) {
        if (gm_pkcs7_classes[i].standard == nid)
            return &gm_pkcs7_classes[i];
    }
    return NULL;
}

int gm_pkcs7_standard_type(int nid)
{
    const struct gm_pkcs7_class *cls = gm_class_of_gm(nid);

    return cls != NULL ? cls->standard : nid;
}

int gm_pkcs7_type_is(const PKCS7 *p7, int standard_nid)
{
    return p7 != NULL && gm_pkcs7_standard_type(OBJ_obj2nid(p7->type)) == standard_nid;
}

static void *gm_unpack_body(const ASN1_TYPE *content, const struct gm_pkcs7_class *cls)
{
    if (cls->body != NULL)
        return ASN1_TYPE_unpack_sequence(cls->body(), content);
    /* The tag is checked before the union is read: a BOOLEAN, for instance, is stored there as an
       int and not as a pointer. */
    if (content->type != V_ASN1_OCTET_STRING) {
        ERR_raise(ERR_LIB_PKCS7, PKCS7_R_WRONG_CONTENT_TYPE);
        return NULL;
    }
    /* A copy, because gm_open frees the opaque value, and its octets with it, right after this. */
    return ASN1_OCTET_STRING_dup(content->value.octet_string);
}

static ASN1_TYPE *gm_pack_body(void *body, const struct gm_pkcs7_class *cls)
{
    ASN1_TYPE *content;
    ASN1_OCTET_STRING *octets;

    if (cls->body != NULL)
        return ASN1_TYPE_pack_sequence(cls->body(), body, NULL);
    content = ASN1_TYPE_new();
    octets = ASN1_OCTET_STRING_dup(body);
    if (content == NULL || octets == NULL) {
        ASN1_TYPE_free(content);
        ASN1_OCTET_STRING_free(octets);
        return NULL;
    }
    /* The content owns the octets from here on. */
    ASN1_TYPE_set(content, V_ASN1_OCTET_STRING, octets);
    return content;
}

static void gm_free_body(void *body, const struct gm_pkcs7_class *cls)
{
    if (cls->body != NULL)
        ASN1_item_free(body, cls->body());
    else
        ASN1_OCTET_STRING_free(body);
}

static void gm_set_type(PKCS7 *p7, int nid)
{
    ASN1_OBJECT_free(p7->type);
    p7->type = OBJ_nid2obj(nid);
}

static void gm_resolve_signers(STACK_OF(PKCS7_SIGNER_INFO) *signers, const PKCS7_CTX *ctx)
{
    int i;

    for (i = 0; i < sk_PKCS7_SIGNER_INFO_num(signers); i++)
        sk_PKCS7_SIGNER_INFO_value(signers, i)->ctx = ctx;
}

static void gm_resolve_recipients(STACK_OF(PKCS7_RECIP_INFO) *recipients, const PKCS7_CTX *ctx)
{
    int i;

    for (i = 0; i < sk_PKCS7_RECIP_INFO_num(recipients); i++)
        sk_PKCS7_RECIP_INFO_value(recipients, i)->ctx = ctx;
}

/* What the library's decoder does for the standard types: the parts that sign or decrypt find
 * the structure's library context. */
static void gm_resolve_context(PKCS7 *p7)
{
    /* The parts keep this pointer into p7 itself, so they must not outlive the structure. */
    const PKCS7_CTX *ctx = &p7->ctx;

    if (p7->d.ptr == NULL)
        return;
    switch (OBJ_obj2nid(p7->type)) {
    case NID_pkcs7_signed:
        gm_resolve_signers(p7->d.sign->signer_info, ctx);
        break;
    case NID_pkcs7_enveloped:
        gm_resolve_recipients(p7->d.enveloped->recipientinfo, ctx);
        p7->d.enveloped->enc_data->ctx = ctx;
        break;
    case NID_pkcs7_signedAndEnveloped:
        gm_resolve_signers(p7->d.signed_and_enveloped->signer_info, ctx);
        gm_resolve_recipients(p7->d.signed_and_enveloped->recipientinfo, ctx);
        p7->d.signed_and_enveloped->enc_data->ctx = ctx;
        break;
    case NID_pkcs7_encrypted:
        p7->d.encrypted->enc_data->ctx = ctx;
        break;
    }
}

/* One level: an opaque GM-typed structure becomes its standard twin. */
static int gm_open(PKCS7 *p7)
{
    const struct gm_pkcs7_class *cls = gm_class_of_gm(OBJ_obj2nid(p7->type));
    void *body = NULL;

    if (cls == NULL)
        return 1;
    /* Null content is accepted and gives a null body, so a detached inner content changes only its
       type. The body is decoded before anything is freed, which leaves the structure untouched on
       failure. */
    if (p7->d.other != NULL && (body = gm_unpack_body(p7->d.other, cls)) == NULL)
        return 0;
    ASN1_TYPE_free(p7->d.other);
    gm_set_type(p7, cls->standard);
    p7->d.ptr = body;
    /* Comes last, because it switches on the new type and follows the new body. */
    gm_resolve_context(p7);
    return 1;
}

/* One level: a standard structure takes the GM type given, when that is its twin. */
static int gm_close(PKCS7 *p7, int gm_nid)
{
    const struct gm_pkcs7_class *cls = gm_class_of_standard(OBJ_obj2nid(p7->type));
    ASN1_TYPE *content = NULL;

    /* Nothing to do counts as success. With types->inner set to NID_pkcs7_data the row is found,
       but its GM number differs, so the content keeps its standard type. */
    if (cls == NULL || *cls->gm != gm_nid)
        return 1;
    if (p7->d.ptr != NULL && (content = gm_pack_body(p7->d.ptr, cls)) == NULL)
        return 0;
    gm_free_body(p7->d.ptr, cls);
    gm_set_type(p7, gm_nid);
    p7->d.other = content;
    return 1;
}

static PKCS7 *gm_inner(const PKCS7 *p7)
{
    /* The type is tested first because d is a union: in the GM form the same pointer is an opaque
       value and d.sign must not be followed. */
    return OBJ_obj2nid(p7->type) == NID_pkcs7_signed && p7->d.sign != NULL ? p7->d.sign->contents : NULL;
}

int gm_pkcs7_to_standard(PKCS7 *p7, GM_PKCS7_TYPES *types)
{
    GM_PKCS7_TYPES was = { NID_undef, NID_undef };
    PKCS7 *inner;

    if (p7 == NULL)
        return 0;
    was.outer = OBJ_obj2nid(p7->type);
    if (!gm_open(p7))
        return 0;
    /* The inner content stays usable as an opaque value when it does not open. */
    if ((inner = gm_inner(p7)) != NULL) {
        was.inner = OBJ_obj2nid(inner->type);
        if (!gm_open(inner))
            return 0;
    }
    if (types != NULL)
        *types = was;
    return 1;
}

int gm_pkcs7_to_gm(PKCS7 *p7, const GM_PKCS7_TYPES *types)
{
    PKCS7 *inner;

    if (p7 == NULL || types == NULL)
        return 0;
    /* The inner content is closed first, since packing the outer body encodes it as it stands at
       that moment. */
    inner = gm_inner(p7);
    if (inner != NULL && !gm_close(inner, types->inner))
        return 0;
    if (gm_close(p7, types->outer))
        return 1;
    /* The outer body was not packed, so inner still exists and can be opened again to undo the
       first step. */
    if (inner != NULL)
        gm_open(inner);
    return 0;
}

STACK_OF(PKCS7_SIGNER_INFO) *gm_pkcs7_get_signer_info(PKCS7 *p7)
{
    return gm_pkcs7_to_standard(p7, NULL) ? PKCS7_get_signer_info(p7) : NULL;
}

STACK_OF(X509) *gm_pkcs7_get0_signers(PKCS7 *p7, STACK_OF(X509) *certs, int flags)
{
    return gm_pkcs7_to_standard(p7, NULL) ? PKCS7_get0_signers(p7, certs, flags) : NULL;
}

BIO *gm_pkcs7_dataInit(PKCS7 *p7, BIO *bio)
{
    return gm_pkcs7_to_standard(p7, NULL) ? PKCS7_dataInit(p7, bio) : NULL;
}

int gm_pkcs7_decrypt(PKCS7 *p7, EVP_PKEY *pkey, X509 *cert, BIO *data, int flags)
{
    return gm_pkcs7_to_standard(p7, NULL) && PKCS7_decrypt(p7, pkey, cert, data, flags);
}

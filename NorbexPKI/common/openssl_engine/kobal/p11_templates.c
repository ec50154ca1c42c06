/*
 * Builds the attribute templates used to generate key pairs and search tokens, and runs key pair
 * generation with them. A template is a fixed array plus a count, and its entries point at values
 * that must outlive it. Names derived from a token record are added as container, label and
 * identifier, and the vendor attributes can be removed again for a second attempt.
 */
#include "p11_internal.h"

#include <string.h>

void pkcs11_template_add(pkcs11_template *t, CK_ATTRIBUTE_TYPE type, const void *value, CK_ULONG length)
{
    /* Entries beyond PKCS11_TEMPLATE_MAX are dropped without an error, so a template must be kept
       within it. */
    if (t->count >= PKCS11_TEMPLATE_MAX)
        return;
    t->attributes[t->count].type = type;
    t->attributes[t->count].pValue = (void *)value;
    t->attributes[t->count].ulValueLen = length;
    ++t->count;
}

void pkcs11_template_add_bool(pkcs11_template *t, CK_ATTRIBUTE_TYPE type, int value)
{
    pkcs11_template_add(t, type, value ? &True : &False, sizeof(CK_BBOOL));
}

/* Key usage and container come from the record the key is generated on. */
void pkcs11_key_names_derive(pkcs11_key_names *names, const pkcs11_token *token)
{
    size_t length = 0;
    memset(names, 0, sizeof(*names));
    names->usage = PKCS11_KEY_USAGE_SIGN;
    if (token == NULL)
        return;
    if (token->key_usage == PKCS11_KEY_USAGE_EXCHANGE)
        names->usage = PKCS11_KEY_USAGE_EXCHANGE;
    length = strlen(token->container);
    names->container_len = length;
    memcpy(names->container, token->container, length);
    memcpy(names->label, token->container, length);
    /* Both suffixes are ten characters, so one length fits either. A container "abc" with sign
       usage gives the label "abcLABEL#SIGN" and the id "abc#2". */
    memcpy(names->label + length, names->usage == PKCS11_KEY_USAGE_SIGN ? "LABEL#SIGN" : "LABEL#KEYX", 10);
    memcpy(names->id, token->container, length);
    memcpy(names->id + length, names->usage == PKCS11_KEY_USAGE_SIGN ? "#2" : "#1", 2);
}

void pkcs11_template_add_names(pkcs11_template *t, const pkcs11_key_names *names)
{
    if (names->container_len == 0)
        return;
    pkcs11_template_add(t, CKA_VENDOR_CONTAINER, names->container, names->container_len);
    /* The 10 here and the 2 below are the suffix lengths written by pkcs11_key_names_derive and
       must change with them. */
    pkcs11_template_add(t, CKA_LABEL, names->label, names->container_len + 10);
    pkcs11_template_add(t, CKA_ID, names->id, names->container_len + 2);
}

static int pkcs11_vendor_attribute(CK_ATTRIBUTE_TYPE type)
{
    return type == CKA_VENDOR_CONTAINER || type == CKA_VENDOR_KEY_USAGE;
}

static void pkcs11_template_drop_vendor(pkcs11_template *t)
{
    CK_ULONG kept = 0;
    CK_ULONG i;
    for (i = 0; i < t->count; ++i) {
        /* Kept entries slide down in place, which works because kept never passes i. */
        if (!pkcs11_vendor_attribute(t->attributes[i].type))
            t->attributes[kept++] = t->attributes[i];
    }
    t->count = kept;
}

/* Tokens of other vendors refuse the container and key-usage attributes: generate without them. */
CK_RV pkcs11_generate_pair(CK_SESSION_HANDLE session, CK_MECHANISM_TYPE mechanism, pkcs11_template *pub,
                           pkcs11_template *priv, pkcs11_key_pair *pair)
{
    CK_MECHANISM m = {mechanism, NULL, 0};
    CK_RV rv = pFunctionList->C_GenerateKeyPair(session, &m, pub->attributes, pub->count, priv->attributes,
                                                priv->count, &pair->public_key, &pair->private_key);
    /* Only this code leads to a second attempt; other results, success included, go straight back.
       Label and identifier stay in the retried templates. */
    if (rv != CKR_ATTRIBUTE_TYPE_INVALID)
        return rv;
    pkcs11_template_drop_vendor(pub);
    pkcs11_template_drop_vendor(priv);
    return pFunctionList->C_GenerateKeyPair(session, &m, pub->attributes, pub->count, priv->attributes,
                                            priv->count, &pair->public_key, &pair->private_key);
}

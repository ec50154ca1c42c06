/*
 * Reads the attributes of one token object into heap buffers that the caller then owns. The caller
 * fills in just the types; a successful read supplies values and lengths, which are looked up by
 * type and must finally be freed with the function here.
 */
#include "p11_internal.h"

#include <openssl/crypto.h>

/* Asks for the lengths, then reads the values into zero-filled buffers one byte longer. On any
 * failure no buffer is left allocated. */
pkcs11_read_result pkcs11_read_attributes(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                                          CK_ATTRIBUTE *attributes, CK_ULONG count, CK_RV *rv)
{
    CK_ULONG i;
    /* Null pointers make the first call a pure length query and let the cleanup pass over entries
       without a buffer. */
    for (i = 0; i < count; ++i) {
        attributes[i].pValue = NULL;
        attributes[i].ulValueLen = 0;
    }
    *rv = pFunctionList->C_GetAttributeValue(session, object, attributes, count);
    if (*rv != CKR_OK)
        return PKCS11_READ_QUERY_FAILED;
    for (i = 0; i < count; ++i) {
        if (attributes[i].ulValueLen == CK_UNAVAILABLE_INFORMATION) {
            pkcs11_free_attributes(attributes, count);
            return PKCS11_READ_UNAVAILABLE;
        }
        /* A 16-byte value gets 17 bytes, so it can be read as zero-ended text too. */
        attributes[i].pValue = OPENSSL_zalloc(attributes[i].ulValueLen + 1);
        if (attributes[i].pValue == NULL) {
            pkcs11_free_attributes(attributes, count);
            return PKCS11_READ_NO_MEMORY;
        }
    }
    *rv = pFunctionList->C_GetAttributeValue(session, object, attributes, count);
    if (*rv != CKR_OK) {
        pkcs11_free_attributes(attributes, count);
        return PKCS11_READ_VALUE_FAILED;
    }
    return PKCS11_READ_OK;
}

/* Pointers are reset, so a second call on the same array does nothing. */
void pkcs11_free_attributes(CK_ATTRIBUTE *attributes, CK_ULONG count)
{
    CK_ULONG i;
    for (i = 0; i < count; ++i) {
        OPENSSL_free(attributes[i].pValue);
        attributes[i].pValue = NULL;
    }
}

/* The result points into the caller's array and shares its lifetime; NULL means no usable entry. */
const CK_ATTRIBUTE *pkcs11_find_attribute(const CK_ATTRIBUTE *attributes, CK_ULONG count,
                                          CK_ATTRIBUTE_TYPE type)
{
    CK_ULONG i;
    for (i = 0; i < count; ++i) {
        if (attributes[i].type == type && attributes[i].ulValueLen != CK_UNAVAILABLE_INFORMATION)
            return &attributes[i];
    }
    return NULL;
}

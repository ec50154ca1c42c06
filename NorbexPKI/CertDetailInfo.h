#ifndef CERTDETAILINFO_H
#define CERTDETAILINFO_H

/* A certificate's fields as display texts, filled by GetCertInfo in two passes.
 *
 * The caller zero-fills the record; a first call sets every produced text's size to its length
 * + 1 and copies nothing; the caller then gives each text of size 1 or more a zero-filled
 * buffer of that size (the extended key usages in order, up to the first of size 0); a second
 * call on the same certificate copies the texts. A text is copied only into a buffer whose size
 * is larger than the text's length, so a buffer that is too small is left as it was and its
 * size announces what is needed. Texts are NUL-terminated UTF-8. */

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DataVal_st {
    char *data; /* owned by the caller; null when unused */
    int size;   /* in: buffer capacity; out: text length + 1; 0 when the field was not produced */
} DataVal_st;

#define CERT_DETAIL_EXT_KEY_USAGES 20

typedef struct CertDetailInfo_st {
    int version; /* as encoded: 0 = v1, 1 = v2, 2 = v3 */
    DataVal_st subjectCN;
    DataVal_st subjectO;
    DataVal_st subjectOU;
    DataVal_st issuerCN;
    DataVal_st issuerO;
    DataVal_st issuerOU;
    DataVal_st serialNumber; /* colon hex */
    char signAlgName[16];    /* "sha1RSA", "sha1ECDSA", "sha256RSA", "sha256ECDSA", "sm3SM2"; else untouched */
    DataVal_st signatureValue;
    DataVal_st subject; /* "key = value\n" per name entry, the last entry first */
    DataVal_st issuer;
    DataVal_st notBefore; /* local time, "%Y-%m-%d:%H:%M:%S" */
    DataVal_st notAfter;
    DataVal_st publicKey;
    char keyType[4]; /* "RSA", "SM2" or "ECC"; else untouched */
    int keyBits;
    unsigned short keyUsage; /* first key-usage byte low, second byte high */
    DataVal_st extKeyUsage[CERT_DETAIL_EXT_KEY_USAGES]; /* dotted OIDs in ascending NID order */
    DataVal_st basicConstraints;
    DataVal_st subjectKeyId;
    DataVal_st authorityKeyId;
    DataVal_st authorityInfoAccess;
    DataVal_st certPolicies;
    DataVal_st subjectAltName;
    DataVal_st crlDistPoints;
    DataVal_st sha1Thumbprint; /* colon hex digests of the DER encoding */
    DataVal_st sha256Thumbprint;
    DataVal_st sm3Thumbprint;
} CertDetailInfo_st;

/* The name under which the record travels in queued signals. */
typedef CertDetailInfo_st CertDetailInfo;

#ifdef __cplusplus
}
#endif

#endif

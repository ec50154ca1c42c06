/*
 * Describes the binary interface between the engine and a token module. The module hands out one
 * table of function pointers, and all work then goes through that table with slot, session and
 * object handles. Requests and results travel in attribute arrays and mechanism records, and each
 * call reports a CK_RV. Type widths, member order and numeric values must match the module's own,
 * because the compiler cannot check them against a library loaded at run time.
 */
#ifndef P11_CRYPTOKI_H
#define P11_CRYPTOKI_H

/* The PKCS#11 (version 2) types, constants and function list the engine needs, declared here so
 * that the engine depends on no vendor header. Unix conventions: CK_ULONG is unsigned long and
 * structures keep the compiler's default packing. */

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned char CK_BYTE;
typedef unsigned char CK_CHAR;
typedef unsigned char CK_UTF8CHAR;
/* One byte wide: a boolean attribute has the length 1, not sizeof(int). */
typedef unsigned char CK_BBOOL;
/* Handles, lengths, flags and return codes all take this width, 8 bytes on 64-bit Linux, so an int
   must not stand in for one where its address is passed. */
typedef unsigned long CK_ULONG;
typedef CK_ULONG CK_FLAGS;
typedef CK_ULONG CK_RV;
typedef CK_ULONG CK_SLOT_ID;
typedef CK_ULONG CK_SESSION_HANDLE;
typedef CK_ULONG CK_OBJECT_HANDLE;
typedef CK_ULONG CK_OBJECT_CLASS;
typedef CK_ULONG CK_KEY_TYPE;
typedef CK_ULONG CK_ATTRIBUTE_TYPE;
typedef CK_ULONG CK_MECHANISM_TYPE;
typedef CK_ULONG CK_USER_TYPE;
typedef CK_ULONG CK_NOTIFICATION;

typedef struct CK_VERSION {
    CK_BYTE major;
    CK_BYTE minor;
} CK_VERSION;

/* Default packing matters here: with an 8-byte CK_ULONG the first two members end at offset 34,
   and flags starts at 40. */
typedef struct CK_INFO {
    CK_VERSION cryptokiVersion;
    CK_UTF8CHAR manufacturerID[32];
    CK_FLAGS flags;
    CK_UTF8CHAR libraryDescription[32];
    CK_VERSION libraryVersion;
} CK_INFO;

/* The text members are padded with blanks and carry no ending zero, so they must be read by their
   fixed size and not with strlen. */
typedef struct CK_TOKEN_INFO {
    CK_UTF8CHAR label[32];
    CK_UTF8CHAR manufacturerID[32];
    CK_UTF8CHAR model[16];
    /* All 16 characters may be in use, which makes 17 bytes necessary for a copy held as a C
       string. */
    CK_CHAR serialNumber[16];
    CK_FLAGS flags;
    CK_ULONG ulMaxSessionCount;
    CK_ULONG ulSessionCount;
    CK_ULONG ulMaxRwSessionCount;
    CK_ULONG ulRwSessionCount;
    CK_ULONG ulMaxPinLen;
    CK_ULONG ulMinPinLen;
    CK_ULONG ulTotalPublicMemory;
    CK_ULONG ulFreePublicMemory;
    CK_ULONG ulTotalPrivateMemory;
    CK_ULONG ulFreePrivateMemory;
    CK_VERSION hardwareVersion;
    CK_VERSION firmwareVersion;
    CK_CHAR utcTime[16];
} CK_TOKEN_INFO;

/* The unit of the key sizes depends on the mechanism; for RSA they count bits. */
typedef struct CK_MECHANISM_INFO {
    CK_ULONG ulMinKeySize;
    CK_ULONG ulMaxKeySize;
    CK_FLAGS flags;
} CK_MECHANISM_INFO;

/* A mechanism without parameters takes a NULL pointer and length 0. */
typedef struct CK_MECHANISM {
    CK_MECHANISM_TYPE mechanism;
    void *pParameter;
    CK_ULONG ulParameterLen;
} CK_MECHANISM;

/* The length works both ways: the caller gives the size of the buffer at pValue, and the module
   replaces it with the size of the value. With pValue NULL only the length is reported. */
typedef struct CK_ATTRIBUTE {
    CK_ATTRIBUTE_TYPE type;
    void *pValue;
    CK_ULONG ulValueLen;
} CK_ATTRIBUTE;

typedef CK_RV (*CK_NOTIFY)(CK_SESSION_HANDLE session, CK_NOTIFICATION event, void *application);

/* Entries of the function list the engine never calls keep their place with this type. */
typedef CK_RV (*CK_UNUSED_FUNCTION)(void);

typedef struct CK_FUNCTION_LIST CK_FUNCTION_LIST;

/* Calls go by position in this table, not by name. Removing, adding or moving a member would make
   every later call reach the wrong function of the module, so an entry that becomes needed must
   get its real signature in place. */
struct CK_FUNCTION_LIST {
    CK_VERSION version;
    CK_RV (*C_Initialize)(void *initArgs);
    CK_UNUSED_FUNCTION C_Finalize;
    CK_RV (*C_GetInfo)(CK_INFO *info);
    CK_RV (*C_GetFunctionList)(CK_FUNCTION_LIST **list);
    /* With slots NULL just the count is returned; a second call with an array of that many entries
       fetches the identifiers. */
    CK_RV (*C_GetSlotList)(CK_BBOOL tokenPresent, CK_SLOT_ID *slots, CK_ULONG *count);
    CK_UNUSED_FUNCTION C_GetSlotInfo;
    CK_RV (*C_GetTokenInfo)(CK_SLOT_ID slot, CK_TOKEN_INFO *info);
    CK_UNUSED_FUNCTION C_GetMechanismList;
    CK_RV (*C_GetMechanismInfo)(CK_SLOT_ID slot, CK_MECHANISM_TYPE type, CK_MECHANISM_INFO *info);
    CK_UNUSED_FUNCTION C_InitToken;
    CK_UNUSED_FUNCTION C_InitPIN;
    CK_UNUSED_FUNCTION C_SetPIN;
    /* The flags must include CKF_SERIAL_SESSION, and creating or destroying token objects also
       needs CKF_RW_SESSION: 0x4 | 0x2 = 0x6. */
    CK_RV (*C_OpenSession)(CK_SLOT_ID slot, CK_FLAGS flags, void *application, CK_NOTIFY notify,
                           CK_SESSION_HANDLE *session);
    CK_RV (*C_CloseSession)(CK_SESSION_HANDLE session);
    /* Ends every session this application has with the slot's token, including ones opened by
       other code in the process. */
    CK_RV (*C_CloseAllSessions)(CK_SLOT_ID slot);
    CK_UNUSED_FUNCTION C_GetSessionInfo;
    CK_UNUSED_FUNCTION C_GetOperationState;
    CK_UNUSED_FUNCTION C_SetOperationState;
    /* Login state belongs to the application and token, not to one session, so its other sessions
       on that token are logged in as well. The PIN is passed with its length and needs no ending
       zero. */
    CK_RV (*C_Login)(CK_SESSION_HANDLE session, CK_USER_TYPE user, CK_UTF8CHAR *pin, CK_ULONG pinLen);
    CK_RV (*C_Logout)(CK_SESSION_HANDLE session);
    CK_UNUSED_FUNCTION C_CreateObject;
    CK_UNUSED_FUNCTION C_CopyObject;
    CK_RV (*C_DestroyObject)(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object);
    CK_UNUSED_FUNCTION C_GetObjectSize;
    CK_RV (*C_GetAttributeValue)(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                                 CK_ATTRIBUTE *attributes, CK_ULONG count);
    CK_UNUSED_FUNCTION C_SetAttributeValue;
    /* A search runs as init, find, final. It stays active on the session until the final call, and
       a new search on that session is refused before then. */
    CK_RV (*C_FindObjectsInit)(CK_SESSION_HANDLE session, CK_ATTRIBUTE *attributes, CK_ULONG count);
    /* Returns at most maxCount handles per call; a count of 0 means that the search has no more
       matches. */
    CK_RV (*C_FindObjects)(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE *objects, CK_ULONG maxCount,
                           CK_ULONG *count);
    CK_RV (*C_FindObjectsFinal)(CK_SESSION_HANDLE session);
    /* The init call fixes mechanism and key for the next operation on this session, so threads
       sharing a session must not interleave such pairs. */
    CK_RV (*C_EncryptInit)(CK_SESSION_HANDLE session, CK_MECHANISM *mechanism, CK_OBJECT_HANDLE key);
    /* outLen holds the buffer size on entry and the result length on return. A NULL out asks for
       the length and leaves the operation active. */
    CK_RV (*C_Encrypt)(CK_SESSION_HANDLE session, CK_BYTE *data, CK_ULONG dataLen, CK_BYTE *out,
                       CK_ULONG *outLen);
    CK_UNUSED_FUNCTION C_EncryptUpdate;
    CK_UNUSED_FUNCTION C_EncryptFinal;
    CK_RV (*C_DecryptInit)(CK_SESSION_HANDLE session, CK_MECHANISM *mechanism, CK_OBJECT_HANDLE key);
    CK_RV (*C_Decrypt)(CK_SESSION_HANDLE session, CK_BYTE *data, CK_ULONG dataLen, CK_BYTE *out,
                       CK_ULONG *outLen);
    CK_UNUSED_FUNCTION C_DecryptUpdate;
    CK_UNUSED_FUNCTION C_DecryptFinal;
    CK_UNUSED_FUNCTION C_DigestInit;
    CK_UNUSED_FUNCTION C_Digest;
    CK_UNUSED_FUNCTION C_DigestUpdate;
    CK_UNUSED_FUNCTION C_DigestKey;
    CK_UNUSED_FUNCTION C_DigestFinal;
    CK_RV (*C_SignInit)(CK_SESSION_HANDLE session, CK_MECHANISM *mechanism, CK_OBJECT_HANDLE key);
    CK_RV (*C_Sign)(CK_SESSION_HANDLE session, CK_BYTE *data, CK_ULONG dataLen, CK_BYTE *signature,
                    CK_ULONG *signatureLen);
    CK_UNUSED_FUNCTION C_SignUpdate;
    CK_UNUSED_FUNCTION C_SignFinal;
    CK_UNUSED_FUNCTION C_SignRecoverInit;
    CK_UNUSED_FUNCTION C_SignRecover;
    CK_RV (*C_VerifyInit)(CK_SESSION_HANDLE session, CK_MECHANISM *mechanism, CK_OBJECT_HANDLE key);
    /* Here signatureLen is a plain value, unlike in C_Sign, since the signature is input. */
    CK_RV (*C_Verify)(CK_SESSION_HANDLE session, CK_BYTE *data, CK_ULONG dataLen, CK_BYTE *signature,
                      CK_ULONG signatureLen);
    CK_UNUSED_FUNCTION C_VerifyUpdate;
    CK_UNUSED_FUNCTION C_VerifyFinal;
    CK_RV (*C_VerifyRecoverInit)(CK_SESSION_HANDLE session, CK_MECHANISM *mechanism,
                                 CK_OBJECT_HANDLE key);
    /* Gives back the data recovered from the signature, where C_Verify only compares. */
    CK_RV (*C_VerifyRecover)(CK_SESSION_HANDLE session, CK_BYTE *signature, CK_ULONG signatureLen,
                             CK_BYTE *data, CK_ULONG *dataLen);
    CK_UNUSED_FUNCTION C_DigestEncryptUpdate;
    CK_UNUSED_FUNCTION C_DecryptDigestUpdate;
    CK_UNUSED_FUNCTION C_SignEncryptUpdate;
    CK_UNUSED_FUNCTION C_DecryptVerifyUpdate;
    CK_UNUSED_FUNCTION C_GenerateKey;
    /* The two templates are separate arrays with their own counts, and both handles are filled by
       one successful call. */
    CK_RV (*C_GenerateKeyPair)(CK_SESSION_HANDLE session, CK_MECHANISM *mechanism,
                               CK_ATTRIBUTE *publicTemplate, CK_ULONG publicCount,
                               CK_ATTRIBUTE *privateTemplate, CK_ULONG privateCount,
                               CK_OBJECT_HANDLE *publicKey, CK_OBJECT_HANDLE *privateKey);
    CK_UNUSED_FUNCTION C_WrapKey;
    CK_UNUSED_FUNCTION C_UnwrapKey;
    CK_UNUSED_FUNCTION C_DeriveKey;
    CK_RV (*C_SeedRandom)(CK_SESSION_HANDLE session, CK_BYTE *seed, CK_ULONG seedLen);
    CK_RV (*C_GenerateRandom)(CK_SESSION_HANDLE session, CK_BYTE *out, CK_ULONG outLen);
    CK_UNUSED_FUNCTION C_GetFunctionStatus;
    CK_UNUSED_FUNCTION C_CancelFunction;
    CK_UNUSED_FUNCTION C_WaitForSlotEvent;
};

/* Type of the one symbol that has to be looked up by name in the loaded module; the rest is
   reached through the table it returns. */
typedef CK_RV (*CK_C_GetFunctionList)(CK_FUNCTION_LIST **list);

#define CK_TRUE 1
#define CK_FALSE 0
/* All bits set, the value a module stores as the length of an attribute it cannot reveal or does
   not have. It must be tested before a length is used, since adding 1 to it wraps to 0. */
#define CK_UNAVAILABLE_INFORMATION (~0UL)

#define CKR_OK 0x0UL
#define CKR_SLOT_ID_INVALID 0x3UL
#define CKR_GENERAL_ERROR 0x5UL
#define CKR_ARGUMENTS_BAD 0x7UL
#define CKR_ATTRIBUTE_SENSITIVE 0x11UL
#define CKR_ATTRIBUTE_TYPE_INVALID 0x12UL
#define CKR_ATTRIBUTE_VALUE_INVALID 0x13UL
#define CKR_DATA_LEN_RANGE 0x21UL
#define CKR_KEY_HANDLE_INVALID 0x60UL
#define CKR_MECHANISM_INVALID 0x70UL
#define CKR_OBJECT_HANDLE_INVALID 0x82UL
#define CKR_OPERATION_ACTIVE 0x90UL
#define CKR_OPERATION_NOT_INITIALIZED 0x91UL
#define CKR_PIN_INCORRECT 0xA0UL
#define CKR_SESSION_HANDLE_INVALID 0xB3UL
#define CKR_TEMPLATE_INCONSISTENT 0xD1UL
/* Can be met when another session of the same application has logged in before. */
#define CKR_USER_ALREADY_LOGGED_IN 0x100UL
#define CKR_USER_NOT_LOGGED_IN 0x101UL
/* The operation stays active after this code, so the call can be repeated with a larger buffer. */
#define CKR_BUFFER_TOO_SMALL 0x150UL
#define CKR_CRYPTOKI_NOT_INITIALIZED 0x190UL
#define CKR_CRYPTOKI_ALREADY_INITIALIZED 0x191UL

/* Flags have meaning only within their own field, so equal numbers do not clash: 0x1 is CKF_RNG in
   token flags but CKF_HW in mechanism flags, and 0x4 is CKF_SERIAL_SESSION when opening a session
   but CKF_LOGIN_REQUIRED in token flags. */
#define CKF_RNG 0x1UL
#define CKF_HW 0x1UL
#define CKF_RW_SESSION 0x2UL
#define CKF_SERIAL_SESSION 0x4UL
#define CKF_LOGIN_REQUIRED 0x4UL
#define CKF_USER_PIN_INITIALIZED 0x8UL
#define CKF_TOKEN_INITIALIZED 0x400UL

#define CKU_USER 1UL

#define CKO_PUBLIC_KEY 2UL
#define CKO_PRIVATE_KEY 3UL

#define CKK_RSA 0UL

#define CKA_CLASS 0x0UL
#define CKA_TOKEN 0x1UL
#define CKA_PRIVATE 0x2UL
#define CKA_LABEL 0x3UL
#define CKA_KEY_TYPE 0x100UL
#define CKA_SUBJECT 0x101UL
#define CKA_ID 0x102UL
#define CKA_SENSITIVE 0x103UL
#define CKA_ENCRYPT 0x104UL
#define CKA_DECRYPT 0x105UL
#define CKA_WRAP 0x106UL
#define CKA_UNWRAP 0x107UL
#define CKA_SIGN 0x108UL
#define CKA_SIGN_RECOVER 0x109UL
#define CKA_VERIFY 0x10AUL
#define CKA_MODULUS 0x120UL
/* A CK_ULONG giving the key size in bits, while CKA_MODULUS is a big-endian byte string. */
#define CKA_MODULUS_BITS 0x121UL
#define CKA_PUBLIC_EXPONENT 0x122UL
#define CKA_PRIVATE_EXPONENT 0x123UL
#define CKA_PRIME_1 0x124UL
#define CKA_PRIME_2 0x125UL
#define CKA_EXPONENT_1 0x126UL
#define CKA_EXPONENT_2 0x127UL
#define CKA_COEFFICIENT 0x128UL
#define CKA_EXTRACTABLE 0x162UL
#define CKA_MODIFIABLE 0x170UL

#define CKM_RSA_PKCS_KEY_PAIR_GEN 0x0UL
#define CKM_RSA_PKCS 0x1UL

/* Token-vendor values the engine relies on. */
#define CKK_VENDOR_SM2 0x10001UL
/* Shares the number 0x10002 with CKM_VENDOR_SM2_SIGN; one is an attribute type and the other a
   mechanism, so they are never compared. */
#define CKA_VENDOR_SM2_X 0x10002UL
#define CKA_VENDOR_SM2_Y 0x10003UL
#define CKM_VENDOR_SM2_SIGN 0x10002UL
#define CKM_VENDOR_SM2_KEY_PAIR_GEN 0x10009UL
/* 0x80000000 opens the range PKCS#11 leaves to vendors; this and the next value are its offsets 1
   and 2. */
#define CKA_VENDOR_CONTAINER 0x80000001UL
#define CKA_VENDOR_KEY_USAGE 0x80000002UL

#ifdef __cplusplus
}
#endif

#endif

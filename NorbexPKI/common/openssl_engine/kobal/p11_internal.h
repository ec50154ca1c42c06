/*
 * Declares what ties the engine's sources together: token records chained in one list, queries
 * that resolve a key to a session and object, annotations that keep those handles on RSA and
 * EC_KEY objects, and templates for generating pairs. A key operation describes its key with a
 * pkcs11_keyref, lets pkcs11_keyref_begin obtain a session with the mechanism initialised, then
 * calls the module through pFunctionList. A session or object handle of 0 stands for none. The
 * token list, the function list and g_mutex are shared by the whole process.
 */
#ifndef P11_INTERNAL_H
#define P11_INTERNAL_H

/* State and helpers shared by the engine's source files; not part of its interface. */

#include <openssl/engine.h>
#include <pthread.h>

#include "enginep11.h"

/* One token in one slot, as seen by one engine object. */
struct pkcs11_token {
    ENGINE *engine;
    CK_SLOT_ID slot_id;
    int session_given;
    CK_SESSION_HANDLE session;
    char serial[PKCS11_SERIAL_MAX + 1];
    char pin[PKCS11_PIN_MAX + 1];
    char container[PKCS11_CONTAINER_MAX + 1];
    unsigned char key_usage;
    /* The list is one for the process, so a record's engine field tells whose it is. */
    pkcs11_token *next;
};

/* The module's entry points. The RSA entries read it without a NULL test, so it must be set before
   any of them runs. */
extern CK_FUNCTION_LIST *pFunctionList;
extern pkcs11_token *pkcs11_token_list;
/* Held by the RSA signing and private encryption entries from the init call to the end of the data
   call: PKCS#11 allows a session one active signing operation, and a second init in between would
   fail. */
extern pthread_mutex_t g_mutex;
extern const CK_BBOOL True;
extern const CK_BBOOL False;

/* Function codes of error entries. */
enum {
    /* Function and reason codes both start at 100, so 100 is PKCS11_F_INIT in one place and
       PKCS11_R_ALREADY_LOADED in the other; swapped arguments still compile. */
    PKCS11_F_INIT = 100,
    PKCS11_F_FINISH = 101,
    PKCS11_F_DESTROY = 102,
    PKCS11_F_CTRL = 103,
    PKCS11_F_RSA_INIT = 104,
    PKCS11_F_RSA_FINISH = 105,
    PKCS11_F_FINDORCREATEKEY = 106,
    PKCS11_F_RSA_GEN_KEY = 107,
    PKCS11_F_RSA_PUB_ENC = 108,
    PKCS11_F_RSA_PRIV_ENC = 109,
    PKCS11_F_RSA_PUB_DEC = 110,
    PKCS11_F_RSA_PRIV_DEC = 111,
    PKCS11_F_RSA_SIGN = 112,
    PKCS11_F_RSA_VERIFY = 113,
    PKCS11_F_RAND_ADD = 114,
    PKCS11_F_RAND_BYTES = 115,
    PKCS11_F_GETSESSION = 116,
    PKCS11_F_FREESESSION = 117,
    PKCS11_F_LOAD_PUBKEY = 118,
    PKCS11_F_LOAD_PRIVKEY = 119,
    PKCS11_F_ADDTOKEN = 120,
    PKCS11_F_INITKEY = 121,
    PKCS11_F_DIGESTINIT = 122,
    PKCS11_F_DIGESTUPDATE = 123,
    PKCS11_F_DIGESTFINISH = 124,
    PKCS11_F_CIPHER_UPDATE = 125,
    PKCS11_F_PREINIT = 126,
    PKCS11_F_DIGESTCOPY = 127,
    PKCS11_F_LOGIN = 140
};

/* Reason codes of error entries. */
enum {
    PKCS11_R_ALREADY_LOADED = 100,
    PKCS11_R_DSO_FAILURE = 101,
    PKCS11_R_NOT_LOADED = 102,
    PKCS11_R_NULL_PARAMETER = 103,
    PKCS11_R_COMMAND_NOT_IMPLEMENTED = 104,
    PKCS11_R_INITIALIZE = 105,
    PKCS11_R_FINALIZE = 106,
    PKCS11_R_GETINFO = 107,
    PKCS11_R_GETSLOTLIST = 108,
    PKCS11_R_NO_MODULUS_OR_NO_EXPONENT = 109,
    PKCS11_R_ATTRIBUT_SENSITIVE_OR_INVALID = 110,
    PKCS11_R_GETATTRIBUTVALUE = 111,
    PKCS11_R_NO_MODULUS = 112,
    PKCS11_R_NO_EXPONENT = 113,
    PKCS11_R_FINDOBJECTSINIT = 114,
    PKCS11_R_FINDOBJECTS = 115,
    PKCS11_R_FINDOBJECTSFINAL = 116,
    PKCS11_R_OBJECT_NOT_FOUND = 117,
    PKCS11_R_CREATEOBJECT = 118,
    PKCS11_R_DESTROYOBJECT = 119,
    PKCS11_R_OPENSESSION = 120,
    PKCS11_R_CLOSESESSION = 121,
    PKCS11_R_ENCRYPTINIT = 122,
    PKCS11_R_ENCRYPT = 123,
    PKCS11_R_SIGNINIT = 124,
    PKCS11_R_SIGN = 125,
    PKCS11_R_DECRYPTINIT = 126,
    PKCS11_R_DECRYPT = 127,
    /* RSA verification reports this when C_VerifyInit fails; the data call of a recovery has
       PKCS11_R_VERIFYRECOVER_OP. */
    PKCS11_R_VERIFYRECOVER = 128,
    PKCS11_R_VERIFY = 129,
    PKCS11_R_VERIFYRECOVERINIT = 130,
    PKCS11_R_VERIFYRECOVER_OP = 131,
    PKCS11_R_GEN_KEY = 132,
    PKCS11_R_SEEDRANDOM = 133,
    PKCS11_R_GENERATERANDOM = 134,
    PKCS11_R_INVALID_MESSAGE_LENGTH = 135,
    PKCS11_R_UNKNOWN_ALGORITHM_TYPE = 136,
    PKCS11_R_UNKNOWN_ASN1_OBJECT_ID = 137,
    PKCS11_R_UNKNOWN_PADDING_TYPE = 138,
    PKCS11_R_DIGEST_TOO_BIG = 139,
    PKCS11_R_MALLOC_FAILURE = 140,
    PKCS11_R_CTRL_COMMAND_NOT_IMPLEMENTED = 141,
    PKCS11_R_GETSLOTINFO = 142,
    PKCS11_R_GETMECHANISMLIST = 143,
    PKCS11_R_GETMECHANISMINFO = 144,
    PKCS11_R_BAD_MECHANISM = 145,
    PKCS11_R_DIGESTINIT = 146,
    PKCS11_R_DIGESTUPDATE = 147,
    PKCS11_R_DIGESTFINAL = 148,
    PKCS11_R_NO_HARDWARE_TOKENS = 149,
    PKCS11_R_NO_TOKENS_AVAILABLE = 150,
    PKCS11_R_DIGEST = 151
};

void pkcs11_error_rv(int function, int reason, CK_RV rv, const char *file, int line);
/* Both forms are macros so that file and line are those of the place reporting the error. The
   second also takes the module's return value. */
#define PKCS11err(f, r) ERR_pkcs11_error((f), (r), OPENSSL_FILE, OPENSSL_LINE)
#define PKCS11errRv(f, r, rv) pkcs11_error_rv((f), (r), (rv), OPENSSL_FILE, OPENSSL_LINE)

/* Token records (p11_token.c). */
pkcs11_token *pkcs11_first_token(ENGINE *engine);
pkcs11_token *pkcs11_next_token(pkcs11_token *token, ENGINE *engine);
int pkcs11_token_logged_in(const pkcs11_token *token);
int pkcs11_token_keep_pin(pkcs11_token *token, const char *pin);
void pkcs11_token_wipe_pin(pkcs11_token *token);
void pkcs11_token_forget_session(pkcs11_token *token);
void pkcs11_token_close_session(pkcs11_token *token);
int pkcs11_token_update(pkcs11_token *token, CK_SLOT_ID slot, const char *serial);
pkcs11_token *pkcs11_token_append(ENGINE *engine, CK_SLOT_ID slot);
void pkcs11_remove_tokens(ENGINE *engine);

/* Session and key-object lookup (p11_session.c). */
typedef struct pkcs11_lookup {
    ENGINE *engine;
    /* pkcs11_keyref_begin fills rsa or ec from the key and leaves id, serial and only empty. */
    RSA *rsa;
    EC_KEY *ec;
    const unsigned char *id;
    CK_ULONG id_len;
    const char *serial;
    CK_OBJECT_CLASS object_class;
    /* Points at the caller's variable for the handle found, so that variable must outlive the
       query. */
    CK_OBJECT_HANDLE *object;
    pkcs11_token *only; /* when set, the one record to look at */
} pkcs11_lookup;

/* found may be NULL when the caller has no use for the token record. */
CK_SESSION_HANDLE pkcs11_find_session(const pkcs11_lookup *query, pkcs11_token **found);
CK_SESSION_HANDLE pkcs11_working_session(ENGINE *engine, pkcs11_token **found);

/* Key annotations kept on the crypto library's key objects (p11_keyref.c). */
typedef struct pkcs11_keyref {
    /* Set one of the two. The helpers test rsa first and turn to ec only when it is NULL. */
    RSA *rsa;
    EC_KEY *ec;
} pkcs11_keyref;

/* The two delete marks exist for RSA keys only; on an EC_KEY they read as 0 and setting them does
   nothing. */
typedef enum pkcs11_annotation {
    PKCS11_ANNOT_PUBLIC,
    PKCS11_ANNOT_PRIVATE,
    PKCS11_ANNOT_SESSION,
    PKCS11_ANNOT_DELETE_PUBLIC,
    PKCS11_ANNOT_DELETE_PRIVATE
} pkcs11_annotation;

/* The common shape of C_EncryptInit, C_DecryptInit, C_SignInit, C_VerifyInit and
   C_VerifyRecoverInit, so one helper can run any of them. */
typedef CK_RV (*pkcs11_init_call)(CK_SESSION_HANDLE session, CK_MECHANISM *mechanism,
                                  CK_OBJECT_HANDLE key);

/* Must run before handles are stored: until then each index is -1, a set is dropped silently and a
   get answers 0. */
void pkcs11_annotations_init(void);
ENGINE *pkcs11_keyref_engine(const pkcs11_keyref *key);
CK_ULONG pkcs11_keyref_get(const pkcs11_keyref *key, pkcs11_annotation which);
void pkcs11_keyref_set(const pkcs11_keyref *key, pkcs11_annotation which, CK_ULONG value);
void pkcs11_keyref_store(const pkcs11_keyref *key, CK_OBJECT_CLASS object_class, CK_OBJECT_HANDLE object,
                         CK_SESSION_HANDLE session);
CK_SESSION_HANDLE pkcs11_keyref_begin(const pkcs11_keyref *key, CK_OBJECT_CLASS object_class,
                                      CK_MECHANISM_TYPE mechanism, pkcs11_init_call init,
                                      int function, int reason, CK_OBJECT_HANDLE *object);

/* Attribute reads with a length query first (p11_attributes.c). */
typedef enum pkcs11_read_result {
    /* The results tell the failing step apart, so that a caller can choose a reason code for each,
       as pkcs11_rsa_read_public does. */
    PKCS11_READ_OK,
    PKCS11_READ_QUERY_FAILED,
    PKCS11_READ_UNAVAILABLE,
    PKCS11_READ_NO_MEMORY,
    PKCS11_READ_VALUE_FAILED
} pkcs11_read_result;

pkcs11_read_result pkcs11_read_attributes(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                                          CK_ATTRIBUTE *attributes, CK_ULONG count, CK_RV *rv);
/* Key generation can call this twice on the same entries, once in pkcs11_rsa_read_public and again
   on its way out, so a second call must find nothing left to free. */
void pkcs11_free_attributes(CK_ATTRIBUTE *attributes, CK_ULONG count);
/* Callers take NULL to mean that the attribute is missing. */
const CK_ATTRIBUTE *pkcs11_find_attribute(const CK_ATTRIBUTE *attributes, CK_ULONG count,
                                          CK_ATTRIBUTE_TYPE type);

/* Key-pair templates (p11_templates.c). */
#define PKCS11_TEMPLATE_MAX 20

/* An SM2 coordinate on the token: 32 bytes, big-endian, leading zeros kept. */
#define PKCS11_SM2_COORDINATE_LEN 32

typedef struct pkcs11_template {
    CK_ATTRIBUTE attributes[PKCS11_TEMPLATE_MAX];
    /* Entries in use, from 0 up to PKCS11_TEMPLATE_MAX. The RSA private template adds 12 before
       the names, which leaves 8 of the 20. */
    CK_ULONG count;
} pkcs11_template;

/* Container and key usage of a key pair, with the label and identifier derived from them. */
typedef struct pkcs11_key_names {
    unsigned char usage;
    CK_ULONG container_len;
    char container[PKCS11_CONTAINER_MAX + 1];
    /* The 11 extra bytes leave room for ten characters besides the container and the final NUL; id
       has room for two. */
    char label[PKCS11_CONTAINER_MAX + 11];
    char id[PKCS11_CONTAINER_MAX + 3];
} pkcs11_key_names;

typedef struct pkcs11_key_pair {
    CK_OBJECT_HANDLE public_key;
    CK_OBJECT_HANDLE private_key;
} pkcs11_key_pair;

void pkcs11_template_add(pkcs11_template *t, CK_ATTRIBUTE_TYPE type, const void *value, CK_ULONG length);
void pkcs11_template_add_bool(pkcs11_template *t, CK_ATTRIBUTE_TYPE type, int value);
void pkcs11_key_names_derive(pkcs11_key_names *names, const pkcs11_token *token);
void pkcs11_template_add_names(pkcs11_template *t, const pkcs11_key_names *names);
CK_RV pkcs11_generate_pair(CK_SESSION_HANDLE session, CK_MECHANISM_TYPE mechanism, pkcs11_template *pub,
                           pkcs11_template *priv, pkcs11_key_pair *pair);

/* Method tables (p11_rsa.c, p11_sm2.c, p11_rand.c). */
EC_KEY_METHOD *pkcs11_ec_method(void);
EVP_PKEY *pkcs11_load_privkey(ENGINE *engine, const char *key_id, UI_METHOD *ui, void *data);
EVP_PKEY *pkcs11_load_pubkey(ENGINE *engine, const char *key_id, UI_METHOD *ui, void *data);

/* Controls (p11_ctrl.c). */
int pkcs11_ctrl(ENGINE *engine, int command, long number, void *pointer, void (*callback)(void));
extern const ENGINE_CMD_DEFN pkcs11_cmd_defns[];

#endif

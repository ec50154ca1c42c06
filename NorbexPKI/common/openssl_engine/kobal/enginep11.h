#ifndef ENGINEP11_H
#define ENGINEP11_H

/* The "kobalpkcs11" engine: RSA and SM2 private-key operations, key-pair generation and random
 * numbers on a hardware token, through the token's PKCS#11 module loaded at run time. */

#include <openssl/types.h>

#include "p11_cryptoki.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Control commands of the engine (ENGINE_ctrl). */
#define PKCS11_CMD_SET_USER_PIN 200
#define PKCS11_CMD_SET_LOGINED_SESSION 201
#define PKCS11_CMD_GET_SERIALS 202
#define PKCS11_CMD_SET_CONTAINER 203
#define PKCS11_CMD_SET_KEY_USAGE 204

/* Key usages of control 204. */
#define PKCS11_KEY_USAGE_EXCHANGE 1
#define PKCS11_KEY_USAGE_SIGN 2

/* The slot of control 201 when the caller does not know it: the session goes to the token of the
 * given serial, or to the engine's first token. */
#define PKCS11_SLOT_UNKNOWN (~0UL)

/* Longest texts a token record keeps; longer ones are refused. */
#define PKCS11_SERIAL_MAX 16
#define PKCS11_PIN_MAX 99
#define PKCS11_CONTAINER_MAX 255

typedef struct pkcs11_token pkcs11_token;

/* Argument of control 200. */
typedef struct pkcs11_login_params {
    EVP_PKEY *key;
    const char *serial;
    const char *pin;
} pkcs11_login_params;

/* Argument of control 201: a session the caller opened and logged in on the same module. */
typedef struct pkcs11_session_params {
    unsigned long slot_id;
    unsigned long session;
    const char *serial;
    const char *pin;
} pkcs11_session_params;

/* Module, tokens and controls. */
ENGINE *ENGINE_load_pkcs11(const char *module);
int get_slot_list(ENGINE *engine);
int pkcs11_addToken(ENGINE *engine, CK_SLOT_ID slot, CK_SESSION_HANDLE session, int session_given,
                    const char *serial, const char *pin);
int add_hw_token(pkcs11_token *token, CK_MECHANISM_TYPE mechanism, pkcs11_token **head,
                 unsigned short *listed, pkcs11_token **next);
const char *pkcs11_getContainer(ENGINE *engine);
int pkcs11_getKeyUsage(ENGINE *engine);
const char *alg_to_string(unsigned int n);
unsigned char *BN2Bin(const BIGNUM *number, int *length);
void pkcs11_atfork_init(void);
RSA_METHOD *PKCS11_RSA(void);
RAND_METHOD *PKCS11_RAND(void);

/* Error texts of the engine. */
void ERR_load_pkcs11_strings(void);
void ERR_unload_pkcs11_strings(void);
void ERR_pkcs11_error(int function, int reason, const char *file, int line);

/* Sessions, key objects and login. */
CK_SESSION_HANDLE pkcs11_getSession(ENGINE *engine, RSA *rsa, EC_KEY *ec, const char *id,
                                    const char *serial, CK_OBJECT_CLASS object_class,
                                    CK_OBJECT_HANDLE *object);
int pkcs11_login_impl(ENGINE *engine, RSA *rsa, EC_KEY *ec, const char *serial, const char *pin);
int pkcs11_login(ENGINE *engine, pkcs11_login_params *params);
int pkcs11_relogin(RSA *rsa, EC_KEY *ec, CK_SESSION_HANDLE *session, CK_OBJECT_HANDLE *public_object,
                   CK_OBJECT_HANDLE *private_object);

/* Keys on the token. */
RSA *pkcs11_RSA_generate_tmp_key(int bits, const BIGNUM *exponent);
EVP_PKEY *pkcs11_load_key(ENGINE *engine, const char *key_id, CK_OBJECT_CLASS object_class);

#ifdef __cplusplus
}
#endif

#endif

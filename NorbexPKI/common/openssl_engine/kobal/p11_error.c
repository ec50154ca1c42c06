/*
 * Puts the engine's failures on OpenSSL's error queue under a library number obtained at run time.
 * Two tables supply the texts: reasons are registered with OpenSSL, while function names are
 * looked up here for each entry. Raising an error obtains the library number if needed but does
 * not register the reason texts, so these must be loaded first for readable messages. The library
 * number and the loaded flag are static state shared by all engines in the process.
 */
#include "p11_internal.h"

#include <openssl/err.h>

#include <stdio.h>

/* Zero means that no number has been obtained yet. */
static int pkcs11_lib_error_code = 0;
/* Reads the opposite way to a loaded flag: 1 means the reason texts are not registered, 0 that
   they are. */
static int pkcs11_error_init = 1;

/* Pairs a function code with the name shown in error entries. */
typedef struct pkcs11_function_text {
    int code;
    const char *text;
} pkcs11_function_text;

/* Function names travel as the entries' function text: the crypto library keeps no function codes. */
static const pkcs11_function_text pkcs11_str_functs[] = {
    {PKCS11_F_INIT, "PKCS11_INIT"},
    {PKCS11_F_FINISH, "PKCS11_FINISH"},
    {PKCS11_F_DESTROY, "PKCS11_DESTROY"},
    {PKCS11_F_CTRL, "PKCS11_CTRL"},
    {PKCS11_F_RSA_INIT, "PKCS11_RSA_INIT"},
    {PKCS11_F_RSA_FINISH, "PKCS11_RSA_FINISH"},
    {PKCS11_F_FINDORCREATEKEY, "PKCS11_FINDORCREATEKEY"},
    {PKCS11_F_RSA_GEN_KEY, "PKCS11_RSA_GEN_KEY"},
    {PKCS11_F_RSA_PUB_ENC, "PKCS11_RSA_PUB_ENC"},
    {PKCS11_F_RSA_PRIV_ENC, "PKCS11_RSA_PRIV_ENC"},
    {PKCS11_F_RSA_PUB_DEC, "PKCS11_RSA_PUB_DEC"},
    {PKCS11_F_RSA_PRIV_DEC, "PKCS11_RSA_PRIV_DEC"},
    {PKCS11_F_RSA_SIGN, "PKCS11_RSA_SIGN"},
    {PKCS11_F_RSA_VERIFY, "PKCS11_RSA_VERIFY"},
    {PKCS11_F_RAND_ADD, "PKCS11_RAND_ADD"},
    {PKCS11_F_RAND_BYTES, "PKCS11_RAND_BYTES"},
    {PKCS11_F_GETSESSION, "PKCS11_GETSESSION"},
    {PKCS11_F_FREESESSION, "PKCS11_FREESESSION"},
    {PKCS11_F_LOAD_PUBKEY, "PKCS11_LOAD_PUBKEY"},
    {PKCS11_F_LOAD_PRIVKEY, "PKCS11_LOAD_PRIVKEY"},
    {PKCS11_F_ADDTOKEN, "PKCS11_ADDTOKEN"},
    {PKCS11_F_INITKEY, "PKCS11_INITKEY"},
    {PKCS11_F_DIGESTINIT, "PKCS11_DIGESTINIT"},
    {PKCS11_F_DIGESTUPDATE, "PKCS11_DIGESTUPDATE"},
    {PKCS11_F_DIGESTFINISH, "PKCS11_DIGESTFINISH"},
    {PKCS11_F_CIPHER_UPDATE, "PKCS11_CIPHER_UPDATE"},
    {PKCS11_F_PREINIT, "PKCS11_PREINIT"},
    {PKCS11_F_DIGESTCOPY, "PKCS11_DIGESTCOPY"},
};

/* Packs the reason with library 0, because the real number is unknown at compile time;
   ERR_load_strings adds it to each entry. */
#define PKCS11_REASON(code, text) {ERR_PACK(0, 0, (code)), (text)}

/* Must stay writable, since OpenSSL patches the library number into these entries, and must stay
   in memory while registered, since OpenSSL refers to the entries themselves. The zero entry at
   the end stops its walk. */
static ERR_STRING_DATA pkcs11_str_reasons[] = {
    PKCS11_REASON(PKCS11_R_ALREADY_LOADED, "PKCS#11 DSO already loaded"),
    PKCS11_REASON(PKCS11_R_DSO_FAILURE, "unable to load PKCS#11 DSO"),
    PKCS11_REASON(PKCS11_R_NOT_LOADED, "PKCS#11 DSO not loaded"),
    PKCS11_REASON(PKCS11_R_NULL_PARAMETER, "null parameter passed"),
    PKCS11_REASON(PKCS11_R_COMMAND_NOT_IMPLEMENTED, "command not implemented"),
    PKCS11_REASON(PKCS11_R_INITIALIZE, "C_Initialize failed"),
    PKCS11_REASON(PKCS11_R_FINALIZE, "C_Finalize failed"),
    PKCS11_REASON(PKCS11_R_GETINFO, "C_GetInfo faile"),
    PKCS11_REASON(PKCS11_R_GETSLOTLIST, "C_GetSlotList failed"),
    PKCS11_REASON(PKCS11_R_NO_MODULUS_OR_NO_EXPONENT, "no modulus or no exponent"),
    PKCS11_REASON(PKCS11_R_ATTRIBUT_SENSITIVE_OR_INVALID, "attrribute sensitive or invalid\t"),
    PKCS11_REASON(PKCS11_R_GETATTRIBUTVALUE, "C_GetAttributeValue failed"),
    PKCS11_REASON(PKCS11_R_NO_MODULUS, "no modulus"),
    PKCS11_REASON(PKCS11_R_NO_EXPONENT, "no exponent"),
    PKCS11_REASON(PKCS11_R_FINDOBJECTSINIT, "C_FindObjectsInit failed"),
    PKCS11_REASON(PKCS11_R_FINDOBJECTS, "C_FindObjects failed"),
    PKCS11_REASON(PKCS11_R_FINDOBJECTSFINAL, "C_FindObjectsFinal failed"),
    PKCS11_REASON(PKCS11_R_OBJECT_NOT_FOUND, "object not found"),
    PKCS11_REASON(PKCS11_R_CREATEOBJECT, "C_CreateObject failed"),
    PKCS11_REASON(PKCS11_R_DESTROYOBJECT, "C_DestroyObject failed"),
    PKCS11_REASON(PKCS11_R_OPENSESSION, "C_OpenSession failed"),
    PKCS11_REASON(PKCS11_R_CLOSESESSION, "C_CloseSession failed"),
    PKCS11_REASON(PKCS11_R_ENCRYPTINIT, "C_EncryptInit failed"),
    PKCS11_REASON(PKCS11_R_ENCRYPT, "C_Encrypt failed"),
    PKCS11_REASON(PKCS11_R_SIGNINIT, "C_SignInit failed"),
    PKCS11_REASON(PKCS11_R_SIGN, "C_Sign failed"),
    PKCS11_REASON(PKCS11_R_DECRYPTINIT, "C_DecryptInit failed"),
    PKCS11_REASON(PKCS11_R_DECRYPT, "C_Decrypt failed"),
    PKCS11_REASON(PKCS11_R_VERIFYRECOVER, "C_VerifyRecover failed"),
    PKCS11_REASON(PKCS11_R_VERIFY, "C_Verify failed\t"),
    PKCS11_REASON(PKCS11_R_VERIFYRECOVERINIT, "C_VerifyRecoverInit failed"),
    PKCS11_REASON(PKCS11_R_VERIFYRECOVER_OP, "C_VerifyRecover failed"),
    PKCS11_REASON(PKCS11_R_GEN_KEY, "C_GenerateKeyPair failed"),
    PKCS11_REASON(PKCS11_R_SEEDRANDOM, "C_SeedRandom failed"),
    PKCS11_REASON(PKCS11_R_GENERATERANDOM, "C_GenerateRandom failed"),
    PKCS11_REASON(PKCS11_R_INVALID_MESSAGE_LENGTH, "invalid message length"),
    PKCS11_REASON(PKCS11_R_UNKNOWN_ALGORITHM_TYPE, "unknown algorithm type"),
    PKCS11_REASON(PKCS11_R_UNKNOWN_ASN1_OBJECT_ID, "unknown asn1 onject id"),
    PKCS11_REASON(PKCS11_R_UNKNOWN_PADDING_TYPE, "unknown padding type"),
    PKCS11_REASON(PKCS11_R_DIGEST_TOO_BIG, "digest too big"),
    PKCS11_REASON(PKCS11_R_MALLOC_FAILURE, "malloc failure"),
    PKCS11_REASON(PKCS11_R_CTRL_COMMAND_NOT_IMPLEMENTED, "control command not implemented"),
    PKCS11_REASON(PKCS11_R_GETSLOTINFO, "C_GetSlotInfo failed"),
    PKCS11_REASON(PKCS11_R_GETMECHANISMLIST, "C_GetMechanismList failed"),
    PKCS11_REASON(PKCS11_R_GETMECHANISMINFO, "C_GetMechanismInfo failed"),
    PKCS11_REASON(PKCS11_R_BAD_MECHANISM, "bad mechanism"),
    PKCS11_REASON(PKCS11_R_DIGESTINIT, "C_DigestInit failed"),
    PKCS11_REASON(PKCS11_R_DIGESTUPDATE, "C_DigestUpdate failed"),
    PKCS11_REASON(PKCS11_R_DIGESTFINAL, "C_DigestFinal failed"),
    PKCS11_REASON(PKCS11_R_NO_HARDWARE_TOKENS, "no hardware tokens found"),
    PKCS11_REASON(PKCS11_R_NO_TOKENS_AVAILABLE, "no tokens available to accelerate algorithm"),
    PKCS11_REASON(PKCS11_R_DIGEST, "C_Digest failed"),
    {0, NULL}
};

/* Asks OpenSSL for a number on first use only. Later calls return the same one, so queued errors
   and registered texts keep matching. */
static int pkcs11_error_library(void)
{
    if (pkcs11_lib_error_code == 0)
        pkcs11_lib_error_code = ERR_get_next_error_library();
    return pkcs11_lib_error_code;
}

/* A linear search is enough for a short table used on error paths. An unlisted code gives NULL,
   and the error is then raised without a function name. */
static const char *pkcs11_function_name(int function)
{
    size_t i;
    for (i = 0; i < sizeof(pkcs11_str_functs) / sizeof(pkcs11_str_functs[0]); ++i) {
        if (pkcs11_str_functs[i].code == function)
            return pkcs11_str_functs[i].text;
    }
    return NULL;
}

/* Repeated calls register the texts once. After an unload the flag is 1 again and the next call
   registers them anew under the same library number. */
void ERR_load_pkcs11_strings(void)
{
    int library = pkcs11_error_library();
    if (pkcs11_error_init) {
        pkcs11_error_init = 0;
        ERR_load_strings(library, pkcs11_str_reasons);
    }
}

void ERR_unload_pkcs11_strings(void)
{
    /* The flag is 0 only after a load, so the library number is already set here and an unload
       without a load does nothing. */
    if (!pkcs11_error_init) {
        ERR_unload_strings(pkcs11_lib_error_code, pkcs11_str_reasons);
        pkcs11_error_init = 1;
    }
}

/* Takes file and line as arguments so that the entry shows the place of the failure and not this
   function. */
void ERR_pkcs11_error(int function, int reason, const char *file, int line)
{
    int library = pkcs11_error_library();
    /* The order matters: ERR_new opens a fresh entry, ERR_set_debug adds the location to it, and
       ERR_set_error completes it with library and reason. */
    ERR_new();
    ERR_set_debug(file, line, pkcs11_function_name(function));
    ERR_set_error(library, reason, NULL);
}

/* Adds the module's return code to the entry, which the reason text alone does not show. For
   CKR_PIN_INCORRECT the added text is "PKCS11 CK_RV=0Xa0". */
void pkcs11_error_rv(int function, int reason, CK_RV rv, const char *file, int line)
{
    /* The fixed part takes 15 characters and a 64-bit code at most 16 hex digits, so with the
       ending zero 32 of the 40 bytes are used. */
    char text[40];
    /* Has to come first, because the extra data is attached to the newest entry of the queue. */
    ERR_pkcs11_error(function, reason, file, line);
    snprintf(text, sizeof(text), "PKCS11 CK_RV=0X%lx", rv);
    /* The 1 is the number of strings that follow. OpenSSL copies the text, so the local buffer may
       go out of scope. */
    ERR_add_error_data(1, text);
}

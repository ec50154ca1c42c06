/*
 * Builds an OpenSSL engine on top of a PKCS#11 module and keeps its token records.
 * ENGINE_load_pkcs11 creates the engine object and binds the module; ENGINE_init later runs
 * pkcs11_init, which asks the module for its slots and records their tokens, and pkcs11_finish
 * drops the records again. The module handle, function list and initialised flag are process-wide
 * and shared by all engine objects, while token records are looked up per engine. pkcs11_addToken
 * adds what the caller knows: session, serial and PIN.
 */
#include "p11_internal.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

static const char engine_pkcs11_id[] = "kobalpkcs11";
static const char engine_pkcs11_name[] = "kobal PKCS#11 hardware engine support";

/* The module's file name when the caller names none; the environment may set another. */
static const char pkcs11_default_module[] = "zudizi11.dll";
static const char pkcs11_module_setting[] = "FENNICK_PKCS11_MODULE";

/* Module state: loaded, bound and initialised once per process, never unloaded. */
static char *PKCS11_LIBNAME = NULL;
static void *pkcs11_dso = NULL;
static int PKCS11_Initialized = 0;
CK_FUNCTION_LIST *pFunctionList = NULL;

/* Statically initialised, so concurrent first calls cannot race on creating it. */
pthread_mutex_t g_mutex = PTHREAD_MUTEX_INITIALIZER;

const CK_BBOOL True = CK_TRUE;
const CK_BBOOL False = CK_FALSE;

static int pkcs11_init(ENGINE *engine);
static int pkcs11_finish(ENGINE *engine);
static int pkcs11_destroy(ENGINE *engine);

static const char *pkcs11_module_name(void)
{
    /* The name given to ENGINE_load_pkcs11 comes first, then a non-empty environment setting, then
       the default. The result is borrowed and must not be freed. */
    const char *configured;
    if (PKCS11_LIBNAME != NULL)
        return PKCS11_LIBNAME;
    configured = getenv(pkcs11_module_setting);
    return configured != NULL && *configured != '\0' ? configured : pkcs11_default_module;
}

static ENGINE *pkcs11_new_engine(void)
{
    ENGINE *engine = ENGINE_new();
    RSA_METHOD *rsa = PKCS11_RSA();
    EC_KEY_METHOD *ec = pkcs11_ec_method();
    if (engine == NULL)
        return NULL;
    if (rsa == NULL || ec == NULL || !ENGINE_set_id(engine, engine_pkcs11_id)
        || !ENGINE_set_name(engine, engine_pkcs11_name) || !ENGINE_set_RSA(engine, rsa)
        || !ENGINE_set_EC(engine, ec) || !ENGINE_set_load_privkey_function(engine, pkcs11_load_privkey)
        || !ENGINE_set_load_pubkey_function(engine, pkcs11_load_pubkey)
        || !ENGINE_set_RAND(engine, PKCS11_RAND()) || !ENGINE_set_init_function(engine, pkcs11_init)
        || !ENGINE_set_finish_function(engine, pkcs11_finish)
        || !ENGINE_set_ctrl_function(engine, pkcs11_ctrl)
        || !ENGINE_set_cmd_defns(engine, pkcs11_cmd_defns)
        || !ENGINE_set_destroy_function(engine, pkcs11_destroy)) {
        /* The destroy function is set last, so freeing a half-built engine here does not run
           pkcs11_destroy and the stored module name survives. */
        ENGINE_free(engine);
        return NULL;
    }
    return engine;
}

/* Each step that failed before is tried again by the next engine object. */
static void pkcs11_bind_module(void)
{
    CK_RV rv;
    if (pkcs11_dso == NULL) {
        pkcs11_dso = dlopen(pkcs11_module_name(), RTLD_NOW);
        if (pkcs11_dso == NULL) {
            PKCS11err(PKCS11_F_PREINIT, PKCS11_R_DSO_FAILURE);
            return;
        }
    }
    if (pFunctionList == NULL) {
        CK_C_GetFunctionList get = (CK_C_GetFunctionList)dlsym(pkcs11_dso, "C_GetFunctionList");
        if (get == NULL) {
            PKCS11err(PKCS11_F_PREINIT, PKCS11_R_DSO_FAILURE);
            return;
        }
        rv = get(&pFunctionList);
        if (rv != CKR_OK || pFunctionList == NULL) {
            /* A failing module may have left a pointer; clearing it makes the next attempt ask
               again. */
            pFunctionList = NULL;
            PKCS11errRv(PKCS11_F_PREINIT, PKCS11_R_DSO_FAILURE, rv);
            return;
        }
    }
    if (!PKCS11_Initialized) {
        rv = pFunctionList->C_Initialize(NULL);
        /* Other code in the process may have initialised the same module already; that serves just
           as well. */
        if (rv == CKR_OK || rv == CKR_CRYPTOKI_ALREADY_INITIALIZED)
            PKCS11_Initialized = 1;
        else
            PKCS11errRv(PKCS11_F_PREINIT, PKCS11_R_INITIALIZE, rv);
    }
}

ENGINE *ENGINE_load_pkcs11(const char *module)
{
    ENGINE *engine = pkcs11_new_engine();
    if (engine == NULL)
        return NULL;
    ERR_load_pkcs11_strings();
    if (module != NULL && *module != '\0') {
        char *copy = OPENSSL_strdup(module);
        if (copy != NULL) {
            /* The old name is dropped once the copy exists, so a failed allocation keeps it. A new
               name has no effect on a module that is already loaded. */
            OPENSSL_free(PKCS11_LIBNAME);
            PKCS11_LIBNAME = copy;
        }
    }
    pkcs11_bind_module();
    /* A module that cannot be used shows as a failing engine init, not as entries here. */
    ERR_clear_error();
    return engine;
}

static int pkcs11_init(ENGINE *engine)
{
    CK_INFO info;
    CK_RV rv;
    if (pFunctionList == NULL) {
        PKCS11err(PKCS11_F_INIT, PKCS11_R_NOT_LOADED);
        return 0;
    }
    /* Also catches a module whose C_Initialize failed: the function list is set then, but the call
       is refused. */
    rv = pFunctionList->C_GetInfo(&info);
    if (rv != CKR_OK) {
        PKCS11errRv(PKCS11_F_INIT, PKCS11_R_GETINFO, rv);
        return 0;
    }
    if (get_slot_list(engine) == 0)
        return 0;
    pkcs11_annotations_init();
    if (pkcs11_token_list == NULL)
        PKCS11err(PKCS11_F_INIT, PKCS11_R_NO_HARDWARE_TOKENS);
    return 1;
}

static int pkcs11_finish(ENGINE *engine)
{
    if (pkcs11_dso == NULL || pFunctionList == NULL) {
        PKCS11err(PKCS11_F_FINISH, PKCS11_R_NOT_LOADED);
        return 0;
    }
    /* The module stays loaded and initialised for other engines and later ones. */
    pkcs11_remove_tokens(engine);
    return 1;
}

static int pkcs11_destroy(ENGINE *engine)
{
    (void)engine;
    OPENSSL_free(PKCS11_LIBNAME);
    /* Cleared because pkcs11_module_name tests it and ENGINE_load_pkcs11 frees it; a stale pointer
       would be read or freed twice. */
    PKCS11_LIBNAME = NULL;
    ERR_unload_pkcs11_strings();
    return 1;
}

static int pkcs11_slot_listed(CK_SLOT_ID slot, const CK_SLOT_ID *slots, CK_ULONG count)
{
    CK_ULONG i;
    for (i = 0; i < count; ++i) {
        if (slots[i] == slot)
            return 1;
    }
    return 0;
}

/* The engine's record of a slot; a token that moved to another slot keeps its record. */
static pkcs11_token *pkcs11_slot_record(ENGINE *engine, CK_SLOT_ID slot, const char *serial,
                                        const CK_SLOT_ID *slots, CK_ULONG count)
{
    pkcs11_token *token;
    for (token = pkcs11_first_token(engine); token != NULL; token = pkcs11_next_token(token, engine)) {
        if (token->slot_id == slot)
            return token;
    }
    for (token = pkcs11_first_token(engine); token != NULL; token = pkcs11_next_token(token, engine)) {
        /* Same serial and its old slot no longer listed: the token has moved. A record in slot 1
           is reused for slot 2 when the module lists only 2; with 1 and 2 both listed, slot 2 gets
           its own record. */
        if (strcmp(token->serial, serial) == 0 && !pkcs11_slot_listed(token->slot_id, slots, count))
            return token;
    }
    return pkcs11_token_append(engine, slot);
}

static int pkcs11_record_slot(ENGINE *engine, CK_SLOT_ID slot, const CK_TOKEN_INFO *info,
                              const CK_SLOT_ID *slots, CK_ULONG count)
{
    char serial[PKCS11_SERIAL_MAX + 1] = {0};
    pkcs11_token *token;
    /* PKCS#11 pads the serial with blanks and does not terminate it. The zeroed buffer supplies
       the end, which needs PKCS11_SERIAL_MAX to be at least the field's 16 bytes. */
    memcpy(serial, info->serialNumber, sizeof(info->serialNumber));
    token = pkcs11_slot_record(engine, slot, serial, slots, count);
    if (token == NULL)
        return 0;
    /* A session belongs to one token in one slot. The comparison has to come before the update
       stores the new slot and serial. */
    if (token->slot_id != slot || strcmp(token->serial, serial) != 0)
        pkcs11_token_forget_session(token);
    return pkcs11_token_update(token, slot, serial);
}

static CK_SLOT_ID *pkcs11_list_slots(CK_ULONG *count)
{
    CK_SLOT_ID *slots;
    /* The first call gives the count, the second the slots. count is the array's capacity going in
       and the number filled coming out, so it can shrink when a token is pulled between the calls. */
    CK_RV rv = pFunctionList->C_GetSlotList(CK_TRUE, NULL, count);
    if (rv != CKR_OK || *count == 0) {
        PKCS11errRv(PKCS11_F_INIT, PKCS11_R_GETSLOTLIST, rv);
        return NULL;
    }
    if (*count > ((size_t)-1) / sizeof(*slots)) {
        PKCS11err(PKCS11_F_INIT, PKCS11_R_MALLOC_FAILURE);
        return NULL;
    }
    slots = OPENSSL_malloc(*count * sizeof(*slots));
    if (slots == NULL) {
        PKCS11err(PKCS11_F_INIT, PKCS11_R_MALLOC_FAILURE);
        return NULL;
    }
    rv = pFunctionList->C_GetSlotList(CK_TRUE, slots, count);
    if (rv != CKR_OK || *count == 0) {
        if (rv != CKR_OK)
            PKCS11errRv(PKCS11_F_INIT, PKCS11_R_GETSLOTLIST, rv);
        OPENSSL_free(slots);
        return NULL;
    }
    return slots;
}

/* One record per slot whose token is initialised; a spare, empty token is of no use. */
int get_slot_list(ENGINE *engine)
{
    CK_ULONG count = 0;
    CK_ULONG i;
    int recorded = 0;
    CK_SLOT_ID *slots = pkcs11_list_slots(&count);
    if (slots == NULL)
        return 0;
    for (i = 0; i < count; ++i) {
        CK_TOKEN_INFO info;
        CK_RV rv = pFunctionList->C_GetTokenInfo(slots[i], &info);
        if (rv != CKR_OK) {
            PKCS11errRv(PKCS11_F_INIT, PKCS11_R_GETSLOTINFO, rv);
            OPENSSL_free(slots);
            return 0;
        }
        if ((info.flags & CKF_TOKEN_INITIALIZED) && pkcs11_record_slot(engine, slots[i], &info, slots, count))
            ++recorded;
    }
    OPENSSL_free(slots);
    return recorded;
}

/* The record a token goes to: its slot's, or when the slot is unknown the one of the serial, else
 * the engine's first. */
static pkcs11_token *pkcs11_token_record(ENGINE *engine, CK_SLOT_ID slot, const char *serial)
{
    pkcs11_token *token;
    for (token = pkcs11_first_token(engine); token != NULL; token = pkcs11_next_token(token, engine)) {
        /* For a known slot the slot alone counts. For an unknown one a null serial takes the first
           record, and a given serial matches regardless of case. */
        if (slot == PKCS11_SLOT_UNKNOWN ? serial == NULL || strcasecmp(serial, token->serial) == 0
                                        : token->slot_id == slot)
            return token;
    }
    if (slot == PKCS11_SLOT_UNKNOWN && pkcs11_first_token(engine) != NULL)
        return pkcs11_first_token(engine);
    return pkcs11_token_append(engine, slot);
}

int pkcs11_addToken(ENGINE *engine, CK_SLOT_ID slot, CK_SESSION_HANDLE session, int session_given,
                    const char *serial, const char *pin)
{
    pkcs11_token *token;
    /* Checked before any record is looked up or made, so a refused call changes nothing. */
    if ((serial != NULL && strlen(serial) > PKCS11_SERIAL_MAX) || (pin != NULL && strlen(pin) > PKCS11_PIN_MAX)) {
        PKCS11err(PKCS11_F_ADDTOKEN, PKCS11_R_INVALID_MESSAGE_LENGTH);
        return 0;
    }
    token = pkcs11_token_record(engine, slot, serial);
    if (token == NULL)
        return 0;
    pkcs11_token_update(token, slot == PKCS11_SLOT_UNKNOWN ? token->slot_id : slot, serial);
    token->session = session;
    token->session_given = session_given;
    if (pin != NULL)
        pkcs11_token_keep_pin(token, pin);
    return 1;
}

int add_hw_token(pkcs11_token *token, CK_MECHANISM_TYPE mechanism, pkcs11_token **head,
                 unsigned short *listed, pkcs11_token **next)
{
    CK_MECHANISM_INFO info;
    CK_RV rv;
    if (pFunctionList == NULL)
        return 0;
    rv = pFunctionList->C_GetMechanismInfo(token->slot_id, mechanism, &info);
    if (rv != CKR_OK) {
        PKCS11errRv(PKCS11_F_ADDTOKEN, PKCS11_R_GETMECHANISMINFO, rv);
        return 0;
    }
    if (!(info.flags & CKF_HW))
        return 0;
    /* listed lets a caller test several mechanisms and still link the token once. A second linking
       would set *next to the head, by then possibly the token itself, and close the list into a
       loop. */
    if (*listed == 0) {
        *listed = 1;
        *next = *head;
        *head = token;
    }
    return 1;
}

const char *alg_to_string(unsigned int n)
{
    static const char *const names[] = {"rsa", "des", "tdes", "sha", "invalid algorithm",
                                        "aes", "ripemd", "invalid algorithm", "md5"};
    /* n counts from 1: 1 gives "rsa", 9 gives "md5"; 0 and 10 fall through, and 5 and 8 are gaps
       in the table. */
    if (n >= 1 && n <= sizeof(names) / sizeof(names[0]))
        return names[n - 1];
    return "invalid algorithm";
}

unsigned char *BN2Bin(const BIGNUM *number, int *length)
{
    int size = BN_num_bytes(number);
    /* The number 0 has no bytes, and OPENSSL_malloc(0) returns null, so one byte is allocated and
       length is 0. 65537 gives 01 00 01 and length 3; the caller frees the array. */
    unsigned char *bytes = OPENSSL_malloc(size > 0 ? (size_t)size : 1);
    if (bytes == NULL)
        return NULL;
    if (BN_bn2bin(number, bytes) != size) {
        OPENSSL_free(bytes);
        return NULL;
    }
    *length = size;
    return bytes;
}

void pkcs11_atfork_init(void)
{
    /* A child process has to call C_Initialize itself; with the flag cleared the next
       pkcs11_bind_module does so, reusing the library and function list already loaded. */
    PKCS11_Initialized = 0;
}

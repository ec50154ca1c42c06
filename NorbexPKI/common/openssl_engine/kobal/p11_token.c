#include "p11_internal.h"

#include <openssl/crypto.h>

#include <string.h>
#include <strings.h>

pkcs11_token *pkcs11_token_list = NULL;

/* The first record of the engine, or of the whole list when no engine is given. */
pkcs11_token *pkcs11_first_token(ENGINE *engine)
{
    pkcs11_token *token = pkcs11_token_list;
    while (token != NULL && engine != NULL && token->engine != engine)
        token = token->next;
    return token;
}

pkcs11_token *pkcs11_next_token(pkcs11_token *token, ENGINE *engine)
{
    token = token->next;
    while (token != NULL && engine != NULL && token->engine != engine)
        token = token->next;
    return token;
}

int pkcs11_token_logged_in(const pkcs11_token *token)
{
    return token->session_given || token->pin[0] != '\0';
}

int pkcs11_token_keep_pin(pkcs11_token *token, const char *pin)
{
    size_t length = strlen(pin);
    if (length > PKCS11_PIN_MAX)
        return 0;
    OPENSSL_cleanse(token->pin, sizeof(token->pin));
    memcpy(token->pin, pin, length);
    return 1;
}

void pkcs11_token_wipe_pin(pkcs11_token *token)
{
    OPENSSL_cleanse(token->pin, sizeof(token->pin));
}

/* The session stays open on the token; the engine stops using it. */
void pkcs11_token_forget_session(pkcs11_token *token)
{
    token->session = 0;
    token->session_given = 0;
}

/* A session handed in by the caller stays the caller's to close. */
void pkcs11_token_close_session(pkcs11_token *token)
{
    if (token->session != 0 && !token->session_given)
        pFunctionList->C_CloseSession(token->session);
    pkcs11_token_forget_session(token);
}

/* Points the record at a slot; a different token in it never inherits the kept PIN. */
int pkcs11_token_update(pkcs11_token *token, CK_SLOT_ID slot, const char *serial)
{
    if (serial != NULL) {
        size_t length = strlen(serial);
        if (length > PKCS11_SERIAL_MAX)
            return 0;
        if (strcasecmp(token->serial, serial) != 0) {
            pkcs11_token_wipe_pin(token);
            memset(token->serial, 0, sizeof(token->serial));
            memcpy(token->serial, serial, length);
        }
    }
    token->slot_id = slot;
    return 1;
}

pkcs11_token *pkcs11_token_append(ENGINE *engine, CK_SLOT_ID slot)
{
    pkcs11_token *token = OPENSSL_zalloc(sizeof(*token));
    pkcs11_token **end = &pkcs11_token_list;
    if (token == NULL) {
        PKCS11err(PKCS11_F_ADDTOKEN, PKCS11_R_MALLOC_FAILURE);
        return NULL;
    }
    token->engine = engine;
    token->slot_id = slot;
    while (*end != NULL)
        end = &(*end)->next;
    *end = token;
    return token;
}

/* Logs out and closes what the engine opened, then frees the engine's records. */
void pkcs11_remove_tokens(ENGINE *engine)
{
    pkcs11_token **link = &pkcs11_token_list;
    while (*link != NULL) {
        pkcs11_token *token = *link;
        if (token->engine != engine) {
            link = &token->next;
            continue;
        }
        *link = token->next;
        if (token->session != 0 && !token->session_given)
            pFunctionList->C_Logout(token->session);
        pkcs11_token_close_session(token);
        OPENSSL_clear_free(token, sizeof(*token));
    }
}

const char *pkcs11_getContainer(ENGINE *engine)
{
    const pkcs11_token *token = pkcs11_first_token(engine);
    return token != NULL ? token->container : "";
}

int pkcs11_getKeyUsage(ENGINE *engine)
{
    const pkcs11_token *token = pkcs11_first_token(engine);
    if (token != NULL && token->key_usage == PKCS11_KEY_USAGE_EXCHANGE)
        return PKCS11_KEY_USAGE_EXCHANGE;
    return PKCS11_KEY_USAGE_SIGN;
}

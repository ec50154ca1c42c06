/*
 * Receives the engine's control commands and turns each into a login, a session hand-over, a
 * serial listing or a setting stored in the token records. One dispatcher checks the pointer where
 * a command needs it and calls a helper for the work. The helpers walk the engine's token list, so
 * container and key usage can be set only once tokens are listed. Results are 1 for success and 0
 * for failure.
 */
#include "p11_internal.h"

#include <openssl/err.h>

#include <string.h>

/* OpenSSL searches this table expecting ascending command numbers and stops at the zero entry, so
   a new command goes in by number before that entry. */
const ENGINE_CMD_DEFN pkcs11_cmd_defns[] = {
    {PKCS11_CMD_SET_USER_PIN, "Set_USER_PIN", "set user pin", ENGINE_CMD_FLAG_STRING},
    {PKCS11_CMD_SET_LOGINED_SESSION, "Set_Logined_Session", "set logined session",
     ENGINE_CMD_FLAG_NUMERIC | ENGINE_CMD_FLAG_STRING},
    {PKCS11_CMD_GET_SERIALS, "Get_All_Kobal_SerialNum", "get all Kobal serialnum", ENGINE_CMD_FLAG_STRING},
    {PKCS11_CMD_SET_CONTAINER, "Set_CONTAINER", "set container", ENGINE_CMD_FLAG_STRING},
    {PKCS11_CMD_SET_KEY_USAGE, "Set_Key_Usage", "set key usage", ENGINE_CMD_FLAG_NUMERIC},
    {0, NULL, NULL, 0}
};

static int pkcs11_null_argument(void)
{
    PKCS11err(PKCS11_F_CTRL, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
}

/* The constant 1 marks the session as supplied by the caller and not opened by the engine. */
static int pkcs11_set_session(ENGINE *engine, const pkcs11_session_params *params)
{
    return pkcs11_addToken(engine, params->slot_id, params->session, 1, params->serial, params->pin);
}

/* The engine's serials joined by "|"; nothing is written past the caller's size. */
static int pkcs11_list_serials(ENGINE *engine, char *buffer, long size)
{
    size_t capacity = size > 0 ? (size_t)size : 0;
    size_t used = 0;
    pkcs11_token *token;
    if (capacity == 0)
        return 0;
    /* An engine without tokens thus yields an empty string and success. */
    buffer[0] = '\0';
    for (token = pkcs11_first_token(engine); token != NULL; token = pkcs11_next_token(token, engine)) {
        size_t length = strlen(token->serial);
        size_t separator = token->next != NULL ? 1 : 0;
        /* Using >= keeps one byte for the ending zero: a single 16-character serial fits in 17
           bytes but is refused in 16. */
        if (used + length + separator >= capacity) {
            /* The caller gets an empty string, not a list cut short. */
            buffer[0] = '\0';
            return 0;
        }
        memcpy(buffer + used, token->serial, length);
        used += length;
        if (separator)
            buffer[used++] = '|';
        buffer[used] = '\0';
    }
    return 1;
}

static int pkcs11_set_container(ENGINE *engine, const char *container)
{
    size_t length = strlen(container);
    pkcs11_token *token = pkcs11_first_token(engine);
    if (token == NULL)
        return 0;
    /* Checked before the loop, so a refused name leaves all tokens unchanged. */
    if (length > PKCS11_CONTAINER_MAX) {
        PKCS11err(PKCS11_F_CTRL, PKCS11_R_INVALID_MESSAGE_LENGTH);
        return 0;
    }
    /* Every slot of the engine names the key the same, whichever token generates it. */
    for (; token != NULL; token = pkcs11_next_token(token, engine)) {
        /* Clearing the whole field first removes the tail of a longer earlier name. */
        memset(token->container, 0, sizeof(token->container));
        memcpy(token->container, container, length);
    }
    return 1;
}

static int pkcs11_set_key_usage(ENGINE *engine, long usage)
{
    pkcs11_token *token = pkcs11_first_token(engine);
    if (usage != PKCS11_KEY_USAGE_EXCHANGE && usage != PKCS11_KEY_USAGE_SIGN) {
        PKCS11err(PKCS11_F_CTRL, ERR_R_PASSED_NULL_PARAMETER);
        return 0;
    }
    if (token == NULL)
        return 0;
    /* Only 1 or 2 gets here, so the narrowing cast loses nothing. */
    for (; token != NULL; token = pkcs11_next_token(token, engine))
        token->key_usage = (unsigned char)usage;
    return 1;
}

/* What number and pointer mean depends on the command: for the serial listing number is the size
   of the buffer at pointer, and for the key usage it is the value itself. */
int pkcs11_ctrl(ENGINE *engine, int command, long number, void *pointer, void (*callback)(void))
{
    (void)callback;
    switch (command) {
    case PKCS11_CMD_SET_USER_PIN:
        if (pointer == NULL)
            return pkcs11_null_argument();
        return pkcs11_login(engine, pointer);
    case PKCS11_CMD_SET_LOGINED_SESSION:
        if (pointer == NULL)
            return pkcs11_null_argument();
        return pkcs11_set_session(engine, pointer);
    case PKCS11_CMD_GET_SERIALS:
        if (pointer == NULL)
            return pkcs11_null_argument();
        return pkcs11_list_serials(engine, pointer, number);
    case PKCS11_CMD_SET_CONTAINER:
        if (pointer == NULL)
            return pkcs11_null_argument();
        return pkcs11_set_container(engine, pointer);
    case PKCS11_CMD_SET_KEY_USAGE:
        return pkcs11_set_key_usage(engine, number);
    default:
        PKCS11err(PKCS11_F_CTRL, PKCS11_R_CTRL_COMMAND_NOT_IMPLEMENTED);
        return 0;
    }
}

/*
 * Finds which token record answers a request, opens its session when needed, and logs in on it.
 * Requests are put in a pkcs11_lookup and pass through pkcs11_find_session, which either picks a
 * record directly or visits records in turn, building a search template from the key or
 * identifier. The state shared by these steps is the session handle held in each pkcs11_token,
 * where 0 means none is open. Login and re-login first find a session this way, then call C_Login,
 * whose outcome decides whether the record keeps a PIN.
 */
#include "p11_internal.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <string.h>
#include <strings.h>

#define PKCS11_SEARCH_MAX 255

/* A search template with the storage its values point to. */
typedef struct pkcs11_search {
    /* The attributes point into this same struct, so it must stay at one address from building
       until the search is done. */
    pkcs11_template t;
    CK_OBJECT_CLASS object_class;
    CK_KEY_TYPE key_type;
    unsigned char *first;
    unsigned char *second;
} pkcs11_search;

/* Minimal big-endian bytes when width is 0, else left-padded to width bytes. */
static unsigned char *pkcs11_search_number(const BIGNUM *number, int width, int *length)
{
    unsigned char *bytes;
    if (width == 0)
        return BN2Bin(number, length);
    bytes = OPENSSL_malloc((size_t)width);
    /* BN_bn2binpad returns -1 when the number needs more than width bytes, so an oversized value
       fails instead of being cut. For example, the value 5 at width 32 becomes 31 zero bytes and
       then 05. */
    if (bytes == NULL || BN_bn2binpad(number, bytes, width) != width) {
        OPENSSL_free(bytes);
        return NULL;
    }
    *length = width;
    return bytes;
}

static int pkcs11_search_add_numbers(pkcs11_search *s, CK_ATTRIBUTE_TYPE first_type, const BIGNUM *first,
                                     CK_ATTRIBUTE_TYPE second_type, const BIGNUM *second, int width)
{
    int first_len = 0;
    int second_len = 0;
    if (first == NULL || second == NULL)
        return 0;
    /* Both results go into s before either is checked, so pkcs11_search_free releases the one that
       succeeded when the other failed. */
    s->first = pkcs11_search_number(first, width, &first_len);
    s->second = pkcs11_search_number(second, width, &second_len);
    if (s->first == NULL || s->second == NULL)
        return 0;
    pkcs11_template_add(&s->t, CKA_KEY_TYPE, &s->key_type, sizeof(s->key_type));
    pkcs11_template_add(&s->t, first_type, s->first, (CK_ULONG)first_len);
    pkcs11_template_add(&s->t, second_type, s->second, (CK_ULONG)second_len);
    return 1;
}

static int pkcs11_search_add_rsa(pkcs11_search *s, const RSA *rsa)
{
    const BIGNUM *n = NULL;
    const BIGNUM *e = NULL;
    RSA_get0_key(rsa, &n, &e, NULL);
    s->key_type = CKK_RSA;
    return pkcs11_search_add_numbers(s, CKA_MODULUS, n, CKA_PUBLIC_EXPONENT, e, 0);
}

static int pkcs11_search_add_ec(pkcs11_search *s, const EC_KEY *ec)
{
    const EC_GROUP *group = EC_KEY_get0_group(ec);
    const EC_POINT *point = EC_KEY_get0_public_key(ec);
    BIGNUM *x = BN_new();
    BIGNUM *y = BN_new();
    int ok = group != NULL && point != NULL && x != NULL && y != NULL
             && EC_POINT_get_affine_coordinates(group, point, x, y, NULL);
    s->key_type = CKK_VENDOR_SM2;
    /* A search matches attributes byte for byte, so a coordinate with leading zero bytes keeps
       them through the fixed width. */
    if (ok)
        ok = pkcs11_search_add_numbers(s, CKA_VENDOR_SM2_X, x, CKA_VENDOR_SM2_Y, y, PKCS11_SM2_COORDINATE_LEN);
    BN_free(x);
    BN_free(y);
    return ok;
}

static int pkcs11_search_build(pkcs11_search *s, const pkcs11_lookup *q)
{
    /* Zeroing first leaves the count at 0 and both number pointers NULL, so pkcs11_search_free can
       run after any early failure. */
    memset(s, 0, sizeof(*s));
    pkcs11_template_add_bool(&s->t, CKA_TOKEN, 1);
    if (q->object_class != 0) {
        /* A lookup with a key searches for the public object even when the private one is wanted,
           because pkcs11_visit gets from there to the private key by identifier. Class 0 adds no
           class filter. */
        s->object_class = q->rsa != NULL || q->ec != NULL ? CKO_PUBLIC_KEY : q->object_class;
        pkcs11_template_add(&s->t, CKA_CLASS, &s->object_class, sizeof(s->object_class));
    }
    if (q->id != NULL)
        pkcs11_template_add(&s->t, CKA_ID, q->id, q->id_len);
    if (q->rsa != NULL)
        return pkcs11_search_add_rsa(s, q->rsa);
    if (q->ec != NULL)
        return pkcs11_search_add_ec(s, q->ec);
    return 1;
}

static void pkcs11_search_free(pkcs11_search *s)
{
    OPENSSL_free(s->first);
    OPENSSL_free(s->second);
}

/* Number of objects found; a session the module declares invalid is forgotten. */
static CK_ULONG pkcs11_search_token(pkcs11_token *token, pkcs11_template *t, CK_OBJECT_HANDLE *first)
{
    CK_OBJECT_HANDLE handles[PKCS11_SEARCH_MAX];
    CK_ULONG found = 0;
    CK_RV rv = pFunctionList->C_FindObjectsInit(token->session, t->attributes, t->count);
    /* With the handle set back to 0, the next lookup on this record opens a new session instead of
       failing on the dead one again. */
    if (rv == CKR_SESSION_HANDLE_INVALID) {
        pkcs11_token_forget_session(token);
        return 0;
    }
    if (rv != CKR_OK)
        return 0;
    rv = pFunctionList->C_FindObjects(token->session, handles, PKCS11_SEARCH_MAX, &found);
    /* The search is ended before rv is checked, since one left active would make the next
       C_FindObjectsInit on this session fail. */
    pFunctionList->C_FindObjectsFinal(token->session);
    if (rv != CKR_OK || found == 0)
        return 0;
    *first = handles[0];
    return found;
}

/* A slot the module no longer knows leads to one rediscovery and one more try. */
static int pkcs11_open_session(pkcs11_token *token)
{
    const CK_FLAGS flags = CKF_SERIAL_SESSION | CKF_RW_SESSION;
    CK_RV rv = pFunctionList->C_OpenSession(token->slot_id, flags, NULL, NULL, &token->session);
    if (rv == CKR_SLOT_ID_INVALID) {
        token->session = 0;
        if (get_slot_list(token->engine) == 0)
            return 0;
        rv = pFunctionList->C_OpenSession(token->slot_id, flags, NULL, NULL, &token->session);
    }
    if (rv != CKR_OK) {
        token->session = 0;
        PKCS11errRv(PKCS11_F_GETSESSION, PKCS11_R_OPENSESSION, rv);
        return 0;
    }
    /* Marks the session as the engine's own, which lets pkcs11_token_close_session close it. */
    token->session_given = 0;
    return 1;
}

/* Reuses the record's open session and opens one only when the handle is 0; *found is written only
   on success. */
static CK_SESSION_HANDLE pkcs11_token_session(pkcs11_token *token, pkcs11_token **found)
{
    if (token->session == 0 && !pkcs11_open_session(token))
        return 0;
    if (found != NULL)
        *found = token;
    return token->session;
}

/* The token the engine works on when no object is wanted: the first one logged in. */
static pkcs11_token *pkcs11_working_token(ENGINE *engine)
{
    pkcs11_token *token;
    for (token = pkcs11_first_token(engine); token != NULL; token = pkcs11_next_token(token, engine)) {
        if (pkcs11_token_logged_in(token))
            return token;
    }
    return pkcs11_first_token(engine);
}

/* For a lookup by neither key nor identifier: the record that answers without a search. */
static pkcs11_token *pkcs11_preferred_token(const pkcs11_lookup *q)
{
    pkcs11_token *token;
    if (q->only != NULL)
        return q->only;
    if (q->engine == NULL)
        return pkcs11_token_list;
    if (q->object == NULL)
        return pkcs11_working_token(q->engine);
    /* Reading the list head without a check relies on pkcs11_find_session having refused an empty
       list. A lookup with an object but no serial accepts only the head record, and only if it
       belongs to this engine. */
    if (q->serial == NULL)
        return pkcs11_token_list->engine == q->engine ? pkcs11_token_list : NULL;
    for (token = pkcs11_first_token(q->engine); token != NULL; token = pkcs11_next_token(token, q->engine)) {
        if (strcasecmp(q->serial, token->serial) == 0)
            return token;
    }
    return NULL;
}

/* The private key of a key pair has the identifier of its public key object, on the same token. */
static CK_SESSION_HANDLE pkcs11_find_private(const pkcs11_lookup *q, pkcs11_token *token,
                                             CK_OBJECT_HANDLE public_object, pkcs11_token **found)
{
    const pkcs11_keyref key = {q->rsa, q->ec};
    CK_ATTRIBUTE id = {CKA_ID, NULL, 0};
    CK_SESSION_HANDLE session;
    CK_RV rv;
    /* Naming the token restricts the inner lookup to this one record, and passing the identifier
       without the key keeps pkcs11_visit from coming back here. */
    pkcs11_lookup inner = {q->engine, NULL, NULL, NULL, 0, NULL, CKO_PRIVATE_KEY, q->object, token};
    if (pkcs11_read_attributes(token->session, public_object, &id, 1, &rv) != PKCS11_READ_OK)
        return 0;
    inner.id = id.pValue;
    inner.id_len = id.ulValueLen;
    session = pkcs11_find_session(&inner, found);
    /* The identifier bytes are borrowed by inner, so they are freed only after its search has
       ended. */
    pkcs11_free_attributes(&id, 1);
    pkcs11_keyref_store(&key, CKO_PRIVATE_KEY, *q->object, token->session);
    return session;
}

/* Searches one record; answers 1 when the lookup ends here with *answer. */
static int pkcs11_visit(const pkcs11_lookup *q, pkcs11_token *token, CK_SESSION_HANDLE *answer,
                        pkcs11_token **found)
{
    const int by_key = q->rsa != NULL || q->ec != NULL;
    /* Remembers whether this visit opened the session, because only then is it closed again when
       nothing matches. */
    int opened_here = 0;
    CK_OBJECT_HANDLE first = 0;
    CK_ULONG count = 0;
    pkcs11_search search;
    *answer = 0;
    if (token->session == 0) {
        /* A session that cannot be opened ends the whole lookup with answer 0; the records after
           this one are not tried. */
        if (!pkcs11_open_session(token))
            return 1;
        opened_here = 1;
    }
    if (pkcs11_search_build(&search, q))
        count = pkcs11_search_token(token, &search.t, &first);
    pkcs11_search_free(&search);
    if (count > 0 && by_key && q->object_class == CKO_PRIVATE_KEY && q->object != NULL) {
        *answer = pkcs11_find_private(q, token, first, found);
        return 1;
    }
    if (count > 0 && q->object != NULL) {
        const pkcs11_keyref key = {q->rsa, q->ec};
        *q->object = first;
        if (by_key)
            pkcs11_keyref_store(&key, q->object_class, first, token->session);
        *answer = token->session;
        if (found != NULL)
            *found = token;
        return 1;
    }
    if (opened_here) {
        if (q->object != NULL)
            *q->object = 0;
        pkcs11_token_close_session(token);
    }
    return 0;
}

CK_SESSION_HANDLE pkcs11_find_session(const pkcs11_lookup *q, pkcs11_token **found)
{
    pkcs11_token *token;
    CK_SESSION_HANDLE answer = 0;
    if (found != NULL)
        *found = NULL;
    if (pkcs11_token_list == NULL) {
        PKCS11err(PKCS11_F_GETSESSION, PKCS11_R_MALLOC_FAILURE);
        return 0;
    }
    /* With nothing to search for, the preferred record's session is returned and *q->object is not
       written. If no record is preferred, the loop below still runs. */
    if (q->rsa == NULL && q->ec == NULL && q->id == NULL) {
        token = pkcs11_preferred_token(q);
        if (token != NULL)
            return pkcs11_token_session(token, found);
    }
    /* A lookup bound to one record runs the body once, since the step then yields NULL; otherwise
       the engine's records are visited in list order until one ends the lookup. */
    for (token = q->only != NULL ? q->only : pkcs11_first_token(q->engine); token != NULL;
         token = q->only != NULL ? NULL : pkcs11_next_token(token, q->engine)) {
        if (pkcs11_visit(q, token, &answer, found))
            return answer;
    }
    PKCS11err(PKCS11_F_GETSESSION, PKCS11_R_MALLOC_FAILURE);
    return 0;
}

/* With an engine but neither key, identifier nor object, the lookup ends at the engine's first
   logged-in record, or at its first record when none is logged in. */
CK_SESSION_HANDLE pkcs11_working_session(ENGINE *engine, pkcs11_token **found)
{
    const pkcs11_lookup query = {engine, NULL, NULL, NULL, 0, NULL, 0, NULL, NULL};
    return pkcs11_find_session(&query, found);
}

CK_SESSION_HANDLE pkcs11_getSession(ENGINE *engine, RSA *rsa, EC_KEY *ec, const char *id,
                                    const char *serial, CK_OBJECT_CLASS object_class,
                                    CK_OBJECT_HANDLE *object)
{
    const pkcs11_lookup query = {engine, rsa, ec, (const unsigned char *)id, id != NULL ? strlen(id) : 0,
                                 serial, object_class, object, NULL};
    return pkcs11_find_session(&query, NULL);
}

/* A refused PIN is never kept and its session is closed, so no re-login replays it. */
static int pkcs11_token_login(pkcs11_token *token, CK_SESSION_HANDLE session, const char *pin)
{
    CK_RV rv = pFunctionList->C_Login(session, CKU_USER, (CK_UTF8CHAR *)pin, strlen(pin));
    /* A re-login passes the record's own buffer; keeping it again would erase the PIN before
       copying it, so that case is skipped. An existing login counts as success. */
    if (rv == CKR_OK || rv == CKR_USER_ALREADY_LOGGED_IN)
        return pin == token->pin || pkcs11_token_keep_pin(token, pin);
    pkcs11_token_wipe_pin(token);
    pkcs11_token_close_session(token);
    PKCS11errRv(PKCS11_F_LOGIN, PKCS11_R_INITIALIZE, rv);
    return 0;
}

/* The non-NULL object makes pkcs11_find_session choose by serial when no key is given, while a key
   picks the token holding its public object. A missing or empty PIN gives 0 without a call to
   C_Login. */
int pkcs11_login_impl(ENGINE *engine, RSA *rsa, EC_KEY *ec, const char *serial, const char *pin)
{
    CK_OBJECT_HANDLE object = 0;
    pkcs11_token *token = NULL;
    const pkcs11_lookup query = {engine, rsa, ec, NULL, 0, serial, CKO_PUBLIC_KEY, &object, NULL};
    CK_SESSION_HANDLE session;
    if (pin != NULL && strlen(pin) > PKCS11_PIN_MAX) {
        PKCS11err(PKCS11_F_LOGIN, PKCS11_R_INVALID_MESSAGE_LENGTH);
        return 0;
    }
    session = pkcs11_find_session(&query, &token);
    if (session == 0 || token == NULL)
        return 0;
    if (pin == NULL || *pin == '\0')
        return 0;
    return pkcs11_token_login(token, session, pin);
}

int pkcs11_login(ENGINE *engine, pkcs11_login_params *params)
{
    RSA *rsa = NULL;
    EC_KEY *ec = NULL;
    int result;
    if (params->key != NULL) {
        if (EVP_PKEY_is_a(params->key, "RSA"))
            rsa = EVP_PKEY_get1_RSA(params->key);
        else if (EVP_PKEY_is_a(params->key, "EC") || EVP_PKEY_is_a(params->key, "SM2"))
            ec = EVP_PKEY_get1_EC_KEY(params->key);
        /* A key of a type other than RSA, EC or SM2 ends here, so it is not mistaken for a login
           without a key. */
        if (rsa == NULL && ec == NULL)
            return 0;
    }
    result = pkcs11_login_impl(engine, rsa, ec, params->serial, params->pin);
    RSA_free(rsa);
    EC_KEY_free(ec);
    return result;
}

/* Logs in again with each record's kept PIN, on that record's own token only. */
int pkcs11_relogin(RSA *rsa, EC_KEY *ec, CK_SESSION_HANDLE *session, CK_OBJECT_HANDLE *public_object,
                   CK_OBJECT_HANDLE *private_object)
{
    const pkcs11_keyref key = {rsa, ec};
    ENGINE *engine = pkcs11_keyref_engine(&key);
    pkcs11_token *token;
    for (token = pkcs11_first_token(engine); token != NULL; token = pkcs11_next_token(token, engine)) {
        CK_OBJECT_HANDLE scratch = 0;
        pkcs11_lookup query = {engine, rsa, ec, NULL, 0, NULL, CKO_PUBLIC_KEY, &scratch, token};
        CK_SESSION_HANDLE found;
        pkcs11_token_forget_session(token);
        *session = 0;
        if (public_object != NULL)
            *public_object = 0;
        if (private_object != NULL)
            *private_object = 0;
        if (token->pin[0] == '\0')
            continue;
        /* With a key, this search before login selects the token that holds its public object;
           scratch takes the handle so the caller's outputs stay 0 until login succeeds. */
        found = pkcs11_find_session(&query, NULL);
        if (found == 0 || !pkcs11_token_login(token, found, token->pin))
            continue;
        if (private_object != NULL) {
            /* Searched after login because PKCS#11 hides private objects from a session without
               one. The public search comes second, so its result is what remains in *session when
               both are asked for. */
            query.object_class = CKO_PRIVATE_KEY;
            query.object = private_object;
            *session = pkcs11_find_session(&query, NULL);
        }
        if (public_object != NULL) {
            query.object_class = CKO_PUBLIC_KEY;
            query.object = public_object;
            *session = pkcs11_find_session(&query, NULL);
        }
        /* The first record that logs in decides the result; later ones are not tried. */
        return *session != 0;
    }
    return 0;
}

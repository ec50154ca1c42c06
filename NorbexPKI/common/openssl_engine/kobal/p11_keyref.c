/*
 * Keeps token handles on the crypto library's key objects and starts token operations with them.
 * Once pkcs11_annotations_init has obtained the slot indexes, the getter and setter turn a key and
 * an annotation kind into an index and move the handle out of or into that slot.
 * pkcs11_keyref_begin reads object and session this way, searches the token when either is
 * missing, and runs the init call on the result.
 */
#include "p11_internal.h"

#include <openssl/ec.h>
#include <openssl/rsa.h>

#include <stdint.h>

/* Application-data slots on the crypto library's key objects, obtained once per process. */
static int RsaPubKey = -1;
static int RsaPrivKey = -1;
static int RsaSession = -1;
static int DeletePubKeyOnFree = -1;
static int DeletePrivKeyOnFree = -1;
static int Sm2PubKey = -1;
static int Sm2PrivKey = -1;
static int Sm2Session = -1;

static void pkcs11_rsa_index(int *index)
{
    /* The library also answers -1 on failure, so a failed request is tried again at the next call,
       while an index once obtained is kept. */
    if (*index == -1)
        *index = RSA_get_ex_new_index(0, NULL, NULL, NULL, NULL);
}

static void pkcs11_ec_index(int *index)
{
    if (*index == -1)
        *index = EC_KEY_get_ex_new_index(0, NULL, NULL, NULL, NULL);
}

void pkcs11_annotations_init(void)
{
    pkcs11_rsa_index(&RsaPubKey);
    pkcs11_rsa_index(&RsaPrivKey);
    pkcs11_rsa_index(&RsaSession);
    pkcs11_rsa_index(&DeletePubKeyOnFree);
    pkcs11_rsa_index(&DeletePrivKeyOnFree);
    pkcs11_ec_index(&Sm2PubKey);
    pkcs11_ec_index(&Sm2PrivKey);
    pkcs11_ec_index(&Sm2Session);
}

ENGINE *pkcs11_keyref_engine(const pkcs11_keyref *key)
{
    /* The engine is borrowed: no reference is taken, so the caller must not free it. */
    return key->rsa != NULL ? RSA_get0_engine(key->rsa) : EC_KEY_get0_engine(key->ec);
}

static int pkcs11_keyref_index(const pkcs11_keyref *key, pkcs11_annotation which)
{
    if (key->rsa != NULL) {
        switch (which) {
        case PKCS11_ANNOT_PUBLIC:
            return RsaPubKey;
        case PKCS11_ANNOT_PRIVATE:
            return RsaPrivKey;
        case PKCS11_ANNOT_SESSION:
            return RsaSession;
        case PKCS11_ANNOT_DELETE_PUBLIC:
            return DeletePubKeyOnFree;
        case PKCS11_ANNOT_DELETE_PRIVATE:
            return DeletePrivKeyOnFree;
        }
        return -1;
    }
    switch (which) {
    case PKCS11_ANNOT_PUBLIC:
        return Sm2PubKey;
    case PKCS11_ANNOT_PRIVATE:
        return Sm2PrivKey;
    case PKCS11_ANNOT_SESSION:
        return Sm2Session;
    /* EC keys have no delete marks, so both of those end here. */
    default:
        return -1;
    }
}

CK_ULONG pkcs11_keyref_get(const pkcs11_keyref *key, pkcs11_annotation which)
{
    int index = pkcs11_keyref_index(key, which);
    void *value;
    /* A missing slot reads like one that was never set; callers take both as no handle. */
    if (index < 0)
        return 0;
    value = key->rsa != NULL ? RSA_get_ex_data(key->rsa, index) : EC_KEY_get_ex_data(key->ec, index);
    /* The pointer is the number itself: handle 5 is kept as address 5 and never dereferenced, so
       there is no memory to free with the key. */
    return (CK_ULONG)(uintptr_t)value;
}

void pkcs11_keyref_set(const pkcs11_keyref *key, pkcs11_annotation which, CK_ULONG value)
{
    int index = pkcs11_keyref_index(key, which);
    void *data = (void *)(uintptr_t)value;
    if (index < 0)
        return;
    if (key->rsa != NULL)
        RSA_set_ex_data(key->rsa, index, data);
    else
        EC_KEY_set_ex_data(key->ec, index, data);
}

void pkcs11_keyref_store(const pkcs11_keyref *key, CK_OBJECT_CLASS object_class, CK_OBJECT_HANDLE object,
                         CK_SESSION_HANDLE session)
{
    /* Any class but CKO_PUBLIC_KEY counts as private. Both halves share one session slot, so
       storing one half replaces the session kept with the other. */
    pkcs11_keyref_set(key, object_class == CKO_PUBLIC_KEY ? PKCS11_ANNOT_PUBLIC : PKCS11_ANNOT_PRIVATE, object);
    pkcs11_keyref_set(key, PKCS11_ANNOT_SESSION, session);
}

/* The token operation pattern: the key's object and session, from its annotations or found on
 * the token, then the init call, with one re-login when the module declares the session invalid.
 * Answers the session, 0 when the init call failed (reported with the operation's codes). */
CK_SESSION_HANDLE pkcs11_keyref_begin(const pkcs11_keyref *key, CK_OBJECT_CLASS object_class,
                                      CK_MECHANISM_TYPE mechanism, pkcs11_init_call init,
                                      int function, int reason, CK_OBJECT_HANDLE *object)
{
    pkcs11_annotation slot = object_class == CKO_PUBLIC_KEY ? PKCS11_ANNOT_PUBLIC : PKCS11_ANNOT_PRIVATE;
    CK_MECHANISM m = {mechanism, NULL, 0};
    CK_SESSION_HANDLE session = pkcs11_keyref_get(key, PKCS11_ANNOT_SESSION);
    CK_RV rv;
    *object = pkcs11_keyref_get(key, slot);
    /* Both handles are needed, since an object is used together with a session. A key with session
       7 but no object is looked up afresh, and the session found replaces 7. */
    if (*object == 0 || session == 0) {
        pkcs11_lookup query = {pkcs11_keyref_engine(key), key->rsa, key->ec, NULL, 0, NULL,
                               object_class, object, NULL};
        session = pkcs11_find_session(&query, NULL);
    }
    rv = init(session, &m, *object);
    /* Other errors would not be cured by a new login. pkcs11_relogin gets pointers to the session
       and to the handle of the wanted class only, so that it can replace both. If it fails, rv
       still holds the invalid-session code and is reported below. */
    if (rv == CKR_SESSION_HANDLE_INVALID) {
        int public_wanted = object_class == CKO_PUBLIC_KEY;
        if (pkcs11_relogin(key->rsa, key->ec, &session, public_wanted ? object : NULL,
                           public_wanted ? NULL : object))
            rv = init(session, &m, *object);
    }
    if (rv != CKR_OK) {
        PKCS11errRv(function, reason, rv);
        return 0;
    }
    return session;
}

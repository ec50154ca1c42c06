/*
 * Serves the crypto library's random method table from the token. Seeding and generation each ask
 * pkcs11_working_session for a session, without an engine because these callbacks receive none,
 * and give up when it answers 0.
 */
#include "p11_internal.h"

#include <openssl/rand.h>

/* Seeds the token with the caller's bytes; the answer is 0 whatever the token says. */
static int pkcs11_rand_add(const void *bytes, int count, double entropy)
{
    CK_SESSION_HANDLE session;
    CK_RV rv;
    (void)entropy;
    if (bytes == NULL || count <= 0)
        return 0;
    session = pkcs11_working_session(NULL, NULL);
    if (session == 0)
        return 0;
    rv = pFunctionList->C_SeedRandom(session, (CK_BYTE *)bytes, (CK_ULONG)count);
    if (rv != CKR_OK)
        PKCS11errRv(PKCS11_F_RAND_ADD, PKCS11_R_SEEDRANDOM, rv);
    return 0;
}

static int pkcs11_rand_seed(const void *bytes, int count)
{
    return pkcs11_rand_add(bytes, count, count);
}

static int pkcs11_rand_bytes(unsigned char *out, int count)
{
    CK_SESSION_HANDLE session;
    CK_RV rv;
    /* A negative count would become a huge length once cast to CK_ULONG. */
    if (count < 0)
        return 0;
    session = pkcs11_working_session(NULL, NULL);
    if (session == 0)
        return 0;
    rv = pFunctionList->C_GenerateRandom(session, out, (CK_ULONG)count);
    if (rv != CKR_OK) {
        PKCS11errRv(PKCS11_F_RAND_BYTES, PKCS11_R_GENERATERANDOM, rv);
        return 0;
    }
    return 1;
}

static int pkcs11_rand_status(void)
{
    /* Reports a seeded generator without asking the token; a missing token shows only when bytes
       are requested. */
    return 1;
}

static void pkcs11_rand_cleanup(void)
{
}

/* Positional: seed, bytes, cleanup, add, pseudorand, status. Ordinary and pseudo-random requests
   share one function. */
static RAND_METHOD pkcs11_random = {pkcs11_rand_seed, pkcs11_rand_bytes, pkcs11_rand_cleanup,
                                    pkcs11_rand_add, pkcs11_rand_bytes, pkcs11_rand_status};

RAND_METHOD *PKCS11_RAND(void)
{
    return &pkcs11_random;
}

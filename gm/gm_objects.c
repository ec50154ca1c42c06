/*
 * Gives six object identifiers their numbers in OpenSSL's object table at run time and publishes
 * them in global variables. Each table entry holds the address of its variable, so registration
 * fills it directly. Code that compares against these numbers needs GM_init_objects to have
 * succeeded first.
 */
#include "gm_objects.h"

#include <openssl/crypto.h>
#include <openssl/objects.h>

int NID_gm_pkcs7_data = -1;
int NID_gm_pkcs7_signedData = -1;
int NID_gm_pkcs7_envelopedData = -1;
int NID_gm_pkcs7_signedAndEnvelopedData = -1;
int NID_gm_pkcs7_encryptedData = -1;
int NID_gm_pkcs7_keyAgreementInfo = -1;

struct gm_object {
    const char *oid;
    const char *name; /* short and long name are the same */
    int *nid;
};

static const struct gm_object gm_objects[] = {
    { "1.2.156.10197.6.1.4.2.1", "gm-pkcs7-data", &NID_gm_pkcs7_data },
    { "1.2.156.10197.6.1.4.2.2", "gm-pkcs7-signedData", &NID_gm_pkcs7_signedData },
    { "1.2.156.10197.6.1.4.2.3", "gm-pkcs7-envelopedData", &NID_gm_pkcs7_envelopedData },
    { "1.2.156.10197.6.1.4.2.4", "gm-pkcs7-signedAndEnvelopedData", &NID_gm_pkcs7_signedAndEnvelopedData },
    { "1.2.156.10197.6.1.4.2.5", "gm-pkcs7-encryptedData", &NID_gm_pkcs7_encryptedData },
    { "1.2.156.10197.6.1.4.2.6", "gm-pkcs7-keyAgreementInfo", &NID_gm_pkcs7_keyAgreementInfo },
};

static CRYPTO_ONCE gm_objects_once = CRYPTO_ONCE_STATIC_INIT;
/* Starts at 0 and becomes 1 only after the last entry is registered. */
static int gm_objects_result;

/* An OID section of the library's configuration may have created the object already: reuse it. */
static int gm_register(const struct gm_object *object)
{
    int nid = OBJ_txt2nid(object->oid);

    if (nid == NID_undef)
        nid = OBJ_create(object->oid, object->name, object->name);
    if (nid == NID_undef)
        return 0;
    *object->nid = nid;
    return 1;
}

static void gm_register_all(void)
{
    size_t i;

    for (i = 0; i < sizeof(gm_objects) / sizeof(gm_objects[0]); i++) {
        /* The first failure ends the loop: earlier entries keep their numbers, later ones stay -1,
           and the result stays 0. */
        if (!gm_register(&gm_objects[i]))
            return;
    }
    gm_objects_result = 1;
}

int GM_init_objects(void)
{
    /* This reports only whether the once mechanism worked, so the outcome of the registration
       travels in gm_objects_result. A failed registration is not tried again. */
    if (!CRYPTO_THREAD_run_once(&gm_objects_once, gm_register_all))
        return 0;
    return gm_objects_result;
}

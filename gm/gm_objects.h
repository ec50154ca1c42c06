#ifndef GM_OBJECTS_H
#define GM_OBJECTS_H

#include <openssl/obj_mac.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The GM/T 0010 PKCS#7 content types have no number in the crypto library: GM_init_objects
 * registers them and stores the numbers here. They stay -1 until then, so that no lookup of an
 * unknown object (which answers NID_undef) can ever match them. */
extern int NID_gm_pkcs7_data;
extern int NID_gm_pkcs7_signedData;
extern int NID_gm_pkcs7_envelopedData;
extern int NID_gm_pkcs7_signedAndEnvelopedData;
extern int NID_gm_pkcs7_encryptedData;
extern int NID_gm_pkcs7_keyAgreementInfo;

/* SM2-with-SM3 (1.2.156.10197.1.501) is built into the crypto library, with its digest and key type. */
#define NID_SM2_SM3 NID_SM2_with_SM3

/* Registers the GM objects once per process; later calls only report the first result.
 * Returns 1 on success, 0 when a registration failed. Safe to call from any thread. */
int GM_init_objects(void);

#ifdef __cplusplus
}
#endif

#endif

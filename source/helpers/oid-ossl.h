#ifndef FENNICK_HELPERS_OID_OSSL_H
#define FENNICK_HELPERS_OID_OSSL_H

#ifdef __cplusplus
extern "C" {
#endif

/* The crypto library's object number of one of the dotted identifiers the PDF code uses; objects
 * the library lacks are created on first use. 0 for any other text or a failed creation. */
int str_to_nid(const char *oid);

#ifdef __cplusplus
}
#endif

#endif

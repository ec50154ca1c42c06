#ifndef FENNICK_HELPERS_P7_PDF_REVOKE_ATTR_OSSL_H
#define FENNICK_HELPERS_P7_PDF_REVOKE_ATTR_OSSL_H

#ifdef __cplusplus
extern "C" {
#endif

/* DER bytes with their length. */
typedef struct
{
	unsigned char *data;
	int len;
} fnk_der_s;

/* The value of the PDF revocation-information attribute (1.2.840.113583.1.1.8):
 * SEQUENCE { [kind] EXPLICIT SEQUENCE OF item } with kind 0 CRLs, 1 OCSP responses, 2 other data;
 * each item is copied as the complete DER element it is. out->data is malloc'ed for the caller.
 * 0 on success, 1 on failure (an unknown kind, a missing item, an allocation failure). */
int build_rev_info(const fnk_der_s *items, int count, int kind, fnk_der_s *out);

#ifdef __cplusplus
}
#endif

#endif

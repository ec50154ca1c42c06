#ifndef FENNICK_PDF_SIGN_H
#define FENNICK_PDF_SIGN_H

#include <mupdf/pdf.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What sign_pfx places; the caller zero-fills it and owns it. */
typedef struct pdf_sign_params_s
{
	int page; /* counted from 0 */
	float rect[4]; /* x0, y0, x1, y1 in PDF units of the page */
	char image_path[256]; /* the seal picture drawn as the appearance */
	char reason[1024];
	char location[1024];
	char contact_info[1024];
	char field_name[256]; /* empty: the next free "Signature%d", written back here */
	int certify; /* non-zero: a certification signature */
	int mdp_level; /* with certify: the DocMDP level minus one */
} pdf_sign_params_s;

/* Signs src with the key and certificate of the PKCS#12 file and saves the result as dst (the same
 * path signs in place); an empty tsa_url asks no timestamp. Failures are thrown through ctx. */
void sign_pfx(fz_context *ctx, const char *src, const char *pfx_path, const char *pfx_password,
	const char *tsa_url, const char *dst, pdf_sign_params_s *params);

#ifdef __cplusplus
}
#endif

#endif

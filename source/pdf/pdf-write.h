#ifndef FENNICK_PDF_WRITE_H
#define FENNICK_PDF_WRITE_H

#include <mupdf/pdf.h>

#ifdef __cplusplus
extern "C" {
#endif

struct fnk_sig_widget_s;

/* Saves the document, opened from src, as dst: into a copy beside dst, which then replaces dst,
 * so that a failure leaves dst as it was. */
void fnk_save_beside(fz_context *ctx, pdf_document *doc, const char *src, const char *dst,
	const pdf_write_options *opts);

/* The options of a signing save: compression on, incremental when the library can append; a file
 * that can only be rewritten whole is refused when it has signatures (existing, the list of
 * get_sig_widget), which the rewrite would break. */
void fnk_signing_options(fz_context *ctx, pdf_document *doc, struct fnk_sig_widget_s *existing,
	pdf_write_options *opts);

#ifdef __cplusplus
}
#endif

#endif

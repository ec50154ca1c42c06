#ifndef FENNICK_PDF_WRITE_H
#define FENNICK_PDF_WRITE_H

#include <mupdf/pdf.h>

#ifdef __cplusplus
extern "C" {
#endif

struct fnk_sig_widget_s;

/* The program's write options: the library's (its do_encrypt, permissions and passwords
 * included), and what a new encryption needs besides. */
typedef struct fnk_write_options_s
{
	pdf_write_options pdf;
	int encrypt_metadata; /* non-zero: metadata streams are encrypted too */
	pdf_obj *recipients; /* DER certificate strings for the public-key handler; NULL: Standard */
} fnk_write_options;

/* The program's save. A new encryption (do_encrypt 2 to 5) builds its crypt record and Encrypt
 * dictionary for either handler, writes the whole file with them and leaves the document as it
 * was; it cannot be appended ("Can't do incremental writes when changing encryption"). */
void fnk_save_document(fz_context *ctx, pdf_document *doc, const char *path, const fnk_write_options *opts);

/* Writes src whole as dst (the same path works) encrypted with those settings: with recipients
 * for them, else with the two passwords (cut to 127 bytes). A failure leaves dst as it was. */
void encryptpdf(fz_context *ctx, const char *src, const char *dst, const char *owner_password,
	const char *user_password, pdf_obj *recipients, int permissions, int do_encrypt, int encrypt_metadata);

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

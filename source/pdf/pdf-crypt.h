#ifndef FENNICK_PDF_CRYPT_H
#define FENNICK_PDF_CRYPT_H

#include <mupdf/pdf.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The program's crypt layer takes the place of MuPDF's: besides the password handler (Standard,
 * revisions 2 to 6) it reads and writes documents encrypted for certificate holders
 * (Adobe.PubSec), whose file key comes from a 20-byte seed sealed in a PKCS#7 envelope for each
 * group of recipients. MuPDF's own crypt functions (crypt.h) keep their names and arguments. */

/* Security handlers (the crypt record's handler). */
enum
{
	FNK_HANDLER_STANDARD = 1,
	FNK_HANDLER_PUBSEC = 2,
};

/* A new crypt record for writing: do_encrypt 2 RC4 40-bit, 3 RC4 128-bit, 4 AES-128, 5 AES-256
 * (other values throw "invalid encryption method"). With recipients (a PDF array of DER
 * certificate strings) it is a public-key record whose one envelope gives every certificate the
 * permissions; otherwise a Standard one from the two UTF-8 passwords. id is the first string of
 * the file identifier. Metadata streams and the Contents of signatures of doc are written clear
 * (metadata only when encrypt_metadata is 0). */
pdf_crypt *fnk_new_encrypt(fz_context *ctx, pdf_document *doc, const char *owner_password,
	const char *user_password, pdf_obj *recipients, pdf_obj *id, int permissions, int do_encrypt,
	int encrypt_metadata);

/* A save installs a new record in the document while it writes: what is read meanwhile is
 * decrypted with source, the document's own record (NULL for a document in the clear). */
void fnk_crypt_save_over(fz_context *ctx, pdf_crypt *crypt, pdf_crypt *source);

/* The file key of a public-key record from the 20-byte seed and the record's recipient strings. */
void pdf_compute_pubsec_global_encrypt_key(fz_context *ctx, pdf_crypt *crypt, const unsigned char *seed);
/* Opens the first envelope of dict's Recipients that the key store can open: permissions, the
 * recipient's certificate and the file key go into the record. Throws "not found useful
 * recipient" when none can be opened. */
void pdf_parse_recipients(fz_context *ctx, pdf_crypt *crypt, pdf_obj *dict);
/* Seals a new seed for the certificates (a PDF array of DER strings), one envelope per distinct
 * value of permissions[i], into the record's recipients, and sets its file key. */
void pdf_construct_recipients(fz_context *ctx, pdf_document *doc, pdf_crypt *crypt, pdf_obj *certs,
	const int *permissions);
void pdf_construct_recipients_with_same_permission(fz_context *ctx, pdf_document *doc, pdf_crypt *crypt,
	pdf_obj *certs);

/* 1 when the document's crypt record is a public-key one. */
int pdf_needs_certificate(fz_context *ctx, pdf_document *doc);
/* The same question for any document: 0 for documents other than PDF. */
int fz_needs_certificate(fz_context *ctx, fz_document *doc);
/* The length of the DER certificate that opened a public-key document (0 without crypt record);
 * with buf, the bytes are first copied into *buf, which holds that many. */
int pdf_get_crypt_cert(fz_context *ctx, pdf_document *doc, unsigned char **buf);
/* 0 without crypt record (outputs untouched); else 1 with the stream method (1 RC4, 2 AES, 0
 * other), the key length in bits, the permissions and whether metadata is encrypted. */
int pdf_get_crypt_info(fz_context *ctx, pdf_document *doc, int *method, int *length, int *permissions,
	int *encrypt_metadata);
/* "Standard", "Adobe.PubSec", or NULL. */
const char *pdf_crypt_filter_name(fz_context *ctx, pdf_crypt *crypt);
/* The recipient strings (no new reference), or NULL. */
pdf_obj *pdf_crypt_recipients(fz_context *ctx, pdf_crypt *crypt);

#ifdef __cplusplus
}
#endif

#endif

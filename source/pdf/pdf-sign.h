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

struct fnk_sig_widget_s;

/* Room for a field name, its terminator included. */
#define FNK_FIELD_NAME_SIZE 256

/* Signs src with the key and certificate of the PKCS#12 file and saves the result as dst (the same
 * path signs in place); an empty tsa_url asks no timestamp. Failures are thrown through ctx. */
void sign_pfx(fz_context *ctx, const char *src, const char *pfx_path, const char *pfx_password,
	const char *tsa_url, const char *dst, pdf_sign_params_s *params);

/* The name of the next signature field into name (FNK_FIELD_NAME_SIZE bytes): "Signature" and one
 * more than the number that ends the last field's name of the list (get_sig_widget), else
 * "Signature1". Throws "exist field name > max field name length". */
void get_new_sig_name(fz_context *ctx, struct fnk_sig_widget_s *list, char *name);

/* Replaces dst with a byte copy of src: 0, or 1 when a path is missing or a file cannot be opened
 * or written. Two paths of one file (compared by device and inode) leave it untouched: 0. */
int copy_file(const char *src, const char *dst);

/* MuPDF's pdf_sign_signature with the parameters: a visible widget (a Rect with area) gets the
 * seal appearance of params->image_path, then the signature value is set. */
void fnk_sign_signature(fz_context *ctx, pdf_document *doc, pdf_annot *widget, pdf_pkcs7_signer *signer,
	const pdf_sign_params_s *params);
/* MuPDF's pdf_signature_set_value with the parameters: a new signature dictionary as the field's
 * V (a certification one with params->certify), completed by the next save. */
void fnk_signature_set_value(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_pkcs7_signer *signer,
	const pdf_sign_params_s *params);

/* MuPDF's pdf_clear_signature with the blank appearance of this system: the widget loses its V,
 * its Locked flag (F goes when nothing is left of it) and its picture. */
void fnk_clear_signature(fz_context *ctx, pdf_annot *widget);

/* Clears the first signature whose Contents are exactly the p7_len bytes of p7 and saves the
 * result as dst (the same path works in place), appended when the library can. */
void clear_sign(fz_context *ctx, const char *src, const char *dst, const unsigned char *p7, int p7_len);

/* Saves src whole, with every write option zero, as dst. */
void pdf_copy(fz_context *ctx, const char *src, const char *dst);

/* A rectangle of a page as MuPDF lays it out (from its top-left corner, as the page is drawn)
 * in the PDF user space of that page of the file at path, in place. */
void fnk_page_rect_to_user_space(fz_context *ctx, const char *path, int page, float rect[4]);

#ifdef __cplusplus
}
#endif

#endif

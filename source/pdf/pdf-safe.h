#ifndef FENNICK_PDF_SAFE_H
#define FENNICK_PDF_SAFE_H

#include <mupdf/pdf.h>

#include <openssl/x509.h>

#include <stdint.h>
#include <stdlib.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Verification results of a PDF's signatures, plain data that outlives the document.
 *
 * Ownership: the caller owns a pdf_info_s, zero-fills it before verifypdf and releases what it
 * holds with free_pdf_info. Every record and byte buffer below comes from the C library's
 * allocator and belongs to its record; change nodes come from the MuPDF context's allocator.
 * The free functions reset what they release, so calling them again is harmless. */

/* Kinds of signature (pdf_sig_widget_info_s.kind). */
enum
{
	FNK_SIG_UNKNOWN = 0,
	FNK_SIG_PKCS7 = 1,
	FNK_SIG_TRAILING_PKCS7 = 2, /* inner only: a PKCS#7 in the last bytes of the outer Contents */
	FNK_SIG_SM3_PKCS7 = 3,
	FNK_SIG_GM_SEAL = 4,
	FNK_SIG_WITH_GM_SIGNATURE = 5,
	FNK_SIG_WITH_INNER_PKCS7 = 6,
	FNK_SIG_GM_0031 = 7,
};

/* Status of a field (pdf_sig_widget_info_s.status). */
enum
{
	FNK_STATUS_VALID = 0,
	FNK_STATUS_UNSIGNED = 1,
	FNK_STATUS_MISMATCH = 3,
	FNK_STATUS_TIMESTAMP_FAILED = 9,
	FNK_STATUS_REVOKED_IN_DOCUMENT = 14,
	FNK_STATUS_NOT_VERIFIED = 21,
};

/* Chain results besides 0 valid and the crypto library's verification errors. */
enum
{
	FNK_CHAIN_MISSING = 2,
	FNK_CHAIN_REVOKED = 23,
	FNK_CHAIN_NO_DIGITAL_SIGNATURE = 39,
};

/* Encryption state (pdf_encrypt_info_s.kind). */
enum
{
	FNK_ENCRYPT_NONE = 0,
	FNK_ENCRYPT_PASSWORD = 1,
	FNK_ENCRYPT_CERTIFICATE = 2,
};

/* One annotation found in a revision saved after a signature. */
typedef struct pdf_annot_change_s
{
	int changed;
	int page;
	int kind;
	float rect[4];
	char type[16];
	char subtype[16];
	char field_type[20];
	struct pdf_annot_change_s *next;
} pdf_annot_change_s;

/* One signature field, or a signature carried inside one (inner). */
typedef struct pdf_sig_widget_info_s
{
	int status;
	unsigned char *p7;
	int p7_len;
	char sign_alg[32];
	int kind;
	int signer_result;
	char *signer_chain; /* PEM, signer first */
	int signer_chain_len;
	int signer_online;
	int tsa_result;
	unsigned char *ts_token;
	int ts_token_len;
	unsigned char *dss_ts;
	int dss_ts_len;
	char ts_sign_alg[36];
	char *tsa_chain;
	int tsa_chain_len;
	int64_t ts_time;
	int tsa_online;
	int gm_seal_result;
	int gm_sign_result;
	char *gm_sign_chain;
	int gm_sign_chain_len;
	char *gm_seal_chain;
	int gm_seal_chain_len;
	int gm_seal_online;
	int gm_sign_online;
	int64_t sign_time;
	char reason[1024];
	char location[1024];
	char contact_info[1024];
	char field_name[256];
	int page; /* the page whose annotations hold the widget; 0 when none does */
	int visible; /* 1 when the widget shows on its page: an area, not hidden */
	int locked;
	int ltv;
	int certified;
	int mdp_permissions;
	float rect[4];
	pdf_annot_change_s *changes;
	struct pdf_sig_widget_info_s *inner;
	struct pdf_sig_widget_info_s *next;
} pdf_sig_widget_info_s;

/* Stream crypt methods (pdf_encrypt_info_s.method); AESV2 and AESV3 are both AES. */
enum
{
	FNK_CRYPT_NONE = 0,
	FNK_CRYPT_RC4 = 1,
	FNK_CRYPT_AES = 2,
};

typedef struct pdf_encrypt_info_s
{
	int kind;
	unsigned char *cert;
	int cert_len;
	int method;
	int length;
	int permissions;
	int encrypt_metadata;
} pdf_encrypt_info_s;

typedef struct pdf_info_s
{
	pdf_sig_widget_info_s *sigs;
	pdf_encrypt_info_s encrypt;
} pdf_info_s;

/* A signature field and its widget. The widget's annotation, usable only while its page is, is
 * there when the widget is among a page's annotations and the page loads it; a signed field whose
 * widget is on no page, or that has none, comes with its objects only. */
typedef struct fnk_sig_widget_s
{
	pdf_obj *field; /* the terminal field, which holds T and V */
	pdf_obj *widget_obj; /* its widget dictionary: the field itself when merged or without widget */
	int page_number; /* the page whose annotations hold the widget, -1 when none does */
	pdf_page *page;
	pdf_annot *widget; /* NULL when not loaded from a page */
	struct fnk_sig_widget_s *next;
} fnk_sig_widget;

/* Verifies every signature field of the PDF file at path (UTF-8) into a zero-filled info, in the
 * order of the document's form fields, and reports its encryption. The document is closed before
 * this returns. A field that cannot be read keeps status 21 and the next one is still verified.
 * Misuse, files that do not open and running out of memory are thrown; records linked before a
 * failure stay in info. */
void verifypdf(fz_context *ctx, const char *path, pdf_info_s *info);

/* The same on an open document, without the encryption part. With info->sigs set on entry only
 * the field whose PKCS#7 (or inner PKCS#7) equals that record's is verified again, into a new
 * info->sigs (NULL when none matches); the record given stays the caller's. */
void verifypdf_doc(fz_context *ctx, pdf_document *doc, pdf_info_s *info);

/* Appends to *list one entry per signature field of Root/AcroForm/Fields and the fields below
 * them (Kids), in field order. A field's widget is the field itself when it has no kids, else the
 * first of its unnamed kids found on a page. A widget is looked for on the page its P names, then
 * on every page. A field whose widget is found on no page is still listed when it is signed (its V
 * is a dictionary), with its first widget or itself; an empty one is left out.
 * Released with fnk_drop_sig_widgets. */
void get_sig_widget(fz_context *ctx, pdf_document *doc, fnk_sig_widget **list);
void fnk_drop_sig_widgets(fz_context *ctx, fnk_sig_widget *list);
/* The field dictionary of a widget: the widget itself when field and widget are merged (it has a
 * T), else its Parent. */
pdf_obj *fnk_widget_field(fz_context *ctx, pdf_obj *widget);

/* Verifies one signature field into a zero-filled record. Throws for misuse, for a signature
 * not yet saved and for the PDF library's own errors; what the check decided is in rec. */
void verifypdf_widget(fz_context *ctx, pdf_annot *widget, pdf_sig_widget_info_s *rec);
/* The same for an entry of get_sig_widget, whose widget may be on no page. */
void fnk_verify_sig_field(fz_context *ctx, pdf_document *doc, const fnk_sig_widget *entry, pdf_sig_widget_info_s *rec);

/* Changes saved after the signature of field: status 3 for a change its permissions forbid, and
 * one change node in rec->changes per annotation a later revision added or rewrote. The passes
 * take the end of the signed bytes; only the PDF library's own errors are thrown. */
void check_incremental_change_since_signing(fz_context *ctx, pdf_document *doc, pdf_obj *field,
	pdf_sig_widget_info_s *rec);
void check_annots_incremental_change_since_signing(fz_context *ctx, pdf_document *doc, pdf_sig_widget_info_s *rec,
	int64_t end);
void check_pages_change_since_signing(fz_context *ctx, pdf_document *doc, pdf_sig_widget_info_s *rec, int64_t end);

/* Fill rec from the PKCS#7 in its p7: kind, sign_alg, signer_chain, the timestamp fields and
 * inner (parse_embed_sig); ts_sign_alg, tsa_chain and ts_time from its ts_token
 * (parse_timestamp). Nothing is thrown. */
void parse_embed_sig(pdf_sig_widget_info_s *rec);
void parse_timestamp(pdf_sig_widget_info_s *rec);

/* The chain results of rec at its signing time: the timestamp's when the token and its chain
 * verify, else the signature dictionary's M, else now. */
void verify_cert(pdf_sig_widget_info_s *rec);
/* One PEM chain, its first certificate against trusted roots: 0 valid, 2 no certificate, 39 no
 * digitalSignature usage (unless skip_key_usage), else the chain check's code. */
void verify_cert_info(int skip_key_usage, int64_t check_time, const char *chain_text, int chain_len, int *result);

/* The time rec's chains are checked at: the timestamp's when its token and chain verify, else
 * the signature dictionary's M, else now. */
int64_t fnk_check_time(const pdf_sig_widget_info_s *rec);

/* Streams read from a document's security store are decoded up to this size. */
#define FNK_LTV_STREAM_MAX (10 * 1024 * 1024)

/* The decoded data of a stream with a positive Length, when it is not empty and at most max
 * bytes; else NULL. Throws the PDF library's errors. */
fz_buffer *fnk_load_bounded_stream(fz_context *ctx, pdf_obj *obj, size_t max);

/* The data of the TS stream of a document security store VRI entry, when it has a positive
 * Length and some data (at most FNK_LTV_STREAM_MAX), into a new *buf of *len bytes; else *buf and
 * *len are left alone. */
void get_append_timestamp(fz_context *ctx, pdf_obj *vri_entry, unsigned char **buf, int *len);

/* Long-term validation of a record with status 0 and its inner records: the revocation state of
 * each signer chain proven by the document (ltv 1, or status 14 when revoked), else checked
 * online (the *_online results, 23 also into the chain's result). Never throws. */
void verify_ltv(fz_context *ctx, pdf_document *doc, pdf_sig_widget_info_s *rec);
/* The proof for the signer of one PKCS#7: its VRI entry, then its revocation attribute; status 9
 * when its timestamp cannot be read. */
void verify_p7_ltv(fz_context *ctx, pdf_document *doc, pdf_sig_widget_info_s *rec, const unsigned char *p7,
	int p7_len);
/* verify_cert_revoke_info over the OCSP and CRL streams of a VRI entry (at most ten of each). */
int verify_append_ltv(fz_context *ctx, pdf_obj *vri_entry, X509 *signer_cert, STACK_OF(X509) *chain,
	int64_t *check_time);
/* The same over the DER of the revocation attribute: [1] OCSP responses, [2] ignored, any other
 * tag CRLs; 1 when it is not a SEQUENCE. */
int verify_attr_ltv(X509 *signer_cert, STACK_OF(X509) *chain, const unsigned char *der, int der_len,
	int64_t *check_time);
/* Fetches the revocation data of the chain's first certificate (PEM chain) into *result: 0, 1
 * when nothing could be had, 23 revoked. Without a certificate *result is left alone. */
void verify_cert_revoke_info_online(const char *chain_text, int chain_len, int *result);

/* Adds the fetched OCSP responses and CRLs of the last signature's chain to the document
 * security store, in memory. Throws "no sig widget for adding ltv", "revoked", "get cert chain
 * revoke info failed, return ossle: %d" (1 when nothing was had), and refuses a DSS, VRI, entry
 * or array of another type. */
void pdf_append_ltv(fz_context *ctx, pdf_document *doc);
/* pdf_append_ltv on src saved incrementally as dst (the same path works in place) through a file
 * beside dst: a failure leaves dst as it was. A file that cannot be appended to is refused. */
void append_ltv(fz_context *ctx, const char *src, const char *dst);
/* A new indirect empty dictionary (a stream of buf when given) and a new indirect empty array. */
pdf_obj *new_indirect_dict(fz_context *ctx, pdf_document *doc, fz_buffer *buf);
pdf_obj *new_indirect_arr(fz_context *ctx, pdf_document *doc);

/* The text (UTF-8) of key in the field's signature dictionary: returns its stored length, 0 when
 * absent. It is copied into buf, cut to the capacity *len with a terminator, and *len set to the
 * stored length, only when the stored length fits *len. */
int pdf_signature_widget_get_value(fz_context *ctx, pdf_annot *widget, const char *key, char *buf, int *len);

/* The length of a PKCS#7 in a zero-padded Contents buffer: just past the first byte of the last
 * run of two or more zero bytes, len when there is none, 0 for no buffer. */
int find_p7_len(const unsigned char *buf, int len);

void free_pdf_info(fz_context *ctx, pdf_info_s *info);
void free_all_pdf_sig_widget_infos(fz_context *ctx, pdf_sig_widget_info_s *head);
/* Releases the buffers, change nodes and inner records of rec, and rec itself with free_self. */
void free_pdf_sig_widget_info(fz_context *ctx, pdf_sig_widget_info_s *rec, int free_self);
void free_pdf_encrypt_info(fz_context *ctx, pdf_encrypt_info_s *enc);
/* Releases *buf (a buffer of any type from the C library's allocator), then sets *buf to NULL
 * and *len to 0. */
#define free_data(buf, len) \
	do \
	{ \
		free(*(buf)); \
		*(buf) = NULL; \
		*(len) = 0; \
	} while (0)

#ifdef __cplusplus
}
#endif

#endif

/*
 * Adds and clears PKCS#7 signatures in a PDF through MuPDF. Signing opens the source, lists its
 * signature widgets, settles save options and a field name, creates a widget and gives it a
 * signature dictionary full of placeholders. The bytes to be signed exist only once the save
 * writes them, so the signer has to live until then. Clearing searches the same kind of list for
 * given signature bytes and empties the widget that holds them. Errors travel as MuPDF exceptions
 * past fz_always blocks that release what was acquired, whereas copy_file works outside MuPDF and
 * reports by return value.
 */
#include "pdf-sign.h"

#include "pdf-appearance.h"
#include "pdf-safe.h"
#include "pdf-write.h"

#include "helpers/download.h"
#include "helpers/pkcs7/pkcs7-signer.h"

#include <ctype.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#define FNK_COPY_SIZE 65536
/* The date text needs 18 bytes: "D:", 14 digits, "Z" and the terminator. */
#define FNK_DATE_SIZE 32

void get_new_sig_name(fz_context *ctx, fnk_sig_widget *list, char *name)
{
	unsigned long long n = 0;
	const char *last;
	size_t len, digits;

	if (!list)
	{
		fz_strlcpy(name, "Signature1", FNK_FIELD_NAME_SIZE);
		return;
	}
	/* Only the last name is counted on: after "Signature7" comes "Signature8", after "Seal09"
	   comes "Signature10", and after "Approval", which ends in no digit, "Signature1". */
	while (list->next)
		list = list->next;
	last = pdf_dict_get_text_string(ctx, list->field, PDF_NAME(T));
	len = strlen(last);
	if (len > FNK_FIELD_NAME_SIZE)
		fz_throw(ctx, FZ_ERROR_GENERIC, "exist field name > max field name length");
	/* Steps back over the trailing digits. The cast is needed because isdigit is undefined for
	   negative char values, which the bytes of a UTF-8 name can have. */
	for (digits = len; digits > 0 && isdigit((unsigned char)last[digits - 1]); digits--)
		;
	/* strtoull returns ULLONG_MAX for digits that do not fit, so the check below catches an
	   overflow as well as the exact maximum. */
	if (digits < len)
		n = strtoull(last + digits, NULL, 10);
	/* A number too large to count on stays where it is rather than wrapping to 0. */
	if (n == ULLONG_MAX)
		n--;
	snprintf(name, FNK_FIELD_NAME_SIZE, "Signature%llu", n + 1);
}

/* 1 when every byte of in reached out. */
static int fnk_copy_stream(FILE *in, FILE *out)
{
	char buf[FNK_COPY_SIZE];
	size_t n;

	while ((n = fread(buf, 1, sizeof(buf), in)) > 0)
		if (fwrite(buf, 1, n, out) != n)
			return 0;
	/* fread returns 0 both at the end and on a read error; ferror tells a complete copy from a cut
	   one. */
	return !ferror(in);
}

/* 1 when both paths name one file (device and inode), however they are written. */
static int fnk_same_file(const char *a, const char *b)
{
	struct stat sa, sb;

	/* A stat that fails counts as two different files, so a dst that does not exist yet goes on to
	   be copied. */
	return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int copy_file(const char *src, const char *dst)
{
	FILE *in, *out;
	int ok;

	if (!src || !dst)
		return 1;
	/* Removing dst would remove src: it holds the bytes already. */
	if (fnk_same_file(src, dst))
		return 0;
	/* With the old dst unlinked, fopen creates a new file instead of truncating one that other
	   hard links may share or writing through a symbolic link. */
	remove(dst);
	if (!(in = fopen(src, "rb")))
		return 1;
	if (!(out = fopen(dst, "wb")))
	{
		fclose(in);
		return 1;
	}
	ok = fnk_copy_stream(in, out);
	fclose(in);
	/* fclose flushes the last buffered bytes and can fail doing so, for instance on a full disk,
	   so its result counts. It stands before ok in the expression so that the file is closed after
	   a failed copy too. */
	ok = fclose(out) == 0 && ok;
	return ok ? 0 : 1;
}

/* The time is in UTC, hence the Z. A failing clock, conversion or format falls back to the start
   of the Unix epoch, which keeps the text a well-formed PDF date. */
static void fnk_signing_time(char *buf, size_t size)
{
	time_t now = time(NULL);
	struct tm tm;

	if (now == (time_t)-1 || !gmtime_r(&now, &tm) || !strftime(buf, size, "D:%Y%m%d%H%M%SZ", &tm))
		fz_strlcpy(buf, "D:19700101000000Z", size);
}

/* An empty text adds no key at all, rather than an entry with an empty string. */
static void fnk_put_text(fz_context *ctx, pdf_obj *dict, pdf_obj *key, const char *text)
{
	if (text[0])
		pdf_dict_put_text_string(ctx, dict, key, text);
}

/* The DocMDP reference of a certification signature, and the catalog's Perms pointing at it. */
static void fnk_add_certification(fz_context *ctx, pdf_document *doc, pdf_obj *sig, int sig_num, int mdp_level)
{
	pdf_obj *root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
	/* The put and push calls return containers borrowed from their parents, so none of them is
	   dropped here. */
	pdf_obj *ref = pdf_array_push_dict(ctx, pdf_dict_put_array(ctx, sig, PDF_NAME(Reference), 1), 7);
	pdf_obj *location, *params, *perms;

	pdf_dict_put(ctx, ref, PDF_NAME(TransformMethod), PDF_NAME(DocMDP));
	pdf_dict_put(ctx, ref, PDF_NAME(Type), PDF_NAME(SigRef));
	pdf_dict_put_string(ctx, ref, PDF_NAME(DigestValue), "aa", 2);
	location = pdf_dict_put_array(ctx, ref, PDF_NAME(DigestLocation), 2);
	pdf_array_push_int(ctx, location, 0);
	pdf_array_push_int(ctx, location, 0);
	pdf_dict_put_name(ctx, ref, PDF_NAME(DigestMethod), "MD5");
	pdf_dict_put(ctx, ref, PDF_NAME(Data), root);
	params = pdf_dict_put_dict(ctx, ref, PDF_NAME(TransformParams), 3);
	/* mdp_level counts from 0 and P from 1: level 0 is written as P 1, level 2 as P 3. */
	pdf_dict_put_int(ctx, params, PDF_NAME(P), mdp_level + 1);
	pdf_dict_put_name(ctx, params, PDF_NAME(V), "1.2");
	pdf_dict_put(ctx, params, PDF_NAME(Type), PDF_NAME(TransformParams));

	/* A Perms dictionary that is already there keeps its other entries; only its DocMDP is
	   replaced. */
	perms = pdf_dict_get(ctx, root, PDF_NAME(Perms));
	if (!pdf_is_dict(ctx, perms))
		perms = pdf_dict_put_dict(ctx, root, PDF_NAME(Perms), 1);
	/* The reference goes by number because sig is a loose object until pdf_update_object stores it
	   under sig_num. Putting sig itself would embed the dictionary in Perms. */
	pdf_dict_put_drop(ctx, perms, PDF_NAME(DocMDP), pdf_new_indirect(ctx, doc, sig_num, 0));
}

void fnk_signature_set_value(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_pkcs7_signer *signer,
	const pdf_sign_params_s *params)
{
	char date[FNK_DATE_SIZE];
	size_t size;
	char *zeros = NULL;
	pdf_obj *sig = NULL;
	/* The number is reserved before the dictionary exists, so that the field's V and the catalog's
	   Perms can both point at it. pdf_update_object gives it its content further down. */
	int num = pdf_create_object(ctx, doc);

	/* fz_try is built on setjmp: without fz_var, a local changed inside the block could hold a
	   stale value in fz_always after a throw. size and date are used only inside the block and
	   need none. */
	fz_var(zeros);
	fz_var(sig);
	fz_try(ctx)
	{
		pdf_dict_put_drop(ctx, field, PDF_NAME(V), pdf_new_indirect(ctx, doc, num, 0));
		/* The room for the signature must be known before the signature is made: Contents is
		   written as that many zero bytes and filled in later. A size of 0 would reserve nothing
		   and is refused. */
		size = signer->max_digest_size(ctx, signer);
		if (size == 0)
			fz_throw(ctx, FZ_ERROR_GENERIC, "pdf_pkcs7_create_digest failed");
		zeros = fz_calloc(ctx, size, 1);
		sig = pdf_new_dict(ctx, doc, 10);
		/* Readers of an encrypted file leave Contents clear only when its dictionary says first
		 * that it is a signature. The save finds the byte range before Contents and Contents
		 * before Filter. */
		pdf_dict_put(ctx, sig, PDF_NAME(Type), PDF_NAME(Sig));
		/* The array stays empty for now, since the offsets are known only when the file is laid
		   out. */
		pdf_dict_put_array(ctx, sig, PDF_NAME(ByteRange), 4);
		pdf_dict_put_string(ctx, sig, PDF_NAME(Contents), zeros, size);
		pdf_dict_put(ctx, sig, PDF_NAME(Filter), PDF_NAME(Adobe_PPKLite));
		pdf_dict_put(ctx, sig, PDF_NAME(SubFilter), PDF_NAME(adbe_pkcs7_detached));
		fnk_signing_time(date, sizeof(date));
		pdf_dict_put_string(ctx, sig, PDF_NAME(M), date, strlen(date));
		fnk_put_text(ctx, sig, PDF_NAME(Location), params->location);
		fnk_put_text(ctx, sig, PDF_NAME(Reason), params->reason);
		fnk_put_text(ctx, sig, PDF_NAME(ContactInfo), params->contact_info);
		if (params->certify)
			fnk_add_certification(ctx, doc, sig, num, params->mdp_level);
		pdf_update_object(ctx, doc, num, sig);
		/* Registers the field with its signer, so that the next save computes the signature and
		   fills the placeholders; without it Contents would stay zeros. */
		pdf_xref_store_unsaved_signature(ctx, doc, field, signer);
	}
	fz_always(ctx)
	{
		pdf_drop_obj(ctx, sig);
		fz_free(ctx, zeros);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
}

void fnk_sign_signature(fz_context *ctx, pdf_document *doc, pdf_annot *widget, pdf_pkcs7_signer *signer,
	const pdf_sign_params_s *params)
{
	pdf_obj *obj = pdf_annot_obj(ctx, widget);
	fz_rect rect = pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect));
	pdf_pkcs7_distinguished_name *name = NULL;
	char *text = NULL;

	fz_var(name);
	fz_var(text);
	fz_try(ctx)
	{
		/* A rectangle without width or height, such as 50, 50, 50, 90, is an invisible signature.
		   It needs no appearance, so a certificate without a common name is accepted for it. */
		if (rect.x0 != rect.x1 && rect.y0 != rect.y1)
		{
			name = signer->get_signing_name(ctx, signer);
			if (!name || !name->cn)
				fz_throw(ctx, FZ_ERROR_GENERIC, "Certificate has no common name");
			/* "cn=..., o=..., ou=..., email=..., c=...": it selects the appearance, only the picture is drawn. */
			text = pdf_signature_format_distinguished_name(ctx, name);
			pdf_update_signature_appearance(ctx, widget, name->cn, text, NULL, params->image_path);
		}
		fnk_signature_set_value(ctx, doc, obj, signer, params);
	}
	fz_always(ctx)
	{
		fz_free(ctx, text);
		pdf_signature_drop_distinguished_name(ctx, name);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
}

void fnk_page_rect_to_user_space(fz_context *ctx, const char *path, int page_no, float rect[4])
{
	/* Opened before fz_try: if this throws, there is nothing to release yet. */
	pdf_document *doc = pdf_open_document(ctx, path);
	pdf_page *page = NULL;
	fz_matrix ctm;
	fz_rect r;

	fz_var(page);
	fz_try(ctx)
	{
		page = pdf_load_page(ctx, doc, page_no);
		pdf_page_transform(ctx, page, NULL, &ctm);
		/* The page transform leads from user space to the drawn page, so its inverse leads back.
		   On an unrotated page 842 units high with its origin at 0, the rectangle 10, 20, 110, 70
		   becomes 10, 772, 110, 822: y turns into 842 - y and the corners are put in order again. */
		r = fz_transform_rect(fz_make_rect(rect[0], rect[1], rect[2], rect[3]), fz_invert_matrix(ctm));
		/* The caller's array is written only after the last call that can throw, so a failure
		   leaves it unchanged. */
		rect[0] = r.x0;
		rect[1] = r.y0;
		rect[2] = r.x1;
		rect[3] = r.y1;
	}
	fz_always(ctx)
	{
		fz_drop_page(ctx, (fz_page *)page);
		pdf_drop_document(ctx, doc);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
}

/* A signature widget under the name, with P naming its page and Rect in the page's user space;
 * unlike MuPDF's own it locks no field. */
static pdf_annot *fnk_create_widget(fz_context *ctx, pdf_page *page, const pdf_sign_params_s *params)
{
	char name[FNK_FIELD_NAME_SIZE];
	pdf_annot *widget;
	pdf_obj *obj;

	/* The library takes the name as a non-const pointer, so it gets a copy and params stays
	   untouched. */
	fz_strlcpy(name, params->field_name, sizeof(name));
	widget = pdf_create_signature_widget(ctx, page, name);
	fz_try(ctx)
	{
		obj = pdf_annot_obj(ctx, widget);
		pdf_dict_del(ctx, obj, PDF_NAME(Lock));
		pdf_dict_put(ctx, obj, PDF_NAME(P), page->obj);
		pdf_dict_put_rect(ctx, obj, PDF_NAME(Rect),
			fz_make_rect(params->rect[0], params->rect[1], params->rect[2], params->rect[3]));
	}
	/* Only a failure drops the widget here; on success it belongs to the caller. */
	fz_catch(ctx)
	{
		pdf_drop_annot(ctx, widget);
		fz_rethrow(ctx);
	}
	return widget;
}

/* A changed document keeps the first part of its ID and gets a new second part. */
static void fnk_renew_id(fz_context *ctx, pdf_document *doc)
{
	pdf_obj *id = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(ID));
	uint8_t bytes[16];

	/* A file without an ID, or with fewer than two parts, is left as it is. */
	if (pdf_array_len(ctx, id) < 2)
		return;
	fz_memrnd(ctx, bytes, sizeof(bytes));
	pdf_array_put_drop(ctx, id, 1, pdf_new_string(ctx, (const char *)bytes, sizeof(bytes)));
}

void sign_pfx(fz_context *ctx, const char *src, const char *pfx_path, const char *pfx_password,
	const char *tsa_url, const char *dst, pdf_sign_params_s *params)
{
	pdf_document *doc = NULL;
	pdf_page *page = NULL;
	pdf_annot *widget = NULL;
	fnk_sig_widget *existing = NULL;
	pdf_pkcs7_signer *signer = NULL;
	pdf_write_options opts;

	if (!src || !dst || !params)
		fz_throw(ctx, FZ_ERROR_GENERIC, "src / dst / param : null");
	fz_var(doc);
	fz_var(page);
	fz_var(widget);
	fz_var(existing);
	fz_var(signer);
	fz_try(ctx)
	{
		doc = pdf_open_document(ctx, src);
		page = pdf_load_page(ctx, doc, params->page);
		/* The list has to be taken before the new widget exists. The option check refuses a whole
		   rewrite when the list is not empty, and the new name counts on from its last entry; a
		   later list would bring the new, still unsigned field into both. */
		get_sig_widget(ctx, doc, &existing);
		fnk_signing_options(ctx, doc, existing, &opts);
		/* The chosen name goes into params, where fnk_create_widget reads it. */
		if (!params->field_name[0])
			get_new_sig_name(ctx, existing, params->field_name);
		widget = fnk_create_widget(ctx, page, params);
		signer = pkcs7_openssl_read_pfx(ctx, pfx_path, pfx_password);
		fnk_signer_set_tsa_url(ctx, signer, tsa_url && tsa_url[0] ? tsa_url : NULL);
		fnk_sign_signature(ctx, doc, widget, signer, params);
		/* The ID has to change before the save, because the signature covers the bytes that the
		   save writes. */
		fnk_renew_id(ctx, doc);
		fnk_save_beside(ctx, doc, src, dst, &opts);
	}
	fz_always(ctx)
	{
		/* The drop is called through the signer itself, so a null one has to be tested for;
		   MuPDF's own drop functions accept NULL. */
		if (signer)
			signer->drop(ctx, signer);
		pdf_drop_annot(ctx, widget);
		fnk_drop_sig_widgets(ctx, existing);
		fz_drop_page(ctx, (fz_page *)page);
		pdf_drop_document(ctx, doc);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
}

void fnk_clear_signature(fz_context *ctx, pdf_annot *widget)
{
	pdf_obj *obj = pdf_annot_obj(ctx, widget);
	/* An F of 132, Locked (128) plus Print (4), becomes 4 and is written back; an F of 128 becomes
	   0 and the key is deleted. */
	int flags = pdf_dict_get_int(ctx, obj, PDF_NAME(F)) & ~PDF_ANNOT_IS_LOCKED;

	if (flags)
		pdf_dict_put_int(ctx, obj, PDF_NAME(F), flags);
	else
		pdf_dict_del(ctx, obj, PDF_NAME(F));
	pdf_dict_del(ctx, obj, PDF_NAME(V));
	pdf_update_signature_appearance(ctx, widget, NULL, NULL, NULL, NULL);
}

/* The first widget of the list whose signature Contents are exactly the bytes; NULL when none. */
static pdf_annot *fnk_find_signature(fz_context *ctx, pdf_document *doc, fnk_sig_widget *list,
	const unsigned char *p7, int p7_len)
{
	char *contents = NULL;
	size_t len;
	int same;

	/* The widget returned is borrowed from the list, so it has to be used before the list is
	   dropped. */
	for (; list; list = list->next)
	{
		/* Only a signature on a page has an appearance to clear. */
		if (!list->widget || !pdf_is_dict(ctx, pdf_dict_get(ctx, pdf_annot_obj(ctx, list->widget), PDF_NAME(V))))
			continue;
		len = pdf_signature_contents(ctx, doc, pdf_annot_obj(ctx, list->widget), &contents);
		/* A negative p7_len matches nothing, and comparing the lengths first keeps memcmp inside
		   both buffers. Trailing zero padding counts: a signature of 3000 bytes in Contents of
		   8192 is found only when all 8192 bytes are given. */
		same = p7_len >= 0 && len == (size_t)p7_len && memcmp(contents, p7, len) == 0;
		fz_free(ctx, contents);
		contents = NULL;
		if (same)
			return list->widget;
	}
	return NULL;
}

void clear_sign(fz_context *ctx, const char *src, const char *dst, const unsigned char *p7, int p7_len)
{
	pdf_document *doc = NULL;
	fnk_sig_widget *list = NULL;
	pdf_annot *widget;
	pdf_write_options opts;

	if (!src || !dst)
		fz_throw(ctx, FZ_ERROR_GENERIC, "src/dst: null");
	fz_var(doc);
	fz_var(list);
	fz_try(ctx)
	{
		doc = pdf_open_document(ctx, src);
		get_sig_widget(ctx, doc, &list);
		/* Finding no match is not an error: the document is saved as dst all the same. */
		if ((widget = fnk_find_signature(ctx, doc, list, p7, p7_len)))
			fnk_clear_signature(ctx, widget);
		/* The list still includes the cleared widget, so a file that cannot be appended to is
		   refused here even when the cleared signature was its only one. */
		fnk_signing_options(ctx, doc, list, &opts);
		fnk_save_beside(ctx, doc, src, dst, &opts);
	}
	fz_always(ctx)
	{
		fnk_drop_sig_widgets(ctx, list);
		pdf_drop_document(ctx, doc);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
}

void pdf_copy(fz_context *ctx, const char *src, const char *dst)
{
	pdf_document *doc;
	pdf_write_options opts;

	if (!src || !dst)
		fz_throw(ctx, FZ_ERROR_GENERIC, "ltv pdf, src or dst is null");
	/* A zero do_encrypt is PDF_ENCRYPT_KEEP, so the copy keeps the encryption of the source. */
	memset(&opts, 0, sizeof(opts));
	doc = pdf_open_document(ctx, src);
	fz_try(ctx)
		fnk_save_beside(ctx, doc, src, dst, &opts);
	fz_always(ctx)
		pdf_drop_document(ctx, doc);
	fz_catch(ctx)
		fz_rethrow(ctx);
}

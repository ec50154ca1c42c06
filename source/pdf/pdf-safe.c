#include "pdf-safe.h"

#include "pdf-crypt.h"

#include "helpers/download.h"

#include <string.h>

static void fnk_free_changes(fz_context *ctx, pdf_annot_change_s *node)
{
	pdf_annot_change_s *next;

	for (; node; node = next)
	{
		next = node->next;
		fz_free(ctx, node);
	}
}

void free_pdf_sig_widget_info(fz_context *ctx, pdf_sig_widget_info_s *rec, int free_self)
{
	if (!rec)
		return;
	free_data(&rec->p7, &rec->p7_len);
	free_data(&rec->signer_chain, &rec->signer_chain_len);
	free_data(&rec->ts_token, &rec->ts_token_len);
	free_data(&rec->dss_ts, &rec->dss_ts_len);
	free_data(&rec->tsa_chain, &rec->tsa_chain_len);
	free_data(&rec->gm_sign_chain, &rec->gm_sign_chain_len);
	free_data(&rec->gm_seal_chain, &rec->gm_seal_chain_len);
	fnk_free_changes(ctx, rec->changes);
	rec->changes = NULL;
	/* The inner record is always rec's own allocation, whoever owns rec. */
	free_pdf_sig_widget_info(ctx, rec->inner, 1);
	rec->inner = NULL;
	if (free_self)
		free(rec);
}

void free_all_pdf_sig_widget_infos(fz_context *ctx, pdf_sig_widget_info_s *head)
{
	pdf_sig_widget_info_s *next;

	for (; head; head = next)
	{
		next = head->next;
		free_pdf_sig_widget_info(ctx, head, 1);
	}
}

void free_pdf_encrypt_info(fz_context *ctx, pdf_encrypt_info_s *enc)
{
	(void)ctx;
	if (!enc)
		return;
	enc->kind = FNK_ENCRYPT_NONE;
	free_data(&enc->cert, &enc->cert_len);
}

void free_pdf_info(fz_context *ctx, pdf_info_s *info)
{
	if (!info)
		return;
	free_all_pdf_sig_widget_infos(ctx, info->sigs);
	info->sigs = NULL;
	free_pdf_encrypt_info(ctx, &info->encrypt);
}

int find_p7_len(const unsigned char *buf, int len)
{
	int end, start;

	if (!buf || len <= 0)
		return 0;
	for (end = len; end > 0; end = start)
	{
		while (end > 0 && buf[end - 1] != 0)
			end--;
		for (start = end; start > 0 && buf[start - 1] == 0; start--)
			;
		if (end - start >= 2)
			return start + 1;
	}
	return len;
}

void fnk_drop_sig_widgets(fz_context *ctx, fnk_sig_widget *list)
{
	fnk_sig_widget *next;

	for (; list; list = next)
	{
		next = list->next;
		pdf_drop_annot(ctx, list->widget);
		fz_drop_page(ctx, (fz_page *)list->page);
		pdf_drop_obj(ctx, list->widget_obj);
		pdf_drop_obj(ctx, list->field);
		fz_free(ctx, list);
	}
}

static int fnk_same_object(fz_context *ctx, pdf_obj *a, pdf_obj *b)
{
	pdf_obj *resolved = pdf_resolve_indirect(ctx, a);

	return resolved && resolved == pdf_resolve_indirect(ctx, b);
}

static fnk_sig_widget *fnk_new_entry(fz_context *ctx, pdf_obj *field, pdf_obj *widget, int page_number)
{
	fnk_sig_widget *entry = fz_malloc_struct(ctx, fnk_sig_widget);

	entry->field = pdf_keep_obj(ctx, field);
	entry->widget_obj = pdf_keep_obj(ctx, widget);
	entry->page_number = page_number;
	return entry;
}

/* The page's annotation of the widget, with the page it needs, when the page loads one for it. */
static void fnk_load_annotation(fz_context *ctx, pdf_document *doc, fnk_sig_widget *entry)
{
	pdf_page *page = pdf_load_page(ctx, doc, entry->page_number);
	pdf_annot *widget;

	fz_try(ctx)
	{
		for (widget = pdf_first_widget(ctx, page); widget; widget = pdf_next_widget(ctx, widget))
		{
			if (!fnk_same_object(ctx, pdf_annot_obj(ctx, widget), entry->widget_obj))
				continue;
			entry->widget = pdf_keep_annot(ctx, widget);
			entry->page = page;
			break;
		}
	}
	fz_catch(ctx)
	{
		fz_drop_page(ctx, (fz_page *)page);
		fz_rethrow(ctx);
	}
	if (!entry->page)
		fz_drop_page(ctx, (fz_page *)page);
}

static fnk_sig_widget *fnk_widget_on_page(fz_context *ctx, pdf_document *doc, int number, pdf_obj *field,
	pdf_obj *widget)
{
	fnk_sig_widget *entry = fnk_new_entry(ctx, field, widget, number);

	/* The signature is verified from its objects: a page that does not load loses only the annotation. */
	fz_try(ctx)
		fnk_load_annotation(ctx, doc, entry);
	fz_catch(ctx)
	{
		if (fz_caught(ctx) == FZ_ERROR_MEMORY)
		{
			fnk_drop_sig_widgets(ctx, entry);
			fz_rethrow(ctx);
		}
		fz_warn(ctx, "signature widget page not loaded: %s", fz_caught_message(ctx));
	}
	return entry;
}

/* The page that the widget's P names, -1 when it names none. */
static int fnk_named_page(fz_context *ctx, pdf_document *doc, pdf_obj *widget)
{
	pdf_obj *page = pdf_dict_get(ctx, widget, PDF_NAME(P));
	int number = -1;

	if (!pdf_is_dict(ctx, page))
		return -1;
	fz_var(number);
	fz_try(ctx)
		number = pdf_lookup_page_number(ctx, doc, page);
	fz_catch(ctx)
	{
		fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
		number = -1;
	}
	return number;
}

/* Looked up in the page dictionary, so that pages without the widget are never loaded. */
static int fnk_page_lists(fz_context *ctx, pdf_document *doc, int number, pdf_obj *widget)
{
	pdf_obj *annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, number), PDF_NAME(Annots));
	int i, n = pdf_array_len(ctx, annots);

	for (i = 0; i < n; i++)
		if (fnk_same_object(ctx, pdf_array_get(ctx, annots, i), widget))
			return 1;
	return 0;
}

/* The page whose annotations hold the widget: the page of P first; a P that is missing, wrong or
 * names another page leads to every page. -1 when no page holds it. */
static int fnk_widget_page(fz_context *ctx, pdf_document *doc, pdf_obj *widget)
{
	int named = fnk_named_page(ctx, doc, widget);
	int i, n;

	if (named >= 0 && fnk_page_lists(ctx, doc, named, widget))
		return named;
	n = pdf_count_pages(ctx, doc);
	for (i = 0; i < n; i++)
		if (i != named && fnk_page_lists(ctx, doc, i, widget))
			return i;
	return -1;
}

static fnk_sig_widget *fnk_find_sig_widget(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_obj *widget)
{
	int number = fnk_widget_page(ctx, doc, widget);

	return number < 0 ? NULL : fnk_widget_on_page(ctx, doc, number, field, widget);
}

/* Fields below fields are followed this deep, and each field object once: a file cannot make the
 * walk endless, through cycles or through kids shared many times over. */
#define FNK_FIELD_DEPTH 16

static int fnk_is_sig_field(fz_context *ctx, pdf_obj *field)
{
	return pdf_is_dict(ctx, field)
		&& pdf_name_eq(ctx, pdf_dict_get_inheritable(ctx, field, PDF_NAME(FT)), PDF_NAME(Sig));
}

/* A field holds a signature when its value is a signature dictionary. */
static int fnk_is_signed(fz_context *ctx, pdf_obj *field)
{
	return pdf_is_dict(ctx, pdf_dict_get(ctx, field, PDF_NAME(V)));
}

/* A kid without a name of its own is a widget of its parent field, not a field. */
static int fnk_is_widget_kid(fz_context *ctx, pdf_obj *kid)
{
	return !pdf_dict_get(ctx, kid, PDF_NAME(T));
}

pdf_obj *fnk_widget_field(fz_context *ctx, pdf_obj *widget)
{
	pdf_obj *parent = pdf_dict_get(ctx, widget, PDF_NAME(Parent));

	return !fnk_is_widget_kid(ctx, widget) || !pdf_is_dict(ctx, parent) ? widget : parent;
}

typedef struct
{
	pdf_document *doc;
	fnk_sig_widget **tail;
	pdf_mark_bits *seen;
} fnk_field_walk;

static void fnk_collect_field(fz_context *ctx, fnk_field_walk *walk, pdf_obj *field, int depth);

/* One broken field is left out; the others are still collected. */
static void fnk_collect_guarded(fz_context *ctx, fnk_field_walk *walk, pdf_obj *field, int depth)
{
	fz_try(ctx)
		fnk_collect_field(ctx, walk, field, depth);
	fz_catch(ctx)
	{
		fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
		fz_warn(ctx, "signature field left out: %s", fz_caught_message(ctx));
	}
}

static void fnk_append_widget(fnk_field_walk *walk, fnk_sig_widget *entry)
{
	if (!entry)
		return;
	*walk->tail = entry;
	walk->tail = &entry->next;
}

/* The field's widget found on a page: the field itself without kids, else the first of its unnamed
 * kids on a page. A signed field that has none on a page keeps its first widget, or itself. */
static fnk_sig_widget *fnk_field_widget(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_obj *kids)
{
	int i, n = pdf_array_len(ctx, kids);
	pdf_obj *first = n == 0 ? field : NULL;
	fnk_sig_widget *entry = n == 0 ? fnk_find_sig_widget(ctx, doc, field, field) : NULL;
	int terminal = 1;

	for (i = 0; i < n && !entry; i++)
	{
		pdf_obj *kid = pdf_array_get(ctx, kids, i);

		if (!fnk_is_widget_kid(ctx, kid))
			terminal = 0;
		else if (pdf_is_dict(ctx, kid))
		{
			first = first ? first : kid;
			entry = fnk_find_sig_widget(ctx, doc, field, kid);
		}
	}
	if (!entry && terminal && fnk_is_signed(ctx, field))
		entry = fnk_new_entry(ctx, field, first ? first : field, -1);
	return entry;
}

/* The named kids are fields of their own, collected after the field. */
static void fnk_collect_field(fz_context *ctx, fnk_field_walk *walk, pdf_obj *field, int depth)
{
	pdf_obj *kids = pdf_dict_get(ctx, field, PDF_NAME(Kids));
	int i, n = pdf_array_len(ctx, kids);

	if (pdf_mark_bits_set(ctx, walk->seen, field))
		return;
	if (fnk_is_sig_field(ctx, field))
		fnk_append_widget(walk, fnk_field_widget(ctx, walk->doc, field, kids));
	for (i = 0; i < n && depth < FNK_FIELD_DEPTH; i++)
	{
		pdf_obj *kid = pdf_array_get(ctx, kids, i);

		if (!fnk_is_widget_kid(ctx, kid))
			fnk_collect_guarded(ctx, walk, kid, depth + 1);
	}
}

void get_sig_widget(fz_context *ctx, pdf_document *doc, fnk_sig_widget **list)
{
	fnk_field_walk walk = {doc, list, NULL};
	pdf_obj *fields;
	int i, n;

	if (!ctx)
		return;
	if (!doc || !list)
		fz_throw(ctx, FZ_ERROR_GENERIC, "verify pdf, param invalid");
	while (*walk.tail)
		walk.tail = &(*walk.tail)->next;
	walk.seen = pdf_new_mark_bits(ctx, doc);
	fz_try(ctx)
	{
		fields = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/Fields");
		n = pdf_array_len(ctx, fields);
		for (i = 0; i < n; i++)
			fnk_collect_guarded(ctx, &walk, pdf_array_get(ctx, fields, i), 0);
	}
	fz_always(ctx)
		pdf_drop_mark_bits(ctx, walk.seen);
	fz_catch(ctx)
		fz_rethrow(ctx);
}

static pdf_sig_widget_info_s *fnk_new_record(fz_context *ctx)
{
	pdf_sig_widget_info_s *rec = calloc(1, sizeof(*rec));

	if (!rec)
		fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
	return rec;
}

/* A field whose reading fails keeps the status "not verified"; the next field is still read. */
static pdf_sig_widget_info_s *fnk_verified_field(fz_context *ctx, pdf_document *doc, const fnk_sig_widget *entry)
{
	pdf_sig_widget_info_s *rec = fnk_new_record(ctx);

	fz_try(ctx)
		fnk_verify_sig_field(ctx, doc, entry, rec);
	fz_catch(ctx)
	{
		if (fz_caught(ctx) == FZ_ERROR_MEMORY)
		{
			free_pdf_sig_widget_info(ctx, rec, 1);
			fz_rethrow(ctx);
		}
		fz_warn(ctx, "signature field not verified: %s", fz_caught_message(ctx));
		rec->status = FNK_STATUS_NOT_VERIFIED;
	}
	return rec;
}

static int fnk_same_p7(const pdf_sig_widget_info_s *rec, const pdf_sig_widget_info_s *wanted)
{
	return rec->p7_len > 0 && rec->p7_len == wanted->p7_len && memcmp(rec->p7, wanted->p7, (size_t)rec->p7_len) == 0;
}

static int fnk_matches(const pdf_sig_widget_info_s *rec, const pdf_sig_widget_info_s *wanted)
{
	return fnk_same_p7(rec, wanted) || (rec->inner && fnk_same_p7(rec->inner, wanted));
}

/* Verifies the fields in order; with wanted, keeps the first that matches it and stops. */
static void fnk_verify_fields(fz_context *ctx, pdf_document *doc, fnk_sig_widget *list,
	const pdf_sig_widget_info_s *wanted, pdf_sig_widget_info_s **tail)
{
	pdf_sig_widget_info_s *rec;

	for (; list; list = list->next)
	{
		rec = fnk_verified_field(ctx, doc, list);
		if (!wanted)
		{
			verify_ltv(ctx, doc, rec);
			*tail = rec;
			tail = &rec->next;
		}
		else if (fnk_matches(rec, wanted))
		{
			verify_ltv(ctx, doc, rec);
			*tail = rec;
			return;
		}
		else
			free_pdf_sig_widget_info(ctx, rec, 1);
	}
}

void verifypdf_doc(fz_context *ctx, pdf_document *doc, pdf_info_s *info)
{
	fnk_sig_widget *list = NULL;
	const pdf_sig_widget_info_s *wanted;

	if (!ctx)
		return;
	if (!doc || !info)
		fz_throw(ctx, FZ_ERROR_GENERIC, "verify pdf, param invalid");
	/* In re-verify mode the record given stays the caller's. */
	wanted = info->sigs;
	info->sigs = NULL;
	fz_var(list);
	/* All online waiting of one document shares one budget. */
	fnk_online_budget_begin();
	fz_try(ctx)
	{
		get_sig_widget(ctx, doc, &list);
		fnk_verify_fields(ctx, doc, list, wanted, &info->sigs);
	}
	fz_always(ctx)
	{
		fnk_online_budget_end();
		fnk_drop_sig_widgets(ctx, list);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
}

/* The certificate that opened a public-key document, into a buffer of the record. */
static void fnk_report_certificate(fz_context *ctx, pdf_document *doc, pdf_encrypt_info_s *enc)
{
	int len = pdf_get_crypt_cert(ctx, doc, NULL);

	enc->kind = FNK_ENCRYPT_CERTIFICATE;
	if (len <= 0)
		return;
	enc->cert = malloc((size_t)len);
	if (!enc->cert)
		fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
	enc->cert_len = pdf_get_crypt_cert(ctx, doc, &enc->cert);
}

static void fnk_encryption(fz_context *ctx, pdf_document *doc, pdf_encrypt_info_s *enc)
{
	enc->kind = FNK_ENCRYPT_NONE;
	if (pdf_needs_password(ctx, doc))
		enc->kind = FNK_ENCRYPT_PASSWORD;
	else if (pdf_needs_certificate(ctx, doc))
		fnk_report_certificate(ctx, doc, enc);
	if (enc->kind != FNK_ENCRYPT_NONE)
		pdf_get_crypt_info(ctx, doc, &enc->method, &enc->length, &enc->permissions, &enc->encrypt_metadata);
}

void verifypdf(fz_context *ctx, const char *path, pdf_info_s *info)
{
	pdf_document *doc = NULL;

	if (!ctx)
		return;
	if (!path || !info)
		fz_throw(ctx, FZ_ERROR_GENERIC, "verify pdf, param invalid");
	fz_var(doc);
	fz_try(ctx)
	{
		/* Opening checks the recipient certificate of a certificate-encrypted file (the crypt layer). */
		doc = pdf_open_document(ctx, path);
		verifypdf_doc(ctx, doc, info);
		fnk_encryption(ctx, doc, &info->encrypt);
	}
	fz_always(ctx)
		pdf_drop_document(ctx, doc);
	fz_catch(ctx)
		fz_rethrow(ctx);
}

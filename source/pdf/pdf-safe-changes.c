#include "pdf-safe.h"

#include <string.h>

/* Sections below this index were made in memory after opening: they are no revisions of the file. */
static int fnk_first_file_section(pdf_document *doc)
{
	return doc->num_incremental_sections;
}

/* Where section i starts: the reader leaves end_ofs 0, so the startxref chain tells. */
static int64_t fnk_section_offset(fz_context *ctx, pdf_document *doc, int i)
{
	if (i == fnk_first_file_section(doc))
		return doc->startxref;
	return pdf_to_int64(ctx, pdf_dict_get(ctx, doc->xref_sections[i - 1].trailer, PDF_NAME(Prev)));
}

/* A section belongs to the signed revisions when it lies inside the signed bytes. */
static int fnk_section_signed(fz_context *ctx, pdf_document *doc, int i, int64_t end)
{
	return fnk_section_offset(ctx, doc, i) < end;
}

static pdf_xref_entry *fnk_section_entry(pdf_document *doc, int i, int num)
{
	pdf_xref_subsec *sub;

	for (sub = doc->xref_sections[i].subsec; sub; sub = sub->next)
		if (num >= sub->start && num < sub->start + sub->len && sub->table[num - sub->start].type)
			return &sub->table[num - sub->start];
	return NULL;
}

/* The newest file section holding an entry for num, -1 when none does. */
static int fnk_section_in_force(pdf_document *doc, int num)
{
	int i;

	for (i = fnk_first_file_section(doc); i < doc->num_xref_sections; i++)
		if (fnk_section_entry(doc, i, num))
			return i;
	return -1;
}

/* The entry for num in force when the signature was made: the newest signed section's, NULL when
 * the object did not exist then. */
static pdf_xref_entry *fnk_signed_entry(fz_context *ctx, pdf_document *doc, int num, int64_t end)
{
	pdf_xref_entry *entry;
	int i;

	for (i = fnk_first_file_section(doc); i < doc->num_xref_sections; i++)
		if (fnk_section_signed(ctx, doc, i, end) && (entry = fnk_section_entry(doc, i, num)))
			return entry->type == 'f' ? NULL : entry;
	return NULL;
}

static pdf_obj *fnk_parse_at(fz_context *ctx, pdf_document *doc, int64_t ofs, int64_t *stm_ofs)
{
	int num, gen;

	fz_seek(ctx, doc->file, ofs, SEEK_SET);
	return pdf_parse_ind_obj(ctx, doc, doc->file, &num, &gen, stm_ofs, NULL);
}

/* Object num from the decoded object stream stm, whose header lists number and offset pairs. */
static pdf_obj *fnk_parse_from_stream(fz_context *ctx, pdf_document *doc, fz_stream *stm, pdf_obj *dict, int num,
	pdf_lexbuf *buf)
{
	int count = pdf_dict_get_int(ctx, dict, PDF_NAME(N));
	int64_t first = pdf_dict_get_int(ctx, dict, PDF_NAME(First));
	int i, found;
	int64_t ofs;

	for (i = 0; i < count; i++)
	{
		if (pdf_lex(ctx, stm, buf) != PDF_TOK_INT)
			return NULL;
		found = buf->i == num;
		if (pdf_lex(ctx, stm, buf) != PDF_TOK_INT)
			return NULL;
		ofs = buf->i;
		if (found && first >= 0 && ofs >= 0)
		{
			fz_seek(ctx, stm, first + ofs, SEEK_SET);
			return pdf_parse_stm_obj(ctx, doc, stm, buf);
		}
	}
	return NULL;
}

/* Object num as the signed object stream stm_num held it. */
static pdf_obj *fnk_load_signed_from_stream(fz_context *ctx, pdf_document *doc, int num, int stm_num, int64_t end)
{
	pdf_xref_entry *entry = fnk_signed_entry(ctx, doc, stm_num, end);
	pdf_obj *dict = NULL, *obj = NULL;
	fz_stream *stm = NULL;
	pdf_lexbuf buf;
	int64_t stm_ofs = 0;

	if (!entry || entry->type != 'n')
		return NULL;
	pdf_lexbuf_init(ctx, &buf, PDF_LEXBUF_SMALL);
	fz_var(dict);
	fz_var(obj);
	fz_var(stm);
	fz_try(ctx)
	{
		dict = fnk_parse_at(ctx, doc, entry->ofs, &stm_ofs);
		if (stm_ofs > 0 && pdf_name_eq(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Type)), PDF_NAME(ObjStm)))
		{
			stm = pdf_open_stream_with_offset(ctx, doc, stm_num, dict, stm_ofs);
			obj = fnk_parse_from_stream(ctx, doc, stm, dict, num, &buf);
		}
	}
	fz_always(ctx)
	{
		fz_drop_stream(ctx, stm);
		pdf_drop_obj(ctx, dict);
		pdf_lexbuf_fin(ctx, &buf);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
	return obj;
}

/* The signed version of object num, read where the signed revisions put it. */
static pdf_obj *fnk_load_signed_object(fz_context *ctx, pdf_document *doc, int num, int64_t end)
{
	/* volatile: inlined into a caller's fz_try, the optimiser would otherwise keep it where a
	 * longjmp may clobber it. */
	pdf_xref_entry *volatile entry = fnk_signed_entry(ctx, doc, num, end);
	int64_t stm_ofs;

	if (!entry)
		return NULL;
	if (entry->type == 'o')
		return fnk_load_signed_from_stream(ctx, doc, num, (int)entry->ofs, end);
	return fnk_parse_at(ctx, doc, entry->ofs, &stm_ofs);
}

/* Annotations other than widgets may change unless the certification allows none, or an approval
 * signature locked its field. */
static int fnk_annots_forbidden(const pdf_sig_widget_info_s *rec)
{
	if (rec->certified)
		return rec->mdp_permissions == 1 || rec->mdp_permissions == 2;
	return rec->locked;
}

static int fnk_is_annot(fz_context *ctx, pdf_obj *obj)
{
	return pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), PDF_NAME(Annot))
		&& !pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)), PDF_NAME(Popup));
}

static int fnk_is_widget(fz_context *ctx, pdf_obj *obj)
{
	return pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)), PDF_NAME(Widget));
}

/* A widget's field type may sit on its parent field. */
static pdf_obj *fnk_field_type(fz_context *ctx, pdf_obj *obj)
{
	return pdf_dict_get_inheritable(ctx, obj, PDF_NAME(FT));
}

static void fnk_copy_name(fz_context *ctx, char *dst, size_t size, pdf_obj *name)
{
	fz_strlcpy(dst, pdf_to_name(ctx, name), size);
}

static int fnk_annot_page(fz_context *ctx, pdf_document *doc, pdf_obj *annot)
{
	pdf_obj *page = pdf_dict_get(ctx, annot, PDF_NAME(P));
	int number;

	if (!pdf_is_indirect(ctx, page) || !pdf_name_eq(ctx, pdf_dict_get(ctx, page, PDF_NAME(Type)), PDF_NAME(Page)))
		return 0;
	number = pdf_lookup_page_number(ctx, doc, page);
	return number >= 0 ? number : 0;
}

static pdf_annot_change_s *fnk_add_change(fz_context *ctx, pdf_document *doc, pdf_obj *annot,
	pdf_sig_widget_info_s *rec)
{
	pdf_annot_change_s *node = fz_malloc_struct(ctx, pdf_annot_change_s);
	pdf_obj *rect = pdf_dict_get(ctx, annot, PDF_NAME(Rect));
	int i;

	/* Put first, so that many annotations cost no walks; the pass turns the list round. */
	node->next = rec->changes;
	rec->changes = node;
	fnk_copy_name(ctx, node->type, sizeof(node->type), pdf_dict_get(ctx, annot, PDF_NAME(Type)));
	fnk_copy_name(ctx, node->subtype, sizeof(node->subtype), pdf_dict_get(ctx, annot, PDF_NAME(Subtype)));
	fnk_copy_name(ctx, node->field_type, sizeof(node->field_type), fnk_field_type(ctx, annot));
	for (i = 0; i < 4; i++)
		node->rect[i] = pdf_array_get_real(ctx, rect, i);
	node->page = fnk_annot_page(ctx, doc, annot);
	return node;
}

/* An annotation in use in a later section: one change node; a widget counts when it is new or was
 * stored otherwise at signing. */
static void fnk_check_annot_in_use(fz_context *ctx, pdf_document *doc, pdf_obj *annot, char type, char signed_type,
	pdf_sig_widget_info_s *rec)
{
	pdf_annot_change_s *node;
	int changed;

	if (pdf_name_eq(ctx, fnk_field_type(ctx, annot), PDF_NAME(Sig)))
		return;
	node = fnk_add_change(ctx, doc, annot, rec);
	if (type == 'n')
		node->kind = signed_type ? 2 : 1;
	if (fnk_is_widget(ctx, annot))
		changed = signed_type != type;
	else
		changed = fnk_annots_forbidden(rec);
	if (changed)
	{
		node->changed = 1;
		rec->status = FNK_STATUS_MISMATCH;
	}
}

/* A deleted object is judged by what it was at signing: a deleted widget is a change, another
 * deleted annotation counts as a changed one. */
static void fnk_judge_deleted(fz_context *ctx, pdf_obj *old, pdf_sig_widget_info_s *rec)
{
	fz_try(ctx)
		if (fnk_is_annot(ctx, old) && (fnk_is_widget(ctx, old) || fnk_annots_forbidden(rec)))
			rec->status = FNK_STATUS_MISMATCH;
	fz_always(ctx)
		pdf_drop_obj(ctx, old);
	fz_catch(ctx)
		fz_rethrow(ctx);
}

/* Loading objects may make the library repair the file, which replaces its cross-reference
 * sections: no entry pointer is used after a load. */
static void fnk_check_entry(fz_context *ctx, pdf_document *doc, pdf_xref_entry *entry, int num, int64_t end,
	pdf_sig_widget_info_s *rec)
{
	pdf_xref_entry *signed_entry;
	char type = entry->type, signed_type;
	pdf_obj *obj;

	if (type == 'f')
	{
		fnk_judge_deleted(ctx, fnk_load_signed_object(ctx, doc, num, end), rec);
		return;
	}
	signed_entry = fnk_signed_entry(ctx, doc, num, end);
	signed_type = signed_entry ? signed_entry->type : 0;
	obj = entry->obj ? pdf_keep_obj(ctx, entry->obj) : pdf_load_object(ctx, doc, num);
	fz_try(ctx)
		if (fnk_is_annot(ctx, pdf_resolve_indirect(ctx, obj)))
			fnk_check_annot_in_use(ctx, doc, pdf_resolve_indirect(ctx, obj), type, signed_type, rec);
	fz_always(ctx)
		pdf_drop_obj(ctx, obj);
	fz_catch(ctx)
		fz_rethrow(ctx);
}

/* 0 when the file had to be repaired on the way: its sections are gone. */
static int fnk_check_section(fz_context *ctx, pdf_document *doc, int i, int64_t end, pdf_sig_widget_info_s *rec)
{
	pdf_xref_subsec *sub;
	int j;

	for (sub = doc->xref_sections[i].subsec; sub; sub = sub->next)
		for (j = 0; j < sub->len; j++)
		{
			pdf_xref_entry *entry = &sub->table[j];

			if (!entry->type || sub->start + j == 0)
				continue;
			fnk_check_entry(ctx, doc, entry, sub->start + j, end, rec);
			if (doc->repair_attempted)
				return 0;
		}
	return 1;
}

static void fnk_check_sections(fz_context *ctx, pdf_document *doc, pdf_sig_widget_info_s *rec, int64_t end)
{
	int i;

	for (i = doc->num_xref_sections - 1; i >= fnk_first_file_section(doc); i--)
		if (!fnk_section_signed(ctx, doc, i, end) && !fnk_check_section(ctx, doc, i, end, rec))
		{
			rec->status = FNK_STATUS_MISMATCH;
			return;
		}
}

static pdf_annot_change_s *fnk_reversed(pdf_annot_change_s *node)
{
	pdf_annot_change_s *done = NULL, *next;

	for (; node; node = next)
	{
		next = node->next;
		node->next = done;
		done = node;
	}
	return done;
}

void check_annots_incremental_change_since_signing(fz_context *ctx, pdf_document *doc, pdf_sig_widget_info_s *rec,
	int64_t end)
{
	pdf_annot_change_s *before = rec->changes;

	rec->changes = NULL;
	fz_try(ctx)
		fnk_check_sections(ctx, doc, rec, end);
	fz_always(ctx)
	{
		pdf_annot_change_s **tail = &before;

		while (*tail)
			tail = &(*tail)->next;
		*tail = fnk_reversed(rec->changes);
		rec->changes = before;
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
}

void check_pages_change_since_signing(fz_context *ctx, pdf_document *doc, pdf_sig_widget_info_s *rec, int64_t end)
{
	pdf_obj *pages = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
	pdf_obj *old;
	int section;

	if (!pdf_is_indirect(ctx, pages))
		return;
	section = fnk_section_in_force(doc, pdf_to_num(ctx, pages));
	if (section < 0 || fnk_section_signed(ctx, doc, section, end))
		return;
	old = fnk_load_signed_object(ctx, doc, pdf_to_num(ctx, pages), end);
	fz_try(ctx)
		if (pdf_dict_get(ctx, old, PDF_NAME(Count))
			&& pdf_dict_get_int(ctx, old, PDF_NAME(Count)) != pdf_dict_get_int(ctx, pages, PDF_NAME(Count)))
			rec->status = FNK_STATUS_MISMATCH;
	fz_always(ctx)
		pdf_drop_obj(ctx, old);
	fz_catch(ctx)
		fz_rethrow(ctx);
}

static int fnk_written_later(fz_context *ctx, pdf_document *doc, pdf_obj *obj, int64_t end)
{
	int section;

	if (!pdf_is_indirect(ctx, obj))
		return 0;
	section = fnk_section_in_force(doc, pdf_to_num(ctx, obj));
	return section >= 0 && !fnk_section_signed(ctx, doc, section, end);
}

/* A certification that allows form filling or annotations still forbids other page content. */
static void fnk_check_page_contents(fz_context *ctx, pdf_document *doc, pdf_sig_widget_info_s *rec, int64_t end)
{
	int n = pdf_count_pages(ctx, doc);
	int i, k;

	for (i = 0; i < n && rec->status != FNK_STATUS_MISMATCH; i++)
	{
		pdf_obj *contents = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, i), PDF_NAME(Contents));

		if (fnk_written_later(ctx, doc, contents, end))
			rec->status = FNK_STATUS_MISMATCH;
		for (k = 0; k < pdf_array_len(ctx, contents); k++)
			if (fnk_written_later(ctx, doc, pdf_array_get(ctx, contents, k), end))
				rec->status = FNK_STATUS_MISMATCH;
	}
}

static void fnk_check_passes(fz_context *ctx, pdf_document *doc, pdf_sig_widget_info_s *rec, int64_t end)
{
	if (end <= 0)
		return;
	/* Revisions a repair merged cannot be told apart: only a signature over the whole file holds. */
	if (doc->repair_attempted)
	{
		if (end != doc->file_size)
			rec->status = FNK_STATUS_MISMATCH;
		return;
	}
	check_annots_incremental_change_since_signing(ctx, doc, rec, end);
	if (rec->status != FNK_STATUS_MISMATCH)
		check_pages_change_since_signing(ctx, doc, rec, end);
	if (rec->status != FNK_STATUS_MISMATCH && rec->certified && rec->mdp_permissions != 1)
		fnk_check_page_contents(ctx, doc, rec, end);
	/* Loading an object may have made the library repair the file on the way. */
	if (doc->repair_attempted)
		rec->status = FNK_STATUS_MISMATCH;
}

/* The end of the signed bytes (the end of the last range), 0 without ranges. */
static int64_t fnk_signed_end(fz_context *ctx, pdf_document *doc, pdf_obj *field)
{
	int n = pdf_signature_byte_range(ctx, doc, field, NULL);
	fz_range *ranges;
	int64_t end = 0;

	if (n <= 0)
		return 0;
	ranges = fz_malloc_array(ctx, n, fz_range);
	fz_try(ctx)
	{
		pdf_signature_byte_range(ctx, doc, field, ranges);
		end = ranges[n - 1].offset + ranges[n - 1].length;
	}
	fz_always(ctx)
		fz_free(ctx, ranges);
	fz_catch(ctx)
		fz_rethrow(ctx);
	return end;
}

static int fnk_has_vri(fz_context *ctx, pdf_document *doc)
{
	return pdf_is_dict(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/DSS/VRI"));
}

static void fnk_check_strict(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_sig_widget_info_s *rec)
{
	int64_t end;

	if (!pdf_signature_incremental_change_since_signing(ctx, doc, field))
		return;
	if (rec->certified)
	{
		rec->status = FNK_STATUS_MISMATCH;
		return;
	}
	/* A locked field allows a later revision that only adds validation data. */
	end = fnk_signed_end(ctx, doc, field);
	fnk_check_passes(ctx, doc, rec, end);
	if (!fnk_has_vri(ctx, doc))
		rec->status = FNK_STATUS_MISMATCH;
}

void check_incremental_change_since_signing(fz_context *ctx, pdf_document *doc, pdf_obj *field,
	pdf_sig_widget_info_s *rec)
{
	if (rec->certified ? rec->mdp_permissions == 1 : rec->locked)
		fnk_check_strict(ctx, doc, field, rec);
	else
		fnk_check_passes(ctx, doc, rec, fnk_signed_end(ctx, doc, field));
}

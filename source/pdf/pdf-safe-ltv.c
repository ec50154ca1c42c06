#include "pdf-safe.h"

#include "pdf-write.h"

#include "helpers/cert-chain-ossl.h"
#include "helpers/cert-revoke-check-ossl.h"
#include "helpers/p7parser-ossl.h"

#include <openssl/asn1.h>
#include <openssl/ocsp.h>

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#define FNK_REVOKE_ATTR_OID "1.2.840.113583.1.1.8"
#define FNK_READ_CHUNK 65536

fz_buffer *fnk_load_bounded_stream(fz_context *ctx, pdf_obj *obj, size_t max)
{
	fz_stream *stm = NULL;
	fz_buffer *buf = NULL;
	size_t n;

	if (!pdf_is_stream(ctx, obj) || pdf_dict_get_int(ctx, obj, PDF_NAME(Length)) <= 0)
		return NULL;
	fz_var(stm);
	fz_var(buf);
	fz_try(ctx)
	{
		stm = pdf_open_stream(ctx, obj);
		buf = fz_new_buffer(ctx, FNK_READ_CHUNK);
		do
		{
			if (buf->cap - buf->len < FNK_READ_CHUNK)
				fz_resize_buffer(ctx, buf, buf->len + FNK_READ_CHUNK);
			n = fz_read(ctx, stm, buf->data + buf->len, FNK_READ_CHUNK);
			buf->len += n;
		} while (n > 0 && buf->len <= max);
		if (buf->len == 0 || buf->len > max)
		{
			fz_drop_buffer(ctx, buf);
			buf = NULL;
		}
	}
	fz_always(ctx)
		fz_drop_stream(ctx, stm);
	fz_catch(ctx)
	{
		fz_drop_buffer(ctx, buf);
		fz_rethrow(ctx);
	}
	return buf;
}

/* A malloc'ed copy into the next free slot of data; 1 when it went in. */
static int fnk_put_slot(const unsigned char *bytes, size_t len, unsigned char **data, int *lens, int *count)
{
	if (*count >= FNK_REVOKE_SLOTS || len == 0 || len > INT_MAX || !(data[*count] = malloc(len)))
		return 0;
	memcpy(data[*count], bytes, len);
	lens[(*count)++] = (int)len;
	return 1;
}

/* The data of the array's streams (at most ten, each bounded) into the slots; other members are
 * skipped. */
static void fnk_collect_streams(fz_context *ctx, pdf_obj *array, unsigned char **data, int *lens)
{
	fz_buffer *buf;
	int i, count = 0;

	for (i = 0; i < pdf_array_len(ctx, array) && count < FNK_REVOKE_SLOTS; i++)
	{
		buf = fnk_load_bounded_stream(ctx, pdf_array_get(ctx, array, i), FNK_LTV_STREAM_MAX);
		if (buf)
			fnk_put_slot(buf->data, buf->len, data, lens, &count);
		fz_drop_buffer(ctx, buf);
	}
}

int verify_append_ltv(fz_context *ctx, pdf_obj *vri_entry, X509 *signer_cert, STACK_OF(X509) *chain,
	int64_t *check_time)
{
	revoke_info_s info;
	int result = 1;

	memset(&info, 0, sizeof(info));
	fz_var(result);
	fz_try(ctx)
	{
		fnk_collect_streams(ctx, pdf_dict_gets(ctx, vri_entry, "OCSP"), info.ocsp, info.ocsp_len);
		fnk_collect_streams(ctx, pdf_dict_gets(ctx, vri_entry, "CRL"), info.crl, info.crl_len);
		result = verify_cert_revoke_info(signer_cert, chain, &info, check_time);
	}
	fz_always(ctx)
		clear_revoke_info(&info);
	fz_catch(ctx)
		result = 1;
	return result;
}

/* One DER header inside [*p, end): its content length and tag; 0 when malformed or indefinite. */
static int fnk_der_header(const unsigned char **p, const unsigned char *end, long *len, int *tag, int *cls)
{
	int ret;

	if (*p >= end)
		return 0;
	ret = ASN1_get_object(p, len, tag, cls, end - *p);
	return !(ret & 0x80) && ret != 0x21;
}

/* 1 when the bytes are one OCSP response (ocsp) or one CRL. */
static int fnk_parses_as(const unsigned char *der, long len, int ocsp)
{
	const unsigned char *p = der;
	int ok;

	if (ocsp)
	{
		OCSP_RESPONSE *resp = d2i_OCSP_RESPONSE(NULL, &p, len);

		ok = resp != NULL;
		OCSP_RESPONSE_free(resp);
	}
	else
	{
		X509_CRL *crl = d2i_X509_CRL(NULL, &p, len);

		ok = crl != NULL;
		X509_CRL_free(crl);
	}
	return ok && p == der + len;
}

/* The members of one list (a SEQUENCE) that parse as OCSP responses or CRLs into the slots. */
static void fnk_collect_list(const unsigned char *p, const unsigned char *end, int ocsp, revoke_info_s *info,
	int *counts)
{
	const unsigned char *item;
	long len;
	int tag, cls;

	if (!fnk_der_header(&p, end, &len, &tag, &cls) || tag != V_ASN1_SEQUENCE || cls != V_ASN1_UNIVERSAL)
		return;
	for (end = p + len; p < end; p += len)
	{
		item = p;
		if (!fnk_der_header(&p, end, &len, &tag, &cls))
			return;
		if (fnk_parses_as(item, (long)(p - item) + len, ocsp))
			fnk_put_slot(item, (size_t)(p - item) + (size_t)len, ocsp ? info->ocsp : info->crl,
				ocsp ? info->ocsp_len : info->crl_len, &counts[ocsp]);
	}
}

/* The attribute's lists into the slots: [1] OCSP responses, [2] ignored, any other CRLs.
 * 0 when the DER is not a SEQUENCE. */
static int fnk_collect_attr(const unsigned char *der, int der_len, revoke_info_s *info)
{
	const unsigned char *p = der, *end = der + der_len;
	long len;
	int tag, cls, counts[2] = { 0, 0 };

	if (!fnk_der_header(&p, end, &len, &tag, &cls) || tag != V_ASN1_SEQUENCE || cls != V_ASN1_UNIVERSAL)
		return 0;
	for (end = p + len; p < end; p += len)
	{
		if (!fnk_der_header(&p, end, &len, &tag, &cls))
			break;
		if (cls == V_ASN1_CONTEXT_SPECIFIC && tag == 2)
			continue;
		fnk_collect_list(p, p + len, cls == V_ASN1_CONTEXT_SPECIFIC && tag == 1, info, counts);
	}
	return 1;
}

int verify_attr_ltv(X509 *signer_cert, STACK_OF(X509) *chain, const unsigned char *der, int der_len,
	int64_t *check_time)
{
	revoke_info_s info;
	int result = 1;

	if (!der || der_len <= 0)
		return 1;
	memset(&info, 0, sizeof(info));
	if (fnk_collect_attr(der, der_len, &info))
		result = verify_cert_revoke_info(signer_cert, chain, &info, check_time);
	clear_revoke_info(&info);
	return result;
}

/* The VRI entry of the key, when DSS, VRI and the entry are dictionaries. */
static pdf_obj *fnk_vri_entry(fz_context *ctx, pdf_document *doc, const char *key)
{
	pdf_obj *vri = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/DSS/VRI");
	pdf_obj *entry = pdf_is_dict(ctx, vri) ? pdf_dict_gets(ctx, vri, key) : NULL;

	return pdf_is_dict(ctx, entry) ? entry : NULL;
}

/* The facts of one PKCS#7 that the proof needs. */
typedef struct
{
	char *key;
	X509 *signer;
	STACK_OF(X509) *chain;
	unsigned char *attr;
	int attr_len;
} fnk_ltv_facts;

static void fnk_drop_facts(fnk_ltv_facts *facts)
{
	free(facts->key);
	X509_free(facts->signer);
	sk_X509_pop_free(facts->chain, X509_free);
	OPENSSL_free(facts->attr);
}

/* 23 sets status 14, 0 proves the record; any other answer leaves it. 1 when decided. */
static int fnk_take_proof(pdf_sig_widget_info_s *rec, int result)
{
	if (result == FNK_REVOKE_REVOKED)
		rec->status = FNK_STATUS_REVOKED_IN_DOCUMENT;
	else if (result == 0)
		rec->ltv = 1;
	else
		return 0;
	return 1;
}

/* Proves from the document: its security store, then the attribute; may throw the PDF
 * library's errors. */
static void fnk_prove_p7(fz_context *ctx, pdf_document *doc, pdf_sig_widget_info_s *rec, const unsigned char *p7,
	int p7_len, fnk_ltv_facts *facts, int64_t at)
{
	pdf_obj *entry = fnk_vri_entry(ctx, doc, facts->key);

	if (entry && fnk_take_proof(rec, verify_append_ltv(ctx, entry, facts->signer, facts->chain, &at)))
		return;
	if (rec->ltv == 0 && get_p7_attr(p7, p7_len, FNK_REVOKE_ATTR_OID, &facts->attr, &facts->attr_len) == 0)
		fnk_take_proof(rec, verify_attr_ltv(facts->signer, facts->chain, facts->attr, facts->attr_len, &at));
}

void verify_p7_ltv(fz_context *ctx, pdf_document *doc, pdf_sig_widget_info_s *rec, const unsigned char *p7,
	int p7_len)
{
	fnk_ltv_facts facts;
	int key_len = 0, failed;
	int64_t ts_time = 0;

	memset(&facts, 0, sizeof(facts));
	failed = get_p7_info(p7, p7_len, &facts.key, &key_len, &facts.signer, &ts_time);
	if (failed && (!facts.signer || ts_time == -1))
	{
		if (facts.signer)
			rec->status = FNK_STATUS_TIMESTAMP_FAILED;
		fnk_drop_facts(&facts);
		return;
	}
	if (rec->signer_chain && rec->signer_chain_len > 0)
		facts.chain = load_cert_chain(rec->signer_chain, rec->signer_chain_len, NULL);
	fz_try(ctx)
		fnk_prove_p7(ctx, doc, rec, p7, p7_len, &facts, fnk_check_time(rec));
	fz_always(ctx)
		fnk_drop_facts(&facts);
	fz_catch(ctx)
		fz_warn(ctx, "long-term validation data not read: %s", fz_caught_message(ctx));
}

void verify_cert_revoke_info_online(const char *chain_text, int chain_len, int *result)
{
	STACK_OF(X509) *chain;
	X509 *cert;
	revoke_info_s info;

	/* A length of 0 would make the loader read a file of that name. */
	if (!chain_text || chain_len <= 0 || !result)
		return;
	chain = load_cert_chain(chain_text, chain_len, NULL);
	if ((cert = sk_X509_value(chain, 0)))
	{
		memset(&info, 0, sizeof(info));
		*result = get_cert_revoke_info(cert, &info, 0, 0, chain);
		/* Nothing fetched proves nothing. */
		if (*result == 0 && !info.ocsp[0] && !info.crl[0])
			*result = 1;
		clear_revoke_info(&info);
	}
	sk_X509_pop_free(chain, X509_free);
}

/* One online check of a chain into its online result; 23 also marks the chain result. */
static void fnk_online(const char *chain_text, int chain_len, int *online, int *chain_result)
{
	if (!chain_text)
		return;
	verify_cert_revoke_info_online(chain_text, chain_len, online);
	if (*online == FNK_REVOKE_REVOKED)
		*chain_result = FNK_REVOKE_REVOKED;
}

static void fnk_check_online(pdf_sig_widget_info_s *rec)
{
	rec->signer_online = rec->tsa_online = rec->gm_seal_online = rec->gm_sign_online = 0;
	fnk_online(rec->signer_chain, rec->signer_chain_len, &rec->signer_online, &rec->signer_result);
	fnk_online(rec->tsa_chain, rec->tsa_chain_len, &rec->tsa_online, &rec->tsa_result);
	fnk_online(rec->gm_seal_chain, rec->gm_seal_chain_len, &rec->gm_seal_online, &rec->gm_seal_result);
	fnk_online(rec->gm_sign_chain, rec->gm_sign_chain_len, &rec->gm_sign_online, &rec->gm_sign_result);
}

static int fnk_has_own_p7(int kind)
{
	return kind == FNK_SIG_PKCS7 || kind == FNK_SIG_SM3_PKCS7 || kind == FNK_SIG_WITH_GM_SIGNATURE
		|| kind == FNK_SIG_WITH_INNER_PKCS7;
}

/* The inner record to visit after rec, or NULL. */
static pdf_sig_widget_info_s *fnk_next_visit(const pdf_sig_widget_info_s *rec)
{
	pdf_sig_widget_info_s *inner = rec->inner;

	if (!inner || (inner->kind != FNK_SIG_SM3_PKCS7 && inner->kind != FNK_SIG_GM_SEAL && inner->kind != FNK_SIG_GM_0031))
		return NULL;
	if (!inner->p7 || inner->p7_len <= 0 || inner->p7 == rec->p7 || inner->p7_len == rec->p7_len)
		return NULL;
	return inner;
}

void verify_ltv(fz_context *ctx, pdf_document *doc, pdf_sig_widget_info_s *rec)
{
	pdf_sig_widget_info_s *visited;

	if (!rec || rec->status != FNK_STATUS_VALID || !rec->p7)
		return;
	for (visited = rec; visited; visited = fnk_next_visit(visited))
	{
		if (fnk_has_own_p7(visited->kind))
			verify_p7_ltv(ctx, doc, visited, visited->p7, visited->p7_len);
		if (visited->ltv != 1)
			fnk_check_online(visited);
	}
}

pdf_obj *new_indirect_dict(fz_context *ctx, pdf_document *doc, fz_buffer *buf)
{
	pdf_obj *ref = pdf_add_new_dict(ctx, doc, 2);

	if (buf)
	{
		fz_try(ctx)
			pdf_update_stream(ctx, doc, ref, buf, 0);
		fz_catch(ctx)
		{
			pdf_drop_obj(ctx, ref);
			fz_rethrow(ctx);
		}
	}
	return ref;
}

pdf_obj *new_indirect_arr(fz_context *ctx, pdf_document *doc)
{
	return pdf_add_new_array(ctx, doc, 4);
}

/* What pdf_append_ltv holds while it works; released by fnk_drop_writing. */
typedef struct
{
	fnk_sig_widget *widgets;
	pdf_sig_widget_info_s rec;
	revoke_info_s info;
	STACK_OF(X509) *chain;
	X509 *signer;
	char *key;
	pdf_obj *dss, *vri, *entry;
	pdf_obj *arrays[4]; /* DSS OCSPs, entry OCSP, DSS CRLs, entry CRL */
	int ocsps, crls; /* streams stored */
} fnk_ltv_writing;

static void fnk_drop_writing(fz_context *ctx, fnk_ltv_writing *w)
{
	int i;

	fnk_drop_sig_widgets(ctx, w->widgets);
	free_pdf_sig_widget_info(ctx, &w->rec, 0);
	clear_revoke_info(&w->info);
	sk_X509_pop_free(w->chain, X509_free);
	X509_free(w->signer);
	free(w->key);
	pdf_drop_obj(ctx, w->dss);
	pdf_drop_obj(ctx, w->vri);
	pdf_drop_obj(ctx, w->entry);
	for (i = 0; i < 4; i++)
		pdf_drop_obj(ctx, w->arrays[i]);
}

/* A new reference to the dictionary under key of parent, or a new indirect one (not yet put
 * in); another type there is refused. */
static pdf_obj *fnk_dict_in(fz_context *ctx, pdf_document *doc, pdf_obj *parent, const char *key)
{
	pdf_obj *found = parent ? pdf_dict_gets(ctx, parent, key) : NULL;

	if (!found)
		return new_indirect_dict(ctx, doc, NULL);
	if (!pdf_is_dict(ctx, found))
		fz_throw(ctx, FZ_ERROR_GENERIC, "%s is not a dictionary", key);
	return pdf_keep_obj(ctx, found);
}

/* The same for an array. */
static pdf_obj *fnk_array_in(fz_context *ctx, pdf_document *doc, pdf_obj *parent, const char *key)
{
	pdf_obj *found = pdf_dict_gets(ctx, parent, key);

	if (!found)
		return new_indirect_arr(ctx, doc);
	if (!pdf_is_array(ctx, found))
		fz_throw(ctx, FZ_ERROR_GENERIC, "%s is not an array", key);
	return pdf_keep_obj(ctx, found);
}

/* Finds or makes DSS, VRI, the key's entry and the four arrays, refusing wrong types before
 * anything is changed. */
static void fnk_find_store(fz_context *ctx, pdf_document *doc, fnk_ltv_writing *w)
{
	pdf_obj *root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));

	if (!pdf_is_dict(ctx, root))
		fz_throw(ctx, FZ_ERROR_GENERIC, "no catalog for adding ltv");
	w->dss = fnk_dict_in(ctx, doc, root, "DSS");
	w->vri = fnk_dict_in(ctx, doc, w->dss, "VRI");
	w->entry = fnk_dict_in(ctx, doc, w->vri, w->key);
	w->arrays[0] = fnk_array_in(ctx, doc, w->dss, "OCSPs");
	w->arrays[1] = fnk_array_in(ctx, doc, w->entry, "OCSP");
	w->arrays[2] = fnk_array_in(ctx, doc, w->dss, "CRLs");
	w->arrays[3] = fnk_array_in(ctx, doc, w->entry, "CRL");
}

/* The bytes as a new stream, its reference pushed onto both arrays. */
static void fnk_store_stream(fz_context *ctx, pdf_document *doc, const unsigned char *data, int len,
	pdf_obj *store_array, pdf_obj *entry_array)
{
	fz_buffer *buf = fz_new_buffer_from_copied_data(ctx, data, (size_t)len);
	pdf_obj *ref = NULL;

	fz_var(ref);
	fz_try(ctx)
	{
		ref = new_indirect_dict(ctx, doc, buf);
		pdf_array_push(ctx, store_array, ref);
		pdf_array_push(ctx, entry_array, ref);
	}
	fz_always(ctx)
	{
		pdf_drop_obj(ctx, ref);
		fz_drop_buffer(ctx, buf);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
}

static void fnk_store_slots(fz_context *ctx, pdf_document *doc, fnk_ltv_writing *w)
{
	int i;

	for (i = 0; i < FNK_REVOKE_SLOTS && (w->info.ocsp[i] || w->info.crl[i]); i++)
	{
		if (w->info.ocsp[i])
		{
			fnk_store_stream(ctx, doc, w->info.ocsp[i], w->info.ocsp_len[i], w->arrays[0], w->arrays[1]);
			w->ocsps++;
		}
		if (w->info.crl[i])
		{
			fnk_store_stream(ctx, doc, w->info.crl[i], w->info.crl_len[i], w->arrays[2], w->arrays[3]);
			w->crls++;
		}
	}
}

/* Puts each object into its parent; for objects that were there already this changes nothing. */
static void fnk_link_store(fz_context *ctx, pdf_document *doc, fnk_ltv_writing *w)
{
	if (w->ocsps)
	{
		pdf_dict_puts(ctx, w->entry, "OCSP", w->arrays[1]);
		pdf_dict_puts(ctx, w->dss, "OCSPs", w->arrays[0]);
	}
	if (w->crls)
	{
		pdf_dict_puts(ctx, w->entry, "CRL", w->arrays[3]);
		pdf_dict_puts(ctx, w->dss, "CRLs", w->arrays[2]);
	}
	pdf_dict_puts(ctx, w->vri, w->key, w->entry);
	pdf_dict_puts(ctx, w->dss, "VRI", w->vri);
	pdf_dict_puts(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)), "DSS", w->dss);
}

static fnk_sig_widget *fnk_last_widget(fnk_sig_widget *list)
{
	while (list && list->next)
		list = list->next;
	return list;
}

/* The key and signer of the last signature, and its chain's fetched revocation data. */
static void fnk_fetch_for_last(fz_context *ctx, pdf_document *doc, fnk_ltv_writing *w)
{
	int key_len = 0, result;

	get_sig_widget(ctx, doc, &w->widgets);
	if (!w->widgets)
		fz_throw(ctx, FZ_ERROR_GENERIC, "no sig widget for adding ltv");
	fnk_verify_sig_field(ctx, doc, fnk_last_widget(w->widgets), &w->rec);
	if (w->rec.p7)
		get_p7_info(w->rec.p7, w->rec.p7_len, &w->key, &key_len, &w->signer, NULL);
	if (!w->key)
		fz_throw(ctx, FZ_ERROR_GENERIC, "calculate vri hash failed");
	if (!w->signer)
		fz_throw(ctx, FZ_ERROR_GENERIC, "get sign cert failed");
	if (!(w->chain = sk_X509_new_null()))
		fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
	result = get_cert_revoke_info(w->signer, &w->info, 0, 0, w->chain);
	if (result == FNK_REVOKE_REVOKED)
		fz_throw(ctx, FZ_ERROR_GENERIC, "revoked");
	/* A chain without any data fetched proves nothing either. */
	if (result == 0 && !w->info.ocsp[0] && !w->info.crl[0])
		result = 1;
	if (result != 0)
		fz_throw(ctx, FZ_ERROR_GENERIC, "get cert chain revoke info failed, return ossle: %d", result);
}

void pdf_append_ltv(fz_context *ctx, pdf_document *doc)
{
	fnk_ltv_writing w;

	memset(&w, 0, sizeof(w));
	fz_try(ctx)
	{
		fnk_fetch_for_last(ctx, doc, &w);
		fnk_find_store(ctx, doc, &w);
		fnk_store_slots(ctx, doc, &w);
		fnk_link_store(ctx, doc, &w);
	}
	fz_always(ctx)
		fnk_drop_writing(ctx, &w);
	fz_catch(ctx)
		fz_rethrow(ctx);
}

void append_ltv(fz_context *ctx, const char *src, const char *dst)
{
	pdf_document *doc = NULL;
	fnk_sig_widget *list = NULL;
	pdf_write_options opts;

	if (!src || !dst)
		fz_throw(ctx, FZ_ERROR_GENERIC, "src or dst : null");
	fz_var(doc);
	fz_var(list);
	fz_try(ctx)
	{
		/* Saved beside dst and renamed over it: a failure leaves dst as it was. */
		doc = pdf_open_document(ctx, src);
		get_sig_widget(ctx, doc, &list);
		fnk_signing_options(ctx, doc, list, &opts);
		pdf_append_ltv(ctx, doc);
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

/*
 * Turns one PDF signature field into a filled record: the Contents bytes, what their PKCS#7 says
 * about signer, timestamp and nested signature, the certificate results and a status. Both public
 * verifiers end in fnk_verify, which reads Contents, classifies and parses them, checks the
 * chains, decides the status and then reads the placement. Later steps read what earlier ones
 * stored in the record, so the order matters: chain checks need the parsed chains, the timestamp
 * and the signing time. A nested signature hangs off rec->inner, and an SM3 one goes through the
 * same parser again, down to a fixed depth.
 */
#include "pdf-safe.h"

#include "pdf-byte-range.h"
#include "helpers/cert-chain-ossl.h"
#include "helpers/oid-ossl.h"
#include "helpers/p7parser-ossl.h"
#include "helpers/pkcs7/pkcs7-openssl.h"
#include "helpers/util-ossl.h"
#include "helpers/utils.h"

#include <openssl/x509v3.h>

#include <limits.h>
#include <string.h>
#include <strings.h>
#include <time.h>

/* Both OIDs become NIDs through str_to_nid where they are used; a NID of 0 makes the attribute
   lookup be skipped. */
static const char fnk_embedded_gm_signature[] = "1.2.156.947213.2.2.1";
static const char fnk_gm_timestamp[] = "1.2.156.947213.2.2.2";
/* A Contents value longer than this may end with a second PKCS#7 of exactly this size. */
#define FNK_TRAILING_P7_SIZE 20480
/* Signatures carried inside signatures are followed this deep: a file cannot nest them without end. */
#define FNK_INNER_DEPTH 4
#define FNK_PDF_DATE_FORMAT "%04d%02d%02d%02d%02d%02d"

/* Cut to the room with a terminator, never inside a UTF-8 sequence. */
static void fnk_copy_text(char *dst, size_t size, const char *src)
{
	size_t n = strlen(src);

	/* With size 4 and "ab" followed by a three-byte character, n is 5: the loop starts at 3, finds
	   a continuation byte, steps back to the lead byte at 2 and keeps "ab". The size must be at
	   least 1, since size - 1 would wrap. */
	if (n >= size)
		for (n = size - 1; n > 0 && ((unsigned char)src[n] & 0xC0) == 0x80; n--)
			;
	memcpy(dst, src, n);
	dst[n] = 0;
}

/* On success the caller owns a malloc'ed copy. Null, empty or over-INT_MAX input returns 0 with
   *out untouched, while a failed malloc leaves NULL there; *out_len is written only on success. An
   earlier pointer in *out is overwritten, not freed. */
static int fnk_copy_bytes(const void *data, size_t len, unsigned char **out, int *out_len)
{
	if (!data || len == 0 || len > INT_MAX || !(*out = malloc(len)))
		return 0;
	memcpy(*out, data, len);
	*out_len = (int)len;
	return 1;
}

/* The content octets of an attribute value that is a string of any kind (a SEQUENCE included). */
static int fnk_value_bytes(const ASN1_TYPE *value, unsigned char **out, int *len)
{
	/* ASN1_TYPE holds a union: for these three types it carries an int, nothing or an object
	   identifier, so reading asn1_string would misinterpret it. */
	if (!value || value->type == V_ASN1_BOOLEAN || value->type == V_ASN1_NULL || value->type == V_ASN1_OBJECT)
		return 0;
	/* OpenSSL keeps a SEQUENCE in an ASN1_TYPE as its complete encoding, header included, which is
	   why a timestamp token taken this way can be decoded as a PKCS#7. */
	return fnk_copy_bytes(ASN1_STRING_get0_data(value->value.asn1_string),
		(size_t)ASN1_STRING_length(value->value.asn1_string), out, len);
}

/* Unlike fnk_value_bytes this re-encodes the value with its own tag and length, whatever its type.
   The result moves from OpenSSL's allocation to malloc'ed memory, like the record's other byte
   fields. */
static int fnk_value_der(const ASN1_TYPE *value, unsigned char **out, int *len)
{
	unsigned char *der = NULL;
	int n = i2d_ASN1_TYPE(value, &der);
	int ok = n > 0 && fnk_copy_bytes(der, (size_t)n, out, len);

	OPENSSL_free(der);
	return ok;
}

static int fnk_is_sm3(const X509_ALGOR *alg)
{
	return alg && OBJ_obj2nid(alg->algorithm) == NID_sm3;
}

static int fnk_first_digest_is_sm3(PKCS7 *p7)
{
	/* The type is tested before d.sign because d is a union. Any other content type leaves algs
	   NULL, for which the stack count is not positive, so the answer is 0. */
	STACK_OF(X509_ALGOR) *algs = PKCS7_type_is_signed(p7) && p7->d.sign ? p7->d.sign->md_algs : NULL;

	return sk_X509_ALGOR_num(algs) > 0 && fnk_is_sm3(sk_X509_ALGOR_value(algs, 0));
}

/* "sha256WithRSAEncryption": the digest name, "With" and the signature algorithm name, or that
 * name alone when it names the digest itself. */
static void fnk_alg_text(const X509_ALGOR *digest, const X509_ALGOR *signature, char *out, size_t size)
{
	/* Each name is cut to 31 characters, so the joined text needs at most 31 + 4 + 31 + 1 = 67 of
	   its 68 bytes. */
	char digest_name[32], signature_name[32], text[sizeof(digest_name) + sizeof(signature_name) + 4];

	OBJ_obj2txt(digest_name, sizeof(digest_name), digest->algorithm, 0);
	OBJ_obj2txt(signature_name, sizeof(signature_name), signature->algorithm, 0);
	/* "ecdsa-with-SHA256" already names its digest and is copied alone; "sha256" and
	   "rsaEncryption" are joined to "sha256WithrsaEncryption". */
	if (strstr(signature_name, "With") || strstr(signature_name, "with"))
		fnk_copy_text(out, size, signature_name);
	else
	{
		snprintf(text, sizeof(text), "%sWith%s", digest_name, signature_name);
		fnk_copy_text(out, size, text);
	}
}

/* The stack is a temporary owned here; only its text form goes into the record, where
   verify_cert_info loads it again. */
static void fnk_chain_text(PKCS7 *p7, char **text, int *len)
{
	STACK_OF(X509) *chain = fnk_pkcs7_chain(p7);

	conv_chain_to_buff(chain, text, len);
	sk_X509_pop_free(chain, X509_free);
}

/* Without a signer in the token nothing in the record changes. The time stored here is only what
   the token claims; fnk_check_time checks the token before relying on it. */
void parse_timestamp(pdf_sig_widget_info_s *rec)
{
	PKCS7 *token = rec ? fnk_pkcs7_decode(rec->ts_token, rec->ts_token_len) : NULL;
	PKCS7_SIGNER_INFO *si = fnk_pkcs7_first_signer(token);

	if (si)
	{
		fnk_alg_text(si->digest_alg, si->digest_enc_alg, rec->ts_sign_alg, sizeof(rec->ts_sign_alg));
		fnk_chain_text(token, &rec->tsa_chain, &rec->tsa_chain_len);
		fnk_p7_signing_time(si, &rec->ts_time);
	}
	PKCS7_free(token);
}

static void fnk_take_timestamp(PKCS7_SIGNER_INFO *si, pdf_sig_widget_info_s *rec)
{
	/* The signer's digest picks the attribute: an SM3 signature is searched only for the GM
	   timestamp, any other only for the standard one. */
	int nid = fnk_is_sm3(si->digest_alg) ? str_to_nid(fnk_gm_timestamp) : NID_id_smime_aa_timeStampToken;

	if (nid && fnk_value_bytes(PKCS7_get_attribute(si, nid), &rec->ts_token, &rec->ts_token_len))
		parse_timestamp(rec);
}

/* The new record is linked into rec at once, so rec->inner stays set even when the caller then
   fails to fill it. Its other fields start as zero. */
static pdf_sig_widget_info_s *fnk_new_inner(pdf_sig_widget_info_s *rec, int kind)
{
	if (!(rec->inner = calloc(1, sizeof(*rec->inner))))
		return NULL;
	rec->inner->kind = kind;
	rec->inner->status = FNK_STATUS_NOT_VERIFIED;
	return rec->inner;
}

/* The inner PKCS#7, also when it is wrapped in an OCTET STRING header with a two-byte length,
 * which is then cut off. */
static PKCS7 *fnk_decode_inner(pdf_sig_widget_info_s *inner)
{
	PKCS7 *p7 = fnk_pkcs7_decode(inner->p7, inner->p7_len);

	/* The four bytes are tag, length marker and two length bytes: 04 82 01 00 before 256 bytes
	   makes p7_len go from 260 to 256. They are not inspected; what decides is whether the rest
	   decodes. */
	if (p7 || inner->p7_len <= 4 || !(p7 = fnk_pkcs7_decode(inner->p7 + 4, inner->p7_len - 4)))
		return p7;
	inner->p7_len -= 4;
	/* The bytes are shifted down instead of advancing the pointer, which must stay the start of
	   its malloc'ed block to be freeable. The ranges overlap, hence memmove. */
	memmove(inner->p7, inner->p7 + 4, (size_t)inner->p7_len);
	return p7;
}

static void fnk_parse(pdf_sig_widget_info_s *rec, int depth);

/* The GM signature carried as a signed attribute; 0 when there is none. */
static int fnk_take_gm_signature(PKCS7_SIGNER_INFO *si, pdf_sig_widget_info_s *rec, int depth)
{
	int nid = str_to_nid(fnk_embedded_gm_signature);
	ASN1_TYPE *value = nid ? PKCS7_get_signed_attribute(si, nid) : NULL;
	pdf_sig_widget_info_s *inner;
	PKCS7 *p7;

	/* 0 lets fnk_parse look for a trailing PKCS#7 instead. Once the attribute exists the answer is
	   1 even if its content cannot be decoded, and the kind set below stays. */
	if (!value)
		return 0;
	rec->kind = FNK_SIG_WITH_GM_SIGNATURE;
	if (!(inner = fnk_new_inner(rec, FNK_SIG_GM_SEAL)) || !fnk_value_der(value, &inner->p7, &inner->p7_len))
		return 1;
	if (!(p7 = fnk_decode_inner(inner)))
		return 1;
	if (fnk_first_digest_is_sm3(p7))
	{
		inner->kind = FNK_SIG_SM3_PKCS7;
		rec->kind = FNK_SIG_WITH_INNER_PKCS7;
	}
	PKCS7_free(p7);
	/* The outermost signature has depth 0, so inner records are parsed at depths 1 to 4. The parse
	   at depth 4 may still create a further inner record, but that one is not parsed. */
	if (inner->kind == FNK_SIG_SM3_PKCS7 && depth < FNK_INNER_DEPTH)
		fnk_parse(inner, depth + 1);
	return 1;
}

static void fnk_take_trailing_pkcs7(pdf_sig_widget_info_s *rec)
{
	const unsigned char *tail;
	pdf_sig_widget_info_s *inner;
	PKCS7 *p7;

	/* With a p7_len of 30000 the tail would start at offset 9520. A length of exactly 20480 leaves
	   no room for a first signature before it. */
	if (rec->p7_len <= FNK_TRAILING_P7_SIZE)
		return;
	tail = rec->p7 + rec->p7_len - FNK_TRAILING_P7_SIZE;
	if (!(p7 = fnk_pkcs7_decode(tail, FNK_TRAILING_P7_SIZE)))
		return;
	/* The decode only proves that the tail is a PKCS#7. The inner record gets the raw bytes and is
	   not parsed, so it has no chains and verify_cert gives it FNK_CHAIN_MISSING. */
	PKCS7_free(p7);
	if (!(inner = fnk_new_inner(rec, FNK_SIG_TRAILING_PKCS7)))
		return;
	fnk_copy_bytes(tail, FNK_TRAILING_P7_SIZE, &inner->p7, &inner->p7_len);
	rec->kind = FNK_SIG_WITH_INNER_PKCS7;
}

static void fnk_parse(pdf_sig_widget_info_s *rec, int depth)
{
	PKCS7 *p7 = fnk_pkcs7_decode(rec->p7, rec->p7_len);
	PKCS7_SIGNER_INFO *si;

	if (!p7)
		return;
	/* This kind is provisional: the steps below replace it when they find a nested signature.
	   Bytes that do not decode keep the kind the caller set. */
	if (fnk_first_digest_is_sm3(p7))
		rec->kind = FNK_SIG_SM3_PKCS7;
	if ((si = fnk_pkcs7_first_signer(p7)))
	{
		fnk_alg_text(si->digest_alg, si->digest_enc_alg, rec->sign_alg, sizeof(rec->sign_alg));
		fnk_chain_text(p7, &rec->signer_chain, &rec->signer_chain_len);
		fnk_take_timestamp(si, rec);
		/* Both calls fill rec->inner, so at most one may do so; the second would otherwise
		   overwrite and leak the first one's record. */
		if (!fnk_take_gm_signature(si, rec, depth))
			fnk_take_trailing_pkcs7(rec);
	}
	PKCS7_free(p7);
}

void parse_embed_sig(pdf_sig_widget_info_s *rec)
{
	if (rec)
		fnk_parse(rec, 0);
}

static int fnk_lacks_digital_signature(X509 *cert)
{
	/* A certificate without the key usage extension is unrestricted, so only an extension that is
	   present and lacks the bit counts. */
	return (X509_get_extension_flags(cert) & EXFLAG_KUSAGE) && !(X509_get_key_usage(cert) & KU_DIGITAL_SIGNATURE);
}

void verify_cert_info(int skip_key_usage, int64_t check_time, const char *chain_text, int chain_len, int *result)
{
	STACK_OF(X509) *chain;
	X509 *cert;

	if (!result)
		return;
	/* A length of 0 would make the loader read a file of that name. */
	chain = chain_text && chain_len > 0 ? load_cert_chain(chain_text, chain_len, NULL) : NULL;
	/* The first certificate of the text is taken as the one to verify. A NULL or empty stack
	   yields NULL here, which covers missing text and text that did not load. */
	if (!(cert = sk_X509_value(chain, 0)))
		*result = FNK_CHAIN_MISSING;
	else
	{
		*result = verify_certs(cert, chain, NULL, &check_time, FNK_VERIFY_FUTURE_CRLS);
		/* Key usage is looked at only after the chain passed, so that a verification error is not
		   replaced by this milder result. */
		if (*result == 0 && !skip_key_usage && fnk_lacks_digital_signature(cert))
			*result = FNK_CHAIN_NO_DIGITAL_SIGNATURE;
	}
	sk_X509_pop_free(chain, X509_free);
}

/* Anyone can write a time into a file: a timestamp's counts only when the token and its chain
 * verify. */
int64_t fnk_check_time(const pdf_sig_widget_info_s *rec)
{
	if (rec->ts_time > 0 && fnk_pkcs7_check_token(rec->p7, rec->p7_len, rec->ts_token, rec->ts_token_len) == 0)
		return rec->ts_time;
	/* A sign_time of 0 means that no date was read, and the current time stands in. The field must
	   therefore be filled before this is called. */
	return rec->sign_time != 0 ? rec->sign_time : (int64_t)time(NULL);
}

static int fnk_is_gm_kind(int kind)
{
	return kind == FNK_SIG_GM_SEAL || kind == FNK_SIG_GM_0031;
}

void verify_cert(pdf_sig_widget_info_s *rec)
{
	int64_t at;
	int skip;

	if (!rec)
		return;
	/* One moment serves all chains of the record, the timestamp authority's included. */
	at = fnk_check_time(rec);
	skip = rec->kind == FNK_SIG_TRAILING_PKCS7 || rec->kind == FNK_SIG_SM3_PKCS7 || fnk_is_gm_kind(rec->kind);
	verify_cert_info(skip, at, rec->signer_chain, rec->signer_chain_len, &rec->signer_result);
	verify_cert_info(skip, at, rec->tsa_chain, rec->tsa_chain_len, &rec->tsa_result);
	/* For other kinds the two seal results are left as they were. */
	if (!fnk_is_gm_kind(rec->kind))
		return;
	verify_cert_info(skip, at, rec->gm_seal_chain, rec->gm_seal_chain_len, &rec->gm_seal_result);
	verify_cert_info(skip, at, rec->gm_sign_chain, rec->gm_sign_chain_len, &rec->gm_sign_result);
}

static int fnk_field_value(fz_context *ctx, pdf_obj *field, const char *key, char *buf, int *len)
{
	pdf_obj *value = pdf_dict_gets(ctx, pdf_dict_get(ctx, field, PDF_NAME(V)), key);
	int stored;

	if (!pdf_is_string(ctx, value))
		return 0;
	stored = (int)pdf_to_str_len(ctx, value);
	/* *len is the room on entry and the stored length on return. A value longer than the room
	   leaves both buf and *len alone, and the caller learns the needed size from the result. That
	   size counts raw PDF string bytes, not the UTF-8 copied: the UTF-16 string FE FF 4E 2D
	   reports 4 but yields 3 bytes of text. */
	if (buf && len && *len > 0 && stored <= *len)
	{
		fnk_copy_text(buf, (size_t)*len, pdf_to_text_string(ctx, value));
		*len = stored;
	}
	return stored;
}

int pdf_signature_widget_get_value(fz_context *ctx, pdf_annot *widget, const char *key, char *buf, int *len)
{
	return fnk_field_value(ctx, fnk_widget_field(ctx, pdf_annot_obj(ctx, widget)), key, buf, len);
}

void get_append_timestamp(fz_context *ctx, pdf_obj *vri_entry, unsigned char **buf, int *len)
{
	fz_buffer *data = fnk_load_bounded_stream(ctx, pdf_dict_gets(ctx, vri_entry, "TS"), FNK_LTV_STREAM_MAX);
	/* A store entry without a usable TS stream is no error: buf and len stay unchanged. Only a
	   failed copy throws, after the buffer has been dropped. */
	int ok = !data || fnk_copy_bytes(data->data, data->len, buf, len);

	fz_drop_buffer(ctx, data);
	if (!ok)
		fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
}

/* The timestamp the document security store keeps for this signature, keyed by the SHA-1 of its
 * Contents. */
static void fnk_read_dss_timestamp(fz_context *ctx, pdf_document *doc, pdf_sig_widget_info_s *rec)
{
	pdf_obj *vri = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/DSS/VRI");
	char *key = NULL;
	int key_len = 0;

	if (!pdf_is_dict(ctx, vri))
		return;
	get_p7_info(rec->p7, rec->p7_len, &key, &key_len, NULL, NULL);
	if (!key)
		fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
	/* The key is malloc'ed memory outside the PDF library's care, so a throw while the stream is
	   read must still pass through the free. */
	fz_try(ctx)
		get_append_timestamp(ctx, pdf_dict_gets(ctx, vri, key), &rec->dss_ts, &rec->dss_ts_len);
	fz_always(ctx)
		free(key);
	fz_catch(ctx)
		fz_rethrow(ctx);
}

/* A field without a signature dictionary has no Contents. */
static size_t fnk_contents(fz_context *ctx, pdf_document *doc, pdf_obj *field, char **contents)
{
	if (!pdf_is_dict(ctx, pdf_dict_get(ctx, field, PDF_NAME(V))))
		return 0;
	return pdf_signature_contents(ctx, doc, field, contents);
}

/* 0 when the field has no Contents. */
static int fnk_read_contents(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_sig_widget_info_s *rec)
{
	char *contents = NULL;
	size_t len = fnk_contents(ctx, doc, field, &contents);
	int ok = len > 0 && fnk_copy_bytes(contents, len, &rec->p7, &rec->p7_len);

	fz_free(ctx, contents);
	/* A failed copy has to throw: returning 0 would make fnk_verify report a signed field as
	   unsigned. */
	if (len > 0 && !ok)
		fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
	return ok;
}

static void fnk_classify(fz_context *ctx, pdf_obj *field, pdf_sig_widget_info_s *rec)
{
	pdf_obj *value = pdf_dict_get(ctx, field, PDF_NAME(V));

	/* A missing Filter reads as an empty name and so falls to the PKCS#7 branch. The GM kinds are
	   not parsed here, so they get no inner record. */
	if (strcasecmp(pdf_to_name(ctx, pdf_dict_get(ctx, value, PDF_NAME(Filter))), "GM.PKILite") == 0)
		rec->kind = strcasecmp(pdf_to_name(ctx, pdf_dict_get(ctx, value, PDF_NAME(SubFilter))), "GM.0031") == 0
			? FNK_SIG_GM_0031 : FNK_SIG_GM_SEAL;
	else
	{
		rec->kind = FNK_SIG_PKCS7;
		parse_embed_sig(rec);
	}
}

static void fnk_read_text(fz_context *ctx, pdf_obj *field, const char *key, char *buf, int size)
{
	/* size is this function's own copy, so the length written back is discarded. A missing or too
	   long value leaves buf as it was. */
	fnk_field_value(ctx, field, key, buf, &size);
}

static void fnk_read_signing_texts(fz_context *ctx, pdf_obj *field, pdf_sig_widget_info_s *rec)
{
	char date[32] = "";

	fnk_read_text(ctx, field, "M", date, sizeof(date));
	if (date[0])
		rec->sign_time = string_to_time_t(date, FNK_PDF_DATE_FORMAT);
	fnk_read_text(ctx, field, "Location", rec->location, sizeof(rec->location));
	fnk_read_text(ctx, field, "Reason", rec->reason, sizeof(rec->reason));
	fnk_read_text(ctx, field, "ContactInfo", rec->contact_info, sizeof(rec->contact_info));
}

static void fnk_copy_signing_texts(const pdf_sig_widget_info_s *from, pdf_sig_widget_info_s *to)
{
	to->sign_time = from->sign_time;
	memcpy(to->location, from->location, sizeof(to->location));
	memcpy(to->reason, from->reason, sizeof(to->reason));
	memcpy(to->contact_info, from->contact_info, sizeof(to->contact_info));
}

/* The bytes come from the field's signed range while p7 is passed separately, so an inner
   signature can be checked against the same document bytes as the outer one. */
static int fnk_check_over_range(fz_context *ctx, pdf_document *doc, pdf_obj *field, const unsigned char *p7, int len)
{
	fz_stream *stm = pdf_signature_hash_bytes(ctx, doc, field);
	int result = pkcs7_openssl_check_digest(ctx, stm, p7, len);

	fz_drop_stream(ctx, stm);
	return result;
}

static void fnk_decide_status(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_sig_widget_info_s *rec)
{
	pdf_sig_widget_info_s *inner = rec->inner;

	if (fnk_is_gm_kind(rec->kind))
	{
		rec->status = FNK_STATUS_NOT_VERIFIED;
		return;
	}
	rec->status = fnk_check_over_range(ctx, doc, field, rec->p7, rec->p7_len);
	/* A signature over part of its revision would vouch for bytes it never saw. */
	if (rec->status == FNK_STATUS_VALID && !fnk_signature_covers_revision(ctx, doc, field, rec->p7_len))
		rec->status = FNK_STATUS_MISMATCH;
	/* The inner signature matters only when the outer one holds; otherwise the outer failure
	   stands and the inner certificates are not checked. */
	if (rec->status != FNK_STATUS_VALID || !inner)
		return;
	/* An embedded seal is not verified here, so it lowers a valid outer signature to not verified.
	   An SM3 inner signature replaces the status with its own result; a trailing one leaves it
	   valid. */
	if (inner->kind == FNK_SIG_GM_SEAL)
		rec->status = FNK_STATUS_NOT_VERIFIED;
	else if (inner->kind == FNK_SIG_SM3_PKCS7)
		rec->status = fnk_check_over_range(ctx, doc, field, inner->p7, inner->p7_len);
	verify_cert(inner);
}

static void fnk_read_rect(fz_context *ctx, pdf_obj *widget, float rect[4])
{
	pdf_obj *array = pdf_dict_get(ctx, widget, PDF_NAME(Rect));
	int i;

	/* Missing entries read as 0, so a widget without a Rect ends up with no area and fnk_shows
	   calls it invisible. */
	for (i = 0; i < 4; i++)
		rect[i] = pdf_array_get_real(ctx, array, i);
}

/* A certification signature is the one the catalog's DocMDP names. */
static void fnk_read_certification(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_sig_widget_info_s *rec)
{
	pdf_obj *reference = pdf_dict_getp(ctx, field, "V/Reference");
	pdf_obj *mdp = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Perms/DocMDP/Reference");
	pdf_obj *params;

	if (!reference || !mdp || pdf_objcmp(ctx, reference, mdp) != 0)
		return;
	params = pdf_dict_get(ctx, pdf_array_get(ctx, reference, 0), PDF_NAME(TransformParams));
	/* Without TransformParams the record is not marked as certified, even though the references
	   match. */
	if (!params)
		return;
	rec->mdp_permissions = pdf_dict_get_int(ctx, params, PDF_NAME(P));
	rec->certified = 1;
}

/* Signing services sign without a picture: a widget of no area, hidden, or on no page. */
static int fnk_shows(fz_context *ctx, pdf_obj *widget, int page_number, const float rect[4])
{
	int flags = pdf_dict_get_int(ctx, widget, PDF_NAME(F));

	return page_number >= 0 && rect[0] != rect[2] && rect[1] != rect[3]
		&& !(flags & (PDF_ANNOT_IS_HIDDEN | PDF_ANNOT_IS_NO_VIEW));
}

static void fnk_read_placement(fz_context *ctx, pdf_document *doc, pdf_obj *widget, int page_number, pdf_obj *field,
	pdf_sig_widget_info_s *rec)
{
	fnk_read_rect(ctx, widget, rec->rect);
	/* A widget on no page is also stored as page 0, so visible is what sets it apart from one on
	   the first page. That is why fnk_shows gets the raw page_number. */
	rec->page = page_number >= 0 ? page_number : 0;
	rec->visible = fnk_shows(ctx, widget, page_number, rec->rect);
	rec->locked = pdf_dict_get(ctx, field, PDF_NAME(Lock)) != NULL;
	fnk_copy_text(rec->field_name, sizeof(rec->field_name), pdf_dict_get_text_string(ctx, field, PDF_NAME(T)));
	fnk_read_certification(ctx, doc, field, rec);
}

static void fnk_copy_placement(const pdf_sig_widget_info_s *from, pdf_sig_widget_info_s *to)
{
	to->ltv = from->ltv;
	to->locked = from->locked;
	to->certified = from->certified;
	to->mdp_permissions = from->mdp_permissions;
	memcpy(to->rect, from->rect, sizeof(to->rect));
	to->page = from->page;
	to->visible = from->visible;
	memcpy(to->field_name, from->field_name, sizeof(to->field_name));
}

static void fnk_verify(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_obj *widget, int page_number,
	pdf_sig_widget_info_s *rec)
{
	/* Until the file is written, there are no final bytes on disk for the signature to be checked
	   against. */
	if (pdf_xref_obj_is_unsaved_signature(doc, field) || pdf_xref_obj_is_unsaved_signature(doc, widget))
		fz_throw(ctx, FZ_ERROR_GENERIC, "Signed but document yet to be saved");
	if (!fnk_read_contents(ctx, doc, field, rec))
	{
		/* An unsigned field ends here, so its rectangle, page and name are not filled in either. */
		rec->status = FNK_STATUS_UNSIGNED;
		return;
	}
	fnk_read_dss_timestamp(ctx, doc, rec);
	fnk_classify(ctx, field, rec);
	fnk_read_signing_texts(ctx, field, rec);
	/* This must precede fnk_decide_status, which verifies the inner certificates at the inner
	   record's own sign_time. */
	if (rec->inner)
		fnk_copy_signing_texts(rec, rec->inner);
	verify_cert(rec);
	fnk_decide_status(ctx, doc, field, rec);
	fnk_read_placement(ctx, doc, widget, page_number, field, rec);
	if (rec->inner)
		fnk_copy_placement(rec, rec->inner);
	check_incremental_change_since_signing(ctx, doc, field, rec);
}

void verifypdf_widget(fz_context *ctx, pdf_annot *widget, pdf_sig_widget_info_s *rec)
{
	pdf_page *page;
	pdf_obj *obj;

	/* Without a context there is nothing to throw with, so this one case returns silently and
	   leaves the record untouched. */
	if (!ctx)
		return;
	if (!widget)
		fz_throw(ctx, FZ_ERROR_GENERIC, "verifypdf_widget, widget : null");
	if (!rec)
		fz_throw(ctx, FZ_ERROR_GENERIC, "verify pdf, param invalid");
	/* Only these two fields are reset, before the type check can throw. The rest is filled without
	   freeing old pointers, so the caller should pass a zeroed record. */
	rec->kind = FNK_SIG_UNKNOWN;
	rec->status = FNK_STATUS_NOT_VERIFIED;
	if (pdf_widget_type(ctx, widget) != PDF_WIDGET_TYPE_SIGNATURE)
		fz_throw(ctx, FZ_ERROR_GENERIC, "widget is not a sig type");
	page = pdf_annot_page(ctx, widget);
	obj = pdf_annot_obj(ctx, widget);
	fnk_verify(ctx, page->doc, fnk_widget_field(ctx, obj), obj, pdf_lookup_page_number(ctx, page->doc, page->obj), rec);
}

/* Works from a list entry that already carries field, widget object and page number, so no page
   has to be loaded. As in verifypdf_widget, the record should arrive zeroed. */
void fnk_verify_sig_field(fz_context *ctx, pdf_document *doc, const fnk_sig_widget *entry, pdf_sig_widget_info_s *rec)
{
	if (!ctx)
		return;
	if (!doc || !entry || !rec)
		fz_throw(ctx, FZ_ERROR_GENERIC, "verify pdf, param invalid");
	rec->kind = FNK_SIG_UNKNOWN;
	rec->status = FNK_STATUS_NOT_VERIFIED;
	fnk_verify(ctx, doc, entry->field, entry->widget_obj, entry->page_number, rec);
}

/* The crypt layer of every PDF document the program reads or writes. It replaces MuPDF's crypt
 * member whole, so all of that member's functions are defined here: the password handler
 * (Standard, revisions 2 to 6), the public-key handler (Adobe.PubSec), object keys, string and
 * stream decryption, and encryption for the writer. */
#include "pdf-crypt.h"

#include "../helpers/cert-revoke-check-ossl.h"
#include "../helpers/certificate.h"
#include "../helpers/utils.h"
#include "gm_pkcs7.h"

#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <limits.h>
#include <string.h>

/* Crypt methods of a crypt filter. */
enum
{
	/* NONE has to stay zero: records come zeroed from fz_malloc_struct, so a StmF or StrF that the
	   dictionary lacks leaves its filter at "no encryption" without any line setting it. */
	FNK_METHOD_NONE,
	FNK_METHOD_RC4,
	FNK_METHOD_AESV2,
	FNK_METHOD_AESV3,
	FNK_METHOD_UNKNOWN,
};

/* How one class of data, streams or strings, is encrypted. With method NONE the length means
   nothing and is not checked. */
typedef struct
{
	int method;
	int length; /* key length in bits */
} fnk_crypt_filter;

/* One encryption record, built from an Encrypt dictionary by pdf_new_crypt or from passwords or
   certificates by fnk_new_encrypt. It is not reference counted: pdf_drop_crypt frees it outright,
   so it needs a single owner. It holds references to id, cf and recipients and owns the cert
   buffer. */
struct pdf_crypt
{
	/* The file identifier string that goes into the key of revisions 2 to 4; NULL when the file
	   has none, and then it is left out of the hash. */
	pdf_obj *id;
	int handler;
	int v;
	/* The file key's length in bits. Code that needs bytes divides by 8, so it has to be a
	   multiple of 8. */
	int length;
	pdf_obj *cf;
	/* The envelopes of the public-key handler. Their bytes and their order both enter the file
	   key, so the array must be written exactly as it was hashed. */
	pdf_obj *recipients;
	fnk_crypt_filter stmf;
	fnk_crypt_filter strf;
	int r;
	/* For revisions 2 to 4 the first 32 bytes count. For 5 and 6 this is a 32-byte hash, then 8
	   bytes of salt for checking the password and 8 bytes of salt for unwrapping the key; u has
	   the same layout. */
	unsigned char o[48];
	unsigned char u[48];
	/* The file key encrypted under the owner password, and in ue under the user password; used
	   from revision 5 on. */
	unsigned char oe[32];
	unsigned char ue[32];
	unsigned char perms[16];
	/* The permission bits as a signed 32-bit number. They take part in the key of revisions 2 to
	   4, so changing them after the key is made would make the file unreadable. */
	int p;
	int encrypt_metadata;
	/* The file key, of which length / 8 bytes are used. It stays zero for the password handler
	   until a password has been accepted or new entries have been made. */
	unsigned char key[32];
	/* The DER of the certificate whose private key opened an envelope, in fz_malloc memory; NULL
	   with cert_len 0 for password documents. */
	unsigned char *cert;
	int cert_len;
	/* The document whose metadata streams and signature Contents stay clear; not a reference. */
	pdf_document *doc;
	/* While a save writes with this record: what is read is decrypted with the document's own
	 * record, source (none for a document in the clear). Not a reference. */
	int saving;
	pdf_crypt *source;
};

/* An envelope's message is a 20-byte seed followed by 4 permission bytes, which makes the 24 bytes
   of the next constant. The seed alone is hashed into the file key. */
#define FNK_SEED_SIZE 20
#define FNK_MESSAGE_SIZE 24
/* This also sizes the work buffer of fnk_hash_r6, so a longer password must never reach that
   function. */
#define FNK_PASSWORD_MAX 127

/* Fills a short password up to 32 bytes in fnk_pad_password, and is itself the text that
   fnk_standard_u encrypts to make U. */
static const unsigned char fnk_padding[32] = {
	0x28, 0xbf, 0x4e, 0x5e, 0x4e, 0x75, 0x8a, 0x41, 0x64, 0x00, 0x4e, 0x56, 0xff, 0xfa, 0x01, 0x08,
	0x2e, 0x2e, 0x00, 0xb6, 0xd0, 0x68, 0x3e, 0x80, 0x2f, 0x0c, 0xa9, 0xfe, 0x64, 0x53, 0x69, 0x7a};

/* Throws when the generator fails, so no salt, seed, key or IV is ever taken from an unfilled
   buffer. */
static void fnk_random(fz_context *ctx, unsigned char *buf, int len)
{
	if (RAND_bytes(buf, len) != 1)
		fz_throw(ctx, FZ_ERROR_GENERIC, "cannot draw random bytes");
}

/* ---- the record ---- */

void pdf_drop_crypt(fz_context *ctx, pdf_crypt *crypt)
{
	/* A partly filled record may be dropped too, since fields not reached yet are still NULL; the
	   constructors rely on this in their catch blocks. */
	if (!crypt)
		return;
	pdf_drop_obj(ctx, crypt->id);
	pdf_drop_obj(ctx, crypt->cf);
	pdf_drop_obj(ctx, crypt->recipients);
	fz_free(ctx, crypt->cert);
	fz_free(ctx, crypt);
}

static int fnk_key_bytes(const pdf_crypt *crypt)
{
	return crypt->length / 8;
}

/* Both AES variants give the same name, so a caller has to look at the length to tell them apart. */
static const char *fnk_method_name(int method)
{
	switch (method)
	{
	case FNK_METHOD_NONE: return "None";
	case FNK_METHOD_RC4: return "RC4";
	case FNK_METHOD_AESV2:
	case FNK_METHOD_AESV3: return "AES";
	default: return "Unknown";
	}
}

/* Names MuPDF has no constant for. */
static int fnk_named(fz_context *ctx, pdf_obj *name, const char *text)
{
	return pdf_is_name(ctx, name) && !strcmp(pdf_to_name(ctx, name), text);
}

/* A key length in bits; crypt filters may give it in bytes. */
static int fnk_bits(int length)
{
	/* Values from 1 to 39 are read as bytes: 16 becomes 128 and 32 becomes 256, while 40 and 128
	   stay as they are. Zero stays zero, which the callers take as "not given". */
	return length > 0 && length < 40 ? length * 8 : length;
}

/* RC4 takes 40 to 128 bits in steps of 8, AESV2 exactly 128 and AESV3 exactly 256. Anything else
   throws before a key of that size is used. */
static void fnk_check_length(fz_context *ctx, int method, int length)
{
	int ok = length % 8 == 0;

	if (method == FNK_METHOD_RC4)
		ok = ok && length >= 40 && length <= 128;
	else if (method == FNK_METHOD_AESV2)
		ok = length == 128;
	else if (method == FNK_METHOD_AESV3)
		ok = length == 256;
	if (!ok)
		fz_throw(ctx, FZ_ERROR_GENERIC, "invalid key length: %d", length);
}

/* A filter without CFM counts as None. An unfamiliar name gives UNKNOWN, which the caller turns
   into an error instead of reading encrypted data as clear. */
static int fnk_filter_method(fz_context *ctx, pdf_obj *cfm)
{
	if (!cfm || pdf_name_eq(ctx, cfm, PDF_NAME(None)))
		return FNK_METHOD_NONE;
	if (pdf_name_eq(ctx, cfm, PDF_NAME(V2)))
		return FNK_METHOD_RC4;
	if (pdf_name_eq(ctx, cfm, PDF_NAME(AESV2)))
		return FNK_METHOD_AESV2;
	if (pdf_name_eq(ctx, cfm, PDF_NAME(AESV3)))
		return FNK_METHOD_AESV3;
	return FNK_METHOD_UNKNOWN;
}

/* Used when a crypt filter has no Length. The AES methods fix their own length; RC4 takes the
   record's, so crypt->length must be set before filters are parsed. */
static int fnk_default_length(const pdf_crypt *crypt, int method)
{
	if (method == FNK_METHOD_AESV2)
		return 128;
	if (method == FNK_METHOD_AESV3)
		return 256;
	return crypt->length;
}

/* The crypt filter of that name in the record's CF. */
static void pdf_parse_crypt_filter(fz_context *ctx, fnk_crypt_filter *filter, pdf_crypt *crypt, pdf_obj *name)
{
	pdf_obj *dict, *meta;
	int length;

	/* Identity is built in and needs no entry in CF, so it is settled before the dictionary is
	   looked up. */
	if (pdf_name_eq(ctx, name, PDF_NAME(Identity)))
	{
		filter->method = FNK_METHOD_NONE;
		filter->length = 0;
		return;
	}
	if (!pdf_name_eq(ctx, name, PDF_NAME(StdCF)) && !fnk_named(ctx, name, "DefaultCryptFilter")
		&& !fnk_named(ctx, name, "DefEmbeddedFile"))
		fz_throw(ctx, FZ_ERROR_GENERIC,
			"Crypt Filter not Identity or StdCF or DefaultCryptFilter or DefEmbeddedFile (%d 0 R)",
			pdf_to_num(ctx, crypt->cf));
	dict = pdf_dict_get(ctx, crypt->cf, name);
	if (!pdf_is_dict(ctx, dict))
		fz_throw(ctx, FZ_ERROR_GENERIC, "missing crypt filter %s", pdf_to_name(ctx, name));
	filter->method = fnk_filter_method(ctx, pdf_dict_get(ctx, dict, PDF_NAME(CFM)));
	if (filter->method == FNK_METHOD_UNKNOWN)
		fz_throw(ctx, FZ_ERROR_GENERIC, "unknown crypt method in crypt filter %s", pdf_to_name(ctx, name));
	length = fnk_bits(pdf_dict_get_int(ctx, dict, PDF_NAME(Length)));
	/* For example, AESV2 with Length 16 gives 128 and without Length also gives 128, but AESV2
	   with Length 256 fails the check below. */
	filter->length = length ? length : fnk_default_length(crypt, filter->method);
	if (filter->method != FNK_METHOD_NONE)
		fnk_check_length(ctx, filter->method, filter->length);
	/* A filter's own EncryptMetadata overrides the value already in the record. It has to be known
	   before the recipients are parsed, because the public-key digest depends on it. */
	meta = pdf_dict_get(ctx, dict, PDF_NAME(EncryptMetadata));
	if (pdf_is_bool(ctx, meta))
		crypt->encrypt_metadata = pdf_to_bool(ctx, meta);
}

static void fnk_read_handler(fz_context *ctx, pdf_crypt *crypt, pdf_obj *dict)
{
	pdf_obj *filter = pdf_dict_get(ctx, dict, PDF_NAME(Filter));

	if (!pdf_is_name(ctx, filter))
		fz_throw(ctx, FZ_ERROR_GENERIC, "unspecified encryption handler");
	if (pdf_name_eq(ctx, filter, PDF_NAME(Standard)))
		crypt->handler = FNK_HANDLER_STANDARD;
	else if (fnk_named(ctx, filter, "Adobe.PubSec"))
		crypt->handler = FNK_HANDLER_PUBSEC;
	else
		fz_throw(ctx, FZ_ERROR_GENERIC, "unknown encryption handler: '%s'", pdf_to_name(ctx, filter));
}

/* At least size bytes of the string entry, the rest of out zero. */
static void fnk_read_bytes(fz_context *ctx, pdf_obj *dict, pdf_obj *key, unsigned char *out, size_t size, size_t room)
{
	pdf_obj *str = pdf_dict_get(ctx, dict, key);
	size_t len = pdf_to_str_len(ctx, str);

	/* A longer string is accepted and cut to size; a shorter one throws, so the copy below never
	   reads past its end. */
	if (!pdf_is_string(ctx, str) || len < size)
		fz_throw(ctx, FZ_ERROR_GENERIC, "invalid encryption entry %s", pdf_to_name(ctx, key));
	/* room is the whole field and size the part that is filled: for revision 4, 32 bytes of O are
	   copied and the last 16 of its 48 are zero. */
	memset(out, 0, room);
	memcpy(out, pdf_to_str_buf(ctx, str), size);
}

static void fnk_read_standard(fz_context *ctx, pdf_crypt *crypt, pdf_obj *dict)
{
	/* Revisions 5 and 6 carry 16 bytes of salts after the 32-byte hash, hence 48. */
	size_t size = crypt->r <= 4 ? 32 : 48;

	if (crypt->r < 2 || crypt->r > 6)
		fz_throw(ctx, FZ_ERROR_GENERIC, "unknown encryption revision: %d", crypt->r);
	/* Revisions 5 and 6 go with version 5 and no other: the 256-bit scheme wraps its key in OE and
	   UE, while the older revisions derive it from the password. */
	if ((crypt->r >= 5) != (crypt->v == 5))
		fz_throw(ctx, FZ_ERROR_GENERIC, "encryption revision %d does not match version %d", crypt->r, crypt->v);
	fnk_read_bytes(ctx, dict, PDF_NAME(O), crypt->o, size, sizeof(crypt->o));
	fnk_read_bytes(ctx, dict, PDF_NAME(U), crypt->u, size, sizeof(crypt->u));
	crypt->p = pdf_dict_get_int(ctx, dict, PDF_NAME(P));
	if (crypt->r < 5)
		return;
	fnk_read_bytes(ctx, dict, PDF_NAME(OE), crypt->oe, 32, sizeof(crypt->oe));
	fnk_read_bytes(ctx, dict, PDF_NAME(UE), crypt->ue, 32, sizeof(crypt->ue));
	/* Perms is optional here: when it is missing or shorter than 16 bytes the field stays zero and
	   the document can still be opened. */
	if (pdf_to_str_len(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Perms))) >= 16)
		fnk_read_bytes(ctx, dict, PDF_NAME(Perms), crypt->perms, 16, sizeof(crypt->perms));
}

static void fnk_read_rc4_version(fz_context *ctx, pdf_crypt *crypt, pdf_obj *dict)
{
	/* Version 1 is fixed at 40 bits whatever Length says. Version 2 reads Length in bits, with 40
	   when it is absent; fnk_bits is not applied, so a length given in bytes is refused. */
	crypt->length = crypt->v == 1 ? 40 : pdf_dict_get_int(ctx, dict, PDF_NAME(Length));
	if (crypt->length == 0)
		crypt->length = 40;
	fnk_check_length(ctx, FNK_METHOD_RC4, crypt->length);
	/* These versions have no crypt filters, so both filters are filled in by hand and the rest of
	   the code need not tell the versions apart. */
	crypt->stmf.method = crypt->strf.method = FNK_METHOD_RC4;
	crypt->stmf.length = crypt->strf.length = crypt->length;
}

/* The name of the filter that decides the public-key handler's recipients: StrF, else StmF. */
static pdf_obj *fnk_pubsec_filter_name(fz_context *ctx, pdf_obj *dict)
{
	pdf_obj *name = pdf_dict_get(ctx, dict, PDF_NAME(StrF));

	return pdf_is_name(ctx, name) ? name : pdf_dict_get(ctx, dict, PDF_NAME(StmF));
}

static void fnk_read_filter_version(fz_context *ctx, pdf_crypt *crypt, pdf_obj *dict)
{
	pdf_obj *stmf = pdf_dict_get(ctx, dict, PDF_NAME(StmF));
	pdf_obj *strf = pdf_dict_get(ctx, dict, PDF_NAME(StrF));
	pdf_obj *name;

	/* This is a provisional length, needed as the default for filters without their own; the
	   filters may replace it further down. */
	crypt->length = fnk_bits(pdf_dict_get_int(ctx, dict, PDF_NAME(Length)));
	if (crypt->length == 0)
		crypt->length = crypt->v == 5 ? 256 : 128;
	/* Must come before the filters are parsed, since pdf_parse_crypt_filter looks each name up in
	   crypt->cf. */
	crypt->cf = pdf_keep_obj(ctx, pdf_dict_get(ctx, dict, PDF_NAME(CF)));
	if (pdf_is_name(ctx, stmf))
		pdf_parse_crypt_filter(ctx, &crypt->stmf, crypt, stmf);
	if (pdf_is_name(ctx, strf))
		pdf_parse_crypt_filter(ctx, &crypt->strf, crypt, strf);
	/* The file key is as long as the filters' key. */
	if (crypt->strf.method != FNK_METHOD_NONE)
		crypt->length = crypt->strf.length;
	else if (crypt->stmf.method != FNK_METHOD_NONE)
		crypt->length = crypt->stmf.length;
	/* Catches lengths that came from the dictionary while both filters are Identity, as
	   fnk_check_length did not see those. The upper bound of 256 bits is the size of crypt->key. */
	if (crypt->length <= 0 || crypt->length > 256 || crypt->length % 8)
		fz_throw(ctx, FZ_ERROR_GENERIC, "invalid key length: %d", crypt->length);
	if (crypt->handler != FNK_HANDLER_PUBSEC)
		return;
	name = fnk_pubsec_filter_name(ctx, dict);
	/* With neither name present the recipients stay unset, and fnk_read_crypt then takes them from
	   the dictionary itself. */
	if (!name)
		return;
	/* Narrower than the names pdf_parse_crypt_filter takes: StdCF and Identity are refused as the
	   source of a public-key document's recipients. */
	if (!fnk_named(ctx, name, "DefaultCryptFilter") && !fnk_named(ctx, name, "DefEmbeddedFile"))
		fz_throw(ctx, FZ_ERROR_GENERIC, "Crypt Filter DefaultCryptFilter or DefEmbeddedFile (%d 0 R)",
			pdf_to_num(ctx, crypt->cf));
	/* Both filters and the key length are final by now, which matters because parsing the
	   recipients also computes the file key from them. */
	if (pdf_is_dict(ctx, pdf_dict_get(ctx, crypt->cf, name)))
		pdf_parse_recipients(ctx, crypt, pdf_dict_get(ctx, crypt->cf, name));
}

static void fnk_keep_id(fz_context *ctx, pdf_crypt *crypt, pdf_obj *id)
{
	/* Here id is the identifier string itself, not the two-element array. Without one the record
	   is still built, as revisions 5 and 6 and the public-key handler do not hash it. */
	if (pdf_is_string(ctx, id))
		crypt->id = pdf_keep_obj(ctx, id);
	else
		fz_warn(ctx, "missing file identifier, may not be able to do decryption");
}

static void fnk_read_crypt(fz_context *ctx, pdf_crypt *crypt, pdf_obj *dict, pdf_obj *id)
{
	pdf_obj *meta = pdf_dict_get(ctx, dict, PDF_NAME(EncryptMetadata));

	fnk_read_handler(ctx, crypt, dict);
	crypt->v = pdf_dict_get_int(ctx, dict, PDF_NAME(V));
	crypt->r = pdf_dict_get_int(ctx, dict, PDF_NAME(R));
	/* Metadata counts as encrypted unless the dictionary says otherwise. It is set ahead of the
	   version branches because a crypt filter may override it there. */
	crypt->encrypt_metadata = pdf_is_bool(ctx, meta) ? pdf_to_bool(ctx, meta) : 1;
	/* The first of the two identifiers is the one that enters the key; it is the one that stays
	   the same when a file is updated. */
	fnk_keep_id(ctx, crypt, pdf_array_get(ctx, id, 0));
	/* Versions 1 and 2 use RC4 throughout, while 4 and 5 name their crypt filters. Other versions,
	   3 included, are refused. */
	if (crypt->v == 1 || crypt->v == 2)
		fnk_read_rc4_version(ctx, crypt, dict);
	else if (crypt->v == 4 || crypt->v == 5)
		fnk_read_filter_version(ctx, crypt, dict);
	else
		fz_throw(ctx, FZ_ERROR_GENERIC, "unknown encryption version: %d", crypt->v);
	if (crypt->handler == FNK_HANDLER_STANDARD)
		fnk_read_standard(ctx, crypt, dict);
	/* A public-key document never opens without its key: recipients named by no crypt filter
	 * are those of the dictionary itself. */
	else if (!crypt->recipients)
		pdf_parse_recipients(ctx, crypt, dict);
}

/* Recipient certificates found revoked, and those whose check said nothing of the kind, by
 * serial: each is fetched once while its ring remembers it. */
#define FNK_RECIPIENT_RING 10
/* The rings belong to the process, not to a document, so a certificate checked for one file is not
   fetched again for the next while its serial is still in the ring. */
static fnk_ring_entry fnk_revoked_ring[FNK_RECIPIENT_RING];
static fnk_ring_entry fnk_verified_ring[FNK_RECIPIENT_RING];
static int fnk_revoked_index;
static int fnk_verified_index;

static int fnk_recipient_revoked(X509 *cert, const char *serial)
{
	revoke_info_s info;
	int result;

	/* The rings are asked before any lookup, and the revoked one first, so a serial found there is
	   refused whatever the other ring holds. */
	if (is_exist_in_array(fnk_revoked_ring, FNK_RECIPIENT_RING, serial))
		return 1;
	if (is_exist_in_array(fnk_verified_ring, FNK_RECIPIENT_RING, serial))
		return 0;
	memset(&info, 0, sizeof(info));
	/* info is cleared right after the call because just the result code is wanted here; the memset
	   before it gives clear_revoke_info a defined structure. */
	result = get_cert_revoke_info(cert, &info, 0, 1, NULL);
	clear_revoke_info(&info);
	/* 23 is the one result treated as revoked; any other puts the serial in the second ring. */
	if (result == 23)
	{
		add_to_array(fnk_revoked_ring, FNK_RECIPIENT_RING, &fnk_revoked_index, serial);
		return 1;
	}
	add_to_array(fnk_verified_ring, FNK_RECIPIENT_RING, &fnk_verified_index, serial);
	return 0;
}

/* The certificate that opened the document must not be revoked; one that does not decode, or
 * whose state cannot be had, does not stop the opening. */
static void fnk_check_recipient(fz_context *ctx, pdf_crypt *crypt)
{
	const unsigned char *p = crypt->cert;
	/* Password documents have no certificate, so cert, number and serial all stay NULL and the
	   check passes. d2i_X509 moves the pointer it is given, hence the copy p. */
	X509 *cert = crypt->cert_len > 0 ? d2i_X509(NULL, &p, crypt->cert_len) : NULL;
	const ASN1_INTEGER *number = cert ? X509_get0_serialNumber(cert) : NULL;
	char *serial = number ? OPENSSL_buf2hexstr(ASN1_STRING_get0_data(number), ASN1_STRING_length(number)) : NULL;
	int revoked = serial && fnk_recipient_revoked(cert, serial);

	/* Both are released before the throw below, which would otherwise jump past them. */
	OPENSSL_free(serial);
	X509_free(cert);
	if (revoked)
		fz_throw(ctx, FZ_ERROR_GENERIC, "crypt cert revoked");
}

/* Reads an Encrypt dictionary into a new record owned by the caller. id is the trailer's ID array.
   A public-key document has its file key when this returns; a password document gets it from
   pdf_needs_password or pdf_authenticate_password. */
pdf_crypt *pdf_new_crypt(fz_context *ctx, pdf_obj *dict, pdf_obj *id)
{
	pdf_crypt *crypt = fz_malloc_struct(ctx, pdf_crypt);

	fz_try(ctx)
	{
		fnk_read_crypt(ctx, crypt, dict, id);
		/* Runs last because parsing the recipients is what sets crypt->cert. */
		fnk_check_recipient(ctx, crypt);
	}
	fz_catch(ctx)
	{
		pdf_drop_crypt(ctx, crypt);
		fz_rethrow(ctx);
	}
	return crypt;
}

/* ---- the password handler ---- */

/* A password as the revision takes it: UTF-8 cut to 127 bytes for 5 and 6, else Latin-1. */
static size_t fnk_password_bytes(const pdf_crypt *crypt, const char *utf8, unsigned char *out)
{
	size_t n = 0;
	int c;

	if (crypt->r >= 5)
	{
		n = strlen(utf8);
		/* The cut counts bytes, so a character of several bytes that straddles byte 127 is split.
		   Writing and reading cut alike, so the same password still matches. */
		n = n > FNK_PASSWORD_MAX ? FNK_PASSWORD_MAX : n;
		memcpy(out, utf8, n);
		return n;
	}
	/* 32 is all the older revisions use. An e-acute (U+00E9), two bytes in UTF-8, becomes the
	   single byte E9; the euro sign (U+20AC) lies above 255 and becomes a question mark. */
	while (*utf8 && n < 32)
	{
		utf8 += fz_chartorune(&c, utf8);
		out[n++] = c < 256 ? (unsigned char)c : '?';
	}
	return n;
}

static void fnk_pad_password(const unsigned char *pw, size_t len, unsigned char out[32])
{
	/* A password of 5 bytes is followed by the first 27 padding bytes, an empty one by all 32. A
	   full 32-byte input passes through unchanged, which fnk_owner_key_r4 relies on. */
	len = len > 32 ? 32 : len;
	memcpy(out, pw, len);
	memcpy(out + len, fnk_padding, 32 - len);
}

/* The file key of revisions 2 to 4 from a user password. */
static void fnk_standard_key(fz_context *ctx, const pdf_crypt *crypt, const unsigned char *pw, size_t len,
	unsigned char *key)
{
	unsigned char buf[32], digest[16];
	unsigned char p[4];
	int n = fnk_key_bytes(crypt);
	fz_md5 md5;
	int i;

	fnk_pad_password(pw, len, buf);
	/* The permissions are hashed low byte first: -4 gives fc ff ff ff. The order password, O,
	   permissions, identifier, metadata mark is fixed by the format, and any change yields another
	   key. */
	p[0] = crypt->p & 0xff;
	p[1] = (crypt->p >> 8) & 0xff;
	p[2] = (crypt->p >> 16) & 0xff;
	p[3] = (crypt->p >> 24) & 0xff;
	fz_md5_init(&md5);
	fz_md5_update(&md5, buf, 32);
	fz_md5_update(&md5, crypt->o, 32);
	fz_md5_update(&md5, p, 4);
	if (crypt->id)
		fz_md5_update(&md5, (unsigned char *)pdf_to_str_buf(ctx, crypt->id), pdf_to_str_len(ctx, crypt->id));
	/* Marks clear metadata in the key, from revision 4 on. Earlier revisions have no such mark,
	   which is why fnk_set_method moves to revision 4 when metadata is to stay clear. */
	if (crypt->r >= 4 && !crypt->encrypt_metadata)
		fz_md5_update(&md5, (const unsigned char *)"\xff\xff\xff\xff", 4);
	fz_md5_final(&md5, digest);
	/* Fifty more rounds, each over the first n bytes of the digest and not all 16; fnk_owner_key
	   differs here and hashes all 16. */
	if (crypt->r >= 3)
		for (i = 0; i < 50; i++)
		{
			fz_md5_init(&md5);
			fz_md5_update(&md5, digest, n);
			fz_md5_final(&md5, digest);
		}
	memcpy(key, digest, n);
}

/* RC4 of data with the key XOR round, for rounds 0 to last (or last to 0 when backwards). */
static void fnk_rc4_rounds(const unsigned char *key, int n, unsigned char *data, size_t len, int last, int backwards)
{
	unsigned char round_key[16];
	fz_arc4 arc4;
	int i, j, round;

	for (i = 0; i <= last; i++)
	{
		/* RC4 with the same key undoes itself, so running the rounds in reverse order removes what
		   the forward run put on. With last 19, encryption goes 0 to 19 and decryption 19 to 0;
		   with last 0 there is one round with the key itself. */
		round = backwards ? last - i : i;
		for (j = 0; j < n; j++)
			round_key[j] = key[j] ^ round;
		/* Each round starts a fresh cipher state; carrying the state over would give a different
		   key stream. */
		fz_arc4_init(&arc4, round_key, n);
		fz_arc4_encrypt(&arc4, data, data, len);
	}
}

/* U of revisions 2 to 4 from a file key. */
static void fnk_standard_u(fz_context *ctx, const pdf_crypt *crypt, const unsigned char *key, unsigned char u[32])
{
	int n = fnk_key_bytes(crypt);
	fz_md5 md5;

	/* Revision 2 encrypts the padding once with the plain key and fills all 32 bytes. */
	if (crypt->r == 2)
	{
		memcpy(u, fnk_padding, 32);
		fnk_rc4_rounds(key, n, u, 32, 0, 0);
		return;
	}
	fz_md5_init(&md5);
	fz_md5_update(&md5, fnk_padding, 32);
	if (crypt->id)
		fz_md5_update(&md5, (unsigned char *)pdf_to_str_buf(ctx, crypt->id), pdf_to_str_len(ctx, crypt->id));
	fz_md5_final(&md5, u);
	/* Revisions 3 and 4 yield 16 meaningful bytes, encrypted 20 times. The other 16 are filler, so
	   fnk_user_key_r4 leaves them out of its comparison. */
	fnk_rc4_rounds(key, n, u, 16, 19, 0);
	memset(u + 16, 0, 16);
}

/* The RC4 key that O is made with, from the owner password. */
static void fnk_owner_key(const pdf_crypt *crypt, const unsigned char *pw, size_t len, unsigned char *key)
{
	unsigned char buf[32], digest[16];
	int n = fnk_key_bytes(crypt);
	fz_md5 md5;
	int i;

	/* Neither the identifier nor the permissions take part, so this key depends on the owner
	   password, the revision and the key length alone. That lets O be made before the file key,
	   which needs O. */
	fnk_pad_password(pw, len, buf);
	fz_md5_init(&md5);
	fz_md5_update(&md5, buf, 32);
	fz_md5_final(&md5, digest);
	if (crypt->r >= 3)
		for (i = 0; i < 50; i++)
		{
			fz_md5_init(&md5);
			fz_md5_update(&md5, digest, 16);
			fz_md5_final(&md5, digest);
		}
	memcpy(key, digest, n);
}

/* Tries pw as the user password by rebuilding U from the key it gives. The key is written even
   when the test fails, so a caller must look at the result before using it. */
static int fnk_user_key_r4(fz_context *ctx, const pdf_crypt *crypt, const unsigned char *pw, size_t len,
	unsigned char *key)
{
	unsigned char u[32];

	fnk_standard_key(ctx, crypt, pw, len, key);
	fnk_standard_u(ctx, crypt, key, u);
	return memcmp(u, crypt->u, crypt->r == 2 ? 32 : 16) == 0;
}

/* O holds the padded user password encrypted under the owner's key. Decrypting it gives that
   password back, and the user test then both checks the guess and derives the file key. */
static int fnk_owner_key_r4(fz_context *ctx, const pdf_crypt *crypt, const unsigned char *pw, size_t len,
	unsigned char *key)
{
	unsigned char owner[16], user[32];

	fnk_owner_key(crypt, pw, len, owner);
	memcpy(user, crypt->o, 32);
	fnk_rc4_rounds(owner, fnk_key_bytes(crypt), user, 32, crypt->r == 2 ? 0 : 19, 1);
	return fnk_user_key_r4(ctx, crypt, user, 32, key);
}

/* The hash of revisions 5 and 6 over password, an 8-byte salt and, for the owner, U. */
static void fnk_hash_r6(int revision, const unsigned char *pw, size_t len, const unsigned char *salt,
	const unsigned char *udata, unsigned char out[32])
{
	/* Room for the largest input: 127 password bytes, a 64-byte digest and the 48 bytes of U, 239
	   in all, repeated 64 times. */
	unsigned char k[64], data[(FNK_PASSWORD_MAX + 64 + 48) * 64], iv[16];
	size_t klen = 32, ulen = udata ? 48 : 0, seq, total;
	fz_sha256 sha256;
	fz_sha512 sha512;
	fz_aes aes;
	int round, i, sum;

	fz_sha256_init(&sha256);
	fz_sha256_update(&sha256, pw, len);
	fz_sha256_update(&sha256, salt, 8);
	if (udata)
		fz_sha256_update(&sha256, udata, 48);
	fz_sha256_final(&sha256, k);
	/* Revision 5 stops at the plain SHA-256 above, as the loop condition fails at once; the
	   further rounds belong to revision 6. */
	for (round = 1; revision == 6; round++)
	{
		seq = len + klen + ulen;
		/* Sixty-four copies make the total a multiple of 16 whatever the password's length, so AES
		   can run without padding. */
		for (i = 0; i < 64; i++)
		{
			memcpy(data + i * seq, pw, len);
			memcpy(data + i * seq + len, k, klen);
			if (udata)
				memcpy(data + i * seq + len + klen, udata, ulen);
		}
		total = seq * 64;
		/* The first 16 bytes of the previous digest are the AES key and the next 16 the IV. Both
		   are taken before k is overwritten by this round's hash. */
		memcpy(iv, k + 16, 16);
		fz_aes_setkey_enc(&aes, k, 128);
		fz_aes_crypt_cbc(&aes, FZ_AES_ENCRYPT, total, iv, data, data);
		/* The rule takes the first 16 bytes as one big number modulo 3. As 256 leaves 1 when
		   divided by 3, the sum of the bytes has the same remainder: 01 02 gives 258 and 1 + 2
		   gives 3, both remainder 0. */
		for (i = 0, sum = 0; i < 16; i++)
			sum += data[i];
		if (sum % 3 == 0)
		{
			fz_sha256_init(&sha256);
			fz_sha256_update(&sha256, data, total);
			fz_sha256_final(&sha256, k);
			klen = 32;
		}
		else if (sum % 3 == 1)
		{
			fz_sha384_init(&sha512);
			fz_sha384_update(&sha512, data, total);
			fz_sha384_final(&sha512, k);
			klen = 48;
		}
		else
		{
			fz_sha512_init(&sha512);
			fz_sha512_update(&sha512, data, total);
			fz_sha512_final(&sha512, k);
			klen = 64;
		}
		/* At least 64 rounds, then until the last byte is small enough: at round 64 it may be up
		   to 32, at round 70 up to 38. A byte is at most 255, so round 287 is the latest end. */
		if (round >= 64 && data[total - 1] <= round - 32)
			break;
	}
	/* The last digest may be 48 or 64 bytes long; the first 32 are the result. */
	memcpy(out, k, 32);
}

/* AES-256 of 32 bytes with a zero IV, without padding. */
static void fnk_aes256_cbc(int mode, const unsigned char *key, const unsigned char *in, size_t len, unsigned char *out)
{
	/* A fresh zero IV on every call. For the single block of Perms this is the same as encrypting
	   without chaining. */
	unsigned char iv[16] = {0};
	fz_aes aes;

	if (mode == FZ_AES_ENCRYPT)
		fz_aes_setkey_enc(&aes, key, 256);
	else
		fz_aes_setkey_dec(&aes, key, 256);
	fz_aes_crypt_cbc(&aes, mode, len, iv, in, out);
}

static int fnk_key_r6(const pdf_crypt *crypt, const unsigned char *pw, size_t len, int owner, unsigned char *key)
{
	const unsigned char *entry = owner ? crypt->o : crypt->u;
	const unsigned char *udata = owner ? crypt->u : NULL;
	unsigned char hash[32];

	/* The salt at offset 32 checks the password and the one at 40 makes the key that unwraps OE or
	   UE. Keeping them apart means the stored hash is not itself the unwrapping key. For the
	   owner, U is hashed in too, tying O to this U. */
	fnk_hash_r6(crypt->r, pw, len, entry + 32, udata, hash);
	if (memcmp(hash, entry, 32))
		return 0;
	fnk_hash_r6(crypt->r, pw, len, entry + 40, udata, hash);
	fnk_aes256_cbc(FZ_AES_DECRYPT, hash, owner ? crypt->oe : crypt->ue, 32, key);
	return 1;
}

/* 1 with the file key in key when the password is the user's (or, with owner, the owner's). */
static int fnk_try_password(fz_context *ctx, const pdf_crypt *crypt, const char *utf8, int owner, unsigned char *key)
{
	unsigned char pw[FNK_PASSWORD_MAX];
	/* pw is not zero-terminated; len alone says how much of it counts. */
	size_t len = fnk_password_bytes(crypt, utf8, pw);

	if (crypt->r >= 5)
		return fnk_key_r6(crypt, pw, len, owner, key);
	return owner ? fnk_owner_key_r4(ctx, crypt, pw, len, key) : fnk_user_key_r4(ctx, crypt, pw, len, key);
}

/* Returns 0 for a wrong password, else a sum of bits: 2 for the user's, 4 for the owner's, and 1
   when the empty password did it. The empty user password gives 3, a non-empty owner password 4.
   With no encryption or the public-key handler it returns 1. */
int pdf_authenticate_password(fz_context *ctx, pdf_document *doc, const char *pwd_utf8)
{
	pdf_crypt *crypt = doc->crypt;
	unsigned char user[32] = {0}, owner[32] = {0};
	int result = 0;

	if (!crypt)
		return 1;
	/* pdf_new_crypt is not given the document, so it is attached here. Without it loaded objects
	   cannot be looked up, and clear metadata and signature Contents would not be recognized. */
	crypt->doc = doc;
	if (crypt->handler == FNK_HANDLER_PUBSEC)
		return 1;
	if (!pwd_utf8)
		pwd_utf8 = "";
	/* Each attempt has its own buffer, because a failed one leaves a useless key behind. The
	   record's key is changed only after a match. */
	if (fnk_try_password(ctx, crypt, pwd_utf8, 0, user))
		result |= 2;
	if (fnk_try_password(ctx, crypt, pwd_utf8, 1, owner))
		result |= 4;
	if (result)
		memcpy(crypt->key, result & 2 ? user : owner, sizeof(crypt->key));
	if (result && !*pwd_utf8)
		result |= 1;
	return result;
}

/* Tries the empty user password and, if it fits, stores the file key at once, so such a document
   can be read without a call to pdf_authenticate_password. */
int pdf_needs_password(fz_context *ctx, pdf_document *doc)
{
	pdf_crypt *crypt = doc->crypt;
	unsigned char key[32] = {0};

	if (!crypt || crypt->handler == FNK_HANDLER_PUBSEC)
		return 0;
	crypt->doc = doc;
	if (!fnk_try_password(ctx, crypt, "", 0, key))
		return 1;
	memcpy(crypt->key, key, sizeof(crypt->key));
	return 0;
}

/* ---- object keys, strings and streams ---- */

/* The key of object num for a method, and its length in bytes. */
static int fnk_object_key(const pdf_crypt *crypt, int method, int num, int gen, unsigned char *key)
{
	unsigned char extra[5];
	int n = fnk_key_bytes(crypt);
	fz_md5 md5;

	/* AESV3 uses the file key for every object, so number and generation play no part. */
	if (method == FNK_METHOD_AESV3)
	{
		memcpy(key, crypt->key, 32);
		return 32;
	}
	/* Three bytes of the number and two of the generation, low byte first: object 300, generation
	   0 gives 2c 01 00 00 00. */
	extra[0] = num & 0xff;
	extra[1] = (num >> 8) & 0xff;
	extra[2] = (num >> 16) & 0xff;
	extra[3] = gen & 0xff;
	extra[4] = (gen >> 8) & 0xff;
	fz_md5_init(&md5);
	fz_md5_update(&md5, crypt->key, n);
	fz_md5_update(&md5, extra, 5);
	if (method == FNK_METHOD_AESV2)
		fz_md5_update(&md5, (const unsigned char *)"sAlT", 4);
	/* MD5 writes 16 bytes whatever length is returned, so key needs that much room, and 32 for
	   AESV3. */
	fz_md5_final(&md5, key);
	/* A 40-bit file key gives 5 + 5 = 10 bytes; a 128-bit one would give 21 and is held at 16. */
	return n + 5 > 16 ? 16 : n + 5;
}

static int fnk_is_aes(int method)
{
	return method == FNK_METHOD_AESV2 || method == FNK_METHOD_AESV3;
}

static int fnk_is_signature(fz_context *ctx, pdf_obj *dict)
{
	pdf_obj *type = pdf_dict_get(ctx, dict, PDF_NAME(Type));

	if (pdf_name_eq(ctx, type, PDF_NAME(Sig)) || fnk_named(ctx, type, "DocTimeStamp"))
		return 1;
	/* Type is optional in a signature dictionary, so a ByteRange array together with a Filter name
	   is accepted as proof too. */
	return pdf_is_array(ctx, pdf_dict_get(ctx, dict, PDF_NAME(ByteRange)))
		&& pdf_is_name(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Filter)));
}

/* Decrypts one string in place; a string that cannot be AES data is left as it is. */
static void fnk_decrypt_string(fz_context *ctx, pdf_crypt *crypt, pdf_obj *str, int num, int gen)
{
	unsigned char *s = (unsigned char *)pdf_to_str_buf(ctx, str);
	size_t len = pdf_to_str_len(ctx, str), pad;
	unsigned char key[32], iv[16];
	int method = crypt->strf.method;
	int n = fnk_object_key(crypt, method, num, gen, key);
	fz_arc4 arc4;
	fz_aes aes;

	if (method == FNK_METHOD_RC4)
	{
		fz_arc4_init(&arc4, key, n);
		fz_arc4_encrypt(&arc4, s, s, len);
		return;
	}
	if (!fnk_is_aes(method))
		return;
	/* AES data is a 16-byte IV and at least one block, so 32 bytes is the least, and the length
	   must be a multiple of 16. The string is kept as it is, not refused, so the rest of the
	   document still loads. */
	if (len < 32 || len % 16)
	{
		fz_warn(ctx, "invalid encrypted string length %zu", len);
		return;
	}
	/* The IV must be copied first, because the clear text is written from s onwards, over the
	   place where it stood. */
	memcpy(iv, s, 16);
	fz_aes_setkey_dec(&aes, key, n * 8);
	fz_aes_crypt_cbc(&aes, FZ_AES_DECRYPT, len - 16, iv, s + 16, s);
	/* The last clear byte gives the padding length. With len 48 the clear text is 32 bytes and
	   s[31] is read; if it is 5, the string ends up 27 bytes long. */
	pad = s[len - 17];
	if (pad < 1 || pad > 16)
	{
		fz_warn(ctx, "invalid padding of encrypted string");
		pad = 0;
	}
	pdf_set_str_len(ctx, str, len - 16 - pad);
}

/* Walks arrays and dictionaries down to their strings. num and gen stay those of the enclosing
   object, since the strings in it share one key. */
static void fnk_crypt_obj(fz_context *ctx, pdf_crypt *crypt, pdf_obj *obj, int num, int gen)
{
	int i, n;
	int signature;

	/* A referenced object has a number and key of its own and is decrypted when it is loaded
	   itself; following the reference would use the wrong key. */
	if (pdf_is_indirect(ctx, obj))
		return;
	if (pdf_is_string(ctx, obj))
		fnk_decrypt_string(ctx, crypt, obj, num, gen);
	else if (pdf_is_array(ctx, obj))
	{
		n = pdf_array_len(ctx, obj);
		for (i = 0; i < n; i++)
			fnk_crypt_obj(ctx, crypt, pdf_array_get(ctx, obj, i), num, gen);
	}
	else if (pdf_is_dict(ctx, obj))
	{
		/* The Contents of a signature are never encrypted. */
		signature = fnk_is_signature(ctx, obj);
		n = pdf_dict_len(ctx, obj);
		for (i = 0; i < n; i++)
			if (!signature || !pdf_name_eq(ctx, pdf_dict_get_key(ctx, obj, i), PDF_NAME(Contents)))
				fnk_crypt_obj(ctx, crypt, pdf_dict_get_val(ctx, obj, i), num, gen);
	}
}

/* The record that decrypts what is read. */
static pdf_crypt *fnk_reader(pdf_crypt *crypt)
{
	/* A record for writing has a key the loaded file was not encrypted with. During a save,
	   reading therefore goes to source, and a NULL source means the data is read as it stands. */
	return crypt && crypt->saving ? crypt->source : crypt;
}

void pdf_crypt_obj(fz_context *ctx, pdf_crypt *crypt, pdf_obj *obj, int num, int gen)
{
	crypt = fnk_reader(crypt);
	if (crypt)
		fnk_crypt_obj(ctx, crypt, obj, num, gen);
}

/* Call this before a save starts reading through the new record. source must stay alive as long as
   crypt is used for reading, as no reference is taken. */
void fnk_crypt_save_over(fz_context *ctx, pdf_crypt *crypt, pdf_crypt *source)
{
	(void)ctx;
	crypt->saving = 1;
	crypt->source = source;
}

/* The loaded object num of the record's document, or NULL. */
static pdf_obj *fnk_loaded_object(fz_context *ctx, pdf_crypt *crypt, int num)
{
	pdf_xref_entry *entry;

	/* Object 0 is the head of the free list, and numbers past the table have no entry. A record
	   without a document finds nothing, so nothing is exempted from encryption through it. */
	if (!crypt->doc || num <= 0 || num >= pdf_xref_len(ctx, crypt->doc))
		return NULL;
	entry = pdf_get_xref_entry(ctx, crypt->doc, num);
	return entry ? entry->obj : NULL;
}

/* Metadata streams stay clear when the record says so. */
static int fnk_is_clear_metadata(fz_context *ctx, pdf_crypt *crypt, int num)
{
	pdf_obj *obj;

	if (crypt->encrypt_metadata)
		return 0;
	/* Only an object already in memory is looked at; nothing is loaded here. One not loaded shows
	   no Type and is treated as encrypted. */
	obj = fnk_loaded_object(ctx, crypt, num);
	return pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), PDF_NAME(Metadata))
		&& pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)), PDF_NAME(XML));
}

static int fnk_same_string(fz_context *ctx, pdf_obj *str, const unsigned char *s, size_t n)
{
	/* The lengths are compared first, so memcmp stays inside both buffers; the bytes may contain
	   zeros, which rules out strcmp. */
	return pdf_is_string(ctx, str) && pdf_to_str_len(ctx, str) == n && memcmp(pdf_to_str_buf(ctx, str), s, n) == 0;
}

/* The Contents of a signature of object num (the signature itself, or the field holding it). */
static int fnk_is_signature_contents(fz_context *ctx, pdf_crypt *crypt, int num, const unsigned char *s, size_t n)
{
	/* The writer hands over the object number and bytes, not the dictionary entry they came from,
	   so Contents can be recognized only by comparing bytes with those of the loaded object. */
	pdf_obj *obj = fnk_loaded_object(ctx, crypt, num);
	pdf_obj *value = pdf_dict_get(ctx, obj, PDF_NAME(V));

	if (pdf_is_dict(ctx, obj) && fnk_is_signature(ctx, obj)
		&& fnk_same_string(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Contents)), s, n))
		return 1;
	/* A signature referenced by V is written under its own number and caught by the first test;
	   this one is for a signature that sits directly in the field. */
	return !pdf_is_indirect(ctx, value) && pdf_is_dict(ctx, value) && fnk_is_signature(ctx, value)
		&& fnk_same_string(ctx, pdf_dict_get(ctx, value, PDF_NAME(Contents)), s, n);
}

static fz_stream *fnk_open_method(fz_context *ctx, fz_stream *chain, pdf_crypt *crypt, int method, int num, int gen)
{
	unsigned char key[32];
	int n;

	if (method == FNK_METHOD_RC4 || fnk_is_aes(method))
	{
		n = fnk_object_key(crypt, method, num, gen, key);
		return method == FNK_METHOD_RC4 ? fz_open_arc4(ctx, chain, key, n) : fz_open_aesd(ctx, chain, key, n);
	}
	/* Returns a new reference even when nothing is decrypted, so a caller can drop the result the
	   same way in every case. */
	return fz_keep_stream(ctx, chain);
}

/* Puts the decrypting filter for a stream of object num on top of chain. Clear metadata is judged
   by the record that does the reading, so the switch to source comes first. */
fz_stream *pdf_open_crypt(fz_context *ctx, fz_stream *chain, pdf_crypt *crypt, int num, int gen)
{
	crypt = fnk_reader(crypt);
	if (!crypt || fnk_is_clear_metadata(ctx, crypt, num))
		return fz_keep_stream(ctx, chain);
	return fnk_open_method(ctx, chain, crypt, crypt->stmf.method, num, gen);
}

fz_stream *pdf_open_crypt_with_filter(fz_context *ctx, fz_stream *chain, pdf_crypt *crypt, pdf_obj *name,
	int num, int gen)
{
	fnk_crypt_filter filter = {FNK_METHOD_NONE, 0};

	crypt = fnk_reader(crypt);
	if (!crypt)
		return fz_keep_stream(ctx, chain);
	pdf_parse_crypt_filter(ctx, &filter, crypt, name);
	return fnk_open_method(ctx, chain, crypt, filter.method, num, gen);
}

/* The writer's strings and streams alike take the string method. */
static int fnk_write_method(fz_context *ctx, pdf_crypt *crypt, int num)
{
	/* No record and clear metadata both mean plain output. pdf_encrypted_len and pdf_encrypt_data
	   both ask here, so the announced length and the written data follow the same choice. */
	if (!crypt || fnk_is_clear_metadata(ctx, crypt, num))
		return FNK_METHOD_NONE;
	return crypt->strf.method;
}

size_t pdf_encrypted_len(fz_context *ctx, pdf_crypt *crypt, int num, int gen, size_t len)
{
	(void)gen;
	if (!fnk_is_aes(fnk_write_method(ctx, crypt, num)))
		return len;
	/* One block for the IV, then the data padded to the next full block; a whole block of padding
	   is added when it already fits. Length 0 gives 32, 15 gives 32, 16 gives 48 and 20 gives 48.
	   RC4 keeps the length. */
	return 16 + (len / 16 + 1) * 16;
}

/* Receives the encrypted bytes piece by piece; the pieces lie in a local buffer, so they must be
   used or copied before returning. */
typedef void(fnk_out_fn)(fz_context *, void *, const unsigned char *, size_t);

static void fnk_encrypt_rc4(const unsigned char *key, int n, fnk_out_fn *out, fz_context *ctx, void *arg,
	const unsigned char *s, size_t len)
{
	unsigned char buf[256];
	fz_arc4 arc4;
	size_t chunk;

	/* The cipher is set up once and its state runs on through the chunks, so the output does not
	   depend on the chunk size. */
	fz_arc4_init(&arc4, key, n);
	for (; len > 0; s += chunk, len -= chunk)
	{
		chunk = len > sizeof(buf) ? sizeof(buf) : len;
		fz_arc4_encrypt(&arc4, buf, s, chunk);
		out(ctx, arg, buf, chunk);
	}
}

static void fnk_encrypt_aes(const unsigned char *key, int n, fnk_out_fn *out, fz_context *ctx, void *arg,
	const unsigned char *s, size_t len)
{
	unsigned char buf[256], iv[16], last[16];
	size_t chunk, rest;
	fz_aes aes;

	fnk_random(ctx, iv, 16);
	/* The IV has to go out before the first encryption, because fz_aes_crypt_cbc updates it in
	   place to chain one chunk to the next. */
	out(ctx, arg, iv, 16);
	fz_aes_setkey_enc(&aes, key, n * 8);
	for (; len >= 16; s += chunk, len -= chunk)
	{
		/* Whole blocks only: 300 bytes go out as 256 and then 32, leaving 12 for the last block. */
		chunk = len > sizeof(buf) ? sizeof(buf) : len & ~(size_t)15;
		fz_aes_crypt_cbc(&aes, FZ_AES_ENCRYPT, chunk, iv, s, buf);
		out(ctx, arg, buf, chunk);
	}
	rest = len;
	memcpy(last, s, rest);
	/* The last block is always written, filled with its own padding count: 12 remaining bytes get
	   four bytes of value 4, and no remaining bytes give sixteen of value 16. fnk_decrypt_string
	   reads that count back. */
	memset(last + rest, (int)(16 - rest), 16 - rest);
	fz_aes_crypt_cbc(&aes, FZ_AES_ENCRYPT, 16, iv, last, buf);
	out(ctx, arg, buf, 16);
}

/* Encrypts a string or stream of object num and passes it to the callback. Signature Contents go
   out untouched, as the hex string must be exactly what the signer filled in. */
void pdf_encrypt_data(fz_context *ctx, pdf_crypt *crypt, int num, int gen,
	void (*fmt_str_out)(fz_context *, void *, const unsigned char *, size_t), void *arg, const unsigned char *s,
	size_t n)
{
	int method = fnk_write_method(ctx, crypt, num);
	unsigned char key[32];
	int len;

	if (method == FNK_METHOD_NONE || fnk_is_signature_contents(ctx, crypt, num, s, n))
	{
		fmt_str_out(ctx, arg, s, n);
		return;
	}
	len = fnk_object_key(crypt, method, num, gen, key);
	if (method == FNK_METHOD_RC4)
		fnk_encrypt_rc4(key, len, fmt_str_out, ctx, arg, s, n);
	else
		fnk_encrypt_aes(key, len, fmt_str_out, ctx, arg, s, n);
}

/* ---- the public-key handler ---- */

static const unsigned char *fnk_recipient_bytes(fz_context *ctx, pdf_obj *recipients, int i, size_t *len)
{
	pdf_obj *str = pdf_array_get(ctx, recipients, i);

	*len = pdf_to_str_len(ctx, str);
	/* An empty or non-string entry throws. The upper bound keeps the length valid for the OpenSSL
	   calls that take a signed number. */
	if (!pdf_is_string(ctx, str) || *len == 0 || *len > INT_MAX)
		fz_throw(ctx, FZ_ERROR_GENERIC, "parse recipient fail");
	return (const unsigned char *)pdf_to_str_buf(ctx, str);
}

/* The digest of the seed, the recipient strings and the metadata pad; NULL when it went well, else
 * the failure. */
static const char *fnk_pubsec_digest(fz_context *ctx, pdf_crypt *crypt, EVP_MD_CTX *md, const unsigned char *seed,
	unsigned char *digest, unsigned int *size)
{
	/* SHA-1 gives 20 bytes, enough for keys up to 160 bits; a 256-bit key needs the 32 bytes of
	   SHA-256. */
	const EVP_MD *type = crypt->strf.length == 256 ? EVP_sha256() : EVP_sha1();
	const unsigned char *bytes;
	size_t len;
	int i, n = pdf_array_len(ctx, crypt->recipients);

	if (!EVP_DigestInit_ex(md, type, NULL))
		return "EVP_DigestInit_ex fail";
	if (!EVP_DigestUpdate(md, seed, FNK_SEED_SIZE))
		return "EVP_DigestUpdate fail";
	/* The envelopes are hashed as stored and in array order. The reader therefore gets the
	   writer's key only if the array comes back unchanged. */
	for (i = 0; i < n; i++)
	{
		bytes = fnk_recipient_bytes(ctx, crypt->recipients, i, &len);
		if (!EVP_DigestUpdate(md, bytes, len))
			return "EVP_DigestUpdate envelopedData fail";
	}
	/* The same mark for clear metadata as in fnk_standard_key, here without regard to the
	   revision. */
	if (!crypt->encrypt_metadata && !EVP_DigestUpdate(md, "\xff\xff\xff\xff", 4))
		return "EVP_DigestUpdate metadataPad fail";
	if (!EVP_DigestFinal_ex(md, digest, size))
		return "EVP_DigestFinal_ex fail";
	return NULL;
}

void pdf_compute_pubsec_global_encrypt_key(fz_context *ctx, pdf_crypt *crypt, const unsigned char *seed)
{
	unsigned char digest[EVP_MAX_MD_SIZE];
	unsigned int size = 0;
	const char *failure = NULL;
	EVP_MD_CTX *md = EVP_MD_CTX_new();

	if (!md)
		fz_throw(ctx, FZ_ERROR_MEMORY, "EVP_DigestInit_ex fail");
	fz_var(failure);
	/* A malformed recipient throws from inside the digest, so the context is released in the
	   always block. OpenSSL failures come back as text and are thrown after it is gone. */
	fz_try(ctx)
		failure = fnk_pubsec_digest(ctx, crypt, md, seed, digest, &size);
	fz_always(ctx)
		EVP_MD_CTX_free(md);
	fz_catch(ctx)
		fz_rethrow(ctx);
	if (failure)
		fz_throw(ctx, FZ_ERROR_GENERIC, "%s", failure);
	/* Guards the copy below: 128 bits take 16 of SHA-1's 20 bytes, while 256 bits with a SHA-1
	   digest would read past what was produced. */
	if (crypt->length <= 0 || crypt->length % 8 || crypt->length / 8 > (int)size)
		fz_throw(ctx, FZ_ERROR_GENERIC, "crypt->length error");
	memset(crypt->key, 0, sizeof(crypt->key));
	memcpy(crypt->key, digest, crypt->length / 8);
}

/* What opening an envelope came to. */
enum
{
	FNK_ENVELOPE_PASSED, /* not an envelope, or none of its recipients is at hand */
	FNK_ENVELOPE_OPENED,
	/* An envelope whose recipient list is empty; unlike PASSED it ends the search with an error. */
	FNK_ENVELOPE_NO_RECIPIENT,
	/* A matching key was found, but decryption failed, the message was not 24 bytes long or the
	   certificate could not be encoded. */
	FNK_ENVELOPE_FAILED,
};

/* The 24 bytes of the envelope for the key at hand; the certificate's DER into *der. */
static int fnk_decrypt_envelope(PKCS7 *p7, EVP_PKEY *key, X509 *cert, unsigned char *message, unsigned char **der,
	int *der_len)
{
	BIO *out = BIO_new(BIO_s_mem());
	char *data = NULL;
	long len = 0;
	int result = FNK_ENVELOPE_FAILED;

	if (out && gm_pkcs7_decrypt(p7, key, cert, out, 0))
		len = BIO_get_mem_data(out, &data);
	if (len == FNK_MESSAGE_SIZE && data)
	{
		/* data points into the memory BIO, so it must be copied before the BIO is freed. */
		memcpy(message, data, FNK_MESSAGE_SIZE);
		*der = NULL;
		*der_len = i2d_X509(cert, der);
		/* On success *der is memory from OpenSSL that the caller must release with OPENSSL_free;
		   fnk_take_cert does so. */
		result = *der_len > 0 ? FNK_ENVELOPE_OPENED : FNK_ENVELOPE_FAILED;
	}
	BIO_free(out);
	return result;
}

static int fnk_open_envelope(const unsigned char *bytes, size_t len, unsigned char *message, unsigned char **der,
	int *der_len)
{
	const unsigned char *p = bytes;
	PKCS7 *p7 = d2i_PKCS7(NULL, &p, (long)len);
	STACK_OF(PKCS7_RECIP_INFO) *infos;
	PKCS7_RECIP_INFO *info;
	EVP_PKEY *key;
	X509 *cert;
	int i, n, result = FNK_ENVELOPE_PASSED;

	/* An entry that does not parse or is of another type is passed over, so one odd entry does not
	   hide a usable envelope after it. */
	if (!p7 || !gm_pkcs7_type_is(p7, NID_pkcs7_enveloped) || !gm_pkcs7_to_standard(p7, NULL))
	{
		PKCS7_free(p7);
		return FNK_ENVELOPE_PASSED;
	}
	infos = p7->d.enveloped ? p7->d.enveloped->recipientinfo : NULL;
	n = sk_PKCS7_RECIP_INFO_num(infos);
	if (n <= 0)
		result = FNK_ENVELOPE_NO_RECIPIENT;
	/* The search ends at the first recipient whose key is at hand, even if decrypting then fails;
	   later recipients are not tried. */
	for (i = 0; i < n && result == FNK_ENVELOPE_PASSED; i++)
	{
		info = sk_PKCS7_RECIP_INFO_value(infos, i);
		key = NULL;
		cert = NULL;
		if (find_key_by_issuer_and_serial(info->issuer_and_serial, 1, "MY", &key, &cert) == 1 && key && cert)
			result = fnk_decrypt_envelope(p7, key, cert, message, der, der_len);
		/* Freed on each turn, since a lookup may have filled one of the two without the other;
		   both were set to NULL first, which the free functions accept. */
		EVP_PKEY_free(key);
		X509_free(cert);
	}
	PKCS7_free(p7);
	return result;
}

/* Copies the certificate into fz_malloc memory, where pdf_drop_crypt can free it, and releases der
   in every case, even when the allocation throws. */
static void fnk_take_cert(fz_context *ctx, pdf_crypt *crypt, unsigned char *der, int len)
{
	fz_try(ctx)
	{
		fz_free(ctx, crypt->cert);
		crypt->cert = fz_malloc(ctx, (size_t)len);
		memcpy(crypt->cert, der, (size_t)len);
		crypt->cert_len = len;
	}
	fz_always(ctx)
		OPENSSL_free(der);
	fz_catch(ctx)
	{
		/* If fz_malloc throws, crypt->cert still points to the buffer just freed; clearing it
		   keeps pdf_drop_crypt from freeing it twice. */
		crypt->cert = NULL;
		crypt->cert_len = 0;
		fz_rethrow(ctx);
	}
}

/* Opens the first envelope for which a private key is at hand and takes certificate, permissions
   and file key from it. The record's lengths and encrypt_metadata must be final before the call.
   It throws if no envelope opens. */
void pdf_parse_recipients(fz_context *ctx, pdf_crypt *crypt, pdf_obj *dict)
{
	pdf_obj *recipients = pdf_dict_gets(ctx, dict, "Recipients");
	unsigned char message[FNK_MESSAGE_SIZE];
	unsigned char *der = NULL;
	int i, n, der_len = 0, result = FNK_ENVELOPE_PASSED;
	const unsigned char *bytes;
	size_t len;

	if (!pdf_is_array(ctx, recipients))
		fz_throw(ctx, FZ_ERROR_GENERIC, "Crypt Filter parse recipients error (%d 0 R)", pdf_to_num(ctx, crypt->cf));
	pdf_drop_obj(ctx, crypt->recipients);
	/* Stored before the key is computed, because the digest runs over crypt->recipients, including
	   the envelopes meant for others. */
	crypt->recipients = pdf_keep_obj(ctx, recipients);
	n = pdf_array_len(ctx, recipients);
	for (i = 0; i < n && result == FNK_ENVELOPE_PASSED; i++)
	{
		bytes = fnk_recipient_bytes(ctx, recipients, i, &len);
		result = fnk_open_envelope(bytes, len, message, &der, &der_len);
	}
	if (result == FNK_ENVELOPE_NO_RECIPIENT)
		fz_throw(ctx, FZ_ERROR_GENERIC, "parse recipient num is 0");
	if (result == FNK_ENVELOPE_FAILED)
		fz_throw(ctx, FZ_ERROR_GENERIC, "decrypt data fail");
	if (result != FNK_ENVELOPE_OPENED)
		fz_throw(ctx, FZ_ERROR_GENERIC, "not found useful recipient");
	fnk_take_cert(ctx, crypt, der, der_len);
	/* The permissions follow the seed with the high byte first: ff ff ff fc gives -4. The password
	   handler hashes them the other way round. */
	crypt->p = (int)((unsigned)message[20] << 24 | (unsigned)message[21] << 16 | (unsigned)message[22] << 8
		| message[23]);
	pdf_compute_pubsec_global_encrypt_key(ctx, crypt, message);
}

/* ---- new records for writing ---- */

static void fnk_set_filters(pdf_crypt *crypt, int method, int length)
{
	crypt->length = length;
	crypt->stmf.method = crypt->strf.method = method;
	crypt->stmf.length = crypt->strf.length = length;
}

/* Picks version, revision and key length for an algorithm. It has to run before any key is made,
   since the password and key functions branch on revision and length. */
static void fnk_set_method(fz_context *ctx, pdf_crypt *crypt, int do_encrypt, int encrypt_metadata)
{
	crypt->encrypt_metadata = encrypt_metadata != 0;
	switch (do_encrypt)
	{
	case PDF_ENCRYPT_RC4_40:
		crypt->v = 1;
		crypt->r = 2;
		/* Revision 2 has no way to record clear metadata, so the caller's wish is overridden here. */
		crypt->encrypt_metadata = 1;
		fnk_set_filters(crypt, FNK_METHOD_RC4, 40);
		break;
	case PDF_ENCRYPT_RC4_128:
		/* Clear metadata needs version 4 with its crypt filters and the key mark of revision 4;
		   otherwise the simpler version 2 with revision 3 is enough. */
		crypt->v = crypt->encrypt_metadata ? 2 : 4;
		crypt->r = crypt->encrypt_metadata ? 3 : 4;
		fnk_set_filters(crypt, FNK_METHOD_RC4, 128);
		break;
	case PDF_ENCRYPT_AES_128:
		crypt->v = 4;
		crypt->r = 4;
		fnk_set_filters(crypt, FNK_METHOD_AESV2, 128);
		break;
	case PDF_ENCRYPT_AES_256:
		crypt->v = 5;
		crypt->r = 6;
		fnk_set_filters(crypt, FNK_METHOD_AESV3, 256);
		break;
	default:
		fz_throw(ctx, FZ_ERROR_GENERIC, "invalid encryption method");
	}
}

/* O, U and the file key of revisions 2 to 4; an empty owner password is the user's. */
static void fnk_standard_entries_r4(fz_context *ctx, pdf_crypt *crypt, const char *owner_password,
	const char *user_password)
{
	unsigned char owner[32], user[32], key[16];
	size_t owner_len, user_len = fnk_password_bytes(crypt, user_password, user);

	owner_len = fnk_password_bytes(crypt, *owner_password ? owner_password : user_password, owner);
	fnk_owner_key(crypt, owner, owner_len, key);
	/* O is finished first because the file key hashes it, and U comes last because it is encrypted
	   with the file key. The identifier and permissions must already be in the record. */
	fnk_pad_password(user, user_len, crypt->o);
	fnk_rc4_rounds(key, fnk_key_bytes(crypt), crypt->o, 32, crypt->r == 2 ? 0 : 19, 0);
	fnk_standard_key(ctx, crypt, user, user_len, crypt->key);
	fnk_standard_u(ctx, crypt, crypt->key, crypt->u);
}

/* One password's hash, salts and key entry of revision 6; udata is U for the owner. */
static void fnk_password_entry_r6(pdf_crypt *crypt, const char *password, const unsigned char *salts,
	const unsigned char *udata, unsigned char *entry, unsigned char *key_entry)
{
	unsigned char pw[FNK_PASSWORD_MAX], hash[32];
	size_t len = fnk_password_bytes(crypt, password, pw);

	/* The first 8 salt bytes make the stored hash and the other 8 the hash that wraps the file
	   key. They are stored in that order behind the hash, where fnk_key_r6 looks for them at
	   offsets 32 and 40. */
	fnk_hash_r6(6, pw, len, salts, udata, entry);
	memcpy(entry + 32, salts, 16);
	fnk_hash_r6(6, pw, len, salts + 8, udata, hash);
	fnk_aes256_cbc(FZ_AES_ENCRYPT, hash, crypt->key, 32, key_entry);
}

static void fnk_standard_entries_r6(fz_context *ctx, pdf_crypt *crypt, const char *owner_password,
	const char *user_password)
{
	unsigned char salts[32], perms[16];
	int i;

	/* The file key is random and does not depend on a password; both passwords merely wrap the
	   same key. */
	fnk_random(ctx, crypt->key, 32);
	fnk_random(ctx, salts, 32);
	fnk_password_entry_r6(crypt, user_password, salts, NULL, crypt->u, crypt->ue);
	/* The user entry must be complete before this call, since the owner's hashes cover all 48
	   bytes of U. */
	fnk_password_entry_r6(crypt, owner_password, salts + 16, crypt->u, crypt->o, crypt->oe);
	/* Perms repeats the permissions, low byte first, then four ff bytes, T or F for the metadata,
	   the letters adb and four random bytes, 16 in all, encrypted under the file key. */
	for (i = 0; i < 4; i++)
		perms[i] = ((unsigned)crypt->p >> (8 * i)) & 0xff;
	memset(perms + 4, 0xff, 4);
	perms[8] = crypt->encrypt_metadata ? 'T' : 'F';
	memcpy(perms + 9, "adb", 3);
	fnk_random(ctx, perms + 12, 4);
	fnk_aes256_cbc(FZ_AES_ENCRYPT, crypt->key, perms, 16, crypt->perms);
}

static void fnk_fill_encrypt(fz_context *ctx, pdf_crypt *crypt, const char *owner_password,
	const char *user_password, pdf_obj *recipients, int permissions)
{
	if (recipients)
	{
		crypt->handler = FNK_HANDLER_PUBSEC;
		crypt->p = permissions;
		/* The certificates take the place of passwords, and the permissions travel inside the
		   envelopes, unmasked. */
		pdf_construct_recipients_with_same_permission(ctx, crypt->doc, crypt, recipients);
		return;
	}
	crypt->handler = FNK_HANDLER_STANDARD;
	/* Keeps the bits a caller may choose, sets the reserved ones and clears the lowest two. A
	   request of 4 becomes FFFFF0C4, which is -3900, and all bits set becomes -4. This must
	   precede the entries, which include p. */
	crypt->p = (int)(((unsigned)permissions & 0xF3Cu) | 0xFFFFF0C0u);
	if (crypt->r >= 5)
		fnk_standard_entries_r6(ctx, crypt, owner_password ? owner_password : "", user_password ? user_password : "");
	else
		fnk_standard_entries_r4(ctx, crypt, owner_password ? owner_password : "", user_password ? user_password : "");
}

/* Builds a record for writing, owned by the caller. recipients selects the public-key handler, and
   NULL passwords count as empty. id is the identifier string itself, unlike in pdf_new_crypt,
   which takes the array. */
pdf_crypt *fnk_new_encrypt(fz_context *ctx, pdf_document *doc, const char *owner_password,
	const char *user_password, pdf_obj *recipients, pdf_obj *id, int permissions, int do_encrypt,
	int encrypt_metadata)
{
	pdf_crypt *crypt = fz_malloc_struct(ctx, pdf_crypt);

	crypt->doc = doc;
	fz_try(ctx)
	{
		/* The order matters: the method sets the revision and key length, the identifier goes into
		   older keys, and the last step uses both. */
		fnk_set_method(ctx, crypt, do_encrypt, encrypt_metadata);
		fnk_keep_id(ctx, crypt, id);
		fnk_fill_encrypt(ctx, crypt, owner_password, user_password, recipients, permissions);
	}
	fz_catch(ctx)
	{
		pdf_drop_crypt(ctx, crypt);
		fz_rethrow(ctx);
	}
	return crypt;
}

/* MuPDF's own entry point: passwords only, metadata encrypted, and no document attached, so the
   lookups of loaded objects find nothing through this record. */
pdf_crypt *pdf_new_encrypt(fz_context *ctx, const char *opwd_utf8, const char *upwd_utf8, pdf_obj *id,
	int permissions, int algorithm)
{
	return fnk_new_encrypt(ctx, NULL, opwd_utf8, upwd_utf8, NULL, id, permissions, algorithm, 1);
}

/* The DER of an envelope of the 24-byte message for the certificates from first on whose
 * permissions equal first's; NULL with the failure in *failure. */
static unsigned char *fnk_seal_group(fz_context *ctx, pdf_obj *certs, const int *permissions, int first,
	const unsigned char *message, int *len, const char **failure)
{
	STACK_OF(X509) *stack = sk_X509_new_null();
	const unsigned char *p;
	unsigned char *der = NULL;
	PKCS7 *p7 = NULL;
	BIO *in = NULL;
	X509 *cert;
	int i, n = pdf_array_len(ctx, certs);

	*failure = stack ? NULL : "encrypt by recipients fail";
	for (i = first; i < n && !*failure; i++)
	{
		/* These certificates get an envelope of their own, as the permissions are part of the
		   sealed message. */
		if (permissions[i] != permissions[first])
			continue;
		p = (const unsigned char *)pdf_to_str_buf(ctx, pdf_array_get(ctx, certs, i));
		cert = d2i_X509(NULL, &p, (long)pdf_to_str_len(ctx, pdf_array_get(ctx, certs, i)));
		/* The stack owns a certificate once it has been pushed and frees it below; one that could
		   not be pushed has to be freed here. */
		if (!cert || !sk_X509_push(stack, cert))
		{
			X509_free(cert);
			*failure = "read recipient certificate fail";
		}
	}
	if (!*failure)
	{
		in = BIO_new_mem_buf(message, FNK_MESSAGE_SIZE);
		p7 = in ? PKCS7_encrypt(stack, in, EVP_rc2_cbc(), PKCS7_BINARY) : NULL;
		*len = p7 ? i2d_PKCS7(p7, &der) : 0;
		if (*len <= 0)
			*failure = "encrypt by recipients fail";
	}
	PKCS7_free(p7);
	BIO_free(in);
	sk_X509_pop_free(stack, X509_free);
	return *failure ? NULL : der;
}

/* True when no earlier entry has the same permissions as entry i, so each distinct value starts a
   group exactly once. */
static int fnk_first_with(const int *permissions, int i)
{
	int j;

	for (j = 0; j < i; j++)
		if (permissions[j] == permissions[i])
			return 0;
	return 1;
}

/* Adds a copy of the envelope to the recipients and frees der whether or not the array could grow. */
static void fnk_append_envelope(fz_context *ctx, pdf_crypt *crypt, unsigned char *der, int len)
{
	fz_try(ctx)
		pdf_array_push_string(ctx, crypt->recipients, (const char *)der, (size_t)len);
	fz_always(ctx)
		OPENSSL_free(der);
	fz_catch(ctx)
		fz_rethrow(ctx);
}

/* Seals one envelope for each distinct permission value and derives the file key. permissions
   needs one entry per certificate. With values A, B, A there are two envelopes, the first for
   certificates 0 and 2, the second for 1. */
void pdf_construct_recipients(fz_context *ctx, pdf_document *doc, pdf_crypt *crypt, pdf_obj *certs,
	const int *permissions)
{
	unsigned char message[FNK_MESSAGE_SIZE];
	const char *failure;
	unsigned char *der;
	int i, len, n = pdf_array_len(ctx, certs);

	if (n <= 0)
		fz_throw(ctx, FZ_ERROR_GENERIC, "encrypt by recipients fail");
	/* One seed serves all groups, since the recipients must arrive at the same file key; just the
	   four permission bytes change from envelope to envelope. */
	fnk_random(ctx, message, FNK_SEED_SIZE);
	if (!crypt->recipients)
		crypt->recipients = pdf_new_array(ctx, doc, n);
	for (i = 0; i < n; i++)
	{
		if (!fnk_first_with(permissions, i))
			continue;
		message[20] = ((unsigned)permissions[i] >> 24) & 0xff;
		message[21] = ((unsigned)permissions[i] >> 16) & 0xff;
		message[22] = ((unsigned)permissions[i] >> 8) & 0xff;
		message[23] = (unsigned)permissions[i] & 0xff;
		der = fnk_seal_group(ctx, certs, permissions, i, message, &len, &failure);
		if (!der)
			fz_throw(ctx, FZ_ERROR_GENERIC, "%s", failure);
		fnk_append_envelope(ctx, crypt, der, len);
	}
	/* Comes after the loop because the digest covers the complete array. The permissions left in
	   message from the last group do no harm, as the first 20 bytes alone are hashed. */
	pdf_compute_pubsec_global_encrypt_key(ctx, crypt, message);
}

void pdf_construct_recipients_with_same_permission(fz_context *ctx, pdf_document *doc, pdf_crypt *crypt,
	pdf_obj *certs)
{
	int n = pdf_array_len(ctx, certs);
	int *permissions;
	int i;

	if (n <= 0)
		fz_throw(ctx, FZ_ERROR_GENERIC, "encrypt by recipients fail");
	/* Copies the record's p for each certificate, so crypt->p must be set beforehand; equal values
	   then lead to a single shared envelope. */
	permissions = fz_malloc_array(ctx, n, int);
	for (i = 0; i < n; i++)
		permissions[i] = crypt->p;
	fz_try(ctx)
		pdf_construct_recipients(ctx, doc, crypt, certs, permissions);
	fz_always(ctx)
		fz_free(ctx, permissions);
	fz_catch(ctx)
		fz_rethrow(ctx);
}

/* ---- the record's accessors ---- */

int pdf_crypt_version(fz_context *ctx, pdf_crypt *crypt)
{
	(void)ctx;
	/* This and the following accessors accept NULL for an unencrypted document and return 0 or
	   NULL then. */
	return crypt ? crypt->v : 0;
}

int pdf_crypt_revision(fz_context *ctx, pdf_crypt *crypt)
{
	(void)ctx;
	return crypt ? crypt->r : 0;
}

char *pdf_crypt_method(fz_context *ctx, pdf_crypt *crypt)
{
	(void)ctx;
	/* Reports the stream method; strings may use another one if StmF and StrF differ. */
	return (char *)fnk_method_name(crypt ? crypt->stmf.method : FNK_METHOD_NONE);
}

int pdf_crypt_length(fz_context *ctx, pdf_crypt *crypt)
{
	(void)ctx;
	return crypt ? crypt->length : 0;
}

int pdf_crypt_permissions(fz_context *ctx, pdf_crypt *crypt)
{
	(void)ctx;
	return crypt ? crypt->p : 0;
}

int pdf_crypt_encrypt_metadata(fz_context *ctx, pdf_crypt *crypt)
{
	(void)ctx;
	return crypt ? crypt->encrypt_metadata : 0;
}

unsigned char *pdf_crypt_owner_password(fz_context *ctx, pdf_crypt *crypt)
{
	(void)ctx;
	/* Points into the record, as the next accessors of this kind do, so it is valid until
	   pdf_drop_crypt. The bytes may contain zeros, and how many count depends on the revision. */
	return crypt ? crypt->o : NULL;
}

unsigned char *pdf_crypt_user_password(fz_context *ctx, pdf_crypt *crypt)
{
	(void)ctx;
	return crypt ? crypt->u : NULL;
}

unsigned char *pdf_crypt_owner_encryption(fz_context *ctx, pdf_crypt *crypt)
{
	(void)ctx;
	return crypt ? crypt->oe : NULL;
}

unsigned char *pdf_crypt_user_encryption(fz_context *ctx, pdf_crypt *crypt)
{
	(void)ctx;
	return crypt ? crypt->ue : NULL;
}

unsigned char *pdf_crypt_permissions_encryption(fz_context *ctx, pdf_crypt *crypt)
{
	(void)ctx;
	return crypt ? crypt->perms : NULL;
}

unsigned char *pdf_crypt_key(fz_context *ctx, pdf_crypt *crypt)
{
	(void)ctx;
	return crypt ? crypt->key : NULL;
}

const char *pdf_crypt_filter_name(fz_context *ctx, pdf_crypt *crypt)
{
	(void)ctx;
	if (crypt && crypt->handler == FNK_HANDLER_STANDARD)
		return "Standard";
	if (crypt && crypt->handler == FNK_HANDLER_PUBSEC)
		return "Adobe.PubSec";
	return NULL;
}

pdf_obj *pdf_crypt_recipients(fz_context *ctx, pdf_crypt *crypt)
{
	(void)ctx;
	/* Borrowed: the record keeps its reference, so a caller who wants to hold on to the array must
	   keep it itself. */
	return crypt ? crypt->recipients : NULL;
}

void pdf_print_crypt(fz_context *ctx, fz_output *out, pdf_crypt *crypt)
{
	int i;

	if (!crypt)
		return;
	fz_write_printf(ctx, out, "crypt {\n\thandler=%s v=%d length=%d\n", pdf_crypt_filter_name(ctx, crypt),
		crypt->v, crypt->length);
	fz_write_printf(ctx, out, "\tstmf method=%s length=%d\n", fnk_method_name(crypt->stmf.method),
		crypt->stmf.length);
	fz_write_printf(ctx, out, "\tstrf method=%s length=%d\n", fnk_method_name(crypt->strf.method),
		crypt->strf.length);
	fz_write_printf(ctx, out, "\tr=%d p=%d encrypt_metadata=%d\n\to=<", crypt->r, crypt->p, crypt->encrypt_metadata);
	/* The first 32 bytes: all of O for revisions 2 to 4, and the hash without its salts for 5 and
	   6. The file key is not printed. */
	for (i = 0; i < 32; i++)
		fz_write_printf(ctx, out, "%02x", crypt->o[i]);
	fz_write_printf(ctx, out, ">\n\tu=<");
	for (i = 0; i < 32; i++)
		fz_write_printf(ctx, out, "%02x", crypt->u[i]);
	fz_write_printf(ctx, out, ">\n}\n");
}

int pdf_document_permissions(fz_context *ctx, pdf_document *doc)
{
	(void)ctx;
	/* An unencrypted document allows everything, so all bits are set here, whereas
	   pdf_crypt_permissions returns 0 for a missing record. */
	return doc->crypt ? doc->crypt->p : ~0;
}

int pdf_has_permission(fz_context *ctx, pdf_document *doc, fz_permission p)
{
	(void)ctx;
	if (!doc->crypt)
		return 1;
	/* True as soon as one of the bits in p is granted, so ask for one permission at a time. */
	return (doc->crypt->p & p) != 0;
}

int pdf_needs_certificate(fz_context *ctx, pdf_document *doc)
{
	(void)ctx;
	return doc && doc->crypt && doc->crypt->handler == FNK_HANDLER_PUBSEC;
}

int fz_needs_certificate(fz_context *ctx, fz_document *doc)
{
	/* Documents of other formats give no PDF document and so need no certificate. */
	pdf_document *pdf = doc ? pdf_document_from_fz_document(ctx, doc) : NULL;

	return pdf ? pdf_needs_certificate(ctx, pdf) : 0;
}

/* Returns the certificate's length in bytes and copies it if *buf is set. Call it first without a
   buffer to learn the length, then with one at least that large, as no size is passed in. It
   returns 0 for password or clear documents. */
int pdf_get_crypt_cert(fz_context *ctx, pdf_document *doc, unsigned char **buf)
{
	pdf_crypt *crypt = doc ? doc->crypt : NULL;

	(void)ctx;
	if (!crypt)
		return 0;
	if (crypt->handler == FNK_HANDLER_PUBSEC && buf && *buf && crypt->cert_len > 0)
		memcpy(*buf, crypt->cert, (size_t)crypt->cert_len);
	return crypt->cert_len;
}

/* Returns 0 for a document without encryption and leaves the outputs untouched; otherwise it
   returns 1 and fills those that are not NULL. */
int pdf_get_crypt_info(fz_context *ctx, pdf_document *doc, int *method, int *length, int *permissions,
	int *encrypt_metadata)
{
	pdf_crypt *crypt = doc ? doc->crypt : NULL;

	(void)ctx;
	if (!crypt)
		return 0;
	/* 1 stands for RC4, 2 for AES of either length and 0 for none, judged by the stream filter. */
	if (method)
		*method = crypt->stmf.method == FNK_METHOD_RC4 ? 1 : fnk_is_aes(crypt->stmf.method) ? 2 : 0;
	if (length)
		*length = crypt->length;
	if (permissions)
		*permissions = crypt->p;
	if (encrypt_metadata)
		*encrypt_metadata = crypt->encrypt_metadata;
	return 1;
}

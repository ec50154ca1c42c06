#include "pkcs7-signer.h"

#include "pkcs7-openssl.h"
#include "pkcs7-revocation.h"
#include "pkcs7-timestamp.h"

#include "helpers/cert-chain-ossl.h"

#include "norbex_c_entries.h"

#include "gm_pkcs12.h"
#include "gm_pkcs7.h"
#include "gm_pkcs7_sm2.h"

#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <limits.h>
#include <stdio.h>
#include <string.h>

#define FNK_NAME_SIZE 8192
#define FNK_READ_SIZE 4096

typedef struct
{
	pdf_pkcs7_signer base; /* first: MuPDF calls through it */
	fz_context *ctx;
	int refs;
	X509 *cert;
	EVP_PKEY *key;
	char *tsa_url;
} fnk_signer;

/* What the bags of a PKCS#12 file hold: the first key, and every certificate in order. */
typedef struct
{
	EVP_PKEY *key;
	STACK_OF(X509) *certs;
} fnk_pfx_items;

static pdf_pkcs7_signer *keep_signer(fz_context *ctx, pdf_pkcs7_signer *base)
{
	fnk_signer *signer = (fnk_signer *)base;

	(void)ctx;
	fz_lock(signer->ctx, FZ_LOCK_ALLOC);
	if (signer->refs > 0)
		signer->refs++;
	fz_unlock(signer->ctx, FZ_LOCK_ALLOC);
	return base;
}

static void drop_signer(fz_context *ctx, pdf_pkcs7_signer *base)
{
	fnk_signer *signer = (fnk_signer *)base;
	int last;

	(void)ctx;
	if (!signer)
		return;
	fz_lock(signer->ctx, FZ_LOCK_ALLOC);
	last = --signer->refs == 0;
	fz_unlock(signer->ctx, FZ_LOCK_ALLOC);
	if (!last)
		return;
	X509_free(signer->cert);
	EVP_PKEY_free(signer->key);
	fz_free(signer->ctx, signer->tsa_url);
	fz_free(signer->ctx, signer);
}

static pdf_pkcs7_distinguished_name *signer_designated_name(fz_context *ctx, pdf_pkcs7_signer *base)
{
	return x509_designated_name(ctx, ((fnk_signer *)base)->cert);
}

static size_t max_digest_size(fz_context *ctx, pdf_pkcs7_signer *base)
{
	int len = 0;

	(void)ctx;
	if (!signer_create_digest(base, NULL, NULL, NULL, &len))
		return 0;
	return (size_t)len + FNK_SIGNER_MARGIN;
}

/* MuPDF's create_digest: the length written, 0 on failure. */
static int create_digest(fz_context *ctx, pdf_pkcs7_signer *base, fz_stream *in, unsigned char *digest,
	size_t digest_len)
{
	int len = digest_len > INT_MAX ? INT_MAX : (int)digest_len;

	(void)ctx;
	return signer_create_digest(base, ((fnk_signer *)base)->tsa_url, in, digest, &len) ? len : 0;
}

static void fnk_take_bags(const STACK_OF(PKCS12_SAFEBAG) *bags, const char *pw, fnk_pfx_items *items);

static void fnk_take_bag(PKCS12_SAFEBAG *bag, const char *pw, fnk_pfx_items *items)
{
	PKCS8_PRIV_KEY_INFO *p8;
	EVP_PKEY *key = NULL;
	X509 *cert;

	switch (PKCS12_SAFEBAG_get_nid(bag))
	{
	case NID_keyBag:
		key = EVP_PKCS82PKEY(PKCS12_SAFEBAG_get0_p8inf(bag));
		break;
	case NID_pkcs8ShroudedKeyBag:
		/* A bag that does not decrypt with the password is passed over. */
		if ((p8 = PKCS12_decrypt_skey(bag, pw, -1)))
		{
			key = EVP_PKCS82PKEY(p8);
			PKCS8_PRIV_KEY_INFO_free(p8);
		}
		break;
	case NID_certBag:
		if (PKCS12_SAFEBAG_get_bag_nid(bag) == NID_x509Certificate && (cert = PKCS12_SAFEBAG_get1_cert(bag))
			&& !sk_X509_push(items->certs, cert))
			X509_free(cert);
		break;
	case NID_safeContentsBag:
		fnk_take_bags(PKCS12_SAFEBAG_get0_safes(bag), pw, items);
		break;
	default:
		break;
	}
	if (key && items->key)
		EVP_PKEY_free(key);
	else if (key)
		items->key = key;
}

static void fnk_take_bags(const STACK_OF(PKCS12_SAFEBAG) *bags, const char *pw, fnk_pfx_items *items)
{
	int i;

	for (i = 0; i < sk_PKCS12_SAFEBAG_num(bags); i++)
		fnk_take_bag(sk_PKCS12_SAFEBAG_value(bags, i), pw, items);
}

/* The bags of the data and encrypted-data safes, in order; other safes are passed over. */
static void fnk_take_safes(STACK_OF(PKCS7) *safes, const char *pw, fnk_pfx_items *items)
{
	int i;

	for (i = 0; i < sk_PKCS7_num(safes); i++)
	{
		PKCS7 *safe = sk_PKCS7_value(safes, i);
		STACK_OF(PKCS12_SAFEBAG) *bags = NULL;

		if (!gm_pkcs7_to_standard(safe, NULL))
			continue;
		if (PKCS7_type_is_data(safe))
			bags = gm_pkcs12_unpack_p7data(safe);
		else if (PKCS7_type_is_encrypted(safe))
			bags = gm_pkcs12_unpack_p7encdata(safe, pw, -1);
		fnk_take_bags(bags, pw, items);
		sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
	}
}

/* The items of the file; the caller frees them, also after a throw. */
static void fnk_read_items(fz_context *ctx, const char *pfile, const char *pw, fnk_pfx_items *items)
{
	STACK_OF(PKCS7) *safes = NULL;
	PKCS12 *p12 = NULL;
	FILE *file;

	/* With the legacy algorithms too: files protected the old way (RC2, 3DES) read as a wrong PIN without. */
	norbex_openssl_init();
	ERR_clear_error();
	if (!pfile || !(file = fopen(pfile, "rb")))
		fz_throw(ctx, FZ_ERROR_GENERIC, "Can't open pfx file: %s", pfile ? pfile : "");
	p12 = d2i_PKCS12_fp(file, NULL);
	fclose(file);
	if (p12)
		safes = gm_pkcs12_unpack_authsafes(p12);
	PKCS12_free(p12);
	if (!safes)
		fz_throw(ctx, FZ_ERROR_GENERIC, "Invalid pfx file: %s", pfile);
	fnk_take_safes(safes, pw ? pw : "", items);
	sk_PKCS7_pop_free(safes, PKCS7_free);
	ERR_clear_error();
}

/* The first certificate that belongs to the key, with a new reference; NULL when none does. */
static X509 *fnk_key_certificate(STACK_OF(X509) *certs, EVP_PKEY *key)
{
	int i;

	for (i = 0; i < sk_X509_num(certs); i++)
	{
		X509 *cert = sk_X509_value(certs, i);

		if (X509_check_private_key(cert, key) == 1)
			return X509_up_ref(cert) ? cert : NULL;
	}
	ERR_clear_error();
	return NULL;
}

static fnk_signer *fnk_new_signer(fz_context *ctx)
{
	fnk_signer *signer = fz_malloc_struct(ctx, fnk_signer);

	signer->base.keep = keep_signer;
	signer->base.drop = drop_signer;
	signer->base.get_signing_name = signer_designated_name;
	signer->base.max_digest_size = max_digest_size;
	signer->base.create_digest = create_digest;
	signer->ctx = ctx;
	signer->refs = 1;
	return signer;
}

pdf_pkcs7_signer *pkcs7_openssl_read_pfx(fz_context *ctx, const char *pfile, const char *pw)
{
	fnk_pfx_items items = { NULL, NULL };
	fnk_signer *signer = fnk_new_signer(ctx);

	fz_try(ctx)
	{
		if (!(items.certs = sk_X509_new_null()))
			fz_throw(ctx, FZ_ERROR_GENERIC, "Invalid pfx file: %s", pfile ? pfile : "");
		fnk_read_items(ctx, pfile, pw, &items);
		if (!items.key)
			fz_throw(ctx, FZ_ERROR_GENERIC, "Failed to obtain public key");
		if (!(signer->cert = fnk_key_certificate(items.certs, items.key)))
			fz_throw(ctx, FZ_ERROR_GENERIC, "Failed to obtain certificate");
		signer->key = items.key;
		items.key = NULL;
	}
	fz_always(ctx)
	{
		EVP_PKEY_free(items.key);
		sk_X509_pop_free(items.certs, X509_free);
	}
	fz_catch(ctx)
	{
		drop_signer(ctx, &signer->base);
		fz_rethrow(ctx);
	}
	return &signer->base;
}

void fnk_signer_set_tsa_url(fz_context *ctx, pdf_pkcs7_signer *base, const char *tsa_url)
{
	fnk_signer *signer = (fnk_signer *)base;
	char *copy = tsa_url ? fz_strdup(ctx, tsa_url) : NULL;

	fz_free(ctx, signer->tsa_url);
	signer->tsa_url = copy;
}

/* A signedData with one SHA-256 signer info for the signer and its content type; NULL on failure. */
static PKCS7 *fnk_new_signed(fnk_signer *signer, PKCS7_SIGNER_INFO **si)
{
	PKCS7 *p7 = PKCS7_new();

	if (p7 && PKCS7_set_type(p7, NID_pkcs7_signed)
		&& (*si = gm_pkcs7_add_signature(p7, signer->cert, signer->key, EVP_sha256()))
		&& PKCS7_add_signed_attribute(*si, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_nid2obj(NID_pkcs7_data)))
		return p7;
	PKCS7_free(p7);
	return NULL;
}

static int fnk_add_certs(PKCS7 *p7, STACK_OF(X509) *chain)
{
	int i;

	for (i = 0; i < sk_X509_num(chain); i++)
		if (!PKCS7_add_certificate(p7, sk_X509_value(chain, i)))
			return 0;
	return 1;
}

/* Digests the data (none when NULL) into a detached signature and signs it. */
static int fnk_sign_data(PKCS7 *p7, BIO *data)
{
	char buf[FNK_READ_SIZE];
	BIO *p7bio;
	int n = 0, ok = 1;

	if (!PKCS7_content_new(p7, NID_pkcs7_data) || !PKCS7_set_detached(p7, 1) || !(p7bio = PKCS7_dataInit(p7, NULL)))
		return 0;
	while (ok && data && (n = BIO_read(data, buf, sizeof(buf))) > 0)
		ok = BIO_write(p7bio, buf, n) == n;
	/* The stream reads 0 at its end and below 0 when it fails. */
	ok = ok && n == 0 && gm_pkcs7_dataFinal(p7, p7bio);
	BIO_free_all(p7bio);
	return ok;
}

/* The signature up to its encoding: chain, revocation data, signed bytes and token. */
static PKCS7 *fnk_build_signature(fnk_signer *signer, const char *tsa_url, BIO *data)
{
	PKCS7_SIGNER_INFO *si = NULL;
	PKCS7 *p7 = fnk_new_signed(signer, &si);
	STACK_OF(X509) *chain = p7 ? sk_X509_new_null() : NULL;
	int ok = chain != NULL;

	if (ok)
		fnk_add_revocation_attribute(si, signer->cert, chain);
	/* A self-issued signer has no chain: its certificate still goes in, for the verifiers. */
	ok = ok && (exist_in_chain(signer->cert, chain) || PKCS7_add_certificate(p7, signer->cert));
	ok = ok && fnk_add_certs(p7, chain) && fnk_sign_data(p7, data);
	if (ok && tsa_url && !fnk_add_timestamp(si, tsa_url))
		fz_warn(signer->ctx, "no timestamp from %s", tsa_url);
	sk_X509_pop_free(chain, X509_free);
	if (ok)
		return p7;
	PKCS7_free(p7);
	return NULL;
}

/* The DER into buf when it fits (buf NULL: the length only); *len becomes the encoded length. */
static int fnk_store_der(PKCS7 *p7, unsigned char *buf, int *len)
{
	unsigned char *der = NULL;
	int n = i2d_PKCS7(p7, &der);
	int fits = n > 0 && (!buf || *len >= n);

	if (n > 0 && !fits)
	{
		ERR_raise_data(ERR_LIB_PKCS7, ERR_R_PASSED_INVALID_ARGUMENT, "signature buffer too small");
	}
	if (fits && buf)
		memcpy(buf, der, n);
	if (n > 0)
		*len = n;
	OPENSSL_free(der);
	return fits;
}

int signer_create_digest(pdf_pkcs7_signer *base, const char *tsa_url, fz_stream *stm, unsigned char *buf, int *len)
{
	fnk_signer *signer = (fnk_signer *)base;
	BIO *data = NULL;
	PKCS7 *p7;
	int ok;

	if (!signer || !len)
		return 0;
	if (stm && !(data = BIO_new_stream(signer->ctx, stm)))
		return 0;
	p7 = fnk_build_signature(signer, tsa_url, data);
	ok = p7 && fnk_store_der(p7, buf, len);
	PKCS7_free(p7);
	BIO_free(data);
	return ok;
}

/* The part after the first key of the one-line subject, taken from parts (the same text with
 * every "/" a terminator, which ends each part at the next one); NULL when absent. */
static char *fnk_name_part(fz_context *ctx, const char *line, const char *parts, const char *key)
{
	const char *at = strstr(line, key);

	return at ? fz_strdup(ctx, parts + (at - line) + strlen(key)) : NULL;
}

pdf_pkcs7_designated_name *x509_designated_name(fz_context *ctx, X509 *cert)
{
	char line[FNK_NAME_SIZE], parts[FNK_NAME_SIZE];
	pdf_pkcs7_designated_name *name;
	char *slash;

	if (!cert || !X509_NAME_oneline(X509_get_subject_name(cert), line, sizeof(line)))
		return NULL;
	memcpy(parts, line, strlen(line) + 1);
	for (slash = strchr(parts, '/'); slash; slash = strchr(slash + 1, '/'))
		*slash = 0;
	name = fz_malloc_struct(ctx, pdf_pkcs7_designated_name);
	fz_try(ctx)
	{
		name->cn = fnk_name_part(ctx, line, parts, "/CN=");
		name->o = fnk_name_part(ctx, line, parts, "/O=");
		name->ou = fnk_name_part(ctx, line, parts, "/OU=");
		name->email = fnk_name_part(ctx, line, parts, "/emailAddress=");
		name->c = fnk_name_part(ctx, line, parts, "/C=");
	}
	fz_catch(ctx)
	{
		pkcs7_openssl_drop_designated_name(ctx, name);
		fz_rethrow(ctx);
	}
	return name;
}

pdf_pkcs7_designated_name *pkcs7_openssl_designated_name(fz_context *ctx, const unsigned char *der, int len)
{
	PKCS7 *p7 = fnk_pkcs7_decode(der, len);
	PKCS7_SIGNER_INFO *si = p7 ? fnk_pkcs7_first_signer(p7) : NULL;
	STACK_OF(X509) *certs = si ? pk7_certs(p7) : NULL;
	X509 *cert = certs ? X509_find_by_issuer_and_serial(certs, si->issuer_and_serial->issuer,
		si->issuer_and_serial->serial) : NULL;
	pdf_pkcs7_designated_name *name = NULL;

	fz_try(ctx)
		name = x509_designated_name(ctx, cert);
	fz_always(ctx)
		PKCS7_free(p7);
	fz_catch(ctx)
		fz_rethrow(ctx);
	return name;
}

void pkcs7_openssl_drop_designated_name(fz_context *ctx, pdf_pkcs7_designated_name *name)
{
	pdf_signature_drop_distinguished_name(ctx, name);
}

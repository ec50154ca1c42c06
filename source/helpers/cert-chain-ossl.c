#include "cert-chain-ossl.h"

#include "download.h"
#include "p7parser-ossl.h"
#include "utils.h"

#include "gm_x509.h"
#include "norbex_c_entries.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509v3.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

/* The longest chain a walk builds: issuers that keep pointing at new issuers, or at each other,
 * cannot hold the caller for ever. */
#define FNK_CHAIN_MAX 16

BIO *mem_to_bio(const void *data, int len)
{
	if (!data || len < 0)
		return NULL;
	return len > 0 ? BIO_new_mem_buf(data, len) : BIO_new_file(data, "rb");
}

static X509 *fnk_pkcs12_cert(BIO *bio, const char *password)
{
	PKCS12 *p12 = d2i_PKCS12_bio(bio, NULL);
	EVP_PKEY *key = NULL;
	X509 *cert = NULL;

	if (p12 && !PKCS12_parse(p12, password, &key, &cert, NULL))
		cert = NULL;
	EVP_PKEY_free(key);
	PKCS12_free(p12);
	return cert;
}

X509 *public_cert(BIO *bio, int kind, const char *password)
{
	if (!bio)
		return NULL;
	switch (kind)
	{
	case FNK_CERT_DER:
		return d2i_X509_bio(bio, NULL);
	case FNK_CERT_PEM:
		/* An empty passphrase instead of the library's terminal prompt. */
		return PEM_read_bio_X509(bio, NULL, NULL, (void *)"");
	case FNK_CERT_PKCS12:
		return fnk_pkcs12_cert(bio, password);
	default:
		return NULL;
	}
}

static const int fnk_cert_kinds[] = { FNK_CERT_DER, FNK_CERT_PEM, FNK_CERT_PKCS12 };

/* The first certificate of the reader and its kind, trying each kind from the start. */
static X509 *fnk_first_cert(BIO *bio, const char *password, int *kind)
{
	X509 *cert = NULL;
	size_t i;

	for (i = 0; !cert && i < sizeof(fnk_cert_kinds) / sizeof(fnk_cert_kinds[0]); i++)
	{
		if (BIO_reset(bio) < 0)
			break;
		*kind = fnk_cert_kinds[i];
		cert = public_cert(bio, *kind, password);
	}
	return cert;
}

X509 *load_cert(const void *data, int len, const char *password)
{
	BIO *bio = mem_to_bio(data, len);
	X509 *cert;
	int kind;

	if (!bio)
		return NULL;
	/* The failed tries leave nothing in the error queue that a later check could misread. */
	ERR_set_mark();
	cert = fnk_first_cert(bio, password, &kind);
	ERR_pop_to_mark();
	BIO_free(bio);
	return cert;
}

static STACK_OF(X509) *fnk_read_certs(BIO *bio, const char *password)
{
	STACK_OF(X509) *certs;
	X509 *cert;
	int kind;

	if (!(cert = fnk_first_cert(bio, password, &kind)))
		return NULL;
	if (!(certs = sk_X509_new_null()))
	{
		X509_free(cert);
		return NULL;
	}
	while (cert)
	{
		if (!sk_X509_push(certs, cert))
		{
			X509_free(cert);
			break;
		}
		cert = kind == FNK_CERT_PKCS12 ? NULL : public_cert(bio, kind, password);
	}
	return certs;
}

STACK_OF(X509) *load_cert_chain(const void *data, int len, const char *password)
{
	BIO *bio = mem_to_bio(data, len);
	STACK_OF(X509) *certs;

	if (!bio)
		return NULL;
	ERR_set_mark();
	certs = fnk_read_certs(bio, password);
	ERR_pop_to_mark();
	BIO_free(bio);
	return certs;
}

int exist_in_chain(X509 *cert, STACK_OF(X509) *chain)
{
	int i;

	for (i = 0; cert && i < sk_X509_num(chain); i++)
		if (X509_cmp(sk_X509_value(chain, i), cert) == 0)
			return 1;
	return 0;
}

static int fnk_is_web_uri(const GENERAL_NAME *name)
{
	const char *text;
	int len;

	if (name->type != GEN_URI)
		return 0;
	text = (const char *)ASN1_STRING_get0_data(name->d.uniformResourceIdentifier);
	len = ASN1_STRING_length(name->d.uniformResourceIdentifier);
	return text && len > 0 && !memchr(text, 0, (size_t)len)
		&& (strncasecmp(text, "http://", 7) == 0 || strncasecmp(text, "https://", 8) == 0);
}

char *get_cert_aia(X509 *cert)
{
	AUTHORITY_INFO_ACCESS *aia = cert ? X509_get_ext_d2i(cert, NID_info_access, NULL, NULL) : NULL;
	char *url = NULL;
	int i;

	/* Other schemes (ldap, file) are never fetched, so the first web address is the one to use. */
	for (i = 0; !url && i < sk_ACCESS_DESCRIPTION_num(aia); i++)
	{
		ACCESS_DESCRIPTION *ad = sk_ACCESS_DESCRIPTION_value(aia, i);
		ASN1_IA5STRING *uri;

		if (OBJ_obj2nid(ad->method) != NID_ad_ca_issuers || !fnk_is_web_uri(ad->location))
			continue;
		uri = ad->location->d.uniformResourceIdentifier;
		url = OPENSSL_strndup((const char *)ASN1_STRING_get0_data(uri), (size_t)ASN1_STRING_length(uri));
	}
	AUTHORITY_INFO_ACCESS_free(aia);
	return url;
}

static int fnk_issued(X509 *issuer, X509 *subject)
{
	return issuer && X509_check_issued(issuer, subject) == X509_V_OK;
}

static int fnk_self_issued(X509 *cert)
{
	return X509_NAME_cmp(X509_get_subject_name(cert), X509_get_issuer_name(cert)) == 0;
}

/* The cached issuer when it is still good; a stale or wrong cache file is deleted. Called with
 * the shared lock held. */
static X509 *fnk_cached_issuer(const char *path, X509 *subject)
{
	X509 *issuer;
	int expired, not_yet_valid;

	if (access(path, F_OK) != 0)
		return NULL;
	issuer = load_cert(path, 0, NULL);
	if (issuer && is_cert_time_valid(issuer, &expired, &not_yet_valid, NULL) && fnk_issued(issuer, subject))
		return issuer;
	X509_free(issuer);
	unlink(path);
	return NULL;
}

/* Downloads the issuer; the file goes into the cache only when it issued the subject. */
static X509 *fnk_downloaded_issuer(const char *url, const char *cache, X509 *subject)
{
	char path[FNK_PATH_SIZE];
	X509 *issuer;

	if (!download_to_file(url, path, sizeof(path)))
		return NULL;
	issuer = load_cert(path, 0, NULL);
	fnk_shared_lock();
	if (!fnk_issued(issuer, subject) || !cache[0] || rename(path, cache) != 0)
		unlink(path);
	fnk_shared_unlock();
	return issuer;
}

X509 *get_issuer_from_aia(X509 *subject)
{
	char *url = get_cert_aia(subject);
	char cache[FNK_PATH_SIZE] = "";
	X509 *issuer = NULL;

	if (!url)
		return NULL;
	if (fnk_cache_file_path(get_aias_path(), url, cache, sizeof(cache)))
	{
		fnk_shared_lock();
		issuer = fnk_cached_issuer(cache, subject);
		fnk_shared_unlock();
	}
	else
		cache[0] = 0;
	if (!issuer)
		issuer = fnk_downloaded_issuer(url, cache, subject);
	OPENSSL_free(url);
	return issuer;
}

/* A certificate of the stack whose subject is cert's issuer. */
static X509 *fnk_issuer_in(STACK_OF(X509) *stack, X509 *cert)
{
	int i;

	for (i = 0; i < sk_X509_num(stack); i++)
		if (X509_NAME_cmp(X509_get_subject_name(sk_X509_value(stack, i)), X509_get_issuer_name(cert)) == 0)
			return sk_X509_value(stack, i);
	return NULL;
}

int get_certchain(X509 *cert, STACK_OF(X509) *stack)
{
	X509 *current = cert, *next, *fetched = NULL;
	int steps;

	if (!stack)
		return 1;
	for (steps = 0; current && steps < FNK_CHAIN_MAX && !fnk_self_issued(current); steps++)
	{
		/* Added before moving up, so that an issuer found in the stack never leaves a gap. */
		if (!exist_in_chain(current, stack) && !X509_add_cert(stack, current, X509_ADD_FLAG_UP_REF))
			break;
		if ((next = fnk_issuer_in(stack, current)))
		{
			current = next;
			continue;
		}
		next = get_issuer_from_aia(current);
		X509_free(fetched);
		fetched = fnk_issued(next, current) ? next : NULL;
		if (!fetched)
			X509_free(next);
		current = fetched;
	}
	X509_free(fetched);
	return sk_X509_num(stack) > 0 ? 0 : 1;
}

STACK_OF(X509) *fnk_pkcs7_chain(PKCS7 *p7)
{
	STACK_OF(X509) *chain = get_certs_from_pkcs7(p7);

	if (chain)
		get_certchain(sk_X509_value(chain, 0), chain);
	return chain;
}

int is_cert_time_valid(X509 *cert, int *expired, int *not_yet_valid, const int64_t *check_time)
{
	return norbex_is_cert_time_valid(cert, expired, not_yet_valid, check_time);
}

/* 0 when cert and every chain certificate are valid at the check time, else 10 or 9. */
static int fnk_validity_error(X509 *cert, STACK_OF(X509) *chain, const int64_t *check_time)
{
	int i, expired = 0, not_yet_valid = 0;

	for (i = -1; i < sk_X509_num(chain); i++)
		if (!is_cert_time_valid(i < 0 ? cert : sk_X509_value(chain, i), &expired, &not_yet_valid, check_time))
			return expired ? X509_V_ERR_CERT_HAS_EXPIRED : X509_V_ERR_CERT_NOT_YET_VALID;
	return X509_V_OK;
}

/* Ready for SM2-signed certificates: set before the certificates are shared by checks. */
static int fnk_set_sm2_ids(STACK_OF(X509) *certs)
{
	int i;

	for (i = 0; i < sk_X509_num(certs); i++)
		if (!gm_x509_set_sm2_id(sk_X509_value(certs, i)))
			return 0;
	return 1;
}

static int fnk_add_certs(X509_STORE *store, STACK_OF(X509) *certs)
{
	int i;

	for (i = 0; i < sk_X509_num(certs); i++)
		if (!X509_STORE_add_cert(store, sk_X509_value(certs, i)))
			return 0;
	return 1;
}

/* The certificates of the system's trusted-certificate file, read once: reading the file takes
 * longer than a whole chain check. NULL when it cannot be read. */
static STACK_OF(X509) *fnk_system_file_certs(void)
{
	static STACK_OF(X509) *certs; /* guarded by the shared lock, kept for the process */
	static int read;
	X509_STORE *store;
	X509_LOOKUP *file;

	fnk_shared_lock();
	if (!read && (store = X509_STORE_new()))
	{
		file = X509_STORE_add_lookup(store, X509_LOOKUP_file());
		if (file && X509_LOOKUP_load_file(file, NULL, X509_FILETYPE_DEFAULT))
			certs = X509_STORE_get1_all_certs(store);
		if (!fnk_set_sm2_ids(certs))
		{
			sk_X509_pop_free(certs, X509_free);
			certs = NULL;
		}
		X509_STORE_free(store);
		read = 1;
	}
	fnk_shared_unlock();
	return certs;
}

/* As the library's default paths: the system's certificate file and its folder of hashed names. */
static int fnk_add_system_certs(X509_STORE *store)
{
	X509_LOOKUP *folder = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir());

	return folder && X509_LOOKUP_add_dir(folder, NULL, X509_FILETYPE_DEFAULT)
		&& fnk_add_certs(store, fnk_system_file_certs());
}

X509_STORE *fnk_new_trusted_store(void)
{
	X509_STORE *store = X509_STORE_new();
	STACK_OF(X509) *roots = norbex_trusted_roots();

	if (!store || !fnk_add_system_certs(store) || !fnk_set_sm2_ids(roots) || !fnk_add_certs(store, roots))
	{
		X509_STORE_free(store);
		store = NULL;
	}
	sk_X509_pop_free(roots, X509_free);
	if (store)
		X509_STORE_set_cert_crl(store, norbex_cert_crl);
	return store;
}

/* The shared store and the trusted roots' stamp it was built for; guarded by the shared lock, kept
 * for the process. */
static X509_STORE *fnk_shared_store;
static char *fnk_shared_stamp;

/* Building a store costs more than a chain check: it is built again only when the settings or the
 * files of the trusted-root folders changed. */
X509_STORE *fnk_trusted_store(void)
{
	char *stamp = norbex_trusted_roots_stamp();
	X509_STORE *store = NULL;

	if (!stamp)
		return NULL;
	fnk_shared_lock();
	if (!fnk_shared_store || strcmp(stamp, fnk_shared_stamp) != 0)
	{
		X509_STORE_free(fnk_shared_store);
		free(fnk_shared_stamp);
		fnk_shared_store = fnk_new_trusted_store();
		fnk_shared_stamp = stamp;
		stamp = NULL;
	}
	if (fnk_shared_store && X509_STORE_up_ref(fnk_shared_store))
		store = fnk_shared_store;
	fnk_shared_unlock();
	free(stamp);
	return store;
}

/* The chain's certificates are candidates, never anchors: a chain that trusted itself would
 * make any self-made root valid. */
static int fnk_verify_in_store(X509_STORE *store, X509 *cert, STACK_OF(X509) *chain, STACK_OF(X509_CRL) *crls,
	const int64_t *check_time, int mode)
{
	X509_STORE_CTX *ctx = X509_STORE_CTX_new();
	int result = -1;

	if (ctx && X509_STORE_CTX_init(ctx, store, cert, chain))
	{
		if (mode == FNK_VERIFY_FUTURE_CRLS)
			X509_STORE_CTX_set_verify_cb(ctx, norbex_crl_verify_callback);
		if (check_time && *check_time != 0)
			X509_STORE_CTX_set_time(ctx, 0, (time_t)*check_time);
		/* The CRLs given are those of cert; without them no CRL is consulted. */
		if (crls)
		{
			X509_STORE_CTX_set0_crls(ctx, crls);
			X509_VERIFY_PARAM_set_flags(X509_STORE_CTX_get0_param(ctx), X509_V_FLAG_CRL_CHECK);
		}
		if (gm_x509_verify_cert(ctx) == 1)
			result = X509_V_OK;
		/* A check that broke down without an error number must not read as valid. */
		else if ((result = X509_STORE_CTX_get_error(ctx)) == X509_V_OK)
			result = -1;
	}
	X509_STORE_CTX_free(ctx);
	return result;
}

int verify_certs(X509 *cert, STACK_OF(X509) *chain, STACK_OF(X509_CRL) *crls, const int64_t *check_time, int mode)
{
	X509_STORE *store;
	int result;

	if (!cert)
		return X509_V_ERR_CERT_NOT_YET_VALID;
	if ((result = fnk_validity_error(cert, chain, check_time)) != X509_V_OK)
		return result;
	if (!chain)
		return X509_V_ERR_CERT_UNTRUSTED;
	if (!(store = fnk_trusted_store()))
		return -1;
	result = fnk_verify_in_store(store, cert, chain, crls, check_time, mode);
	X509_STORE_free(store);
	return result;
}

/*
 * Fetches, caches and verifies OCSP responses and CRLs for the certificates of a chain. Fetching
 * completes the chain, then fills the slots of a revoke_info_s in chain order, OCSP first and a
 * CRL as fallback, checking the data of a slot before moving to the next. Verifying builds the
 * chain again, judges the filled slots at a given time and requires good answers for the
 * certificates below the trust anchor. Slot i belongs to chain certificate i, whose issuer is
 * certificate i + 1. The shared lock guards the cache files and the wait setting; slot data is
 * malloc'ed and released by clear_revoke_info.
 */
#include "cert-revoke-check-ossl.h"

#include "cert-chain-ossl.h"
#include "download.h"
#include "util-ossl.h"
#include "utils.h"

#include "gm_ocsp.h"
#include "gm_x509.h"
#include "norbex_c_entries.h"

#include <openssl/err.h>
#include <openssl/http.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Room for a serial number as colon-separated hexadecimal byte pairs. */
#define FNK_SERIAL_TEXT_SIZE 256

/* The timeout given to process_responder; read and written only under the shared lock, since
   several threads may use it. */
static int fnk_ocsp_wait = 10;

/* Takes effect for exchanges started afterwards; one already running keeps the value it read. The
   value is stored without a range check. */
void fnk_ocsp_set_wait(int seconds)
{
	fnk_shared_lock();
	fnk_ocsp_wait = seconds;
	fnk_shared_unlock();
}

/* Copies the value out under the lock, so that the lock is not held during the network exchange
   that uses it. */
static int fnk_current_ocsp_wait(void)
{
	int seconds;

	fnk_shared_lock();
	seconds = fnk_ocsp_wait;
	fnk_shared_unlock();
	return seconds;
}

/* A malloc'ed copy of len bytes; NULL for none. */
static unsigned char *fnk_copy_bytes(const unsigned char *data, int len)
{
	unsigned char *copy;

	/* A length of 0 or below counts as failure, which also catches the negative result of a failed
	   i2d call in the callers of fnk_store_der. */
	if (!data || len <= 0 || !(copy = malloc((size_t)len)))
		return NULL;
	memcpy(copy, data, (size_t)len);
	return copy;
}

/* The DER of an object into a new malloc'ed *out; 1 on success. */
static int fnk_store_der(int len, unsigned char *der, unsigned char **out, int *out_len)
{
	*out = fnk_copy_bytes(der, len);
	*out_len = *out ? len : 0;
	/* The encoding comes from OpenSSL's allocator while the slots are released with free(), hence
	   the copy; the original is dropped on success and on failure alike. */
	OPENSSL_free(der);
	return *out != NULL;
}

static int fnk_store_ocsp(OCSP_RESPONSE *resp, unsigned char **out, int *out_len)
{
	unsigned char *der = NULL;
	/* With der NULL the encoder allocates the buffer itself. On an encoding error len is negative
	   and fnk_store_der reports 0 with *out set to NULL. */
	int len = i2d_OCSP_RESPONSE(resp, &der);

	return fnk_store_der(len, der, out, out_len);
}

static int fnk_store_crl(X509_CRL *crl, unsigned char **out, int *out_len)
{
	unsigned char *der = NULL;
	int len = i2d_X509_CRL(crl, &der);

	return fnk_store_der(len, der, out, out_len);
}

/* Callers must look at *ok before using the result, because a missing or unreadable time also
   yields a number. The error starts as 1, so a conversion counts only when it has set it to 0. */
static int64_t fnk_asn1_seconds(const ASN1_TIME *at, int *ok)
{
	int32_t error = 1;
	int64_t seconds = at ? norbex_asn1_time_get(at, &error) : 0;

	*ok = at && error == 0;
	return seconds;
}

/* NULL, 0 and negative times all mean the present moment. */
static int64_t fnk_at(const int64_t *check_time)
{
	return check_time && *check_time > 0 ? *check_time : (int64_t)time(NULL);
}

/* Compares names only; no signature is verified, so this tells where a chain ends, not whether the
   certificate is genuine. */
static int fnk_self_issued(X509 *cert)
{
	return X509_NAME_cmp(X509_get_subject_name(cert), X509_get_issuer_name(cert)) == 0;
}

/* Gives the first OCSP URI of the authority information access as a string the caller releases
   with OPENSSL_free, or NULL. Other access methods, such as caIssuers, and locations that are not
   URIs are passed over. */
char *get_cert_ocsp_url(X509 *cert)
{
	AUTHORITY_INFO_ACCESS *aia = cert ? X509_get_ext_d2i(cert, NID_info_access, NULL, NULL) : NULL;
	STACK_OF(OPENSSL_STRING) *list = NULL;
	char *url = NULL;
	int i;

	/* The count of a NULL stack is -1, so a certificate without the extension skips the loop and
	   needs no separate test. */
	for (i = 0; i < sk_ACCESS_DESCRIPTION_num(aia); i++)
	{
		ACCESS_DESCRIPTION *ad = sk_ACCESS_DESCRIPTION_value(aia, i);

		if (OBJ_obj2nid(ad->method) == NID_ad_OCSP && ad->location->type == GEN_URI
			&& !append_ia5(&list, ad->location->d.uniformResourceIdentifier))
			break;
	}
	if (sk_OPENSSL_STRING_num(list) > 0)
		url = OPENSSL_strdup(sk_OPENSSL_STRING_value(list, 0));
	/* The list owns its strings, which is why the first one was duplicated before this call. */
	X509_email_free(list);
	AUTHORITY_INFO_ACCESS_free(aia);
	return url;
}

/* Adds the id of cert to *req, creating the request when it is NULL. After a failure a created
   request stays in *req, so the caller frees it either way. With ids, the stack keeps the id as
   well, for matching the answer later. */
int add_ocsp_cert(OCSP_REQUEST **req, X509 *cert, const EVP_MD *md, X509 *issuer, STACK_OF(OCSP_CERTID) *ids)
{
	OCSP_CERTID *id;

	if (!issuer)
	{
		fprintf(stderr, "No issuer certificate specified\n");
		return 0;
	}
	if (!*req)
		*req = OCSP_REQUEST_new();
	if (!*req || !(id = OCSP_cert_to_id(md, cert, issuer)))
		goto failed;
	if (ids && !sk_OCSP_CERTID_push(ids, id))
	{
		OCSP_CERTID_free(id);
		goto failed;
	}
	/* The request takes ownership of what it is given. When ids already owns the id, the request
	   gets a duplicate; otherwise both would free the same object. */
	if (!OCSP_request_add0_id(*req, ids ? OCSP_CERTID_dup(id) : id))
	{
		/* An id pushed to ids belongs to that stack, so it is freed here only when nobody else
		   holds it. */
		if (!ids)
			OCSP_CERTID_free(id);
		goto failed;
	}
	return 1;
failed:
	fprintf(stderr, "Error Creating OCSP request\n");
	return 0;
}

/* Runs one exchange with the diagnostics on the error stream. */
OCSP_RESPONSE *query_responder(BIO *cbio, const char *host, const char *path, STACK_OF(CONF_VALUE) *headers,
	OCSP_REQUEST *req, int timeout)
{
	/* BIO_NOCLOSE keeps stderr open when the BIO around it is freed. */
	BIO *err = BIO_new_fp(stderr, BIO_NOCLOSE);
	OCSP_RESPONSE *resp = norbex_ocsp_query_responder(cbio, host, path, headers, req, timeout, fnk_online_deadline(), err);

	BIO_free(err);
	return resp;
}

/* Unlike query_responder it takes host, port and the TLS choice instead of an open connection. The
   overall online deadline is passed beside the timeout of this exchange. */
OCSP_RESPONSE *process_responder(OCSP_REQUEST *req, const char *host, const char *path, const char *port,
	int use_ssl, STACK_OF(CONF_VALUE) *headers, int timeout)
{
	BIO *err = BIO_new_fp(stderr, BIO_NOCLOSE);
	OCSP_RESPONSE *resp = norbex_ocsp_process_responder(req, host, path, port, use_ssl, headers, timeout,
		fnk_online_deadline(), err);

	BIO_free(err);
	return resp;
}

/* Reads the file as DER and, when that fails, as PEM from the start. The caller frees the result. */
OCSP_RESPONSE *load_ocsp(const char *path)
{
	BIO *bio = path ? BIO_new_file(path, "rb") : NULL;
	OCSP_RESPONSE *resp = NULL;

	if (!bio)
		return NULL;
	/* The mark lets the errors of a failed attempt be removed again without losing older ones;
	   req_ocsp would print them otherwise. */
	ERR_set_mark();
	resp = d2i_OCSP_RESPONSE_bio(bio, NULL);
	/* For a file BIO, a reset returns 0 on success, unlike most other kinds. Without the rewind
	   the PEM reader would start where the DER attempt stopped. */
	if (!resp && BIO_reset(bio) == 0)
		resp = PEM_ASN1_read_bio((d2i_of_void *)d2i_OCSP_RESPONSE, PEM_STRING_OCSP_RESPONSE, bio, NULL, NULL, NULL);
	ERR_pop_to_mark();
	BIO_free(bio);
	return resp;
}

X509_CRL *load_crl(const char *path)
{
	X509_CRL *crl;

	if (!path || !path[0])
		return NULL;
	ERR_set_mark();
	/* Length 0 makes the first argument a path; fnk_parse_crl uses the same function with bytes
	   and their length. */
	crl = norbex_load_crl(path, 0);
	ERR_pop_to_mark();
	return crl;
}

/* The serial number as upper-case hexadecimal byte pairs joined by colons. */
static int fnk_serial_text(X509 *cert, char *out, size_t size)
{
	const ASN1_INTEGER *serial = X509_get0_serialNumber(cert);
	const unsigned char *bytes = ASN1_STRING_get0_data(serial);
	int i, n = ASN1_STRING_length(serial);
	size_t used = 0;

	/* Each byte needs three characters: two digits and either a colon or, for the last, the
	   terminating zero. Bytes 0A FF become "0A:FF", five characters and the zero, 2 * 3 = 6. A
	   buffer of 256 thus holds up to 85 bytes. */
	if (n <= 0 || (size_t)n * 3 > size)
		return 0;
	for (i = 0; i < n; i++)
		used += (size_t)snprintf(out + used, size - used, i ? ":%02X" : "%02X", bytes[i]);
	return 1;
}

/* The cache file of the certificate's response from the responder at url. */
static int fnk_ocsp_cache_path(const char *url, X509 *cert, char *path, size_t size)
{
	char serial[FNK_SERIAL_TEXT_SIZE];
	char key[FNK_PATH_SIZE];

	/* The key is the URL followed directly by the serial text, so equal serials at different
	   responders get different files. A key that would be cut off is refused, as two long ones
	   could then end up the same. */
	return fnk_serial_text(cert, serial, sizeof(serial))
		&& (size_t)snprintf(key, sizeof(key), "%s%s", url, serial) < sizeof(key)
		&& fnk_cache_file_path(get_ocsps_path(), key, path, size);
}

/* 1 when now lies within the window; a missing end never counts as current. */
static int fnk_now_within(const ASN1_TIME *start, const ASN1_TIME *end)
{
	int64_t now = (int64_t)time(NULL);
	int ok_start, ok_end;
	int64_t from = fnk_asn1_seconds(start, &ok_start), to = fnk_asn1_seconds(end, &ok_end);

	/* Both ends are inclusive. The clock is used rather than a caller's check time, because this
	   only decides whether cached data may stand in for a fresh download. */
	return ok_start && ok_end && from <= now && now <= to;
}

typedef enum
{
	/* Unreadable, unsuccessful or not about the id; such a file stays until a new answer is
	   renamed over it. */
	FNK_CACHE_UNUSABLE,
	FNK_CACHE_CURRENT,
	/* Also covers a response whose window has not begun and one without a next update, since
	   fnk_now_within rejects both. */
	FNK_CACHE_OUTDATED
} fnk_cache_state;

/* What a cached response says of the id: current, outside its window, or of no use. */
static fnk_cache_state fnk_cached_ocsp_state(OCSP_RESPONSE *resp, OCSP_CERTID *id)
{
	OCSP_BASICRESP *basic = NULL;
	ASN1_GENERALIZEDTIME *this_update = NULL, *next_update = NULL;
	fnk_cache_state state = FNK_CACHE_UNUSABLE;
	int status, reason;

	if (resp && OCSP_response_status(resp) == OCSP_RESPONSE_STATUS_SUCCESSFUL
		&& (basic = OCSP_response_get1_basic(resp))
		&& OCSP_resp_find_status(basic, id, &status, &reason, NULL, &this_update, &next_update))
		state = fnk_now_within(this_update, next_update) ? FNK_CACHE_CURRENT : FNK_CACHE_OUTDATED;
	OCSP_BASICRESP_free(basic);
	return state;
}

/* The cached response when it is current; one outside its window is deleted. */
static int fnk_cached_ocsp(const char *path, OCSP_CERTID *id, unsigned char **out, int *out_len)
{
	OCSP_RESPONSE *resp;
	fnk_cache_state state;
	int ok = 0;

	/* Reading, judging and deleting happen under one lock. Otherwise a fresh file renamed into
	   place by another thread after the read could be deleted in place of the outdated one. */
	fnk_shared_lock();
	resp = access(path, F_OK) == 0 ? load_ocsp(path) : NULL;
	state = fnk_cached_ocsp_state(resp, id);
	if (state == FNK_CACHE_CURRENT)
		ok = fnk_store_ocsp(resp, out, out_len);
	else if (state == FNK_CACHE_OUTDATED)
		unlink(path);
	fnk_shared_unlock();
	OCSP_RESPONSE_free(resp);
	return ok;
}

/* The bytes as the cache file, through a file beside it; failures leave the cache as it was. */
static void fnk_write_cache(const char *path, const unsigned char *data, int len)
{
	char temp[FNK_PATH_SIZE];
	FILE *file;
	int fd, ok;

	/* The temporary file lies in the same folder, so the later rename stays within one file system
	   and replaces the cache file in one step; a reader sees the old content or the new, not half
	   of it. */
	if ((size_t)snprintf(temp, sizeof(temp), "%s.XXXXXX", path) >= sizeof(temp) || (fd = mkstemp(temp)) < 0)
		return;
	if (!(file = fdopen(fd, "wb")))
	{
		/* Without a stream nothing else would close the descriptor. */
		close(fd);
		unlink(temp);
		return;
	}
	ok = fwrite(data, 1, (size_t)len, file) == (size_t)len;
	/* Buffered data may reach the disk only at the close, so its result counts too. The call
	   stands first so that the stream is closed even after a short write. */
	ok = fclose(file) == 0 && ok;
	fnk_shared_lock();
	if (!ok || rename(temp, path) != 0)
		unlink(temp);
	fnk_shared_unlock();
}

/* Asks the responder at url about the certificate; the response's DER into *out. */
static int fnk_ask_responder(const char *url, X509 *cert, X509 *issuer, unsigned char **out, int *out_len)
{
	char *host = NULL, *port = NULL, *path = NULL;
	OCSP_REQUEST *req = NULL;
	OCSP_RESPONSE *resp = NULL;
	STACK_OF(CONF_VALUE) *headers = NULL;
	int use_ssl = 0, ok = 0;

	/* The steps run in order and the first failure leaves resp NULL; the releases below accept
	   whatever was not created. Nothing is sent once fnk_online_left gives 0. */
	if (OSSL_HTTP_parse_url(url, &use_ssl, NULL, &host, &port, NULL, &path, NULL, NULL) == 1
		&& add_ocsp_cert(&req, cert, EVP_sha1(), issuer, NULL) && X509V3_add_value("HOST", host, &headers)
		&& fnk_online_left() != 0)
		resp = process_responder(req, host, path, port, use_ssl, headers, fnk_current_ocsp_wait());
	/* The answer is not judged here: a response with an error status is stored as well, and
	   verify_cert_ocsp decides what it is worth. */
	if (resp)
		ok = fnk_store_ocsp(resp, out, out_len);
	OCSP_RESPONSE_free(resp);
	OCSP_REQUEST_free(req);
	sk_CONF_VALUE_pop_free(headers, X509V3_conf_free);
	OPENSSL_free(host);
	OPENSSL_free(port);
	OPENSSL_free(path);
	return ok;
}

/* Returns 0 on success and 1 on failure, the reverse of get_cert_ocsp. A current cached response
   is preferred; otherwise the responder is asked and its answer cached. *out may keep its old
   value on failure, so callers should clear it first. */
int req_ocsp(X509 *cert, X509 *issuer, unsigned char **out, int *out_len)
{
	char *url = get_cert_ocsp_url(cert);
	char cache[FNK_PATH_SIZE] = "";
	OCSP_CERTID *id = NULL;
	int ok = 0;

	if (url && issuer && out && out_len)
	{
		/* Without a usable cache path the cache is skipped for reading and writing, but the
		   responder is still asked. */
		if (!fnk_ocsp_cache_path(url, cert, cache, sizeof(cache)))
			cache[0] = 0;
		/* The digest must match the one fnk_ask_responder puts into the request, or the cached
		   answer would not be found under this id. */
		id = OCSP_cert_to_id(EVP_sha1(), cert, issuer);
		ok = cache[0] && id && fnk_cached_ocsp(cache, id, out, out_len);
		if (!ok && (ok = fnk_ask_responder(url, cert, issuer, out, out_len)) && cache[0])
			fnk_write_cache(cache, *out, *out_len);
	}
	OCSP_CERTID_free(id);
	OPENSSL_free(url);
	/* Printing also empties the thread's OpenSSL error queue. */
	ERR_print_errors_fp(stderr);
	return ok ? 0 : 1;
}

int get_cert_ocsp(X509 *cert, X509 *issuer, unsigned char **out, int *out_len)
{
	if (!out || !out_len)
		return 0;
	*out = NULL;
	*out_len = 0;
	return req_ocsp(cert, issuer, out, out_len) == 0;
}

/* The URI of a distribution point's full name, its last one when it lists several. */
static const char *fnk_point_uri(DIST_POINT *point)
{
	GENERAL_NAMES *names;
	const char *uri = NULL;
	int i;

	/* Type 0 is a full name; the other form is relative to the CRL issuer and holds no URI. The
	   returned text points into the distribution point and lives only as long as it does. */
	if (!point->distpoint || point->distpoint->type != 0)
		return NULL;
	names = point->distpoint->name.fullname;
	for (i = 0; i < sk_GENERAL_NAME_num(names); i++)
	{
		GENERAL_NAME *name = sk_GENERAL_NAME_value(names, i);

		if (name->type == GEN_URI)
			uri = (const char *)ASN1_STRING_get0_data(name->d.uniformResourceIdentifier);
	}
	return uri;
}

/* The cached CRL when it is current; one outside its window is deleted. */
static int fnk_cached_crl(const char *path, unsigned char **out, int *out_len)
{
	X509_CRL *crl;
	int ok = 0;

	/* Held from the read to the deletion for the same reason as in fnk_cached_ocsp. A file that
	   does not parse is left for the next download to replace. */
	fnk_shared_lock();
	if ((crl = access(path, F_OK) == 0 ? load_crl(path) : NULL))
	{
		if (fnk_now_within(X509_CRL_get0_lastUpdate(crl), X509_CRL_get0_nextUpdate(crl)))
			ok = fnk_store_crl(crl, out, out_len);
		else
			unlink(path);
	}
	fnk_shared_unlock();
	X509_CRL_free(crl);
	return ok;
}

/* Downloads the CRL; the file then becomes the cache file, whatever it held. 0 when the
 * download failed, else 1 (with the CRL in *out when it was one). */
static int fnk_downloaded_crl(const char *uri, const char *cache, unsigned char **out, int *out_len)
{
	char path[FNK_PATH_SIZE];
	X509_CRL *crl;

	if (!download_to_file(uri, path, sizeof(path)))
		return 0;
	if ((crl = load_crl(path)))
		fnk_store_crl(crl, out, out_len);
	X509_CRL_free(crl);
	fnk_shared_lock();
	/* The CRL is already in *out, so a missing cache path or a failed rename, for example across
	   file systems, costs only the caching. */
	if (!cache[0] || rename(path, cache) != 0)
		unlink(path);
	fnk_shared_unlock();
	return 1;
}

/* Returns 1 with the CRL's DER in *out, to be released with free(). Its signature is not examined
   here; verify_cert_crl does that. */
int get_cert_crl(X509 *cert, unsigned char **out, int *out_len)
{
	STACK_OF(DIST_POINT) *points;
	char cache[FNK_PATH_SIZE];
	const char *uri;
	int i, done = 0;

	if (!out || !out_len)
		return 0;
	*out = NULL;
	*out_len = 0;
	points = cert ? X509_get_ext_d2i(cert, NID_crl_distribution_points, NULL, NULL) : NULL;
	for (i = 0; !done && i < sk_DIST_POINT_num(points); i++)
	{
		if (!(uri = fnk_point_uri(sk_DIST_POINT_value(points, i))))
			continue;
		if (!fnk_cache_file_path(get_crls_path(), uri, cache, sizeof(cache)))
			cache[0] = 0;
		/* A later distribution point is tried only when the download from this one failed. A
		   download that was no CRL also ends the search, and *out then stays NULL. */
		done = (cache[0] && fnk_cached_crl(cache, out, out_len)) || fnk_downloaded_crl(uri, cache, out, out_len);
	}
	sk_DIST_POINT_pop_free(points, DIST_POINT_free);
	return *out != NULL;
}

/* Verifies the basic response's signature and its responder's chain with the chain's last
 * certificate as the only trust anchor. */
static int fnk_ocsp_signed_by_chain(OCSP_BASICRESP *basic, STACK_OF(X509) *chain)
{
	X509_STORE *store = X509_STORE_new();
	int ok;

	/* The partial-chain flag lets the last certificate be an anchor even when it is not
	   self-signed. Validity periods of the certificates are ignored, so a response stays
	   verifiable after they run out. The chain must not be empty, which verify_cert_ocsp ensures. */
	ok = store && X509_STORE_add_cert(store, sk_X509_value(chain, sk_X509_num(chain) - 1))
		&& X509_STORE_set_flags(store, X509_V_FLAG_IGNORE_CRITICAL | X509_V_FLAG_NO_CHECK_TIME | X509_V_FLAG_PARTIAL_CHAIN)
		&& gm_ocsp_basic_verify(basic, chain, store, 0) > 0;
	X509_STORE_free(store);
	ERR_clear_error();
	return ok;
}

/* 1 when the single response's id names chain certificate i (issued by i + 1). */
static int fnk_single_is_about(OCSP_SINGLERESP *single, STACK_OF(X509) *chain, int i)
{
	const OCSP_CERTID *id = OCSP_SINGLERESP_get0_id(single);
	ASN1_OBJECT *md_oid = NULL;
	OCSP_CERTID *mine;
	const EVP_MD *md;
	int same;

	/* The id is rebuilt with the digest the response itself names, since a responder may use
	   another than SHA-1; ids made with different digests would not compare equal. */
	if (!OCSP_id_get0_info(NULL, &md_oid, NULL, NULL, (OCSP_CERTID *)id) || !(md = EVP_get_digestbyobj(md_oid)))
		return 0;
	mine = OCSP_cert_to_id(md, sk_X509_value(chain, i), sk_X509_value(chain, i + 1));
	same = mine && OCSP_id_cmp(mine, id) == 0;
	OCSP_CERTID_free(mine);
	return same;
}

/* What one verified single response says at time t: 0 good, 23 revoked, 74 outdated, 1 unknown. */
static int fnk_single_verdict(OCSP_SINGLERESP *single, int64_t t)
{
	ASN1_GENERALIZEDTIME *revoked_at = NULL, *next_update = NULL;
	int reason, ok, status = OCSP_single_get0_status(single, &reason, &revoked_at, NULL, &next_update);
	int64_t when;

	if (status == V_OCSP_CERTSTATUS_REVOKED)
	{
		/* Revoked after the check time: still good then. */
		when = fnk_asn1_seconds(revoked_at, &ok);
		/* An unreadable revocation time counts as revoked. With a revocation at 1000, t = 999
		   gives 0 and t = 1000 gives 23. */
		return !ok || t >= when ? FNK_REVOKE_REVOKED : 0;
	}
	/* Unknown proves nothing. */
	if (status != V_OCSP_CERTSTATUS_GOOD)
		return 1;
	when = fnk_asn1_seconds(next_update, &ok);
	/* Without a next update the answer does not age. With one at 2000, t = 2000 is still good and
	   t = 2001 gives 74. */
	return next_update && ok && t > when ? FNK_REVOKE_OCSP_OUTDATED : 0;
}

/* The verdict of the basic response's single responses on the chain's certificates; *covered
 * receives the first certificate a good answer is about. */
static int fnk_ocsp_verdict(OCSP_BASICRESP *basic, STACK_OF(X509) *chain, int64_t t, X509 **covered)
{
	int i, j, verdict, result = 1;

	for (j = 0; j < OCSP_resp_count(basic); j++)
	{
		OCSP_SINGLERESP *single = OCSP_resp_get0(basic, j);

		/* The last certificate has no issuer in the chain, so no id can be built for it. */
		for (i = 0; i + 1 < sk_X509_num(chain); i++)
		{
			if (!fnk_single_is_about(single, chain, i))
				continue;
			verdict = fnk_single_verdict(single, t);
			if (verdict == FNK_REVOKE_REVOKED)
				return verdict;
			if (verdict == 0 && !*covered)
				*covered = sk_X509_value(chain, i);
			/* Revoked has already returned; outdated replaces good and stays, while good replaces
			   only the initial 1. Good followed by outdated gives 74, and so does the reverse
			   order. A result of 0 therefore means *covered is set. */
			if (verdict == FNK_REVOKE_OCSP_OUTDATED || (verdict == 0 && result == 1))
				result = verdict;
		}
	}
	return result;
}

/* Adds references, skipping certificates already present; a NULL target makes it do nothing. */
static void fnk_copy_certs(STACK_OF(X509) *from, STACK_OF(X509) *to)
{
	int i;

	for (i = 0; to && i < sk_X509_num(from); i++)
		X509_add_cert(to, sk_X509_value(from, i), X509_ADD_FLAG_UP_REF | X509_ADD_FLAG_NO_DUP);
}

/* Returns 0, 23, 74 or 1 as fnk_ocsp_verdict does. On 0, *responder receives a new reference to
   the chain certificate the good answer is about, not to the one that signed the response. */
int verify_cert_ocsp(STACK_OF(X509) *chain, const unsigned char *der, int len, const int64_t *check_time,
	STACK_OF(X509) *certs, X509 **responder)
{
	const unsigned char *p = der;
	OCSP_RESPONSE *resp;
	OCSP_BASICRESP *basic = NULL;
	X509 *covered = NULL;
	int result = 1;

	if (sk_X509_num(chain) <= 0 || !der || len <= 0)
		return 1;
	resp = d2i_OCSP_RESPONSE(NULL, &p, len);
	if (resp && OCSP_response_status(resp) == OCSP_RESPONSE_STATUS_SUCCESSFUL && (basic = OCSP_response_get1_basic(resp)))
	{
		/* These are handed out even when the verification below fails, so fnk_checked_ocsp
		   collects them in a stack of its own and passes them on only after a good answer. */
		fnk_copy_certs((STACK_OF(X509) *)OCSP_resp_get0_certs(basic), certs);
		/* Nothing it says counts before its signature and responder are verified. */
		if (fnk_ocsp_signed_by_chain(basic, chain))
			result = fnk_ocsp_verdict(basic, chain, fnk_at(check_time), &covered);
	}
	if (result == 0 && responder && X509_up_ref(covered))
		*responder = covered;
	OCSP_BASICRESP_free(basic);
	OCSP_RESPONSE_free(resp);
	ERR_clear_error();
	return result;
}

static X509_CRL *fnk_parse_crl(const unsigned char *data, int len)
{
	X509_CRL *crl;

	/* The length test matters beyond empty input: with 0 the loader would take the bytes for a
	   path. */
	if (!data || len <= 0)
		return NULL;
	ERR_set_mark();
	crl = norbex_load_crl((const char *)data, len);
	ERR_pop_to_mark();
	return crl;
}

/* What a verified CRL says of the certificate at time t: 0, 12 or 23. */
static int fnk_crl_verdict(X509_CRL *crl, X509 *checked, int64_t t)
{
	X509_REVOKED *entry = NULL;
	int ok_last, ok_next, reason;
	int64_t last = fnk_asn1_seconds(X509_CRL_get0_lastUpdate(crl), &ok_last);
	int64_t next = fnk_asn1_seconds(X509_CRL_get0_nextUpdate(crl), &ok_next);
	ASN1_ENUMERATED *code;

	/* Tested before the entries, so a CRL past its next update gives 12 even when it lists the
	   certificate. With a next update at 2000, this starts at t = 2001; a CRL without one does not
	   expire. */
	if (ok_next && t > next && (!ok_last || t >= last))
		return FNK_REVOKE_CRL_EXPIRED;
	/* OpenSSL returns 0 for no entry and 2 for one marked as removed from the CRL; neither is a
	   revocation. */
	if (X509_CRL_get0_by_cert(crl, &entry, checked) != 1)
		return 0;
	code = X509_REVOKED_get_ext_d2i(entry, NID_crl_reason, NULL, NULL);
	reason = code ? (int)ASN1_ENUMERATED_get(code) : -1;
	ASN1_ENUMERATED_free(code);
	if (reason == CRL_REASON_REMOVE_FROM_CRL)
		return 0;
	/* The variable now holds the revocation date. As with OCSP, an unreadable date counts as
	   revoked and a later one as still good. */
	last = fnk_asn1_seconds(X509_REVOKED_get0_revocationDate(entry), &ok_last);
	return !ok_last || t >= last ? FNK_REVOKE_REVOKED : 0;
}

/* Finds the CRL's issuer and the first certificate it issued in the chain, by name, and judges
   that one certificate. On 0, *checked receives a new reference to it; 1 means the CRL proves
   nothing for this chain. */
int verify_cert_crl(STACK_OF(X509) *chain, const unsigned char *data, int len, const int64_t *check_time,
	X509 **checked)
{
	X509_CRL *crl = fnk_parse_crl(data, len);
	X509 *issuer = NULL, *subject = NULL, *cert;
	X509_NAME *name;
	int i, result = 1;

	if (!crl)
		return 1;
	name = X509_CRL_get_issuer(crl);
	for (i = 0; i < sk_X509_num(chain) && (!issuer || !subject); i++)
	{
		cert = sk_X509_value(chain, i);
		/* For a chain L, A, R a CRL of A pairs A with L, and a CRL of R pairs R with A. The else
		   keeps a self-issued R from being taken as its own subject. */
		if (!issuer && X509_NAME_cmp(X509_get_subject_name(cert), name) == 0)
			issuer = cert;
		else if (!subject && X509_NAME_cmp(X509_get_issuer_name(cert), name) == 0)
			subject = cert;
	}
	if (issuer && subject && gm_x509_crl_verify(crl, X509_get0_pubkey(issuer)) == 1)
		result = fnk_crl_verdict(crl, subject, fnk_at(check_time));
	if (result == 0 && checked && X509_up_ref(subject))
		*checked = subject;
	X509_CRL_free(crl);
	ERR_clear_error();
	return result;
}

/* A new reference to the issuer of cert: among the trusted roots, else through its AIA. */
static X509 *fnk_issuer_of(X509 *cert)
{
	STACK_OF(X509) *roots = norbex_trusted_roots();
	X509 *issuer = NULL;
	int i;

	/* The extra reference keeps the match alive when the whole stack of roots is released below. */
	for (i = 0; !issuer && i < sk_X509_num(roots); i++)
		if (X509_check_issued(sk_X509_value(roots, i), cert) == X509_V_OK && X509_up_ref(sk_X509_value(roots, i)))
			issuer = sk_X509_value(roots, i);
	sk_X509_pop_free(roots, X509_free);
	if (!issuer && (issuer = get_issuer_from_aia(cert)) && X509_check_issued(issuer, cert) != X509_V_OK)
	{
		X509_free(issuer);
		issuer = NULL;
	}
	return issuer;
}

/* A private copy of the chain completed with the issuer of its last certificate, so that the
 * last pair reaches the trust anchor; at most one certificate per slot and the last. */
static STACK_OF(X509) *fnk_completed_chain(STACK_OF(X509) *chain)
{
	STACK_OF(X509) *copy = sk_X509_new_null();
	X509 *last, *issuer;
	int i;

	/* Slot i needs certificates i and i + 1, so one more certificate than there are slots is
	   copied. */
	for (i = 0; copy && i < sk_X509_num(chain) && i <= FNK_REVOKE_SLOTS; i++)
		if (!X509_add_cert(copy, sk_X509_value(chain, i), X509_ADD_FLAG_UP_REF))
		{
			sk_X509_pop_free(copy, X509_free);
			return NULL;
		}
	last = sk_X509_value(copy, sk_X509_num(copy) - 1);
	/* An empty copy gives a NULL last and is returned as it is. Failing to find an issuer is no
	   error: the chain then simply ends at its present last certificate. With flags 0 the stack
	   takes over the issuer's reference, so it is freed only when the addition fails. */
	if (last && sk_X509_num(copy) <= FNK_REVOKE_SLOTS && !fnk_self_issued(last) && (issuer = fnk_issuer_of(last))
		&& !X509_add_cert(copy, issuer, 0))
		X509_free(issuer);
	return copy;
}

static void fnk_drop_bytes(unsigned char **data, int *len)
{
	free(*data);
	*data = NULL;
	*len = 0;
}

/* Checks the fetched response of slot i: 23 revoked, 0 a good answer about the slot's
 * certificate (the response's certificates then go to collected), else 1 and the response is
 * dropped. */
static int fnk_checked_ocsp(STACK_OF(X509) *chain, int i, revoke_info_s *info, STACK_OF(X509) *collected)
{
	STACK_OF(X509) *certs = sk_X509_new_null();
	X509 *about = NULL;
	int result = verify_cert_ocsp(chain, info->ocsp[i], info->ocsp_len[i], NULL, certs, &about);

	/* Comparing pointers is enough, as verify_cert_ocsp returns a certificate of this same chain.
	   A good answer about another certificate does not fill this slot. */
	if (result == 0 && about == sk_X509_value(chain, i))
		fnk_copy_certs(certs, collected);
	else if (result != FNK_REVOKE_REVOKED)
	{
		fnk_drop_bytes(&info->ocsp[i], &info->ocsp_len[i]);
		result = 1;
	}
	X509_free(about);
	sk_X509_pop_free(certs, X509_free);
	return result;
}

/* The same for the fetched CRL of slot i. */
static int fnk_checked_crl(STACK_OF(X509) *chain, int i, revoke_info_s *info)
{
	X509 *checked = NULL;
	int result = verify_cert_crl(chain, info->crl[i], info->crl_len[i], NULL, &checked);

	/* The data is kept when it says revoked, so that a later verification can come to the same
	   verdict. */
	if (result != FNK_REVOKE_REVOKED && (result != 0 || checked != sk_X509_value(chain, i)))
	{
		fnk_drop_bytes(&info->crl[i], &info->crl_len[i]);
		result = 1;
	}
	X509_free(checked);
	return result;
}

/* Fetches and checks the data of slot i: OCSP, else (with fallback) a CRL. 0 data that speaks
 * for the slot's certificate, 23 revoked, 1 none. */
static int fnk_fetch_slot(STACK_OF(X509) *chain, int i, revoke_info_s *info, int crl_only, int no_fallback,
	STACK_OF(X509) *collected)
{
	/* The caller guarantees that certificate i + 1 exists. */
	X509 *cert = sk_X509_value(chain, i), *issuer = sk_X509_value(chain, i + 1);
	int result = 1;

	if (!crl_only && req_ocsp(cert, issuer, &info->ocsp[i], &info->ocsp_len[i]) == 0)
		result = fnk_checked_ocsp(chain, i, info, collected);
	/* Reached with 1 when no response came or it was dropped; a good or revoked answer makes the
	   CRL needless. */
	if (result == 1 && (crl_only || !no_fallback) && get_cert_crl(cert, &info->crl[i], &info->crl_len[i]))
		result = fnk_checked_crl(chain, i, info);
	return result;
}

/* Fetches slot after slot until one has nothing; 23 when a certificate is revoked, else 0. */
static int fnk_fetch_slots(STACK_OF(X509) *chain, revoke_info_s *info, int crl_only, int no_fallback,
	STACK_OF(X509) *collected)
{
	int i, result = 0;

	/* This combination fetches nothing; without the early return fnk_fetch_slot would still get
	   CRLs. */
	if (crl_only && no_fallback)
		return 0;
	/* Stopping at the first slot without data keeps the filled slots contiguous from 0, which
	   fnk_check_slots and clear_revoke_info rely on. */
	for (i = 0; result == 0 && i < FNK_REVOKE_SLOTS && i + 1 < sk_X509_num(chain); i++)
		result = fnk_fetch_slot(chain, i, info, crl_only, no_fallback, collected);
	return result == FNK_REVOKE_REVOKED ? result : 0;
}

/* Returns 0 when the fetching ran, even if it found nothing, 23 when a certificate is revoked and
   1 when it could not start. The slots of info must be empty on entry, as their pointers are
   overwritten without being freed. A given chain is completed in place and, on 0, also receives
   the certificates of the good responses. */
int get_cert_revoke_info(X509 *cert, revoke_info_s *info, int crl_only, int no_fallback, STACK_OF(X509) *chain)
{
	STACK_OF(X509) *stack = chain ? chain : sk_X509_new_null();
	STACK_OF(X509) *collected = sk_X509_new_null();
	STACK_OF(X509) *completed = NULL;
	int result = 1;

	if (cert && info && stack && collected && get_certchain(cert, stack) == 0 && (completed = fnk_completed_chain(stack)))
		result = fnk_fetch_slots(completed, info, crl_only, no_fallback, collected);
	if (result == 0 && chain)
		fnk_copy_certs(collected, chain);
	sk_X509_pop_free(completed, X509_free);
	sk_X509_pop_free(collected, X509_free);
	if (stack != chain)
		sk_X509_pop_free(stack, X509_free);
	return result;
}

/* cert, then its issuers among certs, else fetched: the chain of verify_cert_revoke_info. */
static STACK_OF(X509) *fnk_given_chain(X509 *cert, STACK_OF(X509) *certs)
{
	STACK_OF(X509) *chain = sk_X509_new_null();
	X509 *current = cert, *issuer;
	int i, found;

	if (!chain || !X509_add_cert(chain, cert, X509_ADD_FLAG_UP_REF))
		goto failed;
	/* The limit also ends the walk when certificates issue each other in a circle. */
	while (sk_X509_num(chain) <= FNK_REVOKE_SLOTS)
	{
		/* certs may be in any order. The loop ends on the first match, so issuer still points to
		   it afterwards. */
		for (found = 0, i = 0; !found && i < sk_X509_num(certs); i++)
			found = X509_check_issued(issuer = sk_X509_value(certs, i), current) == X509_V_OK;
		if (!found)
		{
			if (get_certchain(current, chain) != 0)
				goto failed;
			break;
		}
		/* A self-issued certificate finds itself as issuer; that is the top of the chain. */
		if (X509_cmp(issuer, current) == 0)
			break;
		if (!X509_add_cert(chain, issuer, X509_ADD_FLAG_UP_REF))
			goto failed;
		current = issuer;
	}
	return chain;
failed:
	sk_X509_pop_free(chain, X509_free);
	return NULL;
}

static int fnk_same_bytes(unsigned char *const *data, const int *len, int i, int j)
{
	return data[i] && data[j] && len[i] == len[j] && memcmp(data[i], data[j], (size_t)len[i]) == 0;
}

/* True when an earlier slot holds the same bytes, so that one response stored in several slots is
   verified once, at its first place. */
static int fnk_repeated(unsigned char *const *data, const int *len, int i)
{
	int j;

	for (j = 0; j < i; j++)
		if (fnk_same_bytes(data, len, i, j))
			return 1;
	return 0;
}

/* Checks the slots into covered; 23 when one says revoked, else 0. */
static int fnk_check_slots(STACK_OF(X509) *chain, revoke_info_s *info, const int64_t *check_time,
	STACK_OF(X509) *covered)
{
	X509 *cert;
	int i;

	for (i = 0; i < FNK_REVOKE_SLOTS && (info->ocsp[i] || info->crl[i]); i++)
	{
		if (info->ocsp[i] && !fnk_repeated(info->ocsp, info->ocsp_len, i))
		{
			cert = NULL;
			if (verify_cert_ocsp(chain, info->ocsp[i], info->ocsp_len[i], check_time, NULL, &cert) == FNK_REVOKE_REVOKED)
				return FNK_REVOKE_REVOKED;
			/* The reference from the verification passes to covered, and is freed here only when
			   the addition fails. Outdated or unknown answers leave cert NULL and so add nothing. */
			if (cert && !X509_add_cert(covered, cert, 0))
				X509_free(cert);
		}
		if (info->crl[i] && !fnk_repeated(info->crl, info->crl_len, i))
		{
			cert = NULL;
			if (verify_cert_crl(chain, info->crl[i], info->crl_len[i], check_time, &cert) == FNK_REVOKE_REVOKED)
				return FNK_REVOKE_REVOKED;
			if (cert && !X509_add_cert(covered, cert, 0))
				X509_free(cert);
		}
	}
	return 0;
}

/* The chain's certificates (not self-issued) whose issuer is that of a covered certificate. */
static int fnk_covered_count(STACK_OF(X509) *chain, STACK_OF(X509) *covered)
{
	X509 *cert;
	int i, j, found, count = 0;

	for (i = 0; i < sk_X509_num(chain); i++)
	{
		cert = sk_X509_value(chain, i);
		if (fnk_self_issued(cert))
			continue;
		/* Matching goes by issuer name, so one good answer counts for each chain certificate of
		   the same issuer. */
		for (found = 0, j = 0; !found && j < sk_X509_num(covered); j++)
			found = X509_NAME_cmp(X509_get_issuer_name(cert), X509_get_issuer_name(sk_X509_value(covered, j))) == 0;
		count += found;
	}
	return count;
}

/* Returns 23 when any checked slot says revoked, 0 when the chain is sufficiently covered and 1
   otherwise. The chain is rebuilt from cert and certs, so the slots need not arrive with the chain
   they were fetched for. */
int verify_cert_revoke_info(X509 *cert, STACK_OF(X509) *certs, revoke_info_s *info, const int64_t *check_time)
{
	STACK_OF(X509) *given, *chain = NULL, *covered = NULL;
	int result = 1;

	if (!cert || !info || (!info->ocsp[0] && !info->crl[0]))
		return 1;
	if ((given = fnk_given_chain(cert, certs)) && (chain = fnk_completed_chain(given)) && (covered = sk_X509_new_null()))
	{
		result = fnk_check_slots(chain, info, check_time, covered);
		if (result == 0)
			result = sk_X509_num(chain) > 1 && fnk_covered_count(chain, covered) >= sk_X509_num(chain) - 1 ? 0 : 1;
	}
	sk_X509_pop_free(covered, X509_free);
	sk_X509_pop_free(chain, X509_free);
	sk_X509_pop_free(given, X509_free);
	return result;
}

void clear_revoke_info(revoke_info_s *info)
{
	int i, had;

	for (i = 0; info && i < FNK_REVOKE_SLOTS; i++)
	{
		/* Noted before the pointers are cleared, since it decides whether to go on: the first
		   empty slot ends the filled ones. The structure itself is not freed and can be filled
		   again. */
		had = info->ocsp[i] || info->crl[i];
		free(info->ocsp[i]);
		free(info->crl[i]);
		info->ocsp[i] = info->crl[i] = NULL;
		info->ocsp_len[i] = info->crl_len[i] = 0;
		if (!had)
			break;
	}
}

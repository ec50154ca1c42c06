/*
 * Obtains an RFC 3161 timestamp token for a finished PKCS#7 signature over HTTP and attaches it to
 * the signer info. Control runs in one line from fnk_add_timestamp: hash the signature value,
 * encode a request, post it with libcurl, check the reply, store the token. The same digest goes
 * into the request and into the check of the reply, which ties the two together. A failed step
 * leaves a length or pointer that makes the later ones be skipped.
 */
#include "pkcs7-timestamp.h"

#include "norbex_c_entries.h"

#include "gm_ts.h"

#include <curl/curl.h>
#include <openssl/sha.h>
#include <openssl/ts.h>

#include <limits.h>

#include <stdio.h>
#include <string.h>

/* Both are long constants because curl_easy_setopt is variadic and reads these options as long.
   The total includes the connecting time. */
#define FNK_TS_CONNECT_MS 10000L
#define FNK_TS_TOTAL_MS 30000L

size_t curl_write(void *data, size_t size, size_t count, void *bio)
{
	size_t bytes;

	/* BIO_write takes an int, so the product is checked by division before it is formed. Returning
	   fewer bytes than were offered makes libcurl abort the transfer. */
	if (size && count > INT_MAX / size)
		return 0;
	bytes = size * count;
	return BIO_write(bio, data, (int)bytes) == (int)bytes ? bytes : 0;
}

/* TimeStampReq version 1 for a SHA-256 digest (algorithm with a NULL parameter), asking for the
 * authority's certificate; DER into a new *out. */
static int fnk_ts_request(const unsigned char *digest, unsigned char **out)
{
	TS_REQ *req = TS_REQ_new();
	TS_MSG_IMPRINT *imprint = TS_MSG_IMPRINT_new();
	X509_ALGOR *alg = X509_ALGOR_new();
	int len = -1;

	if (req && imprint && alg && TS_REQ_set_version(req, 1)
		&& X509_ALGOR_set0(alg, OBJ_nid2obj(NID_sha256), V_ASN1_NULL, NULL)
		&& TS_MSG_IMPRINT_set_algo(imprint, alg) && TS_MSG_IMPRINT_set_msg(imprint, (unsigned char *)digest, SHA256_DIGEST_LENGTH)
		&& TS_REQ_set_msg_imprint(req, imprint) && TS_REQ_set_cert_req(req, 1))
		len = i2d_TS_REQ(req, out);
	/* The setters above store copies of the algorithm and the imprint, so the three objects are
	   freed here on success as well. */
	X509_ALGOR_free(alg);
	TS_MSG_IMPRINT_free(imprint);
	TS_REQ_free(req);
	return len;
}

static int fnk_post_request(CURL *curl, const char *url, const unsigned char *body, int len, BIO *reply)
{
	static const char *const lines[] = { "Content-Type: application/timestamp-query",
		"Accept: application/timestamp-reply", "User-Agent: Transport", "Cache-Control: no-cache" };
	struct curl_slist *headers = NULL, *more;
	CURLcode rc = CURLE_FAILED_INIT;
	size_t i;

	for (i = 0; i < sizeof(lines) / sizeof(lines[0]); i++)
	{
		/* A failed append returns NULL and leaves the list as it was, so headers still owns the
		   earlier lines for the free below. */
		if (!(more = curl_slist_append(headers, lines[i])))
			break;
		headers = more;
	}
	/* CURLOPT_POSTFIELDS keeps just the pointer, so body must live until the transfer ends; the
	   size is given because DER may hold zero bytes. NOSIGNAL keeps the timeouts from using
	   signals in a threaded process. */
	if (i == sizeof(lines) / sizeof(lines[0]) && curl_easy_setopt(curl, CURLOPT_URL, url) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, FNK_TS_CONNECT_MS) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, FNK_TS_TOTAL_MS) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, (long)len) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, curl_write) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_WRITEDATA, reply) == CURLE_OK)
		rc = curl_easy_perform(curl);
	curl_slist_free_all(headers);
	return rc == CURLE_OK;
}

/* The server's reply to the request, in a new memory BIO; NULL when the transfer fails. */
static BIO *fnk_exchange(const char *url, const unsigned char *body, int len)
{
	BIO *reply = BIO_new(BIO_s_mem());
	CURL *curl = reply && norbex_curl_init() ? curl_easy_init() : NULL;
	int ok = curl && fnk_post_request(curl, url, body, len, reply);

	curl_easy_cleanup(curl);
	if (ok)
		return reply;
	BIO_free(reply);
	return NULL;
}

/* A version 1 token whose imprint is SHA-256 of exactly the digest. */
static int fnk_token_matches(PKCS7 *token, const unsigned char *digest)
{
	TS_TST_INFO *info = gm_pkcs7_to_ts_tst_info(token);
	TS_MSG_IMPRINT *imprint = info ? TS_TST_INFO_get_msg_imprint(info) : NULL;
	const ASN1_OCTET_STRING *msg = imprint ? TS_MSG_IMPRINT_get_msg(imprint) : NULL;
	int ok = msg && TS_TST_INFO_get_version(info) == 1
		&& OBJ_obj2nid(TS_MSG_IMPRINT_get_algo(imprint)->algorithm) == NID_sha256
		&& ASN1_STRING_length(msg) == SHA256_DIGEST_LENGTH
		&& memcmp(ASN1_STRING_get0_data(msg), digest, SHA256_DIGEST_LENGTH) == 0;

	TS_TST_INFO_free(info);
	return ok;
}

/* The DER of the granted token of the reply when it stamps the digest; new *out, its length. */
static int fnk_reply_token(BIO *reply, const unsigned char *digest, unsigned char **out)
{
	const unsigned char *p;
	long size = BIO_get_mem_data(reply, (char **)&p);
	TS_RESP *resp = size > 0 ? gm_d2i_TS_RESP(&p, size) : NULL;
	TS_STATUS_INFO *status = resp ? TS_RESP_get_status_info(resp) : NULL;
	PKCS7 *token = resp ? TS_RESP_get_token(resp) : NULL;
	int len = -1;

	/* A grant with modifications is refused too. The token belongs to resp, so it is encoded
	   before resp is freed. */
	if (status && ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(status)) == TS_STATUS_GRANTED && token
		&& fnk_token_matches(token, digest))
		len = i2d_PKCS7(token, out);
	TS_RESP_free(resp);
	return len;
}

/* Stores the DER as a ready-made SEQUENCE, so the token goes in byte for byte. PKCS7_add_attribute
   takes over value on success, hence the free on failure alone. */
static int fnk_set_token(PKCS7_SIGNER_INFO *si, const unsigned char *der, int len)
{
	ASN1_STRING *value = ASN1_STRING_type_new(V_ASN1_SEQUENCE);

	if (!value || !ASN1_STRING_set(value, der, len))
	{
		ASN1_STRING_free(value);
		return 0;
	}
	sk_X509_ATTRIBUTE_pop_free(si->unauth_attr, X509_ATTRIBUTE_free);
	si->unauth_attr = NULL;
	if (PKCS7_add_attribute(si, NID_id_smime_aa_timeStampToken, V_ASN1_SEQUENCE, value))
		return 1;
	ASN1_STRING_free(value);
	return 0;
}

/* Call this after signing: enc_digest must already hold the final signature value, since a token
   for an earlier value would not match. */
int fnk_add_timestamp(PKCS7_SIGNER_INFO *si, const char *url)
{
	unsigned char digest[SHA256_DIGEST_LENGTH];
	unsigned char *request = NULL, *token = NULL;
	const ASN1_OCTET_STRING *signature = si->enc_digest;
	BIO *reply = NULL;
	int request_len = -1, token_len = -1;

	if (SHA256(ASN1_STRING_get0_data(signature), ASN1_STRING_length(signature), digest))
		request_len = fnk_ts_request(digest, &request);
	if (request_len > 0 && (reply = fnk_exchange(url, request, request_len)))
		token_len = fnk_reply_token(reply, digest, &token);
	int added = token_len > 0 && fnk_set_token(si, token, token_len);

	OPENSSL_free(token);
	OPENSSL_free(request);
	BIO_free(reply);
	return added;
}

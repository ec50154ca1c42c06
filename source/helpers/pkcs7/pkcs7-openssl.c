#include "pkcs7-openssl.h"

#include "helpers/cert-chain-ossl.h"
#include "helpers/p7parser-ossl.h"

#include "gm_objects.h"
#include "gm_pkcs7.h"
#include "gm_pkcs7_sm2.h"
#include "gm_ts.h"

#include <openssl/err.h>
#include <openssl/rsa.h>
#include <openssl/ts.h>
#include <openssl/x509v3.h>

#include <stdlib.h>

/* Errors looked at to tell a mismatch from other failures. */
#define FNK_ERRORS_LOOKED_AT 5
/* Depth from which a certificate counts as beyond the chain's length. */
#define FNK_MAX_CHAIN_DEPTH 6

typedef struct
{
	fz_context *ctx;
	fz_stream *stm;
} fnk_stream_bio;

/* Called by the crypto library: nothing may be thrown through it. */
static int fnk_stream_read(BIO *bio, char *buf, int size)
{
	fnk_stream_bio *source = BIO_get_data(bio);
	size_t n = 0;

	if (size <= 0)
		return 0;
	fz_try(source->ctx)
		n = fz_read(source->ctx, source->stm, (unsigned char *)buf, (size_t)size);
	fz_catch(source->ctx)
		return -1;
	return (int)n;
}

static long fnk_stream_ctrl(BIO *bio, int cmd, long num, void *ptr)
{
	(void)bio;
	(void)num;
	(void)ptr;
	return cmd == BIO_CTRL_FLUSH ? 1 : 0;
}

static int fnk_stream_destroy(BIO *bio)
{
	free(BIO_get_data(bio));
	BIO_set_data(bio, NULL);
	return 1;
}

static CRYPTO_ONCE fnk_stream_once = CRYPTO_ONCE_STATIC_INIT;
static BIO_METHOD *fnk_stream_method;

static void fnk_new_stream_method(void)
{
	BIO_METHOD *method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "MuPDF stream");

	if (method && (!BIO_meth_set_read(method, fnk_stream_read) || !BIO_meth_set_ctrl(method, fnk_stream_ctrl)
		|| !BIO_meth_set_destroy(method, fnk_stream_destroy)))
	{
		BIO_meth_free(method);
		method = NULL;
	}
	fnk_stream_method = method;
}

BIO *BIO_new_stream(fz_context *ctx, fz_stream *stm)
{
	fnk_stream_bio *source;
	BIO *bio;

	if (!ctx || !stm || !CRYPTO_THREAD_run_once(&fnk_stream_once, fnk_new_stream_method) || !fnk_stream_method)
		return NULL;
	if (!(source = malloc(sizeof(*source))))
		return NULL;
	if (!(bio = BIO_new(fnk_stream_method)))
	{
		free(source);
		return NULL;
	}
	source->ctx = ctx;
	source->stm = stm;
	BIO_set_data(bio, source);
	BIO_set_init(bio, 1);
	return bio;
}

STACK_OF(X509) *pk7_certs(PKCS7 *p7)
{
	if (!p7 || !p7->d.ptr || !gm_pkcs7_to_standard(p7, NULL))
		return NULL;
	if (PKCS7_type_is_signed(p7))
		return p7->d.sign->cert;
	if (PKCS7_type_is_signedAndEnveloped(p7))
		return p7->d.signed_and_enveloped->cert;
	return NULL;
}

PKCS7 *fnk_pkcs7_decode(const unsigned char *der, int len)
{
	PKCS7 *p7;

	if (!der || len <= 0)
		return NULL;
	/* GM-typed structures are told apart only once the GM objects exist; they are kept in the
	 * standard form, on which the crypto library's functions work. */
	GM_init_objects();
	if ((p7 = d2i_PKCS7(NULL, &der, len)))
		gm_pkcs7_to_standard(p7, NULL);
	return p7;
}

PKCS7_SIGNER_INFO *fnk_pkcs7_first_signer(PKCS7 *p7)
{
	STACK_OF(PKCS7_SIGNER_INFO) *infos = gm_pkcs7_get_signer_info(p7);

	return sk_PKCS7_SIGNER_INFO_num(infos) > 0 ? sk_PKCS7_SIGNER_INFO_value(infos, 0) : NULL;
}

static X509 *fnk_signer_cert(PKCS7 *p7, PKCS7_SIGNER_INFO *si)
{
	STACK_OF(X509) *certs = pk7_certs(p7);

	return certs ? X509_find_by_issuer_and_serial(certs, si->issuer_and_serial->issuer, si->issuer_and_serial->serial)
		: NULL;
}

/* A digest that does not match, or a signature that does not: RSA's own reason, or the PKCS#7
 * reasons this crypto library reports for both. */
static int fnk_is_mismatch(unsigned long error)
{
	int lib = ERR_GET_LIB(error), reason = ERR_GET_REASON(error);

	return (lib == ERR_LIB_PKCS7 && (reason == PKCS7_R_DIGEST_FAILURE || reason == PKCS7_R_SIGNATURE_FAILURE))
		|| (lib == ERR_LIB_RSA && reason == RSA_R_BAD_SIGNATURE);
}

static int fnk_failure_code(void)
{
	unsigned long error;
	int i;

	for (i = 0; i < FNK_ERRORS_LOOKED_AT && (error = ERR_get_error()) != 0; i++)
		if (fnk_is_mismatch(error))
			return FNK_P7_MISMATCH;
	return FNK_P7_FAILED;
}

/* Reads the chain to its end, which digests the data; 0 on a read error. */
static int fnk_drain(BIO *bio)
{
	char buf[4096];
	int n;

	while ((n = BIO_read(bio, buf, sizeof(buf))) > 0)
		;
	return n == 0;
}

static int fnk_check_signers(PKCS7 *p7, BIO *digested)
{
	STACK_OF(PKCS7_SIGNER_INFO) *infos = gm_pkcs7_get_signer_info(p7);
	int i;

	if (sk_PKCS7_SIGNER_INFO_num(infos) <= 0)
		return FNK_P7_NO_SIGNER;
	for (i = 0; i < sk_PKCS7_SIGNER_INFO_num(infos); i++)
	{
		PKCS7_SIGNER_INFO *si = sk_PKCS7_SIGNER_INFO_value(infos, i);
		X509 *cert = fnk_signer_cert(p7, si);

		if (!cert)
			return FNK_P7_FAILED;
		if (gm_pkcs7_signature_verify(digested, p7, si, cert) <= 0)
			return fnk_failure_code();
	}
	return FNK_P7_VALID;
}

int pk7_verify_sig(PKCS7 *p7, BIO *data)
{
	BIO *digested;
	int result;

	ERR_clear_error();
	if (!p7 || !data || !(digested = gm_pkcs7_dataInit(p7, data)))
		return FNK_P7_FAILED;
	result = fnk_drain(digested) ? fnk_check_signers(p7, digested) : FNK_P7_FAILED;
	/* data is the caller's: only the digest readers in front of it go. */
	if (digested != data)
	{
		BIO_pop(data);
		BIO_free_all(digested);
	}
	return result;
}

/* The trusted certificates, at the token's signing time when it has one: a store of its own, as
 * the time is the store's. */
static X509_STORE *fnk_token_store(PKCS7 *token)
{
	X509_STORE *store = fnk_new_trusted_store();
	int64_t at;

	if (store && fnk_p7_signing_time(fnk_pkcs7_first_signer(token), &at))
		X509_VERIFY_PARAM_set_time(X509_STORE_get0_param(store), (time_t)at);
	return store;
}

/* The context owns store, chain (the TSA's candidates) and data from here on; NULL when it
 * cannot be made (then they are freed). */
static TS_VERIFY_CTX *fnk_token_context(X509_STORE *store, STACK_OF(X509) *chain, const ASN1_OCTET_STRING *signature)
{
	TS_VERIFY_CTX *vctx = TS_VERIFY_CTX_new();
	BIO *data = BIO_new_mem_buf(ASN1_STRING_get0_data(signature), ASN1_STRING_length(signature));

	if (!vctx || !data)
	{
		TS_VERIFY_CTX_free(vctx);
		BIO_free(data);
		X509_STORE_free(store);
		sk_X509_pop_free(chain, X509_free);
		return NULL;
	}
	TS_VERIFY_CTX_set_flags(vctx, TS_VFY_SIGNATURE | TS_VFY_VERSION | TS_VFY_DATA);
	TS_VERIFY_CTX_set_data(vctx, data);
	TS_VERIFY_CTX_set_store(vctx, store);
	TS_VERIFY_CTX_set_certs(vctx, chain);
	return vctx;
}

/* 0 when the DER token stamps exactly the signature octets and its chain is trusted, else 9. */
static int fnk_token_result(const unsigned char *der, int len, const ASN1_OCTET_STRING *signature)
{
	PKCS7 *token = fnk_pkcs7_decode(der, len);
	X509_STORE *store = token && signature ? fnk_token_store(token) : NULL;
	STACK_OF(X509) *chain = store ? fnk_pkcs7_chain(token) : NULL;
	TS_VERIFY_CTX *vctx = store ? fnk_token_context(store, chain, signature) : NULL;
	int result = vctx && gm_ts_resp_verify_token(vctx, token, store, chain) == 1 ? FNK_P7_VALID
		: FNK_P7_TIMESTAMP_FAILED;

	TS_VERIFY_CTX_free(vctx);
	PKCS7_free(token);
	return result;
}

static int fnk_attribute_token(PKCS7_SIGNER_INFO *si)
{
	ASN1_TYPE *token = PKCS7_get_attribute(si, NID_id_smime_aa_timeStampToken);

	if (!token)
		return FNK_P7_VALID;
	if (token->type != V_ASN1_SEQUENCE)
		return FNK_P7_TIMESTAMP_FAILED;
	return fnk_token_result(ASN1_STRING_get0_data(token->value.sequence), ASN1_STRING_length(token->value.sequence),
		si->enc_digest);
}

int pkcs7_openssl_check_digest(fz_context *ctx, fz_stream *stm, const unsigned char *der, int len)
{
	PKCS7 *p7 = fnk_pkcs7_decode(der, len);
	BIO *data = p7 ? BIO_new_stream(ctx, stm) : NULL;
	int result = data ? pk7_verify_sig(p7, data) : FNK_P7_FAILED;

	if (result == FNK_P7_VALID)
		result = fnk_attribute_token(fnk_pkcs7_first_signer(p7));
	BIO_free(data);
	PKCS7_free(p7);
	return result;
}

int fnk_pkcs7_check_token(const unsigned char *der, int len, const unsigned char *token, int token_len)
{
	PKCS7 *p7 = fnk_pkcs7_decode(der, len);
	PKCS7_SIGNER_INFO *si = p7 ? fnk_pkcs7_first_signer(p7) : NULL;
	int result = si ? fnk_token_result(token, token_len, si->enc_digest) : FNK_P7_TIMESTAMP_FAILED;

	PKCS7_free(p7);
	return result;
}

/* Failures deep in a chain count as a chain too long; expiry and usage problems are no concern
 * of a check of the chain's shape. */
static int verify_callback(int ok, X509_STORE_CTX *ctx)
{
	int error = X509_STORE_CTX_get_error(ctx);

	if (!ok && X509_STORE_CTX_get_error_depth(ctx) >= FNK_MAX_CHAIN_DEPTH)
		X509_STORE_CTX_set_error(ctx, X509_V_ERR_CERT_CHAIN_TOO_LONG);
	else if (!ok && (error == X509_V_ERR_CERT_HAS_EXPIRED || error == X509_V_ERR_INVALID_PURPOSE
		|| error == X509_V_ERR_KEYUSAGE_NO_CERTSIGN))
	{
		X509_STORE_CTX_set_error(ctx, X509_V_OK);
		return 1;
	}
	return ok;
}

/* A copy without key usage, decoded afresh so that nothing cached of the usage stays: a
 * self-signed certificate without certificate signing then still counts as self-signed. */
static X509 *fnk_without_key_usage(X509 *cert)
{
	X509 *copy = X509_dup(cert);
	int at = copy ? X509_get_ext_by_NID(copy, NID_key_usage, -1) : -1;
	X509 *fresh;

	if (at < 0)
		return copy;
	X509_EXTENSION_free(X509_delete_ext(copy, at));
	fresh = X509_dup(copy);
	X509_free(copy);
	return fresh;
}

static int fnk_chain_shape(X509_STORE *store, PKCS7 *p7, X509 *signer)
{
	X509_STORE_CTX *ctx = X509_STORE_CTX_new();
	X509 *cert = fnk_without_key_usage(signer);
	int result = FNK_P7_FAILED;

	if (ctx && cert && X509_STORE_CTX_init(ctx, store, cert, pk7_certs(p7))
		&& X509_STORE_CTX_set_purpose(ctx, X509_PURPOSE_SMIME_SIGN))
	{
		if (X509_verify_cert(ctx) == 1)
			result = FNK_P7_VALID;
		else if (X509_STORE_CTX_get_error(ctx) == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT)
			result = FNK_P7_SELF_SIGNED;
		else if (X509_STORE_CTX_get_error(ctx) == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN)
			result = FNK_P7_SELF_SIGNED_IN_CHAIN;
	}
	X509_free(cert);
	X509_STORE_CTX_free(ctx);
	return result;
}

static int fnk_check_signer_certs(PKCS7 *p7, X509_STORE *store)
{
	STACK_OF(PKCS7_SIGNER_INFO) *infos = gm_pkcs7_get_signer_info(p7);
	int i, result;

	if (!infos)
		return FNK_P7_NO_SIGNER;
	for (i = 0; i < sk_PKCS7_SIGNER_INFO_num(infos); i++)
	{
		X509 *signer = fnk_signer_cert(p7, sk_PKCS7_SIGNER_INFO_value(infos, i));

		if (!signer)
			return FNK_P7_SIGNER_CERT_MISSING;
		if ((result = fnk_chain_shape(store, p7, signer)) != FNK_P7_VALID)
			return result;
	}
	return FNK_P7_VALID;
}

int pkcs7_openssl_check_certificate(const unsigned char *der, int len)
{
	PKCS7 *p7 = fnk_pkcs7_decode(der, len);
	X509_STORE *store = p7 ? X509_STORE_new() : NULL;
	int result = FNK_P7_FAILED;

	if (store)
	{
		ERR_clear_error();
		X509_STORE_set_verify_cb(store, verify_callback);
		result = fnk_check_signer_certs(p7, store);
	}
	X509_STORE_free(store);
	PKCS7_free(p7);
	return result;
}

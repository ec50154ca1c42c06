/*
 * Reads signed PKCS#7 data: signer certificates, their issuer chain, signing times and signed
 * attributes. Each reader first obtains the signed body, which either lies inside the PKCS7 or,
 * for the GM type, is decoded into a separate object. Signer stacks and attribute values borrow
 * from that body, so results are copied, encoded or given their own reference before the release.
 */
#include "p7parser-ossl.h"

#include "oid-ossl.h"
#include "util-ossl.h"

#include "norbex_c_entries.h"

#include <openssl/objects.h>
#include <openssl/sha.h>

#include <stdio.h>
#include <stdlib.h>

/* GM objects are registered by the GM layer at run time; without it no PKCS#7 has that type. */
static int fnk_is_gm_signed(const PKCS7 *p7)
{
	int gm = OBJ_txt2nid("1.2.156.10197.6.1.4.2.2");

	/* A type the library doesn't know also maps to NID_undef, so without the first test each
	   unknown type would pass as GM when the GM object isn't registered. */
	return gm != NID_undef && OBJ_obj2nid(p7->type) == gm;
}

/* For the standard type the result points into p7 and *owned stays NULL; for GM both are the same
   new object. Callers free *owned, never the result, and keep p7 alive while using it. */
PKCS7_SIGNED *fnk_p7_signed_body(PKCS7 *p7, PKCS7_SIGNED **owned)
{
	const unsigned char *p;

	if (!owned)
		return NULL;
	*owned = NULL;
	if (!p7 || !p7->d.ptr)
		return NULL;
	if (PKCS7_type_is_signed(p7))
		return p7->d.sign;
	if (!fnk_is_gm_signed(p7) || p7->d.other->type != V_ASN1_SEQUENCE)
		return NULL;
	p = ASN1_STRING_get0_data(p7->d.other->value.sequence);
	*owned = d2i_PKCS7_SIGNED(NULL, &p, ASN1_STRING_length(p7->d.other->value.sequence));
	return *owned;
}

/* All or nothing: one signer without a matching certificate gives NULL. The stack holds borrowed
   certificates, so it is freed with sk_X509_free and must not outlive the body. */
STACK_OF(X509) *fnk_p7_signers(PKCS7_SIGNED *body)
{
	STACK_OF(X509) *signers;
	int i;

	if (!body || sk_PKCS7_SIGNER_INFO_num(body->signer_info) <= 0 || !(signers = sk_X509_new_null()))
		return NULL;
	for (i = 0; i < sk_PKCS7_SIGNER_INFO_num(body->signer_info); i++)
	{
		PKCS7_ISSUER_AND_SERIAL *ias = sk_PKCS7_SIGNER_INFO_value(body->signer_info, i)->issuer_and_serial;
		X509 *cert = body->cert ? X509_find_by_issuer_and_serial(body->cert, ias->issuer, ias->serial) : NULL;

		if (!cert || !sk_X509_push(signers, cert))
		{
			sk_X509_free(signers);
			return NULL;
		}
	}
	return signers;
}

/* Decodes a DER PKCS#7 and finds its signed body; both are freed with fnk_p7_release. */
static PKCS7_SIGNED *fnk_p7_decode(const unsigned char *der, long len, PKCS7 **p7, PKCS7_SIGNED **owned)
{
	*owned = NULL;
	*p7 = der && len > 0 ? d2i_PKCS7(NULL, &der, len) : NULL;
	return fnk_p7_signed_body(*p7, owned);
}

static void fnk_p7_release(PKCS7 *p7, PKCS7_SIGNED *owned)
{
	PKCS7_SIGNED_free(owned);
	PKCS7_free(p7);
}

static PKCS7_SIGNER_INFO *fnk_first_signer_info(PKCS7_SIGNED *body)
{
	return body && sk_PKCS7_SIGNER_INFO_num(body->signer_info) > 0
		? sk_PKCS7_SIGNER_INFO_value(body->signer_info, 0) : NULL;
}

/* Gives 40 uppercase hex digits; the reported length is 41 because it includes the terminator. A
   byte of 10 is written as "0A". */
static int fnk_sha1_text(const unsigned char *der, int len, char **text, int *text_len)
{
	unsigned char digest[SHA_DIGEST_LENGTH];
	int i;

	if (!compute_digest(der, (size_t)len, EVP_sha1(), digest) || !(*text = calloc(1, 2 * SHA_DIGEST_LENGTH + 1)))
		return 0;
	for (i = 0; i < SHA_DIGEST_LENGTH; i++)
		snprintf(*text + 2 * i, 3, "%02X", digest[i]);
	*text_len = 2 * SHA_DIGEST_LENGTH + 1;
	return 1;
}

int fnk_p7_signing_time(PKCS7_SIGNER_INFO *si, int64_t *at)
{
	ASN1_TYPE *value = si ? PKCS7_get_signed_attribute(si, NID_pkcs9_signingTime) : NULL;
	/* Starts as failed, so a missing attribute or one that isn't a time returns 0 without touching
	   *at. */
	int32_t error = 1;

	if (value && (value->type == V_ASN1_UTCTIME || value->type == V_ASN1_GENERALIZEDTIME))
		*at = norbex_asn1_time_get(value->value.utctime, &error);
	return value && error == 0;
}

/* The signing time of the timestamp token in the signer's unsigned attributes, into *time when
 * there is one. 0 when the token is unreadable (*time is then -1). */
static int fnk_token_time(PKCS7_SIGNER_INFO *si, int64_t *time)
{
	ASN1_TYPE *token = PKCS7_get_attribute(si, NID_id_smime_aa_timeStampToken);
	PKCS7 *p7 = NULL;
	PKCS7_SIGNED *owned, *body;

	if (!token)
		return 1;
	if (token->type != V_ASN1_SEQUENCE)
	{
		*time = -1;
		return 0;
	}
	body = fnk_p7_decode(ASN1_STRING_get0_data(token->value.sequence), ASN1_STRING_length(token->value.sequence),
		&p7, &owned);
	if (!p7)
	{
		*time = -1;
		return 0;
	}
	/* The result isn't checked: a token that decodes but has no signing time attribute leaves
	   *time as it was and still returns 1. */
	fnk_p7_signing_time(fnk_first_signer_info(body), time);
	fnk_p7_release(p7, owned);
	return 1;
}

int get_p7_info(const unsigned char *der, int len, char **sha1_text, int *sha1_len, X509 **signer,
	int64_t *ts_time)
{
	PKCS7 *p7;
	PKCS7_SIGNED *owned, *body;
	STACK_OF(X509) *signers = NULL;
	int result = 1;

	if (!der || len <= 0)
		return 1;
	/* Hashes the complete input before decoding, so the text can be delivered even when the
	   function returns 1. */
	if (sha1_text && sha1_len)
		fnk_sha1_text(der, len, sha1_text, sha1_len);
	body = fnk_p7_decode(der, len, &p7, &owned);
	signers = fnk_p7_signers(body);
	if (signers && sk_X509_num(signers) == 1)
	{
		/* The extra reference keeps the certificate alive after the release below; the caller
		   frees it, even when an unreadable token turns the result into 1. */
		if (signer && X509_up_ref(sk_X509_value(signers, 0)))
			*signer = sk_X509_value(signers, 0);
		result = 0;
		if (ts_time && !fnk_token_time(fnk_first_signer_info(body), ts_time))
			result = 1;
	}
	sk_X509_free(signers);
	fnk_p7_release(p7, owned);
	return result;
}

int get_p7_attr(const unsigned char *der, int len, const char *oid, unsigned char **out, int *out_len)
{
	PKCS7 *p7;
	PKCS7_SIGNED *owned;
	PKCS7_SIGNER_INFO *si;
	ASN1_TYPE *value = NULL;
	int nid = str_to_nid(oid), size = 0;

	/* *out must be NULL because i2d_ASN1_TYPE allocates a buffer only then; otherwise it would
	   write into the caller's memory. */
	if (!out || *out || !out_len || !nid)
		return 1;
	si = fnk_first_signer_info(fnk_p7_decode(der, len, &p7, &owned));
	if (si)
		value = PKCS7_get_signed_attribute(si, nid);
	/* Encodes the value with its tag and length, and before the release, since value belongs to
	   the decoded message. */
	if (value)
		size = i2d_ASN1_TYPE(value, out);
	fnk_p7_release(p7, owned);
	if (size <= 0)
	{
		OPENSSL_free(*out);
		*out = NULL;
		return 1;
	}
	*out_len = size;
	return 0;
}

/* The first of certs whose subject is cert's issuer and that is not in chain yet. */
static X509 *fnk_next_issuer(STACK_OF(X509) *certs, X509 *cert, STACK_OF(X509) *chain)
{
	X509 *candidate;
	int i, j;

	for (i = 0; i < sk_X509_num(certs); i++)
	{
		candidate = sk_X509_value(certs, i);
		/* Compares names alone; no signature is verified here. */
		if (X509_NAME_cmp(X509_get_subject_name(candidate), X509_get_issuer_name(cert)) != 0)
			continue;
		/* A certificate met again ends the chain: its own issuer, or a loop of issuers. */
		for (j = 0; j < sk_X509_num(chain); j++)
			if (X509_cmp(sk_X509_value(chain, j), candidate) == 0)
				return NULL;
		return candidate;
	}
	return NULL;
}

STACK_OF(X509) *get_certs_from_pkcs7(PKCS7 *p7)
{
	PKCS7_SIGNED *owned, *body = fnk_p7_signed_body(p7, &owned);
	STACK_OF(X509) *signers = fnk_p7_signers(body);
	STACK_OF(X509) *chain = NULL;
	X509 *cert;

	if (signers && sk_X509_num(signers) == 1 && (chain = sk_X509_new_null()))
	{
		/* Each certificate is added before its issuer is sought, so a self-signed root finds
		   itself in the chain and ends the loop: signer, intermediate, root. */
		for (cert = sk_X509_value(signers, 0); cert; cert = fnk_next_issuer(body->cert, cert, chain))
		{
			/* The chain takes its own references and stays valid after p7 is freed; the caller
			   releases it with its certificates. */
			if (!X509_add_cert(chain, cert, X509_ADD_FLAG_UP_REF))
			{
				sk_X509_pop_free(chain, X509_free);
				chain = NULL;
				break;
			}
		}
	}
	sk_X509_free(signers);
	PKCS7_SIGNED_free(owned);
	return chain;
}

/*
 * Small OpenSSL helpers that turn certificates into PEM text, collect distinct IA5 strings and
 * compute digests. They share no state and report success as 1 and failure as 0; fnk_hash_text
 * builds on compute_digest.
 */
#include "util-ossl.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int conv_chain_to_buff(STACK_OF(X509) *chain, char **out, int *len)
{
	BIO *mem;
	char *data;
	long size;
	int i, ok = 0;

	if (!chain || sk_X509_num(chain) <= 0 || !out || !len)
		return 0;
	mem = BIO_new(BIO_s_mem());
	if (!mem)
		return 0;
	for (i = 0; i < sk_X509_num(chain); i++)
		if (!PEM_write_bio_X509(mem, sk_X509_value(chain, i)))
			goto done;
	size = BIO_get_mem_data(mem, &data);
	/* Staying below INT_MAX lets the length fit *len. The data still belongs to mem, so it is
	   copied before the BIO is freed. */
	if (size <= 0 || size >= INT_MAX)
		goto done;
	*out = malloc((size_t)size + 1);
	if (!*out)
		goto done;
	memcpy(*out, data, (size_t)size);
	(*out)[size] = 0;
	*len = (int)size;
	ok = 1;
done:
	BIO_free(mem);
	return ok;
}

static int fnk_text_cmp(const char *const *a, const char *const *b)
{
	return strcmp(*a, *b);
}

/* Returning 1 does not mean that the text was added: one of another type, an empty one or a
   duplicate is skipped with 1 as well, and *list may then still be NULL. */
int append_ia5(STACK_OF(OPENSSL_STRING) **list, const ASN1_IA5STRING *text)
{
	const unsigned char *data;
	char *copy;
	int length;

	if (!list || !text || ASN1_STRING_type(text) != V_ASN1_IA5STRING)
		return 1;
	data = ASN1_STRING_get0_data(text);
	length = ASN1_STRING_length(text);
	if (!data || length <= 0 || memchr(data, 0, (size_t)length))
		return 1;
	if (!*list && !(*list = sk_OPENSSL_STRING_new(fnk_text_cmp)))
		return 0;
	copy = OPENSSL_strndup((const char *)data, (size_t)length);
	if (copy && sk_OPENSSL_STRING_find(*list, copy) != -1)
	{
		OPENSSL_free(copy);
		return 1;
	}
	if (!copy || !sk_OPENSSL_STRING_push(*list, copy))
	{
		OPENSSL_free(copy);
		X509_email_free(*list);
		*list = NULL;
		return 0;
	}
	return 1;
}

int compute_digest(const unsigned char *data, size_t len, const EVP_MD *md, unsigned char *output)
{
	return md && output && (data || len == 0) && EVP_Digest(data, len, output, NULL, md, NULL) == 1;
}

int fnk_hash_text(const char *text, char *output, size_t size)
{
	static const char prefix[] = "sha256-";
	unsigned char digest[32];
	size_t i;

	/* sizeof(prefix) counts its zero, so the least size is 8 + 64 = 72 bytes. */
	if (!text || !output || size < sizeof(prefix) + 2 * sizeof(digest))
		return 0;
	if (!compute_digest((const unsigned char *)text, strlen(text), EVP_sha256(), digest))
		return 0;
	memcpy(output, prefix, sizeof(prefix) - 1);
	/* Byte i goes to offset 7 + 2 * i. Each call also writes a zero that the next one overwrites;
	   the last, at offset 71, ends the text. */
	for (i = 0; i < sizeof(digest); i++)
		snprintf(output + sizeof(prefix) - 1 + 2 * i, 3, "%02x", digest[i]);
	return 1;
}

#include "pkcs7-revocation.h"

#include "helpers/cert-chain-ossl.h"
#include "helpers/oid-ossl.h"
#include "helpers/p7-pdf-revoke-attr-ossl.h"

#include "NorbexPKI.h"

#include <openssl/x509v3.h>

#include <stdlib.h>

/* Revocation data goes in for at most this many certificates. */
#define FNK_REVOKE_SLOTS 10
/* A larger CRL is left out: it would swell every signature. */
#define FNK_MAX_CRL_SIZE (1 << 20)
#define FNK_REVOKE_ATTR_OID "1.2.840.113583.1.1.8"

typedef enum
{
	FNK_CRL_NONE,
	FNK_CRL_GOOD,
	FNK_CRL_REVOKED
} fnk_crl_verdict;

/* The DER CRL of the certificate's first distribution point that answers, into a new *out. */
static int fnk_fetch_crl(X509 *cert, fnk_der_s *out)
{
	unsigned char *der = NULL;
	int der_len = i2d_X509(cert, &der);
	int len = FNK_MAX_CRL_SIZE;
	int ok = 0;

	out->data = der_len > 0 ? malloc(FNK_MAX_CRL_SIZE) : NULL;
	if (out->data && GetCertCRL((const char *)der, der_len, out->data, &len) == 0 && len > 0
		&& len <= FNK_MAX_CRL_SIZE)
	{
		out->len = len;
		ok = 1;
	}
	OPENSSL_free(der);
	if (!ok)
	{
		free(out->data);
		out->data = NULL;
	}
	return ok;
}

/* What the CRL says of subject: none when it is not the issuer's or its signature fails. */
static fnk_crl_verdict fnk_check_crl(const fnk_der_s *crl_der, X509 *subject, X509 *issuer)
{
	const unsigned char *p = crl_der->data;
	X509_CRL *crl = d2i_X509_CRL(NULL, &p, crl_der->len);
	EVP_PKEY *key = X509_get0_pubkey(issuer);
	X509_REVOKED *entry = NULL;
	fnk_crl_verdict verdict = FNK_CRL_NONE;

	if (crl && key && X509_NAME_cmp(X509_CRL_get_issuer(crl), X509_get_subject_name(issuer)) == 0
		&& X509_CRL_verify(crl, key) == 1)
	{
		verdict = FNK_CRL_GOOD;
		if (X509_CRL_get0_by_cert(crl, &entry, subject) == 1
			&& X509_cmp_current_time(X509_REVOKED_get0_revocationDate(entry)) <= 0)
			verdict = FNK_CRL_REVOKED;
	}
	X509_CRL_free(crl);
	return verdict;
}

/* The checked CRLs of the chain's certificates in order into crls and *count; 0 when one of them
 * is revoked. */
static int fnk_collect_crls(STACK_OF(X509) *chain, fnk_der_s *crls, int *count)
{
	fnk_crl_verdict verdict = FNK_CRL_GOOD;
	int n = 0;

	while (verdict == FNK_CRL_GOOD && n < FNK_REVOKE_SLOTS && n + 1 < sk_X509_num(chain)
		&& fnk_fetch_crl(sk_X509_value(chain, n), &crls[n]))
	{
		verdict = fnk_check_crl(&crls[n], sk_X509_value(chain, n), sk_X509_value(chain, n + 1));
		if (verdict == FNK_CRL_NONE)
		{
			free(crls[n].data);
			crls[n].data = NULL;
		}
		else
			n++;
	}
	*count = n;
	return verdict != FNK_CRL_REVOKED;
}

static void fnk_add_value(PKCS7_SIGNER_INFO *si, const fnk_der_s *value)
{
	ASN1_STRING *seq = ASN1_STRING_type_new(V_ASN1_SEQUENCE);
	int nid = str_to_nid(FNK_REVOKE_ATTR_OID);

	if (!seq || !nid || !ASN1_STRING_set(seq, value->data, value->len)
		|| !PKCS7_add_signed_attribute(si, nid, V_ASN1_SEQUENCE, seq))
		ASN1_STRING_free(seq);
}

void fnk_add_revocation_attribute(PKCS7_SIGNER_INFO *si, X509 *cert, STACK_OF(X509) *chain)
{
	fnk_der_s crls[FNK_REVOKE_SLOTS] = { { NULL, 0 } };
	fnk_der_s value = { NULL, 0 };
	int n, i;

	if (get_certchain(cert, chain) != 0)
		return;
	if (fnk_collect_crls(chain, crls, &n) && n > 0 && build_rev_info(crls, n, 0, &value) == 0)
		fnk_add_value(si, &value);
	free(value.data);
	for (i = 0; i < n; i++)
		free(crls[i].data);
}

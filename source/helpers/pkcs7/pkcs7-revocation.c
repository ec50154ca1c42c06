#include "pkcs7-revocation.h"

#include "helpers/cert-revoke-check-ossl.h"
#include "helpers/oid-ossl.h"
#include "helpers/p7-pdf-revoke-attr-ossl.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

/* A larger CRL is left out: it would swell every signature. */
#define FNK_MAX_CRL_SIZE (1 << 20)
#define FNK_REVOKE_ATTR_OID "1.2.840.113583.1.1.8"

/* The members of one kind in slot order, up to the first slot without one (or with one over
 * max_len); their number. */
static int fnk_collect(unsigned char *const *data, const int *len, int max_len, fnk_der_s *items)
{
	int n = 0;

	while (n < FNK_REVOKE_SLOTS && data[n] && len[n] > 0 && len[n] <= max_len)
	{
		items[n].data = data[n];
		items[n].len = len[n];
		n++;
	}
	return n;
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
	revoke_info_s info;
	fnk_der_s items[FNK_REVOKE_SLOTS];
	fnk_der_s value = { NULL, 0 };
	int n, kind = 1;

	memset(&info, 0, sizeof(info));
	if (get_cert_revoke_info(cert, &info, 0, 0, chain) == 0)
	{
		/* OCSP responses and CRLs never go together. */
		n = fnk_collect(info.ocsp, info.ocsp_len, INT_MAX, items);
		if (n == 0)
		{
			n = fnk_collect(info.crl, info.crl_len, FNK_MAX_CRL_SIZE, items);
			kind = 0;
		}
		if (n > 0 && build_rev_info(items, n, kind, &value) == 0)
			fnk_add_value(si, &value);
		free(value.data);
	}
	clear_revoke_info(&info);
}

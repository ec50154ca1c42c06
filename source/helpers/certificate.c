/*
 * Holds one process-wide key lookup, set and read under the shared lock; a search copies the
 * pointer and calls it after unlocking, so the lookup may take that lock itself.
 */
#include "certificate.h"

#include "utils.h"

#include <stddef.h>

static fnk_key_lookup fnk_lookup;

void *get_cert_store(void)
{
	return NULL;
}

void fnk_set_key_lookup(fnk_key_lookup lookup)
{
	fnk_shared_lock();
	fnk_lookup = lookup;
	fnk_shared_unlock();
}

int find_key_by_issuer_and_serial(PKCS7_ISSUER_AND_SERIAL *issuer_and_serial, int flags, const char *store_name,
	EVP_PKEY **key, X509 **cert)
{
	fnk_key_lookup lookup;

	(void)flags;
	(void)store_name;
	if (!issuer_and_serial || !key || !cert)
		return 0;
	fnk_shared_lock();
	lookup = fnk_lookup;
	fnk_shared_unlock();
	return lookup ? lookup(issuer_and_serial, key, cert) : 0;
}

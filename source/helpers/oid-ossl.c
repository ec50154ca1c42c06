#include "oid-ossl.h"

#include "utils.h"

#include <openssl/obj_mac.h>
#include <openssl/objects.h>

#include <string.h>

typedef struct
{
	const char *oid;
	const char *short_name; /* NULL: the crypto library knows the object */
	const char *long_name;
	int known_nid;
	int nid; /* created number, 0 until made; guarded by the shared lock */
} fnk_oid_entry;

static fnk_oid_entry fnk_oids[] = {
	{ "1.2.840.113549.1.9.3", NULL, NULL, NID_pkcs9_contentType, 0 },
	{ "1.2.840.113549.1.9.16.2.14", NULL, NULL, NID_id_smime_aa_timeStampToken, 0 },
	{ "1.2.156.947213.2.2.1", "embedgmsig", "embedgmsignature", 0, 0 },
	{ "1.2.156.947213.2.2.2", "gmtssig", "gmtimestampsignature", 0, 0 },
	{ "1.2.840.113583.1.1.8", "pdfcertrevoke", "pdfcertrevokeinfo", 0, 0 },
};

/* Another module may have registered the object already: its number is reused. */
static int fnk_created_nid(fnk_oid_entry *entry)
{
	int nid;

	fnk_shared_lock();
	if (!entry->nid)
	{
		nid = OBJ_txt2nid(entry->oid);
		if (nid == NID_undef)
			nid = OBJ_create(entry->oid, entry->short_name, entry->long_name);
		entry->nid = nid;
	}
	nid = entry->nid;
	fnk_shared_unlock();
	return nid;
}

int str_to_nid(const char *oid)
{
	size_t i;

	if (!oid)
		return 0;
	for (i = 0; i < sizeof(fnk_oids) / sizeof(fnk_oids[0]); i++)
	{
		if (strcmp(oid, fnk_oids[i].oid) != 0)
			continue;
		return fnk_oids[i].short_name ? fnk_created_nid(&fnk_oids[i]) : fnk_oids[i].known_nid;
	}
	return 0;
}

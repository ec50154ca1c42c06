/*
 * Keeps a list of identities and answers the crypt layer's key lookups from it, matching by issuer
 * and serial number.
 */
#include "RecipientKeys.h"

#include "helpers/certificate.h"

namespace {

QList<TestIdentity> g_holders;

int lookup(PKCS7_ISSUER_AND_SERIAL *wanted, EVP_PKEY **key, X509 **cert)
{
    for (const TestIdentity &holder : g_holders) {
        X509 *x509 = holder.certificate().x509();
        if (X509_NAME_cmp(X509_get_issuer_name(x509), wanted->issuer)
            || ASN1_INTEGER_cmp(X509_get0_serialNumber(x509), wanted->serial))
            continue;
        // The extra references let the returned key and certificate outlive the list.
        EVP_PKEY_up_ref(holder.key().pkey());
        X509_up_ref(x509);
        *key = holder.key().pkey();
        *cert = x509;
        return 1;
    }
    return 0;
}

} // namespace

namespace RecipientKeys {

void install(const QList<TestIdentity> &holders)
{
    g_holders = holders;
    fnk_set_key_lookup(lookup);
}

void remove()
{
    // The hook goes first, so that no new lookup starts on a list being cleared.
    fnk_set_key_lookup(nullptr);
    g_holders.clear();
}

} // namespace RecipientKeys

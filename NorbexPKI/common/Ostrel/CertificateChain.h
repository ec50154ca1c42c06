#ifndef CERTIFICATECHAIN_H
#define CERTIFICATECHAIN_H

#include <openssl/pkcs7.h>
#include <openssl/x509.h>

// Issuer chains: completed over the network from authority information access, or taken out of
// a PKCS#7. A chain runs from a certificate to its topmost issuer. Returned objects belong to
// the caller.
namespace CERTIFICATE {

// The longest chain a walk builds: a server that keeps handing out new issuers cannot hold the
// caller for ever.
const int kMaxChainLength = 16;

// Issuer name equals subject name.
bool IsSelfIssued(X509 *cert);

// The certificate (with keepCert) and then each confirmed issuer, up to and including the first
// self-issued one; a certificate already in the chain ends the walk. An issuer is taken from
// `atHand` (may be null) when it holds one, and only otherwise from get_issuer_from_aia.
STACK_OF(X509) *GetCertChain(X509 *cert, bool keepCert, STACK_OF(X509) *atHand = nullptr);

// The certificate that the first http or https caIssuers address names (DER, PEM, or PKCS#12
// without password), downloaded within 30 seconds (once per address while the thread holds an
// IssuerDownloads); null for anything else.
X509 *get_issuer_from_aia(X509 *cert);

// The only signer's certificate followed by its issuers found in the PKCS#7's certificates;
// null unless the PKCS#7 is a signedData (standard or GM, which is brought into the standard form)
// with exactly one signer whose certificate it carries.
STACK_OF(X509) *GetCertsFromPkcs7(PKCS7 *pkcs7);

} // namespace CERTIFICATE

#endif

#ifndef CERTIFICATEVERIFY_H
#define CERTIFICATEVERIFY_H

#include <openssl/x509_vfy.h>

#include <cstdint>

// Verification of a certificate against a chain that the caller trusts, optionally with CRLs.
namespace CERTIFICATE {

// With these flags VerifyCerts accepts CRLs that are not yet valid.
const int kTolerateFutureCrls = 11;

// 0 valid; 9 not yet valid or no certificate; 10 expired (the certificate, then each chain
// certificate, at the check time); 27 no chain; -1 the check could not be set up; otherwise the
// crypto library's verification error. Every chain certificate is a trust anchor, and the chain
// must end in a self-signed one. CRLs, when given, are checked for the certificate itself: an
// entry revoked after the check time does not count. The check time (seconds since 1970 UTC) is
// now when it is null or 0; unused is not read.
int VerifyCerts(X509 *cert, STACK_OF(X509) *chain, STACK_OF(X509_CRL) *crls, const int64_t *checkTime,
                const int64_t *unused, int flags);

// Validity at the check time (now when null or not above 0), both boundary seconds included.
// A null certificate gives false and leaves both flags alone.
bool IsCertTimeValid(X509 *cert, bool &expired, bool &notYetValid, const int64_t *checkTime);

// The crypto library's CRL-entry check, with the revocation date compared to the check time.
int cert_crl(X509_STORE_CTX *ctx, X509_CRL *crl, X509 *cert);
// Accepts "CRL is not yet valid"; every other verdict passes through.
int verify_callback(int ok, X509_STORE_CTX *ctx);

} // namespace CERTIFICATE

#endif

/*
 * Checks whether a certificate is revoked, either against a CRL the caller supplies or by asking
 * an OCSP responder, and fetches a certificate's CRL. Both checks load the certificates first and
 * pass the verifier's own code through, so a result may come from here or from the verification.
 */
#include "NorbexPKI.h"

#include "common/Ostrel/CertificateOpenssl.h"
#include "common/Ostrel/CertificateVerify.h"
#include "common/Ostrel/CrlOpenssl.h"
#include "common/Ostrel/OcspOpenssl.h"
#include "common/Ostrel/OpensslPtr.h"
#include "common/Ostrel/OpensslUtil.h"

#include <openssl/x509v3.h>

#include <ctime>

int VerifyCertCRL(const char *cert, int certLen, const char *chain, int chainLen, const char *crl, int crlLen,
                  int64_t checkTime)
{
    OpensslUtil::OpenSSLInit();
    X509StackPtr trusted(CERTIFICATE::load_cert_chain(chain, chainLen, nullptr));
    if (!trusted)
        return 2;
    X509Ptr x509(CERTIFICATE::load_cert(cert, certLen, nullptr));
    X509CrlPtr list(CRL::load_crl(crl, crlLen));
    X509CrlStackPtr crls(sk_X509_CRL_new_null());
    if (!x509 || !list || !crls || !sk_X509_CRL_push(crls.get(), list.get()))
        return 1;
    // The push took the pointer without a new reference, so the stack is now the sole owner;
    // releasing earlier would leak the CRL if the push failed.
    list.release();
    // The time is set even for "now": an entry that takes effect later must not count yet.
    const int64_t at = checkTime != 0 ? checkTime : int64_t(std::time(nullptr));
    return CERTIFICATE::VerifyCerts(x509.get(), trusted.get(), crls.get(), &at, nullptr, 0);
}

int GetCertCRL(const char *cert, int certLen, unsigned char *crl, int *crlLen)
{
    OpensslUtil::OpenSSLInit();
    return CRL::GetCrl(cert, certLen, crl, crlLen);
}

int VerifyCertOCSP(const char *cert, int certLen, const char *issuer, int issuerLen, int64_t checkTime)
{
    OpensslUtil::OpenSSLInit();
    X509Ptr subject(CERTIFICATE::load_cert(cert, certLen, nullptr));
    X509Ptr authority(CERTIFICATE::load_cert(issuer, issuerLen, nullptr));
    if (!subject || !authority)
        return 1;
    // Compares names and key identifiers without verifying the signature. An OCSP request
    // identifies the certificate through its issuer, so a mismatched pair is refused before one is
    // made.
    const int issued = X509_check_issued(authority.get(), subject.get());
    if (issued != X509_V_OK)
        return issued;
    return OCSP::CheckOCSP(subject.get(), authority.get(), checkTime);
}

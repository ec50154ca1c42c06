/*
 * Offers plain functions with C-style signatures that forward to the C++ certificate, CRL, OCSP
 * and curl classes. Some only pass their arguments on; others convert bool to int, copy a string
 * for the caller, or redirect OCSP diagnostics for the length of one call.
 */
#include "norbex_c_entries.h"

#include "common/CurlSingleton.h"
#include "common/Ostrel/CertificateVerify.h"
#include "common/Ostrel/CrlOpenssl.h"
#include "common/Ostrel/OcspOpenssl.h"
#include "common/Ostrel/OpensslUtil.h"
#include "common/Ostrel/TrustedRoots.h"
#include "common/TrustSettings.h"
#include "x509_cert_model.h"

#include <cstring>

int64_t norbex_asn1_time_get(const ASN1_TIME *time, int32_t *error)
{
    return x509_cert_model::ASN1_TIME_get(time, error);
}

int norbex_curl_init(void)
{
    return CurlSingleton::Instance().Initialise() ? 1 : 0;
}

void norbex_openssl_init(void)
{
    OpensslUtil::OpenSSLInit();
}

int norbex_is_cert_time_valid(X509 *cert, int *expired, int *not_yet_valid, const int64_t *check_time)
{
    bool isExpired = false;
    bool isNotYetValid = false;
    // A NULL certificate or output pointer gives 0 with neither flag written, so 0 alone does not
    // tell an invalid time from a bad argument.
    if (!cert || !expired || !not_yet_valid)
        return 0;
    const bool valid = CERTIFICATE::IsCertTimeValid(cert, isExpired, isNotYetValid, check_time);
    *expired = isExpired;
    *not_yet_valid = isNotYetValid;
    return valid ? 1 : 0;
}

int norbex_cert_crl(X509_STORE_CTX *ctx, X509_CRL *crl, X509 *cert)
{
    return CERTIFICATE::cert_crl(ctx, crl, cert);
}

int norbex_crl_verify_callback(int ok, X509_STORE_CTX *ctx)
{
    return CERTIFICATE::verify_callback(ok, ctx);
}

STACK_OF(X509) *norbex_trusted_roots(void)
{
    // The root folders are asked for on each call; nothing is cached here.
    return TrustedRoots(TrustSettings::rootFolders()).certificates();
}

char *norbex_trusted_roots_stamp(void)
{
    // The stamp is a temporary string, so a copy is returned; the caller releases it with free,
    // and NULL means the copy could not be allocated.
    return strdup(TrustedRoots::stamp(TrustSettings::rootFolders()).c_str());
}

namespace {

// Points the thread's OCSP diagnostics at a stream while it lives.
class OcspDiagnostics
{
public:
    // The initialiser saves the old stream before the body replaces it, so nested instances unwind
    // in reverse order.
    explicit OcspDiagnostics(BIO *sink) : m_saved(OCSP::bio_err) { OCSP::bio_err = sink; }
    ~OcspDiagnostics() { OCSP::bio_err = m_saved; }
    // A copy would restore the saved stream a second time, at its own end of life.
    OcspDiagnostics(const OcspDiagnostics &) = delete;
    OcspDiagnostics &operator=(const OcspDiagnostics &) = delete;

private:
    BIO *m_saved;
};

} // namespace

OCSP_RESPONSE *norbex_ocsp_process_responder(OCSP_REQUEST *req, const char *host, const char *path, const char *port,
                                             int use_tls, STACK_OF(CONF_VALUE) *headers, int timeout, int64_t deadline,
                                             BIO *diagnostics)
{
    // The named object lives until the call in the return statement has finished; an unnamed
    // temporary would be gone before it started.
    OcspDiagnostics sink(diagnostics);
    return OCSP::process_responder(req, host, path, port, use_tls, headers, timeout, deadline);
}

OCSP_RESPONSE *norbex_ocsp_query_responder(BIO *connection, const char *host, const char *path,
                                           STACK_OF(CONF_VALUE) *headers, OCSP_REQUEST *req, int timeout,
                                           int64_t deadline, BIO *diagnostics)
{
    OcspDiagnostics sink(diagnostics);
    return OCSP::query_responder(connection, host, path, headers, req, timeout, deadline);
}

X509_CRL *norbex_load_crl(const char *data, int length)
{
    return CRL::load_crl(data, length);
}

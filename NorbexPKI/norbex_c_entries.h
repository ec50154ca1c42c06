#ifndef NORBEX_C_ENTRIES_H
#define NORBEX_C_ENTRIES_H

#include <openssl/asn1.h>
#include <openssl/conf.h>
#include <openssl/ocsp.h>
#include <openssl/x509_vfy.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The PKI library's helpers for its C callers (the PDF layer), so that both share one implementation. */

/* x509_cert_model::ASN1_TIME_get: seconds since 1970 UTC; error 0 valid, 1 format, 2 out of range. */
int64_t norbex_asn1_time_get(const ASN1_TIME *time, int32_t *error);

/* CERTIFICATE::IsCertTimeValid: 1 when valid at *check_time (now when null or not above 0), the
 * flags set as it sets them. */
int norbex_is_cert_time_valid(X509 *cert, int *expired, int *not_yet_valid, const int64_t *check_time);

/* CERTIFICATE::cert_crl, for X509_STORE_set_cert_crl: a revocation after the verification time
 * does not count. CERTIFICATE::verify_callback: accepts CRLs that are not yet valid. */
int norbex_cert_crl(X509_STORE_CTX *ctx, X509_CRL *crl, X509 *cert);
int norbex_crl_verify_callback(int ok, X509_STORE_CTX *ctx);

/* The trusted root certificates of the program's settings (TrustSettings, TrustedRoots), each with
 * a new reference in a new stack that the caller frees with sk_X509_pop_free; null on failure. */
STACK_OF(X509) *norbex_trusted_roots(void);

/* What the trusted roots are read from, as text: the folders of the settings and each file's name,
 * size, time and inode. Equal texts mean unchanged roots. Released with free; null on failure. */
char *norbex_trusted_roots_stamp(void);

/* libcurl's process-wide initialisation (CurlSingleton); 1 when libcurl is ready. */
int norbex_curl_init(void);

/* OpensslUtil::OpenSSLInit: the crypto library's start-up with the GM objects and the legacy and
 * default providers, once per process. */
void norbex_openssl_init(void);

/* OCSP::process_responder and OCSP::query_responder: the OCSP exchange with its waits of at most
 * timeout seconds (-1 blocks), each also ended by deadline (milliseconds of CLOCK_MONOTONIC, 0
 * none); their diagnostics go to the calling thread's diagnostics stream while they run (none:
 * dropped). The response, or null. */
OCSP_RESPONSE *norbex_ocsp_process_responder(OCSP_REQUEST *req, const char *host, const char *path, const char *port,
	int use_tls, STACK_OF(CONF_VALUE) *headers, int timeout, int64_t deadline, BIO *diagnostics);
OCSP_RESPONSE *norbex_ocsp_query_responder(BIO *connection, const char *host, const char *path,
	STACK_OF(CONF_VALUE) *headers, OCSP_REQUEST *req, int timeout, int64_t deadline, BIO *diagnostics);

/* CRL::load_crl: a CRL from length bytes, or from the file named by data when length is 0; DER,
 * then PEM. Null on failure. */
X509_CRL *norbex_load_crl(const char *data, int length);

#ifdef __cplusplus
}
#endif

#endif

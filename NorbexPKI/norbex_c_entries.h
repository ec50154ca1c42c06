#ifndef NORBEX_C_ENTRIES_H
#define NORBEX_C_ENTRIES_H

#include <openssl/asn1.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The PKI library's helpers for its C callers (the PDF layer), so that both share one implementation. */

/* x509_cert_model::ASN1_TIME_get: seconds since 1970 UTC; error 0 valid, 1 format, 2 out of range. */
int64_t norbex_asn1_time_get(const ASN1_TIME *time, int32_t *error);

/* libcurl's process-wide initialisation (CurlSingleton); 1 when libcurl is ready. */
int norbex_curl_init(void);

#ifdef __cplusplus
}
#endif

#endif

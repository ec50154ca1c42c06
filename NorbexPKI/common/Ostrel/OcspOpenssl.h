#ifndef OCSPOPENSSL_H
#define OCSPOPENSSL_H

#include <openssl/conf.h>
#include <openssl/ocsp.h>

#include <cstddef>
#include <cstdint>

// Revocation checks through the OCSP responder a certificate names.
namespace OCSP {

// Diagnostic texts of this namespace, per thread; unset (texts dropped) unless a caller sets it.
extern thread_local BIO *bio_err;

// Asks the first OCSP responder of the certificate's authority information access about it,
// with a request by SHA-1 certificate ID (no nonce) over http or https, 5-second waits.
// The response counts only when it is successful, its signature and responder verify with the
// issuer as trusted certificate (gm_ocsp_basic_verify), it holds a single response for exactly
// this certificate and issuer, and that is current (thisUpdate/nextUpdate, 5 minutes' leeway).
// Then: revoked at or before the check time (0: now) gives 23; revoked later, or good, gives 0;
// unknown, and every failure, gives 74.
int CheckOCSP(X509 *cert, X509 *issuer, int64_t checkTime);

// Sends the request to host:port (port may be null) over TLS when useTls is 1 (the server is
// verified against the system's trusted certificates and the host name) and answers what came
// back, or null. Every wait lasts at most timeout seconds; -1 blocks. A deadline (milliseconds of
// CLOCK_MONOTONIC, 0 none) also ends every wait when it passes, with the time-out's diagnostic.
OCSP_RESPONSE *process_responder(OCSP_REQUEST *req, const char *host, const char *path, const char *port,
                                 int useTls, STACK_OF(CONF_VALUE) *headers, int timeout, int64_t deadline = 0);
// The HTTP exchange on a connection stream: a POST of the request to the path with the extra
// headers, and a Host header unless they carry one.
OCSP_RESPONSE *query_responder(BIO *connection, const char *host, const char *path,
                               STACK_OF(CONF_VALUE) *headers, OCSP_REQUEST *req, int timeout, int64_t deadline = 0);

// Size of the buffer GetErrMsg fills.
const std::size_t errMsgSize = 64;
// Moves pending text of bio_err into the buffer of errMsgSize bytes, NUL-terminated; without a
// sink the buffer receives an empty text.
void GetErrMsg(char *buffer);

} // namespace OCSP

#endif

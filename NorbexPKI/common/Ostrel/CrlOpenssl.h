#ifndef CRLOPENSSL_H
#define CRLOPENSSL_H

#include <openssl/bio.h>
#include <openssl/x509.h>

// CRLs for revocation checks: reading, downloading from a certificate's distribution points, and
// checking one serial number against a list. Inputs are pairs of a pointer and a length as in
// CertificateOpenssl.h.
namespace CRL {

// Diagnostic texts of this namespace; unset (texts dropped) unless a caller sets it.
extern BIO *bio_err;

// Flags of CheckCRL.
enum CheckFlags {
    IgnoreNotYetValid = 1 | 2,
    IgnoreExpired = 4,
    IgnoreTimes = 8
};

// DER, then PEM; null on failure.
X509_CRL *load_crl(const char *data, int length);

// 23 when a revoked entry has exactly the given serial bytes (big-endian magnitude), 11 when the
// list was issued after now, 12 when its nextUpdate has passed (times in UTC), 0 otherwise;
// 1 when the input is not a readable CRL. Signature, issuer, reasons and dates of entries are not
// examined.
int CheckCRL(const char *crl, int crlLen, const unsigned char *serial, int serialLen, int flags);

// Downloads the CRL of the certificate from the first of its distribution points that answers
// with a body. Only http and https URI names are fetched (30 seconds, body at most 64 MiB). That
// body decides: a CRL gives 0 and its DER (copied when the buffer holds it; *length is set to
// the DER length), anything else 1. 1 also for an unreadable certificate, no distribution
// point, or no point answering.
int GetCrl(const char *cert, int certLen, unsigned char *buffer, int *length);

// One certificate (when cert is given) or one CRL over plain HTTP, 30 seconds at most; https is
// refused. 1 and the object on success, 0 otherwise with the reason written to bio_err.
int load_cert_crl_http(const char *url, X509 **cert, X509_CRL **crl);

// Standard input as a stream (text mode for PEM formats), left open when the stream is freed.
BIO *dup_bio_in(int format);
// A file opened for mode 'r', 'w' or 'a' (text mode for PEM formats); a null name or "-" is
// standard input for 'r' and nothing otherwise. Any other mode is a programming error and stops
// the process. Unless quiet, failures are written to bio_err.
BIO *bio_open_default(const char *filename, char mode, int format, int quiet);

} // namespace CRL

#endif

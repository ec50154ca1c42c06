#ifndef ERRORSINK_H
#define ERRORSINK_H

#include <openssl/bio.h>

// The diagnostic streams of the revocation helpers (CRL::bio_err, OCSP::bio_err): nothing in the
// system sets them, and while a sink is unset its texts are dropped.
namespace ErrorSink {

void Print(BIO *sink, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The calling thread's crypto library errors, taken off the queue.
void PrintErrors(BIO *sink);

} // namespace ErrorSink

#endif

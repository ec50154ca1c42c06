#ifndef CERTIFICATEPUBLICKEY_H
#define CERTIFICATEPUBLICKEY_H

#include <openssl/evp.h>

// The SM2 public key of a DER certificate, read quickly. The crypto library decodes the key of
// every certificate it reads through its provider decoders, which costs about a third of an SM2
// verification; a caller that needs only the key takes this path instead.
class CertificatePublicKey
{
public:
    // A certificate input pair as CERTIFICATE::load_cert takes it. Null (with the error queue as
    // it was) when the input is not a DER certificate with an SM2 key: the caller then reads it
    // the usual way.
    static EVP_PKEY *readSm2(const char *data, int length);
};

#endif

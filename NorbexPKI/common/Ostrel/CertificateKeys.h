#ifndef CERTIFICATEKEYS_H
#define CERTIFICATEKEYS_H

#include <openssl/evp.h>

// The public keys of the certificates that signatures were verified with last, shared by every
// thread: a verification with a certificate seen before takes its key instead of decoding the
// certificate again. Certificates are told apart by all of their bytes.
class CertificateKeys
{
public:
    CertificateKeys() = delete;

    // A new reference to the kept key of the certificate bytes, or null.
    static EVP_PKEY *find(const char *cert, int certLen);
    // Keeps the key (a reference of its own) for the bytes, dropping the longest unused one when full.
    static void keep(const char *cert, int certLen, EVP_PKEY *key);
};

#endif

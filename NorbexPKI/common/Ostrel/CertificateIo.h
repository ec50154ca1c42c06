#ifndef CERTIFICATEIO_H
#define CERTIFICATEIO_H

#include "CertificateOpenssl.h"
#include "OpensslPtr.h"

#include <openssl/err.h>

#include <cstddef>
#include <initializer_list>
#include <vector>

// Shared steps of the CERTIFICATE readers and writers.
namespace CERTIFICATE {
namespace io {

// Hands the password to the PEM and PVK readers; without one it refuses, so that the library
// never prompts on a terminal.
int passwordCallback(char *buffer, int size, int rwflag, void *password);

bool hasPassword(const char *password);

struct Pkcs12Content
{
    EvpPkeyPtr key;
    X509Ptr cert;
    X509StackPtr others;
};
// Decodes a PKCS#12 and opens it with the password; false for anything else or a wrong password.
bool parsePkcs12(BIO *bio, const char *password, Pkcs12Content *content);

// The whole rest of a stream, or nothing when it is longer than the limit.
std::vector<unsigned char> readAll(BIO *bio, std::size_t limit);

// Writes one certificate as DER or PEM; false for any other format.
bool writeCert(BIO *bio, X509 *cert, int format);
// Copies bytes, or a memory stream's content, into a new zero-terminated array (see FreeBuff).
bool toArray(const void *data, std::size_t size, char **buffer, int *length);
bool bioToArray(BIO *bio, char **buffer, int *length);

// Tries each format on the input, from its start each time; the first object read is returned.
template <class T, class Reader>
T *firstOf(const char *data, int length, std::initializer_list<int> formats, Reader read)
{
    BioPtr bio(Mem2Bio(data, length));
    if (!bio)
        return nullptr;
    for (int format : formats) {
        BIO_reset(bio.get());
        if (T *object = read(bio.get(), format))
            return object;
    }
    return nullptr;
}

// Reads certificates until one fails; true when at least one was read. The failure that ends a
// sequence is expected and does not stay in the error queue.
template <class Reader>
bool readSequence(BIO *bio, STACK_OF(X509) *certs, Reader read)
{
    for (;;) {
        ERR_set_mark();
        X509Ptr cert(read(bio));
        if (!cert) {
            if (sk_X509_num(certs) > 0)
                ERR_pop_to_mark();
            else
                ERR_clear_last_mark();
            return sk_X509_num(certs) > 0;
        }
        ERR_clear_last_mark();
        if (!sk_X509_push(certs, cert.get()))
            return false;
        cert.release();
    }
}

} // namespace io
} // namespace CERTIFICATE

#endif

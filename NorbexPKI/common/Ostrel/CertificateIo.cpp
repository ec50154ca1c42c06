/*
 * Moves certificates, keys and passwords between OpenSSL streams and plain memory. Readers hand
 * back owned objects or an empty result, and bioToArray passes a memory stream's content to
 * toArray, which makes the caller's array. Outputs are assigned only once every step that can fail
 * has passed.
 */
#include "CertificateIo.h"

#include <openssl/pem.h>
#include <openssl/pkcs12.h>

#include <climits>
#include <cstring>

namespace CERTIFICATE {
namespace io {

int passwordCallback(char *buffer, int size, int, void *password)
{
    const char *text = static_cast<const char *>(password);
    if (!hasPassword(text))
        return -1;
    const std::size_t length = std::strlen(text);
    // A password of exactly size bytes is accepted, since the returned length delimits it and no
    // NUL is written.
    if (length > std::size_t(size))
        return -1;
    std::memcpy(buffer, text, length);
    return int(length);
}

bool hasPassword(const char *password)
{
    return password && *password;
}

bool parsePkcs12(BIO *bio, const char *password, Pkcs12Content *content)
{
    Pkcs12Ptr p12(d2i_PKCS12_bio(bio, nullptr));
    if (!p12)
        return false;
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    STACK_OF(X509) *others = nullptr;
    if (!PKCS12_parse(p12.get(), password, &key, &cert, &others))
        return false;
    content->key.reset(key);
    content->cert.reset(cert);
    content->others.reset(others);
    return true;
}

std::vector<unsigned char> readAll(BIO *bio, std::size_t limit)
{
    std::vector<unsigned char> data;
    unsigned char chunk[4096];
    int got;
    while ((got = BIO_read(bio, chunk, sizeof(chunk))) > 0) {
        // Too much input gives an empty result, not a cut one: with a limit of 5000, chunks of
        // 4096 and 1000 bytes make 5096 and everything is dropped.
        if (data.size() + std::size_t(got) > limit)
            return {};
        data.insert(data.end(), chunk, chunk + got);
    }
    return data;
}

bool writeCert(BIO *bio, X509 *cert, int format)
{
    if (format == FORMAT_DER)
        return i2d_X509_bio(bio, cert) == 1;
    if (format == FORMAT_PEM)
        return PEM_write_bio_X509(bio, cert) == 1;
    return false;
}

bool toArray(const void *data, std::size_t size, char **buffer, int *length)
{
    if (!buffer || !length || size > INT_MAX - 1)
        return false;
    // The parentheses zero the array, which supplies the terminator; a size of 0 still gives a
    // valid one-byte array.
    char *array = new char[size + 1]();
    if (size > 0)
        std::memcpy(array, data, size);
    *buffer = array;
    *length = int(size);
    return true;
}

bool bioToArray(BIO *bio, char **buffer, int *length)
{
    char *content = nullptr;
    const long size = BIO_get_mem_data(bio, &content);
    return size >= 0 && toArray(content, std::size_t(size), buffer, length);
}

} // namespace io
} // namespace CERTIFICATE

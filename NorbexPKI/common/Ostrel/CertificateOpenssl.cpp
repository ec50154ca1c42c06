#include "CertificateOpenssl.h"

#include "CertificateIo.h"
#include "OpensslPtr.h"

#include <openssl/pem.h>

#include <algorithm>
#include <cstring>

namespace CERTIFICATE {

BIO *Mem2Bio(const char *data, int length)
{
    if (!data)
        return nullptr;
    if (length == 0)
        return BIO_new_file(data, "rb");
    return BIO_new_mem_buf(data, length);
}

int Bio2Mem(BIO *bio, unsigned char *buffer, int *length)
{
    if (!bio || BIO_method_type(bio) != BIO_TYPE_MEM)
        return -1;
    char *content = nullptr;
    const int size = int(BIO_get_mem_data(bio, &content));
    if (buffer && length) {
        const int copied = std::max(0, std::min(size, *length));
        if (copied > 0)
            std::memcpy(buffer, content, std::size_t(copied));
        *length = size;
    }
    return size;
}

X509 *public_cert(BIO *bio, int format, const char *password)
{
    switch (format) {
    case FORMAT_DER:
        return d2i_X509_bio(bio, nullptr);
    case FORMAT_PEM:
        return PEM_read_bio_X509(bio, nullptr, io::passwordCallback, nullptr);
    case FORMAT_PKCS12: {
        io::Pkcs12Content content;
        return io::parsePkcs12(bio, password, &content) ? content.cert.release() : nullptr;
    }
    default:
        return nullptr;
    }
}

X509 *load_cert(const char *data, int length, const char *password)
{
    return io::firstOf<X509>(data, length, { FORMAT_DER, FORMAT_PEM, FORMAT_PKCS12 },
                             [password](BIO *bio, int format) { return public_cert(bio, format, password); });
}

STACK_OF(X509) *load_cert_chain(const char *data, int length, const char *password)
{
    BioPtr bio(Mem2Bio(data, length));
    if (!bio)
        return nullptr;
    X509StackPtr certs(sk_X509_new_null());
    if (!certs)
        return nullptr;
    for (int format : { FORMAT_DER, FORMAT_PEM }) {
        BIO_reset(bio.get());
        if (io::readSequence(bio.get(), certs.get(), [format](BIO *in) { return public_cert(in, format, nullptr); }))
            return certs.release();
    }
    BIO_reset(bio.get());
    X509Ptr cert(public_cert(bio.get(), FORMAT_PKCS12, password));
    if (!cert || !sk_X509_push(certs.get(), cert.get()))
        return nullptr;
    cert.release();
    return certs.release();
}

PKCS7 *load_pkcs7(const char *data, int length)
{
    return io::firstOf<PKCS7>(data, length, { FORMAT_DER, FORMAT_PEM }, [](BIO *bio, int format) {
        return format == FORMAT_DER ? d2i_PKCS7_bio(bio, nullptr)
                                    : PEM_read_bio_PKCS7(bio, nullptr, io::passwordCallback, nullptr);
    });
}

int GetCertKeyFromPfx(const char *data, int length, const char *password, X509 **cert,
                      STACK_OF(X509) **otherCerts, EVP_PKEY **key)
{
    BioPtr bio(Mem2Bio(data, length));
    if (!bio)
        return -1;
    io::Pkcs12Content content;
    if (!io::parsePkcs12(bio.get(), password, &content))
        return -2;
    if (cert)
        *cert = content.cert.release();
    if (otherCerts)
        *otherCerts = content.others.release();
    if (key)
        *key = content.key.release();
    return 1;
}

bool ConvertCertToBuff(X509 *cert, int format, char **buffer, int *length)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    return cert && bio && io::writeCert(bio.get(), cert, format) && io::bioToArray(bio.get(), buffer, length);
}

bool ConvChainToBuff(STACK_OF(X509) *certs, int format, char **buffer, int *length)
{
    if (!certs || sk_X509_num(certs) == 0)
        return false;
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio)
        return false;
    for (int i = 0; i < sk_X509_num(certs); ++i) {
        if (!io::writeCert(bio.get(), sk_X509_value(certs, i), format))
            return false;
    }
    return io::bioToArray(bio.get(), buffer, length);
}

void FreeBuff(char *buffer, int length)
{
    if (!buffer)
        return;
    OPENSSL_cleanse(buffer, std::size_t(std::max(length, 0)) + 1);
    delete[] buffer;
}

} // namespace CERTIFICATE

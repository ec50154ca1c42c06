#include "CertificateIo.h"
#include "CertificateOpenssl.h"
#include "KeyCipher.h"
#include "OpensslPtr.h"
#include "WipedBuffer.h"

#include <openssl/pem.h>

#include <cstring>
#include <string_view>

namespace CERTIFICATE {

const PemArmour key_struct_imp[2] = {
    { "-----BEGIN RSA PRIVATE KEY-----\r\n", "\r\n-----END RSA PRIVATE KEY-----\r\n" },
    { "-----BEGIN EC PRIVATE KEY-----\r\n", "\r\n-----END EC PRIVATE KEY-----\r\n" },
};

namespace {

// Far above any key; a path to an endless file (a device, a pipe) must not be read forever.
const std::size_t maxKeyFileSize = 1024 * 1024;

EVP_PKEY *readEncryptedDer(BIO *bio, const char *password)
{
    std::unique_ptr<WipedBuffer> plain = KeyCipher::decrypt(io::readAll(bio, maxKeyFileSize), password);
    if (!plain)
        return nullptr;
    const unsigned char *der = plain->data();
    return d2i_AutoPrivateKey(nullptr, &der, long(plain->size()));
}

// Text in memory without any piece of a PEM armour line may be a bare Base64 key body.
bool isBareText(const char *data, int length)
{
    if (length <= 0 || std::memchr(data, '\0', std::size_t(length)))
        return false;
    const std::string_view text(data, std::size_t(length));
    return text.find("---BEGIN") == std::string_view::npos && text.find("PRIVATE KEY---") == std::string_view::npos;
}

EVP_PKEY *readBareBase64(const char *data, int length, const char *password)
{
    for (const PemArmour &armour : key_struct_imp) {
        const std::size_t header = std::strlen(armour.header);
        const std::size_t footer = std::strlen(armour.footer);
        WipedBuffer pem(header + std::size_t(length) + footer);
        std::memcpy(pem.data(), armour.header, header);
        std::memcpy(pem.data() + header, data, std::size_t(length));
        std::memcpy(pem.data() + header + std::size_t(length), armour.footer, footer);
        pem.setSize(pem.capacity());
        BioPtr bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
        if (EVP_PKEY *key = bio ? private_key(bio.get(), FORMAT_PEM, password) : nullptr)
            return key;
    }
    return nullptr;
}

bool writeDerKey(EVP_PKEY *key, const char *password, char **buffer, int *length)
{
    unsigned char *der = nullptr;
    const int size = i2d_PrivateKey(key, &der);
    if (size <= 0)
        return false;
    WipedBuffer plain(der, std::size_t(size));
    OPENSSL_clear_free(der, std::size_t(size));
    if (!io::hasPassword(password))
        return io::toArray(plain.data(), plain.size(), buffer, length);
    const std::vector<unsigned char> cipher = KeyCipher::encrypt(plain, password);
    return !cipher.empty() && io::toArray(cipher.data(), cipher.size(), buffer, length);
}

bool writePemKey(EVP_PKEY *key, const char *password, char **buffer, int *length)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio)
        return false;
    const bool encrypted = io::hasPassword(password);
    const int written = PEM_write_bio_PrivateKey(bio.get(), key, encrypted ? EVP_des_ede3_cbc() : nullptr,
                                                 nullptr, 0, io::passwordCallback, const_cast<char *>(password));
    return written == 1 && io::bioToArray(bio.get(), buffer, length);
}

} // namespace

EVP_PKEY *public_key(BIO *bio, int format)
{
    switch (format) {
    case FORMAT_DER:
        return d2i_PUBKEY_bio(bio, nullptr);
    case FORMAT_PEM:
        return PEM_read_bio_PUBKEY(bio, nullptr, io::passwordCallback, nullptr);
    case FORMAT_PVK:
        return b2i_PublicKey_bio(bio);
    default:
        return nullptr;
    }
}

EVP_PKEY *private_key(BIO *bio, int format, const char *password)
{
    void *passwordArg = const_cast<char *>(password);
    switch (format) {
    case FORMAT_DER:
        return io::hasPassword(password) ? readEncryptedDer(bio, password) : d2i_PrivateKey_bio(bio, nullptr);
    case FORMAT_PEM:
        return PEM_read_bio_PrivateKey(bio, nullptr, io::passwordCallback, passwordArg);
    case FORMAT_PKCS12: {
        io::Pkcs12Content content;
        return io::parsePkcs12(bio, password, &content) ? content.key.release() : nullptr;
    }
    case FORMAT_PVK:
        return b2i_PVK_bio(bio, io::passwordCallback, passwordArg);
    default:
        return nullptr;
    }
}

EVP_PKEY *load_key(const char *data, int length, const char *password)
{
    EVP_PKEY *key = io::firstOf<EVP_PKEY>(data, length, { FORMAT_DER, FORMAT_PEM, FORMAT_PKCS12, FORMAT_PVK },
                                          [password](BIO *bio, int format) { return private_key(bio, format, password); });
    if (!key && data && isBareText(data, length))
        key = readBareBase64(data, length, password);
    return key;
}

EVP_PKEY *load_pub_key(const char *data, int length)
{
    return io::firstOf<EVP_PKEY>(data, length, { FORMAT_DER, FORMAT_PEM, FORMAT_PVK },
                                 [](BIO *bio, int format) { return public_key(bio, format); });
}

bool ConvertKeyToBuff(EVP_PKEY *key, const char *password, int format, char **buffer, int *length)
{
    if (!key)
        return false;
    if (format == FORMAT_DER)
        return writeDerKey(key, password, buffer, length);
    if (format == FORMAT_PEM)
        return writePemKey(key, password, buffer, length);
    return false;
}

} // namespace CERTIFICATE

/*
 * Generates key pairs and encodes them as PKCS#8, in the traditional form of the key type, or as a
 * public key. Copies share one EVP_PKEY, freed with the last of them.
 */
#include "TestKey.h"

#include "FixtureBio.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

// The key generator reads the bit count as a size_t from its variable arguments, so this type has
// to stay.
const size_t rsaBits = 2048;

} // namespace

TestKey::TestKey()
    : m_type(KeyType::Sm2)
{
}

TestKey::TestKey(EVP_PKEY *owned, KeyType type)
    : m_key(owned, EVP_PKEY_free)
    , m_type(type)
{
}

TestKey TestKey::generate(KeyType type)
{
    EVP_PKEY *pkey = nullptr;
    switch (type) {
    case KeyType::Sm2:
        pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "SM2");
        break;
    case KeyType::Rsa:
        pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", rsaBits);
        break;
    case KeyType::EcP256:
        pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
        break;
    }
    // A failed generation gives the default key, whose type() is Sm2 whatever was asked for; check
    // isNull() first.
    return pkey ? TestKey(pkey, type) : TestKey();
}

bool TestKey::isNull() const
{
    return !m_key;
}

KeyType TestKey::type() const
{
    return m_type;
}

EVP_PKEY *TestKey::pkey() const
{
    return m_key.get();
}

QByteArray TestKey::privateKeyDer() const
{
    return fixtureBytes([this](BIO *bio) { return i2d_PKCS8PrivateKey_bio(bio, pkey(), nullptr, nullptr, 0, nullptr, nullptr); });
}

QByteArray TestKey::privateKeyPem(const QByteArray &passphrase) const
{
    // Without a cipher the library writes the key as unencrypted PKCS#8 PEM.
    const EVP_CIPHER *cipher = passphrase.isEmpty() ? nullptr : EVP_aes_256_cbc();
    return fixtureBytes([&](BIO *bio) {
        return PEM_write_bio_PKCS8PrivateKey(bio, pkey(), cipher, passphrase.constData(), passphrase.size(), nullptr,
                                             nullptr);
    });
}

QByteArray TestKey::traditionalDer() const
{
    unsigned char *der = nullptr;
    const int size = i2d_PrivateKey(pkey(), &der);
    if (size <= 0)
        return QByteArray();
    const QByteArray bytes(reinterpret_cast<const char *>(der), size);
    // The buffer holds the private key, so it is wiped before it is freed; the returned copy is
    // not.
    OPENSSL_clear_free(der, size_t(size));
    return bytes;
}

QByteArray TestKey::publicKeyDer() const
{
    return fixtureBytes([this](BIO *bio) { return i2d_PUBKEY_bio(bio, pkey()); });
}

QByteArray TestKey::publicKeyPem() const
{
    return fixtureBytes([this](BIO *bio) { return PEM_write_bio_PUBKEY(bio, pkey()); });
}

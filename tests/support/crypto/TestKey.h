#ifndef TESTKEY_H
#define TESTKEY_H

#include <openssl/evp.h>

#include <QByteArray>

#include <memory>

// SM2, RSA with 2048 bits, or ECDSA on NIST P-256.
enum class KeyType { Sm2, Rsa, EcP256 };

// A key pair made at test time. Copies share the key.
class TestKey
{
public:
    TestKey();
    static TestKey generate(KeyType type);

    bool isNull() const;
    KeyType type() const;
    EVP_PKEY *pkey() const;

    // PKCS#8; PEM encrypted with AES-256-CBC when a passphrase is given.
    QByteArray privateKeyDer() const;
    QByteArray privateKeyPem(const QByteArray &passphrase = QByteArray()) const;
    // PKCS#1 RSAPrivateKey or SEC1 ECPrivateKey.
    QByteArray traditionalDer() const;
    // SubjectPublicKeyInfo.
    QByteArray publicKeyDer() const;
    QByteArray publicKeyPem() const;

private:
    TestKey(EVP_PKEY *owned, KeyType type);

    std::shared_ptr<EVP_PKEY> m_key;
    KeyType m_type;
};

#endif

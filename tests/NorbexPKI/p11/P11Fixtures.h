#ifndef P11FIXTURES_H
#define P11FIXTURES_H

#include <QByteArray>
#include <QVector>

#include <openssl/types.h>

#include <memory>

// Keys, certificates, SM2 digests and error entries for the PKCS#11 engine tests.
namespace P11Fixtures {

struct KeyDeleter
{
    void operator()(EVP_PKEY *key) const;
};

struct CertificateDeleter
{
    void operator()(X509 *certificate) const;
};

using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using CertificatePtr = std::unique_ptr<X509, CertificateDeleter>;

struct ErrorEntry
{
    QByteArray function;
    int reason;
    QByteArray data;
};

// A software key: "RSA" (2048 bits), "SM2", "EC" (P-256) or "ED25519". Made before an engine is
// registered: while it is, the library's own key generation lands on the engine.
KeyPtr makeKey(const char *type);
// A certificate for the key, issued by a throw-away RSA key of its own.
CertificatePtr makeCertificate(EVP_PKEY *subjectKey);
QByteArray privateKeyPem(EVP_PKEY *key);

// SM3(Z || message) with the standard user ID, for the public key of an EC key on the SM2 curve.
QByteArray sm2MessageDigest(const EC_KEY *key, const QByteArray &message);
// A software SM2 key holding the public point of an EC key.
KeyPtr sm2PublicKey(const EC_KEY *key);
bool sm2VerifyDigest(EVP_PKEY *publicKey, const QByteArray &digest, const QByteArray &signature);
bool sm2VerifyMessage(EVP_PKEY *publicKey, const QByteArray &message, const QByteArray &signature);

// Empties this thread's error queue into a list, oldest first.
QVector<ErrorEntry> takeErrors();
bool hasError(const QVector<ErrorEntry> &errors, const char *function, int reason);

} // namespace P11Fixtures

#endif

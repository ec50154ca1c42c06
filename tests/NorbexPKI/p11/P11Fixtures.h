#ifndef P11FIXTURES_H
#define P11FIXTURES_H

#include "common/Ostrel/OpensslPtr.h"

#include <QByteArray>
#include <QVector>

#include <openssl/types.h>

// SM2 checks and error entries for the PKCS#11 engine tests.
namespace P11Fixtures {

struct ErrorEntry
{
    QByteArray function;
    int reason;
    QByteArray data;
};

// A software SM2 key holding the public point of an EC key.
EvpPkeyPtr sm2PublicKey(const EC_KEY *key);
// Independent checks of what a token signed: an SM2 signature of a ready digest, and a signature
// of a message (an SM2 key's under the standard user ID, from which the library computes Z itself).
bool sm2VerifyDigest(EVP_PKEY *publicKey, const QByteArray &digest, const QByteArray &signature);
bool verifyMessage(EVP_PKEY *publicKey, const EVP_MD *md, const QByteArray &message, const QByteArray &signature);

// Empties this thread's error queue into a list, oldest first.
QVector<ErrorEntry> takeErrors();
bool hasError(const QVector<ErrorEntry> &errors, const char *function, int reason);

} // namespace P11Fixtures

#endif

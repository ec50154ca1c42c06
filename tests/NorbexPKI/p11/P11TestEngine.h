#ifndef P11TESTENGINE_H
#define P11TESTENGINE_H

#include "CEngineOpenssl.h"

#include <QByteArray>

#include <openssl/types.h>

#include <memory>

struct EcKeyDeleter
{
    void operator()(EC_KEY *key) const;
};

struct RsaDeleter
{
    void operator()(RSA *key) const;
};

using EcKeyPtr = std::unique_ptr<EC_KEY, EcKeyDeleter>;
using RsaPtr = std::unique_ptr<RSA, RsaDeleter>;

// An engine on a module, initialised (and registered for RSA and EC keys) for one test.
class P11TestEngine
{
public:
    explicit P11TestEngine(const char *module, bool registered = true);

    bool started() const;
    ENGINE *engine() const;
    CEngineOpenssl &wrapper();

    int login(const char *serial, const char *pin);
    int control(int command, long number, void *pointer);
    QByteArray serials(long size = 256);
    // Logs in to the first token and generates an SM2 key pair there, its objects named after the
    // container when one is given; null when a step failed.
    EcKeyPtr sm2KeyOnToken(const char *pin, const char *container = nullptr);

private:
    std::unique_ptr<CEngineOpenssl> m_wrapper;
    ENGINE *m_engine;
    bool m_started;
};

// Key pairs generated the ordinary way, which lands on the token while the engine is registered,
// or with the given engine's method.
EcKeyPtr generateSm2Key();
RsaPtr generateRsaKey(int bits, ENGINE *engine = nullptr);
// The DER signature of a ready digest through the key's method, empty on failure.
QByteArray signDigest(EC_KEY *key, const QByteArray &digest);

#endif

/*
 * Builds one engine over the given PKCS#11 module, hands it to the wrapper's Init and sends later
 * commands through that same wrapper. Login, serial list and container choice share one control
 * path and take 1 as success. The free key functions go through the crypto library's default
 * methods, so where a key lands depends on what is registered at that moment. Failed key steps
 * give a null pointer, a failed signature empty bytes.
 */
#include "P11TestEngine.h"

#include "enginep11.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/engine.h>
#include <openssl/obj_mac.h>
#include <openssl/rsa.h>

// The members initialise in the order of their declaration, so the wrapper and the engine both
// exist when Init runs.
P11TestEngine::P11TestEngine(const char *module, bool registered)
    : m_wrapper(new CEngineOpenssl)
    , m_engine(ENGINE_load_pkcs11(module))
    , m_started(m_wrapper->Init(m_engine, registered, registered) == 1)
{
}

bool P11TestEngine::started() const
{
    return m_started;
}

ENGINE *P11TestEngine::engine() const
{
    return m_engine;
}

CEngineOpenssl &P11TestEngine::wrapper()
{
    return *m_wrapper;
}

int P11TestEngine::login(const char *serial, const char *pin)
{
    pkcs11_login_params params = {nullptr, serial, pin};
    return control(PKCS11_CMD_SET_USER_PIN, 0, &params);
}

int P11TestEngine::control(int command, long number, void *pointer)
{
    return m_wrapper->SetEngineCtrl(command, number, pointer);
}

QByteArray P11TestEngine::serials(long size)
{
    // The result is cut at the first zero byte, so it is as long as the text and not as the
    // buffer.
    QByteArray buffer(int(size), '\0');
    if (control(PKCS11_CMD_GET_SERIALS, size, buffer.data()) != 1)
        return QByteArray();
    return QByteArray(buffer.constData());
}

EcKeyPtr P11TestEngine::sm2KeyOnToken(const char *pin, const char *container)
{
    if (login(nullptr, pin) != 1)
        return EcKeyPtr();
    if (container != nullptr && control(PKCS11_CMD_SET_CONTAINER, 0, const_cast<char *>(container)) != 1)
        return EcKeyPtr();
    return generateSm2Key();
}

void EcKeyDeleter::operator()(EC_KEY *key) const
{
    EC_KEY_free(key);
}

void RsaDeleter::operator()(RSA *key) const
{
    RSA_free(key);
}

EcKeyPtr generateSm2Key()
{
    EcKeyPtr key(EC_KEY_new_by_curve_name(NID_sm2));
    if (!key || EC_KEY_generate_key(key.get()) != 1)
        return EcKeyPtr();
    return key;
}

RsaPtr generateRsaKey(int bits, ENGINE *engine)
{
    RsaPtr key(RSA_new_method(engine));
    BIGNUM *exponent = BN_new();
    // The chain stops at the first failure, and the exponent is freed on either path.
    const bool ok = key && exponent != nullptr && BN_set_word(exponent, RSA_F4)
                    && RSA_generate_key_ex(key.get(), bits, exponent, nullptr) == 1;
    BN_free(exponent);
    return ok ? std::move(key) : RsaPtr();
}

QByteArray signDigest(EC_KEY *key, const QByteArray &digest)
{
    ECDSA_SIG *signature = ECDSA_do_sign(reinterpret_cast<const unsigned char *>(digest.constData()),
                                         digest.size(), key);
    if (signature == nullptr)
        return QByteArray();
    // A null output pointer makes the library allocate the DER buffer, which is copied before it
    // is freed.
    unsigned char *der = nullptr;
    const int length = i2d_ECDSA_SIG(signature, &der);
    const QByteArray result(reinterpret_cast<const char *>(der), length);
    OPENSSL_free(der);
    ECDSA_SIG_free(signature);
    return result;
}

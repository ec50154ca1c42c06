/*
 * Ties an OpenSSL engine to the RSA and EC operations and builds EVP keys whose private operations
 * go to that engine. Init has to come first: it takes over the engine reference, and without it
 * the control call returns 0 and the loaders null. The loaders copy the public numbers from a
 * certificate into a key object made with the engine's method.
 */
#include "CEngineOpenssl.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/engine.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace {

// The token key's public numbers, with its private members standing in as 1: the private key
// stays on the token. Takes n and e in every case.
bool setRsaKey(RSA *rsa, BIGNUM *n, BIGNUM *e)
{
    BIGNUM *parts[6] = {BN_new(), BN_new(), BN_new(), BN_new(), BN_new(), BN_new()};
    bool ok = true;
    for (BIGNUM *part : parts)
        ok = ok && part != nullptr && BN_one(part);
    // A successful set0 call takes the numbers over, so their pointers are cleared; whatever is
    // still set at the end was not taken and is freed below.
    if (ok && RSA_set0_key(rsa, n, e, parts[0]))
        n = e = parts[0] = nullptr;
    else
        ok = false;
    if (ok && RSA_set0_factors(rsa, parts[1], parts[2]))
        parts[1] = parts[2] = nullptr;
    else
        ok = false;
    if (ok && RSA_set0_crt_params(rsa, parts[3], parts[4], parts[5]))
        parts[3] = parts[4] = parts[5] = nullptr;
    else
        ok = false;
    for (BIGNUM *part : parts)
        BN_free(part);
    BN_free(n);
    BN_free(e);
    return ok;
}

bool isEcKey(const EVP_PKEY *key)
{
    return EVP_PKEY_is_a(key, "EC") || EVP_PKEY_is_a(key, "SM2");
}

bool copyGroupAndPoint(EC_KEY *ec, const EVP_PKEY *key)
{
    char curve[64] = {0};
    unsigned char point[256];
    size_t pointLength = 0;
    if (!EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, curve, sizeof(curve), nullptr)
        || !EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof(point), &pointLength))
        return false;
    // A curve name OpenSSL does not know gives no group, and the copy fails. EC_KEY_set_group
    // duplicates the group, so it is freed here either way.
    EC_GROUP *group = EC_GROUP_new_by_curve_name(OBJ_txt2nid(curve));
    const bool ok = group != nullptr && EC_KEY_set_group(ec, group)
                    && EC_KEY_oct2key(ec, point, pointLength, nullptr);
    EC_GROUP_free(group);
    return ok;
}

} // namespace

CEngineOpenssl::CEngineOpenssl()
    : engine(nullptr)
    , registered(false)
{
}

CEngineOpenssl::~CEngineOpenssl()
{
    if (engine == nullptr)
        return;
    if (registered) {
        // The reverse of Init: the tables let go of the engine, then the functional reference
        // goes, then the list entry, and last the structural reference.
        ENGINE_unregister_RSA(engine);
        ENGINE_unregister_EC(engine);
        ENGINE_finish(engine);
        // Not listed when another engine of the same id was: nothing to report then.
        ERR_set_mark();
        ENGINE_remove(engine);
        ERR_pop_to_mark();
    }
    ENGINE_free(engine);
}

int CEngineOpenssl::Init(ENGINE *e, bool rsa, bool ec)
{
    if (e == nullptr)
        return 0;
    // Taken over before anything can fail: the destructor frees the reference even when Init does
    // not succeed, so the caller must not.
    engine = e;
    const int result = ENGINE_init(engine);
    if (result != 1)
        return result;
    // ENGINE_add fails when the id is already listed. That is tolerated, since registration below
    // works on the pointer, and the mark drops the error.
    ERR_set_mark();
    ENGINE_add(engine);
    ERR_pop_to_mark();
    if (rsa && ENGINE_register_RSA(engine) <= 0)
        return 0;
    if (ec && ENGINE_register_EC(engine) <= 0)
        return 0;
    registered = true;
    return 1;
}

int CEngineOpenssl::SetEngineCtrl(int command, long number, void *pointer)
{
    if (engine == nullptr)
        return 0;
    return ENGINE_ctrl(engine, command, number, pointer, nullptr);
}

EVP_PKEY *CEngineOpenssl::load_rsa_key_from_engine(X509 *certificate)
{
    if (engine == nullptr)
        return nullptr;
    const EVP_PKEY *publicKey = certificate != nullptr ? X509_get0_pubkey(certificate) : nullptr;
    BIGNUM *n = nullptr;
    BIGNUM *e = nullptr;
    if (publicKey == nullptr || !EVP_PKEY_is_a(publicKey, "RSA")
        || !EVP_PKEY_get_bn_param(publicKey, OSSL_PKEY_PARAM_RSA_N, &n)
        || !EVP_PKEY_get_bn_param(publicKey, OSSL_PKEY_PARAM_RSA_E, &e)) {
        BN_free(n);
        BN_free(e);
        return nullptr;
    }
    RSA *rsa = RSA_new_method(engine);
    if (rsa == nullptr) {
        BN_free(n);
        BN_free(e);
        return nullptr;
    }
    EVP_PKEY *key = nullptr;
    // setRsaKey has consumed n and e whatever the outcome. rsa belongs to key after a successful
    // assign, so it is freed separately in the failing cases.
    if (!setRsaKey(rsa, n, e) || (key = EVP_PKEY_new()) == nullptr || !EVP_PKEY_assign_RSA(key, rsa)) {
        EVP_PKEY_free(key);
        RSA_free(rsa);
        return nullptr;
    }
    // Tells OpenSSL that private operations are done outside and do not depend on the private
    // numbers in the key.
    RSA_set_flags(rsa, RSA_FLAG_EXT_PKEY | RSA_FLAG_NON_FIPS_ALLOW);
    return key;
}

EVP_PKEY *CEngineOpenssl::load_ec_key_from_engine(X509 *certificate)
{
    if (engine == nullptr)
        return nullptr;
    EVP_PKEY *key = EVP_PKEY_new();
    if (key == nullptr)
        return nullptr;
    EC_KEY *ec = EC_KEY_new_method(engine);
    if (ec == nullptr) {
        EVP_PKEY_free(key);
        return nullptr;
    }
    // Without a certificate, or with one of another key type, the key comes back without curve and
    // point; the RSA loader returns null there.
    const EVP_PKEY *publicKey = certificate != nullptr ? X509_get0_pubkey(certificate) : nullptr;
    // A key on the SM2 curve takes the SM2 type as it is assigned.
    if ((publicKey != nullptr && isEcKey(publicKey) && !copyGroupAndPoint(ec, publicKey))
        || !EVP_PKEY_assign_EC_KEY(key, ec)) {
        EC_KEY_free(ec);
        EVP_PKEY_free(key);
        return nullptr;
    }
    return key;
}

EVP_PKEY *CEngineOpenssl::load_key_from_engine(X509 *certificate)
{
    const EVP_PKEY *publicKey = certificate != nullptr ? X509_get0_pubkey(certificate) : nullptr;
    if (publicKey == nullptr)
        return nullptr;
    if (EVP_PKEY_is_a(publicKey, "RSA"))
        return load_rsa_key_from_engine(certificate);
    if (isEcKey(publicKey))
        return load_ec_key_from_engine(certificate);
    return nullptr;
}

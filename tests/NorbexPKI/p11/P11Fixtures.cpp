/*
 * Helpers for tests that verify signatures through OpenSSL's EVP interface and inspect its error
 * queue. An SM2 key held as an EC_KEY is first rebuilt as an EVP key, which either verifier can
 * take: one works on a finished digest, the other on a whole message. Queued errors are drained
 * into a list, which can then be searched repeatedly.
 */
#include "P11Fixtures.h"

#include "gm_sm2.h"

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

namespace P11Fixtures {

EvpPkeyPtr sm2PublicKey(const EC_KEY *key)
{
    // An uncompressed point on this 256-bit curve takes 65 bytes: a leading 0x04, then 32 each for
    // x and y.
    unsigned char point[65];
    const size_t length = EC_POINT_point2oct(EC_KEY_get0_group(key), EC_KEY_get0_public_key(key),
                                             POINT_CONVERSION_UNCOMPRESSED, point, sizeof(point), nullptr);
    OSSL_PARAM_BLD *builder = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_utf8_string(builder, OSSL_PKEY_PARAM_GROUP_NAME, "SM2", 0);
    // The builder keeps only a pointer to the bytes, so point has to live until
    // OSSL_PARAM_BLD_to_param has copied them.
    OSSL_PARAM_BLD_push_octet_string(builder, OSSL_PKEY_PARAM_PUB_KEY, point, length);
    OSSL_PARAM *params = OSSL_PARAM_BLD_to_param(builder);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr);
    EVP_PKEY *result = nullptr;
    // If either step fails, result stays null and the caller receives an empty pointer.
    if (EVP_PKEY_fromdata_init(ctx) > 0)
        EVP_PKEY_fromdata(ctx, &result, EVP_PKEY_PUBLIC_KEY, params);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(builder);
    return EvpPkeyPtr(result);
}

bool sm2VerifyDigest(EVP_PKEY *publicKey, const QByteArray &digest, const QByteArray &signature)
{
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, publicKey, nullptr);
    // Nothing is hashed here, so the digest has to include the SM2 identity hash already. A
    // mismatch gives 0 and an error can give a negative value, hence the comparison with 1.
    const bool ok = EVP_PKEY_verify_init(ctx) > 0 && EVP_PKEY_CTX_set_signature_md(ctx, EVP_sm3()) > 0
                    && EVP_PKEY_verify(ctx, reinterpret_cast<const unsigned char *>(signature.constData()),
                                       size_t(signature.size()),
                                       reinterpret_cast<const unsigned char *>(digest.constData()),
                                       size_t(digest.size()))
                           == 1;
    EVP_PKEY_CTX_free(ctx);
    return ok;
}

bool verifyMessage(EVP_PKEY *publicKey, const EVP_MD *md, const QByteArray &message, const QByteArray &signature)
{
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    // This context belongs to ctx and is freed with it.
    EVP_PKEY_CTX *keyContext = nullptr;
    bool ok = EVP_DigestVerifyInit(ctx, &keyContext, md, nullptr, publicKey) == 1;
    // SM2 hashes the signer's identity ahead of the message, so it has to be set before any data
    // goes in and equal the one used for signing.
    if (ok && EVP_PKEY_is_a(publicKey, "SM2"))
        ok = EVP_PKEY_CTX_set1_id(keyContext, GM_SM2_DEFAULT_ID, GM_SM2_DEFAULT_ID_LEN) > 0;
    ok = ok
         && EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char *>(signature.constData()),
                             size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
                             size_t(message.size()))
                == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

QVector<ErrorEntry> takeErrors()
{
    QVector<ErrorEntry> errors;
    const char *function = nullptr;
    const char *data = nullptr;
    int flags = 0;
    unsigned long code;
    // Reading removes the entries, oldest first, so a second call straight after returns an empty
    // list.
    while ((code = ERR_get_error_all(nullptr, nullptr, &function, &data, &flags)) != 0) {
        // The strings are copied because the pointers belong to OpenSSL's queue; data is text only
        // when ERR_TXT_STRING is set.
        errors.append({QByteArray(function != nullptr ? function : ""), ERR_GET_REASON(code),
                       QByteArray((flags & ERR_TXT_STRING) && data != nullptr ? data : "")});
    }
    return errors;
}

bool hasError(const QVector<ErrorEntry> &errors, const char *function, int reason)
{
    for (const ErrorEntry &entry : errors) {
        // Function and reason have to match within the same entry.
        if (entry.function == function && entry.reason == reason)
            return true;
    }
    return false;
}

} // namespace P11Fixtures

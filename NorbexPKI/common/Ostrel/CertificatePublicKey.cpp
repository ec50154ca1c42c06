#include "CertificatePublicKey.h"

#include "CertificateOpenssl.h"
#include "OpensslPtr.h"

#include <openssl/err.h>
#include <openssl/provider.h>

namespace {

// A library context without algorithms: certificates decoded in it skip the key decoders.
OSSL_LIB_CTX *keylessContext()
{
    static OSSL_LIB_CTX *const context = [] {
        OSSL_LIB_CTX *created = OSSL_LIB_CTX_new();
        if (created && !OSSL_PROVIDER_load(created, "null")) {
            OSSL_LIB_CTX_free(created);
            created = nullptr;
        }
        return created;
    }();
    return context;
}

// The SM2 curve's parameters, copied into every key built here.
EVP_PKEY *sm2Parameters()
{
    static EVP_PKEY *const parameters = [] {
        EVP_PKEY *created = nullptr;
        std::unique_ptr<EVP_PKEY_CTX, OpensslFree<EVP_PKEY_CTX_free>> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr));
        if (ctx && EVP_PKEY_paramgen_init(ctx.get()) == 1)
            EVP_PKEY_paramgen(ctx.get(), &created);
        return created;
    }();
    return parameters;
}

bool namesSm2Curve(const X509_ALGOR *algorithm)
{
    int parameterType = 0;
    const void *parameter = nullptr;
    X509_ALGOR_get0(nullptr, &parameterType, &parameter, algorithm);
    return parameterType == V_ASN1_OBJECT && OBJ_obj2nid(static_cast<const ASN1_OBJECT *>(parameter)) == NID_sm2;
}

// The point is checked to lie on the curve when it is set, as the library's decoder checks it.
EVP_PKEY *sm2KeyOf(const X509_PUBKEY *publicKey)
{
    ASN1_OBJECT *type = nullptr;
    const unsigned char *point = nullptr;
    int pointLength = 0;
    X509_ALGOR *algorithm = nullptr;
    if (!X509_PUBKEY_get0_param(&type, &point, &pointLength, &algorithm, publicKey)
        || OBJ_obj2nid(type) != NID_X9_62_id_ecPublicKey || !namesSm2Curve(algorithm) || !sm2Parameters())
        return nullptr;
    EvpPkeyPtr key(EVP_PKEY_new());
    if (!key || EVP_PKEY_copy_parameters(key.get(), sm2Parameters()) != 1
        || EVP_PKEY_set1_encoded_public_key(key.get(), point, std::size_t(pointLength)) != 1)
        return nullptr;
    return key.release();
}

} // namespace

EVP_PKEY *CertificatePublicKey::readSm2(const char *data, int length)
{
    OSSL_LIB_CTX *context = keylessContext();
    if (!context)
        return nullptr;
    ERR_set_mark();
    BioPtr bio(CERTIFICATE::Mem2Bio(data, length));
    X509Ptr cert(bio ? static_cast<X509 *>(ASN1_item_d2i_bio_ex(ASN1_ITEM_rptr(X509), bio.get(), nullptr, context, nullptr))
                     : nullptr);
    EVP_PKEY *key = cert ? sm2KeyOf(X509_get_X509_PUBKEY(cert.get())) : nullptr;
    ERR_pop_to_mark();
    return key;
}

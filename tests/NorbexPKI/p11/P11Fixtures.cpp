#include "P11Fixtures.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace P11Fixtures {

void KeyDeleter::operator()(EVP_PKEY *key) const
{
    EVP_PKEY_free(key);
}

void CertificateDeleter::operator()(X509 *certificate) const
{
    X509_free(certificate);
}

KeyPtr makeKey(const char *type)
{
    const QByteArray name(type);
    if (name == "RSA")
        return KeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048)));
    if (name == "EC")
        return KeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "prime256v1"));
    return KeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, type));
}

CertificatePtr makeCertificate(EVP_PKEY *subjectKey)
{
    KeyPtr issuer(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(1024)));
    CertificatePtr certificate(X509_new());
    X509_NAME *name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Fennick token"),
                               -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600);
    X509_set_pubkey(certificate.get(), subjectKey);
    X509_sign(certificate.get(), issuer.get(), EVP_sha256());
    return certificate;
}

QByteArray privateKeyPem(EVP_PKEY *key)
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PKCS8PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    const QByteArray pem(data, int(length));
    BIO_free(bio);
    return pem;
}

namespace {

QByteArray sm3(const QByteArray &data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.constData(), size_t(data.size()), digest, &length, EVP_sm3(), nullptr);
    return QByteArray(reinterpret_cast<const char *>(digest), int(length));
}

QByteArray padded(const BIGNUM *number)
{
    QByteArray bytes(32, '\0');
    BN_bn2binpad(number, reinterpret_cast<unsigned char *>(bytes.data()), bytes.size());
    return bytes;
}

const char kDefaultId[] = "1234567812345678";

} // namespace

QByteArray sm2MessageDigest(const EC_KEY *key, const QByteArray &message)
{
    const EC_GROUP *group = EC_KEY_get0_group(key);
    BIGNUM *numbers[7];
    for (BIGNUM *&number : numbers)
        number = BN_new();
    EC_GROUP_get_curve(group, numbers[0], numbers[1], numbers[2], nullptr);
    EC_POINT_get_affine_coordinates(group, EC_GROUP_get0_generator(group), numbers[3], numbers[4], nullptr);
    EC_POINT_get_affine_coordinates(group, EC_KEY_get0_public_key(key), numbers[5], numbers[6], nullptr);
    QByteArray z;
    z.append(char(0x00)).append(char(0x80)).append(kDefaultId);
    for (int i = 1; i < 7; ++i)
        z.append(padded(numbers[i]));
    for (BIGNUM *number : numbers)
        BN_free(number);
    return sm3(sm3(z) + message);
}

KeyPtr sm2PublicKey(const EC_KEY *key)
{
    unsigned char point[65];
    const size_t length = EC_POINT_point2oct(EC_KEY_get0_group(key), EC_KEY_get0_public_key(key),
                                             POINT_CONVERSION_UNCOMPRESSED, point, sizeof(point), nullptr);
    OSSL_PARAM_BLD *builder = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_utf8_string(builder, OSSL_PKEY_PARAM_GROUP_NAME, "SM2", 0);
    OSSL_PARAM_BLD_push_octet_string(builder, OSSL_PKEY_PARAM_PUB_KEY, point, length);
    OSSL_PARAM *params = OSSL_PARAM_BLD_to_param(builder);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr);
    EVP_PKEY *result = nullptr;
    if (EVP_PKEY_fromdata_init(ctx) > 0)
        EVP_PKEY_fromdata(ctx, &result, EVP_PKEY_PUBLIC_KEY, params);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(builder);
    return KeyPtr(result);
}

bool sm2VerifyDigest(EVP_PKEY *publicKey, const QByteArray &digest, const QByteArray &signature)
{
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, publicKey, nullptr);
    const bool ok = EVP_PKEY_verify_init(ctx) > 0 && EVP_PKEY_CTX_set_signature_md(ctx, EVP_sm3()) > 0
                    && EVP_PKEY_verify(ctx, reinterpret_cast<const unsigned char *>(signature.constData()),
                                       size_t(signature.size()),
                                       reinterpret_cast<const unsigned char *>(digest.constData()),
                                       size_t(digest.size()))
                           == 1;
    EVP_PKEY_CTX_free(ctx);
    return ok;
}

// The independent check: the library computes Z itself from the standard ID.
bool sm2VerifyMessage(EVP_PKEY *publicKey, const QByteArray &message, const QByteArray &signature)
{
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    EVP_PKEY_CTX *ctx = nullptr;
    const bool ok = EVP_DigestVerifyInit(md, &ctx, EVP_sm3(), nullptr, publicKey) == 1
                    && EVP_PKEY_CTX_set1_id(ctx, kDefaultId, sizeof(kDefaultId) - 1) > 0
                    && EVP_DigestVerify(md, reinterpret_cast<const unsigned char *>(signature.constData()),
                                        size_t(signature.size()),
                                        reinterpret_cast<const unsigned char *>(message.constData()),
                                        size_t(message.size()))
                           == 1;
    EVP_MD_CTX_free(md);
    return ok;
}

QVector<ErrorEntry> takeErrors()
{
    QVector<ErrorEntry> errors;
    const char *function = nullptr;
    const char *data = nullptr;
    int flags = 0;
    unsigned long code;
    while ((code = ERR_get_error_all(nullptr, nullptr, &function, &data, &flags)) != 0) {
        errors.append({QByteArray(function != nullptr ? function : ""), ERR_GET_REASON(code),
                       QByteArray((flags & ERR_TXT_STRING) && data != nullptr ? data : "")});
    }
    return errors;
}

bool hasError(const QVector<ErrorEntry> &errors, const char *function, int reason)
{
    for (const ErrorEntry &entry : errors) {
        if (entry.function == function && entry.reason == reason)
            return true;
    }
    return false;
}

} // namespace P11Fixtures

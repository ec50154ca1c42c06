/*
 * Extracts the numbers of RSA and elliptic curve keys as big-endian bytes. get_key turns a
 * certificate, public key or private key into one EVP_PKEY, whose type is checked before its
 * parameters are fetched by name and written through trans_to_bin. Lengths go in as capacity and
 * come out as the size needed, so a short buffer shows only in its length, not in the return
 * value.
 */
#include "NorbexPKI.h"

#include "common/Ostrel/CertificateOpenssl.h"
#include "common/Ostrel/OpensslPtr.h"
#include "common/Ostrel/OpensslUtil.h"

#include <openssl/core_names.h>

#include <initializer_list>

namespace {

// Writes one number parameter of the key like trans_to_bin; false when the key lacks it.
bool writeParam(const EVP_PKEY *pkey, const char *name, unsigned char *buffer, int *length)
{
    BIGNUM *value = nullptr;
    if (EVP_PKEY_get_bn_param(pkey, name, &value) != 1)
        return false;
    BignumPtr owned(value);
    trans_to_bin(owned.get(), buffer, length);
    return true;
}

// The value is fetched just to learn whether it exists. It may be a secret factor, so its memory
// is wiped on release; a missing one stays null, which BN_clear_free accepts.
bool hasParam(const EVP_PKEY *pkey, const char *name)
{
    BIGNUM *value = nullptr;
    const bool found = EVP_PKEY_get_bn_param(pkey, name, &value) == 1;
    BN_clear_free(value);
    return found;
}

// OpenSSL treats SM2 as a key type of its own, so asking for EC alone would miss it.
bool isEllipticCurve(const EVP_PKEY *pkey)
{
    return EVP_PKEY_is_a(pkey, "EC") || EVP_PKEY_is_a(pkey, "SM2");
}

EvpPkeyPtr ellipticCurveKey(const char *key, int keyLen, const char *pass)
{
    EvpPkeyPtr pkey(get_key(key, keyLen, pass));
    if (pkey && !isEllipticCurve(pkey.get()))
        pkey.reset();
    return pkey;
}

} // namespace

void trans_to_bin(const BIGNUM *number, unsigned char *buffer, int *length)
{
    if (!number || !length)
        return;
    // The minimal size, without leading zeros: a P-256 coordinate with a zero top byte gives 31,
    // not 32, so a caller that needs fixed width pads on the left.
    const int needed = BN_num_bytes(number);
    if (buffer && *length >= needed)
        BN_bn2bin(number, buffer);
    *length = needed;
}

// Tries certificate, public key, then private key; pass reaches only the last. The caller owns the
// result, which is null when nothing fits.
EVP_PKEY *get_key(const char *key, int keyLen, const char *pass)
{
    OpensslUtil::OpenSSLInit();
    if (X509Ptr cert { CERTIFICATE::load_cert(key, keyLen, nullptr) })
        return X509_get_pubkey(cert.get());
    if (EVP_PKEY *publicKey = CERTIFICATE::load_pub_key(key, keyLen))
        return publicKey;
    return CERTIFICATE::load_key(key, keyLen, pass);
}

int GetRsaParam(const char *key, int keyLen, const char *pass, int, unsigned char *n, int *nLen, unsigned char *e,
                int *eLen, unsigned char *p, int *pLen, unsigned char *q, int *qLen, unsigned char *dmp1,
                int *dmp1Len, unsigned char *dmq1, int *dmq1Len, unsigned char *iqmp, int *iqmpLen)
{
    if (!nLen || !eLen)
        return -1;
    EvpPkeyPtr pkey(get_key(key, keyLen, pass));
    if (!pkey || !EVP_PKEY_is_a(pkey.get(), "RSA"))
        return -2;
    if (!writeParam(pkey.get(), OSSL_PKEY_PARAM_RSA_N, n, nLen) || !writeParam(pkey.get(), OSSL_PKEY_PARAM_RSA_E, e, eLen))
        return -2;
    // A public key has no first factor. It succeeds with n and e alone, and the lengths of the
    // private parts may then be null.
    if (!hasParam(pkey.get(), OSSL_PKEY_PARAM_RSA_FACTOR1))
        return 0;
    for (int *length : { pLen, qLen, dmp1Len, dmq1Len, iqmpLen }) {
        if (!length)
            return -1;
    }
    const bool written = writeParam(pkey.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, p, pLen)
        && writeParam(pkey.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, q, qLen)
        && writeParam(pkey.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, dmp1, dmp1Len)
        && writeParam(pkey.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, dmq1, dmq1Len)
        && writeParam(pkey.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, iqmp, iqmpLen);
    return written ? 0 : -2;
}

int GetEccVal(const char *key, int keyLen, const char *pass, unsigned char *val, int *valLen)
{
    if (!valLen)
        return -1;
    EvpPkeyPtr pkey = ellipticCurveKey(key, keyLen, pass);
    // A certificate or public key has no private number and ends in -1 here.
    return pkey && writeParam(pkey.get(), OSSL_PKEY_PARAM_PRIV_KEY, val, valLen) ? 0 : -1;
}

int GetEccXY(const char *key, int keyLen, unsigned char *x, int *xLen, unsigned char *y, int *yLen)
{
    if (!xLen || !yLen)
        return -1;
    EvpPkeyPtr pkey = ellipticCurveKey(key, keyLen, nullptr);
    // Both coordinates are looked for first, so x is not written for a key that lacks y.
    if (!pkey || !hasParam(pkey.get(), OSSL_PKEY_PARAM_EC_PUB_X) || !hasParam(pkey.get(), OSSL_PKEY_PARAM_EC_PUB_Y))
        return -1;
    writeParam(pkey.get(), OSSL_PKEY_PARAM_EC_PUB_X, x, xLen);
    writeParam(pkey.get(), OSSL_PKEY_PARAM_EC_PUB_Y, y, yLen);
    return 0;
}

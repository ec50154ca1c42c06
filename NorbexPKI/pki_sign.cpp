/*
 * Digests data, signs it with a private key and checks signatures against a certificate's public
 * key, through OpenSSL's EVP interface. A numeric selector picks the hash, and results come back
 * as an int: 0 for success, otherwise a code for the step that failed. Digest and Sign report the
 * needed buffer size through their length argument, so a caller can ask first and allocate after.
 */
#include "NorbexPKI.h"

#include "common/Ostrel/CertificateKeys.h"
#include "common/Ostrel/CertificateOpenssl.h"
#include "common/Ostrel/CertificatePublicKey.h"
#include "common/Ostrel/OpensslPtr.h"
#include "common/Ostrel/OpensslUtil.h"
#include "gm_sm2.h"

#include <cstring>

namespace {

// Must equal the highest case in GetMd; a hash added there stays unreachable through mdOf until
// this is raised.
const unsigned int highestSelector = 6;

const EVP_MD *mdOf(unsigned int selector)
{
    return selector <= highestSelector ? GetMd(int(selector)) : nullptr;
}

// The certificate's public key, decoded once for certificates verified with again and again:
// 0, or 4 when the certificate is unreadable, 5 when it has no key.
int certificateKey(const char *cert, int certLen, EvpPkeyPtr *key)
{
    key->reset(CertificateKeys::find(cert, certLen));
    if (*key)
        return 0;
    // Tried before the general X.509 parse; the certificate is loaded as a whole only when this
    // yields no key.
    key->reset(CertificatePublicKey::readSm2(cert, certLen));
    if (!*key) {
        X509Ptr x509(CERTIFICATE::load_cert(cert, certLen, nullptr));
        if (!x509)
            return 4;
        key->reset(X509_get_pubkey(x509.get()));
    }
    if (!*key)
        return 5;
    CertificateKeys::keep(cert, certLen, key->get());
    return 0;
}

} // namespace

const EVP_MD *GetMd(int selector)
{
    switch (selector) {
    case 0:
        return EVP_sm3();
    case 1:
        return EVP_md5();
    case 2:
        return EVP_sha1();
    case 3:
        return EVP_sha256();
    case 4:
        return EVP_sha224();
    case 5:
        return EVP_sha384();
    case 6:
        return EVP_sha512();
    default:
        return nullptr;
    }
}

int Digest(const unsigned char *data, unsigned int dataLen, unsigned int hashSel, unsigned char *digest,
           unsigned int *digestLen)
{
    OpensslUtil::OpenSSLInit();
    if (!data || dataLen == 0 || !digestLen)
        return 2;
    const EVP_MD *md = mdOf(hashSel);
    if (!md)
        return 9;
    unsigned char result[EVP_MAX_MD_SIZE];
    unsigned int resultLen = 0;
    if (EVP_Digest(data, dataLen, result, &resultLen, md, nullptr) != 1)
        return 8;
    // The argument is the capacity on entry and the digest size on return, so the capacity is
    // saved first: SHA-256 into 20 bytes returns 3 and leaves 32 there.
    const unsigned int capacity = *digestLen;
    *digestLen = resultLen;
    if (!digest || capacity < resultLen)
        return 3;
    std::memcpy(digest, result, resultLen);
    return 0;
}

int Sign(const unsigned char *data, int dataLen, const char *key, int keyLen, const char *keyPass,
         unsigned int hashSel, unsigned char *sig, unsigned int *sigLen)
{
    OpensslUtil::OpenSSLInit();
    if (!data || dataLen <= 0 || !key || !sigLen)
        return 2;
    const EVP_MD *md = mdOf(hashSel);
    if (!md)
        return 9;
    EvpPkeyPtr pkey(CERTIFICATE::load_key(key, keyLen, keyPass));
    if (!pkey)
        return 5;
    EvpMdCtxPtr ctx(EVP_MD_CTX_new());
    std::size_t maxLen = 0;
    // Final without a buffer only reports the largest possible signature size and leaves the
    // context ready for the real call below.
    if (!ctx || !gm_digest_sign_init(ctx.get(), md, pkey.get())
        || EVP_DigestSignUpdate(ctx.get(), data, std::size_t(dataLen)) != 1
        || EVP_DigestSignFinal(ctx.get(), nullptr, &maxLen) != 1)
        return 6;
    if (!sig || *sigLen < maxLen) {
        *sigLen = static_cast<unsigned int>(maxLen);
        return 3;
    }
    // The real length may be below the maximum, as with DER-encoded elliptic curve signatures, so
    // the caller gets what the second call stores.
    std::size_t len = maxLen;
    if (EVP_DigestSignFinal(ctx.get(), sig, &len) != 1)
        return 6;
    *sigLen = static_cast<unsigned int>(len);
    return 0;
}

int Verify(const unsigned char *data, int dataLen, const char *cert, int certLen, unsigned int hashSel,
           const unsigned char *sig, int sigLen)
{
    OpensslUtil::OpenSSLInit();
    if (!data || dataLen <= 0 || !cert || !sig || sigLen <= 0)
        return 2;
    EvpPkeyPtr pkey;
    if (const int unreadable = certificateKey(cert, certLen, &pkey))
        return unreadable;
    const EVP_MD *md = mdOf(hashSel);
    if (!md)
        return 9;
    EvpMdCtxPtr ctx(EVP_MD_CTX_new());
    // Final returns 0 for a mismatch and may be negative for other errors, so only exactly 1
    // counts as verified.
    if (!ctx || !gm_digest_verify_init(ctx.get(), md, pkey.get())
        || EVP_DigestVerifyUpdate(ctx.get(), data, std::size_t(dataLen)) != 1
        || EVP_DigestVerifyFinal(ctx.get(), sig, std::size_t(sigLen)) != 1)
        return 7;
    return 0;
}

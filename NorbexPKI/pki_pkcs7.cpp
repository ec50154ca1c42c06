#include "NorbexPKI.h"

#include "common/Ostrel/CertificateOpenssl.h"
#include "common/Ostrel/OpensslPtr.h"
#include "common/Ostrel/OpensslUtil.h"
#include "gm_pkcs7_sm2.h"

#include <cstring>

namespace {

// Signed bytes are the data as given: text mode would turn line feeds into CRLF first.
const int signFlags = PKCS7_DETACHED | PKCS7_BINARY;

// Length headers that a longer signature can widen on its way out to the ContentInfo.
const int headerGrowth = 4;

// EC and SM2 signatures differ in length from one signing to the next, so the length answered
// for a short buffer leaves room for the longest one: the next call with it must succeed.
int lengthBound(int size, EVP_PKEY *pkey)
{
    return EVP_PKEY_is_a(pkey, "RSA") ? size : size + EVP_PKEY_get_size(pkey) + headerGrowth;
}

int writeDer(PKCS7 *p7, EVP_PKEY *pkey, unsigned char *out, int *outLen)
{
    unsigned char *der = nullptr;
    const int size = i2d_PKCS7(p7, &der);
    if (size <= 0)
        return 6;
    const bool fits = out && *outLen >= size;
    *outLen = fits ? size : lengthBound(size, pkey);
    if (fits)
        std::memcpy(out, der, std::size_t(size));
    OPENSSL_free(der);
    return fits ? 0 : 3;
}

} // namespace

int Pkcs7Sign(const char *data, int dataLen, const char *cert, int certLen, const char *chain, int chainLen,
              const char *key, int keyLen, const char *pass, unsigned char *out, int *outLen)
{
    OpensslUtil::OpenSSLInit();
    if (!data || !cert || !key || !outLen)
        return 2;
    BioPtr content(CERTIFICATE::Mem2Bio(data, dataLen));
    if (!content)
        return 2;
    X509Ptr signer(CERTIFICATE::load_cert(cert, certLen, pass));
    if (!signer)
        return 4;
    EvpPkeyPtr pkey(CERTIFICATE::load_key(key, keyLen, pass));
    if (!pkey)
        return 5;
    X509StackPtr extra(chain ? CERTIFICATE::load_cert_chain(chain, chainLen, nullptr) : nullptr);
    Pkcs7Ptr p7(gm_pkcs7_sign(signer.get(), pkey.get(), extra.get(), content.get(), signFlags));
    return p7 ? writeDer(p7.get(), pkey.get(), out, outLen) : 6;
}

int Pkcs7Verify(const char *data, int dataLen, const unsigned char *sig, int sigLen)
{
    OpensslUtil::OpenSSLInit();
    if (!data || !sig || sigLen <= 0)
        return 2;
    const unsigned char *cursor = sig;
    Pkcs7Ptr p7(d2i_PKCS7(nullptr, &cursor, sigLen));
    if (!p7)
        return 2;
    BioPtr content(CERTIFICATE::Mem2Bio(data, dataLen));
    const int verified = content
        && gm_pkcs7_verify(p7.get(), nullptr, nullptr, content.get(), nullptr, PKCS7_NOVERIFY | PKCS7_BINARY) == 1;
    return verified ? 0 : 7;
}

/*
 * Packs a certificate chain and its key into PKCS#12, takes such a file apart again, and converts
 * single certificates and keys between formats. Loaded objects sit in owning pointers throughout,
 * so early returns release them. Converted bytes reach the caller through ConvertedOutput, while
 * GetPfxFromCertKey encodes straight into the caller's buffer.
 */
#include "NorbexPKI.h"

#include "ConvertedOutput.h"
#include "common/Ostrel/CertificateOpenssl.h"
#include "common/Ostrel/OpensslPtr.h"
#include "common/Ostrel/OpensslUtil.h"

#include <openssl/pkcs12.h>

namespace {

// Takes over both arguments. A certificate without companions is converted singly; otherwise it
// goes to the front, so the signer comes first in the output.
bool convertCerts(X509Ptr cert, X509StackPtr others, int format, ConvertedOutput *converted)
{
    if (!others || sk_X509_num(others.get()) == 0)
        return CERTIFICATE::ConvertCertToBuff(cert.get(), format, &converted->data, &converted->length);
    if (!sk_X509_unshift(others.get(), cert.get()))
        return false;
    // The stack took the pointer without a new reference. Letting go before the insertion
    // succeeded would leak the certificate on failure, and keeping it would free it twice.
    cert.release();
    return CERTIFICATE::ConvChainToBuff(others.get(), format, &converted->data, &converted->length);
}

} // namespace

int GetPfxFromCertKey(const char *chain, int chainLen, const char *key, int keyLen, const char *keyPass,
                      unsigned char *pfx, int *pfxLen, const char *pfxPass)
{
    OpensslUtil::OpenSSLInit();
    if (!key || !pfxLen || !chain)
        return -3;
    X509StackPtr certs(CERTIFICATE::load_cert_chain(chain, chainLen, nullptr));
    if (!certs || sk_X509_num(certs.get()) == 0)
        return -1;
    // The chain's first certificate must be the one that belongs to the key. It leaves the stack,
    // so that PKCS12_create gets it once, with the rest as additional certificates.
    X509Ptr cert(sk_X509_shift(certs.get()));
    EvpPkeyPtr pkey(CERTIFICATE::load_key(key, keyLen, keyPass));
    if (!pkey)
        return -2;
    if (X509_check_private_key(cert.get(), pkey.get()) != 1)
        return -5;
    // The zeros leave algorithms, iteration counts and key type to OpenSSL's defaults.
    Pkcs12Ptr p12(PKCS12_create(pfxPass, nullptr, pkey.get(), cert.get(), certs.get(), 0, 0, 0, 0, 0));
    const int length = p12 ? i2d_PKCS12(p12.get(), nullptr) : 0;
    if (length <= 0)
        return -4;
    unsigned char *cursor = pfx;
    // A null or short buffer is not an error: for a 3000-byte result and a pfxLen of 1000 nothing
    // is written, pfxLen becomes 3000 and the answer is 0.
    if (pfx && *pfxLen >= length && i2d_PKCS12(p12.get(), &cursor) != length)
        return -4;
    *pfxLen = length;
    return 0;
}

int GetCertKeyFromPfx(const char *pfx, int pfxLen, const char *pfxPass, int format, unsigned char *cert,
                      int *certLen, unsigned char *key, int *keyLen, const char *keyPass)
{
    OpensslUtil::OpenSSLInit();
    if (!certLen || !keyLen || !pfx)
        return -3;
    X509 *signer = nullptr;
    STACK_OF(X509) *others = nullptr;
    EVP_PKEY *privateKey = nullptr;
    const int opened = CERTIFICATE::GetCertKeyFromPfx(pfx, pfxLen, pfxPass, &signer, &others, &privateKey);
    if (opened != 1)
        return opened;
    // All three results get owners at once, before a failed conversion can return.
    EvpPkeyPtr pkey(privateKey);
    X509Ptr signerCert(signer);
    X509StackPtr otherCerts(others);
    // A file may lack certificate or key; the missing part is skipped and its length keeps the
    // caller's value.
    if (signerCert) {
        ConvertedOutput certs;
        if (!convertCerts(std::move(signerCert), std::move(otherCerts), ConvertedOutput::formatOf(format), &certs))
            return -4;
        certs.copyTo(cert, certLen);
    }
    if (pkey) {
        ConvertedOutput keyBytes;
        if (!CERTIFICATE::ConvertKeyToBuff(pkey.get(), keyPass, ConvertedOutput::formatOf(format), &keyBytes.data,
                                           &keyBytes.length))
            return -4;
        keyBytes.copyTo(key, keyLen);
    }
    return 0;
}

int CertConv(const char *cert, int certLen, int format, unsigned char *out, int *outLen)
{
    OpensslUtil::OpenSSLInit();
    if (!outLen)
        return -1;
    X509Ptr x509(CERTIFICATE::load_cert(cert, certLen, nullptr));
    ConvertedOutput converted;
    if (!x509
        || !CERTIFICATE::ConvertCertToBuff(x509.get(), ConvertedOutput::formatOf(format), &converted.data,
                                           &converted.length))
        return -1;
    converted.copyTo(out, outLen);
    return 0;
}

int KeyConv(const char *key, int keyLen, const char *pass, int format, unsigned char *out, int *outLen)
{
    OpensslUtil::OpenSSLInit();
    if (!outLen)
        return -1;
    // The one pass opens the incoming key and is also given to the conversion of the outgoing one.
    EvpPkeyPtr pkey(CERTIFICATE::load_key(key, keyLen, pass));
    ConvertedOutput converted;
    if (!pkey
        || !CERTIFICATE::ConvertKeyToBuff(pkey.get(), pass, ConvertedOutput::formatOf(format), &converted.data,
                                          &converted.length))
        return -1;
    converted.copyTo(out, outLen);
    return 0;
}

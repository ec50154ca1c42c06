/*
 * Builds, converts, splits and verifies certificate chains for callers that pass encoded bytes in
 * and take bytes or result codes back. Inputs are loaded into owning pointers, and the
 * chain-writing functions share writeCerts for their output. VerifyCertChainWith does the fullest
 * check: it pools the configured roots with the caller's certificates, builds a chain from the
 * pool, demands that it ends in a configured root and only then verifies it. VerifyCertChain is
 * the same check without extra certificates, while VerifyCert trusts the chain it is given.
 */
#include "NorbexPKI.h"

#include "ConvertedOutput.h"
#include "common/Ostrel/CertificateChain.h"
#include "common/Ostrel/CertificateOpenssl.h"
#include "common/Ostrel/CertificateVerify.h"
#include "common/Ostrel/OpensslPtr.h"
#include "common/Ostrel/OpensslUtil.h"
#include "common/Ostrel/TrustedRoots.h"
#include "common/TrustSettings.h"

namespace {

void setFlag(int *flag, int value)
{
    if (flag)
        *flag = value;
}

// sk_X509_num answers -1 for a null stack, so null and empty chains both give false before the
// last index is computed.
bool endsSelfIssued(STACK_OF(X509) *chain)
{
    return sk_X509_num(chain) > 0 && CERTIFICATE::IsSelfIssued(sk_X509_value(chain, sk_X509_num(chain) - 1));
}

// Results of the chain-writing functions.
const int kWritten = 0;
// Also the answer for a null length pointer, a failed conversion and, in VerifyCertChainWith, a
// chain that does not end self-issued.
const int kUnreadable = 1;
const int kNoChain = 2;

int writeCerts(STACK_OF(X509) *certs, int format, unsigned char *out, int *outLen)
{
    ConvertedOutput converted;
    if (!CERTIFICATE::ConvChainToBuff(certs, ConvertedOutput::formatOf(format), &converted.data, &converted.length))
        return kUnreadable;
    converted.copyTo(out, outLen);
    return kWritten;
}

// The stack returned still belongs to pkcs7: it must not be freed and is valid only as long as
// pkcs7 lives.
STACK_OF(X509) *pkcs7Certs(PKCS7 *pkcs7)
{
    // d is a union, so this one test covers missing content of any type before a member is
    // followed.
    if (!pkcs7->d.ptr)
        return nullptr;
    if (PKCS7_type_is_signed(pkcs7))
        return pkcs7->d.sign->cert;
    if (PKCS7_type_is_signedAndEnveloped(pkcs7))
        return pkcs7->d.signed_and_enveloped->cert;
    return nullptr;
}

// The extra reference lets the source list and the target each free the certificate; without it
// the second release would touch freed memory.
bool append(STACK_OF(X509) *certs, X509 *cert)
{
    return X509_add_cert(certs, cert, X509_ADD_FLAG_UP_REF) == 1;
}

// Writes certificate i's DER when its length entry is large enough; the entry gets the DER length.
bool splitOne(X509 *cert, unsigned char *out, int *outLen)
{
    // With a null output this only measures. For a 900-byte certificate, an entry of 500 writes
    // nothing and becomes 900; an entry of 1000 writes the bytes and also becomes 900.
    const int length = i2d_X509(cert, nullptr);
    if (length <= 0)
        return false;
    unsigned char *cursor = out;
    if (out && *outLen >= length && i2d_X509(cert, &cursor) != length)
        return false;
    *outLen = length;
    return true;
}

// Appends the certificates of a chain in memory (none when they do not read); false when the list cannot grow.
bool addCerts(STACK_OF(X509) *target, const char *certs, int certsLen)
{
    if (!certs || certsLen == 0)
        return true;
    X509StackPtr list(CERTIFICATE::load_cert_chain(certs, certsLen, nullptr));
    for (int i = 0; list && i < sk_X509_num(list.get()); ++i) {
        if (!append(target, sk_X509_value(list.get(), i)))
            return false;
    }
    return true;
}

} // namespace

int GetCertChain(const char *cert, int certLen, int format, unsigned char *chain, int *chainLen, int *selfIssued)
{
    OpensslUtil::OpenSSLInit();
    setFlag(selfIssued, 0);
    X509Ptr x509(CERTIFICATE::load_cert(cert, certLen, nullptr));
    if (!x509 || !chainLen)
        return kUnreadable;
    X509StackPtr certs(CERTIFICATE::GetCertChain(x509.get(), true));
    if (!certs || sk_X509_num(certs.get()) == 0)
        return kNoChain;
    // Set before the conversion, so the flag describes the chain even when writeCerts then fails.
    setFlag(selfIssued, endsSelfIssued(certs.get()));
    return writeCerts(certs.get(), format, chain, chainLen);
}

int GetP7bCerts(const char *p7b, int p7bLen, int format, unsigned char *certs, int *certsLen)
{
    OpensslUtil::OpenSSLInit();
    Pkcs7Ptr pkcs7(CERTIFICATE::load_pkcs7(p7b, p7bLen));
    if (!pkcs7 || !certsLen)
        return kUnreadable;
    return writeCerts(pkcs7Certs(pkcs7.get()), format, certs, certsLen);
}

// A null certLens asks only for the count, a null certs only for the lengths. Otherwise
// certLens[i] holds the size of certs[i] on entry, and both arrays need an entry for each
// certificate, as no array size is passed.
int SplitCertChain(const char *chain, int chainLen, unsigned char **certs, int *certLens)
{
    OpensslUtil::OpenSSLInit();
    X509StackPtr list(CERTIFICATE::load_cert_chain(chain, chainLen, nullptr));
    if (!list)
        return -1;
    const int count = sk_X509_num(list.get());
    for (int i = 0; certLens && i < count; ++i) {
        if (!splitOne(sk_X509_value(list.get(), i), certs ? certs[i] : nullptr, &certLens[i]))
            return -1;
    }
    return count;
}

int VerifyCert(const char *cert, int certLen, const char *chain, int chainLen, int64_t checkTime)
{
    OpensslUtil::OpenSSLInit();
    X509StackPtr trusted(CERTIFICATE::load_cert_chain(chain, chainLen, nullptr));
    if (!trusted)
        return kNoChain;
    X509Ptr x509(CERTIFICATE::load_cert(cert, certLen, nullptr));
    if (!x509)
        return kUnreadable;
    return CERTIFICATE::VerifyCerts(x509.get(), trusted.get(), nullptr, &checkTime, nullptr, 0);
}

int VerifyCertChain(const char *cert, int certLen, int64_t checkTime, int *selfIssued)
{
    return VerifyCertChainWith(cert, certLen, nullptr, 0, checkTime, selfIssued);
}

int VerifyCertChainWith(const char *cert, int certLen, const char *certs, int certsLen, int64_t checkTime,
                        int *selfIssued)
{
    OpensslUtil::OpenSSLInit();
    setFlag(selfIssued, 0);
    X509Ptr x509(CERTIFICATE::load_cert(cert, certLen, nullptr));
    if (!x509)
        return kUnreadable;
    const TrustedRoots roots(TrustSettings::rootFolders());
    // The caller's certificates join this pool only as building material; trust is asked of roots,
    // never of the pool.
    X509StackPtr atHand(roots.certificates());
    if (!atHand || !addCerts(atHand.get(), certs, certsLen))
        return kUnreadable;
    X509StackPtr chain(CERTIFICATE::GetCertChain(x509.get(), true, atHand.get()));
    if (!chain || !endsSelfIssued(chain.get()))
        return kUnreadable;
    setFlag(selfIssued, 1);
    X509 *root = sk_X509_value(chain.get(), sk_X509_num(chain.get()) - 1);
    // A self-issued certificate of the caller's can end the chain too and is turned away here.
    // selfIssued is already 1 then, which tells an unknown root from an incomplete chain.
    if (!roots.contains(root))
        return X509_V_ERR_CERT_UNTRUSTED;
    // The built chain itself serves as the trusted set, so this call cannot replace the root test
    // above and must come after it.
    return CERTIFICATE::VerifyCerts(x509.get(), chain.get(), nullptr, &checkTime, nullptr, 0);
}

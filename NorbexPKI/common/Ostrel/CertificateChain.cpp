/*
 * Builds issuer chains as X509 stacks in which each entry holds its own reference. GetCertChain
 * climbs from a certificate, asking issuerAtHand first and get_issuer_from_aia second, and keeps a
 * candidate only when X509_check_issued accepts it. get_issuer_from_aia picks the address and
 * passes downloadIssuer to IssuerDownloads::fetch as the way to load it. GetCertsFromPkcs7 climbs
 * by issuer name among the signature's own certificates, without the network.
 */
#include "CertificateChain.h"

#include "CertificateOpenssl.h"
#include "IssuerDownloads.h"
#include "OpensslPtr.h"
#include "common/CCommunicator.h"
#include "gm_pkcs7.h"
#include "x509_cert_model.h"

#include <openssl/x509v3.h>

#include <strings.h>

#include <string>
#include <vector>

namespace CERTIFICATE {

namespace {

const int kIssuerTimeout = 30;

using AiaPtr = std::unique_ptr<AUTHORITY_INFO_ACCESS, OpensslFree<AUTHORITY_INFO_ACCESS_free>>;

// A list that does not own its certificates.
void freeListOnly(STACK_OF(X509) *certs)
{
    sk_X509_free(certs);
}
using X509ViewPtr = std::unique_ptr<STACK_OF(X509), OpensslFree<freeListOnly>>;

// A certificate names its issuer's address; whatever else it names (file, ldap, a bare word
// that a client would guess a scheme for) is never opened.
bool isWebAddress(const std::string &url)
{
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

// Addresses of other schemes are skipped and do not end the search: with an ldap address first and
// an http one second, the http one is returned.
std::string issuerUrl(X509 *cert)
{
    AiaPtr aia(static_cast<AUTHORITY_INFO_ACCESS *>(X509_get_ext_d2i(cert, NID_info_access, nullptr, nullptr)));
    if (!aia)
        return std::string();
    for (const std::string &url : x509_cert_model::ProcessAuthInfoAccessURL(aia.get(), NID_ad_ca_issuers)) {
        if (isWebAddress(url))
            return url;
    }
    return std::string();
}

bool inList(STACK_OF(X509) *certs, X509 *cert)
{
    for (int i = 0; i < sk_X509_num(certs); ++i) {
        if (X509_cmp(sk_X509_value(certs, i), cert) == 0)
            return true;
    }
    return false;
}

bool append(STACK_OF(X509) *certs, X509 *cert)
{
    return X509_add_cert(certs, cert, X509_ADD_FLAG_UP_REF) == 1;
}

X509 *issuerAtHand(STACK_OF(X509) *atHand, X509 *cert)
{
    for (int i = 0; i < sk_X509_num(atHand); ++i) {
        X509 *candidate = sk_X509_value(atHand, i);
        // The extra reference lets the caller free this result exactly like a downloaded one,
        // whatever happens to the list.
        if (X509_check_issued(candidate, cert) == X509_V_OK && X509_up_ref(candidate) == 1)
            return candidate;
    }
    return nullptr;
}

X509 *downloadIssuer(const std::string &url)
{
    CCommunicator communicator("");
    unsigned char *body = nullptr;
    int length = 0;
    if (!communicator.SenRecvEx(url.c_str(), nullptr, 0, nullptr, 0, &body, &length, false, nullptr, nullptr,
                                nullptr, kIssuerTimeout))
        return nullptr;
    std::unique_ptr<unsigned char[]> owned(body);
    // A length of 0 would make the loader open the body as a file name.
    if (!body || length <= 0)
        return nullptr;
    return load_cert(reinterpret_cast<const char *>(body), length, nullptr);
}

} // namespace

bool IsSelfIssued(X509 *cert)
{
    return X509_NAME_cmp(X509_get_issuer_name(cert), X509_get_subject_name(cert)) == 0;
}

X509 *get_issuer_from_aia(X509 *cert)
{
    const std::string url = cert ? issuerUrl(cert) : std::string();
    if (url.empty())
        return nullptr;
    return IssuerDownloads::fetch(url, [&url]() { return downloadIssuer(url); });
}

STACK_OF(X509) *GetCertChain(X509 *cert, bool keepCert, STACK_OF(X509) *atHand)
{
    X509StackPtr chain(sk_X509_new_null());
    if (!cert || !chain || !append(chain.get(), cert))
        return nullptr;
    X509 *current = cert;
    // The starting certificate counts towards the limit of 16, so at most 15 issuers are added; a
    // self-issued start skips the loop.
    while (!IsSelfIssued(current) && sk_X509_num(chain.get()) < kMaxChainLength) {
        X509 *known = issuerAtHand(atHand, current);
        X509Ptr issuer(known ? known : get_issuer_from_aia(current));
        if (!issuer || X509_check_issued(issuer.get(), current) != X509_V_OK || inList(chain.get(), issuer.get())
            || !append(chain.get(), issuer.get()))
            break;
        // The issuer pointer gives up its reference at the end of this pass; current stays valid
        // through the one that append put in the chain.
        current = issuer.get();
    }
    // Dropped only now, because inList needs the start in the list during the walk; a self-issued
    // start then yields an empty list, not null.
    if (!keepCert)
        X509_free(sk_X509_shift(chain.get()));
    return chain.release();
}

STACK_OF(X509) *GetCertsFromPkcs7(PKCS7 *pkcs7)
{
    // Conversion comes first so that a GM signedData passes the type test; d.ptr is tested because
    // d.sign is dereferenced below.
    if (!pkcs7 || !gm_pkcs7_to_standard(pkcs7, nullptr) || !pkcs7->d.ptr || !PKCS7_type_is_signed(pkcs7))
        return nullptr;
    X509ViewPtr signers(PKCS7_get0_signers(pkcs7, nullptr, 0));
    X509StackPtr chain(sk_X509_new_null());
    if (!signers || sk_X509_num(signers.get()) != 1 || !chain)
        return nullptr;
    STACK_OF(X509) *certs = pkcs7->d.sign->cert;
    X509 *current = sk_X509_value(signers.get(), 0);
    while (current && !inList(chain.get(), current)) {
        if (!append(chain.get(), current))
            return nullptr;
        X509 *issuer = X509_find_by_subject(certs, X509_get_issuer_name(current));
        // A self-issued certificate can find itself by issuer name, which ends the climb here;
        // longer loops are stopped by inList.
        current = issuer != current ? issuer : nullptr;
    }
    return chain.release();
}

} // namespace CERTIFICATE

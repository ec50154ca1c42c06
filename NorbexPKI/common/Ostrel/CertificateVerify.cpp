/*
 * Verifies a certificate against a chain and optional CRLs from the caller, using OpenSSL's store
 * and context. VerifyCerts checks the dates itself, then sets up a temporary store and context and
 * leaves the rest to gm_x509_verify_cert. That call comes back into cert_crl for revocation and,
 * for one flag value, into verify_callback. The check time travels to cert_crl inside the
 * context's parameters.
 */
#include "CertificateVerify.h"

#include "OpensslPtr.h"
#include "gm_x509.h"
#include "x509_cert_model.h"

#include <openssl/x509v3.h>

#include <ctime>
#include <initializer_list>

namespace CERTIFICATE {

namespace {

using StorePtr = std::unique_ptr<X509_STORE, OpensslFree<X509_STORE_free>>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, OpensslFree<X509_STORE_CTX_free>>;

// 0 when the certificate and every chain certificate are valid at the check time, else 10 or 9.
int validityError(X509 *cert, STACK_OF(X509) *chain, const int64_t *checkTime)
{
    // Index -1 stands for the certificate itself, so its dates are judged before those of the
    // chain, even when the chain is an empty list.
    for (int i = -1; i < sk_X509_num(chain); ++i) {
        bool expired = false;
        bool notYetValid = false;
        if (!IsCertTimeValid(i < 0 ? cert : sk_X509_value(chain, i), expired, notYetValid, checkTime))
            return expired ? X509_V_ERR_CERT_HAS_EXPIRED : X509_V_ERR_CERT_NOT_YET_VALID;
    }
    return X509_V_OK;
}

// True at the first critical extension that is not in the handled list. An OID unknown to the
// library has the number NID_undef, which the lists do not contain, so it counts as unhandled. A
// missing extension list gives false.
bool isCriticalExcept(const STACK_OF(X509_EXTENSION) *extensions, std::initializer_list<int> handled)
{
    for (int i = 0; i < sk_X509_EXTENSION_num(extensions); ++i) {
        X509_EXTENSION *extension = sk_X509_EXTENSION_value(extensions, i);
        if (!X509_EXTENSION_get_critical(extension))
            continue;
        const int nid = OBJ_obj2nid(X509_EXTENSION_get_object(extension));
        bool known = false;
        for (int candidate : handled)
            known = known || candidate == nid;
        if (!known)
            return true;
    }
    return false;
}

// The critical extensions the crypto library understands on a CRL and on its entries.
bool hasUnhandledCriticalExtension(X509_CRL *crl)
{
    if (isCriticalExcept(X509_CRL_get0_extensions(crl),
                         { NID_issuing_distribution_point, NID_authority_key_identifier, NID_delta_crl }))
        return true;
    // The entries are all examined, not just the one for the certificate being verified.
    STACK_OF(X509_REVOKED) *entries = X509_CRL_get_REVOKED(crl);
    for (int i = 0; i < sk_X509_REVOKED_num(entries); ++i) {
        if (isCriticalExcept(X509_REVOKED_get0_extensions(sk_X509_REVOKED_value(entries, i)), { NID_certificate_issuer }))
            return true;
    }
    return false;
}

// Read from the entry itself: the library notes the reason only on lists it decoded.
bool isRemovedFromCrl(X509_REVOKED *entry)
{
    std::unique_ptr<ASN1_ENUMERATED, OpensslFree<ASN1_ENUMERATED_free>> reason(
        static_cast<ASN1_ENUMERATED *>(X509_REVOKED_get_ext_d2i(entry, NID_crl_reason, nullptr, nullptr)));
    // An entry without a readable reason gives null here and counts as an ordinary revocation.
    return reason && ASN1_ENUMERATED_get(reason.get()) == CRL_REASON_REMOVE_FROM_CRL;
}

// Reports the error to the verification callback, which decides whether verification goes on.
bool callbackAccepts(X509_STORE_CTX *ctx, int error)
{
    // The error has to be set first, because a callback such as verify_callback reads it from the
    // context.
    X509_STORE_CTX_set_error(ctx, error);
    return X509_STORE_CTX_get_verify_cb(ctx)(0, ctx) != 0;
}

// Turns on the CRL check for the certificate alone: the flag for the whole chain, inherited from
// the store, is cleared. The context only borrows the list, which must outlive the verification
// and stays the caller's.
void useCrls(X509_STORE_CTX *ctx, STACK_OF(X509_CRL) *crls)
{
    X509_STORE_CTX_set0_crls(ctx, crls);
    X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(ctx);
    X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_CRL_CHECK);
    X509_VERIFY_PARAM_clear_flags(param, X509_V_FLAG_CRL_CHECK_ALL);
}

} // namespace

bool IsCertTimeValid(X509 *cert, bool &expired, bool &notYetValid, const int64_t *checkTime)
{
    if (!cert)
        return false;
    const int64_t at = checkTime && *checkTime > 0 ? *checkTime : int64_t(time(nullptr));
    // The comparisons are strict. With notAfter at 1000, a check at 1000 is still valid and one at
    // 1001 is expired.
    expired = x509_cert_model::ASN1_TIME_get(X509_get0_notAfter(cert), nullptr) < at;
    notYetValid = x509_cert_model::ASN1_TIME_get(X509_get0_notBefore(cert), nullptr) > at;
    return !expired && !notYetValid;
}

int VerifyCerts(X509 *cert, STACK_OF(X509) *chain, STACK_OF(X509_CRL) *crls, const int64_t *checkTime,
                const int64_t *, int flags)
{
    if (!cert)
        return X509_V_ERR_CERT_NOT_YET_VALID;
    // Dates come first, so a date error in the chain is reported before the library looks at
    // signatures.
    if (const int error = validityError(cert, chain, checkTime))
        return error;
    if (sk_X509_num(chain) <= 0)
        return X509_V_ERR_CERT_UNTRUSTED;
    StorePtr store(X509_STORE_new());
    if (!store || !X509_STORE_add_cert(store.get(), sk_X509_value(chain, sk_X509_num(chain) - 1)))
        return -1;
    // On its own this flag starts no CRL check in OpenSSL; that takes X509_V_FLAG_CRL_CHECK, which
    // useCrls sets when there are CRLs.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_CRL_CHECK_ALL);
    // Has to happen before X509_STORE_CTX_init, which copies the store's callbacks into the
    // context.
    X509_STORE_set_cert_crl(store.get(), cert_crl);
    StoreCtxPtr ctx(X509_STORE_CTX_new());
    if (!ctx || !X509_STORE_CTX_init(ctx.get(), store.get(), cert, chain))
        return -1;
    // Issuers are now looked up in the chain instead of the store. The context borrows the chain
    // and does not free it.
    X509_STORE_CTX_set0_trusted_stack(ctx.get(), chain);
    if (flags == kTolerateFutureCrls)
        X509_STORE_CTX_set_verify_cb(ctx.get(), verify_callback);
    if (checkTime && *checkTime != 0)
        X509_STORE_CTX_set_time(ctx.get(), 0, time_t(*checkTime));
    if (crls)
        useCrls(ctx.get(), crls);
    if (gm_x509_verify_cert(ctx.get()) == 1)
        return X509_V_OK;
    // A check that broke down without an error number must not read as valid.
    const int error = X509_STORE_CTX_get_error(ctx.get());
    return error != X509_V_OK ? error : -1;
}

// Returns 0 to stop, 1 to go on, and 2 when the entry takes the certificate off the list again;
// OpenSSL then does not consult the base CRL after a delta CRL.
int cert_crl(X509_STORE_CTX *ctx, X509_CRL *crl, X509 *cert)
{
    X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(ctx);
    if (!(X509_VERIFY_PARAM_get_flags(param) & X509_V_FLAG_IGNORE_CRITICAL) && hasUnhandledCriticalExtension(crl)
        && !callbackAccepts(ctx, X509_V_ERR_UNHANDLED_CRITICAL_CRL_EXTENSION))
        return 0;
    X509_REVOKED *entry = nullptr;
    if (!X509_CRL_get0_by_cert(crl, &entry, cert))
        return 1;
    if (isRemovedFromCrl(entry))
        return 2;
    // The time is 0 when VerifyCerts set none, and then the entry counts whatever its date. With a
    // check time of 1000, an entry dated 2000 is passed over and one dated 1000 counts.
    const time_t at = X509_VERIFY_PARAM_get_time(param);
    if (at > 0 && at < x509_cert_model::ASN1_TIME_get(X509_REVOKED_get0_revocationDate(entry), nullptr))
        return 1;
    return callbackAccepts(ctx, X509_V_ERR_CERT_REVOKED) ? 1 : 0;
}

int verify_callback(int ok, X509_STORE_CTX *ctx)
{
    // The error number stays in the context, but VerifyCerts looks at the verification result
    // first and returns 0 when that is 1.
    if (!ok && X509_STORE_CTX_get_error(ctx) == X509_V_ERR_CRL_NOT_YET_VALID)
        return 1;
    return ok;
}

} // namespace CERTIFICATE

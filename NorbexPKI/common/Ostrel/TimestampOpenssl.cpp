/*
 * Verifies RFC 3161 timestamps: it refuses a response that was not granted, picks the token,
 * settles which certificates count as trusted, fills an OpenSSL verify context and hands it to
 * gm_ts_resp_verify_token. The overload for encoded tokens decodes and then calls the overload for
 * decoded ones, where the work is done. setChecks picks one kind of check and trustStore builds
 * the certificate store. The context ends up owning the data stream, the digest copy and the
 * store, so releasing it frees them.
 */
#include "TimestampOpenssl.h"

#include "CertificateChain.h"
#include "CertificateOpenssl.h"
#include "ConvertedOutput.h"
#include "DecodedTimestamp.h"
#include "OpensslPtr.h"
#include "gm_ts.h"

#include <openssl/crypto.h>

namespace TIMESTAMP {

namespace {


const int signatureChecks = TS_VFY_SIGNATURE | TS_VFY_VERSION | TS_VFY_SIGNER;

// Status 0 is the one value accepted: a response with status 1 (granted with modifications) is
// refused, and so is one without a status.
bool granted(TS_RESP *response)
{
    const ASN1_INTEGER *status = TS_STATUS_INFO_get0_status(TS_RESP_get_status_info(response));
    return status && ASN1_INTEGER_get(status) == 0;
}

TS_REQ *loadRequest(const char *request, int requestLen)
{
    BioPtr bio(CERTIFICATE::Mem2Bio(request, requestLen));
    return bio ? d2i_TS_REQ_bio(bio.get(), nullptr) : nullptr;
}

bool checkData(TS_VERIFY_CTX *ctx, const char *data, int dataLen)
{
    BIO *stream = CERTIFICATE::Mem2Bio(data, dataLen);
    if (!stream)
        return false;
    TS_VERIFY_CTX_set_data(ctx, stream);
    TS_VERIFY_CTX_set_flags(ctx, signatureChecks | TS_VFY_DATA);
    return true;
}

bool checkDigest(TS_VERIFY_CTX *ctx, const unsigned char *digest, int digestLen)
{
    // The context frees its imprint with OPENSSL_free, so it gets a copy and the caller keeps its
    // own digest.
    auto *copy = static_cast<unsigned char *>(OPENSSL_memdup(digest, std::size_t(digestLen)));
    if (!copy)
        return false;
    TS_VERIFY_CTX_set_imprint(ctx, copy, long(digestLen));
    TS_VERIFY_CTX_set_flags(ctx, signatureChecks | TS_VFY_IMPRINT);
    return true;
}

bool checkRequest(TS_VERIFY_CTX *ctx, const char *request, int requestLen)
{
    TsReqPtr req(loadRequest(request, requestLen));
    if (!req || !TS_REQ_to_TS_VERIFY_CTX(req.get(), ctx))
        return false;
    // Filling the context from the request leaves the signature flag out. It is added rather than
    // set, so the flags the request brought stay.
    TS_VERIFY_CTX_add_flags(ctx, TS_VFY_SIGNATURE);
    return true;
}

// The checks of what the caller gave, first match wins.
bool setChecks(TS_VERIFY_CTX *ctx, const char *data, int dataLen, const char *request, int requestLen,
               const unsigned char *digest, int digestLen)
{
    if (data)
        return checkData(ctx, data, dataLen);
    // A digest of length 0 counts as not given, so the choice moves on to the request.
    if (digest && digestLen > 0)
        return checkDigest(ctx, digest, digestLen);
    if (request)
        return checkRequest(ctx, request, requestLen);
    TS_VERIFY_CTX_set_flags(ctx, signatureChecks);
    return true;
}

X509_STORE *trustStore(const char *trusted, int trustedLen, X509_VERIFY_PARAM *param)
{
    X509StorePtr store(X509_STORE_new());
    X509StackPtr certs(CERTIFICATE::load_cert_chain(trusted, trustedLen, nullptr));
    if (!store || !certs)
        return nullptr;
    X509_STORE_set_verify_cb(store.get(), verify_cb);
    for (int i = 0; i < sk_X509_num(certs.get()); ++i) {
        if (!X509_STORE_add_cert(store.get(), sk_X509_value(certs.get(), i)))
            return nullptr;
    }
    if (param && !X509_STORE_set1_param(store.get(), param))
        return nullptr;
    return store.release();
}

} // namespace

int CheckTimestamp(const char *data, int dataLen, const char *request, int requestLen, const unsigned char *digest,
                   int digestLen, const unsigned char *token, int tokenLen, const char *trusted, int trustedLen,
                   X509_VERIFY_PARAM *param)
{
    const DecodedTimestamp decoded(token, tokenLen);
    if (!decoded.response() && !decoded.token())
        return 0;
    // The other overload prefers a token to a response, so the token is passed only when no
    // response was decoded.
    return CheckTimestamp(data, dataLen, request, requestLen, digest, digestLen, decoded.response(),
                          decoded.response() ? nullptr : decoded.token(), trusted, trustedLen, param);
}

int CheckTimestamp(const char *data, int dataLen, const char *request, int requestLen, const unsigned char *digest,
                   int digestLen, TS_RESP *response, PKCS7 *token, const char *trusted, int trustedLen,
                   X509_VERIFY_PARAM *param)
{
    if (response && !granted(response))
        return 0;
    PKCS7 *checked = token ? token : response ? TS_RESP_get_token(response) : nullptr;
    if (!checked)
        return 0;
    // Declared outside the block because trusted may point into this buffer until trustStore has
    // read it.
    ConvertedOutput ownChain;
    if (!trusted) {
        X509StackPtr chain(CERTIFICATE::GetCertsFromPkcs7(checked));
        if (!chain || !CERTIFICATE::ConvChainToBuff(chain.get(), CERTIFICATE::FORMAT_DER, &ownChain.data, &ownChain.length))
            return 0;
        trusted = ownChain.data;
        trustedLen = ownChain.length;
    }
    TsVerifyCtxPtr ctx(TS_VERIFY_CTX_new());
    if (!ctx || !setChecks(ctx.get(), data, dataLen, request, requestLen, digest, digestLen))
        return 0;
    X509_STORE *store = trustStore(trusted, trustedLen, param);
    if (!store)
        return 0;
    // The context owns the store from here on; the raw pointer stays usable for the call below
    // while ctx lives.
    TS_VERIFY_CTX_set_store(ctx.get(), store);
    return gm_ts_resp_verify_token(ctx.get(), checked, store, nullptr) == 1 ? 1 : 0;
}

int verify_cb(int ok, X509_STORE_CTX *)
{
    return ok;
}

} // namespace TIMESTAMP

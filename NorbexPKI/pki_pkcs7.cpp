/*
 * Makes and checks detached PKCS#7 signatures, reads what a signature says about its first signer,
 * and verifies timestamps. Signing runs through gm_pkcs7_sign and writeDer. GetPkcs7Info and
 * GetTimestampInfo decode their input differently and then meet in infoWithChain, which leaves the
 * reading to GetPkcs7InfoEx and adds the certificates as PEM. Results are 0 for success, 7 for a
 * failed verification and other positive codes for bad input or a failed step.
 */
#include "NorbexPKI.h"

#include "ConvertedOutput.h"
#include "common/Ostrel/CertificateChain.h"
#include "common/Ostrel/CertificateOpenssl.h"
#include "common/Ostrel/DecodedTimestamp.h"
#include "common/Ostrel/OpensslPtr.h"
#include "common/Ostrel/OpensslUtil.h"
#include "common/Ostrel/TimestampOpenssl.h"
#include "gm_pkcs7.h"
#include "gm_pkcs7_sm2.h"
#include "x509_cert_model.h"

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
    // RSA signatures have a fixed length, so the measured size is exact. For a P-256 key, whose
    // signatures take at most 72 bytes, a measured 1500 is answered as 1500 + 72 + 4 = 1576.
    return EVP_PKEY_is_a(pkey, "RSA") ? size : size + EVP_PKEY_get_size(pkey) + headerGrowth;
}

int writeDer(PKCS7 *p7, EVP_PKEY *pkey, unsigned char *out, int *outLen)
{
    unsigned char *der = nullptr;
    // With der null OpenSSL allocates the buffer, so size and bytes come from the same encoding;
    // it is freed below whether or not it was copied.
    const int size = i2d_PKCS7(p7, &der);
    if (size <= 0)
        return 6;
    // The real size decides, not the bound: a buffer of 1500 is enough for 1500 bytes, although a
    // shorter one would be told 1576. A null out always ends as a size query with result 3.
    const bool fits = out && *outLen >= size;
    *outLen = fits ? size : lengthBound(size, pkey);
    if (fits)
        std::memcpy(out, der, std::size_t(size));
    OPENSSL_free(der);
    return fits ? 0 : 3;
}

// Includes the terminator, so a caller's digestName must have room for 16 bytes.
const int digestNameSize = 16;
const char gmTimestampSignatureOid[] = "1.2.156.947213.2.2.2";

using VerifyParamPtr = std::unique_ptr<X509_VERIFY_PARAM, OpensslFree<X509_VERIFY_PARAM_free>>;

// The GM timestamp-signature attribute, unknown to the crypto library until registered here.
int registerGmTimestampSignature()
{
    // Looked up first, because creating an identifier that already exists fails. NID_undef comes
    // back when the registration does not succeed.
    const int known = OBJ_txt2nid(gmTimestampSignatureOid);
    return known != NID_undef ? known : OBJ_create(gmTimestampSignatureOid, "gmtssig", "gmtimestampsignature");
}

void writeDigestName(PKCS7 *p7, char *name)
{
    // Content that is not signed data gives a null list, whose count is -1, so name stays
    // untouched.
    STACK_OF(X509_ALGOR) *algorithms = PKCS7_type_is_signed(p7) && p7->d.sign ? p7->d.sign->md_algs : nullptr;
    // The final 0 asks for a readable name such as sha256; the dotted number appears only when the
    // algorithm has no name. The first listed algorithm stands for the whole message.
    if (name && sk_X509_ALGOR_num(algorithms) > 0)
        OBJ_obj2txt(name, digestNameSize, sk_X509_ALGOR_value(algorithms, 0)->algorithm, 0);
}

// The attribute value's complete encoding: for a token, the DER of its ContentInfo.
void writeToken(const ASN1_TYPE *value, unsigned char *token, int *tokenLen)
{
    // Copied only when it fits, but the length is reported either way. When encoding fails der
    // stays null, which OPENSSL_free accepts, and the length is left alone.
    unsigned char *der = nullptr;
    const int size = i2d_ASN1_TYPE(value, &der);
    if (size > 0) {
        if (token && *tokenLen >= size)
            std::memcpy(token, der, std::size_t(size));
        *tokenLen = size;
    }
    OPENSSL_free(der);
}

void writeSigningTime(const PKCS7_SIGNER_INFO *si, int64_t *signingTime)
{
    const ASN1_TYPE *value = PKCS7_get_signed_attribute(si, NID_pkcs9_signingTime);
    // The value is a union, so its type must be one of the two time types before it is read as a
    // time. Without such an attribute signingTime keeps what the caller put there.
    if (signingTime && value && (value->type == V_ASN1_UTCTIME || value->type == V_ASN1_GENERALIZEDTIME))
        *signingTime = x509_cert_model::ASN1_TIME_get(value->value.asn1_string, nullptr);
}

// GetPkcs7InfoEx with the signer chain written as PEM into a lenient buffer.
int infoWithChain(PKCS7 *p7, char *digestName, int64_t *signingTime, unsigned char *chain, int *chainLen,
                  unsigned char *token, int *tokenLen)
{
    STACK_OF(X509) *found = nullptr;
    const int result = GetPkcs7InfoEx(p7, digestName, signingTime, &found, token, tokenLen);
    // The stack handed over by GetPkcs7InfoEx gets its owner before any return.
    const X509StackPtr signers(found);
    if (result != 0)
        return result;
    ConvertedOutput pem;
    if (!chainLen || !CERTIFICATE::ConvChainToBuff(signers.get(), CERTIFICATE::FORMAT_PEM, &pem.data, &pem.length))
        return 1;
    pem.copyTo(chain, chainLen);
    return 0;
}

} // namespace

int Pkcs7Sign(const char *data, int dataLen, const char *cert, int certLen, const char *chain, int chainLen,
              const char *key, int keyLen, const char *pass, unsigned char *out, int *outLen)
{
    OpensslUtil::OpenSSLInit();
    // The failure codes separate the inputs: 2 for missing arguments or data, 4 for the
    // certificate, 5 for the key, 6 for the signing itself.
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
    // The extra certificates are optional; without a chain the stack is null.
    X509StackPtr extra(chain ? CERTIFICATE::load_cert_chain(chain, chainLen, nullptr) : nullptr);
    Pkcs7Ptr p7(gm_pkcs7_sign(signer.get(), pkey.get(), extra.get(), content.get(), signFlags));
    return p7 ? writeDer(p7.get(), pkey.get(), out, outLen) : 6;
}

int Pkcs7Verify(const char *data, int dataLen, const unsigned char *sig, int sigLen)
{
    OpensslUtil::OpenSSLInit();
    if (!data || !sig || sigLen <= 0)
        return 2;
    // d2i_PKCS7 moves the pointer it is given, so it works on a copy.
    const unsigned char *cursor = sig;
    Pkcs7Ptr p7(d2i_PKCS7(nullptr, &cursor, sigLen));
    if (!p7)
        return 2;
    BioPtr content(CERTIFICATE::Mem2Bio(data, dataLen));
    const int verified = content
        && gm_pkcs7_verify(p7.get(), nullptr, nullptr, content.get(), nullptr, PKCS7_NOVERIFY | PKCS7_BINARY) == 1;
    return verified ? 0 : 7;
}

int GetPkcs7InfoEx(PKCS7 *p7, char *digestName, int64_t *signingTime, STACK_OF(X509) **certs, unsigned char *token,
                   int *tokenLen)
{
    // A local static is initialised once even when several threads arrive together, so the
    // identifier is registered a single time.
    static const int gm_ts_nid = registerGmTimestampSignature();
    // The reads below test for the standard PKCS#7 content types, so this step has to come before
    // them.
    if (!p7 || !gm_pkcs7_to_standard(p7, nullptr))
        return 2;
    writeDigestName(p7, digestName);
    // certs is optional; when asked for, the stack passes to the caller, who frees it.
    if (certs && !(*certs = CERTIFICATE::GetCertsFromPkcs7(p7)))
        return 2;
    STACK_OF(PKCS7_SIGNER_INFO) *infos = PKCS7_get_signer_info(p7);
    // A message without signers is no error: token and time simply stay as they were.
    if (sk_PKCS7_SIGNER_INFO_num(infos) <= 0)
        return 0;
    const PKCS7_SIGNER_INFO *si = sk_PKCS7_SIGNER_INFO_value(infos, 0);
    // The standard timestamp attribute wins, and the GM one is looked up only in its absence. A
    // failed registration leaves NID_undef, which skips that lookup.
    const ASN1_TYPE *stamp = PKCS7_get_attribute(si, NID_id_smime_aa_timeStampToken);
    if (!stamp && gm_ts_nid > NID_undef)
        stamp = PKCS7_get_attribute(si, gm_ts_nid);
    if (stamp && tokenLen)
        writeToken(stamp, token, tokenLen);
    writeSigningTime(si, signingTime);
    return 0;
}

int GetPkcs7Info(const unsigned char *der, int derLen, char *digestName, unsigned char *chain, int *chainLen,
                 unsigned char *token, int *tokenLen)
{
    OpensslUtil::OpenSSLInit();
    const unsigned char *cursor = der;
    Pkcs7Ptr p7(der && derLen > 0 ? d2i_PKCS7(nullptr, &cursor, derLen) : nullptr);
    if (!p7)
        return 2;
    int64_t discarded = 0;
    return infoWithChain(p7.get(), digestName, &discarded, chain, chainLen, token, tokenLen);
}

int GetTimestampInfo(const unsigned char *der, int derLen, char *digestName, int64_t *signingTime, unsigned char *chain,
                     int *chainLen)
{
    OpensslUtil::OpenSSLInit();
    // Owns the decoded token, so it has to outlive the call that reads from it.
    const DecodedTimestamp decoded(der, derLen);
    if (!decoded.token())
        return 2;
    // A null buffer with length 0 makes writeToken measure only; a timestamp nested inside this
    // one is not handed out.
    int noToken = 0;
    return infoWithChain(decoded.token(), digestName, signingTime, chain, chainLen, nullptr, &noToken);
}

int TimestampVerify(const char *data, int dataLen, const char *request, int requestLen, const unsigned char *digest,
                    int digestLen, const char *trusted, int trustedLen, const unsigned char *token, int tokenLen)
{
    OpensslUtil::OpenSSLInit();
    // One of data, request or digest is enough, and a digest counts only with a positive length.
    if ((!data && !request && (!digest || digestLen <= 0)) || !token || tokenLen <= 0)
        return 2;
    // Without trust anchors of the caller's, a trusted certificate need not be self-signed.
    VerifyParamPtr param;
    if (!trusted || trustedLen == 0) {
        param.reset(X509_VERIFY_PARAM_new());
        if (!param || !X509_VERIFY_PARAM_set_flags(param.get(), X509_V_FLAG_PARTIAL_CHAIN))
            return 1;
    }
    // When the caller brings anchors param is still null here. Any answer but 1, whether mismatch
    // or error, becomes 7.
    return TIMESTAMP::CheckTimestamp(data, dataLen, request, requestLen, digest, digestLen, token, tokenLen, trusted,
                                     trustedLen, param.get())
            == 1
        ? 0
        : 7;
}

/*
 * Turns one X509 certificate into display texts and small numeric fields in the caller's record.
 * fill() runs the steps one after another, and none needs another's result. Texts come from
 * x509_cert_model or the helpers here and go through store(), which copies them or only announces
 * their size, so the sizing call and the copying call run the same code. Extensions are dispatched
 * by NID, and one the certificate lacks leaves its field as the caller set it.
 */
#include "CertDetailFiller.h"

#include "common/Ostrel/OpensslPtr.h"
#include "gm_objects.h"
#include "x509_cert_model.h"

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/x509v3.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

namespace {

const std::size_t kTimeTextSize = 100;

// An extension's value decoded into the type its NID stands for; null when it does not decode.
template <class T, auto Free>
std::unique_ptr<T, OpensslFree<Free>> decoded(X509_EXTENSION *extension)
{
    // X509V3_EXT_d2i returns an untyped object that the caller must free, so both T and Free have
    // to match the extension's NID.
    return std::unique_ptr<T, OpensslFree<Free>>(static_cast<T *>(X509V3_EXT_d2i(extension)));
}

std::string colonHex(const unsigned char *bytes, std::size_t length)
{
    return x509_cert_model::ProcessRawBytesWithSeparators(bytes, length, ':', ':');
}

std::string colonHex(const ASN1_STRING *string)
{
    // A null string counts as empty, and an empty one yields an empty text, which store()
    // announces as size 1.
    const int length = string ? ASN1_STRING_length(string) : 0;
    return length > 0 ? colonHex(ASN1_STRING_get0_data(string), std::size_t(length)) : std::string();
}

std::string localTime(const ASN1_TIME *time)
{
    // A time the converter rejects reads as second 0.
    const time_t seconds = time_t(x509_cert_model::ASN1_TIME_get(time, nullptr));
    struct tm fields = {};
    char text[kTimeTextSize] = {};
    // strftime answers 0 when the text does not fit and leaves the buffer unspecified, hence the
    // empty text. A four-digit year gives 19 characters, as in 2024-05-01:08:30:00.
    if (!localtime_r(&seconds, &fields) || strftime(text, sizeof text, "%Y-%m-%d:%H:%M:%S", &fields) == 0)
        return std::string();
    return text;
}

// Null tells signature() to leave the field alone. The longest name here, sha256ECDSA, takes 12
// bytes with its NUL and fits the 16 of signAlgName.
const char *signatureAlgorithmName(int nid)
{
    switch (nid) {
    case NID_sha1WithRSAEncryption:
    case NID_sha1WithRSA:
        return "sha1RSA";
    case NID_ecdsa_with_SHA1:
        return "sha1ECDSA";
    case NID_sha256WithRSAEncryption:
        return "sha256RSA";
    case NID_ecdsa_with_SHA256:
        return "sha256ECDSA";
    case NID_SM2_SM3:
        return "sm3SM2";
    default:
        return nullptr;
    }
}

// N is deduced from the array, so a longer name is cut to N - 1 characters and still terminated.
// keyType has 4 bytes, just enough for three letters.
template <std::size_t N>
void setName(char (&field)[N], const char *name)
{
    std::snprintf(field, N, "%s", name);
}

// The curve's degree for a named curve; the key's size otherwise.
int curveBits(EVP_PKEY *key, int curve)
{
    // A curve OpenSSL cannot build gives a null group, which also leads to the key's own size. For
    // prime256v1 the degree is 256.
    std::unique_ptr<EC_GROUP, OpensslFree<EC_GROUP_free>> group(
        curve != NID_undef ? EC_GROUP_new_by_curve_name(curve) : nullptr);
    return group ? EC_GROUP_get_degree(group.get()) : EVP_PKEY_get_bits(key);
}

int curveOf(EVP_PKEY *key)
{
    char name[80] = {};
    // Fails for a key without a group name; a name OpenSSL does not know ends as NID_undef too.
    if (!EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, name, sizeof name, nullptr))
        return NID_undef;
    return OBJ_txt2nid(name);
}

} // namespace

CertDetailFiller::CertDetailFiller(X509 *cert, CertDetailInfo_st *info)
    : cert(cert)
    , info(info)
{
}

void CertDetailFiller::fill()
{
    info->version = int(X509_get_version(cert));
    names();
    validity();
    signature();
    key();
    extensions();
    thumbprints();
}

void CertDetailFiller::store(DataVal_st &field, const std::string &text)
{
    const std::size_t length = text.size();
    if (length >= std::size_t(INT_MAX))
        return;
    // The sign is tested before the cast, since a negative size would turn into a huge capacity.
    // For "abc" a size of 4 copies 4 bytes, while a size of 3 copies nothing and becomes 4.
    if (field.data && field.size > 0 && std::size_t(field.size) > length)
        std::memcpy(field.data, text.c_str(), length + 1);
    field.size = int(length + 1);
}

void CertDetailFiller::names()
{
    const X509_NAME *subject = X509_get_subject_name(cert);
    const X509_NAME *issuer = X509_get_issuer_name(cert);
    store(info->subject, x509_cert_model::GetKeyValuesFromName(subject));
    store(info->issuer, x509_cert_model::GetKeyValuesFromName(issuer));
    store(info->subjectCN, x509_cert_model::GetCommonName(subject));
    store(info->subjectO, x509_cert_model::GetOrgName(subject));
    store(info->subjectOU, x509_cert_model::GetOrgUnitName(subject));
    store(info->issuerCN, x509_cert_model::GetCommonName(issuer));
    store(info->issuerO, x509_cert_model::GetOrgName(issuer));
    store(info->issuerOU, x509_cert_model::GetOrgUnitName(issuer));
    store(info->serialNumber, colonHex(X509_get0_serialNumber(cert)));
}

void CertDetailFiller::validity()
{
    store(info->notBefore, localTime(X509_get0_notBefore(cert)));
    store(info->notAfter, localTime(X509_get0_notAfter(cert)));
}

void CertDetailFiller::signature()
{
    if (const char *name = signatureAlgorithmName(X509_get_signature_nid(cert)))
        setName(info->signAlgName, name);
    store(info->signatureValue, x509_cert_model::ProcessSignatureValue(cert));
}

void CertDetailFiller::key()
{
    // Stays 0 for a key that cannot be decoded or is of another type; the public key text is
    // stored either way.
    info->keyBits = 0;
    store(info->publicKey, x509_cert_model::ProcessSubjectPublicKeyInfo(cert));
    EVP_PKEY *key = X509_get0_pubkey(cert);
    if (!key)
        return;
    if (EVP_PKEY_is_a(key, "RSA")) {
        setName(info->keyType, "RSA");
        info->keyBits = std::max(0, EVP_PKEY_get_bits(key));
    } else if (EVP_PKEY_is_a(key, "SM2") || EVP_PKEY_is_a(key, "EC")) {
        const int curve = curveOf(key);
        // An SM2 key can also come typed as EC on the SM2 curve, so the curve is asked as well as
        // the type.
        setName(info->keyType, EVP_PKEY_is_a(key, "SM2") || curve == NID_sm2 ? "SM2" : "ECC");
        info->keyBits = std::max(0, curveBits(key, curve));
    }
}

void CertDetailFiller::extensions()
{
    for (int i = 0; i < X509_get_ext_count(cert); ++i)
        extension(X509_get_ext(cert, i));
}

void CertDetailFiller::extension(X509_EXTENSION *extension)
{
    switch (OBJ_obj2nid(X509_EXTENSION_get_object(extension))) {
    case NID_subject_key_identifier:
        if (auto identifier = decoded<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free>(extension))
            store(info->subjectKeyId, colonHex(identifier.get()));
        break;
    case NID_key_usage:
        x509_cert_model::ProcessKeyUsage(extension, &info->keyUsage);
        break;
    case NID_subject_alt_name:
        // The decoded object is a temporary that lives to the end of the whole statement, so the
        // raw pointer stays valid during the call.
        store(info->subjectAltName,
              x509_cert_model::ProcessAltName(decoded<GENERAL_NAMES, GENERAL_NAMES_free>(extension).get()));
        break;
    case NID_basic_constraints:
        if (auto constraints = decoded<BASIC_CONSTRAINTS, BASIC_CONSTRAINTS_free>(extension))
            store(info->basicConstraints, x509_cert_model::ProcessBasicConstraints(constraints.get()));
        break;
    case NID_certificate_policies:
        store(info->certPolicies, x509_cert_model::ProcessCertificatePolicies(
                                      decoded<CERTIFICATEPOLICIES, CERTIFICATEPOLICIES_free>(extension).get()));
        break;
    case NID_authority_key_identifier:
        // The extension may name the issuer and serial number without a key identifier; then
        // nothing is stored.
        if (auto identifier = decoded<AUTHORITY_KEYID, AUTHORITY_KEYID_free>(extension); identifier && identifier->keyid)
            store(info->authorityKeyId, "KeyID= " + colonHex(identifier->keyid));
        break;
    case NID_crl_distribution_points:
        store(info->crlDistPoints, x509_cert_model::ProcessCrlDistributePoints(
                                       decoded<CRL_DIST_POINTS, CRL_DIST_POINTS_free>(extension).get()));
        break;
    case NID_ext_key_usage:
        extendedKeyUsages(extension);
        break;
    case NID_info_access:
        store(info->authorityInfoAccess, x509_cert_model::ProcessAuthInfoAccess(
                                             decoded<AUTHORITY_INFO_ACCESS, AUTHORITY_INFO_ACCESS_free>(extension).get()));
        break;
    default:
        break;
    }
}

void CertDetailFiller::extendedKeyUsages(X509_EXTENSION *extension)
{
    auto purposes = decoded<EXTENDED_KEY_USAGE, EXTENDED_KEY_USAGE_free>(extension);
    if (!purposes)
        return;
    int entry = 0;
    for (const auto &usage : x509_cert_model::ProcessExtKeyUsage(purposes.get())) {
        // Tested before the write, so a 21st purpose is dropped rather than written past the
        // array's 20 entries.
        if (entry == CERT_DETAIL_EXT_KEY_USAGES)
            break;
        store(info->extKeyUsage[entry++], usage.second);
    }
}

void CertDetailFiller::thumbprints()
{
    const std::pair<DataVal_st *, const EVP_MD *> digests[] = {
        { &info->sha1Thumbprint, EVP_sha1() }, { &info->sha256Thumbprint, EVP_sha256() }, { &info->sm3Thumbprint, EVP_sm3() }
    };
    for (const auto &digest : digests) {
        unsigned char bytes[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        // A digest that is unavailable or fails is skipped, and the others are still stored.
        if (digest.second && X509_digest(cert, digest.second, bytes, &length))
            store(*digest.first, colonHex(bytes, length));
    }
}

/*
 * Turns the parts of an X.509 certificate into text: names, alternative names, extensions, raw
 * bytes and times, as read through OpenSSL. The formatters build on a few shared helpers: objects
 * become labels through Asn1ObjectToString, strings become UTF-8 through Asn1StringToUTF8, and
 * values with no better form end as hex through ProcessRawBytes. ProcessGeneralName serves
 * alternative names, access locations and distribution points, so a change in its line format also
 * reaches the code that takes those lines apart. The static NID fields are shared state; labels
 * that depend on them appear only once the fields hold positive values.
 */
#include "x509_cert_model.h"

#include <openssl/bn.h>
#include <openssl/objects.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

// -1 stands for no NID yet. The lookups accept only positive values, so an unset field matches
// neither a real object nor NID_undef, which is 0.
int32_t x509_cert_model::ms_cert_ext_certtype = -1;
int32_t x509_cert_model::ms_certsrv_ca_version = -1;
int32_t x509_cert_model::ms_ntds_replication = -1;
int32_t x509_cert_model::eku_ms_time_stamping = -1;
int32_t x509_cert_model::eku_ms_file_recovery = -1;
int32_t x509_cert_model::eku_ms_windows_hardware_driver_verification = -1;
int32_t x509_cert_model::eku_ms_qualified_subordination = -1;
int32_t x509_cert_model::eku_ms_key_recovery = -1;
int32_t x509_cert_model::eku_ms_document_signing = -1;
int32_t x509_cert_model::eku_ms_lifetime_signing = -1;
int32_t x509_cert_model::eku_ms_key_recovery_agent = -1;
int32_t x509_cert_model::cert_attribute_ev_incorporation_country = -1;
int32_t x509_cert_model::ns_cert_ext_lost_password_url = -1;
int32_t x509_cert_model::ns_cert_ext_cert_renewal_time = -1;
int32_t x509_cert_model::ns_cert_ext_homepage_url = -1;
int32_t x509_cert_model::ns_cert_ext_ca_cert_url = -1;

namespace {

// Objects shown by the crypto library's short name; kept sorted for binary search.
const int kShortNameNids[] = {
    NID_rsaEncryption, NID_md2WithRSAEncryption, NID_md5WithRSAEncryption, NID_commonName, NID_countryName,
    NID_localityName, NID_organizationName, NID_organizationalUnitName, NID_pkcs9_emailAddress,
    NID_sha1WithRSAEncryption, NID_netscape_cert_type, NID_netscape_base_url, NID_netscape_revocation_url,
    NID_netscape_ca_revocation_url, NID_netscape_renewal_url, NID_netscape_ca_policy_url,
    NID_netscape_ssl_server_name, NID_netscape_comment, NID_subject_key_identifier, NID_key_usage,
    NID_subject_alt_name, NID_issuer_alt_name, NID_basic_constraints, NID_certificate_policies,
    NID_authority_key_identifier, NID_crl_distribution_points, NID_serialNumber, NID_ext_key_usage,
    NID_server_auth, NID_client_auth, NID_code_sign, NID_email_protect, NID_time_stamp, NID_ms_code_ind,
    NID_ms_code_com, NID_ms_ctl_sign, NID_ms_sgc, NID_ms_efs, NID_ns_sgc, NID_id_qt_cps, NID_id_qt_unotice,
    NID_dnQualifier, NID_info_access, NID_OCSP_sign, NID_domainComponent, NID_md4WithRSAEncryption,
    NID_policy_constraints, NID_userId, NID_rfc822Mailbox, NID_ms_smartcard_login, NID_ms_upn,
    NID_name_constraints, NID_sha256WithRSAEncryption, NID_sha384WithRSAEncryption,
    NID_sha512WithRSAEncryption, NID_policy_mappings, NID_subject_directory_attributes, NID_businessCategory,
};

// Points at the static field and does not copy its value, so a NID stored after start-up is found
// without touching the table.
struct RegisteredName
{
    const int32_t *nid;
    const char *text;
};

const RegisteredName kRegisteredNames[] = {
    {&x509_cert_model::ms_cert_ext_certtype, "Microsoft Certificate Template Name"},
    {&x509_cert_model::ms_certsrv_ca_version, "Microsoft CA Version"},
    {&x509_cert_model::ms_ntds_replication, "Microsoft Domain GUID"},
    {&x509_cert_model::eku_ms_time_stamping, "Microsoft Time Stamping"},
    {&x509_cert_model::eku_ms_file_recovery, "Microsoft File Recovery"},
    {&x509_cert_model::eku_ms_windows_hardware_driver_verification, "Microsoft Windows Hardware Driver Verification"},
    {&x509_cert_model::eku_ms_qualified_subordination, "Microsoft Qualified Subordination"},
    {&x509_cert_model::eku_ms_key_recovery, "Microsoft Key Recovery"},
    {&x509_cert_model::eku_ms_document_signing, "Microsoft Document Signing"},
    {&x509_cert_model::eku_ms_lifetime_signing, "Microsoft Lifetime Signing"},
    {&x509_cert_model::eku_ms_key_recovery_agent, "Microsoft Key Recovery Agent"},
    {&x509_cert_model::cert_attribute_ev_incorporation_country, "jurisdictionCountryName"},
    {&x509_cert_model::ns_cert_ext_lost_password_url, "Netscape Lost Password URL"},
    {&x509_cert_model::ns_cert_ext_cert_renewal_time, "Netscape Certificate Renewal Time"},
};

// Each phrase carries its own trailing comma and space. ProcessKeyUsage cuts the last two
// characters of the joined text, so a new entry must end the same way.
struct KeyUsageWord
{
    uint16_t flag;
    const char *words;
};

const KeyUsageWord kKeyUsageWords[] = {
    {KU_DIGITAL_SIGNATURE, "Digital Signature, "}, {KU_NON_REPUDIATION, "Non-Repudiation, "},
    {KU_KEY_ENCIPHERMENT, "Key Encipherment, "},   {KU_DATA_ENCIPHERMENT, "Data Encipherment, "},
    {KU_KEY_AGREEMENT, "Key Agreement, "},         {KU_KEY_CERT_SIGN, "Certificate Signature, "},
    {KU_CRL_SIGN, "CRL Signature, "},
};

// The size includes the terminating zero, so text of up to 79 characters fits; longer OIDs take
// the second pass in Asn1ObjectToOIDString.
const int kOidBufferSize = 80;
const size_t kMaxPurposeOidLength = 255;
// Two-digit years below this are 20xx and the others 19xx: 49 gives 2049, 50 gives 1950.
const int kUtcCenturyPivot = 50;
const int kEpochYear = 1970;

// Copies the content bytes by length with no character conversion, so zero bytes inside are kept
// and wide string types are not turned into UTF-8.
std::string asn1Bytes(const ASN1_STRING *string)
{
    if (!string || ASN1_STRING_length(string) <= 0)
        return std::string();
    return std::string(reinterpret_cast<const char *>(ASN1_STRING_get0_data(string)),
                       static_cast<size_t>(ASN1_STRING_length(string)));
}

std::string shortName(int nid)
{
    const char *name = OBJ_nid2sn(nid);
    return name ? name : std::string();
}

// Goes through a BIGNUM because the value may exceed a machine integer. Both OpenSSL allocations
// are freed here, and the free calls accept null when a conversion has failed.
std::string integerText(const ASN1_INTEGER *value)
{
    BIGNUM *number = ASN1_INTEGER_to_BN(value, nullptr);
    char *digits = number ? BN_bn2dec(number) : nullptr;
    const std::string text = digits ? digits : std::string();
    OPENSSL_free(digits);
    BN_free(number);
    return text;
}

// Also false when the value is present but converts to empty text, so callers see an empty
// attribute as an absent one.
bool entryValue(const X509_NAME_ENTRY *entry, std::string &value)
{
    const ASN1_STRING *data = X509_NAME_ENTRY_get_data(entry);
    if (!data)
        return false;
    value = x509_cert_model::Asn1StringToUTF8(data);
    return !value.empty();
}

std::string nameValueByNid(const X509_NAME *name, int nid)
{
    std::string value;
    return x509_cert_model::ParsePrincipalValueByNID(name, nid, value) ? value : std::string();
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// Writes two uppercase hex digits per byte, sixteen bytes to a line. Separators go in front of a
// byte, never after the last one: with a space, the bytes 1, 171 and 255 become 01 AB FF, and the
// byte at index 16 starts the second line.
std::string x509_cert_model::ProcessRawBytesWithSeparators(const unsigned char *bytes, uint64_t length,
                                                           char separator, char lineSeparator)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    if (!bytes || length == 0)
        return text;
    // n bytes need 3n - 1 characters. Dividing the limit avoids an overflow in the product and
    // keeps an impossible size from reaching reserve.
    if (length <= text.max_size() / 3)
        text.reserve(static_cast<size_t>(length) * 3);
    for (uint64_t i = 0; i < length; ++i) {
        if (i > 0)
            text += i % 16 == 0 ? lineSeparator : separator;
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::string x509_cert_model::ProcessRawBytes(const unsigned char *bytes, uint64_t length)
{
    return ProcessRawBytesWithSeparators(bytes, length, ' ', '\n');
}

std::string x509_cert_model::ProcessRawAsn1String(const ASN1_STRING *string)
{
    if (!string || ASN1_STRING_length(string) <= 0)
        return std::string();
    return ProcessRawBytes(ASN1_STRING_get0_data(string), static_cast<uint64_t>(ASN1_STRING_length(string)));
}

// Encodes the value again as DER, so the dump includes tag and length: a UTF8String holding the
// letter A shows as 0C 01 41.
std::string x509_cert_model::ProcessRawAsn1Type(const ASN1_TYPE *value)
{
    if (!value)
        return std::string();
    unsigned char *der = nullptr;
    // Given a null pointer, i2d allocates the buffer itself, and it has to be freed below.
    const int length = i2d_ASN1_TYPE(value, &der);
    const std::string text = length > 0 ? ProcessRawBytes(der, static_cast<uint64_t>(length)) : std::string();
    OPENSSL_free(der);
    return text;
}

// Shows the key bits alone, without the algorithm identifier that accompanies them in the
// certificate.
std::string x509_cert_model::ProcessSubjectPublicKeyInfo(const X509 *cert)
{
    return cert ? ProcessRawAsn1String(X509_get0_pubkey_bitstr(cert)) : std::string();
}

std::string x509_cert_model::ProcessSignatureValue(const X509 *cert)
{
    if (!cert)
        return std::string();
    const ASN1_BIT_STRING *signature = nullptr;
    // The signature pointer still belongs to the certificate and must not be freed here.
    X509_get0_signature(&signature, nullptr, cert);
    return ProcessRawAsn1String(signature);
}

std::string x509_cert_model::ProcessSubjectKeyId(const ASN1_OCTET_STRING *identifier)
{
    return "KeyID=" + ProcessRawAsn1String(identifier);
}

// Searches in table order, since these NIDs are only known at run time and cannot be kept sorted.
// The test for a positive value skips fields still at -1.
std::string x509_cert_model::registeredName(int32_t nid)
{
    for (const RegisteredName &name : kRegisteredNames) {
        if (*name.nid > 0 && *name.nid == nid)
            return name.text;
    }
    return std::string();
}

// Labels come from three sources in turn: fixed spellings that differ from OpenSSL's short names,
// such as S for ST, then the sorted short-name list, then the registered names. An object found in
// none of them gives empty text, which lets a caller choose its own fallback.
std::string x509_cert_model::Asn1ObjectToString(const ASN1_OBJECT *object)
{
    if (!object)
        return std::string();
    const int nid = OBJ_obj2nid(object);
    switch (nid) {
    case NID_undef:
        return std::string();
    case NID_stateOrProvinceName:
        return "S";
    case NID_streetAddress:
        return "STREET";
    case NID_postalCode:
        return "PostalCode";
    default:
        break;
    }
    if (std::binary_search(std::begin(kShortNameNids), std::end(kShortNameNids), nid))
        return shortName(nid);
    return registeredName(nid);
}

std::string x509_cert_model::Asn1ObjectToOIDString(const ASN1_OBJECT *object)
{
    if (!object)
        return std::string();
    char small[kOidBufferSize];
    // The last argument forces dotted numbers even for known objects. The return value is the full
    // text length without the terminating zero, even when the text was cut, so 80 or more means
    // the small buffer was too short and one of length + 1 is filled instead.
    const int length = OBJ_obj2txt(small, sizeof small, object, 1);
    if (length <= 0)
        return std::string();
    if (length < kOidBufferSize)
        return std::string(small, static_cast<size_t>(length));
    std::string text(static_cast<size_t>(length) + 1, '\0');
    if (OBJ_obj2txt(&text[0], length + 1, object, 1) != length)
        return std::string();
    text.resize(static_cast<size_t>(length));
    return text;
}

// Looks the OID up first, so one that already has a NID returns that NID and adds no second
// object. A new object gets the same text as short and long name. OBJ_create reports failure as 0,
// which is NID_undef.
int32_t x509_cert_model::RegisterDynamicOid(const char *oidText, const char *shortName)
{
    if (!oidText)
        return NID_undef;
    const int nid = OBJ_txt2nid(oidText);
    if (nid > 0)
        return nid;
    return OBJ_create(oidText, shortName, shortName);
}

std::string x509_cert_model::Asn1StringToUTF8(const ASN1_STRING *string)
{
    if (!string)
        return std::string();
    unsigned char *utf8 = nullptr;
    // The library allocates the buffer and returns a negative length on failure; that case and an
    // empty string both end as empty text.
    const int length = ASN1_STRING_to_UTF8(&utf8, string);
    const std::string text =
        length > 0 ? std::string(reinterpret_cast<const char *>(utf8), static_cast<size_t>(length)) : std::string();
    OPENSSL_free(utf8);
    return text;
}

std::string x509_cert_model::ProcessIDN(const std::string &domainName)
{
    return domainName;
}

std::string x509_cert_model::AlternativeWhenEmpty(const std::string &first, const std::string &second)
{
    return first.empty() ? second : first;
}

// The key is written before the value is checked, so it may change even when the result is false.
// An object without a label falls back to the library's short name, which is UNDEF for one it does
// not know.
bool x509_cert_model::ParsePrincipalKeyAndValue(const X509_NAME_ENTRY *entry, std::string *key, std::string &value)
{
    if (!entry)
        return false;
    if (key) {
        const ASN1_OBJECT *object = X509_NAME_ENTRY_get_object(entry);
        *key = AlternativeWhenEmpty(Asn1ObjectToString(object), shortName(OBJ_obj2nid(object)));
    }
    return entryValue(entry, value);
}

std::string x509_cert_model::GetKeyValuesFromNameEntry(const X509_NAME_ENTRY *entry)
{
    std::string key;
    std::string value;
    return ParsePrincipalKeyAndValue(entry, &key, value) ? key + " = " + value : std::string();
}

std::string x509_cert_model::GetKeyValuesFromName(const X509_NAME *name)
{
    std::string text;
    if (!name)
        return text;
    // Most significant entry first, the reverse of the encoding.
    for (int i = X509_NAME_entry_count(name) - 1; i >= 0; --i) {
        const X509_NAME_ENTRY *entry = X509_NAME_get_entry(name, i);
        if (entry)
            text += GetKeyValuesFromNameEntry(entry) + "\n";
    }
    return text;
}

// Unlike ParsePrincipalKeyAndValue, the key here is the library's own short name: a state or
// province gives ST, not S.
bool x509_cert_model::ParsePrincipalKeyAndValueByIndex(const X509_NAME *name, int32_t index, std::string *key,
                                                       std::string &value)
{
    const X509_NAME_ENTRY *entry = name ? X509_NAME_get_entry(name, index) : nullptr;
    if (!entry)
        return false;
    if (key)
        *key = shortName(OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry)));
    return entryValue(entry, value);
}

bool x509_cert_model::ParsePrincipalValueByIndex(const X509_NAME *name, int32_t index, std::string &value)
{
    return ParsePrincipalKeyAndValueByIndex(name, index, nullptr, value);
}

// Starting after index -1 makes the search begin at the first entry. Where a name repeats an
// attribute, only its first occurrence is read, even if that one is empty and a later one is not.
bool x509_cert_model::ParsePrincipalValueByNID(const X509_NAME *name, int32_t nid, std::string &value)
{
    const int index = name ? X509_NAME_get_index_by_NID(name, nid, -1) : -1;
    return index >= 0 && ParsePrincipalValueByIndex(name, index, value);
}

std::string x509_cert_model::GetCommonName(const X509_NAME *name)
{
    return nameValueByNid(name, NID_commonName);
}

std::string x509_cert_model::GetEmail(const X509_NAME *name)
{
    return nameValueByNid(name, NID_pkcs9_emailAddress);
}

std::string x509_cert_model::GetSurname(const X509_NAME *name)
{
    return nameValueByNid(name, NID_surname);
}

std::string x509_cert_model::GetGivenname(const X509_NAME *name)
{
    return nameValueByNid(name, NID_givenName);
}

std::string x509_cert_model::GetOrgName(const X509_NAME *name)
{
    return nameValueByNid(name, NID_organizationName);
}

std::string x509_cert_model::GetOrgUnitName(const X509_NAME *name)
{
    return nameValueByNid(name, NID_organizationalUnitName);
}

// Type identifier and value type are tested together, because the union member that is read must
// match the stored type. Other combinations are dumped as DER. otherName itself must not be null.
std::string x509_cert_model::otherNameValue(const OTHERNAME *otherName)
{
    const ASN1_TYPE *value = otherName->value;
    const int nid = OBJ_obj2nid(otherName->type_id);
    if (nid == NID_ms_upn && value && value->type == V_ASN1_UTF8STRING)
        return asn1Bytes(value->value.utf8string);
    if (ms_ntds_replication > 0 && nid == ms_ntds_replication && value && value->type == V_ASN1_OCTET_STRING
        && ASN1_STRING_length(value->value.octet_string) == 16) {
        // A GUID stores its first three fields low byte first, so those are printed reversed:
        // bytes 33 22 11 00 show as 00112233. The text takes 38 characters plus the zero, which
        // the buffer holds.
        const unsigned char *g = ASN1_STRING_get0_data(value->value.octet_string);
        char guid[40];
        snprintf(guid, sizeof guid, "{%.2x%.2x%.2x%.2x-%.2x%.2x-%.2x%.2x-%.2x%.2x-%.2x%.2x%.2x%.2x%.2x%.2x}", g[3],
                 g[2], g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
        return guid;
    }
    return ProcessRawAsn1Type(value);
}

// The assigner is optional in this name form; a missing part converts to empty text and adds no
// line.
std::string x509_cert_model::ediPartyNameValue(const EDIPARTYNAME *party)
{
    std::string text;
    for (const ASN1_STRING *part : {party->nameAssigner, party->partyName}) {
        const std::string utf8 = Asn1StringToUTF8(part);
        if (!utf8.empty())
            text += utf8 + "\n";
    }
    return text;
}

std::string x509_cert_model::ipAddressValue(const ASN1_OCTET_STRING *address)
{
    const int length = ASN1_STRING_length(address);
    const unsigned char *b = ASN1_STRING_get0_data(address);
    // Room for the longest IPv6 form: eight groups of four digits, seven colons and the
    // terminating zero make 40.
    char text[8 * 5];
    if (length == 4) {
        snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
        return text;
    }
    if (length == 16) {
        // Each group joins two bytes, high byte first, and is printed without leading zeros. Runs
        // of zero groups are written out: bytes 00 0A 0D B8 give A:DB8.
        snprintf(text, sizeof text, "%X:%X:%X:%X:%X:%X:%X:%X", b[0] << 8 | b[1], b[2] << 8 | b[3], b[4] << 8 | b[5],
                 b[6] << 8 | b[7], b[8] << 8 | b[9], b[10] << 8 | b[11], b[12] << 8 | b[13], b[14] << 8 | b[15]);
        return text;
    }
    return ProcessRawAsn1String(address);
}

// Returns a label with its value, ending in a newline, or empty text for null and unknown types.
// Directory and EDI party names may span several lines. type decides which member of the union d
// may be read.
std::string x509_cert_model::ProcessGeneralName(const GENERAL_NAME *name)
{
    if (!name)
        return std::string();
    std::string line;
    switch (name->type) {
    case GEN_OTHERNAME:
        line = Asn1ObjectToString(name->d.otherName->type_id) + "=" + otherNameValue(name->d.otherName);
        break;
    case GEN_EMAIL:
        line = "Email Address=" + asn1Bytes(name->d.rfc822Name);
        break;
    case GEN_DNS:
        line = "DNS Name=" + ProcessIDN(asn1Bytes(name->d.dNSName));
        break;
    case GEN_X400:
        line = "X.400 Address=" + ProcessRawAsn1String(name->d.x400Address);
        break;
    case GEN_DIRNAME:
        line = "Directory Address=" + GetKeyValuesFromName(name->d.directoryName);
        break;
    case GEN_EDIPARTY:
        line = "EDI Party Name=" + ediPartyNameValue(name->d.ediPartyName);
        break;
    case GEN_URI:
        line = "URI=" + asn1Bytes(name->d.uniformResourceIdentifier);
        break;
    case GEN_IPADD:
        line = "IP Address=" + ipAddressValue(name->d.iPAddress);
        break;
    case GEN_RID:
        line = "Registered OID=" + Asn1ObjectToString(name->d.registeredID);
        break;
    default:
        return std::string();
    }
    // Directory and EDI values may already end in a newline, which is not doubled. back() is valid
    // because each case above leaves at least an equals sign in the line.
    if (line.back() != '\n')
        line += '\n';
    return line;
}

std::string x509_cert_model::ProcessGeneralNames(const GENERAL_NAMES *names)
{
    std::string text;
    // The count of a null stack is -1, so a null list gives empty text; the other stack loops
    // below work the same way.
    for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i)
        text += ProcessGeneralName(sk_GENERAL_NAME_value(names, i));
    return text;
}

std::string x509_cert_model::ProcessAltName(const GENERAL_NAMES *names)
{
    return ProcessGeneralNames(names);
}

// Reads exactly the given number of digits and moves the cursor past them. error is set but never
// cleared, so a caller can read several fields and test once. An out-of-range value is still
// returned: 13 for a month of 1 to 12 gives 13 with error set to 1.
int32_t x509_cert_model::mypint(const char **cursor, int32_t digits, int32_t minimum, int32_t maximum,
                                int32_t *error)
{
    // Nine digits always fit the result.
    if (!cursor || !*cursor || digits < 0 || digits > 9) {
        if (error)
            *error = 1;
        return 0;
    }
    int32_t value = 0;
    for (int32_t i = 0; i < digits; ++i) {
        const char c = **cursor;
        // The terminating zero is not a digit either, so reading stops at the end of the text and
        // the cursor never passes it.
        if (!isDigit(c)) {
            if (error)
                *error = 1;
            return 0;
        }
        value = value * 10 + (c - '0');
        ++*cursor;
    }
    if ((value < minimum || value > maximum) && error)
        *error = 1;
    return value;
}

// Converts a UTCTime or GeneralizedTime to seconds since 1970 in UTC. error becomes 0 on success,
// 1 for malformed text and 2 for a time that cannot be represented. Failures return 0, which is
// also a valid time, so only error tells the two apart.
int64_t x509_cert_model::ASN1_TIME_get(const ASN1_TIME *time, int32_t *error)
{
    int32_t localError = 0;
    // Lets the rest of the method write and test error without null checks.
    if (!error)
        error = &localError;
    *error = 1;
    if (!time)
        return 0;
    const int type = ASN1_STRING_type(time);
    const unsigned char *data = ASN1_STRING_get0_data(time);
    const int length = ASN1_STRING_length(time);
    // The text must end at its length: a zero inside it would cut it short.
    if ((type != V_ASN1_UTCTIME && type != V_ASN1_GENERALIZEDTIME) || !data || length < 0
        || memchr(data, 0, static_cast<size_t>(length)))
        return 0;
    // The copy guarantees a terminating zero, which the digit and zone checks below use as their
    // stopping point.
    const std::string text(reinterpret_cast<const char *>(data), static_cast<size_t>(length));
    const char *p = text.c_str();
    const bool generalized = type == V_ASN1_GENERALIZEDTIME;

    *error = 0;
    int year;
    if (generalized) {
        year = mypint(&p, 4, 0, 9999, error);
    } else {
        year = mypint(&p, 2, 0, 99, error);
        year += year < kUtcCenturyPivot ? 2000 : 1900;
    }
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = mypint(&p, 2, 1, 12, error) - 1;
    fields.tm_mday = mypint(&p, 2, 1, 31, error);
    fields.tm_hour = mypint(&p, 2, 0, 23, error);
    fields.tm_min = mypint(&p, 2, 0, 59, error);
    // Seconds are optional: when they are missing, the minutes are followed by the zone, a
    // fraction or the end of the text.
    if (isDigit(*p))
        fields.tm_sec = mypint(&p, 2, 0, 59, error);
    // One test covers the fields read so far, since a later valid field does not clear an earlier
    // error.
    if (*error)
        return 0;

    if (generalized) {
        // Fractions of a second are ignored; without a zone the time is local.
        while (*p == '.' || *p == ',' || isDigit(*p))
            ++p;
        if (!*p) {
            // -1 leaves it to mktime to decide whether daylight saving applies at that local time.
            fields.tm_isdst = -1;
            const time_t local = mktime(&fields);
            if (local == static_cast<time_t>(-1)) {
                *error = 2;
                return 0;
            }
            return local;
        }
    }

    int offsetMinutes = 0;
    if (*p == 'Z') {
        ++p;
    } else if (*p == '+' || *p == '-') {
        // East of UTC counts as positive: +0130 gives 90 minutes and -0500 gives -300.
        const int sign = *p++ == '-' ? -1 : 1;
        const int hours = mypint(&p, 2, 0, 12, error);
        const int minutes = mypint(&p, 2, 0, 59, error);
        offsetMinutes = sign * (hours * 60 + minutes);
    } else {
        *error = 1;
    }
    // Text left over after the zone makes the whole time malformed.
    if (*error || *p) {
        *error = 1;
        return 0;
    }

    // Subtracting the offset leads to UTC: 12:00 with +0130 becomes hour 12, minute -90, which
    // timegm normalises to 10:30. It carries into hours and days the same way.
    fields.tm_min -= offsetMinutes;
    const int64_t seconds = timegm(&fields);
    // A result whose sign disagrees with the year is taken as out of range. Testing for -1 instead
    // would also reject the last second of 1969.
    if ((year >= kEpochYear && seconds < 0) || (year < kEpochYear && seconds >= 0)) {
        *error = 2;
        return 0;
    }
    return seconds;
}

// Decodes the BIT STRING inside the extension. The first byte becomes the low half and the second
// the high half, matching OpenSSL's KU constants: a single byte A0 gives Digital Signature, Key
// Encipherment (a0). Bits without a phrase in the table show up only in the hex part. flags is
// left untouched when decoding fails.
std::string x509_cert_model::ProcessKeyUsage(const X509_EXTENSION *extension, uint16_t *flags)
{
    if (!extension)
        return std::string();
    const ASN1_OCTET_STRING *value = X509_EXTENSION_get_data(const_cast<X509_EXTENSION *>(extension));
    const unsigned char *der = ASN1_STRING_get0_data(value);
    // d2i moves der forward as it reads; der is a local copy, so the extension's own pointer stays
    // where it was.
    ASN1_BIT_STRING *bits = der ? d2i_ASN1_BIT_STRING(nullptr, &der, ASN1_STRING_length(value)) : nullptr;
    if (!bits)
        return std::string();
    const int length = ASN1_STRING_length(bits);
    const unsigned char *bytes = ASN1_STRING_get0_data(bits);
    uint16_t usage = length > 0 ? bytes[0] : 0;
    if (length > 1)
        usage |= static_cast<uint16_t>(bytes[1] << 8);
    // Released only now because bytes points into it; from here on only usage may be read.
    ASN1_BIT_STRING_free(bits);

    std::string text;
    for (const KeyUsageWord &word : kKeyUsageWords) {
        if (usage & word.flag)
            text += word.words;
    }
    // Without this test, an empty text would make the subtraction wrap to a huge size. When no
    // phrase matched, the result is just the hex part, such as (0) after a space.
    if (!text.empty())
        text.resize(text.size() - 2);
    char hex[16];
    snprintf(hex, sizeof hex, " (%x)", usage);
    if (flags)
        *flags = usage;
    return text + hex;
}

// For anything but a CA the path length reads None, even if the extension carries one. A CA
// without a limit also shows None.
std::string x509_cert_model::ProcessBasicConstraints(const BASIC_CONSTRAINTS *constraints)
{
    if (!constraints)
        return std::string();
    if (!constraints->ca)
        return "Subject Type=End Entity\r\nPath Length Constraint=None";
    const std::string length = constraints->pathlen ? integerText(constraints->pathlen) : std::string("None");
    return "Subject Type=CA\r\nPath Length Constraint=" + length;
}

// An organization Org with notice numbers 1 and 2 gives Org - #1, #2, and any explicit text
// follows on its own indented line. Both parts are optional, so the result may be empty.
std::string x509_cert_model::ProcessUserNotice(const USERNOTICE *notice)
{
    std::string text;
    if (!notice)
        return text;
    if (notice->noticeref) {
        text = Asn1StringToUTF8(notice->noticeref->organization) + " - ";
        const char *separator = "";
        const STACK_OF(ASN1_INTEGER) *numbers = notice->noticeref->noticenos;
        for (int i = 0; i < sk_ASN1_INTEGER_num(numbers); ++i) {
            // ASN1_INTEGER_get returns -1 for a number that does not fit a long, and such a number
            // is left out. The separator changes only after a number has been written, so a
            // skipped first one leaves no stray comma.
            const long number = ASN1_INTEGER_get(sk_ASN1_INTEGER_value(numbers, i));
            if (number == -1)
                continue;
            text += separator + ("#" + std::to_string(number));
            separator = ", ";
        }
    }
    if (notice->exptext && ASN1_STRING_length(notice->exptext) > 0)
        text += "\n    " + Asn1StringToUTF8(notice->exptext);
    return text;
}

// The qualifier's identifier decides which member of the union d is valid, so each case may read
// only its own. Unknown qualifiers go through the DER dump.
std::string x509_cert_model::policyQualifierText(const POLICYQUALINFO *qualifier)
{
    const std::string qualifierLead = "\n        Qualifier:\n            ";
    switch (const int nid = OBJ_obj2nid(qualifier->pqualid)) {
    case NID_id_qt_cps:
        return "CPS" + qualifierLead + asn1Bytes(qualifier->d.cpsuri);
    case NID_id_qt_unotice:
        return "User Notice" + qualifierLead + ProcessUserNotice(qualifier->d.usernotice);
    default:
        return shortName(nid) + qualifierLead + ProcessRawAsn1Type(qualifier->d.other);
    }
}

// Numbering starts at 1 for policies and restarts for the qualifiers of each policy: the second
// qualifier of the first policy is headed [1,2].
std::string x509_cert_model::ProcessCertificatePolicies(const CERTIFICATEPOLICIES *policies)
{
    std::string text;
    for (int n = 0; n < sk_POLICYINFO_num(policies); ++n) {
        const POLICYINFO *policy = sk_POLICYINFO_value(policies, n);
        const std::string number = std::to_string(n + 1);
        text += "[" + number + "]Certificate Policy:\n    Policy Identifier=" + Asn1ObjectToOIDString(policy->policyid)
            + "\n";
        for (int m = 0; m < sk_POLICYQUALINFO_num(policy->qualifiers); ++m) {
            text += "    [" + number + "," + std::to_string(m + 1)
                + "]Policy Qualifier Info:\n        Policy Qualifier Id="
                + policyQualifierText(sk_POLICYQUALINFO_value(policy->qualifiers, m)) + "\n";
        }
    }
    return text;
}

std::vector<std::string> x509_cert_model::GetCertificatePolicies(const CERTIFICATEPOLICIES *policies)
{
    std::vector<std::string> identifiers;
    for (int i = 0; i < sk_POLICYINFO_num(policies); ++i)
        identifiers.push_back(Asn1ObjectToOIDString(sk_POLICYINFO_value(policies, i)->policyid));
    return identifiers;
}

std::map<int32_t, std::string> x509_cert_model::ProcessExtKeyUsage(const EXTENDED_KEY_USAGE *purposes)
{
    // Keyed by NID, so of the OIDs the library does not know (NID 0) only the first stays.
    std::map<int32_t, std::string> usages;
    for (int i = 0; i < sk_ASN1_OBJECT_num(purposes); ++i) {
        const ASN1_OBJECT *purpose = sk_ASN1_OBJECT_value(purposes, i);
        // emplace keeps an entry that is already there, so a repeated purpose changes nothing.
        usages.emplace(OBJ_obj2nid(purpose), Asn1ObjectToOIDString(purpose).substr(0, kMaxPurposeOidLength));
    }
    return usages;
}

std::string x509_cert_model::ProcessAuthInfoAccess(const AUTHORITY_INFO_ACCESS *descriptions)
{
    std::string text;
    for (int n = 0; n < sk_ACCESS_DESCRIPTION_num(descriptions); ++n) {
        const ACCESS_DESCRIPTION *description = sk_ACCESS_DESCRIPTION_value(descriptions, n);
        text += "[" + std::to_string(n + 1) + "]Authority Info Access\n    Access Method=";
        switch (OBJ_obj2nid(description->method)) {
        case NID_ad_OCSP:
            text += "OCSP Responder (" + Asn1ObjectToOIDString(description->method) + ")\n";
            break;
        case NID_ad_ca_issuers:
            text += "CA Issuers (" + Asn1ObjectToOIDString(description->method) + ")\n";
            break;
        default:
            text += Asn1ObjectToString(description->method);
            break;
        }
        std::string location = ProcessGeneralName(description->location);
        // ProcessGeneralName starts such a line with URI= and those four characters are dropped,
        // as URL= is written in front instead. Other name types keep their label after URL=.
        if (location.compare(0, 3, "URI") == 0)
            location.erase(0, 4);
        text += "    Alternative Name:\n        URL=" + location;
    }
    return text;
}

// Keeps the encoded order and returns only locations whose access method has the given NID and
// which are URIs containing http in one of three spellings. An LDAP location without it is
// skipped.
std::vector<std::string> x509_cert_model::ProcessAuthInfoAccessURL(const AUTHORITY_INFO_ACCESS *descriptions,
                                                                   int32_t nid)
{
    std::vector<std::string> urls;
    for (int i = 0; i < sk_ACCESS_DESCRIPTION_num(descriptions); ++i) {
        const ACCESS_DESCRIPTION *description = sk_ACCESS_DESCRIPTION_value(descriptions, i);
        if (OBJ_obj2nid(description->method) != nid)
            continue;
        const std::string line = ProcessGeneralName(description->location);
        if (line.compare(0, 3, "URI") != 0)
            continue;
        size_t start = std::string::npos;
        // npos is the largest size_t, so min keeps the earliest match and stays at npos when none
        // of the spellings occurs.
        for (const char *scheme : {"http", "HTTP", "Http"})
            start = std::min(start, line.find(scheme));
        if (start == std::string::npos)
            continue;
        // Cuts the newline that ProcessGeneralName added, and trailing blanks. With http at index
        // 4 and the last other character at index 11, 11 + 1 - 4 = 8 characters are kept.
        const size_t end = line.find_last_not_of("\n\r ");
        urls.push_back(line.substr(start, end + 1 - start));
    }
    return urls;
}

// type tells which union member is valid: 0 for the full name, otherwise the relative one. Full
// names get their line ends from ProcessGeneralName, while each relative value brings a newline in
// front and none behind. name must not be null.
std::string x509_cert_model::distributionPointNameText(const DIST_POINT_NAME *name)
{
    std::string text;
    if (name->type == 0) {
        text = "        Full Name:\n";
        for (int i = 0; i < sk_GENERAL_NAME_num(name->name.fullname); ++i)
            text += "            " + ProcessGeneralName(sk_GENERAL_NAME_value(name->name.fullname, i));
    } else {
        text = "        Relative Name:\n";
        for (int i = 0; i < sk_X509_NAME_ENTRY_num(name->name.relativename); ++i) {
            const ASN1_STRING *data = X509_NAME_ENTRY_get_data(sk_X509_NAME_ENTRY_value(name->name.relativename, i));
            if (data)
                text += "\n            URL=" + asn1Bytes(data);
        }
    }
    return text;
}

std::string x509_cert_model::ProcessCrlDistributePoints(const CRL_DIST_POINTS *points)
{
    std::string text;
    for (int n = 0; n < sk_DIST_POINT_num(points); ++n) {
        const DIST_POINT *point = sk_DIST_POINT_value(points, n);
        text += "[" + std::to_string(n + 1) + "]CRL Distribution Point\n    Distribution Point Name:\n";
        // The name is optional in a distribution point; without it the numbered heading stands
        // alone.
        if (point->distpoint)
            text += distributionPointNameText(point->distpoint);
    }
    return text;
}

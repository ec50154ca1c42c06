/*
 * Declares static conversions from the crypto library's certificate structures to display text,
 * lists and times. Callers pass pointers to const structures and get strings, vectors or maps by
 * value, so nothing is left for them to release. The only data are the object numbers below,
 * shared by the whole process. For times the error output has to be read before the result, since
 * 0 also stands for the first second of 1970.
 */
#ifndef X509_CERT_MODEL_H
#define X509_CERT_MODEL_H

#include <openssl/x509v3.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Display texts of X.509 values and extensions, and ASN.1 times as seconds since 1970.
// Stateless apart from the NIDs of objects that an embedding program may register at start-up.
class x509_cert_model
{
public:
    // The class cannot be instantiated; its members are reached through the class name.
    x509_cert_model() = delete;

    // NIDs of objects the crypto library does not know; -1 until registered with RegisterDynamicOid.
    static int32_t ms_cert_ext_certtype;
    // Plain integers without locking: writes have to be finished before other threads read them.
    static int32_t ms_certsrv_ca_version;
    static int32_t ms_ntds_replication;
    static int32_t eku_ms_time_stamping;
    static int32_t eku_ms_file_recovery;
    static int32_t eku_ms_windows_hardware_driver_verification;
    static int32_t eku_ms_qualified_subordination;
    static int32_t eku_ms_key_recovery;
    static int32_t eku_ms_document_signing;
    static int32_t eku_ms_lifetime_signing;
    static int32_t eku_ms_key_recovery_agent;
    static int32_t cert_attribute_ev_incorporation_country;
    static int32_t ns_cert_ext_lost_password_url;
    static int32_t ns_cert_ext_cert_renewal_time;
    static int32_t ns_cert_ext_homepage_url;
    static int32_t ns_cert_ext_ca_cert_url;

    // Uppercase hex pairs; lineSeparator after every 16th byte, separator between the others.
    static std::string ProcessRawBytesWithSeparators(const unsigned char *bytes, uint64_t length, char separator,
                                                     char lineSeparator);
    static std::string ProcessRawBytes(const unsigned char *bytes, uint64_t length);
    // In OpenSSL an ASN1_STRING is also the structure behind octet strings, integers and times, so
    // their raw content can be passed as well.
    static std::string ProcessRawAsn1String(const ASN1_STRING *string);
    static std::string ProcessRawAsn1Type(const ASN1_TYPE *value);
    static std::string ProcessSubjectPublicKeyInfo(const X509 *cert);
    static std::string ProcessSignatureValue(const X509 *cert);
    static std::string ProcessSubjectKeyId(const ASN1_OCTET_STRING *identifier);

    static std::string Asn1ObjectToString(const ASN1_OBJECT *object);
    static std::string Asn1ObjectToOIDString(const ASN1_OBJECT *object);
    static int32_t RegisterDynamicOid(const char *oidText, const char *shortName);

    static std::string Asn1StringToUTF8(const ASN1_STRING *string);
    static std::string ProcessIDN(const std::string &domainName);
    static std::string AlternativeWhenEmpty(const std::string &first, const std::string &second);

    static bool ParsePrincipalKeyAndValue(const X509_NAME_ENTRY *entry, std::string *key, std::string &value);
    static std::string GetKeyValuesFromNameEntry(const X509_NAME_ENTRY *entry);
    static std::string GetKeyValuesFromName(const X509_NAME *name);
    static bool ParsePrincipalKeyAndValueByIndex(const X509_NAME *name, int32_t index, std::string *key,
                                                 std::string &value);
    static bool ParsePrincipalValueByIndex(const X509_NAME *name, int32_t index, std::string &value);
    // A name may hold several entries of one type, such as two organizational units, but only one
    // string comes back.
    static bool ParsePrincipalValueByNID(const X509_NAME *name, int32_t nid, std::string &value);
    static std::string GetCommonName(const X509_NAME *name);
    static std::string GetEmail(const X509_NAME *name);
    static std::string GetSurname(const X509_NAME *name);
    static std::string GetGivenname(const X509_NAME *name);
    static std::string GetOrgName(const X509_NAME *name);
    static std::string GetOrgUnitName(const X509_NAME *name);

    static std::string ProcessGeneralName(const GENERAL_NAME *name);
    static std::string ProcessGeneralNames(const GENERAL_NAMES *names);
    static std::string ProcessAltName(const GENERAL_NAMES *names);

    // error: 0 valid, 1 format error, 2 out of range (the result is then 0).
    static int64_t ASN1_TIME_get(const ASN1_TIME *time, int32_t *error);
    // Takes the cursor by address, so that one text can be read field by field over several calls.
    static int32_t mypint(const char **cursor, int32_t digits, int32_t minimum, int32_t maximum, int32_t *error);

    // X.509 defines nine usage bits, one more than a byte holds, hence the 16-bit flags.
    static std::string ProcessKeyUsage(const X509_EXTENSION *extension, uint16_t *flags);
    static std::string ProcessBasicConstraints(const BASIC_CONSTRAINTS *constraints);
    static std::string ProcessCertificatePolicies(const CERTIFICATEPOLICIES *policies);
    static std::string ProcessUserNotice(const USERNOTICE *notice);
    static std::vector<std::string> GetCertificatePolicies(const CERTIFICATEPOLICIES *policies);
    // A map iterates by ascending key, not in certificate order, and holds one text per key.
    static std::map<int32_t, std::string> ProcessExtKeyUsage(const EXTENDED_KEY_USAGE *purposes);
    static std::string ProcessAuthInfoAccess(const AUTHORITY_INFO_ACCESS *descriptions);
    // Each description pairs an access method with a location; the nid tells methods apart, such
    // as NID_ad_OCSP and NID_ad_ca_issuers.
    static std::vector<std::string> ProcessAuthInfoAccessURL(const AUTHORITY_INFO_ACCESS *descriptions, int32_t nid);
    static std::string ProcessCrlDistributePoints(const CRL_DIST_POINTS *points);

private:
    static std::string otherNameValue(const OTHERNAME *otherName);
    static std::string ediPartyNameValue(const EDIPARTYNAME *party);
    // The octets carry no family field; their count tells it: 4 for IPv4, 16 for IPv6.
    static std::string ipAddressValue(const ASN1_OCTET_STRING *address);
    static std::string policyQualifierText(const POLICYQUALINFO *qualifier);
    static std::string distributionPointNameText(const DIST_POINT_NAME *name);
    // Before registration the members above share the value -1, so -1 identifies none of them. It
    // differs from the library's NID_undef, which is 0.
    static std::string registeredName(int32_t nid);
};

#endif

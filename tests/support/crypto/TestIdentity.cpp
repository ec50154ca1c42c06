/*
 * Turns profiles into signed certificates and CRLs, and packs an identity into PKCS#12. A
 * self-signed certificate and an issued one take the same path: the fields and extensions are
 * filled in first, then the issuer's key signs the whole. Without an issuer certificate, the new
 * certificate stands in as its own issuer. Each object stays in an owning pointer until it is
 * complete, so a failed step frees it and the caller gets a null or empty result.
 */
#include "TestIdentity.h"

#include "CertificateProfile.h"
#include "CrlProfile.h"
#include "common/Ostrel/OpensslPtr.h"
#include "gm_sm2.h"
#include "gm_x509.h"

#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509v3.h>

#include <QRandomGenerator>
#include <QUrl>

#include <ctime>

namespace {

using X509ExtensionPtr = std::unique_ptr<X509_EXTENSION, OpensslFree<X509_EXTENSION_free>>;
using X509NamePtr = std::unique_ptr<X509_NAME, OpensslFree<X509_NAME_free>>;

// Used for the key, the certificates and the MAC of legacy files; the current form passes 0 and
// takes the library's default.
const int pkcs12Iterations = 2048;

const EVP_MD *digestFor(const QString &name, EVP_PKEY *issuerKey)
{
    // The issuer's key decides the default, not the subject's: an RSA certificate issued under an
    // SM2 root is signed with SM3. A name the library does not know gives a null digest.
    if (name.isEmpty())
        return gm_pkey_is_sm2(issuerKey) ? EVP_sm3() : EVP_sha256();
    return EVP_get_digestbyname(name.toLatin1().constData());
}

// Fixtures must never make a program under test reach past the loopback interface.
void requireLoopback(const QString &url)
{
    // The host must match exactly, so localhost is refused too. qFatal ends the whole test program
    // instead of failing one test.
    if (!url.isEmpty() && QUrl(url).host() != QLatin1String("127.0.0.1"))
        qFatal("test certificate URL must name host 127.0.0.1: %s", qPrintable(url));
}

Asn1IntegerPtr serialNumber(qint64 value)
{
    // The shift clears the sign bit and leaves 63 bits, and | 1 rules out zero, so random numbers
    // are odd and positive. CRL numbers and revoked serials come through here too, so 0 means
    // random for them as well.
    if (value == 0)
        value = qint64(QRandomGenerator::system()->generate64() >> 1) | 1;
    Asn1IntegerPtr serial(ASN1_INTEGER_new());
    if (serial && !ASN1_INTEGER_set_int64(serial.get(), value))
        serial.reset();
    return serial;
}

Asn1TimePtr asn1Time(const QDateTime &when)
{
    // Given no object to fill, the library allocates one, as UTCTime for years up to 2049 and
    // GeneralizedTime from 2050 on.
    return Asn1TimePtr(ASN1_TIME_set(nullptr, time_t(when.toSecsSinceEpoch())));
}

bool addNameEntry(X509_NAME *name, const char *field, const QString &value)
{
    // An empty value counts as success, which leaves the field out of the name without failing
    // subjectName.
    if (value.isEmpty())
        return true;
    const QByteArray utf8 = value.toUtf8();
    // Position -1 with set 0 appends each field as a name component of its own, so the order of
    // the calls is the order in the subject: C, O, CN.
    return X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(utf8.constData()),
                                      utf8.size(), -1, 0);
}

X509NamePtr subjectName(const CertificateProfile &profile)
{
    X509NamePtr name(X509_NAME_new());
    if (name
        && !(addNameEntry(name.get(), "C", profile.country) && addNameEntry(name.get(), "O", profile.organization)
             && addNameEntry(name.get(), "CN", profile.commonName)))
        name.reset();
    return name;
}

X509ExtensionPtr extension(X509V3_CTX *ctx, const QString &name, const QString &value)
{
    return X509ExtensionPtr(X509V3_EXT_nconf(nullptr, ctx, name.toLatin1().constData(), value.toUtf8().constData()));
}

QString basicConstraints(const CertificateProfile &profile)
{
    if (!profile.ca)
        return QStringLiteral("CA:FALSE");
    // A pathLength of 0 is a real limit and gives pathlen:0, which allows no intermediate below
    // this authority; only negative values drop the limit.
    if (profile.pathLength < 0)
        return QStringLiteral("critical,CA:TRUE");
    return QStringLiteral("critical,CA:TRUE,pathlen:%1").arg(profile.pathLength);
}

QString authorityInfoAccess(const CertificateProfile &profile)
{
    // With both URLs set the value is one text with two comma-separated entries, caIssuers first.
    // With neither it is empty, and addExtensions skips the extension.
    QStringList methods;
    if (!profile.caIssuersUrl.isEmpty())
        methods << QStringLiteral("caIssuers;URI:") + profile.caIssuersUrl;
    if (!profile.ocspUrl.isEmpty())
        methods << QStringLiteral("OCSP;URI:") + profile.ocspUrl;
    return methods.join(QLatin1Char(','));
}

QList<QPair<QString, QString>> extensionsOf(const CertificateProfile &profile)
{
    // The subject key identifier must come before the authority one. In a self-signed certificate
    // the issuer is the certificate itself, and keyid:always fails unless its key identifier has
    // already been added.
    QList<QPair<QString, QString>> all {
        { QStringLiteral("basicConstraints"), basicConstraints(profile) },
        { QStringLiteral("subjectKeyIdentifier"), QStringLiteral("hash") },
        { QStringLiteral("authorityKeyIdentifier"), QStringLiteral("keyid:always") },
        { QStringLiteral("keyUsage"), profile.keyUsage },
        { QStringLiteral("extendedKeyUsage"), profile.extendedKeyUsage },
        { QStringLiteral("authorityInfoAccess"), authorityInfoAccess(profile) },
        { QStringLiteral("crlDistributionPoints"),
          profile.crlUrl.isEmpty() ? QString() : QStringLiteral("URI:") + profile.crlUrl },
    };
    // The profile's own extensions come last and replace nothing: a name already in the list above
    // is added a second time.
    return all + profile.extensions;
}

bool addExtensions(X509 *cert, X509 *issuer, const CertificateProfile &profile)
{
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
    for (const auto &entry : extensionsOf(profile)) {
        if (entry.second.isEmpty())
            continue;
        X509ExtensionPtr ext = extension(&ctx, entry.first, entry.second);
        // The certificate takes a copy, so ext still owns and frees its object.
        if (!ext || !X509_add_ext(cert, ext.get(), -1))
            return false;
    }
    return true;
}

bool fillCertificate(X509 *cert, const TestKey &subjectKey, const CertificateProfile &profile, X509 *issuer)
{
    requireLoopback(profile.caIssuersUrl);
    requireLoopback(profile.ocspUrl);
    requireLoopback(profile.crlUrl);
    Asn1IntegerPtr serial = serialNumber(profile.serial);
    X509NamePtr subject = subjectName(profile);
    Asn1TimePtr notBefore = asn1Time(profile.notBefore);
    Asn1TimePtr notAfter = asn1Time(profile.notAfter);
    // The setters copy their values, so the local pointers keep their ownership. The public key
    // has to be set before addExtensions runs, because the subject key identifier is a hash of it.
    return serial && subject && notBefore && notAfter && X509_set_version(cert, X509_VERSION_3)
        && X509_set_serialNumber(cert, serial.get()) && X509_set_subject_name(cert, subject.get())
        && X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : subject.get())
        && X509_set1_notBefore(cert, notBefore.get()) && X509_set1_notAfter(cert, notAfter.get())
        && X509_set_pubkey(cert, subjectKey.pkey()) && addExtensions(cert, issuer, profile);
}

// A null issuer together with the subject's own key makes a self-signed certificate. Signing comes
// last because the signature covers all the fields and extensions.
TestCertificate makeCertificate(const TestKey &subjectKey, const CertificateProfile &profile, X509 *issuer,
                                EVP_PKEY *issuerKey)
{
    X509Ptr cert(X509_new());
    if (!cert || subjectKey.isNull() || !fillCertificate(cert.get(), subjectKey, profile, issuer)
        || gm_x509_sign(cert.get(), issuerKey, digestFor(profile.digest, issuerKey)) <= 0)
        return TestCertificate();
    return TestCertificate(cert.release());
}

bool addRevoked(X509_CRL *crl, const RevokedCertificate &entry)
{
    std::unique_ptr<X509_REVOKED, OpensslFree<X509_REVOKED_free>> revoked(X509_REVOKED_new());
    Asn1IntegerPtr serial = serialNumber(entry.serial);
    Asn1TimePtr date = asn1Time(entry.revocationDate);
    if (!revoked || !serial || !date || !X509_REVOKED_set_serialNumber(revoked.get(), serial.get())
        || !X509_REVOKED_set_revocationDate(revoked.get(), date.get()))
        return false;
    // Reason 0 is a valid code and is written; only a negative value leaves the extension out.
    if (entry.reason >= 0) {
        std::unique_ptr<ASN1_ENUMERATED, OpensslFree<ASN1_ENUMERATED_free>> reason(ASN1_ENUMERATED_new());
        if (!reason || !ASN1_ENUMERATED_set(reason.get(), entry.reason)
            || !X509_REVOKED_add1_ext_i2d(revoked.get(), NID_crl_reason, reason.get(), 0, 0))
            return false;
    }
    // On success the CRL owns the entry, so the pointer must let go of it or it would be freed
    // twice. On failure the pointer still owns and frees it.
    if (!X509_CRL_add0_revoked(crl, revoked.get()))
        return false;
    revoked.release();
    return true;
}

bool fillCrl(X509_CRL *crl, X509 *issuer, const CrlProfile &profile)
{
    Asn1TimePtr thisUpdate = asn1Time(profile.thisUpdate);
    Asn1TimePtr nextUpdate = asn1Time(profile.nextUpdate);
    Asn1IntegerPtr number = serialNumber(profile.number);
    // Version 2 is needed because the CRL carries extensions: its number and the authority key
    // identifier.
    if (!thisUpdate || !nextUpdate || !number || !X509_CRL_set_version(crl, X509_CRL_VERSION_2)
        || !X509_CRL_set_issuer_name(crl, X509_get_subject_name(issuer)) || !X509_CRL_set1_lastUpdate(crl, thisUpdate.get())
        || !X509_CRL_set1_nextUpdate(crl, nextUpdate.get()))
        return false;
    for (const RevokedCertificate &entry : profile.revoked) {
        if (!addRevoked(crl, entry))
            return false;
    }
    X509V3_CTX ctx;
    // The authority key identifier is read from the issuer's subject key identifier, so an issuer
    // without one makes the CRL fail.
    X509V3_set_ctx(&ctx, issuer, nullptr, nullptr, crl, 0);
    X509ExtensionPtr authorityKey = extension(&ctx, QStringLiteral("authorityKeyIdentifier"), QStringLiteral("keyid:always"));
    // Sorting puts the revoked entries in serial number order. It has to happen before signing,
    // since it changes the bytes that are signed.
    return authorityKey && X509_CRL_add1_ext_i2d(crl, NID_crl_number, number.get(), 0, 0)
        && X509_CRL_add_ext(crl, authorityKey.get(), -1) && X509_CRL_sort(crl);
}

// The legacy algorithms live in the legacy provider. A library context of our own keeps the
// process-wide one as the code under test finds it.
OSSL_LIB_CTX *legacyContext()
{
    // Created once, on first use, and kept until the program ends. If a provider fails to load,
    // the null stays for later calls too, and the library then works in its default context.
    static OSSL_LIB_CTX *context = [] {
        OSSL_LIB_CTX *created = OSSL_LIB_CTX_new();
        // Loading a provider explicitly turns off the automatic loading of the default one, so
        // both are loaded here.
        if (created && (!OSSL_PROVIDER_load(created, "legacy") || !OSSL_PROVIDER_load(created, "default"))) {
            OSSL_LIB_CTX_free(created);
            created = nullptr;
        }
        return created;
    }();
    return context;
}

PKCS12 *createPkcs12(const char *pin, EVP_PKEY *key, X509 *cert, STACK_OF(X509) *caCerts, Pkcs12Algorithms algorithms)
{
    if (algorithms == Pkcs12Algorithms::Current)
        return PKCS12_create(pin, nullptr, key, cert, caCerts, 0, 0, 0, 0, 0);
    // A MAC iteration count of -1 makes the library leave the MAC out, so that the SHA-1 one can
    // be added below. The null salt there makes the library generate a random one.
    Pkcs12Ptr p12(PKCS12_create_ex(pin, nullptr, key, cert, caCerts, NID_pbe_WithSHA1And3_Key_TripleDES_CBC,
                                   NID_pbe_WithSHA1And40BitRC2_CBC, pkcs12Iterations, -1, 0, legacyContext(), nullptr));
    if (!p12 || !PKCS12_set_mac(p12.get(), pin, -1, nullptr, 0, pkcs12Iterations, EVP_sha1()))
        return nullptr;
    return p12.release();
}

} // namespace

TestIdentity::TestIdentity() = default;

TestIdentity::TestIdentity(const TestKey &key, const TestCertificate &certificate)
    : m_key(key)
    , m_certificate(certificate)
{
}

TestIdentity TestIdentity::selfSigned(const TestKey &key, const CertificateProfile &profile)
{
    const TestCertificate cert = makeCertificate(key, profile, nullptr, key.pkey());
    return cert.isNull() ? TestIdentity() : TestIdentity(key, cert);
}

bool TestIdentity::isNull() const
{
    // The certificate alone decides: a key is stored only together with a certificate that was
    // made successfully.
    return m_certificate.isNull();
}

const TestKey &TestIdentity::key() const
{
    return m_key;
}

const TestCertificate &TestIdentity::certificate() const
{
    return m_certificate;
}

TestIdentity TestIdentity::issue(const TestKey &subjectKey, const CertificateProfile &profile) const
{
    if (isNull())
        return TestIdentity();
    // The issuer name and key identifier come from this certificate and the signature from this
    // key. Whether this certificate is marked as an authority is not checked here, so an end
    // entity can issue as well.
    const TestCertificate cert = makeCertificate(subjectKey, profile, m_certificate.x509(), m_key.pkey());
    return cert.isNull() ? TestIdentity() : TestIdentity(subjectKey, cert);
}

TestCrl TestIdentity::issueCrl(const CrlProfile &profile) const
{
    X509CrlPtr crl(X509_CRL_new());
    // isNull() is tested first because fillCrl reads the issuer's name from the certificate.
    if (isNull() || !crl || !fillCrl(crl.get(), m_certificate.x509(), profile)
        || gm_x509_crl_sign(crl.get(), m_key.pkey(), digestFor(profile.digest, m_key.pkey())) <= 0)
        return TestCrl();
    return TestCrl(crl.release());
}

QByteArray TestIdentity::pkcs12(const QByteArray &pin, const QList<TestCertificate> &caCerts,
                                Pkcs12Algorithms algorithms) const
{
    X509StackPtr chain(sk_X509_new_null());
    if (isNull() || !chain)
        return QByteArray();
    for (const TestCertificate &cert : caCerts) {
        // The flag gives the chain its own reference, so the TestCertificate objects keep theirs.
        if (!X509_add_cert(chain.get(), cert.x509(), X509_ADD_FLAG_UP_REF))
            return QByteArray();
    }
    Pkcs12Ptr p12(createPkcs12(pin.constData(), m_key.pkey(), m_certificate.x509(), chain.get(), algorithms));
    if (!p12)
        return QByteArray();
    // A null pointer makes the encoder allocate the buffer, which must go back through
    // OPENSSL_free once the bytes are copied.
    unsigned char *der = nullptr;
    const int size = i2d_PKCS12(p12.get(), &der);
    const QByteArray bytes = size > 0 ? QByteArray(reinterpret_cast<const char *>(der), size) : QByteArray();
    OPENSSL_free(der);
    return bytes;
}

#ifndef TESTIDENTITY_H
#define TESTIDENTITY_H

#include "TestCertificate.h"
#include "TestCrl.h"
#include "TestKey.h"

#include <QByteArray>
#include <QList>

struct CertificateProfile;
struct CrlProfile;

// PKCS#12 protection: Current is the crypto library's default (PBES2 with AES-256-CBC, HMAC-SHA256
// MAC); Legacy is what "openssl pkcs12 -legacy" writes (3DES key bag, RC2-40 certificate bag,
// SHA-1 MAC), which only opens with the legacy provider loaded.
enum class Pkcs12Algorithms { Current, Legacy };

// A key with its certificate: a root, an intermediate or a signer. Authorities issue further
// identities and CRLs; SM2 issuers sign SM2-with-SM3 over the default user ID through the GM layer.
class TestIdentity
{
public:
    TestIdentity();
    static TestIdentity selfSigned(const TestKey &key, const CertificateProfile &profile);

    bool isNull() const;
    const TestKey &key() const;
    const TestCertificate &certificate() const;

    // A certificate for the subject key, signed by this identity. Null on failure.
    TestIdentity issue(const TestKey &subjectKey, const CertificateProfile &profile) const;
    TestCrl issueCrl(const CrlProfile &profile) const;

    // DER PKCS#12 of this key and certificate with the CA certificates, protected by the PIN.
    QByteArray pkcs12(const QByteArray &pin, const QList<TestCertificate> &caCerts = QList<TestCertificate>(),
                      Pkcs12Algorithms algorithms = Pkcs12Algorithms::Current) const;

private:
    TestIdentity(const TestKey &key, const TestCertificate &certificate);

    TestKey m_key;
    TestCertificate m_certificate;
};

#endif

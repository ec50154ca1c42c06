/*
 * Makes a self-signed root on construction and has it sign a server certificate with a fresh key
 * per request; when the root could not be made, the object answers with empty PEM instead of
 * failing.
 */
#include "TestTlsCa.h"

#include "CertificateProfile.h"

TestTlsCa::TestTlsCa(const QByteArray &commonName)
    : m_root(TestIdentity::selfSigned(TestKey::generate(KeyType::EcP256),
                                      CertificateProfile::authority(QString::fromUtf8(commonName))))
{
}

bool TestTlsCa::isValid() const
{
    return !m_root.isNull();
}

QByteArray TestTlsCa::certificatePem() const
{
    return m_root.isNull() ? QByteArray() : m_root.certificate().pem();
}

TestTlsCa::Identity TestTlsCa::issueServer() const
{
    Identity identity;
    if (m_root.isNull())
        return identity;
    CertificateProfile profile;
    profile.commonName = QStringLiteral("127.0.0.1");
    profile.extendedKeyUsage = QStringLiteral("serverAuth");
    // A client that connects by address compares it with the IP entry here, so the common name
    // alone would not do.
    profile.extensions = {{QStringLiteral("subjectAltName"), QStringLiteral("IP:127.0.0.1,DNS:localhost")}};
    const TestIdentity server = m_root.issue(TestKey::generate(KeyType::EcP256), profile);
    if (!server.isNull()) {
        identity.certificatePem = server.certificate().pem();
        identity.keyPem = server.key().privateKeyPem();
    }
    return identity;
}

/*
 * Creates a root and a signer issued by it, then writes the files a signing test needs. The server
 * has to start first, because its address goes into the signer's certificate before that is
 * issued.
 */
#include "SigningMaterial.h"

#include "CryptoFixtures.h"
#include "TestSeal.h"

#include <QDir>

bool SigningMaterial::make(const QString &folder, const QString &name, const QString &pin)
{
    for (const char *variable : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(variable);
    if (!m_server.start())
        return false;
    m_root = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority(name + " Root"));
    CertificateProfile profile = CertificateProfile::endEntity(name + " Signer");
    profile.caIssuersUrl = m_server.url("/root.cer");
    const TestIdentity signer = m_root.issue(TestKey::generate(KeyType::Sm2), profile);
    if (signer.isNull())
        return false;
    // The path has to match the one in caIssuersUrl, or a chain lookup would not find the root.
    m_server.route("/root.cer", TestHttpResponse::ok(m_root.certificate().der()));
    const QDir dir(folder);
    m_pfx = dir.filePath(QStringLiteral("signer.pfx"));
    m_seal = dir.filePath(QStringLiteral("user.esl"));
    // The chain stops at the first failure, so the trust folder is set up only once both files are
    // written.
    return writeFixture(m_pfx, signer.pkcs12(pin.toLatin1(), {m_root.certificate()}))
           && writeFixture(m_seal, TestSeal::der())
           && trustOnly(m_root.certificate(), dir.filePath(QStringLiteral("trust")));
}

QString SigningMaterial::pfxPath() const
{
    return m_pfx;
}

QString SigningMaterial::sealPath() const
{
    return m_seal;
}

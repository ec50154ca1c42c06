/*
 * Makes a root and a signer certified by it, and packs the signer for import.
 */
#include "TestSealSigner.h"

#include "CertificateProfile.h"
#include "CT_SealData.h"

#include <QString>

TestSealSigner TestSealSigner::make()
{
    TestSealSigner made;
    made.root = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2),
                                         CertificateProfile::authority(QStringLiteral("Seal Test Root")));
    // Without a root nothing can issue the signer, which then stays as default-constructed.
    if (!made.root.isNull())
        made.signer = made.root.issue(TestKey::generate(KeyType::Sm2),
                                      CertificateProfile::endEntity(QStringLiteral("Seal Test Signer")));
    return made;
}

// The root's certificate travels along so that an importer also gets the signer's issuer.
QByteArray TestSealSigner::pkcs12(const QByteArray &pin) const
{
    return signer.pkcs12(pin, {root.certificate()});
}

CT_SealData TestSealSigner::blankRecord()
{
    return CT_SealData(QString(), 0, 0, QString(), QString(), QString(), QString(), QByteArray(), QByteArray(),
                       QString(), 0, 0, QString(), QString(), QByteArray());
}

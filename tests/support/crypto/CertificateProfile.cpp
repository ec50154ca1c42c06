/*
 * Supplies starting profiles for a CA that signs certificates and CRLs and for an end entity that
 * signs data, each with critical key usage in OpenSSL's configuration syntax.
 */
#include "CertificateProfile.h"

CertificateProfile CertificateProfile::authority(const QString &commonName)
{
    CertificateProfile profile;
    profile.commonName = commonName;
    profile.ca = true;
    profile.keyUsage = QStringLiteral("critical,keyCertSign,cRLSign");
    return profile;
}

CertificateProfile CertificateProfile::endEntity(const QString &commonName)
{
    CertificateProfile profile;
    profile.commonName = commonName;
    profile.keyUsage = QStringLiteral("critical,digitalSignature,nonRepudiation");
    return profile;
}

#include "NorbexPKI.h"

#include "common/Ostrel/CertificateOpenssl.h"
#include "common/Ostrel/CrlOpenssl.h"
#include "common/Ostrel/OcspOpenssl.h"
#include "common/Ostrel/OpensslPtr.h"
#include "common/Ostrel/OpensslUtil.h"

#include <openssl/x509v3.h>

int GetCertCRL(const char *cert, int certLen, unsigned char *crl, int *crlLen)
{
    OpensslUtil::OpenSSLInit();
    return CRL::GetCrl(cert, certLen, crl, crlLen);
}

int VerifyCertOCSP(const char *cert, int certLen, const char *issuer, int issuerLen, int64_t checkTime)
{
    OpensslUtil::OpenSSLInit();
    X509Ptr subject(CERTIFICATE::load_cert(cert, certLen, nullptr));
    X509Ptr authority(CERTIFICATE::load_cert(issuer, issuerLen, nullptr));
    if (!subject || !authority)
        return 1;
    const int issued = X509_check_issued(authority.get(), subject.get());
    if (issued != X509_V_OK)
        return issued;
    return OCSP::CheckOCSP(subject.get(), authority.get(), checkTime);
}

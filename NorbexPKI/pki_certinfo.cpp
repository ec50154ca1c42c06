/*
 * Fills the caller's CertDetailInfo_st from an encoded certificate; 1 on success, 0 when info is
 * null or the certificate does not load.
 */
#include "NorbexPKI.h"

#include "CertDetailFiller.h"
#include "common/Ostrel/CertificateOpenssl.h"
#include "common/Ostrel/OpensslPtr.h"
#include "common/Ostrel/OpensslUtil.h"

int GetCertInfo(const char *cert, int certLen, CertDetailInfo_st *info)
{
    OpensslUtil::OpenSSLInit();
    X509Ptr x509(info ? CERTIFICATE::load_cert(cert, certLen, nullptr) : nullptr);
    if (!x509)
        return 0;
    CertDetailFiller(x509.get(), info).fill();
    return 1;
}

// Certificates and certificate chains, DER or PEM: the display texts of every certificate.
#include "CertDetailInfo.h"
#include "SealDo.h"
#include "fuzzsupport.h"

#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!FuzzSupport::memoryInput(size))
        return 0;
    const char *bytes = reinterpret_cast<const char *>(data);
    CertDetailInfo_st info = {};
    SealDo::getSignCertFromCertChain(bytes, int(size), info);
    SealDo::UndeleteCertDetail(info);
    QList<CertDetailInfo_st> chain;
    SealDo::getCertChainInfo(bytes, int(size), chain);
    for (CertDetailInfo_st &entry : chain)
        SealDo::UndeleteCertDetail(entry);
    return 0;
}

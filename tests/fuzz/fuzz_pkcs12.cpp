// PKCS#12 files: certificates and key read out with the password the fixtures use.
#include "NorbexPKI.h"
#include "fuzzsupport.h"

#include <vector>

namespace {
const int kPem = 3;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!FuzzSupport::memoryInput(size))
        return 0;
    std::vector<unsigned char> certs(16384);
    std::vector<unsigned char> key(8192);
    int certLen = int(certs.size());
    int keyLen = int(key.size());
    GetCertKeyFromPfx(reinterpret_cast<const char *>(data), int(size), "123456", kPem, certs.data(), &certLen, key.data(),
                      &keyLen, nullptr);
    return 0;
}
